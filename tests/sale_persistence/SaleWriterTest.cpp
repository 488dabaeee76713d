// The end of a sale: what is written, to the cent, and that a failure leaves
// nothing behind.
#include "tests/sale_persistence/SaleFixture.h"

#include "common/SaleMoney.h"
#include "common/Srv_Zov00000.h"
#include "platform/ClientDataSet.h"
#include "runtime/Consiste.h"

#include <functional>

using SalePackets::TValores;

namespace {

// Adds to the shared fixture readers of per-sale values in cents. They are public so that the case
// lambdas, which get the fixture by reference, can call them.
class SaleWriterTest : public SaleDbTest
{
public:
    // Money column of one item of a sale, in cents.
    qint64 ItemCentavos(const QString &coluna, const QString &venda, const QString &item)
    {
        return Centavos(Valor("SELECT " + coluna + " FROM ITEMVENDA WHERE NRSEQVENDA = :V AND NRSEQUITVEND = :I",
                              {{"V", venda}, {"I", item}}));
    }
    qint64 ImpostoCentavos(const QString &venda, const QString &item)
    {
        return Centavos(Valor("SELECT VRIMPOPRODIT FROM ITVENDAIMPOS WHERE NRSEQVENDA = :V AND NRSEQUITVEND = :I",
                              {{"V", venda}, {"I", item}}));
    }
    // Lists the MOVICLIE amounts in cents for one sale and consumer, largest first. An empty
    // consumer matches rows whose CDCONSUMIDOR is NULL or empty, through the COALESCE.
    QList<qint64> MoviClie(const QString &venda, const QString &consumidor)
    {
        TADOQuery q(&Live(), TSqlText("SELECT VRMOVCLI FROM MOVICLIE WHERE NRSEQVENDA = :V "
                                      "AND COALESCE(CDCONSUMIDOR, '') = :C ORDER BY VRMOVCLI DESC"));
        q.Bind("V", venda).Bind("C", consumidor);
        q.Open();
        QList<qint64> out;
        for (q.First(); !q.Eof(); q.Next())
            out << Centavos(q.FieldByName("VRMOVCLI"));
        return out;
    }
};

// One table-driven case: monta fills the packets and closing fields, and confere checks the stored
// rows given Conclui's result.
struct TCaso
{
    const char *nome;
    std::function<void(TPacotes &, TFechamento &)> monta;
    std::function<void(SaleWriterTest &, const TServerResult &)> confere;
};

QString venda(const TServerResult &r) { return r.AsString(); }

TEST_P(SaleWriterTest, EdgeCasesOfTheSaleEnd)
{
    const TValores cliente = {{"CDCLIENTE", "CLI01"}, {"CDCONSUMIDOR", "CONS01"}};
    const std::vector<TCaso> casos = {
        {"three items of 10.00, sale discount 10.00: the last takes the remainder",
         [](TPacotes &p, TFechamento &) {
             // VRDESCOMANDA repeats on every item as the sale-wide discount. 10.00 over three
             // equal items is cut to 3.33 each, and the last takes 10.00 - 6.66 = 3.34.
             const TValores d = {{"VRDESCOMANDA", 10.0}};
             p.venda = PacoteVenda({Item("P1", 1, 10, d), Item("P2", 1, 10, d), Item("P3", 1, 10, d)});
             p.movCaixa = PacoteMovCaixa({Pagamento("1", "E", 20)});
         },
         [](SaleWriterTest &t, const TServerResult &r) {
             const QString v = venda(r);
             EXPECT_EQ(t.ItemCentavos("VRDESITVEND", v, "001"), 333);
             EXPECT_EQ(t.ItemCentavos("VRDESITVEND", v, "002"), 333);
             EXPECT_EQ(t.ItemCentavos("VRDESITVEND", v, "003"), 334);
             // 18% of 10.00 - 3.33 = 1.2006; of 10.00 - 3.34 = 1.1988.
             EXPECT_EQ(t.ImpostoCentavos(v, "001"), 120);
             EXPECT_EQ(t.ImpostoCentavos(v, "003"), 119);
             // Only P1 is listed in PRSUBGRPROD, so only item 001 gets the group G1.
             EXPECT_EQ(t.Valor("SELECT CDGRUPPROD FROM ITEMVENDA WHERE NRSEQVENDA = :V AND NRSEQUITVEND = '001'",
                               {{"V", v}}).toString(), "G1");
             EXPECT_TRUE(t.Valor("SELECT CDGRUPPROD FROM ITEMVENDA WHERE NRSEQVENDA = :V AND NRSEQUITVEND = '002'",
                                 {{"V", v}}).isNull());
         }},
        {"all items free: the whole discount and surcharge go to the last item",
         [](TPacotes &p, TFechamento &) {
             // With every price zero there is no base for shares. All of the 5.00 discount and the
             // 2.00 surcharge must still be written somewhere.
             const TValores d = {{"VRDESCOMANDA", 5.0}, {"VRTXSERVICO", 2.0}};
             p.venda = PacoteVenda({Item("P1", 1, 0, d), Item("P2", 2, 0, d)});
             p.movCaixa = PacoteMovCaixa({Pagamento("1", "E", 0)});
         },
         [](SaleWriterTest &t, const TServerResult &r) {
             const QString v = venda(r);
             EXPECT_EQ(t.ItemCentavos("VRDESITVEND", v, "001"), 0);
             EXPECT_EQ(t.ItemCentavos("VRACRITVEND", v, "001"), 0);
             EXPECT_EQ(t.ItemCentavos("VRDESITVEND", v, "002"), 500);
             EXPECT_EQ(t.ItemCentavos("VRACRITVEND", v, "002"), 200);
         }},
        {"printer model 16: service charge on the header, tax inside the price",
         [](TPacotes &p, TFechamento &f) {
             const TValores d = {{"VRTXSERVICO", 3.0}};
             p.venda = PacoteVenda({Item("P1", 1, 10, d), Item("P2", 1, 10, d), Item("P3", 1, 10, d)});
             p.movCaixa = PacoteMovCaixa({Pagamento("1", "E", 33)});
             f.modelo = 16;
         },
         [](SaleWriterTest &t, const TServerResult &r) {
             const QString v = venda(r);
             // The 3.00 service charge stays on the header as 300 cents, and no item carries a
             // surcharge.
             EXPECT_EQ(Centavos(t.Valor("SELECT VRTXSEVENDA FROM VENDA WHERE NRSEQVENDA = :V", {{"V", v}})), 300);
             for (const char *i : {"001", "002", "003"}) {
                 EXPECT_EQ(t.ItemCentavos("VRACRITVEND", v, i), 0);
                 // (10.00 + 1.00) / 118 * 18 = 1.6779
                 EXPECT_EQ(t.ImpostoCentavos(v, i), 167);
             }
         }},
        {"two account payments of 30.00 and 20.00, client share 10.00",
         [cliente](TPacotes &p, TFechamento &) {
             // VRUNITVENDCL sets a 10.00 client share. The test expects 5.00 off each account
             // payment (30 to 25, 20 to 15) and one 10.00 row with no consumer.
             p.venda = PacoteVenda({Item("P1", 1, 50, {{"VRUNITVENDCL", 10.0}})});
             p.movCaixa = PacoteMovCaixa({Pagamento("A", "T", 30, cliente + TValores{{"NRORDTROCO", "001"}}),
                                          Pagamento("A", "T", 20, cliente + TValores{{"NRORDTROCO", "002"}})});
         },
         [](SaleWriterTest &t, const TServerResult &r) {
             const QString v = venda(r);
             EXPECT_EQ(t.MoviClie(v, "CONS01"), (QList<qint64>{2500, 1500}));
             EXPECT_EQ(t.MoviClie(v, ""), (QList<qint64>{1000}));
             EXPECT_EQ(t.Valor("SELECT IDVENDEBCONS FROM VENDA WHERE NRSEQVENDA = :V", {{"V", v}}).toString(), "S");
             EXPECT_EQ(t.Valor("SELECT CDCONSUMIDOR FROM VENDA WHERE NRSEQVENDA = :V", {{"V", v}}).toString(),
                       "CONS01");
         }},
        {"account payment beside cash: the client share comes off the account payment only",
         [cliente](TPacotes &p, TFechamento &) {
             // Only the account payment gives up the share: 30.00 - 10.00 = 20.00 for the
             // consumer. The cash payment writes no MOVICLIE row.
             p.venda = PacoteVenda({Item("P1", 1, 50, {{"VRUNITVENDCL", 10.0}})});
             p.movCaixa = PacoteMovCaixa({Pagamento("A", "T", 30, cliente + TValores{{"NRORDTROCO", "001"}}),
                                          Pagamento("1", "E", 20, {{"NRORDTROCO", "002"}})});
         },
         [](SaleWriterTest &t, const TServerResult &r) {
             const QString v = venda(r);
             EXPECT_EQ(t.MoviClie(v, "CONS01"), (QList<qint64>{2000}));
             EXPECT_EQ(t.MoviClie(v, ""), (QList<qint64>{1000}));
         }},
        {"class 7 withdrawal without a receipt number: no document",
         [](TPacotes &p, TFechamento &f) {
             p.venda = PacoteVenda({Item("P1", 1, 10)});
             p.movCaixa = PacoteMovCaixa({Pagamento("7", "S", 10)});
             // An empty receipt number means no fiscal document is made for the withdrawal.
             f.cupom.clear();
         },
         [](SaleWriterTest &t, const TServerResult &r) {
             EXPECT_EQ(t.Linhas("DOCNFISCECF"), 0);
             EXPECT_EQ(t.Valor("SELECT COALESCE(NRSEQCAIXADOCNF, '') FROM MOVCAIXA WHERE NRSEQVENDA = :V",
                               {{"V", venda(r)}}).toString(), "");
         }},
        {"class 7 withdrawal with a receipt number: one document, linked",
         [](TPacotes &p, TFechamento &) {
             p.venda = PacoteVenda({Item("P1", 1, 10)});
             p.movCaixa = PacoteMovCaixa({Pagamento("7", "S", 10)});
         },
         [](SaleWriterTest &t, const TServerResult &r) {
             // The document number 000124 is one more than the fixture's default receipt 000123.
             // The movement points to it through the default serie BE0101 and the document's
             // sequence.
             EXPECT_EQ(t.Linhas("DOCNFISCECF", "NRCOODOCNFIS = '000124' AND IDTPDENOMDOCNF = 'CN'"), 1);
             EXPECT_EQ(t.Linhas("MOVCAIXA", "NRSEQVENDA = :V AND NRSERCAIXADOCNF = 'BE0101' AND "
                                           "NRSEQCAIXADOCNF = (SELECT NRSEQECFDOCNF FROM DOCNFISCECF)",
                               {{"V", venda(r)}}),
                       1);
         }},
        {"a second cheque without a deposit date after one with a date",
         [](TPacotes &p, TFechamento &) {
             // The second cheque has no deposit date. It must be stored as NULL and not take the
             // first cheque's date.
             p.venda = PacoteVenda({Item("P1", 1, 100)});
             p.movCaixa = PacoteMovCaixa(
                 {Pagamento("2", "E", 60, {{"NRORDTROCO", "001"}, {"NRCHEQUEVEND", "111111"},
                                           {"DTDEPCHEQVEN", QDateTime(QDate(2026, 4, 1), QTime(0, 0))}}),
                  Pagamento("2", "E", 40, {{"NRORDTROCO", "002"}, {"NRCHEQUEVEND", "222222"}})});
         },
         [](SaleWriterTest &t, const TServerResult &r) {
             EXPECT_EQ(t.Linhas("MOVCAIXA", "NRSEQVENDA = :V AND NRCHEQUEVEND = '111111' AND DTDEPCHEQVEN IS NOT NULL",
                               {{"V", venda(r)}}), 1);
             EXPECT_EQ(t.Linhas("MOVCAIXA", "NRSEQVENDA = :V AND NRCHEQUEVEND = '222222' AND DTDEPCHEQVEN IS NULL",
                               {{"V", venda(r)}}), 1);
             // Consecutive movement numbers.
             const qint64 a = t.Valor("SELECT NRSEQUMOVI FROM MOVCAIXA WHERE NRCHEQUEVEND = '111111'").toLongLong();
             const qint64 b = t.Valor("SELECT NRSEQUMOVI FROM MOVCAIXA WHERE NRCHEQUEVEND = '222222'").toLongLong();
             EXPECT_EQ(b, a + 1);
         }},
        {"an empty item packet writes nothing and still frees the table",
         [](TPacotes &p, TFechamento &f) {
             // Table 0005 is set with system RES, so the release runs even though no sale header
             // is written.
             p.venda = PacoteVenda({});
             p.movCaixa = PacoteMovCaixa({});
             f.mesa = "0005";
             f.sistema = "RES";
             f.vendaRest = "V0";
         },
         [](SaleWriterTest &t, const TServerResult &r) {
             EXPECT_TRUE(r.IsEmpty());
             EXPECT_EQ(t.Linhas("VENDA", "NRMESA = '0005'"), 0);
             EXPECT_EQ(t.Linhas("MESA", "NRMESA = '0005' AND IDSTMESAAUX = 'D'"), 1);
         }},
    };
    for (const TCaso &c : casos) {
        SCOPED_TRACE(c.nome);
        // The cases share one database. Documents are cleared so the single-DOCNFISCECF checks
        // hold, and other tables are filtered by sale number instead.
        Exec("DELETE FROM DOCNFISCECF");
        TPacotes p;
        TFechamento f;
        c.monta(p, f);
        const TServerResult r = Conclui(p, f);
        ASSERT_FALSE(r.IsError()) << r.ErrorText().toStdString();
        // An empty result means nothing was stored. Otherwise it is the sale number, always 10
        // characters.
        if (!r.IsEmpty()) {
            ASSERT_EQ(r.AsString().size(), 10);
        }
        c.confere(*this, r);
    }
}

TEST_P(SaleWriterTest, TableSaleIsStoredWholeAndItsTableAndTabCleared)
{
    // Seeds a restaurant sale V5 on table 0005 with one tab and one line each in ITCOMANDAVEN and
    // ITCOMANDAEST. The sale must delete all of them.
    Exec("INSERT INTO VENDAREST (CDFILIAL, NRVENDAREST, CDLOJA, NRMESA) VALUES ('0001', 'V5', '0001', '0005')");
    Exec("INSERT INTO COMANDAVEN (CDFILIAL, NRVENDAREST, NRCOMANDA, CDLOJA, DSCOMANDA) "
         "VALUES ('0001', 'V5', '0000000031', '0001', 'RES_0000000031')");
    Exec("INSERT INTO ITCOMANDAVEN (CDFILIAL, NRVENDAREST, NRCOMANDA, NRPRODCOMVEN, CDPRODUTO) "
         "VALUES ('0001', 'V5', '0000000031', '000001', 'P4')");
    Exec("INSERT INTO ITCOMANDAEST (CDFILIAL, NRVENDAREST, NRCOMANDA, NRPRODCOMVEN, CDPRODUTO) "
         "VALUES ('0001', 'V5', '0000000031', '000001', 'P2')");

    TClientDataSet est;
    SalePackets::CriaItComandaEst(est);
    SalePackets::AddRow(est, {{"CDFILIAL", "0001"}, {"CDPRODUTO", "P2"}, {"QTPROCOMEST", 2.0},
                              {"NRPRODCOMVEN", "000001"}, {"VRPRECCOMEST", 4.5},
                              {"NRCOMANDA", "0000000031"}, {"VRDESITCOMEST", 0.0}});
    SalePackets::AddRow(est, {{"CDFILIAL", "0001"}, {"CDPRODUTO", "P3"}, {"QTPROCOMEST", 1.0},
                              {"NRPRODCOMVEN", "000001"}, {"VRPRECCOMEST", 1.0},
                              {"NRCOMANDA", "0000000031"}, {"VRDESITCOMEST", 0.0}});
    // Tab fields copied to both items. The second item overrides NRPRODCOMVEN with 000002, which
    // has no components.
    const TValores tab = {{"NRCOMANDA", "0000000031"}, {"NRPRODCOMVEN", "000001"},
                          {"NRVENDAREST", "V5"}, {"NRPESMESAVEN", "3"}};
    TPacotes p;
    p.venda = PacoteVenda({Item("P4", 1, 10, tab),
                           Item("P1", 2, 5, tab + TValores{{"NRPRODCOMVEN", "000002"}})});
    p.movCaixa = PacoteMovCaixa({Pagamento("1", "E", 20)});
    p.cancelados = PacoteCancelados({{{"CDFILIAL", "0001"}, {"CDPRODUTO", "P1"}, {"QTPRODCOMVEN", 1.0},
                                      {"VRPRECCOMVEN", 5.0}, {"VRDESCCOMVEN", 0.0}}});
    p.componentes = est.Data();
    TFechamento f;
    f.mesa = "0005";
    f.sistema = "RES";
    // The tab number is wrapped in underscores here, but the header is checked for the bare
    // 0000000031.
    f.comanda = "_0000000031_";
    f.vendaRest = "V5";
    const TServerResult r = Conclui(p, f);
    ASSERT_TRUE(r.IsValue()) << r.ErrorText().toStdString();
    const QString v = r.AsString();

    // The header takes its people count '3' from the items' NRPESMESAVEN and its status 'O' for a
    // table sale.
    EXPECT_EQ(Count("VENDA", "NRSEQVENDA = :V AND NRPESMESAVENDA = '3' AND NRMESA = '0005' "
                             "AND NRCOMANDAVND = '0000000031' "
                             "AND CDCLIENTE = 'CLIPADRAO' AND CDCCUSCLIE = 'CC01' AND IDSITUVENDA = 'O'",
                    {{"V", v}}), 1);
    EXPECT_EQ(Count("ITEMVENDA", "NRSEQVENDA = :V", {{"V", v}}), 2);
    EXPECT_EQ(Count("ITVENDAIMPOS", "NRSEQVENDA = :V", {{"V", v}}), 2);
    EXPECT_EQ(Count("ITVENDACAN", "NRSEQVENDA = :V AND NRSEQITVENDC = '001'", {{"V", v}}), 1);
    // Components of the first item only, each once.
    EXPECT_EQ(Count("ITEMVENDAEST", "NRSEQVENDA = :V AND NRSEQUITVEND = '001'", {{"V", v}}), 2);
    EXPECT_EQ(Count("ITEMVENDAEST", "NRSEQVENDA = :V AND NRSEQUITVEND = '002'", {{"V", v}}), 0);
    EXPECT_EQ(Count("MOVCAIXA", "NRSEQVENDA = :V", {{"V", v}}), 1);
    EXPECT_EQ(Count("MESA", "NRMESA = '0005' AND IDSTMESAAUX = 'D'"), 1);
    EXPECT_EQ(Count("VENDAREST"), 0);
    EXPECT_EQ(Count("COMANDAVEN") + Count("ITCOMANDAVEN") + Count("ITCOMANDAEST"), 0);
}

TEST_P(SaleWriterTest, ItemsAreReadByAccountAndPaymentsByChangeOrder)
{
    TPacotes p;
    // The smaller account comes first and gives the header, whatever the packet order.
    p.venda = PacoteVenda({Item("P2", 1, 7, {{"NRVENDAREST", "0000000020"}, {"CDVENDEDOR", "0002"}}),
                           Item("P1", 1, 3, {{"NRVENDAREST", "0000000010"}, {"CDVENDEDOR", "0001"}})});
    // The payment with an empty change order must get the lower movement number, even though it
    // comes second in the packet.
    p.movCaixa = PacoteMovCaixa({Pagamento("1", "E", 6, {{"NRORDTROCO", "001"}, {"CDTIPORECE", "001"}}),
                                 Pagamento("1", "E", 4, {{"NRORDTROCO", ""}, {"CDTIPORECE", "002"}})});
    const TServerResult r = Conclui(p);
    ASSERT_TRUE(r.IsValue()) << r.ErrorText().toStdString();
    const TParams v = {{"V", r.AsString()}};
    EXPECT_EQ(Valor("SELECT CDVENDEDOR FROM VENDA WHERE NRSEQVENDA = :V", v).toString(), "0001");
    EXPECT_EQ(Valor("SELECT CDPRODUTO FROM ITEMVENDA WHERE NRSEQVENDA = :V AND NRSEQUITVEND = '001'", v)
                  .toString(), "P1");
    const qint64 vazio = Valor("SELECT NRSEQUMOVI FROM MOVCAIXA WHERE NRSEQVENDA = :V AND CDTIPORECE = '002'", v)
                             .toLongLong();
    const qint64 primeiro = Valor("SELECT NRSEQUMOVI FROM MOVCAIXA WHERE NRSEQVENDA = :V AND CDTIPORECE = '001'", v)
                                .toLongLong();
    EXPECT_EQ(primeiro, vazio + 1);
}

TEST_P(SaleWriterTest, CounterComponentsAreSummedPerProduct)
{
    TClientDataSet comb;
    SalePackets::CriaItPromoComb(comb);
    // Two P2 rows under NRSEQ 001, of quantity 1 and 2 with 0.50 discount each, must become one
    // row of quantity 3 and discount 1.00.
    for (double qt : {1.0, 2.0})
        SalePackets::AddRow(comb, {{"CDPRODUTO", "P2"}, {"NRSEQ", "001"}, {"VRUNVENDAEST", 3.0},
                                   {"QTPRODVEND", qt}, {"VRDESITVENDAEST", 0.5}});
    // NRSEQ 002 matches no sold item, so P3 gives no row, and the total count stays 1.
    SalePackets::AddRow(comb, {{"CDPRODUTO", "P3"}, {"NRSEQ", "002"}, {"VRUNVENDAEST", 1.0},
                               {"QTPRODVEND", 1.0}, {"VRDESITVENDAEST", 0.0}});
    TPacotes p;
    p.venda = PacoteVenda({Item("P1", 1, 10, {{"NRSEQ", "001"}}), Item("P4", 1, 10, {{"NRSEQ", "003"}})});
    p.movCaixa = PacoteMovCaixa({Pagamento("1", "E", 20)});
    p.componentes = comb.Data();
    const TServerResult r = Conclui(p);
    ASSERT_TRUE(r.IsValue()) << r.ErrorText().toStdString();
    EXPECT_EQ(Count("ITEMVENDAEST"), 1);
    EXPECT_EQ(Count("ITEMVENDAEST", "NRSEQUITVEND = '001' AND CDPRODUTO = 'P2' AND QTITVENDAEST = 3 "
                                    "AND VRDESITVENDAEST = 1"), 1);
}

TEST_P(SaleWriterTest, BalanceFamiliesAndLoansGoToTheStatement)
{
    ChamadasProcedimentos().clear();
    Exec("INSERT INTO FAMSALDOFILI (CDFILIAL, CDFAMILISALD) VALUES ('0001', '001')");
    Exec("INSERT INTO FAMSALDOFILI (CDFILIAL, CDFAMILISALD) VALUES ('0001', '002')");
    TClientDataSet fam, emp;
    SalePackets::CriaFamiliaSaldo(fam);
    SalePackets::AddFamiliaSaldo(fam, "001", 7.5);
    SalePackets::AddFamiliaSaldo(fam, "002", 2.0);
    SalePackets::AddFamiliaSaldo(fam, "002", -2.0);  // back to zero: no row
    SalePackets::CriaEmprestimoFam(emp);
    const QDateTime quando(QDate(2026, 3, 10), QTime(12, 0, 0));
    // A debit on family 002 and a credit on family 001, each of 1.999999. Both are also tied to
    // the sale number, since the count at 964 includes them.
    for (const char *tipo : {"D", "C"})
        SalePackets::AddRow(emp, {{"CDCLIENTE", "CLI01"}, {"CDCONSUMIDOR", "CONS01"},
                                  {"CDFAMILISALD", QString(tipo) == "D" ? "002" : "001"},
                                  {"DTMOVEXTCONS", quando}, {"NRSEQMOVEXT", "001"},
                                  {"IDTPMOVEXT", tipo}, {"VRMOVEXTCONS", 1.999999},
                                  {"VRSALDCONEXT", 0.0}, {"CDFILIAL", "0001"}, {"CDCAIXA", "001"}});
    TPacotes p;
    p.venda = PacoteVenda({Item("P1", 1, 7.5)});
    p.movCaixa = PacoteMovCaixa({Pagamento("9", "E", 7.5, {{"CDCLIENTE", "CLI01"}, {"CDCONSUMIDOR", "CONS01"},
                                                           {"CDTIPORECE", "009"}})});
    p.familias = fam.Data();
    p.emprestimos = emp.Data();
    const TServerResult r = Conclui(p);
    ASSERT_TRUE(r.IsValue()) << r.ErrorText().toStdString();
    // Three rows: the sale on family 001 and the two loans. Family 002 nets to zero and adds no
    // sale row.
    EXPECT_EQ(Count("EXTRATOCONS", "NRSEQVENDA = :V", {{"V", r.AsString()}}), 3);
    EXPECT_EQ(Count("EXTRATOCONS", "IDTPMOVEXT = 'V' AND CDFAMILISALD = '001' AND VRMOVEXTCONS = 7.5 "
                                   "AND VRSALDCONEXT = -7.5 AND CDTIPORECE = '009' AND NRSEQMOVEXT = '001' "
                                   "AND DSOPEEXTCONS = 'ZOV - Venda Caixa 001'"), 1);
    // 1.999999 holds 2.00 just below its decimal form.
    EXPECT_EQ(Count("EXTRATOCONS", "IDTPMOVEXT IN ('D', 'C') AND VRMOVEXTCONS = 2"), 2);
    if (ProcedimentosSubstitutos()) {
        // Each family of the branch re-evolved after the loans and after the sale rows.
        const QStringList esperado = {"ATUALIZA_SALDO_CONS_FKB CONS01 001", "ATUALIZA_SALDO_CONS_FKB CONS01 002"};
        // The same two families, in order, once after the loans and once after the sale rows.
        EXPECT_EQ(ChamadasProcedimentos(), esperado + esperado);
    }
}

TEST_P(SaleWriterTest, AFailureAtAnyStatementLeavesNoRowAndKeepsTheNumbersUsed)
{
    // A first sale that succeeds. Its single rows are the baseline the failing calls must not
    // change.
    TPacotes boa;
    boa.venda = PacoteVenda({Item("P1", 1, 10)});
    boa.movCaixa = PacoteMovCaixa({Pagamento("1", "E", 10)});
    const TServerResult primeira = Conclui(boa);
    ASSERT_TRUE(primeira.IsValue());

    // The document number is made from the receipt number, which fails
    // after the header, items and first rows were written.
    TPacotes ruim = boa;
    // The class 7 payment needs a fiscal document. Receipt 'ABC' cannot give its number, so the
    // call fails after earlier writes. Every table stays at the first sale's rows, and table 0006
    // stays 'O'.
    ruim.movCaixa = PacoteMovCaixa({Pagamento("1", "E", 5, {{"NRORDTROCO", "001"}}),
                                    Pagamento("7", "S", 5, {{"NRORDTROCO", "002"}})});
    TFechamento f;
    f.cupom = "ABC";
    f.mesa = "0006";
    const TServerResult falha = Conclui(ruim, f);
    ASSERT_TRUE(falha.IsError());
    EXPECT_EQ(Count("VENDA"), 1);
    EXPECT_EQ(Count("ITEMVENDA"), 1);
    EXPECT_EQ(Count("ITVENDAIMPOS"), 1);
    EXPECT_EQ(Count("MOVCAIXA"), 1);
    EXPECT_EQ(Count("MESA", "NRMESA = '0006' AND IDSTMESAAUX = 'O'"), 1);

    // A table sale whose items lack the people count fails at the field.
    TClientDataSet semPessoas;
    // Every field of the sale packet except NRPESMESAVEN.
    for (const TFieldDef &d : [] { TFieldDefs defs; SalePackets::DefineVenda(defs); return defs.Items(); }())
        if (d.Name != "NRPESMESAVEN")
            semPessoas.FieldDefs().Add(d.Name, d.DataType, d.Size);
    semPessoas.CreateDataSet();
    // NRCOMANDA makes this a table sale, which needs the people count the packet lacks.
    SalePackets::AddRow(semPessoas, Item("P1", 1, 10, {{"NRCOMANDA", "0000000031"}}));
    TPacotes semCampo = boa;
    semCampo.venda = semPessoas.Data();
    EXPECT_TRUE(Conclui(semCampo, f).IsError());

    // A failing table release takes the stored sale with it.
    Exec("DROP TABLE MESAJUNCAO");
    // With MESAJUNCAO dropped, the table release fails and takes the sale written before it down
    // too.
    EXPECT_TRUE(Conclui(boa, f).IsError());
    EXPECT_EQ(Count("VENDA"), 1);
    EXPECT_EQ(Count("ITEMVENDA"), 1);

    // The rolled-back sales kept their numbers.
    f = {};
    // Default closing fields with no table, so the dropped table is not reached. Each failed call
    // used up a sale number, so this one is more than one past the first.
    const TServerResult ultima = Conclui(boa, f);
    ASSERT_TRUE(ultima.IsValue());
    EXPECT_GT(ultima.AsString().toLongLong(), primeira.AsString().toLongLong() + 1);
    EXPECT_EQ(Count("VENDA"), 2);
}

TEST(SaleWriterTrunc2, ExamplesAndTheExactFormAgreeWithTheSharedHelper)
{
    // Values are cut toward zero to cents, except those a hair below a cent, which count as that
    // cent: 2.3399999 gives 234 and 0.1 + 0.2 gives 30, while 1.0049999 gives 100.
    const struct { double v; qint64 cents; } exemplos[] = {
        {2.349, 234}, {2.3399999, 234}, {-1.005, -100}, {0.0009, 0}, {12, 1200},
        {0.1 + 0.2, 30}, {-2.3399999, -234}, {1.0049999, 100}, {19.99, 1999},
    };
    for (const auto &e : exemplos) {
        SCOPED_TRACE(e.v);
        // The double helper and the exact form must agree on every example.
        EXPECT_EQ(std::llround(TrdmFuncoesGeral::Trunc2(e.v) * 100), e.cents);
        EXPECT_EQ(TValorExato::FromDouble(e.v).Trunc2().Cents(), e.cents);
    }
    // The exact form of a quotient: 10 x 10 / 30 = 3.333... and 2 / 3 x 3 = 2.
    EXPECT_EQ((TValorExato(10) * TValorExato(10) / TValorExato(30)).Trunc2().Cents(), 333);
    EXPECT_EQ((TValorExato(2) / TValorExato(3) * TValorExato(3)).Trunc2().Cents(), 200);
    // Over many values the exact cut and the shared helper agree.
    quint32 x = 12345;
    for (int i = 0; i < 20000; ++i) {
        x = x * 1103515245u + 12345u;
        const double v = double(qint64(x % 2000000) - 1000000) / (1 + x % 997);
        ASSERT_EQ(TValorExato::FromDouble(v).Trunc2().Cents(), Trunc2Cents(v)) << v;
    }
}

// Each writer test runs once for every engine in DbEngines.
INSTANTIATE_TEST_SUITE_P(Engines, SaleWriterTest, DbEngines, DbEngineParamName);

}  // namespace
