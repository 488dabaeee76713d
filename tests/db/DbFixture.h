// Fixture for server-module tests: a fresh database of the engine given as the
// test parameter, with the schema created (and, on request, the demo store
// loaded), the process's connection string pointed at it and rdmPrincipal
// connected to it. SQLite: a new file in a temporary folder. PostgreSQL: a new
// schema in the database named by POS_TEST_PG_HOST/PORT/USER/DB; skipped when
// those aren't set. Each test gets its own, so tests run in parallel.
//
//   class MyTest : public DbFixture {};
//   TEST_P(MyTest, Works) { ... rdmPrincipal->adcPrincipal ... }
//   INSTANTIATE_TEST_SUITE_P(Engines, MyTest, DbEngines, DbEngineParamName);
//
// With the demo store: override WithDemoStore() to return true.
#pragma once

#include "platform/Database.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// A fresh, empty database of one engine; removed on destruction.
class TTestDatabase
{
public:
    // Throws when the engine isn't available; check Available() first.
    explicit TTestDatabase(TDbEngine engine);
    ~TTestDatabase();
    static bool Available(TDbEngine engine);  // PostgreSQL: the env variables are set
    const QString &ConnectionString() const { return m_connectionString; }
    TDbEngine Engine() const { return m_engine; }

private:
    TDbEngine m_engine;
    QString m_connectionString;
    QString m_schema;  // PostgreSQL
    std::unique_ptr<QTemporaryDir> m_dir;
};

class DbFixture : public ::testing::TestWithParam<TDbEngine>
{
protected:
    void SetUp() override;
    void TearDown() override;
    virtual bool WithDemoStore() const { return false; }

    TDbEngine Engine() const { return GetParam(); }
    const QString &ConnectionString() const { return m_db->ConnectionString(); }
    TADOConnection &Live();  // rdmPrincipal->adcPrincipal

    // Small helpers on the live connection.
    QVariant Scalar(const TSqlText &sql, const TParams &params = {});
    int Exec(const TSqlText &sql, const TParams &params = {});
    int Count(const QString &table, const QString &where = {}, const TParams &params = {});

private:
    std::unique_ptr<TTestDatabase> m_db;
};

inline const auto DbEngines = ::testing::Values(TDbEngine::SQLite, TDbEngine::Postgres);
std::string DbEngineParamName(const ::testing::TestParamInfo<TDbEngine> &info);
