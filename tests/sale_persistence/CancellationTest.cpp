// Cancelled receipts and sales are still recorded, so the books show every
// receipt that was opened.
#include "tests/sale_persistence/SaleFixture.h"

#include "common/Srv_Zov00000.h"
#include "platform/ClientDataSet.h"

using SalePackets::TValores;

namespace {

// Adds to the shared sale fixture a builder for recovered sale-screen packets and readers of
// per-item money values in cents.
class CancellationTest : public SaleDbTest
{
protected:
    // The recovered lines of an interrupted sale: the sale screen's item set,
    // whose sale-wide values are held as text.
    static QByteArray Recuperados(const QList<TValores> &linhas)
    {
        TClientDataSet cds;
        auto &d = cds.FieldDefs();
        // The sale-wide discount and service charge are 20-character text fields, so the writer
        // has to parse them, empty strings included.
        for (const char *f : {"CDFILIAL", "CDVENDEDOR", "CDOPERADOR", "CDLOJA", "CDLOJAIT", "CDPRODUTO",
                              "CDPRODPROMOCAO", "CDORDALIQIMPR", "VRDESCOMANDA", "VRTXSERVICO"})
            d.Add(f, ftString, 20);
        for (const char *f : {"QTPRODCOMVEN", "VRPRECCOMVEN", "VRDESCCOMVEN", "VRALIQIMPR", "VRUNITVENCLC"})
            d.Add(f, ftFloat);
        d.Add("DTINCLUSAO", ftDateTime);
        cds.CreateDataSet();
        // An empty list still gives a packet with every field defined and no rows, which is how
        // the tests pass "nothing".
        for (const TValores &l : linhas)
            SalePackets::AddRow(cds, l);
        return cds.Data();
    }
    // Each line has quantity 1, no item discount and an 18% rate. Its inclusion time of 11:00 is
    // the one later read back as the sale time.
    static TValores Linha(const QString &produto, double preco, const QString &desconto,
                          const QString &servico)
    {
        return {{"CDFILIAL", "0001"}, {"CDVENDEDOR", "0007"}, {"CDOPERADOR", "000000000001"},
                {"CDLOJA", "0001"}, {"CDLOJAIT", "0001"}, {"CDPRODUTO", produto},
                {"QTPRODCOMVEN", 1.0}, {"VRPRECCOMVEN", preco}, {"VRDESCCOMVEN", 0.0},
                {"VRALIQIMPR", 18.0}, {"VRDESCOMANDA", desconto}, {"VRTXSERVICO", servico},
                {"DTINCLUSAO", QDateTime(QDate(2026, 3, 10), QTime(11, 0, 0))}};
    }
    // coluna is pasted into the SQL text, so only fixed column names are passed here. The value is
    // rounded to whole cents.
    qint64 ItemCentavos(const QString &coluna, const QString &venda, const QString &item)
    {
        return Centavos(Valor("SELECT " + coluna + " FROM ITEMVENDA WHERE NRSEQVENDA = :V AND NRSEQUITVEND = :I",
                              {{"V", venda}, {"I", item}}));
    }
    qint64 Imposto(const QString &venda, const QString &item)
    {
        return Centavos(Valor("SELECT VRIMPOPRODIT FROM ITVENDAIMPOS WHERE NRSEQVENDA = :V AND NRSEQUITVEND = :I",
                              {{"V", venda}, {"I", item}}));
    }
};

TEST_P(CancellationTest, CancelledSaleKeepsItsSoldAndCancelledLines)
{
    // Two sold lines go to ITEMVENDA and the cancelled one to ITVENDACAN, under a single header
    // marked 'C'. That header takes the default client and cost centre from the PARAVEND row
    // seeded by the fixture.
    const QByteArray vendidos = PacoteVenda({Item("P1", 1, 10), Item("P2", 2, 3.5)});
    const QByteArray cancelados = PacoteCancelados(
        {{{"CDFILIAL", "0001"}, {"CDPRODUTO", "P3"}, {"QTPRODCOMVEN", 1.0}, {"VRPRECCOMVEN", 4.0},
          {"VRDESCCOMVEN", 0.0}, {"VRALIQIMPRIC", 18.0}, {"CDORDALIQIMPRIC", "01"}}});
    const TServerResult r = setCancelaVendas(vendidos, cancelados, "001", Abertura(), "01", "000200",
                                             "0002", "", "");
    ASSERT_TRUE(r.IsValue()) << r.ErrorText().toStdString();
    const TParams v = {{"V", r.AsString()}};
    EXPECT_EQ(Linhas("VENDA", "NRSEQVENDA = :V AND IDSITUVENDA = 'C' AND CDCLIENTE = 'CLIPADRAO' "
                              "AND CDCCUSCLIE = 'CC01' AND NRCUPOMFIS = '000200' AND CDCONSUMIDOR IS NULL", v), 1);
    EXPECT_EQ(Linhas("ITEMVENDA", "NRSEQVENDA = :V", v), 2);
    EXPECT_EQ(Linhas("ITVENDACAN", "NRSEQVENDA = :V AND CDPRODUTO = 'P3' AND VRALIQIMPRIC = 18", v), 1);
    // A cancelled sale writes its items but no tax rows for them.
    EXPECT_EQ(Linhas("ITVENDAIMPOS"), 0);
}

TEST_P(CancellationTest, CancelledLinesAloneAreStillRecorded)
{
    const QByteArray cancelados = PacoteCancelados(
        {{{"CDFILIAL", "0001"}, {"CDPRODUTO", "P3"}, {"QTPRODCOMVEN", 1.0}, {"VRPRECCOMVEN", 4.0},
          {"VRDESCCOMVEN", 0.0}, {"CDOPERADOR", "000000000001"}}});
    // An empty sold packet with one cancelled line still makes a cancelled header. Its operator
    // comes from the cancelled line.
    const TServerResult r = setCancelaVendas(PacoteVenda({}), cancelados, "001", Abertura(), "01",
                                             "000201", "0003", "", "");
    ASSERT_TRUE(r.IsValue()) << r.ErrorText().toStdString();
    EXPECT_EQ(Linhas("VENDA", "IDSITUVENDA = 'C' AND CDOPERADOR = '000000000001'"), 1);
    EXPECT_EQ(Linhas("ITVENDACAN"), 1);
    EXPECT_EQ(Linhas("ITEMVENDA"), 0);

    // With both packets empty the result is empty and no new header is written, so the count stays
    // at 1.
    EXPECT_TRUE(setCancelaVendas(PacoteVenda({}), PacoteCancelados({}), "001", Abertura(), "01", "",
                                 "", "", "").IsEmpty());
    EXPECT_EQ(Linhas("VENDA"), 1);
}

TEST_P(CancellationTest, InterruptedReceiptSpreadsServiceChargeAndCutsTheShiftToSeconds)
{
    // The 750 ms in the opening time are there to show that the stored shift opening is cut to
    // whole seconds.
    const QDateTime abertura(QDate(2026, 3, 10), QTime(8, 15, 30, 750));
    // Service charge 10.00, no tab discount text: surcharge shares of 5.00.
    const QByteArray vendidos = Recuperados({Linha("P1", 15, "", "10"), Linha("P2", 15, "", "10")});
    const TServerResult r = setCancelaCupom(vendidos, Recuperados({}), "001", abertura, "01", "000300",
                                            "0004", "0005");
    ASSERT_TRUE(r.IsValue()) << r.ErrorText().toStdString();
    const QString v = r.AsString();
    // Each item is 15.00 of the 30.00 total, so each takes half of the 10.00 service charge: 500
    // cents.
    EXPECT_EQ(ItemCentavos("VRACRITVEND", v, "001"), 500);
    EXPECT_EQ(ItemCentavos("VRACRITVEND", v, "002"), 500);
    EXPECT_EQ(ItemCentavos("VRDESITVEND", v, "001"), 0);
    // 18% of 15.00 + 5.00
    EXPECT_EQ(Imposto(v, "001"), 360);
    EXPECT_EQ(Valor("SELECT DTABERTUR FROM VENDA WHERE NRSEQVENDA = :V", {{"V", v}}).toDateTime(),
              QDateTime(QDate(2026, 3, 10), QTime(8, 15, 30)));
    EXPECT_EQ(Valor("SELECT DTVENDA FROM VENDA WHERE NRSEQVENDA = :V", {{"V", v}}).toDateTime(),
              QDateTime(QDate(2026, 3, 10), QTime(11, 0, 0)));
    // The service charge was spread over the items, so the header's own service field holds zero.
    EXPECT_EQ(Centavos(Valor("SELECT VRTXSEVENDA FROM VENDA WHERE NRSEQVENDA = :V", {{"V", v}})), 0);
}

TEST_P(CancellationTest, InterruptedReceiptSurvivesFreeItemsAndEmptyTexts)
{
    // Discount 3.00 with an empty service text; three items of 10.00.
    TServerResult r = setCancelaCupom(
        Recuperados({Linha("P1", 10, "3", ""), Linha("P2", 10, "3", ""), Linha("P3", 10, "3", "")}),
        Recuperados({}), "001", Abertura(), "01", "000301", "0005", "");
    ASSERT_TRUE(r.IsValue()) << r.ErrorText().toStdString();
    // 3.00 over three items of 10.00 gives 1.00 each, the last included. The empty service text
    // gives no surcharge.
    EXPECT_EQ(ItemCentavos("VRDESITVEND", r.AsString(), "003"), 100);
    EXPECT_EQ(ItemCentavos("VRACRITVEND", r.AsString(), "003"), 0);

    // Items that total zero: no shares, the whole discount lands on the last.
    r = setCancelaCupom(Recuperados({Linha("P1", 0, "2.50", ""), Linha("P2", 0, "2.50", "")}),
                        Recuperados({}), "001", Abertura(), "01", "000302", "0006", "");
    ASSERT_TRUE(r.IsValue()) << r.ErrorText().toStdString();
    EXPECT_EQ(ItemCentavos("VRDESITVEND", r.AsString(), "001"), 0);
    EXPECT_EQ(ItemCentavos("VRDESITVEND", r.AsString(), "002"), 250);

    // Only cancelled lines: a cancelled header and its lines, no items.
    r = setCancelaCupom(Recuperados({}), Recuperados({Linha("P4", 6, "", "")}), "001", Abertura(), "01",
                        "000303", "0007", "");
    ASSERT_TRUE(r.IsValue()) << r.ErrorText().toStdString();
    EXPECT_EQ(Linhas("ITVENDACAN", "NRSEQVENDA = :V AND CDPRODUTO = 'P4' AND VRALIQIMPRIC = 18",
                     {{"V", r.AsString()}}), 1);
    EXPECT_EQ(Linhas("ITEMVENDA", "NRSEQVENDA = :V", {{"V", r.AsString()}}), 0);
    // With no items the header's service field stays NULL, unlike the zero written when items
    // absorb the charge.
    EXPECT_TRUE(Valor("SELECT VRTXSEVENDA FROM VENDA WHERE NRSEQVENDA = :V", {{"V", r.AsString()}}).isNull());

    // Nothing at all: nothing written, and no transaction left open.
    EXPECT_TRUE(setCancelaCupom(Recuperados({}), Recuperados({}), "001", Abertura(), "01", "", "", "").IsEmpty());
    EXPECT_FALSE(Live().InTransaction());
    // Only the three headers written by the earlier calls in this test exist.
    EXPECT_EQ(Linhas("VENDA"), 3);
}

// Each test runs once for every engine in DbEngines, against a fresh fixture.
INSTANTIATE_TEST_SUITE_P(Engines, CancellationTest, DbEngines, DbEngineParamName);

}  // namespace
