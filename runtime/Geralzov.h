// Connection string of the store database.
#pragma once

#include <QString>

struct TConnectionSettings;

// The connection string for a tag: "" the main database, "212" the second
// configured database (used when the host program is ZUD.EXE or WYV.EXE).
// Read from the settings file (group "Database" or "Database212": Engine,
// File, Host, Port, Database, User, Password); an SQLite file defaults to
// "pdv.db" in the program's data folder. A process override wins over the file.
QString GetStringConexZov(const QString &tag = {});

// "212" when the running program's file name is ZUD.EXE or WYV.EXE, else "".
QString HostConnectionTag();
QString HostConnectionTag(const QString &programFileName);

TConnectionSettings ReadConnectionSettings(const QString &tag = {});
void WriteConnectionSettings(const TConnectionSettings &settings, const QString &tag = {});

// Process-wide override of the configured string (tests, tools). An empty
// string removes it.
void SetStringConexZovOverride(const QString &connectionString, const QString &tag = {});
