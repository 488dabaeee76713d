// A till that dies in the middle of writing a sale leaves the whole sale or
// nothing: a child process writes the sale and is killed by a signal while
// its transaction is open.
#include "tests/sale_persistence/SaleFixture.h"

#include "common/Srv_Zov00000.h"
#include "platform/Database.h"
#include "runtime/Geralzov.h"
#include "startup/Srv_Zov10000.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <signal.h>

namespace {

// Environment variable names shared by the parent test and the worker it starts.
const char *kConn = "POS_SALE_KILL_CONN";
const char *kReady = "POS_SALE_KILL_READY";  // set: block mid-transaction and say so here

// Runs only inside a child started by Filho. In a normal run the connection variable is unset and
// the test skips.
TEST(SaleKillWorker, WriteSale)
{
    const QString conn = qEnvironmentVariable(kConn);
    if (conn.isEmpty())
        GTEST_SKIP() << "helper of SaleKillTest";
    const QString ready = qEnvironmentVariable(kReady);
    // The account payment's balance procedure runs after the header, the
    // items, their taxes and the cash movement have been written.
    RegisterStoredProc("ATUALIZA_SALDO_CONS", [ready](TADOConnection &, TParameters &) {
        // Without a ready path the procedure returns at once and the sale completes. With one, it
        // creates the file to signal the parent, then sleeps inside the open transaction.
        if (ready.isEmpty())
            return;
        QFile f(ready);
        f.open(QIODevice::WriteOnly);
        f.close();
        QThread::sleep(60);
    });
    // Points the main module at the parent's database before creating it.
    SetStringConexZovOverride(conn);
    CriaRdmPrincipal();
    TPacotes p;
    p.venda = PacoteVenda({Item("P1", 1, 10), Item("P2", 2, 5), Item("P3", 1, 10)});
    // An account payment with a consumer, so the balance procedure, and with it the pause, is
    // reached.
    p.movCaixa = PacoteMovCaixa({Pagamento("A", "T", 30, {{"CDCLIENTE", "CLI01"}, {"CDCONSUMIDOR", "CONS01"}})});
    TFechamento f;
    f.abertura = SaleDbTest::Abertura();
    const TServerResult r = setConcluiFechamento(
        p.venda, p.movCaixa, p.cancelados, p.familias, p.emprestimos, p.componentes, f.caixa,
        f.abertura, f.empresa, f.cupom, f.contCupom, f.filial, f.comanda, f.dsComanda, f.loja,
        f.mesa, f.vendaRest, f.sistema, f.vendaExt, f.pais, f.gnf, f.serie, f.modelo);
    LiberaRdmPrincipal();
    ASSERT_TRUE(r.IsValue()) << r.ErrorText().toStdString();
}

class SaleKillTest : public SaleDbTest
{
protected:
    // Starts this same test binary filtered to the worker. The connection string goes through the
    // environment, and an empty ready path asks for a full run.
    std::unique_ptr<QProcess> Filho(const QString &ready)
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kConn, ConnectionString());
        if (!ready.isEmpty())
            env.insert(kReady, ready);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=SaleKillWorker.WriteSale"});
        return p;
    }
    // Total rows across the five tables a sale writes. Zero means no part of the sale is visible.
    int Escrito()
    {
        return Linhas("VENDA") + Linhas("ITEMVENDA") + Linhas("ITVENDAIMPOS") + Linhas("MOVCAIXA") +
               Linhas("MOVICLIE");
    }
};

TEST_P(SaleKillTest, KilledWriterLeavesNothingAndAFinishedOneLeavesAll)
{
    QTemporaryDir dir;
    const QString ready = dir.filePath("ready");
    auto filho = Filho(ready);
    ASSERT_TRUE(filho->waitForStarted(10000));
    // Polls up to 300 times at 100 ms, about 30 seconds, for the ready file.
    for (int i = 0; i < 300 && !QFile::exists(ready); ++i)
        QThread::msleep(100);
    ASSERT_TRUE(QFile::exists(ready)) << "the writer never reached the middle of the sale";
    EXPECT_EQ(Escrito(), 0);  // nothing is visible before the commit
    ::kill(pid_t(filho->processId()), SIGKILL);
    // SIGKILL gives the child no chance to roll back, so an empty database afterwards depends on
    // the engine discarding the open transaction.
    ASSERT_TRUE(filho->waitForFinished(10000));
    EXPECT_EQ(filho->exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(Escrito(), 0);

    // A second child with no ready path writes the same sale in full, showing that the killed run
    // left nothing that blocks it.
    auto inteiro = Filho({});
    ASSERT_TRUE(inteiro->waitForFinished(60000));
    ASSERT_EQ(inteiro->exitCode(), 0);
    EXPECT_EQ(Linhas("VENDA"), 1);
    EXPECT_EQ(Linhas("ITEMVENDA"), 3);
    EXPECT_EQ(Linhas("ITVENDAIMPOS"), 3);
    EXPECT_EQ(Linhas("MOVCAIXA"), 1);
    EXPECT_EQ(Linhas("MOVICLIE"), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, SaleKillTest, DbEngines, DbEngineParamName);

}  // namespace
