/*
 * Answers modal dialogs during GUI tests. A test queues expected dialogs with Expect and the
 * chained Step setters. A 15 ms timer then checks the active modal widget against the head of that
 * queue, by class or object name and text, and answers it from the event loop. Unexpected dialogs,
 * answered dialogs that stay open, and expected dialogs that never come are recorded as failures
 * with screenshots and are force-closed. Only the newest live harness answers, through s_live.
 * InstallModalWatchdog covers the time when no harness is live.
 */
#include "support/ScreenHarness.h"

#include "platform/Forms.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
// Live harnesses; only the newest answers dialogs.
QList<const ScreenHarness *> s_live;

// Gives "Suite.test" for screenshot file names, or "no-test" when no test is running.
QString CurrentTestName()
{
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!info)
        return QStringLiteral("no-test");
    return QString::fromLatin1(info->test_suite_name()) + u'.' + QString::fromLatin1(info->name());
}

// Calls back when a watched window hides, so a window shown again (a dialog
// kept between calls) counts as a new one.
class HideWatch : public QObject
{
public:
    explicit HideWatch(std::function<void(QObject *)> onHide) : m_onHide(std::move(onHide)) {}
    // Returns false so the hide event still reaches the watched window.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide)
            m_onHide(watched);
        return false;
    }

private:
    std::function<void(QObject *)> m_onHide;
};

// Used in failure messages: class name, object name and all the text DialogText collects.
QString Describe(const QWidget *w)
{
    return QStringLiteral("%1 \"%2\" with text:\n%3")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(),
             ScreenHarness::DialogText(w));
}
} // namespace

// Each setter stores one part of the answer and returns the same step for chaining. Answer applies
// the parts in a fixed order: inspect, screenshot, button, keys, typed text.
ScreenHarness::Step &ScreenHarness::Step::Click(const QString &buttonName)
{
    button = buttonName;
    return *this;
}

ScreenHarness::Step &ScreenHarness::Step::Keys(const QList<int> &k)
{
    keys = k;
    return *this;
}

ScreenHarness::Step &ScreenHarness::Step::Type(const QString &text)
{
    typed = text;
    return *this;
}

ScreenHarness::Step &ScreenHarness::Step::Inspect(std::function<void(QWidget *)> check)
{
    inspect = std::move(check);
    return *this;
}

ScreenHarness::Step &ScreenHarness::Step::Screenshot(const QString &path)
{
    shotPath = path;
    return *this;
}

// The hide callback drops the handled entry for the hidden window, and any entry whose dialog is
// null. If the same dialog object is shown again, Poll then treats it as a new dialog instead of
// skipping it as already answered.
ScreenHarness::ScreenHarness(int timeoutMs)
    : m_timeoutMs(timeoutMs), m_timer(new QTimer),
      m_hideWatch(new HideWatch([this](QObject *w) {
          for (qsizetype i = m_handled.size() - 1; i >= 0; --i)
              if (m_handled[i].dialog == w || !m_handled[i].dialog)
                  m_handled.removeAt(i);
      }))
{
    // Appending makes this the harness that Poll answers for; older live harnesses stay idle until
    // it is removed.
    s_live.append(this);
    m_timer->setInterval(15);
    // Poll only runs while an event loop runs, for example inside a dialog's exec or in Verify.
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] { Poll(); });
    m_timer->start();
}

ScreenHarness::~ScreenHarness()
{
    // A wait of 0 reports every step still queued as a failure without pumping events.
    Verify(0);
    // When the current test has any failure, each visible top-level window is saved, numbered from
    // 1.
    if (::testing::Test::HasFailure()) {
        int n = 0;
        const auto windows = QApplication::topLevelWidgets();
        for (QWidget *w : windows) {
            if (w->isVisible())
                Screenshot(w, QStringLiteral("%1-%2-%3.png")
                                  .arg(CurrentTestName(), w->objectName()).arg(++n));
        }
    }
    m_timer->stop();
    // Detaches the hide filter from dialogs still tracked before the harness and its filter go
    // away.
    for (const Handled &h : std::as_const(m_handled))
        if (h.dialog)
            h.dialog->removeEventFilter(m_hideWatch.get());
    s_live.removeOne(this);
}

// Steps are consumed strictly in the order they were queued; the returned step takes the chained
// setters.
ScreenHarness::Step &ScreenHarness::Expect(const QString &classOrObjectName, const QString &text)
{
    Step step;
    step.who = classOrObjectName;
    step.text = text;
    m_steps.push_back(step);
    return m_steps.back();
}

// Pumps events in 10 ms slices with 2 ms sleeps until the queue is empty or waitMs passes. Each
// remaining step becomes a failure. The result is false if this harness recorded any failure at
// any time, not only during this wait.
bool ScreenHarness::Verify(int waitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!m_steps.empty() && clock.elapsed() < waitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    while (!m_steps.empty()) {
        const Step step = m_steps.front();
        m_steps.pop_front();
        Fail(QStringLiteral("expected dialog %1%2 never came")
                 .arg(step.who, step.text.isEmpty() ? QString()
                                                    : QStringLiteral(" with \"%1\"").arg(step.text)),
             nullptr);
    }
    return m_failures.isEmpty();
}

// The who part matches the class name or the object name. An empty text matches any such dialog;
// otherwise the text must be a substring of DialogText. For example, "não cadastrado" matches a
// message that contains it.
bool ScreenHarness::Matches(const QWidget *dialog, const Step &step)
{
    const bool who = step.who == QString::fromLatin1(dialog->metaObject()->className()) ||
                     step.who == dialog->objectName();
    return who && (step.text.isEmpty() || DialogText(dialog).contains(step.text));
}

void ScreenHarness::Poll()
{
    // Older harnesses do nothing while a newer one is live.
    if (s_live.isEmpty() || s_live.last() != this)
        return;
    // Answered windows that stay open past the time fail and are closed.
    for (qsizetype i = m_handled.size() - 1; i >= 0; --i) {
        QWidget *d = m_handled[i].dialog;
        if (!d || !d->isVisible()) {
            m_handled.removeAt(i);
            continue;
        }
        // answeredAt is stamped at the end of Answer. With m_timeoutMs at 1000, a dialog answered
        // at t that is still visible at t+1001 fails and is closed.
        if (QDateTime::currentMSecsSinceEpoch() - m_handled[i].answeredAt > m_timeoutMs) {
            m_handled.removeAt(i);
            Fail(QStringLiteral("dialog stayed open after its answer: ") + Describe(d), d);
            ForceClose(d);
        }
    }

    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    // A modal that was already answered and is waiting to close is not answered a second time.
    for (const Handled &h : std::as_const(m_handled))
        if (h.dialog == modal)
            return;
    // Modals named in m_allowed, by class or object name, are neither answered nor failed.
    if (m_allowed.contains(QString::fromLatin1(modal->metaObject()->className())) ||
        m_allowed.contains(modal->objectName()))
        return;

    // Only the head of the queue can match. A dialog that fits a later step still fails and is
    // closed, and the queue stays as it was.
    if (m_steps.empty() || !Matches(modal, m_steps.front())) {
        const QString expected = m_steps.empty()
                                     ? QStringLiteral("no dialog")
                                     : m_steps.front().who + QStringLiteral(" with \"") +
                                           m_steps.front().text + u'"';
        Fail(QStringLiteral("unexpected dialog (expected %1): ").arg(expected) + Describe(modal),
             modal);
        ForceClose(modal);
        return;
    }
    const Step step = m_steps.front();
    m_steps.pop_front();
    // The modal is recorded before the answer runs, so the polls in between skip it. It is also
    // watched for hiding.
    m_handled.append({modal, QDateTime::currentMSecsSinceEpoch()});
    modal->installEventFilter(m_hideWatch.get());
    // Answer from the event loop, not from this timer: the answer may open
    // another modal window, which this timer must still be able to see.
    QPointer<QWidget> target(modal);
    QTimer::singleShot(0, m_timer.get(), [this, target, step] {
        if (target)
            Answer(target, step);
    });
}

void ScreenHarness::Answer(QWidget *dialog, const Step &step)
{
    // The inspection may close or delete the dialog; guard then stops the rest of the answer.
    QPointer<QWidget> guard(dialog);
    if (step.inspect)
        step.inspect(dialog);
    if (!guard)
        return;
    if (!step.shotPath.isEmpty())
        Screenshot(dialog, step.shotPath);
    // The button is looked up by object name among the dialog's children and must be visible and
    // enabled. Otherwise the step fails and the dialog is force-closed.
    if (!step.button.isEmpty()) {
        QWidget *button = dialog->findChild<QWidget *>(step.button);
        if (!button || !button->isVisible() || !button->isEnabled()) {
            Fail(QStringLiteral("button %1 is %2 on ")
                     .arg(step.button, button ? QStringLiteral("not clickable")
                                              : QStringLiteral("missing")) +
                     Describe(dialog),
                 dialog);
            ForceClose(dialog);
            return;
        }
        Click(button);
    }
    // A key may close the dialog, so the remaining keys are dropped once it is gone or hidden.
    for (int key : step.keys) {
        if (!guard || !guard->isVisible())
            break;
        Key(dialog, key);
    }
    if (!step.typed.isEmpty() && guard && guard->isVisible())
        Type(dialog, step.typed);
    // The time to close counts from the end of the answer, not from an
    // inspection that may itself have run other dialogs.
    for (Handled &h : m_handled)
        if (h.dialog == dialog)
            h.answeredAt = QDateTime::currentMSecsSinceEpoch();
}

void ScreenHarness::Fail(const QString &what, QWidget *dialog)
{
    // A failure tied to a dialog gets a screenshot numbered by the failure count. m_failures
    // always keeps the message for Verify, while m_report decides whether it also goes to gtest at
    // once.
    QString message = what;
    if (dialog) {
        const QString shot = Screenshot(
            dialog, QStringLiteral("%1-failure-%2.png").arg(CurrentTestName()).arg(m_failures.size() + 1));
        message += QStringLiteral("\n(screenshot: %1)").arg(shot);
    }
    m_failures << message;
    if (m_report)
        ADD_FAILURE() << message.toStdString();
}

void ScreenHarness::ForceClose(QWidget *dialog)
{
    // TForm dialogs end with mrCancel, other dialogs with Rejected, and plain windows with
    // close().
    if (auto *d = qobject_cast<QDialog *>(dialog))
        d->done(qobject_cast<TForm *>(dialog) ? int(mrCancel) : int(QDialog::Rejected));
    else
        dialog->close();
}

QWidget *ScreenHarness::Find(const QWidget *root, const QString &name)
{
    // A null root or a missing name records a gtest failure and returns null, and Click turns that
    // null into false.
    QWidget *w = root ? root->findChild<QWidget *>(name) : nullptr;
    if (!w)
        ADD_FAILURE() << "no widget named " << name.toStdString() << " on "
                      << (root ? root->objectName().toStdString() : std::string("(none)"));
    return w;
}

bool ScreenHarness::Click(QWidget *widget)
{
    if (!widget)
        return false;
    // Hidden or disabled widgets are refused with a failure; the click lands at the centre of the
    // widget.
    if (!widget->isVisible() || !widget->isEnabled()) {
        ADD_FAILURE() << "cannot click " << widget->objectName().toStdString()
                      << (widget->isVisible() ? ": disabled" : ": not visible");
        return false;
    }
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    return true;
}

bool ScreenHarness::Click(const QWidget *root, const QString &name)
{
    return Click(Find(root, name));
}

void ScreenHarness::Key(QWidget *window, int key, Qt::KeyboardModifiers modifiers)
{
    // Keys go to the focused child, or to the window itself when nothing in it has focus; Type
    // works the same way.
    QWidget *target = window->focusWidget() ? window->focusWidget() : window;
    QTest::keyClick(target, Qt::Key(key), modifiers);
}

void ScreenHarness::Type(QWidget *window, const QString &text)
{
    QWidget *target = window->focusWidget() ? window->focusWidget() : window;
    QTest::keyClicks(target, text);
}

QString ScreenHarness::DialogText(const QWidget *window)
{
    // Collects the title, the QMessageBox text and informative text, and the non-empty text of
    // labels, text edits and line edits. Duplicates are removed and the parts are joined by
    // newlines.
    QStringList parts;
    if (!window->windowTitle().isEmpty())
        parts << window->windowTitle();
    if (auto *box = qobject_cast<const QMessageBox *>(window)) {
        parts << box->text();
        if (!box->informativeText().isEmpty())
            parts << box->informativeText();
    }
    const auto children = window->findChildren<QWidget *>();
    for (const QWidget *w : children) {
        // Children hidden inside the window, such as other pages, add no text.
        if (!w->isVisibleTo(window))
            continue;
        if (auto *label = qobject_cast<const QLabel *>(w); label && !label->text().isEmpty())
            parts << label->text();
        else if (auto *edit = qobject_cast<const QTextEdit *>(w); edit && !edit->toPlainText().isEmpty())
            parts << edit->toPlainText();
        else if (auto *plain = qobject_cast<const QPlainTextEdit *>(w); plain && !plain->toPlainText().isEmpty())
            parts << plain->toPlainText();
        else if (auto *line = qobject_cast<const QLineEdit *>(w); line && !line->text().isEmpty())
            parts << line->text();
    }
    parts.removeDuplicates();
    return parts.join(u'\n');
}

QString ScreenHarness::ScreenshotFolder()
{
    // POS_SCREENSHOTS overrides the folder; otherwise it is a screenshots folder beside the
    // binary's folder. It is created when missing.
    QString folder = qEnvironmentVariable("POS_SCREENSHOTS");
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    return QDir(folder).absolutePath();
}

QString ScreenHarness::Screenshot(QWidget *widget, const QString &nameOrPath)
{
    if (!widget)
        return QString();
    QString path = nameOrPath;
    // A bare name has every character outside letters, digits, '_', '.' and '-' replaced by '_',
    // and is placed in the screenshot folder. For example, "Suite.t-dlg 1.png" becomes
    // "Suite.t-dlg_1.png". A name with '/' is used as given, and ".png" is added when missing.
    if (!path.contains(u'/')) {
        path.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
        path = ScreenshotFolder() + u'/' + path;
    }
    if (!path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive))
        path += QStringLiteral(".png");
    widget->grab().save(path, "PNG");
    return path;
}

// Installs one timer per process, owned by qApp; later calls do nothing, even with another
// graceMs. Every 100 ms, while no harness is live, a modal that has stayed the same for graceMs
// fails the current test with a screenshot and is closed.
void InstallModalWatchdog(int graceMs)
{
    static QTimer *timer = nullptr;
    if (timer)
        return;
    timer = new QTimer(qApp);
    timer->setInterval(100);
    static QPointer<QWidget> seen;
    static qint64 seenAt = 0;
    QObject::connect(timer, &QTimer::timeout, [graceMs] {
        QWidget *modal = QApplication::activeModalWidget();
        // A live harness, or no modal at all, resets the clock, so only unbroken time counts.
        if (!modal || !modal->isVisible() || !s_live.isEmpty()) {
            seen = nullptr;
            return;
        }
        if (seen != modal) {
            seen = modal;
            seenAt = QDateTime::currentMSecsSinceEpoch();
            return;
        }
        // With graceMs at 2000, a modal first seen at t is closed on the first tick at or after
        // t+2000.
        if (QDateTime::currentMSecsSinceEpoch() - seenAt < graceMs)
            return;
        const QString shot = ScreenHarness::Screenshot(
            modal, QStringLiteral("%1-unanswered.png").arg(CurrentTestName()));
        ADD_FAILURE() << "modal dialog left unanswered: " << Describe(modal).toStdString()
                      << "\n(screenshot: " << shot.toStdString() << ")";
        seen = nullptr;
        if (auto *d = qobject_cast<QDialog *>(modal))
            d->done(qobject_cast<TForm *>(modal) ? int(mrCancel) : int(QDialog::Rejected));
        else
            modal->close();
    });
    timer->start();
}
