// The end of a sale (setConcluiFechamento of a 20-item, 2-payment counter
// sale: header, items with their tax lines, cash movements, in one
// transaction) against the same rows written with Qt SQL directly. SQLite
// always; PostgreSQL when POS_TEST_PG_* are set. Prints the ratio
// writer / bare per engine.
#include "bench/BenchSupport.h"
#include "common/SalePackets.h"
#include "common/Srv_Zov00000.h"
#include "platform/ClientDataSet.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

using namespace BenchSupport;

// Opening time of the till shift: seed writes it as the TURCAIXA row's DTABERCAIX, it is passed to
// setConcluiFechamento, and bare writes it as DTABERTUR and DTABERCAIX, so all three paths name
// the same shift.
const QDateTime kAbertura(QDate(2026, 3, 10), QTime(8, 0));
// Sale counter of the bare path only; it is pre-incremented, so the first bare sale is 0005000001
// and each later call takes the next number.
qint64 g_bare = 5000000;

// Product code, zero-padded to two digits: 7 gives P07, 20 gives P20. Seed and both write paths
// use it, so each of the 20 items has its ALIQIMPFIS row.
QString produto(int i) { return QStringLiteral("P%1").arg(i, 2, 10, QLatin1Char('0')); }

// The packets setConcluiFechamento takes, built once so that packing them stays out of the
// timings; the four vazio packets are the empty packets of CriaVendaCancelada, CriaFamiliaSaldo,
// CriaEmprestimoFam and CriaItPromoComb.
struct TVendaPronta
{
    QByteArray venda, movCaixa, vazioCan, vazioFam, vazioEmp, vazioComp;
};

// Fills data sets with 20 item rows and 2 cash movement rows and keeps only their packet bytes;
// the items carry NRSEQ 1 to 20, the payments CDTIPORECE and NRORDTROCO 001 and 002.
TVendaPronta montaVenda()
{
    TVendaPronta v;
    TClientDataSet it, mc;
    SalePackets::CriaVenda(it);
    for (int i = 1; i <= 20; ++i)
        SalePackets::AddRow(it, {{"CDFILIAL", "0001"}, {"CDPRODUTO", produto(i)}, {"QTPRODCOMVEN", 1.0},
                                 {"VRPRECCOMVEN", 10.5}, {"VRDESCCOMVEN", 0.0}, {"VRUNITVENDCL", 0.0},
                                 {"CDVENDEDOR", "0007"}, {"CDOPERADOR", "000000000001"}, {"CDLOJA", "0001"},
                                 {"CDLOJAIT", "0001"}, {"VRDESCOMANDA", 10.0}, {"VRALIQIMPR", 18.0},
                                 {"CDORDALIQIMPR", "01"}, {"NRSEQ", QString::number(i)}});
    SalePackets::CriaMovCaixa(mc);
    for (int m = 1; m <= 2; ++m)
        SalePackets::AddRow(mc, {{"IDTIPORECE", "1"}, {"IDTIPOMOVIVE", "E"}, {"VRMOVIVEND", 100.0},
                                 {"CDTIPORECE", QStringLiteral("00%1").arg(m)},
                                 {"DTHRINCMOV", QDateTime::currentDateTime()},
                                 {"DTMOVIMCAIXA", QDate(2026, 3, 10)},
                                 {"NRORDTROCO", QStringLiteral("00%1").arg(m)}});
    v.venda = it.Data();
    v.movCaixa = mc.Data();
    v.vazioCan = SalePackets::PacoteVazio(SalePackets::CriaVendaCancelada);
    v.vazioFam = SalePackets::PacoteVazio(SalePackets::CriaFamiliaSaldo);
    v.vazioEmp = SalePackets::PacoteVazio(SalePackets::CriaEmprestimoFam);
    v.vazioComp = SalePackets::PacoteVazio(SalePackets::CriaItPromoComb);
    return v;
}

// One sale end through the writer; an error result aborts the run with its text, so a failed write
// is never timed as a fast one.
void porEscritor(const TVendaPronta &v)
{
    const TServerResult r = setConcluiFechamento(
        v.venda, v.movCaixa, v.vazioCan, v.vazioFam, v.vazioEmp, v.vazioComp, "001", kAbertura, "01",
        "000123", "0001", "0001", "", "", "0001", "", "", "POS", "", "00", "000010", "BE0101", 1);
    if (!r.IsValue())
        qFatal("%s", qPrintable(r.ErrorText()));
}

// The same rows with prepared Qt SQL statements on a connection of its own.
void bare(QSqlDatabase &db)
{
    // Ten-digit sale number: 5000001 becomes 0005000001. The payments below use its last nine
    // digits plus the payment number, giving 0050000011 and 0050000012.
    const QString venda = QString::number(++g_bare).rightJustified(10, '0');
    const QString now = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss");
    const QString ab = kAbertura.toString("yyyy-MM-dd HH:mm:ss");
    QSqlQuery tx(db);
    // BEGIN IMMEDIATE makes SQLite take the write lock as the transaction starts rather than at
    // the first insert; PostgreSQL gets a plain BEGIN.
    tx.exec(db.driverName() == QLatin1String("QSQLITE") ? "BEGIN IMMEDIATE" : "BEGIN");
    // Binds the values positionally in the order given, then executes; a failed statement aborts
    // the whole run.
    auto run = [](QSqlQuery &q, const QVariantList &values) {
        for (const QVariant &x : values)
            q.addBindValue(x);
        if (!q.exec())
            qFatal("%s", qPrintable(q.lastError().text()));
    };
    QSqlQuery v(db);
    v.prepare("INSERT INTO VENDA (CDFILIAL, CDCAIXA, NRSEQVENDA, CDCLIENTE, CDEMPRESA, CDVENDEDOR, DTVENDA,"
              " DTENTRVENDA, IDSITUVENDA, VRDESCVENDA, CDFILIALTUR, CDCAIXATUR, DTABERTUR, DTFECHAVENDA,"
              " NRCUPOMFIS, CDOPERADOR, CDLOJA, IDTIPOVENDA, IDTPFORPGVEN, IDVENDEBCONS, VRTXSEVENDA,"
              " NRCONTCUPOMFISC) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'O', 0, ?, ?, ?, ?, ?, ?, ?, 'D', 'V', 'N', 0, ?)");
    run(v, {"0001", "001", venda, "CLIPADRAO", "01", "0007", now, "2026-03-10", "0001", "001", ab, now,
            "000123", "000000000001", "0001", "0001"});
    // Each statement is prepared once per sale and executed 20 times with new values; every item
    // row gets one tax row with the same NRSEQUITVEND.
    QSqlQuery it(db), im(db);
    it.prepare("INSERT INTO ITEMVENDA (CDFILIAL, CDLOJA, CDCAIXA, NRSEQVENDA, NRSEQUITVEND, QTPRODVEND,"
               " VRUNITVEND, CDPRODUTO, VRDESITVEND, VRUNITVENDCL, VRACRITVEND, CDORDALIQIMPR, VRALIQIMPR)"
               " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, '01', 18)");
    im.prepare("INSERT INTO ITVENDAIMPOS (CDFILIAL, CDCAIXA, NRSEQVENDA, NRSEQUITVEND, NRSEQITIMPOS, CDIMPOSTO,"
               " CDIMPOSTOEX, VRPEALPRODIT, VRIMPOPRODIT) VALUES (?, ?, ?, ?, '001', '01', 'ICMS18', 18, ?)");
    for (int i = 1; i <= 20; ++i) {
        const QString item = QString::number(i).rightJustified(3, '0');
        run(it, {"0001", "0001", "001", venda, item, 1.0, 10.5, produto(i), 0.47});
        run(im, {"0001", "001", venda, item, 1.80});
    }
    QSqlQuery mv(db);
    mv.prepare("INSERT INTO MOVCAIXA (CDFILIAL, CDCAIXA, DTABERCAIX, NRSEQUMOVI, IDTIPOMOVIVE, DSMOVIVEND,"
               " VRMOVIVEND, CDTIPORECE, DTHRINCMOV, DTMOVIMCAIXA, VRMOVIVEOUT, VRCOTINDOUT, NRSEQVENDA, CDCLIENTE)"
               " VALUES (?, ?, ?, ?, 'E', '', 100, ?, ?, '2026-03-10', 0, 0, ?, 'CLIPADRAO')");
    for (int m = 1; m <= 2; ++m)
        run(mv, {"0001", "001", ab, venda.right(9) + QString::number(m), QStringLiteral("00%1").arg(m), now, venda});
    tx.exec("COMMIT");
}

// Rows written on rdmPrincipal's connection once per engine, after the schema exists: the PARAVEND
// row for branch 0001, the till shift opened at kAbertura, tax 01 with code ICMS18, and a rate of
// 18 for each of the 20 products.
void seed()
{
    TADOConnection &c = rdmPrincipal->adcPrincipal;
    c.Execute("INSERT INTO PARAVEND (CDFILIAL, CDPARAVEND, CDCLIENTE, CDCCUSCLIE) VALUES ('0001', '0001', 'CLIPADRAO', 'CC01')");
    c.Execute("INSERT INTO TURCAIXA (CDFILIAL, CDCAIXA, DTABERCAIX, CDOPERABER) VALUES ('0001', '001', :P_DT, '000000000001')",
              {{"P_DT", kAbertura}});
    c.Execute("INSERT INTO IMPOSTO (CDIMPOSTO, CDINTIMPOSTO, IDTRATIMPO) VALUES ('01', 'ICMS18', 'N')");
    for (int i = 1; i <= 20; ++i)
        c.Execute("INSERT INTO ALIQIMPFIS (CDFILIAL, CDPRODUTO, CDIMPOSTO, VRPEALIMPFIS) VALUES ('0001', :P, '01', 18)",
                  {{"P", produto(i)}});
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Built once and shared by every writer call on every engine.
    const TVendaPronta venda = montaVenda();

    std::vector<std::unique_ptr<Engine>> engines = criaEngines();
    for (auto &e : engines) {
        // Each preparaEngine moves rdmPrincipal to its engine, so after this loop it sits on the
        // last one.
        preparaEngine(*e, seed);

        // The Engine stays owned by engines until liberaEngines, which runs after all benchmarks,
        // so the pointer stays valid while they run.
        Engine *ep = e.get();
        benchmark::RegisterBenchmark(("SaleEnd/Writer/" + e->name).toStdString().c_str(),
                                     [ep, &venda](benchmark::State &st) {
                                         // Moves rdmPrincipal back to this engine before timing;
                                         // the bare benchmark needs no switch because it writes
                                         // through the engine's own bare connection.
                                         useEngine(*ep);
                                         for (auto _ : st)
                                             porEscritor(venda);
                                     });
        benchmark::RegisterBenchmark(("SaleEnd/Bare/" + e->name).toStdString().c_str(),
                                     [ep](benchmark::State &st) {
                                         for (auto _ : st)
                                             bare(ep->bareDb);
                                     });
    }
    benchmark::RunSpecifiedBenchmarks();

    // Ratio lines outside the benchmark library: 10 untimed calls of each path, then the mean of
    // 100. Writer 3000 us against bare 1500 us prints ratio 2.00.
    std::printf("\nSale end (20 items with tax lines, 2 payments), writer / bare API:\n");
    for (auto &e : engines) {
        useEngine(*e);
        const int n = 100;
        timeIt([&] { porEscritor(venda); }, 10);  // warm-up
        timeIt([&] { bare(e->bareDb); }, 10);
        // timeIt returns nanoseconds, hence the division by 1000 for the microsecond columns.
        const double writer = timeIt([&] { porEscritor(venda); }, n);
        const double bareNs = timeIt([&] { bare(e->bareDb); }, n);
        std::printf("  %-8s writer %8.0f us  bare %8.0f us  ratio %.2f\n", qPrintable(e->name), writer / 1000,
                    bareNs / 1000, writer / bareNs);
    }

    // Closes rdmPrincipal and the bare connections and drops any PostgreSQL schema before the
    // benchmark library shuts down.
    liberaEngines(engines);
    benchmark::Shutdown();
    return 0;
}
