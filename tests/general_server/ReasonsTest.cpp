/*
 * Checks the server's reason lookups for each database engine, against a fixed set of stores,
 * reason groups, reasons and product links, and checks the tag-value cut of SeparaString. SetUp
 * writes two stores, six reasons and five product links. Each lookup test turns the result packet
 * into "group/code description risk" strings through Motivos, so one list comparison checks both
 * content and order. The SeparaString test needs no database.
 */
#include "common/Srv_Zov00000.h"
#include "platform/ClientDataSet.h"
#include "tests/general_server/GeneralFixture.h"

namespace {

// Uses EXPECT rather than ASSERT, so a non-packet result is reported with its error text and the
// rows are still read; the list comparison that follows then fails as well.
QStringList Motivos(const TServerResult &r)
{
    EXPECT_TRUE(r.IsPacket()) << r.ErrorText().toStdString();
    QStringList v;
    TClientDataSet cds;
    cds.SetData(r.AsPacket());
    for (cds.First(); !cds.Eof(); cds.Next())
        v << cds.FieldByName("CDGRPOCOR").AsString() + "/" + cds.FieldByName("CDOCORR").AsString() + " " +
                 cds.FieldByName("DSOCORR").AsString() + " " + cds.FieldByName("CDTIPRISCO").AsString();
    return v;
}

// Store 0001: cancellation group "CA", order group "PE". Store 0002: no groups.
class ReasonsTest : public DbFixture
{
protected:
    // Engines that are skipped return before any insert, so nothing is written to them.
    void SetUp() override
    {
        DbFixture::SetUp();
        if (IsSkipped())
            return;
        // Store 0002 has no groups at all, which gives the empty-list case in the tests.
        Exec("INSERT INTO LOJA (CDFILIAL, CDLOJA, NMLOJA, CDGRPOCORCAN, CDGRPOCORPED) VALUES ('0001', '0001', 'Salão', 'CA', 'PE')");
        Exec("INSERT INTO LOJA (CDFILIAL, CDLOJA, NMLOJA) VALUES ('0001', '0002', 'Bar')");
        // Each row holds group, code, description and risk kind. The CA codes go in as 03, 01, 02,
        // 04, so the code-ordered lists expected below cannot come from insertion order.
        const char *ocorrencias[][4] = {{"CA", "03", "Desistência", "01"}, {"CA", "01", "Erro do garçom", "02"},
                                        {"CA", "02", "Produto frio", "01"}, {"CA", "04", "Sem uso", "01"},
                                        {"PE", "01", "Sem cebola", "00"}, {"PE", "02", "Bem passado", "00"}};
        for (const auto &o : ocorrencias)
            Exec("INSERT INTO OCORRENCIA (CDGRPOCOR, CDOCORR, DSOCORR, CDTIPRISCO) VALUES (:G, :O, :D, :R)",
                 {{"G", QString(o[0])}, {"O", QString(o[1])}, {"D", QString::fromUtf8(o[2])}, {"R", QString(o[3])}});
        // After these links P1 has CA 02, CA 03 and PE 01, and P2 has CA 01 and CA 03. CA 04 is
        // linked to no product, which is why it never shows up in the fallback list.
        const char *ligacoes[][3] = {{"CA", "02", "P1"}, {"CA", "03", "P1"}, {"CA", "01", "P2"},
                                     {"CA", "03", "P2"}, {"PE", "01", "P1"}};
        for (const auto &l : ligacoes)
            Exec("INSERT INTO PRODOCORRE (CDGRPOCOR, CDOCORR, CDPRODUTO) VALUES (:G, :O, :P)",
                 {{"G", QString(l[0])}, {"O", QString(l[1])}, {"P", QString(l[2])}});
    }
};

TEST_P(ReasonsTest, CancellationReasonsOfTheProductOrElseTheGroupsLinkedOnes)
{
    // P1 has CA links of its own, so only those two come back; the fourth argument "x" leaves that
    // unchanged.
    EXPECT_EQ(Motivos(getOcorCanc("0001", "0001", "P1", "x")),
              (QStringList{"CA/02 Produto frio 01", "CA/03 Desistência 01"}));
    // No reason of its own: the group's reasons linked to some product, once each.
    EXPECT_EQ(Motivos(getOcorCanc("0001", "0001", "P9")),
              (QStringList{"CA/01 Erro do garçom 02", "CA/02 Produto frio 01", "CA/03 Desistência 01"}));
    // Store 0002 has no cancellation group, so nothing comes back even though P1 has CA links.
    EXPECT_EQ(Motivos(getOcorCanc("0001", "0002", "P1")), QStringList());
}

TEST_P(ReasonsTest, OrderReasonsAndEveryReasonOfAProduct)
{
    // P1's single PE link gives exactly one order reason.
    EXPECT_EQ(Motivos(getOcorPed("0001", "0001", "P1")), QStringList{"PE/01 Sem cebola 00"});
    EXPECT_EQ(Motivos(getOcorPed("0001", "0001", "P2")), QStringList());  // no fallback
    // Takes only the product: reasons from every group come back together, CA before PE and each
    // group in code order.
    EXPECT_EQ(Motivos(getOcorProduto("P1")),
              (QStringList{"CA/02 Produto frio 01", "CA/03 Desistência 01", "PE/01 Sem cebola 00"}));
}

INSTANTIATE_TEST_SUITE_P(Engines, ReasonsTest, DbEngines, DbEngineParamName);

// The tag is matched ignoring case, while the value keeps its letters as written. The value ends
// at any one character of the separator string, or at the end of the text. A missing tag gives an
// empty string.
TEST(GeneralSeparaStringTest, ValueAfterTheTagUpToTheSeparator)
{
    const struct
    {
        const char *texto, *tag, *separador, *valor;
    } casos[] = {
        {"CDFILIAL=0001;CDCAIXA=002;", "cdcaixa=", ";", "002"},
        {"cdFilial=0001;CdCaixa=AbC", "CDCAIXA=", ";", "AbC"},         // to the end, letters as written
        {"CDFILIAL=0001;CDCAIXA=002;", "CDLOJA=", ";", ""},
        {"A=1;B=2;A=3;", "A=", ";", "1"},                              // first occurrence
        {"A=1|2;B", "A=", "|;", "1"},                                   // one character separates
        {"A=;B=2", "A=", ";", ""},
    };
    // The text and tag are streamed into each failure message so a failing case names itself.
    for (const auto &c : casos)
        EXPECT_EQ(TrdmFuncoesGeral::SeparaString(c.texto, c.tag, c.separador), QString(c.valor))
            << c.texto << " " << c.tag;
}

}  // namespace
