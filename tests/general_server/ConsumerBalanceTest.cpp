/*
 * Tests setValidaSaldoCons, which checks a consumer's spending per balance family against
 * balances, daily limits and credit limits. It returns either a packet of loan rows or a refusal
 * raised as an exception. The table of cases runs in one test: the tables are reset before each
 * case, its setup SQL is applied, and the loans are compared as "D|C family amount" lines. Family
 * 001 has the first priority and acts as the lender, and 004 shares priority 002. ConsumerSaleTest
 * then passes a validation's packet to Conclui to check the stored sale and the balances.
 */
#include "common/SalePackets.h"
#include "common/Srv_Zov00000.h"
#include "platform/ClientDataSet.h"
#include "platform/Exceptions.h"
#include "tests/general_server/GeneralFixture.h"
#include "tests/sale_persistence/SaleFixture.h"

#include <QSet>

namespace {

using TLinhas = QList<QPair<QString, double>>;

// One validation scenario. The starting balances are applied first and then the setup SQL; gastos
// is the spending per family. When erro is set, the loans are ignored and the refusal text is
// expected instead.
struct TCaso
{
    const char *nome;
    TLinhas saldos;
    QStringList ajustes;  // run before the check; :HOJE is today
    TLinhas gastos;
    QStringList emprestimos;
    const char *erro = nullptr;  // the refusal expected
};

// Daily limit of 20 for family 001 in branch 0001. Several cases combine it with the 12.5 sale
// recorded today.
const QString kLimite001 = "UPDATE FAMSALDOFILI SET VRCONSDIAFAM = 20 WHERE CDFILIAL = '0001' AND CDFAMILISALD = '001'";
const QString kVendaHoje001 =
    "INSERT INTO EXTRATOCONS (CDCLIENTE, CDCONSUMIDOR, CDFAMILISALD, DTMOVEXTCONS, NRSEQMOVEXT, IDTPMOVEXT, "
    "VRMOVEXTCONS) VALUES ('CLI01', 'CONS01', '001', :HOJE, '001', 'V', 12.5)";
// Turns on the consumer's credit checks (VRMAXCREDCONS and VRLIMCREDCONS). Without it those limits
// have no effect, as CreditChecksNeedTheConsumersSwitch shows.
const QString kVerificaCredito = "UPDATE CONSUMIDOR SET IDVERSALDCON = 'S'";

// Worked examples. When 002 has 4 and spends 10, it borrows 6 from 001; with -2 it borrows only
// the 10 spent. If 001 holds 10 and two families need 6 each, 12 exceeds the reserve and the
// refusal names the second borrower (Bebida). In DailyLimitPassed, 12.5 spent today plus 8 exceeds
// 20, while an internal credit of 5 today brings it to 15.5 and it passes. A credit carrying a
// deposit number is not subtracted. In LenderDailyLimitPassed, 12.5 plus the 5 lent exceeds the
// lender's limit of 15. Refusal amounts use a decimal comma.
const TCaso kCasos[] = {
    {"BalanceCoversTheAmount", {{"001", 20}}, {}, {{"001", 10}}, {}},
    {"ShortBalanceBorrowsTheDifference", {{"001", 50}, {"002", 4}}, {}, {{"002", 10}},
     {"D 001 6.00", "C 002 6.00"}},
    {"NegativeBalanceBorrowsTheWholeAmount", {{"001", 50}, {"002", -2}}, {}, {{"002", 10}},
     {"D 001 10.00", "C 002 10.00"}},
    {"FirstFamilyCannotBorrow", {{"001", 4}, {"002", 100}}, {}, {{"001", 10}}, {}, "ERRO_2001 - Refeição"},
    {"TwoBorrowersShareTheLendersReserve", {{"001", 10}}, {}, {{"002", 6}, {"003", 6}}, {},
     "ERRO_2003 - Bebida"},
    {"TwoBorrowersWithinTheLendersBalance", {{"001", 12}}, {}, {{"002", 6}, {"003", 6}},
     {"D 001 6.00", "C 002 6.00", "D 001 6.00", "C 003 6.00"}},
    {"LendersOwnSpendingIsKept", {{"001", 10}}, {}, {{"001", 5}, {"002", 6}}, {}, "ERRO_2002 - Lanche"},
    {"FamilyAllowedNegativeNeverBorrows", {{"001", 50}},
     {"UPDATE FAMSALDOFILI SET IDSALDNEGFAM = 'S' WHERE CDFILIAL = '0001' AND CDFAMILISALD = '002'"},
     {{"002", 10}}, {}},
    {"ConsumerAllowedNegativeNeverBorrows", {{"001", 50}},
     {"INSERT INTO RALIMENT (CDFILIAL, CDCLIENTE, CDCONSUMIDOR, CDFAMILISALD, IDSALDNEGRAL) "
      "VALUES ('0001', 'CLI01', 'CONS01', '002', 'S')"},
     {{"002", 10}}, {}},
    {"ConsumerRowForbidsWhatTheFamilyAllows", {{"001", 50}},
     {"UPDATE FAMSALDOFILI SET IDSALDNEGFAM = 'S' WHERE CDFILIAL = '0001' AND CDFAMILISALD = '002'",
      "INSERT INTO RALIMENT (CDFILIAL, CDCLIENTE, CDCONSUMIDOR, CDFAMILISALD, IDSALDNEGRAL) "
      "VALUES ('0001', 'CLI01', 'CONS01', '002', 'N')"},
     {{"002", 10}}, {"D 001 10.00", "C 002 10.00"}},
    {"LenderAllowedNegativeLendsBeyondItsBalance", {},
     {"UPDATE FAMSALDOFILI SET IDSALDNEGFAM = 'S' WHERE CDFILIAL = '0001' AND CDFAMILISALD = '001'"},
     {{"002", 10}}, {"D 001 10.00", "C 002 10.00"}},
    {"SamePriorityNeverLends", {{"001", 20}, {"002", 100}}, {}, {{"004", 5}}, {"D 001 5.00", "C 004 5.00"}},
    {"ZeroDailyLimitRestrictsTheFamily", {{"001", 100}},
     {"UPDATE FAMSALDOFILI SET VRCONSDIAFAM = 0 WHERE CDFILIAL = '0001' AND CDFAMILISALD = '001'"},
     {{"001", 1}}, {}, "ERRO_3 001 - Refeição"},
    {"ConsumerLimitReplacesTheFamilys", {{"001", 100}},
     {"UPDATE FAMSALDOFILI SET VRCONSDIAFAM = 0 WHERE CDFILIAL = '0001' AND CDFAMILISALD = '001'",
      "INSERT INTO RALIMENT (CDFILIAL, CDCLIENTE, CDCONSUMIDOR, CDFAMILISALD, VRCONSDIARAL) "
      "VALUES ('0001', 'CLI01', 'CONS01', '001', 30)"},
     {{"001", 1}}, {}},
    {"DailyLimitPassed", {{"001", 100}}, {kLimite001, kVendaHoje001}, {{"001", 8}}, {},
     "ERRO_1 001 - Refeição@@20==12,5@@8"},
    {"TodaysInternalCreditLowersTheSpending", {{"001", 100}},
     {kLimite001, kVendaHoje001,
      "INSERT INTO EXTRATOCONS (CDCLIENTE, CDCONSUMIDOR, CDFAMILISALD, DTMOVEXTCONS, NRSEQMOVEXT, IDTPMOVEXT, "
      "VRMOVEXTCONS) VALUES ('CLI01', 'CONS01', '001', :HOJE, '002', 'C', 5)"},
     {{"001", 8}}, {}},
    {"PurchasedCreditDoesNotLowerTheSpending", {{"001", 100}},
     {kLimite001, kVendaHoje001,
      "INSERT INTO EXTRATOCONS (CDCLIENTE, CDCONSUMIDOR, CDFAMILISALD, DTMOVEXTCONS, NRSEQMOVEXT, IDTPMOVEXT, "
      "VRMOVEXTCONS, NRDEPOSICONS) VALUES ('CLI01', 'CONS01', '001', :HOJE, '002', 'C', 5, '77')"},
     {{"001", 8}}, {}, "ERRO_1 001 - Refeição@@20==12,5@@8"},
    {"LoanAboveTheConsumersMaximum", {{"001", 50}},
     {kVerificaCredito, "UPDATE CONSUMIDOR SET VRMAXCREDCONS = 18",
      "UPDATE FAMSALDOFILI SET VRCONSDIAFAM = 30 WHERE CDFILIAL = '0001' AND CDFAMILISALD = '001'",
      kVendaHoje001},
     {{"002", 6}}, {}, "ERRO_4 001 - Refeição@@30==12,5@@50"},
    {"LoanLeavesTheLenderBelowTheConsumersFloor", {{"001", 50}},
     {kVerificaCredito, "UPDATE CONSUMIDOR SET VRLIMCREDCONS = 45"}, {{"002", 6}}, {},
     "ERRO_5 001 - Refeição@@0==0@@50"},
    {"CreditChecksNeedTheConsumersSwitch", {{"001", 50}},
     {"UPDATE CONSUMIDOR SET VRMAXCREDCONS = 1, VRLIMCREDCONS = 49"}, {{"002", 6}},
     {"D 001 6.00", "C 002 6.00"}},
    {"LenderDailyLimitPassed", {{"001", 50}},
     {"UPDATE FAMSALDOFILI SET VRCONSDIAFAM = 15 WHERE CDFILIAL = '0001' AND CDFAMILISALD = '001'",
      kVendaHoje001},
     {{"002", 5}}, {}, "ERRO_1 001 - Refeição@@15==12,5@@50"},
};

// Validation against branch 0001, till 001 and consumer CONS01 of client CLI01, for the shift
// opened at Abertura().
class ConsumerLoanTest : public GeneralDbTest
{
protected:
    // The loans, or "!" + the refusal text.
    QStringList Valida(const TLinhas &gastos, QByteArray *pacote = nullptr)
    {
        try {
            const TServerResult r = setValidaSaldoCons("0001", "001", "CLI01", "CONS01",
                                                       PacoteGastos(gastos), Abertura());
            EXPECT_TRUE(r.IsPacket());
            if (pacote)
                *pacote = r.AsPacket();
            return LinhasEmprestimo(r.AsPacket());
        } catch (const Exception &e) {
            return {"!" + e.Message()};
        }
    }
};

// The cases share one database. Each one first clears balances, extracts and per-consumer
// overrides, and resets the family and consumer limits, so no case sees another's setup.
TEST_P(ConsumerLoanTest, LoanCases)
{
    for (const TCaso &caso : kCasos) {
        SCOPED_TRACE(caso.nome);
        Exec("DELETE FROM SALDOCONS");
        Exec("DELETE FROM EXTRATOCONS");
        Exec("DELETE FROM RALIMENT");
        // Only branch 0001 is reset. The fixture's branch 0002 row (limit 0, negative allowed)
        // stays, to show that it never affects branch 0001.
        Exec("UPDATE FAMSALDOFILI SET VRCONSDIAFAM = NULL, IDSALDNEGFAM = 'N' WHERE CDFILIAL = '0001'");
        Exec("UPDATE CONSUMIDOR SET IDVERSALDCON = NULL, VRMAXCREDCONS = NULL, VRLIMCREDCONS = NULL");
        for (const auto &s : caso.saldos)
            DefineSaldo(Live(), s.first, s.second);
        for (const QString &sql : caso.ajustes)
            Exec(sql, sql.contains(":HOJE") ? TParams{{"HOJE", Hoje(0, 0, 1)}} : TParams{});
        const QStringList esperado = caso.erro ? QStringList{"!" + QString::fromUtf8(caso.erro)} : caso.emprestimos;
        EXPECT_EQ(Valida(caso.gastos), esperado);
    }
    // Nothing of a validation reaches the database.
    EXPECT_EQ(Count("EXTRATOCONS", "IDTPMOVEXT = 'D'"), 0);
}

// 001 holds 12 and 002 holds 1. Spending 6 in both 002 and 003 borrows 5 and 6, for a total of 11,
// which is within 12. This test checks every column of the loan rows.
TEST_P(ConsumerLoanTest, LoanRowsCarryTheTransferKindBalancesAndDistinctKeys)
{
    DefineSaldo(Live(), "001", 12);
    DefineSaldo(Live(), "002", 1);
    QByteArray pacote;
    ASSERT_EQ(Valida({{"002", 6}, {"003", 6}}, &pacote),
              (QStringList{"D 001 5.00", "C 002 5.00", "D 001 6.00", "C 003 6.00"}));
    TClientDataSet cds;
    cds.SetData(pacote);
    QSet<QString> chaves;
    QDateTime parDebito;
    for (cds.First(); !cds.Eof(); cds.Next()) {
        const QString tipo = cds.FieldByName("IDTPMOVEXT").AsString();
        const QString familia = cds.FieldByName("CDFAMILISALD").AsString();
        const QDateTime quando = cds.FieldByName("DTMOVEXTCONS").AsDateTime();
        // The fixture inserts transfer kinds 020 before 010, so this expectation shows that the
        // lowest code is chosen, not the first row inserted.
        EXPECT_EQ(cds.FieldByName("CDTIPORECE").AsString(), "010");  // first transfer kind by code
        EXPECT_EQ(cds.FieldByName("DSOPEEXTCONS").AsString(),
                  tipo == "D" ? "ZOV - Debito Oper.Interna" : "ZOV - Credito Oper.Interna");
        EXPECT_EQ(cds.FieldByName("CDFILIAL").AsString(), "0001");
        EXPECT_EQ(cds.FieldByName("CDCAIXA").AsString(), "001");
        EXPECT_EQ(cds.FieldByName("DTABERCAIX").AsDateTime(), Abertura());
        EXPECT_EQ(cds.FieldByName("NRSEQVENDA").AsString(), "");
        if (tipo == "D")
            parDebito = quando;
        else
            EXPECT_EQ(quando, parDebito);  // both rows of a loan share the moment
        const double saldo = cds.FieldByName("VRSALDCONEXT").AsFloat();
        // The lender's balance less the loan; the borrower's plus it (1 + 5, 0 + 6).
        EXPECT_DOUBLE_EQ(saldo, familia == "001" ? 12 - cds.FieldByName("VRMOVEXTCONS").AsFloat() : 6.0);
        // Two loans of one second from the same lender must not share a key.
        const QString chave = familia + quando.toString(Qt::ISODate) + cds.FieldByName("NRSEQMOVEXT").AsString();
        EXPECT_FALSE(chaves.contains(chave)) << chave.toStdString();
        chaves.insert(chave);
    }
}

// No spending gives an empty loan packet, not an error.
TEST_P(ConsumerLoanTest, EmptySpendingNeedsNoLoan)
{
    EXPECT_EQ(Valida({}), QStringList());
}

// Every test in the suite runs once per database engine in DbEngines.
INSTANTIATE_TEST_SUITE_P(Engines, ConsumerLoanTest, DbEngines, DbEngineParamName);

// A consumer sale through the sale end: the loan and the sale rows are stored
// and both families' balances evolve.
class ConsumerSaleTest : public SaleDbTest
{
protected:
    // SaleDbTest doesn't seed the consumer, so it is created here. Skipped engines return before
    // touching the database.
    void SetUp() override
    {
        SaleDbTest::SetUp();
        if (IsSkipped())
            return;
        CriaConsumidorComFamilias(Live());
    }
};

// 002 holds 4 and spends 10, so it borrows 6. 001 holds 50, spends 5 and lends 6, ending at 39
// (3900 cents), while 002 ends at 4 + 6 - 10 = 0. Both loan rows are tied to the sale number that
// Conclui returns.
TEST_P(ConsumerSaleTest, LoanAndSaleEvolveBothFamilies)
{
    DefineSaldo(Live(), "001", 50);
    DefineSaldo(Live(), "002", 4);
    const QByteArray gastos = PacoteGastos({{"002", 10}, {"001", 5}});
    const TServerResult validacao = setValidaSaldoCons("0001", "001", "CLI01", "CONS01", gastos, Abertura());
    ASSERT_TRUE(validacao.IsPacket());
    ASSERT_EQ(LinhasEmprestimo(validacao.AsPacket()), (QStringList{"D 001 6.00", "C 002 6.00"}));

    TPacotes p;
    p.venda = PacoteVenda({Item("P1", 1, 10), Item("P2", 1, 5)});
    p.movCaixa = PacoteMovCaixa({Pagamento("9", "E", 15, {{"CDCLIENTE", "CLI01"}, {"CDCONSUMIDOR", "CONS01"},
                                                          {"CDTIPORECE", "009"}})});
    p.familias = gastos;
    p.emprestimos = validacao.AsPacket();
    const TServerResult r = Conclui(p);
    ASSERT_TRUE(r.IsValue()) << r.ErrorText().toStdString();

    EXPECT_EQ(Centavos(Scalar("SELECT VRSALDCONFAM FROM SALDOCONS WHERE CDFAMILISALD = '001'")), 3900);
    EXPECT_EQ(Centavos(Scalar("SELECT VRSALDCONFAM FROM SALDOCONS WHERE CDFAMILISALD = '002'")), 0);
    EXPECT_EQ(Count("EXTRATOCONS", "IDTPMOVEXT IN ('D', 'C') AND NRSEQVENDA = :V", {{"V", r.AsString()}}), 2);

    // The next sale checks against the evolved balances: 002 is empty now.
    const TServerResult segunda =
        setValidaSaldoCons("0001", "001", "CLI01", "CONS01", PacoteGastos({{"002", 1}}), Abertura());
    // With 002 at zero, even one unit of spending is borrowed in full from 001.
    EXPECT_EQ(LinhasEmprestimo(segunda.AsPacket()), (QStringList{"D 001 1.00", "C 002 1.00"}));
}

INSTANTIATE_TEST_SUITE_P(Engines, ConsumerSaleTest, DbEngines, DbEngineParamName);

}  // namespace
