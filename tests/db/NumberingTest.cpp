// The numbering service on both engines: widths, reserved runs, numbers kept
// across a rollback, long counter names, failures, and uniqueness when several
// processes draw from one database at once.
#include "tests/db/DbFixture.h"

#include "runtime/Geralzov.h"
#include "runtime/Zov_proximocodigo.h"
#include "startup/Srv_Zov10000.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

namespace {

// An empty subclass gives the suite its own name, so INSTANTIATE_TEST_SUITE_P can run it on both
// engines.
class NumberingTest : public DbFixture
{
};

TEST_P(NumberingTest, EachOperationAnswersItsWidthAndNeverRepeats)
{
    TdtmZovProxCodigo m;
    const QDateTime abertura(QDate(2024, 5, 2), QTime(8, 0));
    struct Case
    {
        const char *name;
        std::function<QString()> draw;
        int width;
    };
    // Each counter starts fresh in the new database: the first draw must be 1 padded to the width,
    // and the second exactly one more. For example, width 6 gives "000001" and then "000002".
    const std::vector<Case> cases = {
        {"PrxPedidoVenda", [&] { return m.PrxPedidoVenda("0001", "001"); }, 10},
        {"PrxMovCaixa", [&] { return m.PrxMovCaixa("0001", "001", abertura); }, 10},
        {"PrxMovClie", [&] { return m.PrxMovClie("000000000000000000001"); }, 10},
        {"PrxDocNFiscEcf", [&] { return m.PrxDocNFiscEcf("BE0123456789"); }, 10},
        {"PrxVendaVista", [&] { return m.PrxVendaVista("0001", "001"); }, 10},
        {"PrxVendaConsumidor", [&] { return m.PrxVendaConsumidor("0001", "001"); }, 10},
        {"PrxVendaColombia", [&] { return m.PrxVendaColombia("0001", "001", "FAC"); }, 10},
        {"PrxVendaRest", [&] { return m.PrxVendaRest("0001"); }, 10},
        {"PrxComandaVen", [&] { return m.PrxComandaVen("0001"); }, 10},
        {"PrxItemComanda", [&] { return m.PrxItemComanda("0001", "0000000001", 1); }, 6},
        {"PrxItComandaVen", [&] { return m.PrxItComandaVen("0001"); }, 10},
        {"PrxJuncaoMesa", [&] { return m.PrxJuncaoMesa("0001", "0000000001"); }, 10},
        {"prxReservaMesa", [&] { return m.prxReservaMesa("0001", "0000000001"); }, 10},
        {"PrxRedZNFiscal", [&] { return m.PrxRedZNFiscal("0001", "001"); }, 10},
        {"PrxLeiXNFiscal", [&] { return m.PrxLeiXNFiscal("0001", "001"); }, 10},
        {"PrxVendaDia", [&] { return m.PrxVendaDia("0001", abertura); }, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString a = c.draw();
        const QString b = c.draw();
        EXPECT_EQ(a.size(), c.width);
        // rightJustified pads on the left with zeros, so 1 at width 4 gives "0001".
        EXPECT_EQ(a, QString::number(1).rightJustified(c.width, QLatin1Char('0')));
        EXPECT_EQ(b.toLongLong(), a.toLongLong() + 1);
    }
}

TEST_P(NumberingTest, CountersAreKeptApartByEveryPartOfTheirScope)
{
    TdtmZovProxCodigo m;
    // After this draw on store "0001", till "001", a different till or store must start again at
    // 1, which shows each argument is part of the counter's key.
    m.PrxPedidoVenda("0001", "001");
    EXPECT_EQ(m.PrxPedidoVenda("0001", "002"), "0000000001");
    EXPECT_EQ(m.PrxPedidoVenda("0002", "001"), "0000000001");
    // names longer than 16 characters that differ only at the end
    EXPECT_EQ(m.PrxVendaColombia("0001", "001", "PREFIXOA"), "0000000001");
    // Both suffixes end up in names longer than 16 characters that differ only in the last one;
    // each must still get its own counter.
    EXPECT_EQ(m.PrxVendaColombia("0001", "001", "PREFIXOB"), "0000000001");
    // Two opening times one minute apart but on different days each start at "0001", so the date
    // is part of the key.
    EXPECT_EQ(m.PrxVendaDia("0001", QDateTime(QDate(2024, 5, 2), QTime(23, 59))), "0001");
    EXPECT_EQ(m.PrxVendaDia("0001", QDateTime(QDate(2024, 5, 3), QTime(0, 1))), "0001");
}

TEST_P(NumberingTest, ReservedRunIsSkippedByTheNextDraw)
{
    TdtmZovProxCodigo m;
    const QDateTime abertura(QDate(2024, 5, 2), QTime(8, 0));
    // A quantity of 3 returns the first number of the run (1) and uses up 1..3, so the next draw
    // gives 4. Likewise 5 items take 1..5 and the next gives 6.
    EXPECT_EQ(m.PrxMovCaixa("0001", "001", abertura, 3), "0000000001");
    EXPECT_EQ(m.PrxMovCaixa("0001", "001", abertura, 1), "0000000004");
    EXPECT_EQ(m.PrxItemComanda("0001", "0000000007", 5), "000001");
    EXPECT_EQ(m.PrxItemComanda("0001", "0000000007", 1), "000006");
}

TEST_P(NumberingTest, NumberDrawnInsideARolledBackTransactionIsNotGivenBack)
{
    TdtmZovProxCodigo m;
    Live().BeginTrans();
    // This insert makes the transaction take a write lock before the draw, so the draw must
    // neither wait for the transaction nor be undone with it.
    Exec("INSERT INTO SALA (CDFILIAL, CDSALA, NMSALA) VALUES ('0001', '00001', 'x')");
    const QString first = m.PrxPedidoVenda("0001", "001");  // while the till holds its write lock
    Live().RollbackTrans();
    EXPECT_EQ(m.PrxPedidoVenda("0001", "001").toLongLong(), first.toLongLong() + 1);
    // Two draws were made, and the rollback did not return the first one, so the counter reads 2.
    EXPECT_EQ(m.ContadorAtual("VENDA0001001"), 2);
}

TEST_P(NumberingTest, CounterCanBeReadAndSet)
{
    TdtmZovProxCodigo m;
    // A counter that was never drawn reads -1. DefineContador sets the current value, so the next
    // draw is that value plus 1: 1000 gives "0000001001".
    EXPECT_EQ(m.ContadorAtual("VENDACOLOMBIA0001001FAC"), -1);
    m.DefineContador("VENDACOLOMBIA0001001FAC", 1000);
    EXPECT_EQ(m.PrxVendaColombia("0001", "001", "FAC"), "0000001001");
    EXPECT_EQ(m.ContadorAtual("VENDACOLOMBIA0001001FAC"), 1001);
}

TEST_P(NumberingTest, NumberThatCannotBeDrawnRaises)
{
    TdtmZovProxCodigo m;
    // A 101-character counter name and a zero quantity are both refused.
    EXPECT_THROW(m.Proximo(QString(101, QLatin1Char('X'))), EADOError);
    EXPECT_THROW(m.PrxItemComanda("0001", "0000000001", 0), EADOError);
    m.DefineContador("ITCOMANDAVEN00010000000009", 999999);
    EXPECT_THROW(m.PrxItemComanda("0001", "0000000009", 1), EADOError);  // would need 7 digits

    // The cached connections are closed so the next draw must reconnect through an override that
    // cannot open: a SQLite file under a folder that does not exist, or PostgreSQL on port 1. The
    // failure must surface as EADOError. TearDown clears the override.
    TdtmZovProxCodigo::FechaConexoes();
    SetStringConexZovOverride(Engine() == TDbEngine::SQLite
                                  ? QStringLiteral("Engine=SQLITE;File=/proc/no/such/dir/pdv.db")
                                  : QStringLiteral("Engine=POSTGRES;Host=127.0.0.1;Port=1;Database=x;User=x"));
    EXPECT_THROW(m.PrxPedidoVenda("0001", "001"), EADOError);
}

// Draws for the uniqueness test in a child process; skipped unless started by it.
TEST(NumberingWorker, Draw)
{
    // Both variables are set only by EightProcessesDrawUniqueNumbers in the child's environment.
    const QString conn = qEnvironmentVariable("POS_NUMBERING_CONN");
    const QString out = qEnvironmentVariable("POS_NUMBERING_OUT");
    if (conn.isEmpty() || out.isEmpty())
        GTEST_SKIP() << "helper of NumberingTest.EightProcessesDrawUniqueNumbers";
    SetStringConexZovOverride(conn);
    QStringList numbers;
    TdtmZovProxCodigo m;
    // All 500 draws hit the same counter that the other seven processes use.
    for (int i = 0; i < 500; ++i)
        numbers << m.PrxPedidoVenda("0001", "001");
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // join adds no trailing newline, so the parent's split yields exactly 500 lines.
    f.write(numbers.join('\n').toLatin1());
}

TEST_P(NumberingTest, EightProcessesDrawUniqueNumbers)
{
    QTemporaryDir dir;
    std::vector<std::unique_ptr<QProcess>> procs;
    // Each child reruns this test binary, filtered to the worker test. It gets the connection
    // string of this test's database and its own output file, named by its index.
    for (int i = 0; i < 8; ++i) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("POS_NUMBERING_CONN", ConnectionString());
        env.insert("POS_NUMBERING_OUT", dir.filePath(QString::number(i)));
        // The offscreen platform lets the child start without a display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=NumberingWorker.Draw"});
        procs.push_back(std::move(p));
    }
    QSet<qint64> seen;
    int total = 0;
    for (int i = 0; i < 8; ++i) {
        // Each child gets up to 60 seconds; a timeout or a non-zero exit stops the test before its
        // file is read.
        ASSERT_TRUE(procs[i]->waitForFinished(60000));
        ASSERT_EQ(procs[i]->exitCode(), 0);
        QFile f(dir.filePath(QString::number(i)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        for (const QByteArray &line : f.readAll().split('\n')) {
            ASSERT_EQ(line.size(), 10);
            seen.insert(line.toLongLong());
            ++total;
        }
    }
    // 8 processes × 500 draws give 4000 numbers. With 4000 distinct values and a maximum of 4000,
    // no number was repeated or skipped.
    EXPECT_EQ(total, 4000);
    EXPECT_EQ(seen.size(), 4000);
    EXPECT_EQ(*std::max_element(seen.begin(), seen.end()), 4000);
}

INSTANTIATE_TEST_SUITE_P(Engines, NumberingTest, DbEngines, DbEngineParamName);

}  // namespace
