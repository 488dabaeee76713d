/*
 * Creates one throw-away database per test and points the process at it. TTestDatabase makes
 * either a SQLite file in a temporary folder or, for PostgreSQL, a uniquely named schema in the
 * database named by the POS_TEST_PG_* variables, and drops that schema when destroyed.
 * DbFixture::SetUp builds the database, sets the connection-string override, creates rdmPrincipal,
 * brings the schema up to date through rdmPrincipal->adcPrincipal and, when asked, loads the demo
 * store. TearDown undoes these steps in reverse order. Scalar, Exec and Count all run on that same
 * live connection.
 */
#include "tests/db/DbFixture.h"

#include "platform/DatabaseSchema.h"
#include "runtime/Geralzov.h"
#include "runtime/Zov_proximocodigo.h"
#include "startup/Srv_Zov10000.h"

#include <QCoreApplication>
#include <QUuid>

namespace {

// These admin settings carry no Schema, so the connection lands where schemas can be created and
// dropped. An unset or non-numeric POS_TEST_PG_PORT reads as 0, and the password may be empty.
TConnectionSettings pgAdminSettings()
{
    TConnectionSettings s;
    s.Engine = TDbEngine::Postgres;
    s.Host = qEnvironmentVariable("POS_TEST_PG_HOST");
    s.Port = qEnvironmentVariableIntValue("POS_TEST_PG_PORT");
    s.User = qEnvironmentVariable("POS_TEST_PG_USER");
    s.Database = qEnvironmentVariable("POS_TEST_PG_DB");
    s.Password = qEnvironmentVariable("POS_TEST_PG_PASSWORD");
    s.Application = QStringLiteral("pos_tests");
    return s;
}

}  // namespace

// SQLite needs no setup. PostgreSQL needs four variables; the password is not among them.
bool TTestDatabase::Available(TDbEngine engine)
{
    if (engine == TDbEngine::SQLite)
        return true;
    return !qEnvironmentVariableIsEmpty("POS_TEST_PG_HOST") && !qEnvironmentVariableIsEmpty("POS_TEST_PG_PORT") &&
           !qEnvironmentVariableIsEmpty("POS_TEST_PG_USER") && !qEnvironmentVariableIsEmpty("POS_TEST_PG_DB");
}

TTestDatabase::TTestDatabase(TDbEngine engine) : m_engine(engine)
{
    if (engine == TDbEngine::SQLite) {
        // The folder lives as long as this object, and QTemporaryDir deletes it, together with
        // pdv.db, when the object is destroyed.
        m_dir = std::make_unique<QTemporaryDir>();
        if (!m_dir->isValid())
            throw EADOError(QStringLiteral("Sem pasta temporária para o banco de teste"));
        TConnectionSettings s;
        s.Engine = TDbEngine::SQLite;
        s.File = m_dir->filePath(QStringLiteral("pdv.db"));
        s.Application = QStringLiteral("pos_tests");
        m_connectionString = s.ToConnectionString();
        // m_schema stays empty on this path, and the destructor uses that to skip the schema drop.
        return;
    }
    if (!Available(engine))
        throw EADOError(QStringLiteral("PostgreSQL de teste não configurado"));
    TConnectionSettings s = pgAdminSettings();
    // The name is "t_" plus the first 24 of the UUID's 32 hex digits, unique per test so parallel
    // runs never share a schema. The prefix keeps a leading digit, which SafeIdentifier refuses,
    // out of the name.
    m_schema = QStringLiteral("t_%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(24));
    TDbConnectionObject admin(s.ToConnectionString());
    admin.Open();
    admin.ExecDirect(QStringLiteral("CREATE SCHEMA ") + SafeIdentifier(m_schema));
    admin.Close();
    // Schema is set only after the CREATE, so the admin connection above ran without it.
    s.Schema = m_schema;
    m_connectionString = s.ToConnectionString();
}

TTestDatabase::~TTestDatabase()
{
    if (m_schema.isEmpty())
        return;
    try {
        TDbConnectionObject admin(pgAdminSettings().ToConnectionString());
        admin.Open();
        // Hides the notices a CASCADE drop emits for each dependent object.
        admin.ExecDirect(QStringLiteral("SET client_min_messages TO WARNING"));
        admin.ExecDirect(QStringLiteral("DROP SCHEMA IF EXISTS ") + SafeIdentifier(m_schema) + QStringLiteral(" CASCADE"));
    } catch (...) {
        // a leftover schema in a throw-away test cluster is harmless
    }
}

void DbFixture::SetUp()
{
    // Checked before construction because the TTestDatabase constructor throws when PostgreSQL is
    // not configured; GTEST_SKIP returns from SetUp.
    if (!TTestDatabase::Available(GetParam()))
        GTEST_SKIP() << "PostgreSQL not configured (POS_TEST_PG_*)";
    m_db = std::make_unique<TTestDatabase>(GetParam());
    // The override is set before CriaRdmPrincipal, so the main module it creates connects to this
    // test's database.
    SetStringConexZovOverride(m_db->ConnectionString());
    CriaRdmPrincipal();
    // The schema is created before the optional demo rows, which need its tables.
    DbSchema::Upgrade(rdmPrincipal->adcPrincipal);
    if (WithDemoStore())
        DbSchema::LoadDemoStore(rdmPrincipal->adcPrincipal);
}

void DbFixture::TearDown()
{
    // The main module and the numbering connections are closed before the override is cleared and
    // the database is dropped, so no open connection still uses the schema when it goes.
    LiberaRdmPrincipal();
    TdtmZovProxCodigo::FechaConexoes();
    SetStringConexZovOverride(QString());
    m_db.reset();
}

TADOConnection &DbFixture::Live()
{
    return rdmPrincipal->adcPrincipal;
}

QVariant DbFixture::Scalar(const TSqlText &sql, const TParams &params)
{
    TADOQuery q(&Live(), sql);
    q.Parameters().Assign(params);
    q.Open();
    // With no row or no column the result is an invalid QVariant, so Count turns an empty result
    // into 0.
    return (q.Eof() || q.FieldCount() == 0) ? QVariant() : q.Value(0, 0);
}

int DbFixture::Exec(const TSqlText &sql, const TParams &params)
{
    return Live().Execute(sql, params);
}

int DbFixture::Count(const QString &table, const QString &where, const TParams &params)
{
    // The table name passes the identifier check, but `where` is pasted in as written; values
    // belong in params.
    QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + SafeIdentifier(table);
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    return Scalar(sql, params).toInt();
}

std::string DbEngineParamName(const ::testing::TestParamInfo<TDbEngine> &info)
{
    // Gives the test-name suffix, for example Engines/NumberingTest.Foo/Postgres.
    return info.param == TDbEngine::Postgres ? "Postgres" : "SQLite";
}
