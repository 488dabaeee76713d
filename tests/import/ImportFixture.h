// A till with an empty local database (no table at all) and a sandbox of its
// own (program folder, settings); and a store database of a given engine,
// with the demo store, reached on a connection of its own.
#pragma once

#include "platform/Database.h"
#include "support/TestFixture.h"
#include "tests/db/DbFixture.h"

#include <memory>

class TEmptyTill
{
public:
    TEmptyTill();
    ~TEmptyTill();
    TTillSandbox Sandbox;
    TTestDatabase Db{TDbEngine::SQLite};
    TADOConnection &Live();
    int Count(const QString &table, const QString &where = {});
    QVariant Scalar(const QString &sql);

private:
    QString m_filial, m_caixa;
};

class TStoreDatabase
{
public:
    explicit TStoreDatabase(TDbEngine engine);
    TTestDatabase Db;
    TADOConnection Connection;  // open, schema and demo store loaded
    int Exec(const QString &sql);
};

// Writes the update archive of the demo store to `path`.
void GravaArquivoDemo(TDbEngine engine, const QString &path);
