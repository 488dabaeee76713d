// Release of tables and tabs after a paid bill.
#include "tests/sale_persistence/SaleFixture.h"

#include "common/Srv_Zov00000.h"

namespace {

// Fixture over SaleDbTest whose helpers seed accounts, tabs and table groups, all under branch
// '0001' and store '0001', so each test can count what setLimpaMesaComanda leaves behind.
class TableReleaseTest : public SaleDbTest
{
protected:
    // Opens account vendaRest on table mesa and gives it one tab. Passing dsPri stores another
    // tab's DSCOMANDA in DSCOMANDAPRI, which the tests use to mark a tab as joined into that one.
    void Conta(const QString &vendaRest, const QString &mesa, const QString &comanda,
               const QString &ds, const QString &dsPri = {})
    {
        Exec("INSERT INTO VENDAREST (CDFILIAL, NRVENDAREST, CDLOJA, NRMESA) VALUES ('0001', :V, '0001', :M)",
             {{"V", vendaRest}, {"M", mesa}});
        Comanda(vendaRest, comanda, ds, dsPri);
    }
    // Each tab gets exactly one ITCOMANDAVEN row and one ITCOMANDAEST row, both with item
    // '000001'. The row counts of those tables therefore equal the number of tabs whose items
    // survived.
    void Comanda(const QString &vendaRest, const QString &comanda, const QString &ds, const QString &dsPri = {})
    {
        Exec("INSERT INTO COMANDAVEN (CDFILIAL, NRVENDAREST, NRCOMANDA, CDLOJA, DSCOMANDA, DSCOMANDAPRI) "
             "VALUES ('0001', :V, :C, '0001', :D, :P)",
             {{"V", vendaRest}, {"C", comanda}, {"D", ds}, {"P", dsPri}});
        Exec("INSERT INTO ITCOMANDAVEN (CDFILIAL, NRVENDAREST, NRCOMANDA, NRPRODCOMVEN, CDPRODUTO) "
             "VALUES ('0001', :V, :C, '000001', 'P1')",
             {{"V", vendaRest}, {"C", comanda}});
        Exec("INSERT INTO ITCOMANDAEST (CDFILIAL, NRVENDAREST, NRCOMANDA, NRPRODCOMVEN, CDPRODUTO) "
             "VALUES ('0001', :V, :C, '000001', 'P2')",
             {{"V", vendaRest}, {"C", comanda}});
    }
    // Writes the group header first, then one MESAJUNCAO row per table; a table may be listed in
    // more than one group.
    void Grupo(const QString &grupo, const QStringList &mesas)
    {
        Exec("INSERT INTO JUNCAOMESA (CDFILIAL, CDLOJA, NRJUNMESA) VALUES ('0001', '0001', :G)", {{"G", grupo}});
        for (const QString &m : mesas)
            Exec("INSERT INTO MESAJUNCAO (CDFILIAL, CDLOJA, NRJUNMESA, NRMESA) VALUES ('0001', '0001', :G, :M)",
                 {{"G", grupo}, {"M", m}});
    }
    // Sorted by NRCOMANDA as text, so expected lists read in order such as 112, 79, 9.
    QStringList Comandas()
    {
        TADOQuery q(&Live(), TSqlText("SELECT NRCOMANDA FROM COMANDAVEN ORDER BY NRCOMANDA"));
        q.Open();
        QStringList out;
        for (q.First(); !q.Eof(); q.Next())
            out << q.FieldByName("NRCOMANDA").toString();
        return out;
    }
};

TEST_P(TableReleaseTest, TabSystemClearsJoinedTabsAndOnlyTheListedOnes)
{
    // Tab 12 absorbed tabs 13 and 14; tab 112 and 1 are other customers'.
    Conta("V12", "0009", "12", "CARTAO12");
    Conta("V13", "0009", "13", "CARTAO13", "CARTAO12");
    Conta("V14", "0009", "14", "CARTAO14", "CARTAO12");
    Conta("V112", "0009", "112", "CARTAO112");
    Conta("V1", "0009", "1", "CARTAO1");

    // Clearing tab 12 on account V12 must also remove tabs 13 and 14, whose DSCOMANDAPRI is
    // CARTAO12. It must not remove 112, whose number merely contains 12, nor tab 1.
    const TServerResult r = setLimpaMesaComanda("0001", "12", "0001", "V12", "0009", "CMD", "S");
    ASSERT_TRUE(r.IsEmpty()) << r.ErrorText().toStdString();
    EXPECT_EQ(Comandas(), (QStringList{"1", "112"}));
    // One item row per remaining tab: tabs 1 and 112 give 2.
    EXPECT_EQ(Linhas("ITCOMANDAVEN"), 2);
    EXPECT_EQ(Linhas("ITCOMANDAEST"), 2);
    EXPECT_EQ(Linhas("VENDAREST"), 2);
    EXPECT_EQ(Linhas("VENDAREST", "NRVENDAREST IN ('V1', 'V112')"), 2);
}

TEST_P(TableReleaseTest, TabListsMatchWholeNumbers)
{
    for (const char *c : {"7", "9", "12", "112", "79"})
        Conta(QString("V") + c, "0009", c, QString("CARTAO") + c);
    // The underscore-delimited list _7_12_ removes tabs 7 and 12 only. Tabs 79 and 112 stay though
    // they contain those digits, and the empty account number does not stop the removal.
    ASSERT_TRUE(setLimpaMesaComanda("0001", "_7_12_", "0001", "", "0009", "CMD", "S").IsEmpty());
    EXPECT_EQ(Comandas(), (QStringList{"112", "79", "9"}));
    // SeparaComandas drops the empty pieces around the underscores and keeps a value without
    // underscores whole, with its leading zeros. A lone underscore yields nothing.
    EXPECT_EQ(TrdmFuncoesGeral::SeparaComandas("_7_9_"), (QStringList{"7", "9"}));
    EXPECT_EQ(TrdmFuncoesGeral::SeparaComandas("0000000007"), (QStringList{"0000000007"}));
    EXPECT_TRUE(TrdmFuncoesGeral::SeparaComandas("_").isEmpty());
}

TEST_P(TableReleaseTest, RestaurantClearsTheAccountsAndEveryGroupOfTheTable)
{
    // Tables 5, 6 and 7 joined, each with an open account on a table tab;
    // table 5 is also left in an old group with table 9. Table 8 is apart.
    Grupo("J1", {"0005", "0006", "0007"});
    Grupo("J0", {"0005", "0009"});
    Conta("V5", "0005", "0000000051", "RES_0000000051");
    Conta("V6", "0006", "0000000061", "RES_0000000061");
    Conta("V7", "0007", "0000000071", "RES_0000000071");
    Conta("V8", "0008", "0000000081", "RES_0000000081");
    // Giving V7 a closing time makes it a closed account, which the release must keep.
    Exec("UPDATE VENDAREST SET DTHRFECHMESA = :T WHERE NRVENDAREST = 'V7'",
         {{"T", QDateTime(QDate(2026, 3, 10), QTime(9, 0))}});

    // Setting table 6 to D changes every table of its group J1, while table 8, in no group, keeps
    // O.
    ASSERT_TRUE(setStatusMesa("0001", "0001", "0006", "D").IsEmpty());
    EXPECT_EQ(Linhas("MESA", "IDSTMESAAUX = 'D' AND NRMESA IN ('0005', '0006', '0007')"), 3);
    EXPECT_EQ(Linhas("MESA", "IDSTMESAAUX = 'O' AND NRMESA = '0008'"), 1);
    // A table outside any group changes alone, so exactly one table shows R afterwards.
    ASSERT_TRUE(setStatusMesa("0001", "0001", "0008", "R").IsEmpty());
    EXPECT_EQ(Linhas("MESA", "IDSTMESAAUX = 'R'"), 1);

    // Releases tabs 51 and 61 from table 5 under the restaurant system.
    const TServerResult r =
        setLimpaMesaComanda("0001", "_0000000051_0000000061_", "0001", "V5", "0005", "RES", "S");
    ASSERT_TRUE(r.IsEmpty()) << r.ErrorText().toStdString();
    // V7 was already closed, so its account stays; V8 is not in the group.
    EXPECT_EQ(Linhas("VENDAREST"), 2);
    EXPECT_EQ(Linhas("VENDAREST", "NRVENDAREST IN ('V7', 'V8')"), 2);
    EXPECT_EQ(Comandas(), (QStringList{"0000000071", "0000000081"}));
    // Both groups that hold table 5 go, including the old J0 with table 9, so no MESAJUNCAO or
    // JUNCAOMESA rows remain.
    EXPECT_EQ(Linhas("MESAJUNCAO"), 0);
    EXPECT_EQ(Linhas("JUNCAOMESA"), 0);
}

TEST_P(TableReleaseTest, OtherSystemsTouchNothingAndFailuresRollBack)
{
    Conta("V5", "0005", "0000000051", "RES_0000000051");
    // Under the POS system the call succeeds but removes nothing.
    EXPECT_TRUE(setLimpaMesaComanda("0001", "0000000051", "0001", "V5", "0005", "POS", "S").IsEmpty());
    EXPECT_EQ(Linhas("COMANDAVEN"), 1);

    // With its own transaction a failure midway leaves the tabs in place.
    Exec("DROP TABLE JUNCAOMESA");
    const TServerResult r = setLimpaMesaComanda("0001", "0000000051", "0001", "V5", "0005", "RES", "S");
    EXPECT_TRUE(r.IsError());
    EXPECT_EQ(Linhas("COMANDAVEN"), 1);
    EXPECT_EQ(Linhas("VENDAREST"), 1);
    // The failed call must also leave no transaction open on the live connection.
    EXPECT_FALSE(Live().InTransaction());
}

// Runs each test once per engine in DbEngines, named by DbEngineParamName.
INSTANTIATE_TEST_SUITE_P(Engines, TableReleaseTest, DbEngines, DbEngineParamName);

}  // namespace
