/*
 * Builds and upgrades the database from the numbered SQL files compiled in under ":/db", and loads
 * JSON seed rows into it. Upgrade lists the files in version order, skips those already recorded
 * in QIX_SCHEMA, splits each remaining file into statements and runs them, then records the file.
 * All of this happens inside one transaction that rolls back on any failure. The column catalogue
 * is built once from the same SQL text. It gives each column name a value type and width, and
 * LoadRows uses it to turn JSON strings and numbers into dates, integers or text before inserting.
 */
#include "platform/DatabaseSchema.h"

#include "platform/Database.h"
#include "runtime/Criptografa.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

namespace DbSchema {

namespace {

// Reads a compiled-in resource as UTF-8 and throws EADOError when it cannot be opened, so a
// missing schema or seed file stops the caller instead of being treated as empty.
QString readResource(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EADOError(QStringLiteral("Arquivo de estrutura não encontrado: %1").arg(path));
    return QString::fromUtf8(f.readAll());
}

// Takes the leading number before the first underscore as the version, so "012_caixa.sql" gives
// 12; a name without that prefix gives 0.
int fileVersion(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^(\\d+)_"));
    const auto m = re.match(name);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// Only PostgreSQL needs rewriting: whole-word BLOB, in any case, becomes BYTEA, and a name such as
// BLOBDATA is left alone because of the word boundaries.
QString forEngine(QString sql, TDbEngine engine)
{
    if (engine == TDbEngine::Postgres) {
        static const QRegularExpression blob(QStringLiteral("\\bBLOB\\b"), QRegularExpression::CaseInsensitiveOption);
        sql.replace(blob, QStringLiteral("BYTEA"));
    }
    return sql;
}

// Splits at ';' that ends a statement (outside quotes and comments).
QStringList splitStatements(const QString &text)
{
    QStringList out;
    QString cur;
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = text[i];
        // A "--" comment is dropped up to its line end but a newline is kept in its place, so the
        // tokens on either side of it do not run together.
        if (c == QLatin1Char('-') && i + 1 < n && text[i + 1] == QLatin1Char('-')) {
            while (i < n && text[i] != QLatin1Char('\n'))
                ++i;
            cur += QLatin1Char('\n');
            continue;
        }
        // Everything from an opening quote to the next quote is copied as is, so a ';' inside a
        // string literal never splits a statement; a doubled quote just closes and reopens the
        // literal.
        if (c == QLatin1Char('\'')) {
            cur += c;
            for (++i; i < n; ++i) {
                cur += text[i];
                if (text[i] == QLatin1Char('\''))
                    break;
            }
            continue;
        }
        // Statements that are blank after trimming, such as ";;" or a file that ends in ';',
        // produce no entry.
        if (c == QLatin1Char(';')) {
            if (!cur.trimmed().isEmpty())
                out << cur.trimmed();
            cur.clear();
            continue;
        }
        cur += c;
    }
    if (!cur.trimmed().isEmpty())
        out << cur.trimmed();
    return out;
}

// Maps an upper-cased column name to its declared type and size, merged across every schema file.
struct Catalogue
{
    QHash<QString, TColumnInfo> columns;
};

// Built on first use and kept for the life of the process, so it reflects the compiled-in SQL text
// and not the live database.
const Catalogue &catalogue()
{
    static const Catalogue cat = [] {
        Catalogue c;
        // Matches a name and type at a line start, after '(' or ',', or after ADD [COLUMN], so it
        // picks up CREATE TABLE columns and ALTER TABLE additions; the negative lookahead stops
        // INTEGER from matching a longer word.
        static const QRegularExpression col(
            QStringLiteral("(?:^|[(,]|\\bADD\\s+(?:COLUMN\\s+)?)\\s*([A-Za-z_][A-Za-z0-9_]*)\\s+"
                           "(VARCHAR\\s*\\(\\s*(\\d+)\\s*\\)|NUMERIC\\s*\\(\\s*\\d+\\s*,\\s*(\\d+)\\s*\\)|"
                           "BIGINT|INTEGER|TIMESTAMP|DATE|BLOB|TEXT)(?![A-Za-z0-9_])"),
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
        for (const QString &file : Files()) {
            const QString text = readResource(QStringLiteral(":/db/") + file);
            auto it = col.globalMatch(text);
            while (it.hasNext()) {
                const auto m = it.next();
                const QString name = m.captured(1).toUpper();
                const QString type = m.captured(2).toUpper();
                TColumnInfo info;
                // VARCHAR(40) gives QString with Size 40, and NUMERIC(15,2) gives Double with Size
                // 2, the scale; every other type gets Size 0.
                if (type.startsWith(QLatin1String("VARCHAR"))) {
                    info.Type = QMetaType::QString;
                    info.Size = m.captured(3).toInt();
                } else if (type.startsWith(QLatin1String("NUMERIC"))) {
                    info.Type = QMetaType::Double;
                    info.Size = m.captured(4).toInt();
                } else if (type == QLatin1String("INTEGER")) {
                    info.Type = QMetaType::Int;
                } else if (type == QLatin1String("BIGINT")) {
                    info.Type = QMetaType::LongLong;
                } else if (type == QLatin1String("TIMESTAMP")) {
                    info.Type = QMetaType::QDateTime;
                } else if (type == QLatin1String("DATE")) {
                    info.Type = QMetaType::QDate;
                } else if (type == QLatin1String("BLOB")) {
                    info.Type = QMetaType::QByteArray;
                } else {
                    info.Type = QMetaType::QString;
                }
                // a name that appears with several widths keeps the widest
                auto found = c.columns.find(name);
                // The first type seen for a name wins. A later declaration with the same type can
                // only widen Size: VARCHAR(20) and then VARCHAR(60) leaves 60.
                if (found == c.columns.end())
                    c.columns.insert(name, info);
                else if (found->Type == info.Type && info.Size > found->Size)
                    found->Size = info.Size;
            }
        }
        return c;
    }();
    return cat;
}

// Returns the names of files already recorded; it assumes QIX_SCHEMA exists, which Upgrade ensures
// by creating it just before this call.
QSet<QString> appliedFiles(TADOConnection &connection)
{
    TADOQuery q(&connection, QStringLiteral("SELECT ARQUIVO FROM QIX_SCHEMA"));
    q.Open();
    QSet<QString> out;
    for (; !q.Eof(); q.Next())
        out.insert(q.FieldByName(QStringLiteral("ARQUIVO")).toString());
    return out;
}

}  // namespace

// Keeps only resources shaped like "<digits>_<word>.sql", then sorts by numeric version so "10_x"
// follows "9_y"; equal versions fall back to name order.
QStringList Files()
{
    static const QRegularExpression re(QStringLiteral("^\\d+_[A-Za-z0-9_]+\\.sql$"));
    QStringList out;
    const QStringList all = QDir(QStringLiteral(":/db")).entryList(QDir::Files, QDir::Name);
    for (const QString &f : all)
        if (re.match(f).hasMatch())
            out << f;
    std::sort(out.begin(), out.end(), [](const QString &a, const QString &b) {
        const int va = fileVersion(a), vb = fileVersion(b);
        return va != vb ? va < vb : a < b;
    });
    return out;
}

// Returns the files applied during this call, in the order they ran; an empty list means the
// schema was already current.
QStringList Upgrade(TADOConnection &connection)
{
    if (!connection.Connected())
        connection.Open();
    const TDbEngine engine = connection.Engine();
    // Refused inside a caller's transaction because this function commits or rolls back on its
    // own.
    if (connection.InTransaction())
        throw EADOError(QStringLiteral("A estrutura do banco não pode ser atualizada dentro de uma transação"));

    QStringList appliedNow;
    // One transaction covers table creation, every pending file and every record row, so a failure
    // in any file rolls all of them back.
    connection.BeginTrans();
    try {
        // One program at a time upgrades; the others wait and then see it done.
        if (engine == TDbEngine::Postgres)
            connection.Execute(QStringLiteral("SELECT pg_advisory_xact_lock(7310421)"));
        // CREATE TABLE IF NOT EXISTS makes the first run on an empty database work like any later
        // run.
        connection.Execute(QStringLiteral("CREATE TABLE IF NOT EXISTS QIX_SCHEMA ("
                                          " ARQUIVO VARCHAR(100) NOT NULL PRIMARY KEY,"
                                          " VERSAO INTEGER NOT NULL,"
                                          " DTAPLICACAO TIMESTAMP NOT NULL)"));
        const QSet<QString> done = appliedFiles(connection);
        for (const QString &file : Files()) {
            if (done.contains(file))
                continue;
            // The BLOB rewrite is applied to the SQL text before it is split into statements.
            const QString text = forEngine(readResource(QStringLiteral(":/db/") + file), engine);
            for (const QString &stmt : splitStatements(text)) {
                try {
                    connection.Execute(stmt);
                } catch (const EADOError &e) {
                    // Rethrows with the file name in front of the message, keeping the engine text
                    // and code, so the failing file is visible to the operator.
                    throw EADOError(QStringLiteral("%1: %2").arg(file, e.Message()), e.EngineText(), e.Code());
                }
            }
            // Recorded in the same transaction as the file's statements, so a file is marked
            // applied only when all its statements succeed.
            connection.Execute(QStringLiteral("INSERT INTO QIX_SCHEMA (ARQUIVO, VERSAO, DTAPLICACAO) "
                                              "VALUES (:P_ARQUIVO, :P_VERSAO, :P_DT)"),
                               {{QStringLiteral("P_ARQUIVO"), file},
                                {QStringLiteral("P_VERSAO"), fileVersion(file)},
                                {QStringLiteral("P_DT"), QDateTime::currentDateTime()}});
            appliedNow << file;
        }
        connection.CommitTrans();
    } catch (...) {
        // A rollback error is swallowed so that the original exception is the one that reaches the
        // caller.
        try {
            connection.RollbackTrans();
        } catch (...) {
        }
        throw;
    }
    return appliedNow;
}

// Any error while opening the query, such as QIX_SCHEMA not existing yet, counts as version 0.
int Version(TADOConnection &connection)
{
    TADOQuery q(&connection, QStringLiteral("SELECT MAX(VERSAO) AS VERSAO FROM QIX_SCHEMA"));
    try {
        q.Open();
    } catch (const EADOError &) {
        return 0;  // no schema table yet
    }
    // MAX over an empty table yields NULL, which toInt turns into 0.
    return q.Eof() ? 0 : q.FieldByName(QStringLiteral("VERSAO")).toInt();
}

namespace {

// Converts one JSON value into a query parameter, guided by the catalogue type of the column; null
// and undefined become a NULL parameter.
QVariant jsonValue(const QJsonValue &v, const QString &column)
{
    if (v.isNull() || v.isUndefined())
        return QVariant();
    const TColumnInfo info = ColumnInfo(column);
    if (v.isString()) {
        const QString s = v.toString();
        if (info.Type == QMetaType::QDate) {
            // Only the first ten characters are read, so "2024-03-05 10:00" is accepted for a DATE
            // column.
            const QDate d = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
            if (!d.isValid())
                throw EADOError(QStringLiteral("Data inválida em %1: \"%2\"").arg(column, s));
            return d;
        }
        if (info.Type == QMetaType::QDateTime) {
            // Tries the full "yyyy-MM-dd HH:mm:ss" form first, then a bare date at midnight;
            // anything else throws.
            QDateTime dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            if (!dt.isValid())
                dt = QDateTime(QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
            if (!dt.isValid())
                throw EADOError(QStringLiteral("Data e hora inválida em %1: \"%2\"").arg(column, s));
            return dt;
        }
        return s;
    }
    if (v.isDouble()) {
        const double d = v.toDouble();
        // A number sent to a text column is truncated to an integer string, so 123.9 becomes
        // "123".
        if (info.Type == QMetaType::QString)
            return QString::number(qint64(d));
        if (info.Type == QMetaType::Int || info.Type == QMetaType::LongLong)
            return qint64(d);
        return d;
    }
    // Booleans are stored as the one-letter text flags "S" and "N".
    if (v.isBool())
        return v.toBool() ? QStringLiteral("S") : QStringLiteral("N");
    // Arrays and objects have no column mapping and are rejected.
    throw EADOError(QStringLiteral("Valor não suportado na coluna %1").arg(column));
}

// Builds one parameterised INSERT with placeholders P_0, P_1, and so on, so values are never
// pasted into the SQL text.
void insertRow(TADOConnection &connection, const QString &table, const QStringList &columns,
               const QList<QJsonValue> &values)
{
    QStringList names, holders;
    TParams params;
    for (int i = 0; i < columns.size(); ++i) {
        const QString col = SafeIdentifier(columns[i]);
        names << col;
        holders << QStringLiteral(":P_%1").arg(i);
        // When there are fewer values than columns, values.value(i) gives a default QJsonValue,
        // which is null, so the column is inserted as NULL.
        params << TParam{QStringLiteral("P_%1").arg(i), jsonValue(values.value(i), col)};
    }
    connection.Execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(table, names.join(QStringLiteral(", ")), holders.join(QStringLiteral(", "))),
                       params);
}

}  // namespace

// Accepts either a list of row objects per table or the compact columns/rows form; top-level keys
// starting with '_' are skipped.
void LoadRows(TADOConnection &connection, const QByteArray &json)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    // A document that is not a JSON object is rejected before any connection work begins.
    if (doc.isNull() || !doc.isObject())
        throw EADOError(QStringLiteral("Dados de carga inválidos: %1").arg(err.errorString()));
    if (!connection.Connected())
        connection.Open();
    // Joins a transaction that is already open and only commits or rolls back one it began itself,
    // which lets LoadDemoStore wrap several loads in one transaction.
    const bool ownTrans = !connection.InTransaction();
    if (ownTrans)
        connection.BeginTrans();
    try {
        const QJsonObject root = doc.object();
        for (auto it = root.begin(); it != root.end(); ++it) {
            if (it.key().startsWith(QLatin1Char('_')))
                continue;  // comments
            const QString table = SafeIdentifier(it.key());
            if (it.value().isArray()) {
                for (const QJsonValue &rowValue : it.value().toArray()) {
                    // A row that is not an object turns into an empty object and therefore an
                    // INSERT with no columns.
                    const QJsonObject row = rowValue.toObject();
                    QStringList cols;
                    QList<QJsonValue> vals;
                    for (auto c = row.begin(); c != row.end(); ++c) {
                        cols << c.key();
                        vals << c.value();
                    }
                    insertRow(connection, table, cols, vals);
                }
            } else {
                // compact form: {"columns": [...], "rows": [[...], ...]}
                const QJsonObject block = it.value().toObject();
                QStringList cols;
                for (const QJsonValue &c : block.value(QStringLiteral("columns")).toArray())
                    cols << c.toString();
                for (const QJsonValue &r : block.value(QStringLiteral("rows")).toArray()) {
                    const QJsonArray arr = r.toArray();
                    // In the compact form every row must have exactly as many values as there are
                    // columns; for example, two values for three columns throws before anything is
                    // inserted for that row.
                    if (arr.size() != cols.size())
                        throw EADOError(QStringLiteral("Linha de %1 com %2 valores para %3 colunas")
                                            .arg(table).arg(arr.size()).arg(cols.size()));
                    insertRow(connection, table, cols, QList<QJsonValue>(arr.begin(), arr.end()));
                }
            }
        }
        if (ownTrans)
            connection.CommitTrans();
    } catch (...) {
        if (ownTrans) {
            try {
                connection.RollbackTrans();
            } catch (...) {
            }
        }
        throw;
    }
}

void LoadDemoStore(TADOConnection &connection)
{
    // demo_store.json first, then each subsystem's own demo_*.json in name order.
    QStringList files{QStringLiteral("demo_store.json")};
    QStringList more = QDir(QStringLiteral(":/db")).entryList({QStringLiteral("demo_*.json")}, QDir::Files, QDir::Name);
    more.removeAll(QStringLiteral("demo_store.json"));
    files += more;
    // Every file is read before the transaction starts, so a missing file fails without touching
    // the database.
    QList<QByteArray> contents;
    for (const QString &name : files) {
        QFile f(QStringLiteral(":/db/") + name);
        if (!f.open(QIODevice::ReadOnly))
            throw EADOError(QStringLiteral("Dados da loja de demonstração não encontrados: ") + name);
        contents << f.readAll();
    }
    if (!connection.Connected())
        connection.Open();
    connection.BeginTrans();
    try {
        for (const QByteArray &json : contents) {
            LoadRows(connection, json);
            // Passwords are kept only in their one-way form, made here.
            const QJsonObject senhas = QJsonDocument::fromJson(json).object().value(QStringLiteral("_senhas")).toObject();
            for (auto it = senhas.begin(); it != senhas.end(); ++it)
                connection.Execute(QStringLiteral("UPDATE OPERADOR SET CDSENHOPER = :P_SENHA WHERE CDOPERADOR = :P_OPERADOR"),
                                   {{QStringLiteral("P_SENHA"), CriptoPlus(it.value().toString())},
                                    {QStringLiteral("P_OPERADOR"), it.key()}});
        }
        connection.CommitTrans();
    } catch (...) {
        try {
            connection.RollbackTrans();
        } catch (...) {
        }
        throw;
    }
}

// Matching ignores case; a name not found in the catalogue gives a default TColumnInfo, with
// UnknownType and Size 0.
TColumnInfo ColumnInfo(const QString &column)
{
    return catalogue().columns.value(column.toUpper());
}

QMetaType::Type ColumnType(const QString &column)
{
    return ColumnInfo(column).Type;
}

}  // namespace DbSchema
