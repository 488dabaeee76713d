// A counter receipt through the façade on both Bematech families, checked on
// the simulated printer's totals and paper: items with fractions and
// discounts, a discount on the total, two payments with change, the footer;
// refusals answered by the operator; cancellations.
#include "CupomFixture.h"

namespace {

// An empty subclass, so these tests get their own suite name on top of CupomFixture.
class BematechCupom : public CupomFixture
{
};

// Models 18 and 1, run in turn by most tests below.
const int kModelos[] = {18, 1};

} // namespace

TEST_F(BematechCupom, CompleteCounterReceiptAddsUpOnThePrinter)
{
    for (int modelo : kModelos) {
        SCOPED_TRACE(modelo);
        Prepara(modelo);
        ASSERT_TRUE(Abre()) << Textos().join('|').toStdString();
        const QString coo = NrCupom;
        // NrCupom, read after Abre, must match the simulated printer's "coo".
        EXPECT_EQ(coo.toInt(), Estado().value(QStringLiteral("coo")).toInt());
        // Reading the number right after the opening leaves the receipt open.
        EXPECT_EQ(DocAberto(), 1);
        // 2 × 3.999 with the price cut to 3.99 gives 7.98; 1.5 × 10.00 is 15.00 less an item
        // discount of 1.00; 5.50 more makes a gross of 28.48 and a net of 27.48.
        ASSERT_TRUE(Vende(QStringLiteral("123"), QStringLiteral("01"), 2, 3.999));      // price truncated: 7.98
        ASSERT_TRUE(Vende(QStringLiteral("77"), QStringLiteral("02"), 1.5, 10.0, 1.0)); // 15.00 - 1.00
        ASSERT_TRUE(Vende(QStringLiteral("5"), QStringLiteral("FF"), 1, 5.5));
        // 27.48 less 2.489 on the total (cut to 2.48): 25.00, paid 15 by card
        // and 15 in cash, 5.00 change.
        DefinePagamentos({{"E", "002", 15.0, 0}, {"E", "001", 15.0, 1}, {"C", "001", 99.0, 2}});
        TFechamentoTeste f;
        f.desconto = 2.489;
        // Seeded with 7 so the check after it shows that a successful close leaves status
        // untouched.
        int status = 7;
        ASSERT_TRUE(Fecha(f, status)) << Log().toStdString();
        EXPECT_EQ(status, 7);

        EXPECT_EQ(DocAberto(), 0);
        // Day counters are in cents: 2848 is the gross 28.48, and the discounts are the 1.00 item
        // discount plus the 2.48 kept of 2.489, so 27.48 − 2.48 = 25.00 is due and 30.00 paid
        // gives 500 in change.
        EXPECT_EQ(Dia("gross"), 2848);
        EXPECT_EQ(Dia("disc"), 100 + 248);
        EXPECT_EQ(Dia("change"), 500);
        EXPECT_EQ(Num(Estado(), "grandTotal"), 2848);
        EXPECT_EQ(TotalForma(QStringLiteral("Dinheiro")), 1000);  // 15.00 in, 5.00 change out
        EXPECT_EQ(TotalForma(QStringLiteral("Cartao")), 1500);
        const QJsonObject ultimo = Estado().value(QStringLiteral("last")).toObject();
        EXPECT_EQ(ultimo.value(QStringLiteral("coo")).toInt(), coo.toInt());
        EXPECT_EQ(Num(ultimo, "total"), 2500);
        const QString papel = Papel();
        EXPECT_TRUE(papel.contains(QStringLiteral("TROCO R$"))) << papel.toStdString();
        EXPECT_TRUE(papel.contains(QStringLiteral("Operador: 12 - ANA")));
        EXPECT_TRUE(papel.contains(LinhaFornecedor_Bematech()));
        // The cancelled row never reached the printer as a payment.
        EXPECT_FALSE(papel.contains(QStringLiteral("99,00")));
    }
}

TEST_F(BematechCupom, ItemAndClosingFormatsOnTheWire)
{
    Prepara(1);
    ASSERT_TRUE(Abre());
    ASSERT_TRUE(Vende(QStringLiteral("123"), QStringLiteral("01"), 2, 3.999));
    ASSERT_TRUE(Vende(QStringLiteral("9"), QStringLiteral("01"), 0.25, 4.0));
    DefinePagamentos({{"E", "001", 20.0, 0}});
    ASSERT_TRUE(Fecha());
    const QString log = Log();
    // Model 1 sends a whole quantity as four digits ("0002") and 0.25 as seven with three decimals
    // ("0000250"); the price 3.999 is cut to "00000399", and the 20.00 payment goes out as
    // fourteen digits in cents.
    EXPECT_TRUE(log.contains(QStringLiteral("|09|0000000000123|PRODUTO 123|01|0002|00000399|0000|"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("|09|0000000000009|PRODUTO 9|01|0000250|00000400|0000|")));
    EXPECT_TRUE(log.contains(QStringLiteral("|32|D|0000|")));
    EXPECT_TRUE(log.contains(QStringLiteral("|72|01|00000000002000|")));

    Prepara(18);
    ASSERT_TRUE(Abre());
    ASSERT_TRUE(Vende(QStringLiteral("9"), QStringLiteral("01"), 0.25, 4.0, 0.5));
    DefinePagamentos({{"E", "001", 20.0, 0}});
    ASSERT_TRUE(Fecha());
    // Model 18 sends the item through the library call with "4,000" as the price, "0,250" as the
    // quantity and the 0.5 discount as "00000050".
    EXPECT_TRUE(Log().contains(QStringLiteral(
        "Bematech_FI_VendeItemDepartamento : 9 - PRODUTO 9 - 01 - 4,000 - 0,250 - 00 - 00000050 - 01 - UN")));
    EXPECT_TRUE(Log().contains(QStringLiteral("Bematech_FI_IniciaFechamentoCupom : d - $ - 0")));
}

TEST_F(BematechCupom, RefusedItemIsRetriedOrGivenUpByTheOperator)
{
    for (int modelo : kModelos) {
        for (bool repete : {true, false}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(modelo).arg(repete).toStdString());
            Prepara(modelo);
            ASSERT_TRUE(Abre());
            const char *lib = Biblioteca(modelo);
            // "fail -1" makes the library refuse; the hook clears the failure before answering, so
            // a retry goes through and a refusal leaves no item.
            Controle(lib, QStringLiteral("fail -1"));
            int perguntas = 0;
            SetMostraMensagemFiscal([&](const QString &texto, int, bool simNao) {
                // Only yes/no questions are counted and checked; other messages are answered with
                // true.
                if (!simNao)
                    return true;
                ++perguntas;
                EXPECT_TRUE(texto.startsWith(MsgFiscal(QStringLiteral("ErroItem")))) << texto.toStdString();
                EXPECT_TRUE(texto.endsWith(MsgFiscal(QStringLiteral("Deseja"))));
                Controle(lib, QStringLiteral("clear"));
                return repete;
            });
            // Seeded with 5: whether the item is retried or given up, status must stay 5.
            int status = 5;
            const bool ok = VendaItem(status, {}, QStringLiteral("D"), QStringLiteral("1"), QStringLiteral("CAFE"),
                                      QStringLiteral("01"), QStringLiteral("T"), 1, 2.0, 0, QStringLiteral("UN"), {}, {},
                                      QStringLiteral("N"), false);
            EXPECT_EQ(ok, repete);
            EXPECT_EQ(perguntas, 1);
            EXPECT_EQ(status, 5);
            const QJsonArray itens = Estado().value(QStringLiteral("doc")).toObject().value(QStringLiteral("items")).toArray();
            EXPECT_EQ(itens.size(), repete ? 1 : 0);
            SetMostraMensagemFiscal({});
        }
    }
}

TEST_F(BematechCupom, RefusedPaymentOfATefSaleIsRetriedWithoutPayingTwice)
{
    for (bool repete : {true, false}) {
        SCOPED_TRACE(repete);
        Prepara(18);
        // Each pass runs on a fresh model-18 printer, so the counts from the earlier pass do not
        // carry over.
        ASSERT_TRUE(Abre());
        ASSERT_TRUE(Vende(QStringLiteral("1"), QStringLiteral("01"), 1, 30.0));
        // The card kind names a form the printer does not have yet.
        DefinePagamentos({{"E", "001", 10.0, 0}, {"E", "003", 20.0, 1}});
        DefineTipos(QStringLiteral("S"));
        m_tipos.Append();
        m_tipos.FieldByName(QStringLiteral("CDTIPORECE")).SetAsString(QStringLiteral("003"));
        m_tipos.FieldByName(QStringLiteral("NMTIPORECE")).SetAsString(QStringLiteral("Vale Refeicao"));
        m_tipos.FieldByName(QStringLiteral("IDTIPORECE")).SetAsString(QStringLiteral("3"));
        m_tipos.Post();
        // Counted before closing: the cash payment must reach the printer exactly once more, even
        // when the refused card payment is retried.
        const int dinheiroAntes = Ocorrencias(QStringLiteral("Bematech_FI_EfetuaFormaPagamento : Dinheiro - 10,00"));
        QStringList perguntas;
        SetMostraMensagemFiscal([&](const QString &texto, int, bool simNao) {
            if (!simNao)
                return true;
            perguntas << texto;
            // When answering yes, the hook first programs the missing form, so the retried payment
            // succeeds.
            if (repete)
                Config_FormaPg_Bematech(QStringLiteral("Vale Refeicao"), false, false);
            return repete;
        });
        TFechamentoTeste f;
        f.utilTef = QStringLiteral("T");
        f.transTef = true;
        int status = 0;
        EXPECT_EQ(Fecha(f, status), repete) << Log().toStdString();
        SetMostraMensagemFiscal({});
        EXPECT_EQ(perguntas, QStringList{MsgFiscal(QStringLiteral("Imp_N_Resp"))});
        // Expected status: 1 after a successful retry, 3 when the operator gives up, with the
        // receipt left open.
        EXPECT_EQ(status, repete ? 1 : 3);
        EXPECT_EQ(Ocorrencias(QStringLiteral("Bematech_FI_EfetuaFormaPagamento : Dinheiro - 10,00")), dinheiroAntes + 1);
        EXPECT_EQ(DocAberto(), repete ? 0 : 1);
        if (repete) {
            EXPECT_EQ(TotalForma(QStringLiteral("Dinheiro")), 1000);
            EXPECT_EQ(TotalForma(QStringLiteral("Vale Refeicao")), 2000);
        }
    }
}

TEST_F(BematechCupom, ClosingFailuresLeaveTheReceiptOpenAndSayWhy)
{
    struct Caso
    {
        const char *nome;
        int modelo;
        QList<TPagamentoTeste> pagamentos;
        QString formaCartao;
        QString mensagem;  // shown, or empty
        // A command or fragment that must not appear in the log for this case.
        const char *naoEnviado;
    };
    const Caso casos[] = {
        // No payment the printer registers: the receipt cannot end.
        {"no sale payment", 18, {{"C", "001", 10.0, 0}, {"U", "001", 5.0, 1}}, QStringLiteral("S"), {},
         "Bematech_FI_TerminaFechamentoCupom"},
        // A card kind without a printer form is never sent.
        {"kind without form", 1, {{"E", "002", 10.0, 0}}, QString(), MsgFiscal(QStringLiteral("FormPgtoNProg")), "|72|"},
        // A payment of a kind the till does not have.
        {"unknown kind", 18, {{"E", "009", 10.0, 0}}, QStringLiteral("S"),
         MsgFiscal(QStringLiteral("TipoReceNCad")) + QStringLiteral(" 009"), "Bematech_FI_EfetuaFormaPagamento"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        Prepara(c.modelo);
        ASSERT_TRUE(Abre());
        ASSERT_TRUE(Vende(QStringLiteral("1"), QStringLiteral("01"), 1, 10.0));
        DefinePagamentos(c.pagamentos);
        DefineTipos(c.formaCartao);
        // Cleared per case, so Textos holds only the messages of this close.
        m_mensagens.clear();
        EXPECT_FALSE(Fecha());
        EXPECT_EQ(DocAberto(), 1);
        EXPECT_FALSE(Log().contains(QString::fromLatin1(c.naoEnviado)));
        if (!c.mensagem.isEmpty()) {
            EXPECT_TRUE(Textos().contains(c.mensagem)) << Textos().join('|').toStdString();
        }
    }
}

// With valeTroco on and troco 5, after the footer the change is recorded on the IdTotParcCV
// totalizer as 5,00 in cash.
TEST_F(BematechCupom, ChangeVoucherFollowsTheFooter)
{
    Prepara(18);
    CarregaTotalizador(nullptr);
    ASSERT_FALSE(IdTotParcCV.isEmpty());
    ASSERT_TRUE(Abre());
    ASSERT_TRUE(Vende(QStringLiteral("1"), QStringLiteral("01"), 1, 15.0));
    DefinePagamentos({{"E", "001", 20.0, 0}});
    TFechamentoTeste f;
    f.valeTroco = true;
    f.troco = 5;
    ASSERT_TRUE(Fecha(f));
    EXPECT_TRUE(Log().contains(QStringLiteral("Bematech_FI_RecebimentoNaoFiscal : ") + IdTotParcCV
                               + QStringLiteral(" - 5,00 - Dinheiro")));
    const QJsonArray tot = Estado().value(QStringLiteral("totalizers")).toArray();
    // Totalizer codes start at "01", so code "01" is entry 0 of the array; "day" is in cents.
    EXPECT_EQ(Num(tot.at(IdTotParcCV.toInt() - 1).toObject(), "day"), 500);
}

TEST_F(BematechCupom, CancelAnItemAnOpenReceiptAndAClosedOne)
{
    for (int modelo : kModelos) {
        SCOPED_TRACE(modelo);
        Prepara(modelo);
        ASSERT_TRUE(Abre());
        ASSERT_TRUE(Vende(QStringLiteral("1"), QStringLiteral("01"), 1, 4.0));
        ASSERT_TRUE(Vende(QStringLiteral("2"), QStringLiteral("01"), 1, 6.0));
        // "00001" cancels the first item only; the 4.00 goes into the day's cancellations.
        ASSERT_TRUE(Cancelamentos(QStringLiteral("00001"), {}, {}, {}, {}, {}, 0, 0, 0, true, {}, {}));
        const QJsonArray itens = Estado().value(QStringLiteral("doc")).toObject().value(QStringLiteral("items")).toArray();
        EXPECT_TRUE(itens.at(0).toObject().value(QStringLiteral("cancelled")).toBool());
        EXPECT_FALSE(itens.at(1).toObject().value(QStringLiteral("cancelled")).toBool());
        EXPECT_EQ(Dia("canc"), 400);

        // The open receipt.
        const int coo = NrCupom.toInt();
        QString numero;
        ASSERT_TRUE(Cancela_Cupom(true, true, numero, true));
        // The number handed back is the open receipt's COO, as Ajusta gives it for a width of 6.
        EXPECT_EQ(numero, Ajusta(QString::number(coo), 6));
        EXPECT_EQ(DocAberto(), 0);
        EXPECT_EQ(Estado().value(QStringLiteral("day")).toObject().value(QStringLiteral("cancelled")).toInt(), 1);
        // Cancelling the receipt adds the remaining 6.00 item: 400 + 600 = 1000, with the
        // cancelled item not counted twice.
        EXPECT_EQ(Dia("canc"), 1000);

        // A receipt already closed and paid.
        ASSERT_TRUE(Abre());
        ASSERT_TRUE(Vende(QStringLiteral("3"), QStringLiteral("02"), 1, 8.0));
        DefinePagamentos({{"E", "001", 8.0, 0}});
        ASSERT_TRUE(Fecha());
        ASSERT_TRUE(Cancela_Cupom(true, true, numero, true));
        EXPECT_EQ(Estado().value(QStringLiteral("day")).toObject().value(QStringLiteral("cancelled")).toInt(), 2);
        // The closed 8.00 receipt raises cancellations to 1800 and the cancelled-receipt count to
        // 2.
        EXPECT_EQ(Dia("canc"), 1800);
        EXPECT_TRUE(Papel().contains(QStringLiteral("CUPOM FISCAL CANCELADO")));
    }
}

TEST_F(BematechCupom, CancelLastItem)
{
    for (int modelo : kModelos) {
        SCOPED_TRACE(modelo);
        Prepara(modelo);
        ASSERT_TRUE(Abre());
        ASSERT_TRUE(Vende(QStringLiteral("1"), QStringLiteral("01"), 1, 4.0));
        ASSERT_TRUE(Vende(QStringLiteral("2"), QStringLiteral("01"), 1, 6.0));
        ASSERT_TRUE(Cancela_Ultimo_Item(QString()));
        // Only the 6.00 item, the last one sold, is cancelled.
        EXPECT_EQ(Dia("canc"), 600);
    }
}
