#include "platform/Forms.h"

#include "platform/Application.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainterPath>
#include <QPointer>
#include <QRegion>
#include <QScreen>

namespace {
const QEvent::Type kShownEvent = QEvent::Type(QEvent::registerEventType());
}

QColor ToQColor(TColor color)
{
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

TForm::TForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    // Touch forms take the keyboard themselves; their buttons never take focus.
    setFocusPolicy(Qt::StrongFocus);
}

TForm::~TForm()
{
    if (m_keyPreview && qApp)
        qApp->removeEventFilter(this);
}

int TForm::ShowModal()
{
    if (TApplication *app = Application(); app && app->Terminated())
        return mrCancel;
    m_modalResult = mrNone;
    m_inModal = true;
    m_ended = false;
    setWindowModality(Qt::ApplicationModal);
    QPointer<TForm> self(this);
    // Our own loop rather than exec(): a screen may close itself in its show
    // or activate handler, before any loop runs, and must then return at
    // once instead of waiting hidden. Those handlers run once the window is
    // fully shown (a window hidden from inside its own show stays modal),
    // and through the event dispatch, so their errors are handled there.
    m_deferShowHandlers = true;
    show();
    m_deferShowHandlers = false;
    if (self && isVisible()) {
        QEvent shown(kShownEvent);
        QCoreApplication::sendEvent(this, &shown);
    }
    if (self && !m_ended && isVisible()) {
        QEventLoop loop;
        m_loop = &loop;
        loop.exec(QEventLoop::DialogExec);
        if (self)
            m_loop = nullptr;
    }
    if (!self)
        return mrCancel;
    m_inModal = false;
    if (isVisible())
        hide();
    setWindowModality(Qt::NonModal);
    return m_modalResult == mrNone ? int(mrCancel) : m_modalResult;
}

void TForm::done(int result)
{
    if (m_inModal)
        m_modalResult = result == 0 ? int(mrCancel) : result;
    QDialog::done(result);
}

void TForm::EndModalLoop()
{
    if (!m_inModal)
        return;
    if (m_modalResult == mrNone)
        m_modalResult = mrCancel;
    m_ended = true;
    if (m_loop)
        m_loop->exit(m_modalResult);
}

void TForm::setModalResult(int result)
{
    m_modalResult = result;
    // As in the class library, a modal result closes through the close
    // handlers, which may still refuse.
    if (result != mrNone && m_inModal && !close())
        m_modalResult = mrNone;
}

void TForm::PostClose()
{
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void TForm::SetDesignSize(int width, int height)
{
    setFixedSize(width, height);
}

void TForm::SetHeight(int height)
{
    setFixedHeight(height);
    ApplyRegion();
}

void TForm::SetRoundedRegion(int ellipseWidth, int ellipseHeight)
{
    m_ellipse = QSize(ellipseWidth, ellipseHeight);
    ApplyRegion();
}

void TForm::ApplyRegion()
{
    if (m_ellipse.isEmpty()) {
        clearMask();
        return;
    }
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, width(), height()), m_ellipse.width() / 2.0,
                        m_ellipse.height() / 2.0);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void TForm::CenterOnScreen()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
}

void TForm::setKeyPreview(bool on)
{
    if (on == m_keyPreview)
        return;
    m_keyPreview = on;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

void TForm::PostKey(int key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, QString());
    m_lastPreviewed = nullptr;
    QCoreApplication::sendEvent(this, &press);
}

void TForm::PostChar(QChar ch)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    m_lastPreviewed = nullptr;
    QCoreApplication::sendEvent(this, &press);
}

void TForm::PostText(const QString &text, bool enterAfter, bool asChars)
{
    QPointer<TForm> self(this);
    for (QChar ch : text) {
        if (!self)
            return;
        if (asChars)
            PostChar(ch);
        else
            PostKey(ch.unicode());
    }
    if (enterAfter && self)
        PostKey(Qt::Key_Return);
}

QWidget *TForm::FindControl(const QString &name) const
{
    return findChild<QWidget *>(name);
}

// Runs the form's key handlers for one key event; true when they swallowed it.
bool TForm::RunKeyHandlers(QObject *receiver, QKeyEvent *event)
{
    QPointer<TForm> self(this);
    int key = event->key();
    if (key != Qt::Key_unknown && key != 0) {
        FormKeyDown(key, event->modifiers());
        if (!self || key == 0)
            return true;
    }
    if (event->text().isEmpty())
        return false;
    QChar ch = event->text().at(0);
    const QChar typed = ch;
    FormKeyPress(ch);
    if (!self || ch.isNull())
        return true;
    if (ch != typed && receiver) {
        // The handler changed the character: the control gets the new one.
        QKeyEvent changed(QEvent::KeyPress, event->key(), event->modifiers(), QString(ch));
        m_resending = true;
        QCoreApplication::sendEvent(receiver, &changed);
        if (self)
            m_resending = false;
        return true;
    }
    return false;
}

bool TForm::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_keyPreview || m_resending)
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::KeyRelease) {
        m_lastPreviewed = nullptr;
        return false;
    }
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    if (widget->window() != this)
        return false;
    // A key a child ignores travels up to its parents; preview it only once.
    if (event == m_lastPreviewed && m_lastReceiver && widget->isAncestorOf(
            qobject_cast<QWidget *>(m_lastReceiver))) {
        m_lastReceiver = watched;
        return false;
    }
    m_lastPreviewed = event;
    m_lastReceiver = watched;
    return RunKeyHandlers(watched, static_cast<QKeyEvent *>(event));
}

bool TForm::event(QEvent *event)
{
    if (event->type() == kShownEvent) {
        RunShowHandlers();
        return true;
    }
    switch (event->type()) {
    case QEvent::WindowActivate:
        if (!m_active) {
            m_active = true;
            FormActivate();
        }
        break;
    case QEvent::WindowDeactivate:
        m_active = false;
        break;
    case QEvent::Hide:
        m_active = false;
        // However a modal screen disappears, its modal display is over.
        if (!event->spontaneous())
            EndModalLoop();
        break;
    default:
        break;
    }
    return QDialog::event(event);
}

void TForm::showEvent(QShowEvent *event)
{
    if (m_center && !event->spontaneous())
        CenterOnScreen();
    QDialog::showEvent(event);
    if (!event->spontaneous() && !m_deferShowHandlers)
        RunShowHandlers();
}

void TForm::RunShowHandlers()
{
    QPointer<TForm> self(this);
    FormShow();
    // The screen must be ready before its first paint, whether or not the
    // window system ever reports the activation.
    if (self && !m_active && isVisible()) {
        m_active = true;
        FormActivate();
    }
}

void TForm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    ApplyRegion();
}

void TForm::keyPressEvent(QKeyEvent *event)
{
    // No Escape-rejects or Enter-default-button here: the screens decide.
    if (!m_keyPreview && !m_resending)
        RunKeyHandlers(nullptr, event);
    QWidget::keyPressEvent(event);
}

void TForm::closeEvent(QCloseEvent *event)
{
    bool canClose = true;
    FormCloseQuery(canClose);
    if (!canClose) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
    if (m_inModal) {
        if (m_modalResult == mrNone)
            m_modalResult = mrCancel;
        done(m_modalResult);
    } else {
        hide();
    }
}
