/*
 * Implements the data access layer over Qt SQL: connection-string parsing and writing, named
 * parameter lists, rewriting of ":NAME" placeholders into positional ones with converted values,
 * and physical connections registered under unique Qt names. A TADOConnection holds a shared
 * TDbConnectionObject, which owns the Qt handle and the transaction flag. Queries, commands and
 * stored procedures reach that object through requireObject, which opens it when needed.
 * TADOQuery::Open runs the text through runStatement, reads all rows into memory with readValue
 * normalising dates, and settles each field's type from the schema and from the first non-null
 * value; Packet encodes those rows. Commands run as a query's ExecSQL, and stored procedures are
 * routines looked up by name in a process-wide table.
 */
#include "platform/Database.h"

#include "platform/DataPacket.h"
#include "platform/DatabaseSchema.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimeZone>
#include <atomic>

namespace {

// Prefers the engine's database text, then the driver text, then a generic message, and puts the
// context in front. For example, context "Abrir" and engine text "no such table" give "Abrir: no
// such table". The engine text and native code are also kept apart in the exception.
EADOError sqlError(const QSqlError &e, const QString &context = {})
{
    QString engine = e.databaseText().trimmed();
    if (engine.isEmpty())
        engine = e.driverText().trimmed();
    QString message = engine.isEmpty() ? QStringLiteral("Erro no banco de dados") : engine;
    if (!context.isEmpty())
        message = context + QStringLiteral(": ") + message;
    return EADOError(message, engine, e.nativeErrorCode());
}

// A value is left bare unless it holds ';' or '"' or has blanks at either end, because Parse would
// split or trim those. Otherwise it is wrapped in quotes with '"' doubled, so a"b;c becomes
// "a""b;c", which Parse's quoted branch reads back exactly.
QString quoteValue(const QString &v)
{
    if (!v.contains(QLatin1Char(';')) && !v.contains(QLatin1Char('"')) && v.trimmed() == v)
        return v;
    QString q = v;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// Strips any run of leading ':' or '@' and upper-cases the rest, so ":p_x", "@P_X" and "p_x" all
// give the key "P_X".
QString normalName(QString n)
{
    while (n.startsWith(QLatin1Char(':')) || n.startsWith(QLatin1Char('@')))
        n.remove(0, 1);
    return n.toUpper();
}

// The values we bind: dates as ISO text (both engines compare and sort it, and
// no time-zone conversion of the driver touches it), null texts as empty texts.
QVariant bindable(const QVariant &v)
{
    // An invalid variant passes through unchanged and binds as NULL.
    if (!v.isValid())
        return v;
    switch (v.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // An invalid date-time binds as NULL rather than as an empty or garbled text.
        if (!dt.isValid())
            return QVariant();
        return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    }
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        return d.isValid() ? QVariant(d.toString(QStringLiteral("yyyy-MM-dd"))) : QVariant();
    }
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss.zzz"));
    case QMetaType::QString: {
        const QString s = v.toString();
        return s.isNull() ? QVariant(QStringLiteral("")) : v;
    }
    // Booleans bind as the integers 1 and 0.
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    default:
        return v;
    }
}

// Turns an ISO 'T' separator into a blank and tries the formats from most to least precise. A text
// with extra trailing characters, such as a zone suffix, fails all four, so the last try keeps
// only its first 19 characters.
QDateTime parseMoment(const QString &text)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char('T'), QLatin1Char(' '));
    for (const char *f : {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"}) {
        const QDateTime dt = QDateTime::fromString(t, QLatin1String(f));
        if (dt.isValid())
            return dt;
    }
    return QDateTime::fromString(t.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// A value as read: SQLite hands dates over as text; both engines give back the
// stored wall clock.
QVariant readValue(const QVariant &v, QMetaType::Type declared, TDbEngine engine)
{
    // A null of any type becomes an invalid variant, so callers test nulls one way.
    if (v.isNull())
        return QVariant();
    if (v.typeId() == QMetaType::QDateTime && engine == TDbEngine::Postgres) {
        // a timestamp without zone is a wall clock; keep it as such
        const QDateTime dt = v.toDateTime();
        return QDateTime(dt.date(), dt.time());
    }
    // Text is converted only when the schema declares the column a date or date-time. Text that
    // does not parse is handed back unchanged.
    if (v.typeId() == QMetaType::QString) {
        if (declared == QMetaType::QDateTime) {
            const QDateTime dt = parseMoment(v.toString());
            return dt.isValid() ? QVariant(dt) : v;
        }
        if (declared == QMetaType::QDate) {
            // Takes the first 10 characters, so a date column stored with a time part still yields
            // its date.
            const QDate d = QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd"));
            return d.isValid() ? QVariant(d) : v;
        }
    }
    return v;
}

// Qt connection names are process-wide, so this shared counter gives each opened object a distinct
// name.
std::atomic<int> g_connectionSeq{0};

// The registry is created on first use and is shared by RegisterStoredProc, StoredProcExists and
// ExecProc, all keyed through procKey.
QHash<QString, TStoredProcedure> &procedures()
{
    static QHash<QString, TStoredProcedure> p;
    return p;
}

// Trims, upper-cases and drops everything from the first ';'. For example, " sp_x;1" gives "SP_X".
QString procKey(QString name)
{
    name = name.trimmed().toUpper();
    const int semi = name.indexOf(QLatin1Char(';'));
    if (semi >= 0)
        name.truncate(semi);
    return name;
}

// Throws for a missing component or one with no object, and opens a closed connection through the
// component's Open, so its hooks run. The pointer is read again after Open because a BeforeConnect
// handler may swap the object.
TDbConnectionPtr requireObject(TADOConnection *c)
{
    if (!c)
        throw EADOError(QStringLiteral("Comando sem conexão"));
    TDbConnectionPtr o = c->ConnectionObject();
    if (!o)
        throw EADOError(QStringLiteral("Conexão sem objeto de conexão"));
    if (!o->Connected())
        c->Open();
    return c->ConnectionObject();
}

// Takes the engine's variant of the SQL text and rejects blank text. The cursor is forward-only
// because the rows are read once, in order.
QSqlQuery runStatement(TDbConnectionObject &obj, const TSqlText &sql, const TParameters &params)
{
    const QString text = sql.For(obj.Engine());
    if (text.trimmed().isEmpty())
        throw EADOError(QStringLiteral("Comando SQL vazio"));
    const TBoundStatement bound = BindNamedParams(text, params, obj.Engine());
    QSqlQuery q(obj.Database());
    q.setForwardOnly(true);
    if (bound.Values.isEmpty()) {
        // nothing to bind: run as it stands (PostgreSQL can't prepare DDL)
        if (!q.exec(bound.Sql))
            throw sqlError(q.lastError());
        return q;
    }
    // With values present, the statement is prepared and the values are added positionally, in the
    // order BindNamedParams met the placeholders.
    if (!q.prepare(bound.Sql))
        throw sqlError(q.lastError());
    for (const QVariant &v : bound.Values)
        q.addBindValue(v);
    if (!q.exec())
        throw sqlError(q.lastError());
    return q;
}

}  // namespace

// ---------------------------------------------------------------- settings

QString TConnectionSettings::ToConnectionString() const
{
    // The engine always comes first and empty values are left out. Port is never empty, so
    // PostgreSQL strings always carry it, e.g. "Engine=...;Host=db;Port=5432".
    QStringList parts;
    parts << QStringLiteral("Engine=") + DbEngineName(Engine);
    auto add = [&](const char *key, const QString &v) {
        if (!v.isEmpty())
            parts << QLatin1String(key) + QLatin1Char('=') + quoteValue(v);
    };
    if (Engine == TDbEngine::SQLite) {
        add("File", File);
    } else {
        add("Host", Host);
        add("Port", QString::number(Port));
        add("Database", Database);
        add("User", User);
        add("Password", Password);
        add("Schema", Schema);
    }
    add("Application", Application);
    return parts.join(QLatin1Char(';'));
}

// Walks "key=value" pairs separated by ';'. Keys are trimmed and upper-cased, unknown keys are
// ignored, and a repeated key overwrites the earlier value. Trailing text without '=' throws
// unless it is blank.
TConnectionSettings TConnectionSettings::Parse(const QString &text)
{
    TConnectionSettings s;
    int i = 0;
    const int n = int(text.size());
    while (i < n) {
        int eq = int(text.indexOf(QLatin1Char('='), i));
        if (eq < 0) {
            if (!text.mid(i).trimmed().isEmpty())
                throw EADOError(QStringLiteral("Texto de conexão inválido: falta \"=\" em \"%1\"").arg(text.mid(i)));
            break;
        }
        const QString key = text.mid(i, eq - i).trimmed().toUpper();
        i = eq + 1;
        // Only spaces are skipped here, so that a quoted value is recognised by its first
        // character.
        while (i < n && text[i] == QLatin1Char(' '))
            ++i;
        QString value;
        // Inside quotes a doubled quote yields one '"' and ';' is literal. For example,
        // Password="a;""b" gives a;"b. Anything between the closing quote and the next ';' is
        // discarded.
        if (i < n && text[i] == QLatin1Char('"')) {
            ++i;
            bool closed = false;
            while (i < n) {
                if (text[i] == QLatin1Char('"')) {
                    if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                        value += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                value += text[i++];
            }
            if (!closed)
                throw EADOError(QStringLiteral("Texto de conexão inválido: aspas sem fechamento"));
            while (i < n && text[i] != QLatin1Char(';'))
                ++i;
        } else {
            // An unquoted value runs to the next ';' (or the end) and is trimmed.
            const int semi = int(text.indexOf(QLatin1Char(';'), i));
            const int end = semi < 0 ? n : semi;
            value = text.mid(i, end - i).trimmed();
            i = end;
        }
        if (i < n && text[i] == QLatin1Char(';'))
            ++i;
        if (key == QLatin1String("ENGINE"))
            s.Engine = DbEngineFromName(value);
        else if (key == QLatin1String("FILE"))
            s.File = value;
        else if (key == QLatin1String("HOST"))
            s.Host = value;
        else if (key == QLatin1String("PORT")) {
            // The port must be a whole number from 1 to 65535; anything else throws.
            bool ok = false;
            s.Port = value.toInt(&ok);
            if (!ok || s.Port <= 0 || s.Port > 65535)
                throw EADOError(QStringLiteral("Porta inválida no texto de conexão: \"%1\"").arg(value));
        } else if (key == QLatin1String("DATABASE"))
            s.Database = value;
        else if (key == QLatin1String("USER"))
            s.User = value;
        else if (key == QLatin1String("PASSWORD"))
            s.Password = value;
        else if (key == QLatin1String("SCHEMA"))
            s.Schema = value;
        else if (key == QLatin1String("APPLICATION"))
            s.Application = value;
    }
    return s;
}

// ---------------------------------------------------------------- parameters

TParam &TParameters::ParamByName(const QString &name)
{
    // Linear search on the normalised name. A missing name is appended with a null value. The
    // returned reference points into the list, so it stays valid only until another parameter is
    // added.
    const QString key = normalName(name);
    for (TParam &p : m_items)
        if (p.Name == key)
            return p;
    m_items.append(TParam{key, QVariant()});
    return m_items.last();
}

const TParam *TParameters::Find(const QString &name) const
{
    const QString key = normalName(name);
    for (const TParam &p : m_items)
        if (p.Name == key)
            return &p;
    return nullptr;
}

QVariant TParameters::Value(const QString &name) const
{
    const TParam *p = Find(name);
    return p ? p->Value : QVariant();
}

// Sets each value by name: same-named parameters are overwritten, new ones are added, and others
// are kept.
void TParameters::Assign(const TParams &params)
{
    for (const TParam &p : params)
        SetValue(p.Name, p.Value);
}

// One pass copies the text through, replacing placeholders; the engine argument is not used. For
// example, "SELECT ':a' WHERE x=:A AND y=:a" becomes "SELECT ':a' WHERE x=? AND y=?" with the
// value of A bound twice.
TBoundStatement BindNamedParams(const QString &sql, const TParameters &params, TDbEngine engine)
{
    Q_UNUSED(engine);
    TBoundStatement out;
    out.Sql.reserve(sql.size());
    const int n = int(sql.size());
    auto isIdStart = [](QChar c) { return c.isLetter() || c == QLatin1Char('_'); };
    auto isId = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        // A quote left unclosed copies the rest of the text unchanged.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // quoted literal or identifier, doubled quote as escape
            const int start = i++;
            while (i < n) {
                if (sql[i] == c) {
                    if (i + 1 < n && sql[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            out.Sql += QStringView(sql).mid(start, i - start);
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            const int start = i;
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
            out.Sql += QStringView(sql).mid(start, i - start);
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const int start = i;
            const int end = int(sql.indexOf(QStringLiteral("*/"), i + 2));
            // An unclosed block comment swallows the rest of the text.
            i = end < 0 ? n : end + 2;
            out.Sql += QStringView(sql).mid(start, i - start);
        } else if (c == QLatin1Char(':') && i + 1 < n && sql[i + 1] == QLatin1Char(':')) {
            // The cast operator is copied whole, so in "x::int" the "int" is not taken as a
            // parameter.
            out.Sql += QStringLiteral("::");
            i += 2;
        } else if (c == QLatin1Char(':') && i + 1 < n && isIdStart(sql[i + 1])) {
            // A name is a letter or '_' followed by letters, digits or '_'. Each occurrence
            // appends its own converted value.
            int j = i + 1;
            while (j < n && isId(sql[j]))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1);
            const TParam *p = params.Find(name);
            if (!p)
                throw EADOError(QStringLiteral("Parâmetro sem valor: %1").arg(name.toUpper()));
            out.Sql += QLatin1Char('?');
            out.Values << bindable(p->Value);
            i = j;
        } else if (c == QLatin1Char('?')) {
            // A bare '?' outside quotes and comments would be taken as a positional marker with no
            // value in the list, so it is refused.
            throw EADOError(QStringLiteral("Use parâmetros com nome (:P_NOME), não \"?\""));
        } else {
            out.Sql += c;
            ++i;
        }
    }
    return out;
}

// ---------------------------------------------------------------- connection object

TDbConnectionObject::TDbConnectionObject(const QString &connectionString)
{
    // Blank text leaves the default settings in place; anything else must parse.
    SetConnectionString(connectionString);
}

TDbConnectionObject::~TDbConnectionObject()
{
    // Closing rolls back a transaction still open on this object.
    Close();
}

void TDbConnectionObject::SetConnectionString(const QString &text)
{
    // The text is parsed before anything is stored, so a parse error leaves both the settings and
    // the text unchanged.
    if (m_open)
        throw EADOError(QStringLiteral("Não é possível mudar o texto de uma conexão aberta"));
    m_settings = text.trimmed().isEmpty() ? TConnectionSettings() : TConnectionSettings::Parse(text);
    m_connectionString = text;
}

void TDbConnectionObject::Open()
{
    if (m_open)
        return;
    if (m_connectionString.trimmed().isEmpty())
        throw EADOError(QStringLiteral("Conexão sem texto de conexão"));
    // Every Open registers a fresh name, e.g. "qix_db_3", so a reopened object never meets a name
    // that is still registered.
    m_qtName = QStringLiteral("qix_db_%1").arg(++g_connectionSeq);
    const char *driver = m_settings.Engine == TDbEngine::Postgres ? "QPSQL" : "QSQLITE";
    {
        // The handle lives in this block and is reset before each removeDatabase call, because Qt
        // expects no handle to remain when a connection name is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QLatin1String(driver), m_qtName);
        if (!db.isValid()) {
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_qtName);
            throw EADOError(QStringLiteral("Driver de banco de dados \"%1\" não disponível").arg(QLatin1String(driver)));
        }
        if (m_settings.Engine == TDbEngine::SQLite) {
            if (m_settings.File.isEmpty()) {
                db = QSqlDatabase();
                QSqlDatabase::removeDatabase(m_qtName);
                throw EADOError(QStringLiteral("Conexão SQLite sem arquivo"));
            }
            // Creates the SQLite file's directory if it is missing.
            QDir().mkpath(QFileInfo(m_settings.File).absolutePath());
            db.setDatabaseName(m_settings.File);
            // Makes SQLite wait up to 15000 ms for another writer's lock instead of failing at
            // once.
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=15000"));
        } else {
            db.setHostName(m_settings.Host);
            db.setPort(m_settings.Port);
            db.setDatabaseName(m_settings.Database);
            db.setUserName(m_settings.User);
            db.setPassword(m_settings.Password);
            db.setConnectOptions(QStringLiteral("connect_timeout=10"));
        }
        if (!db.open()) {
            // The error is built while the handle is still held, since lastError is read from it.
            const EADOError err = sqlError(db.lastError(), QStringLiteral("Não foi possível conectar ao banco de dados %1")
                                                               .arg(DbEngineName(m_settings.Engine)));
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_qtName);
            throw err;
        }
    }
    // The flags are set only after a successful open, so a failed Open leaves the object closed.
    m_open = true;
    m_inTransaction = false;
}

void TDbConnectionObject::Close()
{
    if (!m_open)
        return;
    {
        // Fetches the handle without reopening it. A transaction still open is rolled back before
        // closing, and a failure there is not reported.
        QSqlDatabase db = QSqlDatabase::database(m_qtName, false);
        if (m_inTransaction) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("ROLLBACK"));
        }
        db.close();
    }
    // The connection name is removed after the block has released its handle.
    QSqlDatabase::removeDatabase(m_qtName);
    m_open = false;
    m_inTransaction = false;
}

QSqlDatabase TDbConnectionObject::Database() const
{
    if (!m_open)
        throw EADOError(QStringLiteral("Conexão com o banco de dados fechada"));
    return QSqlDatabase::database(m_qtName, false);
}

void TDbConnectionObject::ExecDirect(const QString &sql)
{
    QSqlQuery q(Database());
    if (!q.exec(sql))
        throw sqlError(q.lastError());
}

void TDbConnectionObject::BeginTrans()
{
    // The flag is set only after BEGIN has succeeded.
    ExecDirect(Engine() == TDbEngine::SQLite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
    m_inTransaction = true;
}

void TDbConnectionObject::CommitTrans()
{
    ExecDirect(QStringLiteral("COMMIT"));
    // Cleared only after COMMIT succeeds. If COMMIT fails the flag stays set, and a later Close
    // issues a ROLLBACK.
    m_inTransaction = false;
}

void TDbConnectionObject::RollbackTrans()
{
    // Cleared before the ROLLBACK, so even if it throws, Close will not try a second rollback.
    m_inTransaction = false;
    ExecDirect(QStringLiteral("ROLLBACK"));
}

// ---------------------------------------------------------------- connection component

TADOConnection::TADOConnection(const QString &name)
    : m_name(name), m_object(std::make_shared<TDbConnectionObject>())
{
}

TADOConnection::~TADOConnection() = default;

void TADOConnection::Open()
{
    // An already connected object returns early, so BeforeConnect runs only on a real open.
    if (m_object && m_object->Connected())
        return;
    if (BeforeConnect)
        BeforeConnect(*this);
    // A null object, set through SetConnectionObject, is replaced by a new one.
    if (!m_object)
        m_object = std::make_shared<TDbConnectionObject>();
    // The object is closed here, so taking the component's current string cannot throw for being
    // open.
    m_object->SetConnectionString(ConnectionString);
    m_object->Open();
    // If AfterConnect throws, the object is closed again before the exception propagates.
    if (AfterConnect) {
        try {
            AfterConnect(*this);
        } catch (...) {
            m_object->Close();
            throw;
        }
    }
}

void TADOConnection::Close()
{
    if (m_object)
        m_object->Close();
}

bool TADOConnection::Connected() const
{
    return m_object && m_object->Connected();
}

void TADOConnection::SetConnectionObject(TDbConnectionPtr object)
{
    // The previous object is not closed; it lives on while other holders share it and closes in
    // its destructor when the last one lets go.
    m_object = std::move(object);
}

TDbEngine TADOConnection::Engine() const
{
    // Uses the object once it is connected or has a string. Otherwise it parses the component's
    // own string, which may throw, and an empty string means SQLite.
    if (m_object && (m_object->Connected() || !m_object->ConnectionString().isEmpty()))
        return m_object->Engine();
    return ConnectionString.isEmpty() ? TDbEngine::SQLite : TConnectionSettings::Parse(ConnectionString).Engine;
}

bool TADOConnection::InTransaction() const
{
    return m_object && m_object->InTransaction();
}

void TADOConnection::BeginTrans()
{
    // The transaction runs on the current object, which is opened first if it is closed.
    requireObject(this)->BeginTrans();
}

void TADOConnection::CommitTrans()
{
    requireObject(this)->CommitTrans();
}

void TADOConnection::RollbackTrans()
{
    requireObject(this)->RollbackTrans();
}

int TADOConnection::Execute(const TSqlText &sql, const TParams &params)
{
    // Runs through a temporary command, so parameters bind exactly as in TADOCommand.
    TADOCommand cmd(this, sql);
    cmd.Parameters().Assign(params);
    return cmd.Execute();
}

// ---------------------------------------------------------------- query

TADOQuery::TADOQuery(TADOConnection *connection, const TSqlText &sql)
    : SQL(sql), m_connection(connection)
{
}

TADOQuery::~TADOQuery() = default;

void TADOQuery::Open()
{
    // Earlier rows are cleared first, so a failing statement leaves the query inactive and empty.
    Close();
    TDbConnectionPtr obj = requireObject(m_connection);
    const TDbEngine engine = obj->Engine();
    QSqlQuery q = runStatement(*obj, SQL, m_params);
    const QSqlRecord rec = q.record();
    // Holds the schema type for each column, looked up by upper-cased name. UnknownType is treated
    // as "no declared type" further down.
    std::vector<QMetaType::Type> declared(rec.count());
    for (int i = 0; i < rec.count(); ++i) {
        TQueryField f;
        f.Name = rec.fieldName(i).toUpper();
        f.Type = QMetaType::Type(rec.field(i).metaType().id());
        const QMetaType::Type schemaType = DbSchema::ColumnType(f.Name);
        declared[i] = schemaType;
        // SQLite reports date columns as text; when the schema declares a date or date-time, the
        // field takes that type to match readValue's conversion.
        if (engine == TDbEngine::SQLite && f.Type == QMetaType::QString &&
            (schemaType == QMetaType::QDate || schemaType == QMetaType::QDateTime))
            f.Type = schemaType;
        m_fields.push_back(f);
    }
    while (q.next()) {
        QVariantList row;
        row.reserve(rec.count());
        for (int i = 0; i < rec.count(); ++i)
            row << readValue(q.value(i), declared[i], engine);
        m_rows.push_back(std::move(row));
    }
    // SQLite gives expression columns no declared type: take the values'.
    for (size_t i = 0; i < m_fields.size(); ++i) {
        for (const QVariantList &row : m_rows) {
            const QVariant &v = row[int(i)];
            if (v.isNull())
                continue;
            const auto t = QMetaType::Type(v.typeId());
            if (t != m_fields[i].Type && m_fields[i].Type == QMetaType::QString && declared[i] == QMetaType::UnknownType)
                m_fields[i].Type = t;
            break;
        }
    }
    m_active = true;
    // The cursor starts on the first row, or at Eof when there are none.
    m_row = 0;
}

void TADOQuery::Close()
{
    m_active = false;
    m_fields.clear();
    m_rows.clear();
    m_row = 0;
}

int TADOQuery::ExecSQL()
{
    // Any rows from an earlier Open are dropped. The result is Qt's count of affected rows.
    Close();
    TDbConnectionPtr obj = requireObject(m_connection);
    QSqlQuery q = runStatement(*obj, SQL, m_params);
    return q.numRowsAffected();
}

int TADOQuery::FieldIndex(const QString &name) const
{
    // Compares upper-cased names; with duplicate names the first column wins.
    const QString n = name.toUpper();
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].Name == n)
            return int(i);
    return -1;
}

QVariant TADOQuery::FieldByName(const QString &name) const
{
    const int i = FieldIndex(name);
    if (i < 0)
        throw EADOError(QStringLiteral("Campo \"%1\" não encontrado").arg(name));
    // Past the last row this returns null, but an unknown name throws even when the query is
    // empty.
    if (Eof())
        return QVariant();
    return m_rows[m_row][i];
}

// Maps each field's value type to a packet field type, then converts every value with
// DataPacket::ToStored using its field definition.
QByteArray TADOQuery::Packet() const
{
    QList<TFieldDef> defs;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const TQueryField &f = m_fields[i];
        TFieldDef d;
        d.Name = f.Name;
        const DbSchema::TColumnInfo info = DbSchema::ColumnInfo(f.Name);
        // QString and any unlisted type fall to the default branch.
        switch (f.Type) {
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::UInt:
            d.DataType = ftInteger;
            break;
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
            d.DataType = ftLargeint;
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            d.DataType = ftFloat;
            break;
        case QMetaType::Bool:
            d.DataType = ftBoolean;
            break;
        case QMetaType::QDate:
            d.DataType = ftDate;
            break;
        case QMetaType::QDateTime:
            d.DataType = ftDateTime;
            break;
        case QMetaType::QTime:
            d.DataType = ftTime;
            break;
        case QMetaType::QByteArray:
            d.DataType = ftBlob;
            break;
        default: {
            d.DataType = ftString;
            // The size starts from the schema's declared text size and widens to the longest
            // value, with a minimum of 1. For example, a schema size of 20 and a longest value of
            // 35 give ftString size 35, while a longest value of 5000 gives ftMemo.
            int size = info.Type == QMetaType::QString ? info.Size : 0;
            for (const QVariantList &row : m_rows)
                size = std::max(size, int(row[int(i)].toString().size()));
            d.Size = size > 0 ? size : 1;
            if (d.Size > 4000)
                d.DataType = ftMemo;
            break;
        }
        }
        defs << d;
    }
    QList<QVector<QVariant>> rows;
    rows.reserve(int(m_rows.size()));
    for (const QVariantList &row : m_rows) {
        QVector<QVariant> r(defs.size());
        for (int i = 0; i < defs.size(); ++i)
            r[i] = DataPacket::ToStored(defs[i], row[i]);
        rows << r;
    }
    return DataPacket::Encode(defs, rows);
}

// ---------------------------------------------------------------- command, procedures

int TADOCommand::Execute()
{
    // Runs as a query's ExecSQL, so placeholder rules, errors and the affected-row count are the
    // same as for queries.
    TADOQuery q(m_connection, CommandText);
    q.Parameters().Assign(m_params.Items());
    return q.ExecSQL();
}

void RegisterStoredProc(const QString &name, TStoredProcedure routine)
{
    procedures().insert(procKey(name), std::move(routine));
}

bool StoredProcExists(const QString &name)
{
    return procedures().contains(procKey(name));
}

void TADOStoredProc::ExecProc()
{
    // An unknown name throws before the connection is checked. The connection is opened if needed,
    // and the routine receives this object's parameter list by reference, so its outputs land in
    // m_params.
    const auto it = procedures().constFind(procKey(ProcedureName));
    if (it == procedures().constEnd())
        throw EADOError(QStringLiteral("Procedimento \"%1\" não existe").arg(ProcedureName));
    if (!m_connection)
        throw EADOError(QStringLiteral("Procedimento sem conexão"));
    requireObject(m_connection);
    (*it)(*m_connection, m_params);
}
