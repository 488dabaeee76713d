// A sale-sized write (a header, 20 items, 2 payments, one transaction) through
// a server module and the call pattern, against the same rows written with
// Qt SQL directly. SQLite always; PostgreSQL when POS_TEST_PG_* are set.
// Prints the ratio module / bare per engine.
#include "bench/BenchSupport.h"
#include "platform/ServerModule.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

using namespace BenchSupport;

// Named-parameter statements for the module path; bare writes the same tables and columns with
// positional placeholders.
const char kVenda[] = "INSERT INTO VENDA (CDFILIAL, CDCAIXA, NRSEQVENDA, CDOPERADOR, DTVENDA, IDSITUVENDA, VRDESCVENDA)"
                      " VALUES (:P_F, :P_C, :P_V, :P_OP, :P_DT, 'O', 0)";
const char kItem[] = "INSERT INTO ITEMVENDA (CDFILIAL, CDCAIXA, NRSEQVENDA, NRSEQUITVEND, CDPRODUTO, QTPRODVEND, VRUNITVEND, VRDESITVEND)"
                     " VALUES (:P_F, :P_C, :P_V, :P_I, :P_P, :P_Q, :P_U, 0)";
const char kMov[] = "INSERT INTO MOVCAIXA (CDFILIAL, CDCAIXA, DTABERCAIX, NRSEQUMOVI, IDTIPOMOVIVE, CDTIPORECE, VRMOVIVEND, NRSEQVENDA)"
                    " VALUES (:P_F, :P_C, :P_AB, :P_M, 'E', :P_T, :P_VR, :P_V)";

// One counter for both paths, pre-incremented on every call, so a module sale and a bare sale
// never get the same number within a run.
qint64 g_sale = 0;
// Till opening time written as DTABERCAIX of each payment; bare sends it as text in yyyy-MM-dd
// HH:mm:ss.zzz, the module as a QDateTime.
const QDateTime kAbertura(QDate(2024, 6, 1), QTime(8, 0));

// Server module whose one method writes a 23-row sale (a header, 20 items, 2 payments), all inside
// GuardTrans.
class TrdmBenchVenda : public TServerModule
{
public:
    TrdmBenchVenda() : TServerModule(QStringLiteral("BenchVenda")) {}
    // venda is the ten-digit sale number; it keys the header, every item and every payment.
    TServerResult setGravaVenda(const QString &venda)
    {
        return GuardTrans([&] {
            const QString f = QStringLiteral("0001"), c = QStringLiteral("001");
            Exec(QString::fromLatin1(kVenda), {{"P_F", f}, {"P_C", c}, {"P_V", venda}, {"P_OP", "000000000001"},
                                               {"P_DT", QDateTime::currentDateTime()}});
            // Item i gets sequence i padded to three digits and product i padded to ten: i = 7
            // gives 007 and 0000000007.
            for (int i = 1; i <= 20; ++i)
                Exec(QString::fromLatin1(kItem), {{"P_F", f}, {"P_C", c}, {"P_V", venda},
                                                  {"P_I", QString::number(i).rightJustified(3, '0')},
                                                  {"P_P", QString::number(i).rightJustified(10, '0')},
                                                  {"P_Q", 1.0}, {"P_U", 10.5}});
            // Payment number is the sale's last nine digits plus m: 0000000042 gives 0000000421
            // and 0000000422.
            for (int m = 1; m <= 2; ++m)
                Exec(QString::fromLatin1(kMov), {{"P_F", f}, {"P_C", c}, {"P_AB", kAbertura},
                                                 {"P_M", venda.right(9) + QString::number(m)},
                                                 {"P_T", QStringLiteral("00%1").arg(m)}, {"P_VR", 105.0}, {"P_V", venda}});
        });
    }
};

// Calls the module method through CallServer with its member pointer, so the module timing
// includes that call pattern and not only the inserts.
TServerResult setGravaVenda(const QString &venda) { return CallServer(&TrdmBenchVenda::setGravaVenda, venda); }

// One sale through the module; an error result aborts the run with its text.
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
    // BEGIN IMMEDIATE makes SQLite take the write lock as the transaction starts; other drivers
    // get a plain BEGIN.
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
    // Header values in placeholder order; the timestamp is bound as text with milliseconds.
    for (const QVariant &x : {QVariant("0001"), QVariant("001"), QVariant(venda), QVariant("000000000001"),
                              QVariant(QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss.zzz"))})
        v.addBindValue(x);
    run(v);
    QSqlQuery it(db);
    it.prepare("INSERT INTO ITEMVENDA (CDFILIAL, CDCAIXA, NRSEQVENDA, NRSEQUITVEND, CDPRODUTO, QTPRODVEND, VRUNITVEND, VRDESITVEND)"
               " VALUES (?, ?, ?, ?, ?, ?, ?, 0)");
    // One prepared statement, rebound and run per item: seven values for the seven placeholders,
    // in column order.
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

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    std::vector<std::unique_ptr<Engine>> engines = criaEngines();
    for (auto &e : engines) {
        preparaEngine(*e);

        Engine *ep = e.get();
        // Moves rdmPrincipal to this engine before timing, since preparing the engines left it on
        // the last one; the bare benchmark uses its own connection.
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

    // Ratio lines: 20 untimed calls of each path, then the mean over 200. Module 2400 us and bare
    // 1200 us print ratio 2.00.
    std::printf("\nSale write (1 header, 20 items, 2 payments), module / bare API:\n");
    for (auto &e : engines) {
        useEngine(*e);
        const int n = 200;
        timeIt(throughModule, 20);  // warm-up
        timeIt([&] { bare(e->bareDb); }, 20);
        const double module = timeIt(throughModule, n);
        const double bareNs = timeIt([&] { bare(e->bareDb); }, n);
        std::printf("  %-8s module %8.0f us  bare %8.0f us  ratio %.2f\n", qPrintable(e->name), module / 1000,
                    bareNs / 1000, module / bareNs);
    }

    // Closes every connection and drops any PostgreSQL schema before the benchmark library shuts
    // down.
    liberaEngines(engines);
    benchmark::Shutdown();
    return 0;
}
