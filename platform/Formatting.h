// Number, date and text formatting of the class-library stand-in. Printed
// receipts and fiscal files depend on these byte for byte, so the rules follow
// the class library: masks with "0", "#", ".", "," and quoted literals, the
// date letters d/m/y/h/n/s/z (an "m" right after an "h" is the minute), and
// rounding half away from zero on the decimal value (15 significant digits).
// Everything is driven by one TFormatSettings; the global FormatSettings holds
// the Brazilian defaults. Nothing here depends on the machine's locale.
#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

class QDate;
class QTime;
class QDateTime;

struct TFormatSettings
{
    QChar DecimalSeparator = QLatin1Char(',');
    QChar ThousandSeparator = QLatin1Char('.');
    QChar DateSeparator = QLatin1Char('/');
    QChar TimeSeparator = QLatin1Char(':');
    QString ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    QString LongDateFormat = QStringLiteral("dddd, d' de 'mmmm' de 'yyyy");
    QString ShortTimeFormat = QStringLiteral("hh:nn");
    QString LongTimeFormat = QStringLiteral("hh:nn:ss");
    QString TimeAMString = QStringLiteral("AM");
    QString TimePMString = QStringLiteral("PM");
    QString CurrencyString = QStringLiteral("R$");
    // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
    int CurrencyFormat = 2;
    // 0 "($1)", 1 "-$1", 2 "$-1", 3 "$1-", 4 "(1$)", 5 "-1$", 6 "1-$", 7 "1$-",
    // 8 "-1 $", 9 "-$ 1", 10 "1 $-", 11 "$ 1-", 12 "$ -1", 13 "1- $", 14 "($ 1)", 15 "(1 $)"
    int NegCurrFormat = 9;
    int CurrencyDecimals = 2;
    // Two-digit years fall within this many years before the current year
    // (or after it): "25" typed in 2026 is 2025, "80" is 1980.
    int TwoDigitYearCenturyWindow = 50;
    // Month names January first; day names Sunday first.
    QStringList ShortMonthNames;
    QStringList LongMonthNames;
    QStringList ShortDayNames;
    QStringList LongDayNames;

    TFormatSettings();                 // Brazilian defaults
    static TFormatSettings Brazil();
    static TFormatSettings Invariant(); // "." decimals, "," thousands, dd/mm/yyyy
};

// The settings every call uses unless it is given its own.
extern TFormatSettings FormatSettings;

enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// --- numbers to text ------------------------------------------------------
QString FormatFloat(const QString &format, double value,
                    const TFormatSettings &fs = FormatSettings);
QString FormatCurr(const QString &format, double value,
                   const TFormatSettings &fs = FormatSettings);
// Shortest general form with up to 15 significant digits ("1,5", "12", "1E-5").
QString FloatToStr(double value, const TFormatSettings &fs = FormatSettings);
QString FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                    const TFormatSettings &fs = FormatSettings);
QString CurrToStr(double value, const TFormatSettings &fs = FormatSettings);
QString CurrToStrF(double value, TFloatFormat format, int digits,
                   const TFormatSettings &fs = FormatSettings);
QString IntToStr(qint64 value);
QString IntToHex(qint64 value, int digits);

// --- text to numbers (EConvertError on bad text) ---------------------------
// Blanks around the text are allowed; the decimal separator is the settings'
// one; thousands separators are refused.
double StrToFloat(const QString &text, const TFormatSettings &fs = FormatSettings);
double StrToFloatDef(const QString &text, double defaultValue,
                     const TFormatSettings &fs = FormatSettings);
bool TryStrToFloat(const QString &text, double &value,
                   const TFormatSettings &fs = FormatSettings);
// Decimal, or hexadecimal written "$FF" / "0xFF"; out of range is bad text.
int StrToInt(const QString &text);
int StrToIntDef(const QString &text, int defaultValue);
bool TryStrToInt(const QString &text, int &value);
qint64 StrToInt64(const QString &text);
qint64 StrToInt64Def(const QString &text, qint64 defaultValue);
bool TryStrToInt64(const QString &text, qint64 &value);

// --- dates and times --------------------------------------------------------
// An invalid date counts as the class library's day zero, 30/12/1899.
QString FormatDateTime(const QString &format, const QDateTime &value,
                       const TFormatSettings &fs = FormatSettings);
QString FormatDateTime(const QString &format, const QDate &value,
                       const TFormatSettings &fs = FormatSettings);
QString FormatDateTime(const QString &format, const QTime &value,
                       const TFormatSettings &fs = FormatSettings);
QString DateToStr(const QDate &value, const TFormatSettings &fs = FormatSettings);
QString DateToStr(const QDateTime &value, const TFormatSettings &fs = FormatSettings);
QString TimeToStr(const QTime &value, const TFormatSettings &fs = FormatSettings);
QString TimeToStr(const QDateTime &value, const TFormatSettings &fs = FormatSettings);
// Date, and the long time unless it is midnight.
QString DateTimeToStr(const QDateTime &value, const TFormatSettings &fs = FormatSettings);

// Day, month and year in the order of the short date format, separated by the
// date separator; without a year the current year is taken.
QDate StrToDate(const QString &text, const TFormatSettings &fs = FormatSettings);
QDate StrToDateDef(const QString &text, const QDate &defaultValue,
                   const TFormatSettings &fs = FormatSettings);
bool TryStrToDate(const QString &text, QDate &value,
                  const TFormatSettings &fs = FormatSettings);
// "h:n", "h:n:s" or "h:n:s.z", optionally followed by the AM/PM strings.
QTime StrToTime(const QString &text, const TFormatSettings &fs = FormatSettings);
bool TryStrToTime(const QString &text, QTime &value,
                  const TFormatSettings &fs = FormatSettings);
// A date, optionally followed by blanks and a time.
QDateTime StrToDateTime(const QString &text, const TFormatSettings &fs = FormatSettings);
bool TryStrToDateTime(const QString &text, QDateTime &value,
                      const TFormatSettings &fs = FormatSettings);

// --- text -------------------------------------------------------------------
// Trim removes blanks and control characters (anything up to " ") at the ends.
QString Trim(const QString &text);
QString TrimLeft(const QString &text);
QString TrimRight(const QString &text);
QString UpperCase(const QString &text);      // ASCII letters only
QString LowerCase(const QString &text);      // ASCII letters only
QString AnsiUpperCase(const QString &text);  // every letter
QString AnsiLowerCase(const QString &text);
bool SameText(const QString &a, const QString &b); // case-insensitive
int CompareText(const QString &a, const QString &b);
QString QuotedStr(const QString &text);      // 'it''s'
QString StringOfChar(QChar c, int count);
// 1-based like the class library: Copy("abcdef", 2, 3) = "bcd"; out of range
// gives what is there.
QString Copy(const QString &text, int index, int count);
// 1-based position of sub in text, 0 when absent.
int Pos(const QString &sub, const QString &text);

enum TReplaceFlag { rfReplaceAll = 1, rfIgnoreCase = 2 };
QString StringReplace(const QString &text, const QString &oldPattern,
                      const QString &newPattern, int flags);
