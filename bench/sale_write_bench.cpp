// A sale-sized write (a header, 20 items, 2 payments, one transaction) through
// a server module and the call pattern, against the same rows written with
// Qt SQL directly. SQLite always; PostgreSQL when POS_TEST_PG_* are set.
// Prints the ratio module / bare per engine.
#include "platform/Database.h"
#include "platform/DatabaseSchema.h"
#include "platform/ServerModule.h"
#include "runtime/Geralzov.h"
#include "startup/Srv_Zov10000.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

const char kVenda[] = "INSERT INTO VENDA (CDFILIAL, CDCAIXA, NRSEQVENDA, CDOPERADOR, DTVENDA, IDSITUVENDA, VRDESCVENDA)"
                      " VALUES (:P_F, :P_C, :P_V, :P_OP, :P_DT, 'O', 0)";
const char kItem[] = "INSERT INTO ITEMVENDA (CDFILIAL, CDCAIXA, NRSEQVENDA, NRSEQUITVEND, CDPRODUTO, QTPRODVEND, VRUNITVEND, VRDESITVEND)"
                     " VALUES (:P_F, :P_C, :P_V, :P_I, :P_P, :P_Q, :P_U, 0)";
const char kMov[] = "INSERT INTO MOVCAIXA (CDFILIAL, CDCAIXA, DTABERCAIX, NRSEQUMOVI, IDTIPOMOVIVE, CDTIPORECE, VRMOVIVEND, NRSEQVENDA)"
                    " VALUES (:P_F, :P_C, :P_AB, :P_M, 'E', :P_T, :P_VR, :P_V)";

qint64 g_sale = 0;
const QDateTime kAbertura(QDate(2024, 6, 1), QTime(8, 0));

class TrdmBenchVenda : public TServerModule
{
public:
    TrdmBenchVenda() : TServerModule(QStringLiteral("BenchVenda")) {}
    TServerResult setGravaVenda(const QString &venda)
    {
        return GuardTrans([&] {
            const QString f = QStringLiteral("0001"), c = QStringLiteral("001");
            Exec(QString::fromLatin1(kVenda), {{"P_F", f}, {"P_C", c}, {"P_V", venda}, {"P_OP", "000000000001"},
                                               {"P_DT", QDateTime::currentDateTime()}});
            for (int i = 1; i <= 20; ++i)
                Exec(QString::fromLatin1(kItem), {{"P_F", f}, {"P_C", c}, {"P_V", venda},
                                                  {"P_I", QString::number(i).rightJustified(3, '0')},
                                                  {"P_P", QString::number(i).rightJustified(10, '0')},
                                                  {"P_Q", 1.0}, {"P_U", 10.5}});
            for (int m = 1; m <= 2; ++m)
                Exec(QString::fromLatin1(kMov), {{"P_F", f}, {"P_C", c}, {"P_AB", kAbertura},
                                                 {"P_M", venda.right(9) + QString::number(m)},
                                                 {"P_T", QStringLiteral("00%1").arg(m)}, {"P_VR", 105.0}, {"P_V", venda}});
        });
    }
};

TServerResult setGravaVenda(const QString &venda) { return CallServer(&TrdmBenchVenda::setGravaVenda, venda); }

void throughModule()
{
    const TServerResult r = setGravaVenda(QString::number(++g_sale).rightJustified(10, '0'));
    if (r.IsError())
        qFatal("%s", qPrintable(r.ErrorText()));
}

// The same rows with prepared Qt SQL statements on a connection of its own.
void bare(QSqlDatabase &db)
{
    const QString venda = QString::number(++g_sale).rightJustified(10, '0');
    const QString begin = db.driverName() == QLatin1String("QSQLITE") ? "BEGIN IMMEDIATE" : "BEGIN";
    QSqlQuery tx(db);
    tx.exec(begin);
    auto run = [&](QSqlQuery &q) {
        if (!q.exec())
            qFatal("%s", qPrintable(q.lastError().text()));
    };
    QSqlQuery v(db);
    v.prepare("INSERT INTO VENDA (CDFILIAL, CDCAIXA, NRSEQVENDA, CDOPERADOR, DTVENDA, IDSITUVENDA, VRDESCVENDA)"
              " VALUES (?, ?, ?, ?, ?, 'O', 0)");
    for (const QVariant &x : {QVariant("0001"), QVariant("001"), QVariant(venda), QVariant("000000000001"),
                              QVariant(QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss.zzz"))})
        v.addBindValue(x);
    run(v);
    QSqlQuery it(db);
    it.prepare("INSERT INTO ITEMVENDA (CDFILIAL, CDCAIXA, NRSEQVENDA, NRSEQUITVEND, CDPRODUTO, QTPRODVEND, VRUNITVEND, VRDESITVEND)"
               " VALUES (?, ?, ?, ?, ?, ?, ?, 0)");
    for (int i = 1; i <= 20; ++i) {
        for (const QVariant &x : {QVariant("0001"), QVariant("001"), QVariant(venda),
                                  QVariant(QString::number(i).rightJustified(3, '0')),
                                  QVariant(QString::number(i).rightJustified(10, '0')), QVariant(1.0), QVariant(10.5)})
            it.addBindValue(x);
        run(it);
    }
    QSqlQuery mv(db);
    mv.prepare("INSERT INTO MOVCAIXA (CDFILIAL, CDCAIXA, DTABERCAIX, NRSEQUMOVI, IDTIPOMOVIVE, CDTIPORECE, VRMOVIVEND, NRSEQVENDA)"
               " VALUES (?, ?, ?, ?, 'E', ?, ?, ?)");
    for (int m = 1; m <= 2; ++m) {
        for (const QVariant &x : {QVariant("0001"), QVariant("001"), QVariant(kAbertura.toString("yyyy-MM-dd HH:mm:ss.zzz")),
                                  QVariant(venda.right(9) + QString::number(m)), QVariant(QStringLiteral("00%1").arg(m)),
                                  QVariant(105.0), QVariant(venda)})
            mv.addBindValue(x);
        run(mv);
    }
    tx.exec("COMMIT");
}

// One engine's database, schema created, rdmPrincipal on it, plus a bare connection.
struct Engine
{
    QString name;
    QString connection;
    QString schema;  // PostgreSQL
    std::unique_ptr<QTemporaryDir> dir;
    QSqlDatabase bareDb;
};

std::vector<std::unique_ptr<Engine>> g_engines;

TConnectionSettings pgAdmin()
{
    TConnectionSettings s;
    s.Engine = TDbEngine::Postgres;
    s.Host = qEnvironmentVariable("POS_TEST_PG_HOST");
    s.Port = qEnvironmentVariableIntValue("POS_TEST_PG_PORT");
    s.User = qEnvironmentVariable("POS_TEST_PG_USER");
    s.Database = qEnvironmentVariable("POS_TEST_PG_DB");
    return s;
}

void useEngine(Engine &e)
{
    LiberaRdmPrincipal();
    SetStringConexZovOverride(e.connection);
    CriaRdmPrincipal();
}

double timeIt(const std::function<void()> &f, int n)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i)
        f();
    return double(t.nsecsElapsed()) / n;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    auto sqlite = std::make_unique<Engine>();
    sqlite->name = "SQLite";
    sqlite->dir = std::make_unique<QTemporaryDir>();
    sqlite->connection = "Engine=SQLITE;File=" + sqlite->dir->filePath("bench.db");
    g_engines.push_back(std::move(sqlite));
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
        g_engines.push_back(std::move(pg));
    }

    for (auto &e : g_engines) {
        useEngine(*e);
        DbSchema::Upgrade(rdmPrincipal->adcPrincipal);
        const TConnectionSettings s = TConnectionSettings::Parse(e->connection);
        e->bareDb = QSqlDatabase::addDatabase(s.Engine == TDbEngine::SQLite ? "QSQLITE" : "QPSQL", "bare_" + e->name);
        if (s.Engine == TDbEngine::SQLite) {
            e->bareDb.setDatabaseName(s.File);
            e->bareDb.setConnectOptions("QSQLITE_BUSY_TIMEOUT=15000");
        } else {
            e->bareDb.setHostName(s.Host);
            e->bareDb.setPort(s.Port);
            e->bareDb.setDatabaseName(s.Database);
            e->bareDb.setUserName(s.User);
        }
        if (!e->bareDb.open())
            qFatal("%s", qPrintable(e->bareDb.lastError().text()));
        QSqlQuery q(e->bareDb);
        if (s.Engine == TDbEngine::SQLite) {
            q.exec("PRAGMA journal_mode=WAL");
            q.exec("PRAGMA synchronous=NORMAL");
        } else {
            q.exec("SET search_path TO " + SafeIdentifier(e->schema));
        }

        Engine *ep = e.get();
        benchmark::RegisterBenchmark(("SaleWrite/Module/" + e->name).toStdString().c_str(), [ep](benchmark::State &st) {
            useEngine(*ep);
            for (auto _ : st)
                throughModule();
        });
        benchmark::RegisterBenchmark(("SaleWrite/Bare/" + e->name).toStdString().c_str(), [ep](benchmark::State &st) {
            for (auto _ : st)
                bare(ep->bareDb);
        });
    }
    benchmark::RunSpecifiedBenchmarks();

    std::printf("\nSale write (1 header, 20 items, 2 payments), module / bare API:\n");
    for (auto &e : g_engines) {
        useEngine(*e);
        const int n = 200;
        timeIt(throughModule, 20);  // warm-up
        timeIt([&] { bare(e->bareDb); }, 20);
        const double module = timeIt(throughModule, n);
        const double bareNs = timeIt([&] { bare(e->bareDb); }, n);
        std::printf("  %-8s module %8.0f us  bare %8.0f us  ratio %.2f\n", qPrintable(e->name), module / 1000,
                    bareNs / 1000, module / bareNs);
    }

    LiberaRdmPrincipal();
    for (auto &e : g_engines) {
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
    benchmark::Shutdown();
    return 0;
}
