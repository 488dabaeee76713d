/*
 * Builds the import test fixtures. TEmptyTill points the program's main connection at a fresh
 * SQLite test database, and its destructor tears that down and restores the login branch, till and
 * import services. TStoreDatabase opens a connection of its own on a database of the given engine
 * and loads the demo store there. GravaArquivoDemo exports such a store into an update archive at
 * a given path.
 */
#include "tests/import/ImportFixture.h"

#include "platform/DatabaseSchema.h"
#include "runtime/Atu_tabelas.h"
#include "runtime/Dbgeralzov.h"
#include "runtime/Geralzov.h"
#include "runtime/Zov_quorvia.h"
#include "startup/Cli_Rev10000.h"
#include "startup/Srv_Zov10000.h"

// The login branch and till globals are saved here so the destructor can put back whatever a test
// overwrites.
TEmptyTill::TEmptyTill() : m_filial(stFilialLogin), m_caixa(stCaixaAber)
{
    SetStringConexZovOverride(Db.ConnectionString());
    CriaRdmPrincipal();
}

// Undoes the constructor in reverse. Clearing the override stops later code from using this test's
// database.
TEmptyTill::~TEmptyTill()
{
    LiberaBaixaDados();
    LiberaRdmPrincipal();
    SetStringConexZovOverride(QString());
    ImportaTabelas::RestauraServicos();
    stFilialLogin = m_filial;
    stCaixaAber = m_caixa;
}

TADOConnection &TEmptyTill::Live()
{
    return rdmPrincipal->adcPrincipal;
}

QVariant TEmptyTill::Scalar(const QString &sql)
{
    TADOQuery q(&Live(), TSqlText(sql));
    q.Open();
    // An empty result gives a null QVariant, which Count turns into 0.
    return q.IsEmpty() ? QVariant() : q.Value(0, 0);
}

int TEmptyTill::Count(const QString &table, const QString &where)
{
    // The table name goes through SafeIdentifier. The where text is appended exactly as given.
    return Scalar(QStringLiteral("SELECT COUNT(*) FROM ") + SafeIdentifier(table) +
                  (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where))
        .toInt();
}

TStoreDatabase::TStoreDatabase(TDbEngine engine) : Db(engine)
{
    Connection.ConnectionString = Db.ConnectionString();
    Connection.AfterConnect = [](TADOConnection &c) { SetADODBSession(c); };  // schema search path
    Connection.Open();
    // The cache table list is updated on this connection before the demo store is loaded.
    UpdateMSDECache(Connection, nullptr);
    DbSchema::LoadDemoStore(Connection);
}

int TStoreDatabase::Exec(const QString &sql)
{
    return Connection.Execute(TSqlText(sql));
}

void GravaArquivoDemo(TDbEngine engine, const QString &path)
{
    TStoreDatabase loja(engine);
    ExportaTabelas(loja.Connection).GravaZip(path);
}
