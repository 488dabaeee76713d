/*
 * Tests setGravaCompCred, which records a consumer's credit purchase for family 002. For each
 * payment it writes a cash movement numbered by the shift's counter and a credit extract row. When
 * a COO is given, it also writes a fiscal document per payment, and it adds the total to the
 * family balance. The tests check the numbering, the rounding, the fallback to the default client,
 * and that a failure stores nothing. The last test covers GetCancCompCred, which looks a purchase
 * up by its host number for one till.
 */
#include "common/SalePackets.h"
#include "common/Srv_Zov00000.h"
#include "platform/ClientDataSet.h"
#include "runtime/Zov_proximocodigo.h"
#include "tests/general_server/GeneralFixture.h"

#include <QSet>
#include <cmath>

namespace {

using SalePackets::TValores;

// Builds a cash-movement packet with one row per payment. Each row starts from fixed defaults and
// then gets the line's own values appended. The first test shows that a line's CDTIPORECE "003" is
// what gets stored, so the line's value wins over the default.
QByteArray Pagamentos(const QList<TValores> &linhas)
{
    TClientDataSet cds;
    SalePackets::CriaMovCaixa(cds);
    for (const TValores &l : linhas) {
        TValores v{{"CDFILIAL", "0001"},
                   {"IDTIPOMOVIVE", "E"},
                   {"DSMOVIVEND", "Compra de crédito"},
                   {"CDTIPORECE", "001"},
                   {"IDTIPORECE", "1"},
                   {"DTHRINCMOV", QDateTime(QDate(2026, 3, 10), QTime(10, 0, 0))},
                   {"DTMOVIMCAIXA", QDate(2026, 3, 10)}};
        v += l;
        SalePackets::AddRow(cds, v);
    }
    return cds.Data();
}

class CreditPurchaseTest : public GeneralDbTest
{
protected:
    // Branch 0001's sale parameters name CLIPADRAO as the default client. The balance of 10 for
    // 002 also seeds one credit extract row, which is why the empty cases still count one
    // EXTRATOCONS row.
    void SetUp() override
    {
        GeneralDbTest::SetUp();
        if (IsSkipped())
            return;
        Exec("INSERT INTO PARAVEND (CDFILIAL, CDPARAVEND, CDCLIENTE) VALUES ('0001', '0001', 'CLIPADRAO')");
        DefineSaldo(Live(), "002", 10);
    }

    // Fixed deposit number, GNF and ECF series. The COO, opening moment and client can vary,
    // because the tests vary exactly those.
    TServerResult Compra(const QByteArray &pagamentos, const QString &coo = "004512",
                         const QDateTime &abertura = Abertura(), const QString &cliente = "CLI01")
    {
        return setGravaCompCred(pagamentos, "0001", "001", cliente, "CONS01", "002", "0000000088", coo,
                                "000031", "BE0101", abertura, QDateTime(QDate(2026, 3, 10), QTime(0, 0)));
    }
    // Balance in cents, rounded, so that float sums compare exactly.
    qint64 Saldo002() { return std::llround(Scalar("SELECT VRSALDCONFAM FROM SALDOCONS WHERE CDFAMILISALD = '002'").toDouble() * 100); }
    // The next cash-movement number the shift's counter will give.
    qint64 ProximoMovimento()
    {
        return TdtmZovProxCodigo().PrxMovCaixa("0001", "001", Abertura()).toLongLong() + 1;
    }
};

// Movement numbers are the counter's next value plus 0, 1 and 2, zero-padded to 10 digits. Extract
// sequences restart at 001 within the purchase, and all rows share one moment. The amount 5.555 is
// expected as 556 cents.
TEST_P(CreditPurchaseTest, ThreePaymentsAreNumberedInOrderAndEvolveTheBalance)
{
    const qint64 n = ProximoMovimento();
    const TServerResult r = Compra(Pagamentos({{{"VRMOVIVEND", 20.0}, {"CDNSUHOSTTEF", "000123456"}},
                                               {{"VRMOVIVEND", 5.555}},
                                               {{"VRMOVIVEND", 4.5}, {"CDTIPORECE", "003"}}}));
    ASSERT_TRUE(r.IsEmpty()) << r.ErrorText().toStdString();

    TADOQuery q(&Live(), "SELECT M.NRSEQUMOVI, M.NRSEQCAIXADOCNF, M.NRSERCAIXADOCNF, M.CDCLIENTE, E.NRSEQMOVEXT, "
                         "E.DTMOVEXTCONS, E.VRMOVEXTCONS, E.IDTPMOVEXT, E.DSOPEEXTCONS, E.NRDEPOSICONS, E.CDTIPORECE "
                         "FROM MOVCAIXA M JOIN EXTRATOCONS E ON E.NRSEQMOVCAIXA = M.NRSEQUMOVI "
                         "ORDER BY M.NRSEQUMOVI");
    q.Open();
    ASSERT_EQ(q.RecordCount(), 3);
    const QStringList sequencias{"001", "002", "003"};
    const QList<qint64> centavos{2000, 556, 450};
    QDateTime momento;
    QSet<QString> documentos;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        auto v = [&](const char *c) { return q.Value(i, q.FieldIndex(c)); };
        EXPECT_EQ(v("NRSEQUMOVI").toString(), QString::number(n + i).rightJustified(10, '0'));
        EXPECT_EQ(v("NRSEQMOVEXT").toString(), sequencias[i]);
        EXPECT_EQ(std::llround(v("VRMOVEXTCONS").toDouble() * 100), centavos[i]);
        EXPECT_EQ(v("IDTPMOVEXT").toString(), "C");
        EXPECT_EQ(v("DSOPEEXTCONS").toString(), "ZOV - Crédito Caixa 001");
        EXPECT_EQ(v("NRDEPOSICONS").toString(), "0000000088");
        EXPECT_EQ(v("CDCLIENTE").toString(), "CLI01");
        EXPECT_EQ(v("NRSERCAIXADOCNF").toString(), "BE0101");
        EXPECT_FALSE(v("NRSEQCAIXADOCNF").toString().isEmpty());
        documentos.insert(v("NRSEQCAIXADOCNF").toString());
        if (i == 0)
            momento = v("DTMOVEXTCONS").toDateTime();
        else
            EXPECT_EQ(v("DTMOVEXTCONS").toDateTime(), momento);
    }
    EXPECT_EQ(q.Value(2, q.FieldIndex("CDTIPORECE")).toString(), "003");
    EXPECT_EQ(documentos.size(), 3);
    // One non-fiscal document of kind CN per payment, all carrying the purchase's COO, GNF and
    // series.
    EXPECT_EQ(Count("DOCNFISCECF", "IDTPDENOMDOCNF = 'CN' AND NRCOODOCNFIS = '004512' AND NRGNFDOCNFIS = '000031' "
                                   "AND NRSERIEEFCDOCNF = 'BE0101'"), 3);
    // 10 + 20 + 5.56 + 4.50, evolved with the purchase.
    EXPECT_EQ(Saldo002(), 4006);
}

// An empty COO writes no fiscal document and leaves the movement's document number null. An empty
// client falls back to CLIPADRAO from the sale parameters.
TEST_P(CreditPurchaseTest, WithoutReceiptNoDocumentIsWrittenAndTheDefaultClientPays)
{
    const TServerResult r = Compra(Pagamentos({{{"VRMOVIVEND", 7.0}}}), "", Abertura(), "");
    ASSERT_TRUE(r.IsEmpty()) << r.ErrorText().toStdString();
    EXPECT_EQ(Count("DOCNFISCECF"), 0);
    EXPECT_EQ(Count("MOVCAIXA", "NRSEQCAIXADOCNF IS NULL AND CDCLIENTE = 'CLIPADRAO'"), 1);
}

// Both an empty packet and empty bytes succeed and write nothing. The one extract row left is the
// fixture's.
TEST_P(CreditPurchaseTest, EmptyPacketWritesNothing)
{
    EXPECT_TRUE(Compra(Pagamentos({})).IsEmpty());
    EXPECT_TRUE(Compra(QByteArray()).IsEmpty());
    EXPECT_EQ(Count("MOVCAIXA"), 0);
    EXPECT_EQ(Count("EXTRATOCONS"), 1);
}

// The balance stays at 1000 cents, so numbering fails before anything is stored.
TEST_P(CreditPurchaseTest, NumberingFailureStopsBeforeAnyRow)
{
    // A shift without an opening moment can't be numbered.
    const TServerResult r = Compra(Pagamentos({{{"VRMOVIVEND", 7.0}}}), "004512", QDateTime());
    ASSERT_TRUE(r.IsError());
    EXPECT_EQ(Count("MOVCAIXA"), 0);
    EXPECT_EQ(Count("EXTRATOCONS"), 1);
    EXPECT_EQ(Count("DOCNFISCECF"), 0);
    EXPECT_EQ(Saldo002(), 1000);
}

// The number the second payment would get is taken in advance. The whole purchase is refused: the
// first payment's movement and credit are not kept, and the balance stays at 1000.
TEST_P(CreditPurchaseTest, FailureOnALaterRowStoresNeitherCreditNorBalance)
{
    const qint64 n = ProximoMovimento();
    // The second row's number is already taken in the shift.
    Exec("INSERT INTO MOVCAIXA (CDFILIAL, CDCAIXA, DTABERCAIX, NRSEQUMOVI, VRMOVIVEND) "
         "VALUES ('0001', '001', :A, :N, 1)",
         {{"A", Abertura()}, {"N", QString::number(n + 1).rightJustified(10, '0')}});
    const TServerResult r = Compra(Pagamentos({{{"VRMOVIVEND", 20.0}}, {{"VRMOVIVEND", 30.0}}}));
    ASSERT_TRUE(r.IsError());
    EXPECT_FALSE(r.ErrorText().isEmpty());
    EXPECT_EQ(Count("MOVCAIXA"), 1);
    EXPECT_EQ(Count("EXTRATOCONS"), 1);
    EXPECT_EQ(Count("DOCNFISCECF"), 0);
    EXPECT_EQ(Saldo002(), 1000);
}

// The host numbers match as numbers, so leading zeros don't matter, but any other digit does. A
// ten-digit number keeps its first digit, and an empty search finds nothing.
TEST_P(CreditPurchaseTest, CancellationLookUpComparesTheHostNumberAsANumber)
{
    struct TNsu
    {
        const char *gravado;
        const char *procurado;
        bool acha;
    };
    const TNsu casos[] = {
        {"000123456", "123456", true},      // six digits, stored with zeros
        {"123456", "000123456", true},
        {"12345", "00012345", true},        // five digits
        {"1234567890", "1234567890", true}, // ten digits keep their first one
        {"1234567890", "234567890", false},
        {"000123456", "1234560", false},
        {"000123456", "", false},
    };
    for (const TNsu &c : casos) {
        SCOPED_TRACE(std::string(c.gravado) + " / " + c.procurado);
        Exec("DELETE FROM MOVCAIXA");
        // Only the extract rows tied to a cash movement are deleted, which keeps the fixture's
        // seed credit and its balance row.
        Exec("DELETE FROM EXTRATOCONS WHERE NRSEQMOVCAIXA IS NOT NULL");
        ASSERT_TRUE(Compra(Pagamentos({{{"VRMOVIVEND", 15.0}, {"CDNSUHOSTTEF", c.gravado}}})).IsEmpty());
        const TServerResult r = GetCancCompCred(c.procurado, "0001", "001");
        ASSERT_TRUE(r.IsPacket()) << r.ErrorText().toStdString();
        TClientDataSet cds;
        cds.SetData(r.AsPacket());
        ASSERT_EQ(cds.RecordCount(), c.acha ? 1 : 0);
        if (c.acha) {
            EXPECT_EQ(cds.FieldByName("NRDEPOSICONS").AsString(), "0000000088");
            EXPECT_EQ(cds.FieldByName("CDFAMILISALD").AsString(), "002");
            EXPECT_EQ(cds.FieldByName("NMFAMILISALD").AsString(), "Lanche");
            EXPECT_EQ(cds.FieldByName("NMFANTCLIE").AsString(), "Metalúrgica Sul");
            EXPECT_EQ(cds.FieldByName("NMCONSUMIDOR").AsString(), "Ana Souza");
            EXPECT_DOUBLE_EQ(cds.FieldByName("VRMOVEXTCONS").AsFloat(), 15.0);
            EXPECT_EQ(cds.FieldByName("CDCONSUMIDOR").AsString(), "CONS01");
        }
    }
    // Another till's purchase is not this till's.
    const TServerResult outro = GetCancCompCred("000123456", "0001", "002");
    TClientDataSet cds;
    cds.SetData(outro.AsPacket());
    EXPECT_EQ(cds.RecordCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, CreditPurchaseTest, DbEngines, DbEngineParamName);

}  // namespace
