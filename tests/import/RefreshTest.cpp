// Refresh of the local master tables from their staging tables.
#include "common/Srv_Zov00000.h"
#include "runtime/Dbgeralzov.h"
#include "tests/db/DbFixture.h"

namespace {

// Works on the demo store and fills the cache table list before each test.
class RefreshTest : public DbFixture
{
protected:
    bool WithDemoStore() const override { return true; }
    void SetUp() override
    {
        DbFixture::SetUp();
        if (IsSkipped())
            return;
        UpdateMSDECache(Live(), nullptr);
    }
    // Adds up the rows of every staging table in the list. Count is called through const_cast
    // because this method is const.
    int StagingRows() const
    {
        int n = 0;
        for (const TTabelaCache &t : TabelasCache())
            n += const_cast<RefreshTest *>(this)->Count(t.Temporaria);
        return n;
    }
    // Reads the state of one table of store 0000000001.
    QString Estado(const QString &mesa)
    {
        return Scalar("SELECT IDSTMESAAUX FROM MESA WHERE CDFILIAL = '0001' AND CDLOJA = '0000000001' AND NRMESA = :M",
                      {{QStringLiteral("M"), mesa}})
            .toString();
    }
};

TEST_P(RefreshTest, AllStagingEmptyChangesNothing)
{
    const int caixas = Count("CAIXA"), mesas = Count("MESA"), produtos = Count("PRODUTO");
    // The demo store must have tables, or keeping their count would prove nothing.
    ASSERT_GT(mesas, 0);
    const TServerResult r = AtualizaDB();
    ASSERT_TRUE(r.IsValue()) << r.ErrorText().toStdString();
    // A false value means nothing was refreshed.
    EXPECT_FALSE(r.AsValue().toBool());
    EXPECT_EQ(Count("CAIXA"), caixas);
    EXPECT_EQ(Count("MESA"), mesas);
    EXPECT_EQ(Count("PRODUTO"), produtos);
}

// Changed, added and removed rows; a table whose staging table is empty keeps
// its rows (nothing was delivered for it).
TEST_P(RefreshTest, StagingRowsBecomeTheWholeTarget)
{
    const int produtos = Count("PRODUTO");
    // Staging columns carry a "1" suffix after the target column name.
    Exec("INSERT INTO CAIXATMP (CDFILIAL1, CDCAIXA1, NMCAIXA1, CDLOJA1) VALUES ('0001', '001', 'Renomeado', '0000000001')");
    Exec("INSERT INTO CAIXATMP (CDFILIAL1, CDCAIXA1, NMCAIXA1, CDLOJA1) VALUES ('0001', '009', 'Novo', '0000000001')");
    const TServerResult r = AtualizaDB();
    ASSERT_TRUE(r.IsValue()) << r.ErrorText().toStdString();
    EXPECT_TRUE(r.AsValue().toBool());
    EXPECT_EQ(Count("CAIXA"), 2);
    EXPECT_EQ(Scalar("SELECT NMCAIXA FROM CAIXA WHERE CDCAIXA = '001'").toString(), "Renomeado");
    EXPECT_EQ(Count("CAIXA", "CDCAIXA = '009'"), 1);
    EXPECT_EQ(Count("CAIXA", "CDCAIXA NOT IN ('001', '009')"), 0);  // the demo's second till is gone
    // The staging table is emptied once its rows have been moved.
    EXPECT_EQ(Count("CAIXATMP"), 0);
    EXPECT_EQ(Count("PRODUTO"), produtos);
}

// Tables in use keep their row and state; new tables come in free; a free
// table the store no longer lists goes; the staged state is never copied.
TEST_P(RefreshTest, TablesInUseSurvive)
{
    Exec("UPDATE MESA SET IDSTMESAAUX = 'O', NMMESA = 'Ocupada' WHERE NRMESA = '0001'");
    const int mesas = Count("MESA");
    Exec("INSERT INTO MESATMP (CDFILIAL1, CDLOJA1, NRMESA1, NMMESA1, IDSTMESAAUX1) "
         "VALUES ('0001', '0000000001', '0001', 'Da loja', 'S')");
    Exec("INSERT INTO MESATMP (CDFILIAL1, CDLOJA1, NRMESA1, NMMESA1, IDSTMESAAUX1) "
         "VALUES ('0001', '0000000001', '0002', 'Mesa 2', 'O')");
    Exec("INSERT INTO MESATMP (CDFILIAL1, CDLOJA1, NRMESA1, NMMESA1, IDSTMESAAUX1) "
         "VALUES ('0001', '0000000001', '0099', 'Nova', 'R')");
    const TServerResult r = AtualizaDB();
    ASSERT_TRUE(r.IsValue()) << r.ErrorText().toStdString();
    EXPECT_TRUE(r.AsValue().toBool());
    // Table 0001 is in use, so it keeps both its state and its name, and the staged 'S' is
    // ignored.
    EXPECT_EQ(Estado("0001"), "O");
    EXPECT_EQ(Scalar("SELECT NMMESA FROM MESA WHERE NRMESA = '0001'").toString(), "Ocupada");
    // Table 0002 and the new table 0099 come in as 'D', whatever state was staged for them.
    EXPECT_EQ(Estado("0002"), "D");
    EXPECT_EQ(Estado("0099"), "D");
    // Only the three staged tables remain, since free tables that were not staged are deleted.
    EXPECT_EQ(Count("MESA"), 3);
    EXPECT_LT(Count("MESA"), mesas);
    EXPECT_EQ(Count("MESATMP"), 0);
}

// A failure at the 20th table leaves every table, staging ones included, as
// it was before the call.
TEST_P(RefreshTest, FailureAtTwentiethTableRollsEverythingBack)
{
    // Guards the list position. If the order changes, this test would no longer fail at the 20th
    // table.
    ASSERT_EQ(TabelasCache().at(19).Principal, "ALIQIMPFIS");
    const int caixas = Count("CAIXA");
    Exec("INSERT INTO CAIXATMP (CDFILIAL1, CDCAIXA1, NMCAIXA1) VALUES ('0001', '777', 'X')");
    Exec("INSERT INTO PRODUTOTMP (CDPRODUTO1, NMPRODUTO1) VALUES ('9999999999', 'Novo')");
    // A staging column without a target column fails the move of ALIQIMPFIS.
    Exec("ALTER TABLE ALIQIMPFITMP ADD COLUMN SEMDESTINO1 VARCHAR(5)");
    Exec("INSERT INTO ALIQIMPFITMP (CDFILIAL1, CDPRODUTO1, CDIMPOSTO1, SEMDESTINO1) VALUES ('0001', '1', '01', 'x')");
    const TServerResult r = AtualizaDB();
    ASSERT_TRUE(r.IsError());
    // The refresh flag is left false after a failure.
    EXPECT_FALSE(boAtualiza);
    EXPECT_EQ(Count("CAIXA"), caixas);
    EXPECT_EQ(Count("CAIXA", "CDCAIXA = '777'"), 0);
    EXPECT_EQ(Count("PRODUTO", "CDPRODUTO = '9999999999'"), 0);
    // Staging rows are kept as well, so a later refresh can retry.
    EXPECT_EQ(Count("CAIXATMP"), 1);
    EXPECT_EQ(Count("PRODUTOTMP"), 1);
    EXPECT_EQ(Count("ALIQIMPFITMP"), 1);
}

TEST_P(RefreshTest, OnlyListedTablesReachAStatement)
{
    TrdmAtualizaCache m;
    m.Connection().SetConnectionObject(Live().ConnectionObject());
    // A target name carrying a second statement is refused before anything runs. So is a staging
    // and target pair that is not in the list.
    EXPECT_THROW(m.TransfereDados("CAIXATMP", "CAIXA; DROP TABLE PRODUTO", "", ""), EDatabaseError);
    EXPECT_THROW(m.TransfereDados("PRODUTOTMP", "CAIXA", "", ""), EDatabaseError);
    // PRODUTO still has rows, so the appended DROP never ran.
    EXPECT_GT(Count("PRODUTO"), 0);
}

TEST_P(RefreshTest, DeletaCacheDeletesByKeyFields)
{
    Exec("UPDATE CAIXA SET NMCAIXA = 'Alvo' WHERE CDFILIAL = '0001' AND CDCAIXA = '002'");
    Exec("INSERT INTO FERIFILI (CDFILIAL, DTFERIFILI) VALUES ('0001', '2024-12-25')");
    Exec("INSERT INTO FERIFILI (CDFILIAL, DTFERIFILI) VALUES ('0001', '2024-12-31')");
    // Keys use "TAG=value;". The FERIFILI date is written as dd/MM/yyyy and still matches the
    // stored 2024-12-25.
    Exec("INSERT INTO DELETECACHE (NMTABLECACHE, DTULTATUCACH, DSKEYCACHE) "
         "VALUES ('CAIXA', '2024-12-01 10:00:00', 'CDFILIAL=0001;CDCAIXA=002;')");
    Exec("INSERT INTO DELETECACHE (NMTABLECACHE, DTULTATUCACH, DSKEYCACHE) "
         "VALUES ('FERIFILI', '2024-12-01 10:00:00', 'CDFILIAL=0001;DTFERIFILI=25/12/2024;')");
    const TServerResult r = DeletaCache();
    ASSERT_TRUE(r.IsValue()) << r.ErrorText().toStdString();
    EXPECT_EQ(Count("CAIXA", "NMCAIXA = 'Alvo'"), 0);
    EXPECT_EQ(Count("CAIXA", "CDCAIXA = '001'"), 1);
    EXPECT_EQ(Count("FERIFILI"), 1);
    // Holds the key values of the last entry processed, joined together: "0001" then "25/12/2024".
    EXPECT_EQ(stDadosChave, "000125/12/2024");
}

TEST_P(RefreshTest, ExisteRegistroOutsideTheListIsFalse)
{
    TrdmAtualizaCache m;
    m.Connection().SetConnectionObject(Live().ConnectionObject());
    // TURCAIXA is not in the list, so no lookup happens and the result is false.
    EXPECT_FALSE(m.ExisteRegistro("B", nullptr, "CDFILIAL=0001;", "TURCAIXA"));
    // Tags match ignoring case, and the last pair needs no ";".
    EXPECT_TRUE(m.ExisteRegistro("B", nullptr, "cdfilial=0001;CDCAIXA=001", "CAIXA"));
    EXPECT_EQ(stDadosChave, "0001001");
}

INSTANTIATE_TEST_SUITE_P(Engines, RefreshTest, DbEngines, DbEngineParamName);

TEST(SeparaStringTest, CutsTheTaggedValue)
{
    struct Caso { const char *texto, *tag, *esperado; };
    const Caso casos[] = {
        {"CDFILIAL=0001;CDCAIXA=002;", "CDCAIXA=", "002"},
        {"cdfilial=0001;CDCAIXA=002", "CDFILIAL=", "0001"},
        {"CDFILIAL=0001;CDCAIXA=002", "CDCAIXA=", "002"},  // last pair without ";"
        {"CDFILIAL=0001;", "CDLOJA=", ""},
        {"NMMESA=Terraço;", "NMMESA=", "Terraço"},
    };
    for (const Caso &c : casos) {
        // The preset "lixo" shows that a missing tag overwrites the output with an empty string
        // instead of leaving it as it was.
        QString v = QStringLiteral("lixo");
        SeparaString(QString::fromUtf8(c.texto), QString::fromUtf8(c.tag), v, QStringLiteral(";"));
        EXPECT_EQ(v, QString::fromUtf8(c.esperado)) << c.texto << " / " << c.tag;
    }
}

}  // namespace
