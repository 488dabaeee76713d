// Processing mode, date of the last import and the table import from an
// update archive into an empty till.
#include "platform/Settings.h"
#include "runtime/Atu_tabelas.h"
#include "startup/Cli_Rev10000.h"
#include "support/ScreenHarness.h"
#include "tests/import/ImportFixture.h"

#include <QDir>
#include <QFile>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

namespace {

// A valid name is a four-digit branch, an underscore, a three-digit till and "_Zov_Tabelas.zip",
// with letter case ignored. Any prefix, suffix, path part, other digit count or other separator
// makes the name invalid.
TEST(ArchiveNameTest, OnlyTheArchiveFormGivesBranchAndTill)
{
    struct Caso { const char *nome; bool valido; const char *filial, *caixa; };
    const Caso casos[] = {
        {"0001_002_Zov_Tabelas.zip", true, "0001", "002"},
        {"0001_002_zov_tabelas.ZIP", true, "0001", "002"},
        {"0001_02_Zov_Tabelas.zip", false, "", ""},
        {"00001_002_Zov_Tabelas.zip", false, "", ""},
        {"tabelas.zip", false, "", ""},
        {"0001_002_Zov_Tabelas.zip.bak", false, "", ""},
        {"../01_002_Zov_Tabelas.zip", false, "", ""},
        {"0001-002_Zov_Tabelas.zip", false, "", ""},
    };
    for (const Caso &c : casos) {
        QString f, x;
        EXPECT_EQ(ValidaNomeArquivoTabelas(QString::fromUtf8(c.nome), &f, &x), c.valido) << c.nome;
        // Branch and till are compared only for valid names.
        if (c.valido) {
            EXPECT_EQ(f, QString::fromUtf8(c.filial));
            EXPECT_EQ(x, QString::fromUtf8(c.caixa));
        }
    }
}

class LastImportTest : public TillFixture
{
protected:
    // Restores the import services, so a faked Hoje does not carry into later tests.
    void TearDown() override { ImportaTabelas::RestauraServicos(); }
    void SetToday(const QDate &d)
    {
        ImportaTabelas::Servicos().Hoje = [d] { return d; };
    }
    // Reads the stored last-import date back as text, from LOGZOV under sWebCliKey.
    QString Stored() { return RegReadString(HKEY_LOCAL_MACHINE, sWebCliKey, "LOGZOV"); }
};

TEST_F(LastImportTest, DueOncePerDay)
{
    const QDate hoje(2024, 5, 10);
    SetToday(hoje);
    TRegistry reg(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(sWebCliKey, true));

    // absent: due, and today is recorded
    EXPECT_TRUE(ImportaTabelas::PrimeiraImportacao());
    EXPECT_EQ(reg.ReadDate("LOGZOV"), hoje);
    // today: not due
    EXPECT_FALSE(ImportaTabelas::PrimeiraImportacao());
    // yesterday: due, and the value is left for the import to move
    reg.WriteDate("LOGZOV", hoje.addDays(-1));
    EXPECT_TRUE(ImportaTabelas::PrimeiraImportacao());
    EXPECT_EQ(reg.ReadDate("LOGZOV"), hoje.addDays(-1));
    // unreadable: due, rewritten with today
    reg.WriteString("LOGZOV", "32/13/xx");
    EXPECT_TRUE(ImportaTabelas::PrimeiraImportacao());
    EXPECT_EQ(reg.ReadDate("LOGZOV"), hoje);
}

class ProcessingModeTest : public ::testing::Test
{
protected:
    TEmptyTill till;
    // m_next keeps table names unique across calls, so tables added in a second call add to the
    // count.
    void CreateTables(int n)
    {
        for (int i = 0; i < n; ++i)
            till.Live().Execute(TSqlText(QStringLiteral("CREATE TABLE T%1 (A INTEGER)").arg(m_next++)));
    }
    int m_next = 0;
};

TEST_F(ProcessingModeTest, FiveHundredTablesMeanTheStoreDatabase)
{
    // 499 local tables still mean LOCAL. The 500th switches the mode to SERVIDOR.
    CreateTables(499);
    EXPECT_EQ(ImportaTabelas::BuscaTipoProcessamento(), "LOCAL");
    CreateTables(1);
    EXPECT_EQ(ImportaTabelas::BuscaTipoProcessamento(), "SERVIDOR");
}

TEST_F(ProcessingModeTest, AFailedCountIsShownAndStaysLocal)
{
    // The table count fails: its error text must appear in a message box, and the mode falls back
    // to LOCAL.
    ImportaTabelas::Servicos().getBuscaProcess = [] { return TServerResult::Error("sem catálogo"); };
    ScreenHarness h;
    // The harness expects that message box and clicks OK.
    h.Expect("TfrmMensagem", "sem catálogo").Click("tcbOk");
    EXPECT_EQ(ImportaTabelas::BuscaTipoProcessamento(), "LOCAL");
    EXPECT_TRUE(h.Verify());
}

class ArchiveImportTest : public ::testing::Test
{
protected:
    TEmptyTill till;
    QTemporaryDir escolha;
    // Writes a demo store archive under the given name into a temporary folder and makes the file
    // dialog return its path.
    QString Escolhido(const QString &nome)
    {
        const QString path = escolha.filePath(nome);
        GravaArquivoDemo(TDbEngine::SQLite, path);
        ImportaTabelas::Servicos().EscolheArquivo = [path](QWidget *, const QString &, const QString &) {
            return path;
        };
        return path;
    }
};

// Any-till mode takes branch and till from a well-formed name; the empty base
// gets the program's tables and the store's rows; the staged archive goes.
TEST_F(ArchiveImportTest, EmptyTillImportsAnyTillArchive)
{
    Escolhido("0001_002_Zov_Tabelas.zip");
    QString bplFilial, bplCaixa;
    // Records the branch and till passed on, so the test can check the values taken from the name.
    ImportaTabelas::Servicos().AtualizaBPL = [&](const QString &f, const QString &c) {
        bplFilial = f;
        bplCaixa = c;
        return false;
    };
    // The last argument true asks for any-till mode.
    ASSERT_TRUE(ImportaTabelas::ImpArqTabelas("Caixa 2", "0000000001", "", true));
    EXPECT_EQ(bplFilial, "0001");
    EXPECT_EQ(bplCaixa, "002");
    // These counts come from the demo store's rows.
    EXPECT_EQ(till.Count("CAIXA"), 2);
    EXPECT_EQ(till.Count("MESA", "IDSTMESAAUX = 'D'"), 20);
    EXPECT_GT(till.Count("PRODUTO"), 0);
    EXPECT_GT(till.Count("OPERADOR"), 0);
    EXPECT_EQ(till.Count("TURCAIXA"), 0);  // the program's own tables exist
    // After the import the staged archive and the extracted .cds files are removed.
    EXPECT_FALSE(QFile::exists(DirTabelasZov() + "0001_002_Zov_Tabelas.zip"));
    EXPECT_TRUE(QDir(DirTabelasZov()).entryList({"*.cds"}, QDir::Files).isEmpty());
}

TEST_F(ArchiveImportTest, ArchiveOfAnotherTillIsRefused)
{
    // This till is branch 0001, till 001.
    stFilialLogin = "0001";
    stCaixaAber = "001";
    struct Caso { const char *nome; bool qualquer; };
    // A well-formed name of another till in strict mode, and malformed names in any-till mode, are
    // all refused with the same message.
    for (const Caso &c : {Caso{"0001_002_Zov_Tabelas.zip", false}, Caso{"tabelas.zip", true},
                          Caso{"0001_02_Zov_Tabelas.zip", true}}) {
        Escolhido(QString::fromUtf8(c.nome));
        ScreenHarness h;
        h.Expect("TfrmMensagem", "não corresponde a este caixa").Click("tcbOk");
        EXPECT_FALSE(ImportaTabelas::ImpArqTabelas("Caixa 1", "0000000001", "", c.qualquer)) << c.nome;
        EXPECT_TRUE(h.Verify()) << c.nome;
    }
    // Nothing was imported: the CAIXA table was never created.
    EXPECT_EQ(till.Scalar("SELECT COUNT(*) FROM sqlite_master WHERE name = 'CAIXA'").toInt(), 0);
}

TEST_F(ArchiveImportTest, CancelledDialogDoesNothing)
{
    // An empty path stands for a cancelled dialog.
    ImportaTabelas::Servicos().EscolheArquivo = [](QWidget *, const QString &, const QString &) { return QString(); };
    EXPECT_FALSE(ImportaTabelas::ImpArqTabelas("Caixa 1", "0000000001", "", true));
}

// Members are extracted by plain name only: nothing lands outside the folder.
TEST_F(ArchiveImportTest, RestoreKeepsMembersInsideTheFolder)
{
    QDir().mkpath(DirTabelasZov());
    {
        // The archive is built by hand so it can hold a member whose name points outside the
        // folder.
        QuaZip zip(DirTabelasZov() + NomeArquivoTabelas("0001", "001"));
        ASSERT_TRUE(zip.open(QuaZip::mdCreate));
        for (const char *nome : {"../fora.cds", "CAIXA.cds"}) {
            QuaZipFile f(&zip);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly, QuaZipNewInfo(QString::fromUtf8(nome))));
            f.write("x");
            f.close();
        }
        zip.close();
    }
    EXPECT_TRUE(ChamaRestArquivo("0001", "001"));
    EXPECT_TRUE(QFile::exists(DirTabelasZov() + "CAIXA.cds"));
    EXPECT_FALSE(QFile::exists(DirTabelasZov() + "../fora.cds"));
    // There is no archive for till 009, so the restore reports false.
    EXPECT_FALSE(ChamaRestArquivo("0001", "009"));  // no archive
}

}  // namespace
