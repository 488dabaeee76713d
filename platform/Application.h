// The application object of the screens and the event helpers they share.
//
// Qt must never see an exception cross its event loop, so TApplication
// catches at the dispatch of every event: EAbort ends the handler silently,
// any other exception is shown to the operator and the program goes on.
#pragma once

#include <QApplication>
#include <QString>
#include <functional>

class TApplication : public QApplication
{
public:
    using ErrorHandler = std::function<void(const QString &message)>;

    TApplication(int &argc, char **argv);
    ~TApplication() override;

    bool notify(QObject *receiver, QEvent *event) override;

    // Shows the text of an exception that escaped an event handler. The
    // default is a plain error box (object name "msgExcecao"); the program
    // may route it elsewhere. An empty handler restores the default.
    void SetErrorHandler(ErrorHandler handler);
    void ShowException(const QString &message);

    // Ends the program: every modal screen returns mrCancel and no new one
    // opens. ResetTerminated() is for tests that simulate a terminate.
    void Terminate();
    bool Terminated() const { return m_terminated; }
    void ResetTerminated() { m_terminated = false; }

    int HandledErrors() const { return m_handledErrors; }   // shown, not aborts
    int SilentAborts() const { return m_silentAborts; }

private:
    ErrorHandler m_errorHandler;
    bool m_terminated = false;
    int m_handledErrors = 0;
    int m_silentAborts = 0;
};

// The running TApplication, or nullptr when the process runs a plain one.
TApplication *Application();

// Processes the events waiting now (the class library's ProcessMessages).
void ProcessMessages();
// Waits the given time while events keep flowing.
void WaitProcessingMessages(int milliseconds);
// Waits, processing events, until done() is true or the time runs out;
// returns done() at the end.
bool WaitUntil(const std::function<bool()> &done, int timeoutMilliseconds);

// Screen cursor: the hourglass while the program works, the default otherwise.
enum TCursor { crDefault = 0, crHourGlass = -11 };
void SetScreenCursor(TCursor cursor);
TCursor ScreenCursor();
