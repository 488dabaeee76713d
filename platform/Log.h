// Text logs of the till. Each line is the date and time ("dd/mm/yyyy
// hh:nn:ss"), " - " and the text. Logging is best-effort: a write that fails
// returns false and never throws into the flow that logs.
#pragma once

#include <QString>

class QDate;
class QDateTime;

// "<base><MMYY>.txt": "impdebug" for July 2024 -> "impdebug0724.txt".
QString MonthlyLogFileName(const QString &baseName, const QDate &date);

// The line as written, without its line end.
QString LogLine(const QDateTime &when, const QString &text);

// Appends one line to the month's log "<base><MMYY>.txt" in the program
// folder (created when missing), e.g. GravaLog("impdebug", ...) or
// GravaLog("LogImpressoraNFiscal", ...). Safe from any thread.
bool GravaLog(const QString &baseName, const QString &text) noexcept;
bool GravaLog(const QString &baseName, const QString &text, const QDateTime &when) noexcept;

// Appends one line to a given file (a Windows-style path is mapped first),
// creating the file and its folder when missing; for the logs that are not
// monthly ("LogReducao.txt", "Jup.Log", the update logs).
bool AppendLogLine(const QString &filePath, const QString &text) noexcept;
bool AppendLogLine(const QString &filePath, const QString &text, const QDateTime &when) noexcept;
