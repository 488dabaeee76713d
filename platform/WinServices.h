// The few operating-system services the till needs beyond Qt: the single
// instance lock, powering the computer off, the task bar, input blocking,
// process start and the beep.
#pragma once

#include <QString>
#include <QStringList>

// A named system-wide lock standing for a Windows named mutex: one lock file
// per name in the lock folder, held with flock() for the object's life. The
// kernel frees it when the process ends, crash included, so a stale file
// never blocks the next start. A second holder of the same name, in this or
// another process, sees AlreadyExists().
class TNamedMutex
{
public:
    explicit TNamedMutex(const QString &name);
    ~TNamedMutex();
    TNamedMutex(const TNamedMutex &) = delete;
    TNamedMutex &operator=(const TNamedMutex &) = delete;

    bool AlreadyExists() const { return m_exists; } // someone else holds the name
    bool Held() const { return m_fd >= 0; }         // we hold it
    QString FileName() const { return m_file; }
    void Release();

private:
    int m_fd = -1;
    bool m_exists = false;
    QString m_file;
};

// Folder of the lock files: SetLockFolder, else POS_LOCK_DIR, else
// "<temp>/quorvia-locks". Names are reduced to letters, digits, "_", "-"
// and "." so that no name can point outside it.
QString LockFolder();
void SetLockFolder(const QString &folder); // empty: back to the default
QString LockFolderOverride();
QString LockFileNameFor(const QString &mutexName);

// Powering off. The command line (run by /bin/sh) is SetPowerOffCommand,
// else POS_POWEROFF_CMD, else "systemctl poweroff". With power-off disabled (SetPowerOffDisabled,
// or POS_NO_POWEROFF set to anything but "0") nothing runs and the request
// is still counted, as accepted. Returns true when the request was accepted:
// the command started and ended with code 0.
bool RequestPowerOff();
void SetPowerOffCommand(const QString &commandLine); // empty: back to the default
QString PowerOffCommand();
QString PowerOffCommandOverride();
void SetPowerOffDisabled(bool disabled);
bool PowerOffDisabled();
int PowerOffRequests(); // requests since start, for tests and diagnostics
void ResetPowerOffRequests();

// The Windows task bar has no counterpart on the till's desktop.
void HideTaskBar();
void ShowTaskBar();

// Blocking keyboard and mouse: only remembered here (the till's session has
// no other program to keep input from).
void BlockInput(bool block);
bool InputBlocked();

// Starts a program in the background, without a window and without waiting.
bool StartProcessDetached(const QString &program, const QStringList &arguments = {},
                          const QString &workingFolder = {});
// Runs a program and waits up to timeoutMs; returns its exit code, or -1 when
// it could not start, crashed or timed out (then it is killed).
int RunProcess(const QString &program, const QStringList &arguments, int timeoutMs = 30000);

void Beep();
