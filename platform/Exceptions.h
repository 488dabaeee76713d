// Exceptions of the class-library stand-in. Exception carries a message for the
// operator; EAbort ends the current event handler silently (no message).
#pragma once

#include <QString>
#include <stdexcept>

class Exception : public std::runtime_error
{
public:
    explicit Exception(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &Message() const { return m_message; }

private:
    QString m_message;
};

// Bad text given to a conversion (StrToFloat, StrToInt, StrToDate, ...).
class EConvertError : public Exception
{
public:
    using Exception::Exception;
};

// Misuse of a data set or a broken data packet or file.
class EDatabaseError : public Exception
{
public:
    using Exception::Exception;
};

// The silent abort: unwinds the current operation; nobody shows it.
class EAbort : public Exception
{
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
};

[[noreturn]] inline void Abort() { throw EAbort(); }
