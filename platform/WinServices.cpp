/*
 * Provides the till's operating-system services, with their settings kept in file-level state. The
 * lock folder, the power-off command and the disabled flag each have an override set under
 * g_mutex; their getters fall back to an environment variable and then to a built-in default.
 * TNamedMutex maps a name to a lock file through LockFileNameFor and tries an exclusive,
 * non-blocking flock on it in its constructor. RequestPowerOff counts each call and then runs the
 * command through RunProcess unless power-off is disabled.
 */
#include "platform/WinServices.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
// Guards the three override fields below; the request counter and the input flag are atomics used
// without it.
QMutex g_mutex;
QString g_lockFolder;
QString g_powerOffCommand;
bool g_powerOffDisabled = false;
std::atomic<int> g_powerOffRequests{0};
std::atomic<bool> g_inputBlocked{false};

// Example: " ../a b " trims to "../a b", maps to ".._a_b", then gains a leading "_" as "_.._a_b".
// Non-ASCII letters such as "é" also become "_".
QString safeName(const QString &name)
{
    QString out;
    for (QChar c : name.trimmed())
        out += (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('_') || c == QLatin1Char('-')
                || c == QLatin1Char('.')
            ? c
            : QLatin1Char('_');
    if (out.isEmpty() || out.startsWith(QLatin1Char('.')))
        out.prepend(QLatin1Char('_')); // no hidden files, no "." or ".."
    return out;
}
} // namespace

// ---- named mutex -------------------------------------------------------------

QString LockFolder()
{
    QString folder;
    {
        QMutexLocker lock(&g_mutex);
        folder = g_lockFolder;
    }
    if (folder.isEmpty())
        folder = qEnvironmentVariable("POS_LOCK_DIR").trimmed();
    if (folder.isEmpty())
        folder = QDir::tempPath() + QLatin1String("/quorvia-locks");
    // A relative override or variable is resolved against the current folder here, so the lock
    // file path is always absolute.
    folder = QDir::cleanPath(QDir(folder).absolutePath());
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

void SetLockFolder(const QString &folder)
{
    QMutexLocker lock(&g_mutex);
    g_lockFolder = folder;
}

QString LockFolderOverride()
{
    QMutexLocker lock(&g_mutex);
    return g_lockFolder;
}

QString LockFileNameFor(const QString &mutexName)
{
    return LockFolder() + safeName(mutexName) + QLatin1String(".lock");
}

TNamedMutex::TNamedMutex(const QString &name) : m_file(LockFileNameFor(name))
{
    QDir().mkpath(QFileInfo(m_file).absolutePath());
    const QByteArray path = QFile::encodeName(m_file);
    // O_CLOEXEC keeps the descriptor, and so the lock, out of programs this process starts.
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC); // another user's file in a shared folder
    if (fd < 0)
        return; // cannot tell: neither held nor known to exist
    int rc;
    // Retried when a signal interrupts the call; LOCK_NB makes a held lock fail at once instead of
    // waiting.
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // errno is read before close, which may change it; any failure other than EWOULDBLOCK
        // leaves both Held and AlreadyExists false.
        m_exists = errno == EWOULDBLOCK;
        ::close(fd);
        return;
    }
    m_fd = fd;
}

TNamedMutex::~TNamedMutex() { Release(); }

// A second call does nothing since m_fd is reset to -1, so the destructor after an explicit
// Release is harmless; AlreadyExists keeps its value.
void TNamedMutex::Release()
{
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
        m_fd = -1;
    }
}

// ---- power-off ---------------------------------------------------------------

QString PowerOffCommand()
{
    QString cmd;
    {
        QMutexLocker lock(&g_mutex);
        cmd = g_powerOffCommand;
    }
    // A blank or whitespace-only override counts as unset, and so does a blank variable below.
    if (cmd.trimmed().isEmpty())
        cmd = qEnvironmentVariable("POS_POWEROFF_CMD");
    if (cmd.trimmed().isEmpty())
        cmd = QStringLiteral("systemctl poweroff");
    return cmd;
}

QString PowerOffCommandOverride()
{
    QMutexLocker lock(&g_mutex);
    return g_powerOffCommand;
}

void SetPowerOffCommand(const QString &commandLine)
{
    QMutexLocker lock(&g_mutex);
    g_powerOffCommand = commandLine;
}

void SetPowerOffDisabled(bool disabled)
{
    QMutexLocker lock(&g_mutex);
    g_powerOffDisabled = disabled;
}

bool PowerOffDisabled()
{
    {
        QMutexLocker lock(&g_mutex);
        if (g_powerOffDisabled)
            return true;
    }
    // Example: "1" or "no" disables power-off; unset, empty or "0" leaves it enabled.
    const QString env = qEnvironmentVariable("POS_NO_POWEROFF").trimmed();
    return !env.isEmpty() && env != QLatin1String("0");
}

int PowerOffRequests() { return g_powerOffRequests.load(); }
void ResetPowerOffRequests() { g_powerOffRequests = 0; }

bool RequestPowerOff()
{
    // Counted before the disabled check, so disabled requests are counted too.
    ++g_powerOffRequests;
    if (PowerOffDisabled())
        return true;
    const QString command = PowerOffCommand().trimmed();
    // Run through /bin/sh -c so the line may carry arguments; a timeout after 30000 ms makes
    // RunProcess return -1 and the request false.
    return !command.isEmpty() && RunProcess(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command}, 30000) == 0;
}

// ---- task bar, input, processes, sound ---------------------------------------

void HideTaskBar() {}
void ShowTaskBar() {}

void BlockInput(bool block) { g_inputBlocked = block; }
bool InputBlocked() { return g_inputBlocked.load(); }

bool StartProcessDetached(const QString &program, const QStringList &arguments, const QString &workingFolder)
{
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    if (!workingFolder.isEmpty())
        p.setWorkingDirectory(workingFolder);
    // All three channels go to the null device, so the detached program keeps no pipe to this
    // process.
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    return p.startDetached();
}

int RunProcess(const QString &program, const QStringList &arguments, int timeoutMs)
{
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    // The child's output goes straight to this process's own channels, so nothing builds up in p.
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start();
    if (!p.waitForStarted(5000))
        return -1;
    // On timeout the child is killed and given up to 2000 ms to end before -1 is returned.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(2000);
        return -1;
    }
    // A crash gives -1 instead of an exit code.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

void Beep()
{
    // Only a widgets application beeps; under a plain QCoreApplication, or with none, the call
    // does nothing.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::beep();
}
