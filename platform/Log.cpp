/*
 * Writes log lines made of the date and time, " - " and the text. GravaLog builds the month's file
 * name in the program folder and hands it to AppendLogLine. AppendLogLine maps the path, creates
 * the folder, then opens the file and writes under a mutex. Any exception inside is caught and
 * reported as false.
 */
#include "platform/Log.h"

#include "platform/Paths.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

namespace {
QMutex g_mutex; // keeps lines of different threads whole
}

QString MonthlyLogFileName(const QString &baseName, const QDate &date)
{
    // "MMyy" is the two-digit month followed by the two-digit year: 5 March 2025 gives "0325".
    return baseName + date.toString(QStringLiteral("MMyy")) + QLatin1String(".txt");
}

QString LogLine(const QDateTime &when, const QString &text)
{
    return when.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) + QLatin1String(" - ") + text;
}

bool GravaLog(const QString &baseName, const QString &text) noexcept
{
    return GravaLog(baseName, text, QDateTime::currentDateTime());
}

bool GravaLog(const QString &baseName, const QString &text, const QDateTime &when) noexcept
{
    try {
        return AppendLogLine(DsDirCad() + MonthlyLogFileName(baseName, when.date()), text, when);
    } catch (...) {
        return false;
    }
}

bool AppendLogLine(const QString &filePath, const QString &text) noexcept
{
    return AppendLogLine(filePath, text, QDateTime::currentDateTime());
}

bool AppendLogLine(const QString &filePath, const QString &text, const QDateTime &when) noexcept
{
    try {
        const QString path = MapPath(filePath);
        if (path.isEmpty())
            return false;
        // One write per line in append mode: lines of other processes do not
        // interleave with ours either.
        const QByteArray bytes = (LogLine(when, text) + QLatin1Char('\n')).toUtf8();
        // The lock covers folder creation, opening and the write, so threads of this process
        // append one line at a time.
        QMutexLocker lock(&g_mutex);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
            return false;
        // A short write or a failed flush both count as failure.
        return f.write(bytes) == bytes.size() && f.flush();
    } catch (...) {
        return false;
    }
}
