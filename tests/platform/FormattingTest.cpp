// Masks, patterns and conversions that receipts and fiscal files depend on,
// with the Brazilian settings.
#include "platform/Exceptions.h"
#include "platform/Formatting.h"

#include <QDateTime>
#include <limits>
#include <gtest/gtest.h>

namespace {

// One FormatFloat case: a mask, a value and the text expected under the default settings.
struct MaskCase
{
    const char *mask;
    double value;
    const char *expected;
};

TEST(FormattingFormatFloat, MasksUsedOnPaperAndInFiles)
{
    // The default settings use a comma for decimals and a dot for thousands. '0' always prints a
    // digit and '#' only a needed one, so '#.00' of 0.5 gives ',50'. A carry can widen the integer
    // part: 99.999 at two decimals becomes 100,00.
    const MaskCase cases[] = {
        // rounding half away from zero on the decimal value, not the binary one
        {"0.00", 2.675, "2,68"},
        {"0.00", 1.005, "1,01"},
        {"0.00", -1.005, "-1,01"},
        {"0.00", 0.125, "0,13"},
        {"0.00", 0, "0,00"},
        {"0.00", -0.001, "0,00"},  // rounds to zero: no sign
        {"0.00", 123456789012.345, "123456789012,35"},
        {"#,##0.00", 1234567.891, "1.234.567,89"},
        {"#,##0.00", -1234.5, "-1.234,50"},
        {"#,##0.00", 0.5, "0,50"},
        {"###,##0.00", 12.3, "12,30"},
        {"#,##0", 1234.5, "1.235"},
        {",##0", 1234, "1.234"},
        {"000000.00", 12.5, "000012,50"},
        {"000000.00", -12.5, "-000012,50"},
        {"000000000000.00", 1234.56, "000000001234,56"},
        {"0000000000.00", 0.01, "0000000000,01"},
        {"000000000.00", 99.999, "000000100,00"},
        {"000000.000", 1.5, "000001,500"},
        {"0000.000", 1.5, "0001,500"},
        {"000.00", 1.5, "001,50"},
        {"00.00", 5, "05,00"},
        {"#0.000", 1.23456, "1,235"},
        {"#0.000", 0.0005, "0,001"},
        {"#0.00", 0.126, "0,13"},
        {"0.000", 2, "2,000"},
        {"###0.00", 1234.5, "1234,50"},
        {"#########0.00", 12.5, "12,50"},
        {"0.00#", 1.5, "1,50"},
        {"0.00#", 1.2345, "1,235"},
        {"0.00#", 2.001, "2,001"},
        {"0000", 7, "0007"},
        {"0000", 12345, "12345"},  // digits beyond the mask are kept
        {"000", 7.5, "008"},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"#", 0, ""},
        {"#.00", 0.5, ",50"},
        {"0000000000", 42, "0000000042"},
        {"0000000000000", 7891234567, "0007891234567"},
        {"000000000", 1.5, "000000002"},
        {"0000000", 0, "0000000"},
        {"000000", 123, "000123"},
        {"00000", 42, "00042"},
        {"00", 5, "05"},
        {"00000000.00", 3.456, "00000003,46"},
        {"000.000", 1.2345, "001,235"},
        {"'R$ '#,##0.00", 1234.5, "R$ 1.234,50"},
        {"0.00;(0.00)", -5, "(5,00)"},
        {"0.00;(0.00)", -0.001, "0,00"},
        {"0.00;-0.00;'zero'", 0, "zero"},
        {"0.00;-0.00;'zero'", 0.001, "zero"},
        {"", 1.5, "1,5"},
    };
    for (const MaskCase &c : cases)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.mask), c.value).toStdString(), c.expected)
            << "mask " << c.mask << " value " << c.value;
}

TEST(FormattingFormatFloat, FollowsTheSettingsNotTheMachine)
{
    const TFormatSettings inv = TFormatSettings::Invariant();
    // Invariant settings swap the separators: a dot for decimals and a comma for thousands.
    EXPECT_EQ(FormatFloat("#,##0.00", 1234.5, inv), "1,234.50");
    // The cheque value text drops the separator: only digits remain.
    QString cheque = FormatFloat("0.00", 150.7);
    // FormatFloat gives '150,70'; removing the settings' decimal separator, wherever it falls,
    // leaves '15070'.
    cheque.remove(cheque.indexOf(FormatSettings.DecimalSeparator), 1);
    EXPECT_EQ(cheque, "15070");
}

TEST(FormattingFloatToStr, GeneralAndFixedForms)
{
    const struct
    {
        double value;
        const char *expected;
    } general[] = {
        {1.5, "1,5"},          {12, "12"},
        {0.1 + 0.2, "0,3"},    {-2.5, "-2,5"},
        {1.0 / 3, "0,333333333333333"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},        {0.0001, "0,0001"},
        {0.00001, "1E-5"},     {0, "0"},
    };
    // The general form keeps up to 15 significant digits, so 1/3 shows fifteen 3s and 0.1 + 0.2
    // prints as 0,3, while 1e15 and 0.00001 switch to exponent form.
    for (const auto &c : general)
        EXPECT_EQ(FloatToStr(c.value).toStdString(), c.expected) << c.value;

    EXPECT_EQ(FloatToStrF(1234.5678, ffFixed, 15, 2), "1234,57");
    EXPECT_EQ(FloatToStrF(1234.5678, ffNumber, 15, 2), "1.234,57");
    // Precision 4 rounds 1234.5678 to 1235 before the two decimals are added.
    EXPECT_EQ(FloatToStrF(1234.5678, ffFixed, 4, 2), "1235,00");  // precision first
    EXPECT_EQ(FloatToStrF(0.005, ffFixed, 15, 2), "0,01");
    // -0.004 rounds to zero and loses its sign.
    EXPECT_EQ(FloatToStrF(-0.004, ffFixed, 15, 2), "0,00");
    EXPECT_EQ(FloatToStrF(2.5, ffFixed, 15, 0), "3");
    EXPECT_EQ(FloatToStrF(1234.5, ffCurrency, 15, 2), "R$ 1.234,50");
    EXPECT_EQ(FloatToStrF(-1234.5, ffCurrency, 15, 2), "-R$ 1.234,50");
    // Four significant digits give 1,235 times ten to the third power.
    EXPECT_EQ(FloatToStrF(1234.5, ffExponent, 4, 2), "1,235E+03");
    EXPECT_EQ(CurrToStrF(2.675, ffFixed, 2), "2,68");
    // 1234.565 rounds up as a decimal value, giving 1.234,57.
    EXPECT_EQ(FormatCurr("#,##0.00", 1234.565), "1.234,57");
}

TEST(FormattingStrToFloat, AcceptsOnlyTheSettingsForm)
{
    EXPECT_DOUBLE_EQ(StrToFloat("1,5"), 1.5);
    EXPECT_DOUBLE_EQ(StrToFloat("  2,25 "), 2.25);
    EXPECT_DOUBLE_EQ(StrToFloat("-3"), -3);
    EXPECT_DOUBLE_EQ(StrToFloat(",5"), 0.5);
    EXPECT_DOUBLE_EQ(StrToFloat("1E3"), 1000);
    EXPECT_DOUBLE_EQ(StrToFloat("1.5", TFormatSettings::Invariant()), 1.5);
    // Under the default settings a dot is not a decimal separator, and thousands separators,
    // trailing letters, a lone comma, a bare exponent, a doubled sign and a second comma are all
    // refused.
    for (const char *bad : {"", "  ", "1.5", "1.234,5", "abc", "1,5x", ",", "1E", "--1", "1,5,0"})
        EXPECT_THROW(StrToFloat(bad), EConvertError) << bad;
    // The Def variant returns its default instead of raising.
    EXPECT_DOUBLE_EQ(StrToFloatDef("x", 7.5), 7.5);
}

TEST(FormattingStrToInt, DecimalHexAndRange)
{
    EXPECT_EQ(StrToInt("42"), 42);
    EXPECT_EQ(StrToInt(" -7 "), -7);
    // Both '$' and '0x' introduce hexadecimal.
    EXPECT_EQ(StrToInt("$FF"), 255);
    EXPECT_EQ(StrToInt("0x10"), 16);
    // The lowest int parses, while 2147483648, one above the highest int, is refused below.
    EXPECT_EQ(StrToInt("-2147483648"), std::numeric_limits<int>::min());
    for (const char *bad : {"", "4.2", "4,2", "12a", "2147483648", "99999999999", "$", "+"})
        EXPECT_THROW(StrToInt(bad), EConvertError) << bad;
    EXPECT_EQ(StrToIntDef("x", -1), -1);
    // StrToInt64 takes values beyond the int range.
    EXPECT_EQ(StrToInt64("9000000000"), 9000000000LL);
    // 255 is padded to four uppercase hexadecimal digits.
    EXPECT_EQ(IntToHex(255, 4), "00FF");
}

TEST(FormattingFormatDateTime, PatternsUsedOnPaperAndInFileNames)
{
    // The 45 milliseconds print under 'zzz' as 045.
    const QDateTime t(QDate(2024, 3, 5), QTime(7, 4, 9, 45));  // a Tuesday
    const struct
    {
        const char *pattern;
        const char *expected;
    } cases[] = {
        {"ddmmyy", "050324"},
        {"ddmmyyyy", "05032024"},
        {"yyyymmdd", "20240305"},
        {"dd/mm/yyyy", "05/03/2024"},
        {"dd/mm/yy", "05/03/24"},
        {"dd/mm/yyyy hh:nn:ss", "05/03/2024 07:04:09"},
        {"hh:mm:ss", "07:04:09"},      // "m" after the hour is the minute
        {"hh:mm", "07:04"},
        {"hh:nn", "07:04"},
        {"hh:nn:ss", "07:04:09"},
        {"hhnnss", "070409"},
        {"hhmmss", "070409"},
        {"hhnn", "0704"},
        {"ddmmyyyyhhnnss", "05032024070409"},
        {"yyyymmddhhnnss", "20240305070409"},
        {"ddmmyyhhmmss", "050324070409"},
        {"ddmmyyyyhhmss", "0503202407409"},  // one-digit minute: 13 characters
        {"yymmddhhnn", "2403050704"},
        {"dd-mm-yyyy hh-nn-ss", "05-03-2024 07-04-09"},
        {"hh:mm dd/mm", "07:04 05/03"},      // after the day "mm" is the month again
        {"d/m/yyyy h:n:s", "5/3/2024 7:4:9"},
        {"hh:nn:ss.zzz", "07:04:09.045"},
        {"ddd dddd", "ter terça-feira"},
        {"mmm mmmm", "mar março"},
        {"dd \"de\" mmmm", "05 de março"},
        {"'Data:' dd", "Data: 05"},
        {"ddddd", "05/03/2024"},
        {"c", "05/03/2024 07:04:09"},
        {"h:nn am/pm", "7:04 am"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.pattern), t).toStdString(), c.expected)
            << c.pattern;

    // 19:30 under 'am/pm' becomes 7:30 pm.
    EXPECT_EQ(FormatDateTime("h:nn am/pm", QDateTime(QDate(2024, 1, 1), QTime(19, 30))), "7:30 pm");
    EXPECT_EQ(DateTimeToStr(QDateTime(QDate(2024, 3, 5), QTime(0, 0))), "05/03/2024");
    EXPECT_EQ(DateToStr(QDate(2024, 12, 31)), "31/12/2024");
    EXPECT_EQ(TimeToStr(QTime(23, 59, 1)), "23:59:01");
    // An invalid QDate prints as 30/12/1899 rather than as empty text.
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy", QDate()), "30/12/1899");
}

TEST(FormattingStrToDate, DayMonthYearAndBadDates)
{
    EXPECT_EQ(StrToDate("05/03/2024"), QDate(2024, 3, 5));
    EXPECT_EQ(StrToDate(" 5/3/2024 "), QDate(2024, 3, 5));
    // A two-digit year is widened: 24 gives 2024.
    EXPECT_EQ(StrToDate("5/3/24"), QDate(2024, 3, 5));
    EXPECT_EQ(StrToDate("29/02/2024"), QDate(2024, 2, 29));
    // A date without a year takes the current year.
    EXPECT_EQ(StrToDate("05/03"), QDate(QDate::currentDate().year(), 3, 5));
    // Refused: days that do not exist (31 February, 29 February 2023), year-first order, month 13,
    // day 0, a leading letter and an extra part.
    for (const char *bad : {"", "31/02/2024", "29/02/2023", "2024-03-05", "05/13/2024",
                            "a5/03/2024", "05/03/2024/1", "00/03/2024"})
        EXPECT_THROW(StrToDate(bad), EConvertError) << bad;

    EXPECT_EQ(StrToTime("07:04:09"), QTime(7, 4, 9));
    EXPECT_EQ(StrToTime("7:04"), QTime(7, 4));
    EXPECT_THROW(StrToTime("25:00"), EConvertError);
    // An hour alone, without minutes, is refused.
    EXPECT_THROW(StrToTime("7"), EConvertError);
    EXPECT_EQ(StrToDateTime("05/03/2024 07:04:09"), QDateTime(QDate(2024, 3, 5), QTime(7, 4, 9)));
    // A date alone gives midnight.
    EXPECT_EQ(StrToDateTime("05/03/2024"), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    EXPECT_THROW(StrToDateTime("05/03/2024 xx"), EConvertError);
}

TEST(FormattingText, OneBasedCopyAndPos)
{
    EXPECT_EQ(Trim(" \t ab c \r\n"), "ab c");
    // Copy and Pos count from 1, so position 2 of 'abcdef' is 'b'; a count past the end is cut to
    // what remains, and a start past the end gives empty text.
    EXPECT_EQ(Copy("abcdef", 2, 3), "bcd");
    EXPECT_EQ(Copy("abcdef", 5, 10), "ef");
    EXPECT_EQ(Copy("abcdef", 9, 1), "");
    EXPECT_EQ(Pos("cd", "abcdef"), 3);
    // Pos returns 0 when the text is absent.
    EXPECT_EQ(Pos("x", "abcdef"), 0);
    // Inner quotes are doubled and the whole text is enclosed in quotes.
    EXPECT_EQ(QuotedStr("it's"), "'it''s'");
    EXPECT_EQ(UpperCase("ação"), "AçãO");
    // UpperCase changes only ASCII letters, while AnsiUpperCase also changes the accented ones.
    EXPECT_EQ(AnsiUpperCase("ação"), "AÇÃO");
    EXPECT_EQ(StringReplace("a,b,c", ",", ";", rfReplaceAll), "a;b;c");
    // Without rfReplaceAll only the first match is replaced.
    EXPECT_EQ(StringReplace("a,b,c", ",", ";", 0), "a;b,c");
}

}  // namespace
