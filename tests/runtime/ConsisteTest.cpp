// Shared text and number helpers: fixed widths of printed lines, the money
// cut of stored sales, document checks and the server-result check.
#include "platform/Exceptions.h"
#include "runtime/Consiste.h"
#include "runtime/Srv_consiste.h"

#include <QCoreApplication>
#include <QDate>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(Consiste, FixedWidthTexts)
{
    // Ajusta and AjustaZero trim and left-pad with zeros; when cutting, they keep the leading
    // characters. TamFixo pads on the right and TamFixoR on the left, while PadL never shortens.
    // Centraliza puts an odd leftover space on the right: "abc" in 8 leaves 5 spaces, 2 left and 3
    // right.
    const struct
    {
        QString got;
        const char *expected;
    } cases[] = {
        {Ajusta("7", 10), "0000000007"},
        {Ajusta(" 12 ", 4), "0012"},
        {Ajusta("12345", 3), "123"},
        {Ajusta("", 3), "000"},
        {AjustaZero("7", 3), "007"},
        {AjustaZero("12345", 3), "123"},
        {AjustaZero("", 4), "0000"},
        {TamFixo("abc", 5), "abc  "},
        {TamFixo("abcdef", 3), "abc"},
        {TamFixoR("abc", 5), "  abc"},
        {TamFixoR("abcdef", 3), "abc"},
        {PadL("12,50", 8), "   12,50"},
        {PadL("125,00", 5), "125,00"},  // an amount is never shortened
        {PadR("ab", 4), "ab  "},
        {Centraliza("abc", 8), "  abc   "},
        {Centraliza("abcd", 8), "  abcd  "},
        {Centraliza("", 3), "   "},
        {Centraliza("abcdef", 4), "abcd"},
        {Replicate("-", 5), "-----"},
        {Replicate("ab", 2), "abab"},
        {Replicate("ab", 0), ""},
        {RTrim("ab  "), "ab"},
        {RTrim("  ab"), "  ab"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.got.toStdString(), c.expected);

    EXPECT_TRUE(EmptyString(""));
    EXPECT_TRUE(EmptyString("   "));
    EXPECT_FALSE(EmptyString(" a "));
    EXPECT_EQ(iif(true, QString("a"), "b"), "a");
    EXPECT_DOUBLE_EQ(iif(false, 1, 2.5), 2.5);
    // The server modules reach the same routines under their own unit name.
    EXPECT_EQ(Srv_consiste::Ajusta("7", 3), "007");
}

TEST(Consiste, Trunc2CutsTheDecimalValue)
{
    // Trunc2 cuts toward zero at two decimals, but a value a hair below the next cent counts as
    // that cent. So 2.3399999 gives 2.34, and 4.35, stored as 434.999... cents, keeps 4.35.
    // Meanwhile 2.349 drops to 2.34 and -1.005 to -1.00.
    const struct
    {
        double value;
        double expected;
    } cases[] = {
        {2.349, 2.34},
        {2.3399999, 2.34},   // held just below its decimal form
        {-2.3399999, -2.34},
        {-1.005, -1.00},
        {0.0009, 0},
        {12, 12},
        {4.35, 4.35},        // 4.35 * 100 is 434.999...: no cent may be lost
        {0.1 + 0.2, 0.30},
        {1.9999999999999998, 2.00},
        {19.99, 19.99},
        {1234567.891, 1234567.89},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Trunc2(c.value), c.expected) << c.value;

    // Trunc3 works the same way at three decimals. Trunc2Cents and Trunc3Mils return whole
    // hundredths and thousandths: 19.99 gives 1999 and -0.07 gives -7.
    EXPECT_EQ(Trunc3(1.5), 1.5);
    EXPECT_EQ(Trunc3(0.1239), 0.123);
    EXPECT_EQ(Trunc3(2.0089999), 2.009);
    EXPECT_EQ(Trunc3(0.00009), 0);
    EXPECT_EQ(Trunc2Cents(19.99), 1999);
    EXPECT_EQ(Trunc2Cents(-0.07), -7);
    EXPECT_EQ(Trunc3Mils(1.5), 1500);
}

TEST(Consiste, RoundDecRoundsHalfAwayFromZero)
{
    // Ties go away from zero even where the stored double lies just below the decimal tie, as with
    // 2.675 and 1.005. A negative place count rounds to tens or hundreds: 1250 with -2 gives 1300.
    EXPECT_EQ(RoundDec(2.675, 2), 2.68);
    EXPECT_EQ(RoundDec(1.005, 2), 1.01);
    EXPECT_EQ(RoundDec(-1.005, 2), -1.01);
    EXPECT_EQ(RoundDec(2.5, 0), 3);
    EXPECT_EQ(RoundDec(-2.5, 0), -3);
    EXPECT_EQ(RoundDec(1.23456, 3), 1.235);
    EXPECT_EQ(RoundDec(0.1 + 0.2, 2), 0.3);
    EXPECT_EQ(RoundDec(1250, -2), 1300);
}

TEST(Consiste, MonthBounds)
{
    EXPECT_EQ(PriDiaMes(QDate(2024, 2, 15)), QDate(2024, 2, 1));
    EXPECT_EQ(UltimoDiaMes(QDate(2024, 2, 15)), QDate(2024, 2, 29));
    EXPECT_EQ(UltimoDiaMes(QDate(2023, 2, 10)), QDate(2023, 2, 28));
    EXPECT_EQ(UltimoDiaMes(QDate(2024, 12, 1)), QDate(2024, 12, 31));
    // A null date has no last day and gives an invalid date.
    EXPECT_FALSE(UltimoDiaMes(QDate()).isValid());
}

TEST(Consiste, HexaToInt)
{
    EXPECT_EQ(HexaToInt("FF"), 255);
    EXPECT_EQ(HexaToInt("1a"), 26);
    EXPECT_EQ(HexaToInt("0"), 0);
    EXPECT_EQ(HexaToInt("7FFFFFFF"), 2147483647);
    // Digits may be in either case. An invalid character, a space, an empty text, a sign or a
    // value above 7FFFFFFF all give -1.
    for (const char *bad : {"G1", "1 2", "", "-1", "FFFFFFFF"})
        EXPECT_EQ(HexaToInt(bad), -1) << bad;
}

TEST(Consiste, DocumentCheckDigits)
{
    // Punctuation is ignored. A wrong check digit, all-equal digits, the wrong length or a letter
    // fails.
    EXPECT_TRUE(CPFOk("529.982.247-25"));
    EXPECT_TRUE(CPFOk("52998224725"));
    for (const char *bad : {"52998224724", "52998224735", "111.111.111-11", "00000000000",
                            "5299822472", "529982247250", "5299822472a", ""})
        EXPECT_FALSE(CPFOk(bad)) << bad;

    // CGCOk follows the same rules with 14 digits.
    EXPECT_TRUE(CGCOk("11.222.333/0001-81"));
    EXPECT_TRUE(CGCOk("11222333000181"));
    for (const char *bad : {"11222333000182", "11222333000191", "00000000000000",
                            "1122233300018", "11.222.333/0001-8x"})
        EXPECT_FALSE(CGCOk(bad)) << bad;
}

TEST(Consiste, CheckResultServPassesDataAndRaisesErrors)
{
    // CheckResultServ returns the result unchanged when it is empty, a packet, or a value of the
    // expected length (10 here).
    EXPECT_TRUE(CheckResultServ(TServerResult::Ok(), true, 0).IsEmpty());
    const TServerResult packet = TServerResult::Packet(QByteArray("rows"));
    EXPECT_EQ(CheckResultServ(packet, true, 0).AsPacket(), QByteArray("rows"));
    EXPECT_EQ(CheckResultServ(TServerResult::Value("0000000012"), true, 10).AsString(),
              "0000000012");

    // With true, an error raises Exception carrying the server text. The EAbort catch comes first
    // so that the test fails if the error arrives as EAbort.
    try {
        CheckResultServ(TServerResult::Error("Mesa ocupada"), true, 0);
        FAIL() << "an error must raise";
    } catch (const EAbort &) {
        FAIL() << "a shown error must carry its text";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "Mesa ocupada");
    }
    // A ten-character error text is still an error, whatever length is expected.
    EXPECT_THROW(CheckResultServ(TServerResult::Error("Erro 12345"), true, 10), Exception);
    // A value of the wrong length raises. With false, an error raises EAbort instead.
    EXPECT_THROW(CheckResultServ(TServerResult::Value("123"), true, 10), Exception);
    EXPECT_THROW(CheckResultServ(TServerResult::Error("x"), false, 0), EAbort);
}

TEST(Consiste, IndiceColFindsTheFieldColumn)
{
    QStandardItemModel model(0, 3);
    model.setHorizontalHeaderLabels({"CDPRODUTO", "NMPRODUTO", "Preço"});
    model.setHeaderData(2, Qt::Horizontal, "VRPRECO", Qt::UserRole);
    QTableView grid;
    grid.setModel(&model);
    // IndiceCol matches the header text ignoring case, and also the header's UserRole data, so
    // "VRPRECO" finds the column shown as "Preço". A null view or an unknown name gives -1.
    EXPECT_EQ(IndiceCol(&grid, "nmproduto"), 1);
    EXPECT_EQ(IndiceCol(&grid, "VRPRECO"), 2);
    EXPECT_EQ(IndiceCol(&grid, "QTPRODUTO"), -1);
    EXPECT_EQ(IndiceCol(static_cast<QTableView *>(nullptr), "X"), -1);
}

class ConsisteDelay : public ::testing::Test
{
protected:
    // Resets the hook and the 1000 ms unit after each test so that a fake or shortened wait does
    // not carry into later tests.
    void TearDown() override
    {
        SetDelayHook(nullptr);
        Consiste::SetDelayUnitMs(1000);
    }
};

TEST_F(ConsisteDelay, HookReplacesTheWait)
{
    QList<int> seen;
    // With a hook set, Delay passes its count to the hook instead of waiting.
    SetDelayHook([&](int count) { seen << count; });
    Delay(40);
    Delay(1);
    EXPECT_EQ(seen, (QList<int>{40, 1}));
}

TEST_F(ConsisteDelay, RealWaitKeepsEventsFlowing)
{
    // With a 5 ms unit, Delay(4) waits about 20 ms. The zero-time timer firing meanwhile shows
    // that Delay runs events while it waits.
    Consiste::SetDelayUnitMs(5);
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    Delay(4);
    EXPECT_TRUE(fired);
}

}  // namespace
