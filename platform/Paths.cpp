/*
 * Turns Windows-style paths into Linux paths and gives the program, drive, Windows and system
 * folders. Each folder is the value set in code, else an environment variable, else a default
 * built on the previous folder (system under Windows, under drive root, under program folder).
 * MapPath picks a Linux root by the path's form (drive letter, UNC, absolute or relative) and
 * joins the rest under it with join. It then matches existing components regardless of case with
 * resolveCase. The overrides and the mapped-folder table share one mutex; readers copy them under
 * it and work outside the lock.
 */
#include "platform/Paths.h"

#include "platform/HostName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QRegularExpression>

namespace {

QMutex g_mutex;
TPathOverrides g_overrides;
// Keys are stored as normaliseWindows gives them and folders as absoluteFolder gives them.
// SetMappedFolder removes an equal key before appending, so each key appears at most once.
QList<QPair<QString, QString>> g_mapped; // normalised Windows prefix -> Linux folder

QString withSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString absoluteFolder(const QString &folder)
{
    // A relative folder is taken from the current directory, and cleanPath removes "." and ".."
    // components.
    return withSlash(QDir::cleanPath(QDir(folder).absolutePath()));
}

QString firstSet(const QString &a, const char *env)
{
    // A value set in code wins over the environment; the variable is trimmed, so one of blanks
    // counts as unset.
    if (!a.isEmpty())
        return a;
    return qEnvironmentVariable(env).trimmed();
}

TPathOverrides overrides()
{
    QMutexLocker lock(&g_mutex);
    return g_overrides;
}

bool isSep(QChar c) { return c == QLatin1Char('\\') || c == QLatin1Char('/'); }

// Windows form of a drive path, for prefix comparison: "C:\A\B" (no trailing
// separator, single separators, upper-case drive).
QString normaliseWindows(const QString &path)
{
    QString s = path;
    s.replace(QLatin1Char('/'), QLatin1Char('\\'));
    // "C:/A//B/" becomes "C:\A\B\" here and "C:\A\B" after the loop below.
    static const QRegularExpression dup(QStringLiteral("\\\\{2,}"));
    s.replace(dup, QStringLiteral("\\"));
    // Stops at length 3 so a drive root such as "C:\" keeps its separator.
    while (s.size() > 3 && s.endsWith(QLatin1Char('\\')))
        s.chop(1);
    if (s.size() >= 2 && s.at(1) == QLatin1Char(':'))
        s[0] = s.at(0).toUpper();
    return s;
}

// Appends the components of `rest` to `root`, resolving "." and ".." without
// ever leaving `root`.
QString join(const QString &root, const QString &rest, bool trailing)
{
    static const QRegularExpression separators(QStringLiteral("[\\\\/]+"));
    QStringList parts;
    // Example: rest "\A\..\..\B\.\C" pushes A, pops it, drops the second ".." because parts is
    // empty, pushes B, skips "." and pushes C. The result is root + "B/C", never above root.
    for (const QString &p : rest.split(separators, Qt::SkipEmptyParts)) {
        if (p == QLatin1String("."))
            continue;
        if (p == QLatin1String("..")) {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts << p;
    }
    QString out = withSlash(root) + parts.join(QLatin1Char('/'));
    // withSlash(root) already ends in "/", so the extra slash is added only after at least one
    // component.
    if (!parts.isEmpty() && trailing)
        out += QLatin1Char('/');
    return out;
}

// Windows does not care about case; finds each existing component whatever
// its case, exact spelling first.
QString resolveCase(const QString &path)
{
    // Relative paths and paths that already exist as spelled are returned unchanged, avoiding any
    // directory scans.
    if (!path.startsWith(QLatin1Char('/')) || QFileInfo::exists(path))
        return path;
    const bool trailing = path.endsWith(QLatin1Char('/'));
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString cur = QStringLiteral("/");
    int i = 0;
    for (; i < parts.size(); ++i) {
        const QString exact = cur + parts[i];
        if (QFileInfo::exists(exact)) {
            cur = exact + QLatin1Char('/');
            continue;
        }
        // Entries are sorted by name and include hidden and system ones, so among names differing
        // only in case the first in name order wins.
        const QStringList entries = QDir(cur).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                                        QDir::Name);
        QString found;
        for (const QString &e : entries)
            if (e.compare(parts[i], Qt::CaseInsensitive) == 0) {
                found = e;
                break;
            }
        // At the first component with no match in any case, the rest is appended as given. A path
        // to a file not yet created thus keeps the real spelling of its existing folders.
        if (found.isEmpty())
            break;
        cur += found + QLatin1Char('/');
    }
    QStringList tail = parts.mid(i);
    QString out = cur + tail.join(QLatin1Char('/'));
    // cur always ends in "/". When every component matched, that slash is dropped unless the input
    // had one, and "/" alone is kept for the root.
    if (tail.isEmpty()) {
        if (!trailing && out.size() > 1)
            out.chop(1);
    } else if (trailing) {
        out += QLatin1Char('/');
    }
    return out;
}

} // namespace

QString DsDirCad()
{
    // With nothing set, this is the host's folder. The drive root is then this folder + "drive/",
    // the Windows folder that + "c/Windows/", and the system folder that + "System32/".
    const QString folder = firstSet(overrides().programFolder, "POS_PROGRAM_DIR");
    return folder.isEmpty() ? HostProgramFolder() : absoluteFolder(folder);
}

QString dsDirBkpTef() { return DsDirCad() + QLatin1String("Dados/TefDisc/"); }
QString dsDirPenTef() { return DsDirCad() + QLatin1String("Dados/TefDisc/Pendente"); }

QString DriveRoot()
{
    const QString folder = firstSet(overrides().driveRoot, "POS_DRIVE_ROOT");
    return folder.isEmpty() ? DsDirCad() + QLatin1String("drive/") : absoluteFolder(folder);
}

QString WindowsFolder()
{
    const QString folder = firstSet(overrides().windowsFolder, "POS_WINDOWS_DIR");
    return folder.isEmpty() ? DriveRoot() + QLatin1String("c/Windows/") : absoluteFolder(folder);
}

QString SystemFolder()
{
    const QString folder = firstSet(overrides().systemFolder, "POS_SYSTEM_DIR");
    return folder.isEmpty() ? WindowsFolder() + QLatin1String("System32/") : absoluteFolder(folder);
}

QString WindowsDrive() { return QStringLiteral("C:"); }

QString MapPath(const QString &path)
{
    if (path.isEmpty())
        return {};
    // Taken from the original path, because normaliseWindows strips trailing separators.
    const bool trailing = isSep(path.back());
    // A letter and colon followed by a separator or the end: "C:" and "c:\X" match, "C:X" does
    // not.
    static const QRegularExpression drive(QStringLiteral("^([A-Za-z]):(?:[\\\\/]|$)"));
    const auto m = drive.match(path);
    QString out;
    if (m.hasMatch()) {
        const QString win = normaliseWindows(path);
        // Longest configured prefix first, then the Windows and system folders.
        QList<QPair<QString, QString>> table;
        {
            QMutexLocker lock(&g_mutex);
            table = g_mapped;
        }
        // The built-in entries come after the configured ones and ties keep the earlier entry, so
        // a configured "C:\Windows" beats the built-in one.
        table.append({QStringLiteral("C:\\Windows\\System32"), SystemFolder()});
        table.append({QStringLiteral("C:\\Windows"), WindowsFolder()});
        int best = -1;
        for (int i = 0; i < table.size(); ++i) {
            const QString &prefix = table[i].first;
            // Only whole components match: "C:\WindowsOld" is not under "C:\Windows" because the
            // next character is not a separator. win.at is in range because win starts with prefix
            // and is not equal to it.
            const bool hit = win.compare(prefix, Qt::CaseInsensitive) == 0
                || (win.startsWith(prefix, Qt::CaseInsensitive)
                    && (prefix.endsWith(QLatin1Char('\\')) || win.at(prefix.size()) == QLatin1Char('\\')));
            if (hit && (best < 0 || prefix.size() > table[best].first.size()))
                best = i;
        }
        if (best >= 0)
            out = join(table[best].second, win.mid(table[best].first.size()), trailing);
        else
            out = join(DriveRoot() + m.captured(1).toLower(), path.mid(2), trailing);
    } else if (path.startsWith(QLatin1String("\\\\"))) {
        // "\\srv\share\x" gives DriveRoot() + "unc/srv/share/x".
        out = join(DriveRoot() + QLatin1String("unc"), path.mid(2), trailing); // \\server\share
    } else if (path.startsWith(QLatin1Char('/'))) {
        // join still turns backslashes into slashes and resolves ".." without climbing above "/".
        out = join(QStringLiteral("/"), path, trailing);
    } else {
        // A path starting with a single backslash also lands here; join skips the empty leading
        // part, so "\Dados\X" and "Dados\X" both end up under the program folder.
        out = join(DsDirCad(), path, trailing);
    }
    return resolveCase(out);
}

void SetMappedFolder(const QString &windowsPrefix, const QString &linuxFolder)
{
    // The key is normalised like lookup paths, so "c:/sweda/" becomes "C:\sweda" and replaces an
    // existing "C:\Sweda" entry.
    const QString key = normaliseWindows(windowsPrefix.trimmed());
    QMutexLocker lock(&g_mutex);
    for (int i = 0; i < g_mapped.size(); ++i)
        if (g_mapped[i].first.compare(key, Qt::CaseInsensitive) == 0) {
            g_mapped.removeAt(i);
            break;
        }
    // An empty folder leaves only the removal above.
    if (!linuxFolder.isEmpty())
        g_mapped.append({key, absoluteFolder(linuxFolder)});
}

TPathOverrides PathOverrides() { return overrides(); }

void SetPathOverrides(const TPathOverrides &o)
{
    QMutexLocker lock(&g_mutex);
    g_overrides = o;
    // Mapped folders are dropped together with the overrides.
    g_mapped.clear();
}

void SetProgramFolder(const QString &folder)
{
    QMutexLocker lock(&g_mutex);
    g_overrides.programFolder = folder;
}

bool ForceDirectories(const QString &path)
{
    const QString p = MapPath(path);
    // Succeeds also when mkpath fails but the path is already a folder.
    return !p.isEmpty() && (QDir().mkpath(p) || QFileInfo(p).isDir());
}

bool FileExists(const QString &path)
{
    const QFileInfo fi(MapPath(path));
    return fi.exists() && !fi.isDir();
}

bool DirectoryExists(const QString &path) { return QFileInfo(MapPath(path)).isDir(); }

bool DeleteFile(const QString &path)
{
    const QString p = MapPath(path);
    const QFileInfo fi(p);
    // Folders are never removed by this call.
    return fi.exists() && !fi.isDir() && QFile::remove(p);
}
