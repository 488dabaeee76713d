// The "Mp20fi32.dll" stand-in driven by framed commands, as the MP-20 sender
// does: transmit, read the status, read the reply.
#include "SimFixture.h"

#include <QRegularExpression>

namespace {

// Sends framed commands to the fiscal library the way its sender does: FormataTX transmits a
// frame, Status_Mp20FI reads four status values and Le_Variaveis reads the reply text. Before each
// test, SetUp fixes the simulated clock and opens COM1; after it, TearDown closes the port. Send
// wraps one command and returns all of these results together, and Ok expects the status pattern
// of an accepted command. The tests cover a full receipt with its reports, the variable and rate
// queries, and the ways a command is refused.
const char kLib[] = "Mp20fi32.dll";

class Mp20Sim : public SimFixture
{
protected:
    void SetUp() override
    {
        SimFixture::SetUp();
        // A fixed clock makes the date reply predictable: 2025-03-10 is read back later as
        // "100325".
        Control(kLib, QStringLiteral("clock 2025-03-10T10:00:00"));
        ASSERT_EQ(Fn<int (*)(const char *)>(kLib, "IniPortaStr")("COM1"), 1);
    }
    void TearDown() override
    {
        Fn<int (*)()>(kLib, "FechaPorta")();
        SimFixture::TearDown();
    }

    // sent is what FormataTX returns, ret/ack/st1/st2 come from Status_Mp20FI, and reply is the
    // text Le_Variaveis wrote.
    struct Answer {
        int sent, ret, ack, st1, st2;
        QByteArray reply;
    };
    // ESC "|" code { "|" parameter } "|" ESC, then status and reply.
    Answer Send(const QString &code, const QStringList &params = {})
    {
        // Example: code "09" with parameters "A" and "B" gives ESC | 09 | A | B | ESC.
        QByteArray frame = "\x1b|" + code.toLatin1();
        for (const QString &p : params)
            frame += '|' + p.toLatin1();
        frame += "|\x1b";
        Answer a{};
        a.sent = Fn<int (*)(const char *)>(kLib, "FormataTX")(frame.constData());
        Fn<int (*)(int *, int *, int *, int *)>(kLib, "Status_Mp20FI")(&a.ret, &a.ack, &a.st1, &a.st2);
        // The buffer is space-filled and cut at the first NUL within 3000 bytes, so trailing
        // spaces before the NUL stay in the reply.
        QByteArray buffer(3000, ' ');
        Fn<int (*)(char *)>(kLib, "Le_Variaveis")(buffer.data());
        a.reply = QByteArray(buffer.constData(), int(qstrnlen(buffer.constData(), 3000)));
        return a;
    }
    void Ok(const QString &code, const QStringList &params = {})
    {
        const Answer a = Send(code, params);
        EXPECT_EQ(a.sent, 0) << code.toStdString();
        EXPECT_EQ(a.ret, 0) << code.toStdString();
        EXPECT_EQ(a.ack, 6) << code.toStdString();
        // Bit 2 of st1 is masked out because it is set while a receipt is open (st1 reads 2 right
        // after code 00), and an accepted item must not fail for that.
        EXPECT_EQ(a.st1 & ~2, 0) << code.toStdString();
        EXPECT_EQ(a.st2, 0) << code.toStdString();
    }
};

TEST_F(Mp20Sim, FullReceiptXAndZThroughFrames)
{
    EXPECT_EQ(Send("35", {"27"}).reply, QByteArray("000000"));
    Ok("40", {"01", "CONTRA-VALE EMITIDO"});
    const Answer form = Send("71", {"Cartao          "});
    EXPECT_EQ(form.reply, QByteArray("02"));

    Ok("00");
    EXPECT_EQ(Send("19").st1, 2);
    // Code 13 digits, description, rate, quantity, unit price, discount.
    Ok("09", {"0000000000123", "CAFE COM LEITE", "01", "0002", "00000399", "0000"});
    // This quantity has seven digits and counts as 1.500, and the 0.50 discount belongs to this
    // item.
    Ok("09", {"0000000000456", "SUCO DE LARANJA", "02", "0001500", "00000600", "00000050"});
    Ok("32", {"D", "0000"});
    Ok("72", {"02", "00000000000500"});
    Ok("72", {"01", "00000000001000"});
    // 2 x 3.99 + 1.5 x 6.00 - 0.50 = 16.48; paid 15.00 only: the close is refused.
    EXPECT_EQ(Send("34", {"Obrigado pela preferencia"}).st2 & 1, 1);
    EXPECT_EQ(Send("19").st1, 2);
    // Payments now add up to 17.00, so the close goes through and the paper shows 17.00 - 16.48 =
    // 0.52 change.
    Ok("72", {"01", "00000000000200"});
    Ok("34", {"Obrigado pela preferencia"});
    EXPECT_EQ(Send("19").st1, 0);
    // Code 30 reads a counter that goes from 000001 here to 000004 after the documents that
    // follow.
    EXPECT_EQ(Send("30").reply, QByteArray("000001"));

    Ok("66", {"Cartao"});
    Ok("67", {"COMPROVANTE DO CARTAO"});
    Ok("21");
    Ok("06");
    Ok("05");
    EXPECT_EQ(Send("30").reply, QByteArray("000004"));
    // Variable 3 totals items before the discount, 7.98 + 9.00 = 16.98, whereas the paper's net
    // sale is 16.48.
    EXPECT_EQ(Send("35", {"3"}).reply, QByteArray("000000000000001698")); // 7.98 + 9.00
    EXPECT_EQ(Send("35", {"27"}).reply, QByteArray("000000"));

    const QString paper = ReadFile(QStringLiteral("Mp20fi32.paper.txt"));
    for (const char *expected : {"CAFE COM LEITE", "SUCO DE LARANJA", "Obrigado pela preferencia",
                                 "COMPROVANTE DO CARTAO", "LEITURA X", "REDUCAO Z"})
        EXPECT_TRUE(paper.contains(QLatin1String(expected))) << expected;
    // The pattern allows any run of spaces before the amount, which is printed with a decimal
    // comma.
    EXPECT_TRUE(paper.contains(QRegularExpression(QStringLiteral("TOTAL R\\$ +16,48\n"))));
    EXPECT_TRUE(paper.contains(QRegularExpression(QStringLiteral("TROCO R\\$ +0,52\n"))));
    EXPECT_TRUE(paper.contains(QRegularExpression(QStringLiteral("Venda Liquida +16,48\n"))));
}

TEST_F(Mp20Sim, VariablesAndRateReplies)
{
    Control(kLib, QStringLiteral("rates 18.00T,5.00S,12.00T"));
    Control(kLib, QStringLiteral("ecf 7"));
    // The reply is the rate count, then each rate as four digits: 03, then 1800, 0500, 1200.
    EXPECT_EQ(Send("26").reply, QByteArray("03180005001200"));
    const QByteArray flags = Send("35", {"29"}).reply;
    ASSERT_GE(flags.size(), 1);
    EXPECT_EQ(quint8(flags[0]), 0x40) << "rate 2 is ISS: bit 16 - 2 of the word, first byte high";
    EXPECT_EQ(Send("35", {"14"}).reply, QByteArray("0007"));
    // The date comes as day, month, two-digit year from the clock set in SetUp.
    EXPECT_EQ(Send("35", {"23"}).reply.left(6), QByteArray("100325"));
    Ok("40", {"01", "Relatorios"});
    Ok("40", {"02", "VENDA CONSUMIDOR"});
    // Each name is padded to 19 characters: "Relatorios" gets 9 spaces and "VENDA CONSUMIDOR" gets
    // 3.
    EXPECT_EQ(Send("35", {"25"}).reply, QByteArray("Relatorios         VENDA CONSUMIDOR   "));
}

TEST_F(Mp20Sim, SupplyWithdrawalAndRefusals)
{
    Ok("25", {"SU", "00000000005000"});
    Ok("25", {"SA", "00000000001000"});
    // The two cash operations raise the counter to 000002.
    EXPECT_EQ(Send("30").reply, QByteArray("000002"));

    const Answer unknown = Send("99");
    EXPECT_EQ(unknown.st1 & 4, 4);
    // An item is only sent if the receipt opened; otherwise the zeroed Answer makes the check
    // below fail. Rate 16 is not programmed, so bit 16 of st2 is expected.
    const Answer noRate = Send("00").st1 == 2 ? Send("09", {"1", "X", "16", "0001", "00000100", "0000"}) : Answer{};
    EXPECT_EQ(noRate.st2 & 16, 16);
    // Too few parameters set bit 8 of st1, while an unknown code sets bit 4.
    const Answer malformed = Send("09", {"1", "X"});
    EXPECT_EQ(malformed.st1 & 8, 8);

    Control(kLib, QStringLiteral("paper out"));
    EXPECT_GE(Send("19").st1, 128);
    Control(kLib, QStringLiteral("paper ok"));
    Control(kLib, QStringLiteral("power off"));
    // With power off, the frame still goes out (sent 0), but the status return is 1.
    const Answer off = Send("30");
    EXPECT_EQ(off.sent, 0);
    EXPECT_EQ(off.ret, 1) << "nobody answers";
    Control(kLib, QStringLiteral("power on"));
    Control(kLib, QStringLiteral("cable off"));
    // With the cable off, the send itself fails.
    EXPECT_NE(Send("30").sent, 0) << "nothing went out";
    Control(kLib, QStringLiteral("clear"));
    // A receipt left open is still open after the library is reopened.
    Fn<int (*)()>(kLib, "FechaPorta")();
    ASSERT_EQ(Fn<int (*)(const char *)>(kLib, "IniPortaStr")("COM1"), 1);
    // The receipt is the one opened for the refused item; code 14 brings st1 back to 0.
    EXPECT_EQ(Send("19").st1, 2);
    Ok("14");
    EXPECT_EQ(Send("19").st1, 0);
}

} // namespace
