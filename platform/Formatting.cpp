/*
 * Formats numbers, dates and times as text and parses text back, driven by a TFormatSettings that
 * carries separators, month and day names and date and time patterns. Numeric output first turns a
 * double into a Dec, a string of at most 15 significant decimal digits with an exponent. All
 * rounding is done on those digits, half away from zero, before a general, fixed, exponent,
 * currency or mask layout is applied. Date and time formatting walks a pattern of letter runs, and
 * the date and time formats taken from the settings are expanded recursively to a bounded depth.
 * Parsers take the separators and field order from the same settings and either return false or
 * throw EConvertError. The trailing helpers handle plain text: trimming, case, quoting and 1-based
 * substring work.
 */
#include "platform/Formatting.h"

#include "platform/Exceptions.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

// A process-wide settings object, built by the default constructor with the Portuguese names
// below.
TFormatSettings FormatSettings;

// Fills in only the month and day names; the other fields keep the defaults given where they are
// declared.
TFormatSettings::TFormatSettings()
{
    ShortMonthNames = {QStringLiteral("jan"), QStringLiteral("fev"), QStringLiteral("mar"),
                       QStringLiteral("abr"), QStringLiteral("mai"), QStringLiteral("jun"),
                       QStringLiteral("jul"), QStringLiteral("ago"), QStringLiteral("set"),
                       QStringLiteral("out"), QStringLiteral("nov"), QStringLiteral("dez")};
    LongMonthNames = {QStringLiteral("janeiro"), QStringLiteral("fevereiro"),
                      QStringLiteral("março"), QStringLiteral("abril"),
                      QStringLiteral("maio"), QStringLiteral("junho"),
                      QStringLiteral("julho"), QStringLiteral("agosto"),
                      QStringLiteral("setembro"), QStringLiteral("outubro"),
                      QStringLiteral("novembro"), QStringLiteral("dezembro")};
    ShortDayNames = {QStringLiteral("dom"), QStringLiteral("seg"), QStringLiteral("ter"),
                     QStringLiteral("qua"), QStringLiteral("qui"), QStringLiteral("sex"),
                     QStringLiteral("sáb")};
    // Day name lists start with Sunday, which matches the dayOfWeek() % 7 index used in formatDT.
    LongDayNames = {QStringLiteral("domingo"), QStringLiteral("segunda-feira"),
                    QStringLiteral("terça-feira"), QStringLiteral("quarta-feira"),
                    QStringLiteral("quinta-feira"), QStringLiteral("sexta-feira"),
                    QStringLiteral("sábado")};
}

// Brazil is the same as the default-constructed settings.
TFormatSettings TFormatSettings::Brazil() { return TFormatSettings(); }

// Changes only the separators, to '.' for decimals and ',' for thousands; names and date formats
// stay as they are by default.
TFormatSettings TFormatSettings::Invariant()
{
    TFormatSettings fs;
    fs.DecimalSeparator = QLatin1Char('.');
    fs.ThousandSeparator = QLatin1Char(',');
    return fs;
}

// ---------------------------------------------------------------------------
// Decimal digits of a double. All rounding is done on these digits, so the
// result never depends on the C library's locale or on binary noise below the
// 15th significant digit.
namespace {

// Example: 1234.5 is digits "12345" with exp 4, and 0.0012 is digits "12" with exp -2.
struct Dec
{
    std::string digits;  // significant digits, no leading or trailing zeros; empty = 0
    int exp = 0;         // value = 0.digits x 10^exp
    bool neg = false;
    bool zero() const { return digits.empty(); }
};

// Once all digits are gone the exponent is reset, so every zero has the same form.
void stripTrailingZeros(Dec &d)
{
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    if (d.digits.empty())
        d.exp = 0;
}

// Reads to_chars scientific output such as "1.23450000000000e+03": digits are collected without
// the point, then leading and trailing zeros are removed and the exponent shifted to keep the
// value.
Dec parseScientific(const char *first, const char *last, bool neg)
{
    Dec d;
    d.neg = neg;
    const char *p = first;
    while (p < last && *p != 'e') {
        if (*p >= '0' && *p <= '9')
            d.digits.push_back(*p);
        ++p;
    }
    int e = 0;
    if (p < last) {
        ++p;
        bool eneg = false;
        if (p < last && (*p == '+' || *p == '-')) {
            eneg = *p == '-';
            ++p;
        }
        while (p < last && *p >= '0' && *p <= '9')
            e = e * 10 + (*p++ - '0');
        if (eneg)
            e = -e;
    }
    // d.ddd e+E is 0.dddd x 10^(E+1)
    d.exp = e + 1;
    // Each leading zero removed lowers exp by one, so "0012" with exp 2 becomes "12" with exp 0.
    size_t lead = 0;
    while (lead < d.digits.size() && d.digits[lead] == '0')
        ++lead;
    d.digits.erase(0, lead);
    d.exp -= int(lead);
    stripTrailingZeros(d);
    return d;
}

void roundKeep(Dec &d, int keep);

// The value's 15-digit decimal form, then rounded half away from zero to at
// most `sig` significant digits.
Dec decFromDouble(double v, int sig = 15)
{
    // Zero and non-finite values both give the empty Dec, so callers that must tell them apart
    // check isfinite first.
    if (v == 0 || !std::isfinite(v))
        return Dec();
    char buf[64];
    // Fourteen digits after the point in scientific form gives 15 significant digits, which drops
    // the binary noise further down.
    auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 14);
    Dec d = parseScientific(buf, r.ptr, v < 0);
    if (sig < 15)
        roundKeep(d, sig);
    return d;
}

// Keeps `keep` leading digits, rounding half away from zero.
void roundKeep(Dec &d, int keep)
{
    if (d.zero() || keep >= int(d.digits.size()))
        return;
    // A negative keep means the value lies entirely below the kept position, so it becomes zero.
    if (keep < 0) {
        d.digits.clear();
        d.exp = 0;
        return;
    }
    // With keep 0 the first digit alone decides: 0.6 (digits "6", exp 0) rounds up to "1" with exp
    // 1, which is 1.
    const bool up = d.digits[size_t(keep)] >= '5';
    d.digits.resize(size_t(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[size_t(i)] == '9') {
            d.digits[size_t(i)] = '0';
            --i;
        }
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            d.exp += 1;
        } else {
            d.digits[size_t(i)] += 1;
        }
    }
    stripTrailingZeros(d);
}

// Converts "decimals after the point" into a count of significant digits: 1234.5 has exp 4, so 0
// decimals keeps 4 digits and gives 1235.
void roundDecimals(Dec &d, int decimals) { roundKeep(d, d.exp + decimals); }

// Digits before the decimal point ("" for a value below 1).
std::string intDigits(const Dec &d)
{
    if (d.zero() || d.exp <= 0)
        return std::string();
    // Pads with zeros when exp is larger than the digit count: "12" with exp 4 gives "1200".
    std::string s = d.digits.substr(0, size_t(std::min<int>(d.exp, int(d.digits.size()))));
    s.append(size_t(d.exp - int(s.size())), '0');
    return s;
}

// Exactly n digits after the decimal point (no rounding).
std::string fracDigits(const Dec &d, int n)
{
    std::string s;
    s.reserve(size_t(std::max(n, 0)));
    for (int k = 0; k < n; ++k) {
        // A negative index falls in the zeros just after the point: 0.0012 (exp -2) with n 4 gives
        // "0012".
        const int idx = d.exp + k;
        s.push_back(idx >= 0 && idx < int(d.digits.size()) ? d.digits[size_t(idx)] : '0');
    }
    return s;
}

double decToDouble(const Dec &d)
{
    if (d.zero())
        return 0.0;
    // Rebuilds text such as "0.12345e4" and parses it, so a rounded Dec turns back into the
    // nearest double.
    std::string s = "0." + d.digits + "e" + std::to_string(d.exp);
    double v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return d.neg ? -v : v;
}

QString groupThousands(const std::string &digits, QChar sep)
{
    QString out;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        out += QLatin1Char(digits[size_t(i)]);
        const int place = n - 1 - i;
        // Puts the separator after every digit whose remaining place count is a positive multiple
        // of three, so "1234567" gives "1.234.567" when the separator is '.'.
        if (place > 0 && place % 3 == 0)
            out += sep;
    }
    return out;
}

QString nonFinite(double v)
{
    if (std::isnan(v))
        return QStringLiteral("NAN");
    return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// "1,5E-5" style used by the general format when the exponent is out of range.
QString scientificGeneral(const Dec &d, int expDigits, const TFormatSettings &fs)
{
    QString out;
    if (d.neg)
        out += QLatin1Char('-');
    out += QLatin1Char(d.digits[0]);
    if (d.digits.size() > 1) {
        out += fs.DecimalSeparator;
        out += QString::fromLatin1(d.digits.c_str() + 1);
    }
    const int e = d.exp - 1;
    out += QLatin1Char('E');
    if (e < 0)
        out += QLatin1Char('-');
    out += QString::number(std::abs(e)).rightJustified(std::clamp(expDigits, 0, 4),
                                                       QLatin1Char('0'));
    return out;
}

QString generalFormat(double value, int precision, int expDigits, const TFormatSettings &fs)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    // Precision outside 1–15 is clamped, because Dec never holds more than 15 digits.
    precision = std::clamp(precision, 1, 15);
    Dec d = decFromDouble(value, precision);
    if (d.zero())
        return QStringLiteral("0");
    // Scientific form is used once the integer part needs more digits than the precision, or the
    // value is below 0.001: 0.0001 (exp -3) still prints in plain form, but 0.00001 (exp -4)
    // prints as "1E-5".
    if (d.exp > precision || d.exp < -3)
        return scientificGeneral(d, expDigits, fs);
    QString out;
    if (d.neg)
        out += QLatin1Char('-');
    if (d.exp <= 0) {
        out += QLatin1Char('0');
        out += fs.DecimalSeparator;
        // Each unit of negative exp adds one zero after the point: 0.0012 prints as "0", the
        // separator, "00" and then "12".
        out += QString(-d.exp, QLatin1Char('0'));
        out += QString::fromLatin1(d.digits.c_str());
        return out;
    }
    out += QString::fromLatin1(intDigits(d).c_str());
    if (int(d.digits.size()) > d.exp) {
        out += fs.DecimalSeparator;
        out += QString::fromLatin1(d.digits.c_str() + d.exp);
    }
    return out;
}

// The number comes in unsigned. With CurrencyFormat, 0 puts the symbol in front with no space, 1
// puts it after with no space, 3 puts it after with a space, and any other value puts it in front
// with a space. NegCurrFormat chooses where the sign or parentheses go, and unknown codes fall
// back to sign, symbol, space, number.
QString applyCurrency(const QString &number, bool negative, const TFormatSettings &fs)
{
    const QString &c = fs.CurrencyString;
    if (!negative) {
        switch (fs.CurrencyFormat) {
        case 0: return c + number;
        case 1: return number + c;
        case 3: return number + QLatin1Char(' ') + c;
        default: return c + QLatin1Char(' ') + number;
        }
    }
    const QString n = number;
    switch (fs.NegCurrFormat) {
    case 0: return QLatin1Char('(') + c + n + QLatin1Char(')');
    case 1: return QLatin1Char('-') + c + n;
    case 2: return c + QLatin1Char('-') + n;
    case 3: return c + n + QLatin1Char('-');
    case 4: return QLatin1Char('(') + n + c + QLatin1Char(')');
    case 5: return QLatin1Char('-') + n + c;
    case 6: return n + QLatin1Char('-') + c;
    case 7: return n + c + QLatin1Char('-');
    case 8: return QLatin1Char('-') + n + QLatin1Char(' ') + c;
    case 10: return n + QLatin1Char(' ') + c + QLatin1Char('-');
    case 11: return c + QLatin1Char(' ') + n + QLatin1Char('-');
    case 12: return c + QStringLiteral(" -") + n;
    case 13: return n + QStringLiteral("- ") + c;
    case 14: return QLatin1Char('(') + c + QLatin1Char(' ') + n + QLatin1Char(')');
    case 15: return QLatin1Char('(') + n + QLatin1Char(' ') + c + QLatin1Char(')');
    default: return QLatin1Char('-') + c + QLatin1Char(' ') + n;
    }
}

// ---- masks -----------------------------------------------------------------

struct MaskToken
{
    // Zero forces a digit to show and Hash shows one only when the value has it; Point marks the
    // decimal point and Literal holds text copied as it stands.
    enum Kind { Zero, Hash, Point, Literal } kind;
    QString text;
};

struct Mask
{
    QList<MaskToken> tokens;
    bool thousands = false;
    int intPlaces = 0;
    int fracPlaces = 0;
    int minInt = 0;   // integer digits always shown (from the first "0")
    int minFrac = 0;  // decimals always shown (up to the last "0")
};

// Splits a mask at ';' into positive, negative and zero sections; a ';' inside single or double
// quotes stays in the section.
QStringList splitSections(const QString &format)
{
    QStringList sections;
    QString cur;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            sections << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    sections << cur;
    return sections;
}

// Example "#,##0.00": the tokens are three Hash, one Zero, a Point and two Zero; intPlaces is 4,
// minInt is 1, fracPlaces and minFrac are 2, and the ',' only turns on thousands grouping.
Mask parseMask(const QString &section)
{
    Mask m;
    bool seenPoint = false;
    int firstZeroInt = -1;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            const bool zero = c == QLatin1Char('0');
            m.tokens.append({zero ? MaskToken::Zero : MaskToken::Hash, QString()});
            if (!seenPoint) {
                if (zero && firstZeroInt < 0)
                    firstZeroInt = m.intPlaces;
                ++m.intPlaces;
            } else {
                ++m.fracPlaces;
                if (zero)
                    m.minFrac = m.fracPlaces;
            }
        } else if (c == QLatin1Char('.')) {
            // Only the first '.' is a decimal point; later ones are dropped and are not shown as
            // literals.
            if (!seenPoint) {
                seenPoint = true;
                m.tokens.append({MaskToken::Point, QString()});
            }
        } else if (c == QLatin1Char(',')) {
            m.thousands = true;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A quote with no closing partner takes the rest of the section as literal text.
            const int end = section.indexOf(c, i + 1);
            const int stop = end < 0 ? section.size() : end;
            m.tokens.append({MaskToken::Literal, section.mid(i + 1, stop - i - 1)});
            i = stop;
        } else {
            m.tokens.append({MaskToken::Literal, QString(c)});
        }
    }
    // Integer digits from the first '0' up to the point are always shown: in "#0" only the last is
    // forced, and in "00#" all three are.
    m.minInt = firstZeroInt < 0 ? 0 : m.intPlaces - firstZeroInt;
    return m;
}

// Expects d to be already rounded to the mask's fracPlaces. The sign is drawn only from the sign
// argument and never from d.neg, because a negative section supplies its own signs.
QString renderMask(const Mask &m, const Dec &d, bool sign, const TFormatSettings &fs)
{
    std::string ints = intDigits(d);
    if (int(ints.size()) < m.minInt)
        ints.insert(0, size_t(m.minInt - int(ints.size())), '0');
    const std::string frac = fracDigits(d, m.fracPlaces);
    // Decimals are shown up to the last '0' in the mask, or further up to the last non-zero digit
    // covered by a '#'; with "0.0#", 1.5 shows "1.5" and 1.25 shows "1.25".
    int shownFrac = m.minFrac;
    for (int k = int(frac.size()) - 1; k >= shownFrac; --k) {
        if (frac[size_t(k)] != '0') {
            shownFrac = k + 1;
            break;
        }
    }

    QString out;
    if (sign)
        out += QLatin1Char('-');
    const int n = int(ints.size());
    // When the value has more integer digits than the mask has places, the surplus is printed at
    // the first integer placeholder. A negative extra means the leading placeholders have no digit
    // to show.
    const int extra = n - m.intPlaces;
    auto emitDigit = [&](int i) {
        out += QLatin1Char(ints[size_t(i)]);
        const int place = n - 1 - i;
        if (m.thousands && place > 0 && place % 3 == 0)
            out += fs.ThousandSeparator;
    };
    auto emitAllInts = [&]() {
        for (int i = 0; i < n; ++i)
            emitDigit(i);
    };

    int intSeen = 0, fracSeen = 0;
    bool pastPoint = false;
    bool intsDone = m.intPlaces > 0;  // with no integer places they go before the point
    for (const MaskToken &t : m.tokens) {
        switch (t.kind) {
        case MaskToken::Zero:
        case MaskToken::Hash:
            if (!pastPoint) {
                const int j = intSeen + extra;
                // Example: 1234567.89 with "#,##0.00" gives n 7 and extra 3. The first placeholder
                // prints digits 0 to 3, the rest print one digit each, and grouping gives
                // "1.234.567" followed by the separator and "89".
                if (intSeen == 0) {
                    for (int i = 0; i <= j && i < n; ++i)
                        emitDigit(i);
                } else if (j >= 0) {
                    emitDigit(j);
                }
                ++intSeen;
            } else {
                if (!intsDone) {
                    emitAllInts();
                    intsDone = true;
                }
                // With shownFrac below the mask's decimal count, the later decimal placeholders
                // print nothing.
                if (fracSeen < shownFrac)
                    out += QLatin1Char(frac[size_t(fracSeen)]);
                ++fracSeen;
            }
            break;
        case MaskToken::Point:
            // With a mask such as ".00" there are no integer places, so the integer digits are
            // printed here, just before the point.
            if (!intsDone) {
                emitAllInts();
                intsDone = true;
            }
            pastPoint = true;
            // The separator is left out when no decimals are shown, so "0.##" prints 3 as "3".
            if (shownFrac > 0)
                out += fs.DecimalSeparator;
            break;
        case MaskToken::Literal:
            out += t.text;
            break;
        }
    }
    return out;
}

Dec roundedFor(double value, int decimals)
{
    Dec d = decFromDouble(value);
    roundDecimals(d, decimals);
    return d;
}

}  // namespace

// ---------------------------------------------------------------------------

QString FormatFloat(const QString &format, double value, const TFormatSettings &fs)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    const QStringList sections = splitSections(format);
    // An empty positive section gives the general 15-digit form, unless the value is negative and
    // a non-empty negative section exists to use instead.
    if (sections.first().isEmpty() && !(value < 0 && sections.size() > 1 && !sections[1].isEmpty()))
        return generalFormat(value, 15, 0, fs);

    const bool negative = value < 0;
    int index = 0;
    // A negative value uses the second section only when that section is not empty; otherwise the
    // positive mask is used with a leading '-'.
    if (negative && sections.size() > 1 && !sections[1].isEmpty())
        index = 1;
    Mask mask = parseMask(sections[index]);
    // Rounds to the chosen section's decimal count before the zero test, so -0.004 with "0.00"
    // counts as zero.
    Dec d = roundedFor(value, mask.fracPlaces);
    if (d.zero()) {
        // A value that shows as zero is no negative: the zero section, or the
        // positive one, without a sign.
        if (sections.size() > 2 && !sections[2].isEmpty())
            return renderMask(parseMask(sections[2]), Dec(), false, fs);
        // When the negative section rounds to zero, the positive section is used in its place. A
        // '-' appears only if the value still shows non-zero there, which can happen when that
        // section keeps more decimals.
        if (index == 1) {
            const Mask positive = parseMask(sections[0]);
            const Dec d0 = roundedFor(value, positive.fracPlaces);
            return renderMask(positive, d0, !d0.zero(), fs);
        }
        return renderMask(mask, d, false, fs);
    }
    return renderMask(mask, d, negative && index == 0, fs);
}

QString FormatCurr(const QString &format, double value, const TFormatSettings &fs)
{
    // A currency holds four decimals.
    Dec d = roundedFor(value, 4);
    // Rounding to four decimals first means the mask then rounds a value already fixed at four
    // places, for example 2.00005 becomes 2.0001 before formatting.
    return FormatFloat(format, decToDouble(d), fs);
}

QString FloatToStr(double value, const TFormatSettings &fs)
{
    return generalFormat(value, 15, 0, fs);
}

QString FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                    const TFormatSettings &fs)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    // Clamping is done before the switch, so every branch sees a precision of 1–15.
    precision = std::clamp(precision, 1, 15);
    switch (format) {
    case ffGeneral:
        return generalFormat(value, precision, digits, fs);
    case ffExponent: {
        Dec d = decFromDouble(value, precision);
        std::string ds = d.digits;
        // The digits are padded with zeros to exactly precision: 1234.5 with precision 4 rounds to
        // "1235" and prints "1,235E+03" with a ',' separator and digits 2; zero prints as all
        // zeros with exponent +0.
        ds.resize(size_t(precision), '0');
        if (d.zero())
            ds.assign(size_t(precision), '0');
        QString out;
        if (d.neg)
            out += QLatin1Char('-');
        out += QLatin1Char(ds[0]);
        if (precision > 1) {
            out += fs.DecimalSeparator;
            out += QString::fromLatin1(ds.c_str() + 1);
        }
        const int e = d.zero() ? 0 : d.exp - 1;
        out += QLatin1Char('E');
        out += e < 0 ? QLatin1Char('-') : QLatin1Char('+');
        out += QString::number(std::abs(e)).rightJustified(std::clamp(digits, 0, 4),
                                                           QLatin1Char('0'));
        return out;
    }
    case ffFixed:
    case ffNumber:
    case ffCurrency: {
        digits = std::clamp(digits, 0, 18);
        Dec d = decFromDouble(value);
        // A value whose integer part needs more digits than the precision falls back to scientific
        // form with no minimum exponent width.
        if (d.exp > precision)
            return scientificGeneral(decFromDouble(value, precision), 0, fs);
        // Rounds at the requested decimal count, but never beyond precision significant digits:
        // 1234.567 with digits 2 keeps 6 digits and gives "1234" and "57".
        roundKeep(d, std::min(precision, d.exp + digits));
        std::string ints = intDigits(d);
        if (ints.empty())
            ints = "0";
        QString number = format == ffFixed ? QString::fromLatin1(ints.c_str())
                                           : groupThousands(ints, fs.ThousandSeparator);
        if (digits > 0) {
            number += fs.DecimalSeparator;
            number += QString::fromLatin1(fracDigits(d, digits).c_str());
        }
        // A value that rounds to zero loses its sign, so -0.001 with two decimals prints as "0"
        // followed by the separator and "00".
        const bool negative = d.neg && !d.zero();
        if (format == ffCurrency)
            return applyCurrency(number, negative, fs);
        return negative ? QLatin1Char('-') + number : number;
    }
    }
    return QString();
}

QString CurrToStr(double value, const TFormatSettings &fs)
{
    // Uses the same four-decimal rounding as FormatCurr and then the general form.
    return generalFormat(decToDouble(roundedFor(value, 4)), 15, 0, fs);
}

QString CurrToStrF(double value, TFloatFormat format, int digits, const TFormatSettings &fs)
{
    return FloatToStrF(decToDouble(roundedFor(value, 4)), format, 15, digits, fs);
}

QString IntToStr(qint64 value) { return QString::number(value); }

QString IntToHex(qint64 value, int digits)
{
    // A negative value is printed as its 64-bit two's complement, so -1 gives sixteen 'F's. digits
    // only pads; it never cuts a longer result.
    return QString::number(quint64(value), 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

// ---------------------------------------------------------------------------
// Text to numbers

bool TryStrToFloat(const QString &text, double &value, const TFormatSettings &fs)
{
    // Accepts an optional sign, digits, an optional decimal separator taken from the settings with
    // more digits, and an optional exponent. Thousand separators and any trailing text make it
    // fail.
    const QString s = Trim(text);
    std::string ascii;
    ascii.reserve(size_t(s.size()));
    int i = 0;
    const int n = int(s.size());
    if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
        ascii.push_back(char(s[i++].unicode()));
    int mantissaDigits = 0;
    while (i < n && s[i].isDigit() && s[i].unicode() < 128) {
        ascii.push_back(char(s[i++].unicode()));
        ++mantissaDigits;
    }
    // The separator from the settings is rewritten as '.', so "1,5" parses as 1.5 when the
    // separator is ','.
    if (i < n && s[i] == fs.DecimalSeparator) {
        ascii.push_back('.');
        ++i;
        while (i < n && s[i].unicode() >= '0' && s[i].unicode() <= '9') {
            ascii.push_back(char(s[i++].unicode()));
            ++mantissaDigits;
        }
    }
    // At least one digit must appear before or after the separator, so ",5" is accepted while ","
    // and "e5" are not.
    if (mantissaDigits == 0)
        return false;
    if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        ascii.push_back('e');
        ++i;
        if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
            ascii.push_back(char(s[i++].unicode()));
        int expDigits = 0;
        while (i < n && s[i].unicode() >= '0' && s[i].unicode() <= '9') {
            ascii.push_back(char(s[i++].unicode()));
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
    }
    if (i != n)
        return false;
    const char *first = ascii.data();
    // A leading '+' is removed because std::from_chars rejects it.
    if (*first == '+')
        ++first;
    double v = 0;
    auto r = std::from_chars(first, ascii.data() + ascii.size(), v);
    // Out-of-range results such as "1e400" fail here instead of turning into infinity.
    if (r.ec != std::errc() || r.ptr != ascii.data() + ascii.size() || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

double StrToFloat(const QString &text, const TFormatSettings &fs)
{
    double v = 0;
    if (!TryStrToFloat(text, v, fs))
        throw EConvertError(QStringLiteral("'%1' não é um número válido").arg(text));
    return v;
}

double StrToFloatDef(const QString &text, double defaultValue, const TFormatSettings &fs)
{
    double v = 0;
    return TryStrToFloat(text, v, fs) ? v : defaultValue;
}

// Accepts an optional sign and then decimal digits, or hexadecimal after "$" or "0x"; "-$FF" gives
// -255.
bool TryStrToInt64(const QString &text, qint64 &value)
{
    QString s = Trim(text);
    bool negative = false;
    if (!s.isEmpty() && (s[0] == QLatin1Char('+') || s[0] == QLatin1Char('-'))) {
        negative = s[0] == QLatin1Char('-');
        s.remove(0, 1);
    }
    int base = 10;
    if (s.startsWith(QLatin1Char('$'))) {
        base = 16;
        s.remove(0, 1);
    } else if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        s.remove(0, 2);
    }
    if (s.isEmpty())
        return false;
    quint64 acc = 0;
    // A negative number may reach one more than the largest positive value, so
    // "-9223372036854775808" parses while the same digits without the sign overflow.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    for (QChar c : s) {
        const char16_t u = c.unicode();
        int digit = -1;
        if (u >= '0' && u <= '9')
            digit = u - '0';
        else if (base == 16 && u >= 'a' && u <= 'f')
            digit = u - 'a' + 10;
        else if (base == 16 && u >= 'A' && u <= 'F')
            digit = u - 'A' + 10;
        if (digit < 0)
            return false;
        // Checks before multiplying that acc × base + digit stays within limit, so the quint64
        // accumulator never wraps.
        if (acc > (limit - quint64(digit)) / quint64(base))
            return false;
        acc = acc * quint64(base) + quint64(digit);
    }
    // Negating inside unsigned arithmetic lets the magnitude 2^63 become the smallest qint64
    // without signed overflow.
    value = negative ? qint64(0 - acc) : qint64(acc);
    return true;
}

// Parses at 64 bits first, then rejects anything outside the int range instead of truncating it.
bool TryStrToInt(const QString &text, int &value)
{
    qint64 v = 0;
    if (!TryStrToInt64(text, v) || v < std::numeric_limits<int>::min() ||
        v > std::numeric_limits<int>::max())
        return false;
    value = int(v);
    return true;
}

int StrToInt(const QString &text)
{
    int v = 0;
    if (!TryStrToInt(text, v))
        throw EConvertError(QStringLiteral("'%1' não é um valor inteiro válido").arg(text));
    return v;
}

int StrToIntDef(const QString &text, int defaultValue)
{
    int v = 0;
    return TryStrToInt(text, v) ? v : defaultValue;
}

qint64 StrToInt64(const QString &text)
{
    qint64 v = 0;
    if (!TryStrToInt64(text, v))
        throw EConvertError(QStringLiteral("'%1' não é um valor inteiro válido").arg(text));
    return v;
}

qint64 StrToInt64Def(const QString &text, qint64 defaultValue)
{
    qint64 v = 0;
    return TryStrToInt64(text, v) ? v : defaultValue;
}

// ---------------------------------------------------------------------------
// Dates and times

namespace {

// The date used whenever a value has no valid date part, such as a time formatted with date
// letters or an invalid QDateTime.
const QDate kDayZero(1899, 12, 30);

QString pad(int v, int width) { return QString::number(v).rightJustified(width, QLatin1Char('0')); }

// True when an am/pm marker follows position `from` (outside quotes), which
// turns the hours into a 12-hour clock.
bool hasAmPmAfter(const QString &f, int from)
{
    QChar quote;
    for (int i = from; i < f.size(); ++i) {
        const QChar c = f.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            continue;
        }
        if (f.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0 ||
            f.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0 ||
            f.mid(i, 4).compare(QLatin1String("ampm"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void formatDT(QString &out, const QString &f, const QDate &date, const QTime &time,
              const TFormatSettings &fs, int depth)
{
    // Depths 0 to 2 are expanded and deeper calls print nothing, so a settings format that
    // contains "c" or "t" cannot recurse without end.
    if (depth > 2)  // a format naming itself must not loop
        return;
    QChar lastToken = QLatin1Char(' ');
    int i = 0;
    const int n = int(f.size());
    while (i < n) {
        const QChar starter = f.at(i);
        QChar token = starter.toUpper();
        const bool letter = token.unicode() >= 'A' && token.unicode() <= 'Z';
        if (letter) {
            // An 'm' run that comes right after an 'h' letter means minutes, so "hh:mm" prints
            // minutes; non-letters such as ':' do not reset lastToken.
            if (token == QLatin1Char('M') && lastToken == QLatin1Char('H'))
                token = QLatin1Char('N');
            lastToken = token;
        }
        int count = 1;
        auto takeRun = [&]() {
            count = 1;
            while (i + count < n && f.at(i + count) == starter)
                ++count;
            i += count;
        };
        switch (token.unicode()) {
        case 'Y':
            takeRun();
            // One or two 'y' print the last two digits of the year, and three or more print four.
            out += count <= 2 ? pad(date.year() % 100, 2) : pad(date.year(), 4);
            break;
        case 'M':
            takeRun();
            if (count == 1)
                out += QString::number(date.month());
            else if (count == 2)
                out += pad(date.month(), 2);
            else if (count == 3)
                out += fs.ShortMonthNames.value(date.month() - 1);
            else
                out += fs.LongMonthNames.value(date.month() - 1);
            break;
        case 'D': {
            takeRun();
            // Qt counts Monday as 1 through Sunday as 7, so % 7 turns Sunday into index 0 of the
            // name lists.
            const int dow = date.dayOfWeek() % 7;  // Sunday first
            switch (count) {
            case 1: out += QString::number(date.day()); break;
            case 2: out += pad(date.day(), 2); break;
            case 3: out += fs.ShortDayNames.value(dow); break;
            case 4: out += fs.LongDayNames.value(dow); break;
            // Five 'd' expand the short date format and six or more expand the long date format.
            case 5: formatDT(out, fs.ShortDateFormat, date, time, fs, depth + 1); break;
            default: formatDT(out, fs.LongDateFormat, date, time, fs, depth + 1); break;
            }
            break;
        }
        case 'H': {
            const int at = i;
            takeRun();
            int h = time.hour();
            // In 12-hour mode hour 0 prints as 12 and hour 13 prints as 1.
            if (hasAmPmAfter(f, at)) {
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            out += count == 1 ? QString::number(h) : pad(h, 2);
            break;
        }
        case 'N':
            takeRun();
            out += count == 1 ? QString::number(time.minute()) : pad(time.minute(), 2);
            break;
        case 'S':
            takeRun();
            out += count == 1 ? QString::number(time.second()) : pad(time.second(), 2);
            break;
        case 'Z':
            takeRun();
            // One or two 'z' print the milliseconds without padding; three or more pad them to
            // three digits.
            out += count < 3 ? QString::number(time.msec()) : pad(time.msec(), 3);
            break;
        case 'T':
            takeRun();
            formatDT(out, count == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, date, time, fs,
                     depth + 1);
            break;
        case 'C':
            ++i;
            formatDT(out, fs.ShortDateFormat, date, time, fs, depth + 1);
            // "c" adds the long time only when the time is not exactly midnight, so a pure date
            // prints without a time.
            if (time != QTime(0, 0)) {
                out += QLatin1Char(' ');
                formatDT(out, fs.LongTimeFormat, date, time, fs, depth + 1);
            }
            break;
        case 'A': {
            const bool pm = time.hour() >= 12;
            if (f.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
                // "am/pm" and "a/p" print the format's own letters in their own case: "AM/PM"
                // gives "PM" and "a/p" gives "p". "ampm" uses the strings from the settings.
                out += pm ? f.mid(i + 3, 2) : f.mid(i, 2);
                i += 5;
            } else if (f.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0) {
                out += pm ? f.at(i + 2) : f.at(i);
                i += 3;
            } else if (f.mid(i, 4).compare(QLatin1String("ampm"), Qt::CaseInsensitive) == 0) {
                out += pm ? fs.TimePMString : fs.TimeAMString;
                i += 4;
            } else {
                // An 'a' that starts none of the markers is printed as it stands.
                out += starter;
                ++i;
            }
            break;
        }
        case '/':
            out += fs.DateSeparator;
            ++i;
            break;
        case ':':
            out += fs.TimeSeparator;
            ++i;
            break;
        case '\'':
        case '"': {
            const int end = f.indexOf(starter, i + 1);
            const int stop = end < 0 ? n : end;
            out += f.mid(i + 1, stop - i - 1);
            // Skips the closing quote; if there is none, stop is n and the rest of the format was
            // printed as literal.
            i = stop + 1;
            break;
        }
        default:
            out += starter;
            ++i;
            break;
        }
    }
}

}  // namespace

QString FormatDateTime(const QString &format, const QDateTime &value, const TFormatSettings &fs)
{
    // An empty format defaults to "c"; an invalid value prints as midnight of the day-zero date.
    const QDate d = value.isValid() ? value.date() : kDayZero;
    const QTime t = value.isValid() ? value.time() : QTime(0, 0);
    QString out;
    formatDT(out, format.isEmpty() ? QStringLiteral("c") : format, d, t, fs, 0);
    return out;
}

QString FormatDateTime(const QString &format, const QDate &value, const TFormatSettings &fs)
{
    QString out;
    formatDT(out, format.isEmpty() ? QStringLiteral("c") : format,
             value.isValid() ? value : kDayZero, QTime(0, 0), fs, 0);
    return out;
}

QString FormatDateTime(const QString &format, const QTime &value, const TFormatSettings &fs)
{
    QString out;
    formatDT(out, format.isEmpty() ? QStringLiteral("c") : format, kDayZero,
             value.isValid() ? value : QTime(0, 0), fs, 0);
    return out;
}

QString DateToStr(const QDate &value, const TFormatSettings &fs)
{
    return FormatDateTime(fs.ShortDateFormat, value, fs);
}

QString DateToStr(const QDateTime &value, const TFormatSettings &fs)
{
    return FormatDateTime(fs.ShortDateFormat, value, fs);
}

QString TimeToStr(const QTime &value, const TFormatSettings &fs)
{
    return FormatDateTime(fs.LongTimeFormat, value, fs);
}

QString TimeToStr(const QDateTime &value, const TFormatSettings &fs)
{
    return FormatDateTime(fs.LongTimeFormat, value, fs);
}

QString DateTimeToStr(const QDateTime &value, const TFormatSettings &fs)
{
    return FormatDateTime(QStringLiteral("c"), value, fs);
}

namespace {

bool allDigits(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c.unicode() < '0' || c.unicode() > '9')
            return false;
    return true;
}

}  // namespace

bool TryStrToDate(const QString &text, QDate &value, const TFormatSettings &fs)
{
    const QString s = Trim(text);
    // Takes two or three groups of one to four digits separated by the settings' date separator; a
    // missing field, a letter or a group of five digits is rejected.
    const QStringList parts = s.split(fs.DateSeparator);
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    for (const QString &p : parts)
        if (!allDigits(p) || p.size() > 4)
            return false;

    // Order of day, month and year as the short date format writes them.
    QString order;
    // The field order comes from the first D, M and Y letters in the short date format:
    // "dd/mm/yyyy" gives DMY and "yyyy-mm-dd" gives YMD. Any other format falls back to DMY.
    for (QChar c : fs.ShortDateFormat) {
        const QChar u = c.toUpper();
        if ((u == QLatin1Char('D') || u == QLatin1Char('M') || u == QLatin1Char('Y')) &&
            !order.contains(u))
            order += u;
    }
    if (order.size() != 3)
        order = QStringLiteral("DMY");

    int d = 0, m = 0, y = 0;
    int yearDigits = 4;
    const int currentYear = QDate::currentDate().year();
    if (parts.size() == 3) {
        for (int k = 0; k < 3; ++k) {
            const int v = parts[k].toInt();
            switch (order[k].unicode()) {
            case 'D': d = v; break;
            case 'M': m = v; break;
            default: y = v; yearDigits = int(parts[k].size()); break;
            }
        }
    } else {
        // With only two fields the year letter is removed from the order and the current year is
        // used.
        const QString dm = QString(order).remove(QLatin1Char('Y'));
        for (int k = 0; k < 2; ++k) {
            const int v = parts[k].toInt();
            if (dm[k] == QLatin1Char('D'))
                d = v;
            else
                m = v;
        }
        y = currentYear;
    }
    // A year written with at most two digits is placed in a 100-year span starting at the current
    // year minus TwoDigitYearCenturyWindow. It first gets that start year's century, then moves
    // ahead one century if it lands before the start. With a window of 0, only the current century
    // is added. "0085" is taken as the literal year 85.
    if (yearDigits <= 2 && y <= 99) {
        const int base = currentYear - fs.TwoDigitYearCenturyWindow;
        y += base / 100 * 100;
        if (fs.TwoDigitYearCenturyWindow > 0 && y < base)
            y += 100;
    }
    if (y < 1 || !QDate::isValid(y, m, d))
        return false;
    value = QDate(y, m, d);
    return true;
}

QDate StrToDate(const QString &text, const TFormatSettings &fs)
{
    QDate d;
    if (!TryStrToDate(text, d, fs))
        throw EConvertError(QStringLiteral("'%1' não é uma data válida").arg(text));
    return d;
}

QDate StrToDateDef(const QString &text, const QDate &defaultValue, const TFormatSettings &fs)
{
    QDate d;
    return TryStrToDate(text, d, fs) ? d : defaultValue;
}

bool TryStrToTime(const QString &text, QTime &value, const TFormatSettings &fs)
{
    QString s = Trim(text);
    int ampm = 0;  // 0 none, 1 am, 2 pm
    auto stripSuffix = [&](const QString &marker, int kind) {
        if (!marker.isEmpty() && s.endsWith(marker, Qt::CaseInsensitive)) {
            s.chop(marker.size());
            s = Trim(s);
            ampm = kind;
            return true;
        }
        return false;
    };
    // The settings' AM and PM strings are tried first, then the literal "AM" and "PM", in any
    // case; at most one suffix is removed.
    if (!stripSuffix(fs.TimeAMString, 1) && !stripSuffix(fs.TimePMString, 2) &&
        !stripSuffix(QStringLiteral("AM"), 1))
        stripSuffix(QStringLiteral("PM"), 2);

    // Hours and minutes are required and seconds are optional; each is at most two digits.
    const QStringList parts = s.split(fs.TimeSeparator);
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    int h = 0, mi = 0, se = 0, ms = 0;
    if (!allDigits(parts[0]) || !allDigits(parts[1]) || parts[0].size() > 2 || parts[1].size() > 2)
        return false;
    h = parts[0].toInt();
    mi = parts[1].toInt();
    if (parts.size() == 3) {
        QString sec = parts[2];
        // Fractional seconds may follow either '.' or the decimal separator and are read as up to
        // three digits padded on the right, so "15.5" means 15 s 500 ms.
        int dot = sec.indexOf(QLatin1Char('.'));
        if (dot < 0)
            dot = sec.indexOf(fs.DecimalSeparator);
        if (dot >= 0) {
            const QString msText = sec.mid(dot + 1);
            if (!allDigits(msText) || msText.size() > 3)
                return false;
            ms = msText.leftJustified(3, QLatin1Char('0')).toInt();
            sec = sec.left(dot);
        }
        if (!allDigits(sec) || sec.size() > 2)
            return false;
        se = sec.toInt();
    }
    // With a suffix the hour must be 1–12: "12 AM" becomes 0, "12 PM" stays 12 and "1 PM" becomes
    // 13.
    if (ampm != 0) {
        if (h < 1 || h > 12)
            return false;
        h %= 12;
        if (ampm == 2)
            h += 12;
    }
    if (!QTime::isValid(h, mi, se, ms))
        return false;
    value = QTime(h, mi, se, ms);
    return true;
}

QTime StrToTime(const QString &text, const TFormatSettings &fs)
{
    QTime t;
    if (!TryStrToTime(text, t, fs))
        throw EConvertError(QStringLiteral("'%1' não é uma hora válida").arg(text));
    return t;
}

bool TryStrToDateTime(const QString &text, QDateTime &value, const TFormatSettings &fs)
{
    const QString s = Trim(text);
    // Only the first space separates the date from the time; text without a space is read as a
    // date at midnight.
    const int blank = s.indexOf(QLatin1Char(' '));
    QDate d;
    QTime t(0, 0);
    if (blank < 0) {
        if (!TryStrToDate(s, d, fs))
            return false;
    } else {
        if (!TryStrToDate(s.left(blank), d, fs) || !TryStrToTime(s.mid(blank + 1), t, fs))
            return false;
    }
    value = QDateTime(d, t);
    return true;
}

QDateTime StrToDateTime(const QString &text, const TFormatSettings &fs)
{
    QDateTime v;
    if (!TryStrToDateTime(text, v, fs))
        throw EConvertError(QStringLiteral("'%1' não é uma data e hora válida").arg(text));
    return v;
}

// ---------------------------------------------------------------------------
// Text

QString Trim(const QString &text)
{
    // Removes every character with a code up to the space character, which includes control
    // characters but not non-breaking or other Unicode spaces.
    int b = 0, e = int(text.size());
    while (b < e && text.at(b).unicode() <= ' ')
        ++b;
    while (e > b && text.at(e - 1).unicode() <= ' ')
        --e;
    return text.mid(b, e - b);
}

QString TrimLeft(const QString &text)
{
    int b = 0;
    while (b < text.size() && text.at(b).unicode() <= ' ')
        ++b;
    return text.mid(b);
}

QString TrimRight(const QString &text)
{
    int e = int(text.size());
    while (e > 0 && text.at(e - 1).unicode() <= ' ')
        --e;
    return text.left(e);
}

QString UpperCase(const QString &text)
{
    QString s = text;
    // Changes only ASCII letters, so accented letters such as "ç" stay as they are; the Ansi
    // versions below use Qt's full Unicode mapping.
    for (QChar &c : s)
        if (c.unicode() >= 'a' && c.unicode() <= 'z')
            c = QChar(c.unicode() - 32);
    return s;
}

QString LowerCase(const QString &text)
{
    QString s = text;
    for (QChar &c : s)
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            c = QChar(c.unicode() + 32);
    return s;
}

QString AnsiUpperCase(const QString &text) { return text.toUpper(); }
QString AnsiLowerCase(const QString &text) { return text.toLower(); }

bool SameText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

int CompareText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive);
}

QString QuotedStr(const QString &text)
{
    QString s = text;
    // Doubles every single quote before wrapping, so "it's" becomes "'it''s'".
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

QString StringOfChar(QChar c, int count) { return count > 0 ? QString(count, c) : QString(); }

// Uses 1-based positions: Copy("abcdef", 2, 3) gives "bcd". An index below 1 is treated as 1, and
// an index past the end or a non-positive count gives an empty string.
QString Copy(const QString &text, int index, int count)
{
    if (index < 1)
        index = 1;
    if (count <= 0 || index > text.size())
        return QString();
    return text.mid(index - 1, count);
}

int Pos(const QString &sub, const QString &text)
{
    if (sub.isEmpty())
        return 0;
    // Returns a 1-based position, or 0 when the text is not found, because indexOf returns -1.
    return int(text.indexOf(sub)) + 1;
}

QString StringReplace(const QString &text, const QString &oldPattern, const QString &newPattern,
                      int flags)
{
    if (oldPattern.isEmpty())
        return text;
    const Qt::CaseSensitivity cs = (flags & rfIgnoreCase) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (flags & rfReplaceAll) {
        QString s = text;
        return s.replace(oldPattern, newPattern, cs);
    }
    // Without rfReplaceAll only the first match is replaced, and that match is searched with the
    // case rule the flags select.
    const int at = int(text.indexOf(oldPattern, 0, cs));
    if (at < 0)
        return text;
    QString s = text;
    return s.replace(at, oldPattern.size(), newPattern);
}
