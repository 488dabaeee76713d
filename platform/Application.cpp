/*
 * Supplies the screens' application object and the event-loop helpers they share. notify wraps
 * every dispatch: EAbort only bumps a counter, and any other exception goes to ShowException,
 * which counts it, drops the hourglass and calls the installed handler or shows a modal error box.
 * Terminate sets a flag and cancels each modal TForm that is open. The waiting helpers keep events
 * flowing while they block, and SetScreenCursor tracks one hourglass override in a flag of its
 * own.
 */
#include "platform/Application.h"

#include "platform/Exceptions.h"
#include "platform/Forms.h"

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QThread>
#include <exception>

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv) {}

TApplication::~TApplication()
{
    // Drops the hourglass override if one is still set, so it does not outlast the application
    // object.
    SetScreenCursor(crDefault);
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const EAbort &) {
        // Aborts are counted apart from shown errors, and the operator sees nothing.
        ++m_silentAborts;
    } catch (const Exception &e) {
        ShowException(e.Message());
    } catch (const std::exception &e) {
        ShowException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ShowException(QStringLiteral("Erro desconhecido."));
    }
    // The handler did not finish; the event counts as consumed.
    return true;
}

void TApplication::SetErrorHandler(ErrorHandler handler)
{
    m_errorHandler = std::move(handler);
}

void TApplication::ShowException(const QString &message)
{
    ++m_handledErrors;
    // Whatever the handler was doing may have left the hourglass on.
    SetScreenCursor(crDefault);
    if (m_errorHandler) {
        m_errorHandler(message);
        return;
    }
    QMessageBox box(QMessageBox::Critical, applicationName(), message, QMessageBox::Ok);
    box.setObjectName(QStringLiteral("msgExcecao"));
    if (QAbstractButton *ok = box.button(QMessageBox::Ok))
        ok->setObjectName(QStringLiteral("btnOk"));
    box.exec();
}

void TApplication::Terminate()
{
    m_terminated = true;
    const auto widgets = topLevelWidgets();
    for (QWidget *w : widgets) {
        // Only top-level TForm windows that report IsShowingModal get mrCancel; other widgets stay
        // open.
        if (auto *form = qobject_cast<TForm *>(w); form && form->IsShowingModal())
            form->done(mrCancel);
    }
}

TApplication *Application()
{
    // dynamic_cast yields nullptr when the instance is a plain QCoreApplication or QApplication,
    // or when none exists.
    return dynamic_cast<TApplication *>(QCoreApplication::instance());
}

void ProcessMessages()
{
    if (!QCoreApplication::instance())
        return;
    // Posted events are delivered first, so events queued by the current handler take part in this
    // pass.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void WaitProcessingMessages(int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // The sleep is capped at 5 ms and at the time left, so the wait ends close to the
        // deadline.
        if (!deadline.hasExpired())
            QThread::msleep(std::min<qint64>(5, deadline.remainingTime()));
    }
}

bool WaitUntil(const std::function<bool()> &done, int timeoutMilliseconds)
{
    QDeadlineTimer deadline(timeoutMilliseconds);
    while (!done()) {
        // done() is checked once more at expiry, so a condition that turns true just as time runs
        // out still counts as success.
        if (deadline.hasExpired())
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

namespace {
// Screen.Cursor is one value, not a stack: only one override is ever ours.
bool s_hourglass = false;
}

void SetScreenCursor(TCursor cursor)
{
    // Without a GUI application there is no cursor to change, so the call does nothing.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    if (cursor == crHourGlass && !s_hourglass) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        s_hourglass = true;
    } else if (cursor == crDefault && s_hourglass) {
        QApplication::restoreOverrideCursor();
        s_hourglass = false;
    }
}

TCursor ScreenCursor()
{
    return s_hourglass ? crHourGlass : crDefault;
}
