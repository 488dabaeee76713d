// Data access over Qt SQL in the shape the server modules were written for:
// a connection component whose physical connection object can be lent and put
// back, queries and commands with named parameters, and stored procedures
// called by name. SQLite (embedded till) and PostgreSQL (store server).
#pragma once

#include "platform/Exceptions.h"
#include "platform/SqlDialect.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class QSqlDatabase;

// A database failure, with the engine's own text kept apart from ours.
class EADOError : public EDatabaseError
{
public:
    EADOError(const QString &message, const QString &engineText = {}, const QString &code = {})
        : EDatabaseError(message), m_engineText(engineText), m_code(code) {}
    const QString &EngineText() const { return m_engineText; }
    const QString &Code() const { return m_code; }  // native code / SQLSTATE

private:
    QString m_engineText;
    QString m_code;
};

// What a connection string holds. Its text form is "Key=Value;..." with the keys
// Engine (SQLITE|POSTGRES), File, Host, Port, Database, User, Password, Schema,
// Application; a value holding ';' or '"' is written in double quotes with '"'
// doubled.
struct TConnectionSettings
{
    TDbEngine Engine = TDbEngine::SQLite;
    QString File;             // SQLite
    QString Host;             // PostgreSQL
    int Port = 5432;
    QString Database;
    QString User;
    QString Password;
    QString Schema;           // PostgreSQL search path (empty: the default)
    QString Application;      // application name shown by the server

    QString ToConnectionString() const;
    static TConnectionSettings Parse(const QString &connectionString);  // throws EADOError
};

// One named parameter; a name used several times in a text takes this one value.
struct TParam
{
    QString Name;   // without the colon, e.g. "P_CDFILIAL"
    QVariant Value;
};
using TParams = QList<TParam>;

// Parameters of a query or procedure; names match regardless of case and of a
// leading ':' or '@'.
class TParameters
{
public:
    TParam &ParamByName(const QString &name);        // created when missing
    const TParam *Find(const QString &name) const;   // null when missing
    QVariant Value(const QString &name) const;       // null when missing
    void SetValue(const QString &name, const QVariant &value) { ParamByName(name).Value = value; }
    void Assign(const TParams &params);
    void Clear() { m_items.clear(); }
    int Count() const { return int(m_items.size()); }
    const TParams &Items() const { return m_items; }

private:
    TParams m_items;
};

// The physical connection object. Components share it by pointer; a
// transaction lives on it.
class TDbConnectionObject
{
public:
    explicit TDbConnectionObject(const QString &connectionString = {});
    ~TDbConnectionObject();
    TDbConnectionObject(const TDbConnectionObject &) = delete;
    TDbConnectionObject &operator=(const TDbConnectionObject &) = delete;

    const QString &ConnectionString() const { return m_connectionString; }
    void SetConnectionString(const QString &text);  // only while closed
    const TConnectionSettings &Settings() const { return m_settings; }
    TDbEngine Engine() const { return m_settings.Engine; }

    void Open();    // throws EADOError
    void Close();
    bool Connected() const { return m_open; }
    QSqlDatabase Database() const;  // the Qt handle (valid while open)

    bool InTransaction() const { return m_inTransaction; }
    void BeginTrans();      // SQLite takes the write lock at once (BEGIN IMMEDIATE)
    void CommitTrans();
    void RollbackTrans();

    // Runs one statement; mostly for the components below.
    void ExecDirect(const QString &sql);

private:
    QString m_connectionString;
    TConnectionSettings m_settings;
    QString m_qtName;
    bool m_open = false;
    bool m_inTransaction = false;
};
using TDbConnectionPtr = std::shared_ptr<TDbConnectionObject>;

// The connection component of a module or form. It owns a connection object
// of its own; a server call lends it another one for the length of the call.
class TADOConnection
{
public:
    explicit TADOConnection(const QString &name = {});
    ~TADOConnection();

    const QString &Name() const { return m_name; }

    QString ConnectionString;  // used by Open; BeforeConnect usually sets it
    std::function<void(TADOConnection &)> BeforeConnect;
    std::function<void(TADOConnection &)> AfterConnect;

    void Open();    // BeforeConnect, open the current object, AfterConnect
    void Close();
    bool Connected() const;

    TDbConnectionPtr ConnectionObject() const { return m_object; }
    void SetConnectionObject(TDbConnectionPtr object);

    TDbEngine Engine() const;  // of the current connection object
    bool InTransaction() const;
    void BeginTrans();
    void CommitTrans();
    void RollbackTrans();

    // One statement with bound parameters; returns the rows affected.
    int Execute(const TSqlText &sql, const TParams &params = {});

private:
    QString m_name;
    TDbConnectionPtr m_object;
};

// Field of an open query: its name and the value type found.
struct TQueryField
{
    QString Name;
    QMetaType::Type Type = QMetaType::QString;
};

// A query or command. Open() reads every row into memory (rows are few and
// the connection stays free for the next statement); ExecSQL() runs a write.
class TADOQuery
{
public:
    explicit TADOQuery(TADOConnection *connection = nullptr, const TSqlText &sql = {});
    ~TADOQuery();

    void SetConnection(TADOConnection *connection) { m_connection = connection; }
    TADOConnection *Connection() const { return m_connection; }

    TSqlText SQL;
    TParameters &Parameters() { return m_params; }
    TParam &ParamByName(const QString &name) { return m_params.ParamByName(name); }
    TADOQuery &Bind(const QString &name, const QVariant &value)
    {
        m_params.SetValue(name, value);
        return *this;
    }

    void Open();
    void Close();
    bool Active() const { return m_active; }
    int ExecSQL();  // rows affected

    // Navigation over the rows read by Open().
    bool IsEmpty() const { return m_rows.empty(); }
    bool Eof() const { return m_row >= int(m_rows.size()); }
    void First() { m_row = 0; }
    void Next() { ++m_row; }
    int RecordCount() const { return int(m_rows.size()); }
    int RecNo() const { return m_row; }

    int FieldCount() const { return int(m_fields.size()); }
    const std::vector<TQueryField> &Fields() const { return m_fields; }
    int FieldIndex(const QString &name) const;                 // -1 when missing
    QVariant FieldByName(const QString &name) const;          // throws when missing
    QVariant Value(int row, int field) const { return m_rows[row][field]; }
    const std::vector<QVariantList> &Rows() const { return m_rows; }

    // The provider: the rows as a client-data-set data packet.
    QByteArray Packet() const;

private:
    TADOConnection *m_connection;
    TParameters m_params;
    bool m_active = false;
    std::vector<TQueryField> m_fields;
    std::vector<QVariantList> m_rows;
    int m_row = 0;
};

// A write statement without a result set.
class TADOCommand
{
public:
    explicit TADOCommand(TADOConnection *connection = nullptr, const TSqlText &text = {})
        : CommandText(text), m_connection(connection) {}
    TSqlText CommandText;
    TParameters &Parameters() { return m_params; }
    TADOCommand &Bind(const QString &name, const QVariant &value)
    {
        m_params.SetValue(name, value);
        return *this;
    }
    void SetConnection(TADOConnection *connection) { m_connection = connection; }
    int Execute();

private:
    TADOConnection *m_connection;
    TParameters m_params;
};

// Stored procedures are routines of this program run through the caller's
// connection (inside its transaction), so both engines behave the same.
// Output parameters are written back into the parameter list.
using TStoredProcedure = std::function<void(TADOConnection &connection, TParameters &params)>;
// Names match regardless of case and of a ";1" suffix.
void RegisterStoredProc(const QString &name, TStoredProcedure routine);
bool StoredProcExists(const QString &name);

class TADOStoredProc
{
public:
    TADOStoredProc(TADOConnection *connection = nullptr, const QString &procedureName = {})
        : ProcedureName(procedureName), m_connection(connection) {}
    QString ProcedureName;
    TParameters &Parameters() { return m_params; }
    TParam &ParamByName(const QString &name) { return m_params.ParamByName(name); }
    TADOStoredProc &Bind(const QString &name, const QVariant &value)
    {
        m_params.SetValue(name, value);
        return *this;
    }
    void SetConnection(TADOConnection *connection) { m_connection = connection; }
    void ExecProc();  // throws EADOError for an unknown name

private:
    TADOConnection *m_connection;
    TParameters m_params;
};

// Rewrites ":NAME" placeholders into positional ones, outside quotes, comments
// and "::" casts. Each occurrence gets the value of its name; a name without a
// value is an error. Exposed for tests.
struct TBoundStatement
{
    QString Sql;
    QVariantList Values;
};
TBoundStatement BindNamedParams(const QString &sql, const TParameters &params, TDbEngine engine);
