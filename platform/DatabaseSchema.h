// Creates and upgrades the database structure. The schema is a series of
// numbered SQL files compiled in as ":/db/NNN_<subsystem>.sql", applied in
// order once each and recorded in QIX_SCHEMA (file, version, moment). Each
// subsystem adds its own file; an upgrade is a new file with a higher number.
// The files use portable SQL: VARCHAR(n), NUMERIC(p,s), INTEGER, BIGINT,
// DATE, TIMESTAMP, BLOB (mapped to BYTEA on PostgreSQL).
#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

class TADOConnection;

namespace DbSchema {

// Applies the files not yet applied; answers the names applied now. Each file
// runs in one transaction.
QStringList Upgrade(TADOConnection &connection);
// The highest version applied (the number in front of the file name), 0 when none.
int Version(TADOConnection &connection);
// Every schema file known to the program, in order.
QStringList Files();

// Loads the demo store (":/db/demo_store.json", then every ":/db/demo_*.json" by
// name; each {"TABLE": [{"COLUMN": value}]})
// in one transaction. Dates are written "yyyy-MM-dd", moments
// "yyyy-MM-dd HH:mm:ss".
void LoadDemoStore(TADOConnection &connection);
// Loads rows of that JSON form from any text.
void LoadRows(TADOConnection &connection, const QByteArray &json);

// The declared type of a column name in the schema (column names mean the same
// in every table): Date, DateTime, Double, Int or QString; UnknownType when
// the name isn't in the schema. SQLite gives dates as text; reads use this to
// hand back real dates.
QMetaType::Type ColumnType(const QString &column);

struct TColumnInfo
{
    QMetaType::Type Type = QMetaType::UnknownType;
    int Size = 0;   // characters of a VARCHAR; decimals of a NUMERIC
};
TColumnInfo ColumnInfo(const QString &column);

}  // namespace DbSchema
