// Connection helpers every server module uses.
#pragma once

#include <QString>
#include <exception>

class TADOConnection;

// Opens the connection (running its before- and after-connect rules). A
// database that can't be reached raises EADOError with a clear text.
void TryConnect(TADOConnection &connection);

// Session set-up after connecting. SQLite: WAL journal, foreign keys, busy
// time-out. PostgreSQL: ISO dates, the till's time zone, application name,
// search path.
void SetADODBSession(TADOConnection &connection);

// The error text a server method returns: the message, the engine's own text
// when it adds something, and the engine in use; text (when given) goes first.
QString ADOExceptionMessage(const std::exception &error, TADOConnection *connection,
                            const QString &text = {});
