// What the benchmarks share: one database per engine (SQLite in a temporary
// folder always; PostgreSQL in a schema of its own when POS_TEST_PG_* are
// set), rdmPrincipal moved between them, a bare Qt SQL connection beside it
// for the baseline, and a plain timer for the ratio lines.
#pragma once

#include "platform/Database.h"
#include "platform/DatabaseSchema.h"
#include "runtime/Geralzov.h"
#include "runtime/Zov_proximocodigo.h"
#include "startup/Srv_Zov10000.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <functional>
#include <memory>
#include <vector>

namespace BenchSupport {

// One engine's database, schema created, rdmPrincipal on it, plus a bare connection.
struct Engine
{
    QString name;
    QString connection;
    QString schema;  // PostgreSQL
    std::unique_ptr<QTemporaryDir> dir;
    QSqlDatabase bareDb;
};

inline TConnectionSettings pgAdmin()
{
    TConnectionSettings s;
    s.Engine = TDbEngine::Postgres;
    s.Host = qEnvironmentVariable("POS_TEST_PG_HOST");
    s.Port = qEnvironmentVariableIntValue("POS_TEST_PG_PORT");
    s.User = qEnvironmentVariable("POS_TEST_PG_USER");
    s.Database = qEnvironmentVariable("POS_TEST_PG_DB");
    return s;
}

// Moves rdmPrincipal (and the numbering connections) to the engine's database.
inline void useEngine(Engine &e)
{
    LiberaRdmPrincipal();
    TdtmZovProxCodigo::FechaConexoes();
    SetStringConexZovOverride(e.connection);
    CriaRdmPrincipal();
}

// SQLite, and PostgreSQL in a fresh schema when the environment names a server.
inline std::vector<std::unique_ptr<Engine>> criaEngines()
{
    std::vector<std::unique_ptr<Engine>> engines;
    auto sqlite = std::make_unique<Engine>();
    sqlite->name = "SQLite";
    sqlite->dir = std::make_unique<QTemporaryDir>();
    sqlite->connection = "Engine=SQLITE;File=" + sqlite->dir->filePath("bench.db");
    engines.push_back(std::move(sqlite));
    if (!qEnvironmentVariableIsEmpty("POS_TEST_PG_HOST")) {
        auto pg = std::make_unique<Engine>();
        pg->name = "Postgres";
        pg->schema = "bench_" + QUuid::createUuid().toString(QUuid::Id128).left(16);
        TDbConnectionObject admin(pgAdmin().ToConnectionString());
        admin.Open();
        admin.ExecDirect("CREATE SCHEMA " + SafeIdentifier(pg->schema));
        TConnectionSettings s = pgAdmin();
        s.Schema = pg->schema;
        pg->connection = s.ToConnectionString();
        engines.push_back(std::move(pg));
    }
    return engines;
}

// Creates the schema through rdmPrincipal, runs `seed` on it, and opens the
// bare connection with the settings the module's connection uses.
inline void preparaEngine(Engine &e, const std::function<void()> &seed = {})
{
    useEngine(e);
    DbSchema::Upgrade(rdmPrincipal->adcPrincipal);
    if (seed)
        seed();
    const TConnectionSettings s = TConnectionSettings::Parse(e.connection);
    e.bareDb = QSqlDatabase::addDatabase(s.Engine == TDbEngine::SQLite ? "QSQLITE" : "QPSQL", "bare_" + e.name);
    if (s.Engine == TDbEngine::SQLite) {
        e.bareDb.setDatabaseName(s.File);
        e.bareDb.setConnectOptions("QSQLITE_BUSY_TIMEOUT=15000");
    } else {
        e.bareDb.setHostName(s.Host);
        e.bareDb.setPort(s.Port);
        e.bareDb.setDatabaseName(s.Database);
        e.bareDb.setUserName(s.User);
    }
    if (!e.bareDb.open())
        qFatal("%s", qPrintable(e.bareDb.lastError().text()));
    QSqlQuery q(e.bareDb);
    if (s.Engine == TDbEngine::SQLite) {
        q.exec("PRAGMA journal_mode=WAL");
        q.exec("PRAGMA synchronous=NORMAL");
    } else {
        q.exec("SET search_path TO " + SafeIdentifier(e.schema));
    }
}

// Closes every connection and drops the PostgreSQL schemas.
inline void liberaEngines(std::vector<std::unique_ptr<Engine>> &engines)
{
    LiberaRdmPrincipal();
    TdtmZovProxCodigo::FechaConexoes();
    for (auto &e : engines) {
        const QString name = e->bareDb.connectionName();
        e->bareDb.close();
        e->bareDb = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        if (!e->schema.isEmpty()) {
            TDbConnectionObject admin(pgAdmin().ToConnectionString());
            admin.Open();
            admin.ExecDirect(QStringLiteral("SET client_min_messages TO WARNING"));
            admin.ExecDirect("DROP SCHEMA " + SafeIdentifier(e->schema) + " CASCADE");
        }
    }
    engines.clear();
}

// Mean nanoseconds of one call over n calls.
inline double timeIt(const std::function<void()> &f, int n)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i)
        f();
    return double(t.nsecsElapsed()) / n;
}

}  // namespace BenchSupport
