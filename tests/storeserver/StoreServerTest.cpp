// The store server as a real program on a free local port, and the till's
// side of it: connection, late-bound calls, and the import from the server.
#include "platform/ClientDataSet.h"
#include "platform/Settings.h"
#include "runtime/Atu_tabelas.h"
#include "runtime/NetConnection.h"
#include "startup/Cli_Rev10000.h"
#include "support/ScreenHarness.h"
#include "tests/import/ImportFixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

// Runs the storeserver program from the test binary's folder on a port it picks itself and reads
// that port from its standard output. Port stays 0 when the program doesn't start, stops, or never
// reports. Erro keeps standard error only for the last two cases.
class TStoreServerProcess
{
public:
    TStoreServerProcess(const QString &connectionString, const QString &pasta)
    {
        const QString programa = QCoreApplication::applicationDirPath() + QStringLiteral("/storeserver");
        m_proc.setProgram(programa);
        // Port 0 lets the server choose a free port; --files gives it the temporary folder used by
        // the download and fiscal tests.
        m_proc.setArguments({"--database", connectionString, "--port", "0", "--bind", "127.0.0.1", "--files", pasta});
        m_proc.setProcessChannelMode(QProcess::SeparateChannels);
        m_proc.start();
        if (!m_proc.waitForStarted(10000))
            return;
        QDeadlineTimer prazo(30000);
        QByteArray saida;
        // Output can arrive in pieces, so it is gathered in 200 ms waits until both "listening on
        // " and the end of that line are present, for up to 30 s or until the process stops.
        while (!prazo.hasExpired() && m_proc.state() == QProcess::Running) {
            m_proc.waitForReadyRead(200);
            saida += m_proc.readAllStandardOutput();
            const int p = saida.indexOf("listening on ");
            if (p >= 0 && saida.indexOf('\n', p) > 0) {
                // 13 is the length of "listening on ". "listening on 40123\n" yields the text up
                // to the newline, trimmed, as 40123.
                Port = saida.mid(p + 13, saida.indexOf('\n', p) - p - 13).trimmed().toInt();
                return;
            }
        }
        // Reached on a timeout or an early exit; SetUp shows this text when its port check fails.
        Erro = QString::fromUtf8(m_proc.readAllStandardError());
    }
    ~TStoreServerProcess()
    {
        // Asks the process to stop, kills it after 5 s, then waits briefly so it has ended before
        // the QProcess is destroyed.
        m_proc.terminate();
        if (!m_proc.waitForFinished(5000))
            m_proc.kill();
        m_proc.waitForFinished(2000);
    }
    int Port = 0;
    QString Erro;

private:
    QProcess m_proc;
};

// Each test runs once per engine in DbEngines, with a fresh store database and server process, and
// is skipped when the engine isn't configured.
class StoreServerTest : public ::testing::TestWithParam<TDbEngine>
{
protected:
    void SetUp() override
    {
        if (!TTestDatabase::Available(GetParam()))
            GTEST_SKIP() << "PostgreSQL not configured (POS_TEST_PG_*)";
        loja = std::make_unique<TStoreDatabase>(GetParam());
        // The server is handed the store database's connection string, so rows changed through
        // loja are what the server sends.
        servidor = std::make_unique<TStoreServerProcess>(loja->Db.ConnectionString(), arquivos.path());
        ASSERT_GT(servidor->Port, 0) << servidor->Erro.toStdString();
    }
    // Each call replaces the connection held in net. A reference returned by an earlier call
    // refers to a destroyed object once Net runs again, so tests that reuse one connection keep
    // and use a single reference.
    TNetConnection &Net(const QString &modulo = "ZKQ.rdmExpDados")
    {
        net = std::make_unique<TNetConnection>(modulo);
        net->Host = "127.0.0.1";
        net->Port = servidor->Port;
        net->TimeoutMs = 20000;
        return *net;
    }
    void PointTillAtServer()
    {
        ASSERT_TRUE(RegWriteString(HKEY_LOCAL_MACHINE, sWebCliKey, sIPServer,
                                   QStringLiteral("127.0.0.1:%1").arg(servidor->Port)));
    }

    QTemporaryDir arquivos;
    std::unique_ptr<TStoreDatabase> loja;
    std::unique_ptr<TStoreServerProcess> servidor;
    std::unique_ptr<TNetConnection> net;
};

// Till 001 of branch 0001 exists in the store data and returns one row. Till 999 gets an empty
// packet, not an error.
TEST_P(StoreServerTest, TillRecordKnownAndUnknown)
{
    TClientDataSet cds;
    cds.SetData(Net().Call("getCxServidor", {"0001", "001"}).AsPacket());
    ASSERT_EQ(cds.RecordCount(), 1);
    EXPECT_EQ(cds.FieldByName("CDLOJA").AsString(), "0000000001");
    EXPECT_NE(cds.FindField("IDAUTOIMPTAB"), nullptr);

    cds.SetData(Net().Call("getCxServidor", {"0001", "999"}).AsPacket());
    EXPECT_TRUE(cds.IsEmpty());
}

// Unlike getCxServidor, getExportaTabelas raises for an unknown till, and the message must name
// the cause.
TEST_P(StoreServerTest, UnknownTillIsRefusedTheTables)
{
    try {
        Net().Call("getExportaTabelas", {"0001", "999"});
        FAIL() << "no error";
    } catch (const ENetError &e) {
        EXPECT_TRUE(e.Message().contains("não cadastrado")) << e.Message().toStdString();
    }
    // the connection stays usable after a raised call
    EXPECT_TRUE(net->Call("getCxServidor", {"0001", "001"}).IsPacket());
}

TEST_P(StoreServerTest, ModulesAndOperations)
{
    EXPECT_TRUE(Net("ZKQ.rdmImpVenda").Open());
    EXPECT_TRUE(Net("Vub.rdmLocalCache").Open());
    TNetConnection &n = Net("ZKQ.rdmNaoExiste");
    // With RaiseOnError off, Open reports failure through its result and LastError instead of
    // throwing.
    n.RaiseOnError = false;
    EXPECT_FALSE(n.Open());
    EXPECT_TRUE(n.LastError().contains("ZKQ.rdmNaoExiste"));
    EXPECT_THROW(Net().Call("getNada"), ENetError);
    EXPECT_THROW(Net().Call("getCxServidor", {"0001"}), ENetError);  // wrong arity
}

TEST_P(StoreServerTest, FilesDownloadAndFiscalUpload)
{
    QDir(arquivos.path()).mkpath("download");
    QFile f(arquivos.filePath("download/qixpkg.bpl"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("conteudo");
    f.close();
    TNetConnection &n = Net();
    // A known file gives a 19-character date text. A missing file and a path leaving the download
    // folder both give "-1".
    EXPECT_EQ(n.Call("getDtArq", {"qixpkg.bpl"}).AsString().size(), 19);
    EXPECT_EQ(n.Call("getDtArq", {"falta.bpl"}).AsString(), "-1");
    EXPECT_EQ(n.Call("getDtArq", {"../download/qixpkg.bpl"}).AsString(), "-1");
    EXPECT_EQ(n.Call("getArquivo", {"qixpkg.bpl"}).AsValue().toByteArray(), "conteudo");
    EXPECT_TRUE(n.Call("getConnexStr").AsString().endsWith("download"));

    // The fiscal file is written under fiscal/<branch>_<till>. A till of ".." or a file name with
    // "../" is refused with an error.
    EXPECT_TRUE(n.Call("setArquivoFiscal", {"0001", "001", "0000000001", "CAT52.txt", QByteArray("fiscal")}).IsEmpty());
    EXPECT_TRUE(QFile::exists(arquivos.filePath("fiscal/0001_001/CAT52.txt")));
    EXPECT_THROW(n.Call("setArquivoFiscal", {"0001", "..", "0000000001", "x.txt", QByteArray("x")}), ENetError);
    EXPECT_THROW(n.Call("setArquivoFiscal", {"0001", "001", "0000000001", "../x.txt", QByteArray("x")}), ENetError);
}

// A frame announcing more than the limit ends that connection only.
TEST_P(StoreServerTest, OversizedFrameDropsOnlyThatConnection)
{
    QTcpSocket s;
    s.connectToHost("127.0.0.1", quint16(servidor->Port));
    ASSERT_TRUE(s.waitForConnected(5000));
    // The length prefix 7fffffff announces a frame over the limit; the 16 bytes after it are never
    // taken as payload.
    s.write(QByteArray::fromHex("7fffffff") + QByteArray(16, 'x'));
    s.waitForBytesWritten(2000);
    // The socket may already be closed when checked; otherwise it must close within 5 s. The next
    // call on a new connection shows the server kept running.
    EXPECT_TRUE(s.state() == QAbstractSocket::UnconnectedState || s.waitForDisconnected(5000));
    EXPECT_TRUE(Net().Call("getCxServidor", {"0001", "001"}).IsPacket());
}

// An empty "LOCAL" till imports the demo store from the running server; a
// second import carries changed, added and removed rows and keeps a table in
// use as it is.
TEST_P(StoreServerTest, EmptyTillImportsThenRefreshes)
{
    TEmptyTill till;
    PointTillAtServer();
    stFilialLogin = "0001";
    stCaixaAber = "001";
    const QDate hoje(2024, 6, 1);
    // A fixed date makes the LOGZOV value written after a successful import predictable.
    ImportaTabelas::Servicos().Hoje = [hoje] { return hoje; };

    ASSERT_TRUE(ImportaTabelas::ImportaDadosServidor("Caixa Balcão", "0000000001", true, nullptr));
    EXPECT_EQ(till.Count("CAIXA"), 2);
    EXPECT_EQ(till.Count("MESA"), 20);
    EXPECT_GT(till.Count("PRODUTO"), 0);
    TRegistry reg(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(sWebCliKey, false));
    EXPECT_EQ(reg.ReadDate("LOGZOV"), hoje);

    // Store-side edits are a renamed till, a removed till, an added till and a renamed table. The
    // till-side change marks table 0001 as in use.
    loja->Exec("UPDATE CAIXA SET NMCAIXA = 'Renomeado' WHERE CDCAIXA = '001'");
    loja->Exec("DELETE FROM CAIXA WHERE CDCAIXA = '002'");
    loja->Exec("INSERT INTO CAIXA (CDFILIAL, CDCAIXA, NMCAIXA, CDLOJA) VALUES ('0001', '003', 'Novo', '0000000001')");
    loja->Exec("UPDATE MESA SET NMMESA = 'Da loja' WHERE NRMESA = '0001'");
    till.Live().Execute(TSqlText("UPDATE MESA SET IDSTMESAAUX = 'O' WHERE NRMESA = '0001'"));

    // CAIXA follows the store. Table 0001 keeps its till state and its old name, since the store's
    // rename is not taken, while table 0002 reads "D".
    ASSERT_TRUE(ImportaTabelas::ImportaDadosServidor("Caixa Balcão", "0000000001", true, nullptr));
    EXPECT_EQ(till.Scalar("SELECT NMCAIXA FROM CAIXA WHERE CDCAIXA = '001'").toString(), "Renomeado");
    EXPECT_EQ(till.Count("CAIXA", "CDCAIXA = '002'"), 0);
    EXPECT_EQ(till.Count("CAIXA", "CDCAIXA = '003'"), 1);
    EXPECT_EQ(till.Scalar("SELECT IDSTMESAAUX FROM MESA WHERE NRMESA = '0001'").toString(), "O");
    EXPECT_NE(till.Scalar("SELECT NMMESA FROM MESA WHERE NRMESA = '0001'").toString(), "Da loja");
    EXPECT_EQ(till.Scalar("SELECT IDSTMESAAUX FROM MESA WHERE NRMESA = '0002'").toString(), "D");
}

TEST_P(StoreServerTest, ImportForAnUnknownTillIsShownAndChangesNothing)
{
    TEmptyTill till;
    PointTillAtServer();
    stFilialLogin = "0001";
    stCaixaAber = "999";
    ScreenHarness h;
    // The refusal must appear in a TfrmMensagem, answered with tcbOk, and the import returns
    // false.
    h.Expect("TfrmMensagem", "não cadastrado").Click("tcbOk");
    EXPECT_FALSE(ImportaTabelas::ImportaDadosServidor("Caixa", "0000000001", true, nullptr));
    EXPECT_TRUE(h.Verify());
    // sqlite_master lists the till's tables, so 0 means the failed import created no CAIXA table.
    EXPECT_EQ(till.Scalar("SELECT COUNT(*) FROM sqlite_master WHERE name = 'CAIXA'").toInt(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, StoreServerTest, DbEngines, DbEngineParamName);

// ------------------------------------------------------------------ server down

int FreePort()
{
    // The port is free when asked for and is released when s is destroyed, so connecting to it is
    // expected to be refused.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();  // closed again when s goes
}

// A refused connection fails both ways: with a false result when RaiseOnError is off, and with
// ENetError when it is on. A Call on the unopened connection also raises.
TEST(NetConnectionDownTest, ClosedPortDoesNotOpen)
{
    TNetConnection n("ZKQ.rdmExpDados");
    n.Host = "127.0.0.1";
    n.Port = FreePort();
    n.TimeoutMs = 3000;
    n.RaiseOnError = false;
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(n.Open());
    EXPECT_FALSE(n.Connected());
    // Allows the 3 s timeout plus 500 ms of slack.
    EXPECT_LT(t.elapsed(), 3500);
    n.RaiseOnError = true;
    EXPECT_THROW(n.Open(), ENetError);
    EXPECT_THROW(n.Call("getCxServidor", {"0001", "001"}), ENetError);
}

// A server that takes the connection and never answers: the call times out.
TEST(NetConnectionDownTest, SilentServerTimesOut)
{
    // The server accepts the connection but never answers, so Open throws once the 400 ms
    // TimeoutMs runs out. The 3 s bound shows the call doesn't hang.
    QTcpServer mudo;
    ASSERT_TRUE(mudo.listen(QHostAddress::LocalHost, 0));
    TNetConnection n("ZKQ.rdmExpDados");
    n.Host = "127.0.0.1";
    n.Port = mudo.serverPort();
    n.TimeoutMs = 400;
    QElapsedTimer t;
    t.start();
    try {
        n.Open();
        FAIL() << "opened";
    } catch (const ENetError &e) {
        EXPECT_TRUE(e.Message().contains("Tempo esgotado")) << e.Message().toStdString();
    }
    EXPECT_LT(t.elapsed(), 3000);
}

TEST(NetConnectionDownTest, ImportWithServerDownTellsTheOperator)
{
    TEmptyTill till;
    ASSERT_TRUE(RegWriteString(HKEY_LOCAL_MACHINE, sWebCliKey, sIPServer, QStringLiteral("127.0.0.1:%1").arg(FreePort())));
    stFilialLogin = "0001";
    stCaixaAber = "001";
    ScreenHarness h;
    // With no server on the configured port, the operator is told the till can still be opened,
    // and the import returns false.
    h.Expect("TfrmMensagem", "Mesmo assim o caixa poderá ser aberto").Click("tcbOk");
    EXPECT_FALSE(ImportaTabelas::ImportaDadosServidor("Caixa", "0000000001", true, nullptr));
    EXPECT_TRUE(h.Verify());
    // an attempt that ended in an error doesn't count as today's import
    EXPECT_FALSE(RegValueExists(HKEY_LOCAL_MACHINE, sWebCliKey, "LOGZOV"));
}

TEST(NetProtocolTest, ValuesSurviveTheWire)
{
    NetProtocol::TResponse r;
    r.Id = 7;
    r.Result = TServerResult::Array(
        {TServerResult::Value(QStringLiteral("ação")), TServerResult::Value(42),
         TServerResult::Value(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 123))), TServerResult::Packet("pk"),
         TServerResult::Error("falhou"), TServerResult::Ok(), TServerResult::Value(QDate(2024, 1, 2))});
    NetProtocol::TResponse back;
    ASSERT_TRUE(NetProtocol::DecodeResponse(NetProtocol::EncodeResponse(r), back));
    EXPECT_EQ(back.Id, 7u);
    EXPECT_EQ(back.Result, r.Result);

    // buf holds the whole frame "abc" and the first three bytes of a second frame. TakeFrame gives
    // 1 with "abc", then 0 for the incomplete rest, and -1 for the length ffffffff.
    QByteArray buf = NetProtocol::Frame("abc") + NetProtocol::Frame("de").left(3);
    QByteArray payload;
    EXPECT_EQ(NetProtocol::TakeFrame(buf, payload), 1);
    EXPECT_EQ(payload, "abc");
    EXPECT_EQ(NetProtocol::TakeFrame(buf, payload), 0);
    QByteArray grande = QByteArray::fromHex("ffffffff");
    EXPECT_EQ(NetProtocol::TakeFrame(grande, payload), -1);
    NetProtocol::TRequest req;
    // Both garbage text and an encoded request cut by one byte fail to decode.
    EXPECT_FALSE(NetProtocol::DecodeRequest(QByteArray("lixo lixo lixo"), req));
    EXPECT_FALSE(NetProtocol::DecodeRequest(NetProtocol::EncodeRequest(req).chopped(1), req));
}

TEST(ServerAddressTest, HostAndPort)
{
    // Without a port, or with an empty one after ':', the port is 211. Spaces around host and port
    // are dropped, and empty text gives an empty host.
    struct Caso { const char *texto, *host; int porta; };
    for (const Caso &c : {Caso{"loja", "loja", 211}, Caso{"10.0.0.5:3050", "10.0.0.5", 3050},
                          Caso{"loja:", "loja", 211}, Caso{"", "", 211}, Caso{" loja : 99 ", "loja", 99}}) {
        const TServerAddress a = ParseServerAddress(QString::fromUtf8(c.texto));
        EXPECT_EQ(a.Host, QString::fromUtf8(c.host)) << c.texto;
        EXPECT_EQ(a.Port, c.porta) << c.texto;
    }
}

}  // namespace
