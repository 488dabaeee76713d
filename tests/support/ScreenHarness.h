// Screen test harness: drives real widgets with real key and mouse events and
// answers modal dialogs from a script.
//
//   ScreenHarness h;
//   h.Expect("TfrmMensagem", "Confirma a venda?").Click("tcbSim");
//   h.Expect("frmMensagem").Keys({Qt::Key_Right});
//   h.Expect("TfrmMensagem").Inspect([](QWidget *dlg) { ... }).Click("tcbOk");
//   bool answer = Mensagem(...);          // the harness answers while it runs
//   EXPECT_TRUE(h.Verify());              // every expected dialog came
//
// A step matches the next modal window by class name or object name, and by
// a piece of its text (labels, text boxes, message boxes, title). A modal
// window nobody expected, a step whose window never comes, or a window that
// stays open after its answer fails the test with the window's text, takes a
// screenshot and closes the window so the test cannot hang. When the test has
// failed, the harness's destructor saves a screenshot of every visible window
// into the screenshot folder (build/screenshots, or $POS_SCREENSHOTS).
// When harnesses are nested, only the newest one answers.
#pragma once

#include "support/QtPrinters.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <deque>
#include <functional>
#include <memory>

class QObject;
class QTimer;

class ScreenHarness
{
public:
    class Step
    {
    public:
        Step &Click(const QString &buttonName);              // answer by a button
        Step &Keys(const QList<int> &keys);                  // answer by key presses
        Step &Type(const QString &text);                     // answer by typed text
        Step &Inspect(std::function<void(QWidget *)> check); // look before answering
        Step &Screenshot(const QString &path);               // save it while open

    private:
        friend class ScreenHarness;
        QString who;
        QString text;
        QString button;
        QList<int> keys;
        QString typed;
        QString shotPath;
        std::function<void(QWidget *)> inspect;
    };

    explicit ScreenHarness(int timeoutMs = 5000);
    ~ScreenHarness();
    ScreenHarness(const ScreenHarness &) = delete;
    ScreenHarness &operator=(const ScreenHarness &) = delete;

    // Expects the next modal window; `text` empty matches any text.
    Step &Expect(const QString &classOrObjectName, const QString &text = QString());
    // The screen under test, shown modally by the test itself: never taken
    // for an unexpected dialog, never answered.
    void Allow(const QString &classOrObjectName) { m_allowed << classOrObjectName; }
    // Processes events until every step is done (or waitMs passes); fails
    // for each step still waiting. True when nothing went wrong.
    bool Verify(int waitMs = 0);
    int Pending() const { return int(m_steps.size()); }
    // Failures seen so far. With SetReportFailures(false) they are only
    // recorded, for tests of the harness itself.
    QStringList Failures() const { return m_failures; }
    void SetReportFailures(bool on) { m_report = on; }

    // Widgets by object name (nullptr and a test failure when missing).
    static QWidget *Find(const QWidget *root, const QString &name);
    template <class T> static T *Find(const QWidget *root, const QString &name)
    {
        return qobject_cast<T *>(Find(root, name));
    }
    // Real mouse click in the middle of a visible, enabled widget.
    static bool Click(QWidget *widget);
    static bool Click(const QWidget *root, const QString &name);
    // Real key presses to the window's focused widget (the window itself when none).
    static void Key(QWidget *window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    static void Type(QWidget *window, const QString &text);
    // Everything a person would read on the window.
    static QString DialogText(const QWidget *window);
    // Saves the widget as PNG; a bare name goes to the screenshot folder.
    static QString Screenshot(QWidget *widget, const QString &nameOrPath);
    static QString ScreenshotFolder();

private:
    void Poll();
    void Answer(QWidget *dialog, const Step &step);
    void Fail(const QString &what, QWidget *dialog);
    static void ForceClose(QWidget *dialog);
    static bool Matches(const QWidget *dialog, const Step &step);

    struct Handled
    {
        QPointer<QWidget> dialog;
        qint64 answeredAt;
    };

    int m_timeoutMs;
    bool m_report = true;
    std::deque<Step> m_steps;  // steps stay put while more are added
    QList<Handled> m_handled;
    QStringList m_failures;
    QStringList m_allowed;
    std::unique_ptr<QTimer> m_timer;
    std::unique_ptr<QObject> m_hideWatch;  // forgets answered windows once hidden
};

// Installed by the test main: fails the running test and closes a modal
// window that nobody answers within the time, so no test can hang on one.
void InstallModalWatchdog(int graceMs);
