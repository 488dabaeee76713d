// The "BemaFI32.dll" stand-in driven by entry name with the drivers' argument
// orders, buffer sizes and return codes.
#include "SimFixture.h"

#include <QDate>
#include <QRegularExpression>
#include <cstring>
#include <functional>

namespace {

using V0 = int (*)();
using S1 = int (*)(const char *);
using S2 = int (*)(const char *, const char *);
using S3 = int (*)(const char *, const char *, const char *);
using S9 = int (*)(const char *, const char *, const char *, const char *, const char *, const char *,
                   const char *, const char *, const char *);
using B1 = int (*)(char *);
using I3 = int (*)(int *, int *, int *);
using IS = int (*)(int, const char *);

// The library name under which Fn looks up entries and Control sends commands; the aliases above
// are named by argument pattern.
const char kLib[] = "BemaFI32.dll";

class BemaFI32Sim : public SimFixture
{
protected:
    // A fixed clock makes date fields repeatable, and every test starts with the port open.
    void SetUp() override
    {
        SimFixture::SetUp();
        Control(kLib, QStringLiteral("clock 2025-03-10T10:00:00"));
        ASSERT_EQ(Fn<V0>(kLib, "Bematech_FI_AbrePortaSerial")(), 1);
    }
    // Closes the port even when a test has closed it already.
    void TearDown() override
    {
        Fn<V0>(kLib, "Bematech_FI_FechaPortaSerial")();
        SimFixture::TearDown();
    }

    // One overload per argument count, each calling the entry through the matching function type.
    int Call(const char *e) { return Fn<V0>(kLib, e)(); }
    int Call(const char *e, const char *a) { return Fn<S1>(kLib, e)(a); }
    int Call(const char *e, const char *a, const char *b) { return Fn<S2>(kLib, e)(a, b); }
    int Call(const char *e, const char *a, const char *b, const char *c) { return Fn<S3>(kLib, e)(a, b, c); }

    // Reads a fixed-size answer into a blank buffer of exactly `size`.
    QString Read(const char *e, int size)
    {
        // The buffer is blank and exactly the driver's size; qstrnlen stops at the first NUL or at
        // size, so an answer without a terminator is still read only within the buffer.
        QByteArray b(size, ' ');
        EXPECT_EQ(Fn<B1>(kLib, e)(b.data()), 1) << e;
        return QString::fromLatin1(b.constData(), int(qstrnlen(b.constData(), size)));
    }
    // Spaces are trimmed before parsing; a non-numeric answer reads as 0.
    int Number(const char *e, int size) { return Read(e, size).trimmed().toInt(); }
    qint64 Cents(const char *e, int size) { return Read(e, size).trimmed().toLongLong(); }

    // The outputs start at -1 so any the entry leaves untouched show up; the tests read [0] as the
    // acknowledge byte (6 or 21) and [1], [2] as the two status bytes.
    std::array<int, 3> Status()
    {
        int a = -1, b = -1, c = -1;
        EXPECT_EQ(Fn<I3>(kLib, "Bematech_FI_RetornoImpressora")(&a, &b, &c), 1);
        return {a, b, c};
    }

    // Description, unit and the other fixed fields are the same for every sale; only code, rate,
    // price, quantity and discount vary.
    int Sell(const char *code, const char *rate, const char *price, const char *qty, const char *discount = "0000")
    {
        return Fn<S9>(kLib, "Bematech_FI_VendeItemDepartamento")(code, "PRODUTO", rate, price, qty, "00", discount,
                                                                 "01", "UN");
    }

    // One receipt as the driver makes it; returns its COO.
    int Receipt(std::initializer_list<std::pair<const char *, const char *>> items, const char *discount,
                const char *payment)
    {
        EXPECT_EQ(Call("Bematech_FI_AbreCupomMFD", "", "", ""), 1);
        const int coo = Number("Bematech_FI_NumeroCupom", 6);
        for (const auto &[price, qty] : items)
            EXPECT_EQ(Sell("123", "01", price, qty), 1);
        EXPECT_EQ(Call("Bematech_FI_IniciaFechamentoCupom", "d", "$", discount), 1);
        EXPECT_EQ(Call("Bematech_FI_EfetuaFormaPagamento", "Dinheiro", payment), 1);
        EXPECT_EQ(Call("Bematech_FI_TerminaFechamentoCupom", "Obrigado"), 1);
        return coo;
    }
};

TEST_F(BemaFI32Sim, FullReceiptXAndZShowOnPaperAndCounters)
{
    EXPECT_EQ(Read("Bematech_FI_DataMovimento", 6), QStringLiteral("000000"));
    // Names non-ICMS totalizer 1 and programs the card form before the card payment and its credit
    // voucher use them.
    ASSERT_EQ(Fn<IS>(kLib, "Bematech_FI_NomeiaTotalizadorNaoSujeitoIcms")(1, "CONTRA-VALE EMITIDO"), 1);
    ASSERT_EQ(Call("Bematech_FI_ProgramaFormaPagamentoMFD", "Cartao Credito", "1"), 1);

    ASSERT_EQ(Call("Bematech_FI_AbreCupomMFD", "12345678909", "MARIA", "RUA A"), 1);
    ASSERT_EQ(Fn<S9>(kLib, "Bematech_FI_VendeItemDepartamento")("789", "CAFE EXPRESSO", "01", "3,99", "2,000", "00",
                                                                "0000", "01", "UN"),
              1);
    // "00000010" is a 10-cent item discount; it comes back as field 9 of the last Z below.
    ASSERT_EQ(Fn<S9>(kLib, "Bematech_FI_VendeItemDepartamento")("790", "PAO DE QUEIJO", "05", "4,50", "0,250", "00",
                                                                "00000010", "01", "KG"),
              1);
    // "a" marks a surcharge of 0.50, which reappears as field 10 of the Z data.
    ASSERT_EQ(Call("Bematech_FI_IniciaFechamentoCupom", "a", "$", "0,50"), 1);
    ASSERT_EQ(Call("Bematech_FI_EfetuaFormaPagamento", "Cartao Credito", "5,00"), 1);
    ASSERT_EQ(Call("Bematech_FI_EfetuaFormaPagamento", "Dinheiro", "10,00"), 1);
    ASSERT_EQ(Call("Bematech_FI_TerminaFechamentoCupom", "Volte sempre"), 1);
    // 2 x 3.99 = 7.98; 0.25 x 4.50 = 1.12 (truncated) - 0.10; + 0.50 = 9.50; change 5.50
    ASSERT_EQ(Call("Bematech_FI_AbreComprovanteNaoFiscalVinculado", "Cartao Credito", "", ""), 1);
    ASSERT_EQ(Call("Bematech_FI_UsaComprovanteNaoFiscalVinculado", "VIA DO CLIENTE\nAUTORIZADO"), 1);
    ASSERT_EQ(Call("Bematech_FI_FechaComprovanteNaoFiscalVinculado"), 1);
    ASSERT_EQ(Call("Bematech_FI_LeituraX"), 1);
    ASSERT_EQ(Call("Bematech_FI_ReducaoZ", "", ""), 1);

    EXPECT_EQ(Number("Bematech_FI_NumeroCupom", 6), 4); // receipt, voucher, X, Z
    EXPECT_EQ(Number("Bematech_FI_NumeroReducoes", 4), 1);
    EXPECT_EQ(Number("Bematech_FI_ContadorComprovantesCreditoMFD", 6), 1);
    EXPECT_EQ(Number("Bematech_FI_NumeroOperacoesNaoFiscais", 6), 2); // voucher and X
    EXPECT_EQ(Cents("Bematech_FI_GrandeTotal", 18), 960); // gross: 7.98 + 1.12 + 0.50
    // The movement date reads zeros both before the first sale and once the Z has closed the day.
    EXPECT_EQ(Read("Bematech_FI_DataMovimento", 6), QStringLiteral("000000")); // the day is closed

    // 1278 is the size the drivers pass for the last-Z data, whose fields are comma separated.
    QByteArray z(1278, ' ');
    ASSERT_EQ(Fn<B1>(kLib, "Bematech_FI_DadosUltimaReducaoMFD")(z.data()), 1);
    const QStringList f = QString::fromLatin1(z.constData()).split(',');
    EXPECT_EQ(f.value(0), QStringLiteral("0001"));
    EXPECT_EQ(f.value(3), QStringLiteral("100325"));
    EXPECT_EQ(f.value(6).toLongLong(), 960);
    EXPECT_EQ(f.value(9).toLongLong(), 10);  // discounts
    EXPECT_EQ(f.value(10).toLongLong(), 50); // surcharges

    const QString paper = ReadFile(QStringLiteral("BemaFI32.paper.txt"));
    for (const char *expected : {"CUPOM FISCAL", "CAFE EXPRESSO", "PAO DE QUEIJO", "12345678909", "ACRESCIMO R$",
                                 "TROCO R$", "Volte sempre",
                                 "COMPROVANTE CREDITO OU DEBITO", "VIA DO CLIENTE", "LEITURA X", "REDUCAO Z"})
        EXPECT_TRUE(paper.contains(QLatin1String(expected))) << expected;
    // "TOTAL R$", one or more spaces, then 9,50 at the end of a line.
    EXPECT_TRUE(paper.contains(QRegularExpression(QStringLiteral("TOTAL R\\$ +9,50\n"))));
    // The X is printed before the Z on the paper.
    EXPECT_LT(paper.indexOf(QLatin1String("LEITURA X")), paper.indexOf(QLatin1String("REDUCAO Z")));
}

// kept sums, in cents, what the receipts that were not cancelled charged after discounts.
TEST_F(BemaFI32Sim, ScriptedDayKeepsFiscalInvariants)
{
    const qint64 gt0 = Cents("Bematech_FI_GrandeTotal", 18);
    QList<int> coos;
    qint64 kept = 0;

    // 10.00 + 2 x 2.50 = 15.00, minus the 1.00 discount, gives 1400 cents kept.
    coos << Receipt({{"10,00", "1"}, {"2,50", "2"}}, "1,00", "20,00"); // 15.00 - 1.00
    kept += 1400;

    // A receipt with a cancelled item.
    ASSERT_EQ(Call("Bematech_FI_AbreCupomMFD", "", "", ""), 1);
    coos << Number("Bematech_FI_NumeroCupom", 6);
    ASSERT_EQ(Sell("1", "02", "7,00", "1"), 1);
    ASSERT_EQ(Sell("2", "01", "3,00", "1"), 1);
    // "0001" cancels the first item (7.00); only the 3.00 item is charged.
    ASSERT_EQ(Call("Bematech_FI_CancelaItemGenerico", "0001"), 1);
    ASSERT_EQ(Call("Bematech_FI_IniciaFechamentoCupom", "d", "$", "0"), 1);
    ASSERT_EQ(Call("Bematech_FI_EfetuaFormaPagamento", "Dinheiro", "3,00"), 1);
    ASSERT_EQ(Call("Bematech_FI_TerminaFechamentoCupom", ""), 1);
    kept += 300;

    // A receipt cancelled after its close, and one cancelled while open.
    coos << Receipt({{"5,00", "1"}}, "0", "5,00");
    ASSERT_EQ(Call("Bematech_FI_CancelaCupom"), 1);
    // Read after cancelling the closed receipt; the strictly rising COO check below expects this
    // cancel to take a number of its own.
    coos << Number("Bematech_FI_NumeroCupom", 6);
    ASSERT_EQ(Call("Bematech_FI_AbreCupomMFD", "", "", ""), 1);
    coos << Number("Bematech_FI_NumeroCupom", 6);
    ASSERT_EQ(Sell("3", "01", "8,00", "1"), 1);
    ASSERT_EQ(Call("Bematech_FI_CancelaCupom"), 1);

    // A cash supply of 50.00 takes a COO but adds to none of the sales totals checked below.
    ASSERT_EQ(Call("Bematech_FI_Suprimento", "50,00", "Dinheiro"), 1);
    coos << Number("Bematech_FI_NumeroCupom", 6);
    ASSERT_EQ(Call("Bematech_FI_LeituraX"), 1);
    coos << Number("Bematech_FI_NumeroCupom", 6);

    const qint64 gross = Cents("Bematech_FI_VendaBruta", 18);
    const qint64 canc = Cents("Bematech_FI_Cancelamentos", 14);
    const qint64 disc = Cents("Bematech_FI_Descontos", 14);
    // Worked numbers: gross 1500 + 700 + 300 + 500 + 800 = 3800, cancellations 2000, discounts
    // 100; 3800 - 2000 - 100 = 1700 = 1400 + 300.
    EXPECT_EQ(Cents("Bematech_FI_GrandeTotal", 18) - gt0, gross) << "the grand total grows by the gross sales";
    EXPECT_EQ(gross - canc - disc, kept) << "net sales are what the kept receipts charged";
    EXPECT_EQ(canc, 700 + 500 + 800);
    EXPECT_EQ(Number("Bematech_FI_NumeroCuponsCancelados", 4), 2);
    for (int i = 1; i < coos.size(); ++i)
        EXPECT_GT(coos[i], coos[i - 1]);

    // The tax bases of the rates add up to the net sales.
    QByteArray parts(445, ' ');
    ASSERT_EQ(Fn<B1>(kLib, "Bematech_FI_VerificaTotalizadoresParciais")(parts.data()), 1);
    qint64 bases = 0;
    for (int i = 0; i < 16; ++i)
        bases += parts.mid(i * 14, 14).toLongLong();
    EXPECT_EQ(bases, kept);

    ASSERT_EQ(Call("Bematech_FI_ReducaoZ", "", ""), 1);
    const int crz = Number("Bematech_FI_NumeroReducoes", 4);
    const qint64 gt = Cents("Bematech_FI_GrandeTotal", 18);
    // A second Z in the same fiscal day is refused and changes nothing.
    EXPECT_EQ(Call("Bematech_FI_ReducaoZ", "", ""), 1);
    EXPECT_EQ(Status()[2] & 1, 1);
    EXPECT_EQ(Number("Bematech_FI_NumeroReducoes", 4), crz);
    // No document either until the next day.
    EXPECT_EQ(Call("Bematech_FI_AbreCupomMFD", "", "", ""), 1);
    EXPECT_EQ(Status()[2] & 1, 1);
    EXPECT_EQ(Cents("Bematech_FI_GrandeTotal", 18), gt);
    // On the next day the receipt opens; a second status byte of 2 is what the "receipt open" case
    // below also expects.
    Control(kLib, QStringLiteral("clock 2025-03-11T09:00:00"));
    EXPECT_EQ(Call("Bematech_FI_AbreCupomMFD", "", "", ""), 1);
    EXPECT_EQ(Status()[1], 2);
}

// Once the day has turned, no document is accepted until the Z runs; early in the morning the
// earlier day still runs.
TEST_F(BemaFI32Sim, TurnedDayAsksForZBeforeAnyDocument)
{
    Receipt({{"1,00", "1"}}, "0", "1,00");
    Control(kLib, QStringLiteral("clock 2025-03-11T01:30:00"));
    // The movement date still reports the earlier day.
    EXPECT_EQ(Read("Bematech_FI_DataMovimento", 6), QStringLiteral("100325"));
    ASSERT_EQ(Call("Bematech_FI_AbreCupomMFD", "", "", ""), 1); // before 02:00 yesterday still runs
    EXPECT_EQ(Status()[1], 2);
    ASSERT_EQ(Call("Bematech_FI_CancelaCupom"), 1);

    Control(kLib, QStringLiteral("clock 2025-03-11T08:00:00"));
    int flags = 0;
    ASSERT_EQ(Fn<int (*)(int *)>(kLib, "Bematech_FI_FlagsFiscais")(&flags), 1);
    // Later in the morning the fiscal flags carry 16, and opening is refused until the Z.
    EXPECT_TRUE(flags & 16);
    EXPECT_EQ(Call("Bematech_FI_AbreCupomMFD", "", "", ""), 1);
    EXPECT_EQ(Status()[2], 1) << "refused while the Z is pending";
    ASSERT_EQ(Call("Bematech_FI_ReducaoZ", "", ""), 1);
    EXPECT_EQ(Status()[2], 0);
    ASSERT_EQ(Call("Bematech_FI_AbreCupomMFD", "", "", ""), 1);
    EXPECT_EQ(Status()[2], 0);
    // After the Z the movement date is the new day.
    EXPECT_EQ(Read("Bematech_FI_DataMovimento", 6), QStringLiteral("110325"));
}

TEST_F(BemaFI32Sim, PowerCutMidReceiptLeavesItOpenForTheNextStart)
{
    ASSERT_EQ(Call("Bematech_FI_AbreCupomMFD", "", "", ""), 1);
    ASSERT_EQ(Sell("1", "01", "4,00", "1"), 1);
    Control(kLib, QStringLiteral("powercut 1"));
    EXPECT_EQ(Sell("2", "01", "6,00", "1"), 0) << "the answer is lost with the power";
    EXPECT_EQ(Call("Bematech_FI_VerificaImpressoraLigada"), -6);
    // Left unset: only the return code is checked while the power is out.
    int a, b, c;
    EXPECT_NE(Fn<I3>(kLib, "Bematech_FI_RetornoImpressora")(&a, &b, &c), 1);

    // The till restarts: the library is opened again and finds the receipt.
    Call("Bematech_FI_FechaPortaSerial");
    Control(kLib, QStringLiteral("power on"));
    ASSERT_EQ(Call("Bematech_FI_AbrePortaSerial"), 1);
    EXPECT_EQ(Status()[1], 2);
    ASSERT_EQ(Call("Bematech_FI_CancelaCupom"), 1);
    EXPECT_EQ(Status()[1], 0);
    EXPECT_EQ(Cents("Bematech_FI_Cancelamentos", 14), 1000) << "both items, the second one included";
    EXPECT_TRUE(ReadFile(QStringLiteral("BemaFI32.paper.txt")).contains(QLatin1String("CUPOM FISCAL CANCELADO")));
}

// The tape is expected to be cut back to its last saved content before new lines are written, so
// the stray line vanishes and the old tape stays as its prefix.
TEST_F(BemaFI32Sim, DetailTapeIsCutBackToTheLastSavedCommand)
{
    Receipt({{"1,00", "1"}}, "0", "1,00");
    const QString tape = ReadFile(QStringLiteral("BemaFI32.mfd.txt"));
    {
        // Lines of a command whose state never reached the disk.
        QFile f(Dir() + QStringLiteral("/BemaFI32.mfd.txt"));
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("HALF A DOCUMENT\n");
    }
    ASSERT_EQ(Call("Bematech_FI_LeituraX"), 1);
    const QString after = ReadFile(QStringLiteral("BemaFI32.mfd.txt"));
    EXPECT_TRUE(after.startsWith(tape));
    EXPECT_FALSE(after.contains(QLatin1String("HALF A DOCUMENT")));
}

// Return codes and status bytes the driver's analysis maps.
TEST_F(BemaFI32Sim, ReturnCodesAndStatusBytes)
{
    // control is sent after the reset; code is the expected return; an ack of -1 skips the status
    // read, and -1 in st1 or st2 skips that byte.
    struct Case {
        const char *name;
        const char *control;           // fault or set-up through the control entry
        std::function<int()> call;
        int code, ack, st1, st2;       // st1/st2 -1: not checked
    };
    // Captures this so each case can open a receipt before its failing step.
    auto openReceipt = [this] { return Call("Bematech_FI_AbreCupomMFD", "", "", ""); };
    // Some refusals return 1 and show only in the status bytes ("item without receipt", "cancel
    // with nothing to cancel"); a lost printer returns 0; an unsupported entry returns -1.
    const QList<Case> cases = {
        {"rate not programmed", nullptr, [&] { openReceipt(); return Sell("1", "09", "1,00", "1"); }, -3, 6, 2, 16},
        {"bad quantity", nullptr, [&] { openReceipt(); return Sell("1", "01", "1,00", "abc"); }, -2, 6, -1, -1},
        {"payment form unknown", nullptr,
         [&] {
             openReceipt();
             Sell("1", "01", "1,00", "1");
             Call("Bematech_FI_IniciaFechamentoCupom", "d", "$", "0");
             return Call("Bematech_FI_EfetuaFormaPagamento", "Cheque", "1,00");
         },
         -24, 6, 2, 1},
        {"totalizer not programmed", nullptr, [&] { return Call("Bematech_FI_RecebimentoNaoFiscal", "03", "1,00", "Dinheiro"); },
         -25, 6, 0, 1},
        {"item without receipt", nullptr, [&] { return Sell("1", "01", "1,00", "1"); }, 1, 6, 0, 1},
        {"cancel with nothing to cancel", nullptr, [&] { return Call("Bematech_FI_CancelaCupom"); }, 1, 6, 0, 4},
        {"receipt open", nullptr, openReceipt, 1, 6, 2, 0},
        {"paper out", "paper out", openReceipt, 1, 6, 128, 0},
        {"paper near its end", "paper low", openReceipt, 1, 6, 64 | 2, 0},
        {"printer off", "power off", openReceipt, 0, -1, -1, -1},
        {"cable out", "cable off", [&] { return Call("Bematech_FI_LeituraX"); }, 0, -1, -1, -1},
        {"refused with a code", "fail -7", openReceipt, -7, 6, 0, 1},
        {"refused with status", "status 0 2", openReceipt, 1, 6, 0, 2},
        {"NAK", "nak on", openReceipt, 1, 21, -1, -1},
        {"not supported", nullptr, [&] { return Call("Bematech_FI_MapaResumo"); }, -1, -1, -1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Reset and clock before each case, so no receipt or fault carries over.
        Control(kLib, QStringLiteral("reset"));
        Control(kLib, QStringLiteral("clock 2025-03-10T10:00:00"));
        if (c.control)
            Control(kLib, QString::fromLatin1(c.control));
        EXPECT_EQ(c.call(), c.code);
        // Power and cable are restored before Status is read; otherwise the status call itself
        // would fail.
        Control(kLib, QStringLiteral("power on"));
        Control(kLib, QStringLiteral("cable on"));
        if (c.ack < 0)
            continue;
        const auto s = Status();
        EXPECT_EQ(s[0], c.ack);
        if (c.st1 >= 0) {
            EXPECT_EQ(s[1], c.st1);
        }
        if (c.st2 >= 0) {
            EXPECT_EQ(s[2], c.st2);
        }
    }
    // With the port closed, any command is expected to return -5.
    Control(kLib, QStringLiteral("clear"));
    Call("Bematech_FI_FechaPortaSerial");
    EXPECT_EQ(Call("Bematech_FI_LeituraX"), -5) << "port not open";
}

// Answers never run past the buffer sizes the drivers pass.
TEST_F(BemaFI32Sim, AnswersStayInsideTheDriversBuffers)
{
    // A serial longer than any field, 9 long totalizer names and 60 payment forms fill every list
    // to its limit.
    Control(kLib, QStringLiteral("serial BE0123456789012345678901234567")); // longer than any field
    for (int i = 1; i <= 9; ++i)
        Fn<IS>(kLib, "Bematech_FI_NomeiaTotalizadorNaoSujeitoIcms")(i, "TOTALIZADOR DE NOME LONGO");
    for (int i = 0; i < 60; ++i)
        Call("Bematech_FI_ProgramaFormaPagamentoMFD", qPrintable(QStringLiteral("Forma %1").arg(i)), "1");
    Receipt({{"1,00", "1"}}, "0", "1,00");
    Call("Bematech_FI_ReducaoZ", "", "");

    const QList<std::pair<const char *, int>> single = {
        {"Bematech_FI_DataMovimento", 6}, {"Bematech_FI_NumeroCaixa", 4}, {"Bematech_FI_NumeroSerie", 15},
        {"Bematech_FI_NumeroSerieMFD", 20}, {"Bematech_FI_NumeroCupom", 6}, {"Bematech_FI_GrandeTotal", 18},
        {"Bematech_FI_Acrescimos", 14}, {"Bematech_FI_RetornoAliquotas", 79}, {"Bematech_FI_VerificaAliquotasIss", 79},
        {"Bematech_FI_VerificaTotalizadoresNaoFiscais", 179}, {"Bematech_FI_VerificaFormasPagamento", 3016},
        {"Bematech_FI_NumeroCuponsCancelados", 4}, {"Bematech_FI_VersaoFirmwareMFD", 6},
        {"Bematech_FI_DadosUltimaReducaoMFD", 1278}, {"Bematech_FI_VerificaTotalizadoresParciais", 445},
        {"Bematech_FI_VerificaRecebimentoNaoFiscal", 2200}, {"Bematech_FI_VerificaRecebimentoNaoFiscalMFD", 1077},
        {"Bematech_FI_ContadorCupomFiscalMFD", 6}, {"Bematech_FI_NumeroSubstituicoesProprietario", 4},
        {"Bematech_FI_NumeroOperacoesNaoFiscais", 6}, {"Bematech_FI_NumeroIntervencoes", 4},
        {"Bematech_FI_NumeroReducoes", 4}, {"Bematech_FI_VendaBruta", 18}, {"Bematech_FI_Cancelamentos", 14},
        {"Bematech_FI_Descontos", 14}, {"Bematech_FI_ContadorRelatoriosGerenciaisMFD", 6},
        {"Bematech_FI_ContadorComprovantesCreditoMFD", 6}, {"Bematech_FI_FechaMovimiento", 6},
        {"Bematech_FI_NumeroCaja", 4}, {"Bematech_FI_GranTotal", 18}, {"Bematech_FI_NumeroCupon", 6},
    };
    for (const auto &[entry, size] : single) {
        SCOPED_TRACE(entry);
        // Each buffer is the driver's size plus 16 guard bytes of '#'; only the first size bytes
        // are blanked, as the drivers do.
        QByteArray b(size + 16, '#');
        std::memset(b.data(), ' ', size_t(size));
        ASSERT_EQ(Fn<B1>(kLib, entry)(b.data()), 1);
        // Untouched guard bytes show the answer, terminator included, stayed within size.
        EXPECT_EQ(b.mid(size), QByteArray(16, '#'));
    }
    // The three outputs have sizes 15, 20 and 7, each followed by 8 guard bytes.
    QByteArray brand(15 + 8, '#'), model(20 + 8, '#'), type(7 + 8, '#');
    ASSERT_EQ(Fn<int (*)(char *, char *, char *)>(kLib, "Bematech_FI_MarcaModeloTipoImpressoraMFD")(
                  brand.data(), model.data(), type.data()),
              1);
    EXPECT_EQ(brand.mid(15), QByteArray(8, '#'));
    EXPECT_EQ(model.mid(20), QByteArray(8, '#'));
    EXPECT_EQ(type.mid(7), QByteArray(8, '#'));
    EXPECT_TRUE(brand.startsWith("BEMATECH"));
}

TEST_F(BemaFI32Sim, ListsHaveTheLayoutTheLoadsWalk)
{
    Control(kLib, QStringLiteral("rates 18.00T,0.00T,12.00T,5.00S"));
    // Each rate is four digits without the point followed by a comma: 18.00 gives "1800".
    EXPECT_EQ(Read("Bematech_FI_RetornoAliquotas", 79).left(20), QStringLiteral("1800,0000,1200,0500,"));
    // The ISS list keeps the same positions, with 0000 for each T rate and 0500 for the S one.
    EXPECT_EQ(Read("Bematech_FI_VerificaAliquotasIss", 79).left(20), QStringLiteral("0000,0000,0000,0500,"));

    ASSERT_EQ(Fn<IS>(kLib, "Bematech_FI_NomeiaTotalizadorNaoSujeitoIcms")(1, "CONTRA-VALE EMITIDO"), 1);
    ASSERT_EQ(Fn<IS>(kLib, "Bematech_FI_NomeiaTotalizadorNaoSujeitoIcms")(3, "Relatorios"), 1);
    // Each totalizer name is padded to 19 characters and separated by commas; unnamed slot 2 is 19
    // spaces, and "Relatorios" (10) takes 9 spaces.
    EXPECT_EQ(Read("Bematech_FI_VerificaTotalizadoresNaoFiscais", 179),
              QStringLiteral("CONTRA-VALE EMITIDO,") + QString(19, ' ') + QStringLiteral(",Relatorios")
                  + QString(9, ' '));

    ASSERT_EQ(Call("Bematech_FI_ProgramaFormaPagamentoMFD", "Ticket Refeicao", "1"), 1);
    const QString forms = Read("Bematech_FI_VerificaFormasPagamento", 3016);
    // Two records of 58 characters after one form was programmed; the second begins with its name
    // padded to 16.
    ASSERT_EQ(forms.size(), 2 * 58);
    EXPECT_EQ(forms.mid(58, 16), QStringLiteral("Ticket Refeicao "));
}

// The Spanish entries act on the same printer: receipt, provision, X and Z take COO 4, and the
// grand total is 3 x 2.00 = 600 cents.
TEST_F(BemaFI32Sim, SpanishEntriesDriveTheSamePrinter)
{
    ASSERT_EQ(Call("Bematech_FI_AbreComprobanteDeVenta", "", ""), 1);
    ASSERT_EQ(Fn<S9>(kLib, "Bematech_FI_VendeArticuloDepartamento")("1", "EMPANADA", "01", "2,00", "3", "00", "0000",
                                                                     "01", "UN"),
              1);
    ASSERT_EQ(Call("Bematech_FI_IniciaCierreCupon", "d", "$", "0"), 1);
    ASSERT_EQ(Call("Bematech_FI_EfectuaFormaPago", "Dinheiro", "6,00"), 1);
    ASSERT_EQ(Call("Bematech_FI_FinalizarCierreCupon", "Gracias"), 1);
    ASSERT_EQ(Call("Bematech_FI_Provision", "20,00", "Efectivo"), 1);
    ASSERT_EQ(Call("Bematech_FI_LecturaX"), 1);
    ASSERT_EQ(Call("Bematech_FI_ReduccionZ", "10032025", "100000"), 1);
    int a, b, c;
    ASSERT_EQ(Fn<I3>(kLib, "Bematech_FI_RetornoImpresora")(&a, &b, &c), 1);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(Number("Bematech_FI_NumeroCupon", 6), 4);
    EXPECT_EQ(Cents("Bematech_FI_GranTotal", 18), 600);
}

} // namespace

// Outside the anonymous namespace but in the same file, so the fixture is still visible.
TEST_F(BemaFI32Sim, OpeningThePortAnswersAfreshButKeepsAnOpenReceipt)
{
    // A refused close at the end of one session...
    EXPECT_EQ(Call("Bematech_FI_FechaRelatorioGerencial"), 1);
    EXPECT_EQ(Status()[2], 1);
    Call("Bematech_FI_FechaPortaSerial");
    // ...is not what the printer says when the next session opens the port.
    ASSERT_EQ(Call("Bematech_FI_AbrePortaSerial"), 1);
    // Opening the port again resets the answer to acknowledge 6 with both status bytes zero.
    EXPECT_EQ(Status(), (std::array<int, 3>{6, 0, 0}));
    // A receipt left open stays reported.
    EXPECT_EQ(Call("Bematech_FI_AbreCupom", ""), 1);
    Call("Bematech_FI_FechaPortaSerial");
    ASSERT_EQ(Call("Bematech_FI_AbrePortaSerial"), 1);
    // A receipt left open survives the reopen and is reported again.
    EXPECT_EQ(Status()[1], 2);
}
