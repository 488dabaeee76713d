/*
 * Works out the host program's name and folder. HostProgramName takes the first non-blank of three
 * sources (the override, the POS_HOST_NAME variable, the name the program was started under) and
 * passes it through HostFileName. HostIs compares that result with a given name. The override is
 * read and written under a mutex, so it can be set from a thread other than the one reading it.
 */
#include "platform/HostName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <algorithm>

namespace {
QMutex g_mutex;
QString g_override;

// argv[0] as the program was started, before Qt has seen it.
QString startedAs()
{
    // /proc/self/cmdline holds the arguments separated by NUL bytes, so the text up to the first
    // NUL is argv[0]; only the first 4096 bytes are read.
    QFile f(QStringLiteral("/proc/self/cmdline"));
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray all = f.read(4096);
        const int end = all.indexOf('\0');
        const QByteArray first = end >= 0 ? all.left(end) : all;
        if (!first.isEmpty())
            return QString::fromLocal8Bit(first);
    }
    // Used when cmdline cannot be opened or its first argument is empty.
    return QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
}
} // namespace

QString HostFileName(const QString &programPath)
{
    QString name = programPath.trimmed();
    // Both separators are searched so Windows paths are cut too; with neither, cut is -1 and
    // mid(0) keeps the whole text. "C:\PDV\Zud.exe" gives "Zud.exe", then "Zud", then "ZUD.EXE".
    const int cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    name = name.mid(cut + 1);
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        name.chop(4);
    if (name.isEmpty())
        return {};
    return name.toUpper() + QLatin1String(".EXE");
}

QString HostProgramName()
{
    {
        QMutexLocker lock(&g_mutex);
        if (!g_override.isEmpty())
            return HostFileName(g_override);
    }
    const QString env = qEnvironmentVariable("POS_HOST_NAME");
    if (!env.trimmed().isEmpty())
        return HostFileName(env);
    return HostFileName(startedAs());
}

bool HostIs(const QString &name)
{
    return HostProgramName().compare(name.trimmed(), Qt::CaseInsensitive) == 0;
}

QString HostProgramFolder()
{
    QString exe = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    if (exe.isEmpty())
        exe = QFileInfo(startedAs()).absoluteFilePath();
    QString dir = QFileInfo(exe).absolutePath();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

void SetHostProgramNameOverride(const QString &name)
{
    QMutexLocker lock(&g_mutex);
    g_override = name.trimmed();
}

QString HostProgramNameOverride()
{
    QMutexLocker lock(&g_mutex);
    return g_override;
}
