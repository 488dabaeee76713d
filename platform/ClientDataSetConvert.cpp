/*
 * Converts client data-set values between text, numbers, dates and the stored QVariant forms,
 * using a decimal comma and day/month/year dates whatever the machine's locale. The Parse
 * functions read user text and raise EConvertError on anything they refuse. FloatText, ValueText,
 * ValueFloat and ValueDateTime turn a stored value of a given field type back into text, a number
 * or a date-time. DataPacket::ToStored coerces an arbitrary incoming value into the form a field
 * of its type keeps, using the parsers, and RoundDecimal for currency and BCD precision. Dates and
 * times share a day zero of 30/12/1899, so a time alone and a numeric day count convert into each
 * other.
 */
#include "platform/ClientDataSetConvert.h"

#include "platform/DataPacket.h"
#include "platform/Exceptions.h"

#include <cmath>
#include <limits>

namespace CdsConvert {

namespace {

[[noreturn]] void badFloat(const QString &t)
{
    // The message quotes the caller's untrimmed text, so the user sees exactly what was typed.
    throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(t));
}

[[noreturn]] void badDate(const QString &t)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(t));
}

// Pivot of two-digit years, as the class library's default (50 years).
int expandYear(int y, int digits)
{
    // Years of three or four digits pass through unchanged; one or two digits are placed in a
    // window that ends 50 years after the current year.
    if (digits > 2)
        return y;
    const int now = QDate::currentDate().year();
    int century = now / 100 * 100;
    int full = century + y;
    // Example: with the current year ending in 30, y = 85 gives the current century plus 85, which
    // is more than 50 years ahead, so it drops back a century; y = 75 stays in the current
    // century.
    if (full > now + 50)
        full -= 100;
    return full;
}

}  // namespace

bool IsText(TFieldType t)
{
    return t == ftString || t == ftFixedChar || t == ftWideString || t == ftMemo;
}

bool IsNumeric(TFieldType t)
{
    switch (t) {
    case ftSmallint: case ftInteger: case ftLargeint: case ftFloat:
    case ftCurrency: case ftBCD: case ftFMTBcd:
        return true;
    default:
        return false;
    }
}

// Produces the %g form with up to 15 significant digits, then rewrites it for the decimal comma.
// Non-finite values get fixed words, and zero, negative zero included, is the plain "0".
QString FloatText(double v)
{
    if (std::isnan(v))
        return QStringLiteral("NAN");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (v == 0)
        return QStringLiteral("0");
    // 'g' switches to exponent form for very large or very small magnitudes, which the block below
    // reshapes.
    QString s = QString::number(v, 'g', 15);
    int e = s.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        // "1.5e+20" -> "1,5E20", "1e-07" -> "1E-7"
        QString mant = s.left(e);
        QString exp = s.mid(e + 1);
        bool neg = exp.startsWith(QLatin1Char('-'));
        if (exp.startsWith(QLatin1Char('+')) || neg)
            exp.remove(0, 1);
        // Leading zeros of the exponent are stripped but at least one digit is kept.
        while (exp.size() > 1 && exp.startsWith(QLatin1Char('0')))
            exp.remove(0, 1);
        s = mant + QLatin1Char('E') + (neg ? QStringLiteral("-") : QString()) + exp;
    }
    // Done last so the mantissa's point also becomes a comma: 1234.5 gives "1234,5". No thousands
    // separator is ever written.
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s;
}

double ParseFloat(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        badFloat(text);
    // Only the decimal comma: "1.5" is refused, as the class library does
    // under the Brazilian settings (the dot is the thousands separator).
    QString c;
    c.reserve(t.size());
    bool seenComma = false;
    // Each character is copied into a C-locale string: the single comma becomes a point, and only
    // digits, signs and exponent letters pass. Any other character, a dot or an inner blank
    // included, refuses the whole text; a second comma does too. Example: "1,5E3" becomes "1.5E3",
    // which gives 1500.
    for (QChar ch : t) {
        if (ch == QLatin1Char(',')) {
            if (seenComma)
                badFloat(text);
            seenComma = true;
            c += QLatin1Char('.');
        } else if (ch.isDigit() || ch == QLatin1Char('-') || ch == QLatin1Char('+')
                   || ch == QLatin1Char('e') || ch == QLatin1Char('E')) {
            c += ch;
        } else {
            badFloat(text);
        }
    }
    bool ok = false;
    // The C locale does the real syntax check, so misplaced signs such as "1-2" still fail here; a
    // result that is not finite is refused as well.
    double v = QLocale::c().toDouble(c, &ok);
    if (!ok || !std::isfinite(v))
        badFloat(text);
    return v;
}

qint64 ParseInteger(const QString &text)
{
    bool ok = false;
    // The text is trimmed first; a sign and decimal digits are all that parse, and a value beyond
    // the qint64 range fails.
    qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return v;
}

bool ParseBoolean(const QString &text)
{
    // Matching is case-insensitive on the trimmed text, and the accented and unaccented Portuguese
    // "no" both count as false. Empty text matches neither list and raises.
    const QString t = text.trimmed().toLower();
    static const QStringList yes = {"true", "t", "1", "s", "sim", "y", "yes"};
    static const QStringList no = {"false", "f", "0", "n", "nao", QString::fromUtf8("não"), "no"};
    if (yes.contains(t))
        return true;
    if (no.contains(t))
        return false;
    throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(text));
}

QDate ParseDate(const QString &text)
{
    const QString t = text.trimmed();
    QDate d;
    // Both splits are made up front. The slash form wins, and the dash form is tried only with
    // exactly three parts and a four-character first part.
    const QStringList slash = t.split(QLatin1Char('/'));
    const QStringList dash = t.split(QLatin1Char('-'));
    bool ok1 = false, ok2 = false, ok3 = false;
    if (slash.size() == 3) {
        int day = slash[0].toInt(&ok1), mon = slash[1].toInt(&ok2), yr = slash[2].toInt(&ok3);
        // A year part longer than four characters is refused; one or two digits go through the
        // century pivot.
        if (ok1 && ok2 && ok3 && slash[2].size() <= 4)
            d = QDate(expandYear(yr, int(slash[2].size())), mon, day);
    } else if (dash.size() == 3 && dash[0].size() == 4) {
        int yr = dash[0].toInt(&ok1), mon = dash[1].toInt(&ok2), day = dash[2].toInt(&ok3);
        if (ok1 && ok2 && ok3)
            d = QDate(yr, mon, day);
    }
    // Any unrecognised shape leaves d default-constructed, and so invalid, so every failure path
    // ends in the same error.
    if (!d.isValid())
        badDate(text);
    return d;
}

QTime ParseTime(const QString &text)
{
    const QString t = text.trimmed();
    // Formats are tried from most to least detailed, and the first one QTime accepts wins. The "h"
    // variants allow a one-digit hour, and seconds and milliseconds may be left off only as whole
    // groups.
    for (const char *fmt : {"hh:mm:ss.zzz", "h:mm:ss.zzz", "hh:mm:ss", "h:mm:ss", "hh:mm", "h:mm"}) {
        QTime tm = QTime::fromString(t, QLatin1String(fmt));
        if (tm.isValid())
            return tm;
    }
    throw EConvertError(QStringLiteral("'%1' is not a valid time").arg(text));
}

QDateTime ParseDateTime(const QString &text)
{
    QString t = text.trimmed();
    // Every "T" is turned into a blank, not just a separator, so both the ISO form and the blank
    // form split at the first blank.
    t.replace(QLatin1Char('T'), QLatin1Char(' '));
    const int sp = t.indexOf(QLatin1Char(' '));
    if (sp < 0) {
        // a time alone is a time on day zero, as the class library keeps it
        if (t.contains(QLatin1Char(':')))
            return QDateTime(QDate(1899, 12, 30), ParseTime(t));
        // With no blank and no colon, the whole text is a date at midnight.
        return QDateTime(ParseDate(t), QTime(0, 0));
    }
    // Everything after the first blank must be a time; anything extra after the time makes
    // ParseTime refuse it.
    return QDateTime(ParseDate(t.left(sp)), ParseTime(t.mid(sp + 1)));
}

double RoundDecimal(double v, int decimals)
{
    // Non-finite values and decimals outside 0 to 15 come back unchanged; so do magnitudes of 1e15
    // and above, where 15 significant digits leave nothing after the point.
    if (!std::isfinite(v) || decimals < 0 || decimals > 15)
        return v;
    const double a = std::fabs(v);
    if (a >= 1e15)
        return v;
    // Take the value as the decimal it stands for (15 significant digits),
    // then round that decimal half away from zero.
    const int intDigits = a >= 1 ? int(std::floor(std::log10(a))) + 1 : 1;
    // prec keeps 15 significant digits, but always at least one digit past the requested decimals,
    // because that digit decides the rounding. Example: 2.675 at 2 decimals gives s =
    // "2.67500000000000" and digits "267"; the next character is '5', so the result is 2.68, where
    // rounding the binary double directly would give 2.67.
    const int prec = std::max(decimals + 1, 15 - intDigits);
    QString s = QString::number(a, 'f', prec);
    const int dot = s.indexOf(QLatin1Char('.'));
    QString digits = s.left(dot) + s.mid(dot + 1, decimals);
    // Only the first dropped digit is looked at, which is all that rounding half away from zero
    // needs.
    const bool up = s.at(dot + 1 + decimals) >= QLatin1Char('5');
    if (up) {
        // Carries leftwards through nines; when every digit was a nine, a leading 1 is added.
        // Example: 9.995 at 2 decimals turns "999" into "1000", which reads back as 10.00.
        int i = int(digits.size()) - 1;
        while (i >= 0) {
            if (digits[i] == QLatin1Char('9')) {
                digits[i] = QLatin1Char('0');
                --i;
            } else {
                digits[i] = QChar(digits[i].unicode() + 1);
                break;
            }
        }
        if (i < 0)
            digits.prepend(QLatin1Char('1'));
    }
    QString out = digits;
    if (decimals > 0)
        out.insert(out.size() - decimals, QLatin1Char('.'));
    double r = QLocale::c().toDouble(out);
    // Rounding worked on the magnitude, so putting the sign back here makes halves of negative
    // values move away from zero too.
    return v < 0 ? -r : r;
}

QString ValueText(TFieldType t, const QVariant &v)
{
    // A null or invalid value gives an empty string for every type.
    if (!v.isValid() || v.isNull())
        return QString();
    switch (t) {
    case ftSmallint: case ftInteger: case ftLargeint:
        return QString::number(v.toLongLong());
    case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd:
        return FloatText(v.toDouble());
    case ftBoolean:
        // Capitalised words, which ParseBoolean reads back because it lowercases its input.
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case ftDate:
        // A four-digit year, so ParseDate reads this text back without the two-digit pivot.
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case ftTime:
        return v.toTime().toString(QStringLiteral("hh:mm:ss"));
    case ftDateTime: {
        const QDateTime dt = v.toDateTime();
        // A date-time at exactly midnight is written as a date alone; ParseDateTime turns that
        // text back into the same midnight value.
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(QStringLiteral("dd/MM/yyyy"));
        return dt.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    }
    case ftBlob:
        // Blob bytes are decoded as UTF-8 text.
        return QString::fromUtf8(v.toByteArray());
    default:
        return v.toString();
    }
}

double ValueFloat(TFieldType t, const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return 0;
    // Text fields use the decimal-comma rules, so text that is not a number raises EConvertError
    // instead of giving 0.
    if (IsText(t))
        return ParseFloat(v.toString());
    switch (t) {
    case ftBoolean:
        return v.toBool() ? 1 : 0;
    case ftDate: case ftTime: case ftDateTime: {
        // days since 30/12/1899 with the time as the fraction
        const QDateTime dt = ValueDateTime(t, v);
        const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0));
        // Whole days come from daysTo, and the time adds the fraction of a day. Example: a time
        // alone sits on day zero, so 12:00 gives 0.5, and the day after day zero at 06:00 gives
        // 1.25.
        const qint64 days = zero.date().daysTo(dt.date());
        return double(days) + dt.time().msecsSinceStartOfDay() / 86400000.0;
    }
    case ftBlob:
        throw EConvertError(QStringLiteral("Blob value cannot be read as a number"));
    default:
        return v.toDouble();
    }
}

QDateTime ValueDateTime(TFieldType t, const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QDateTime();
    switch (t) {
    case ftDate:
        return QDateTime(v.toDate(), QTime(0, 0));
    case ftTime:
        // A time alone is placed on day zero, the inverse of what ValueFloat counts from.
        return QDateTime(QDate(1899, 12, 30), v.toTime());
    case ftDateTime:
        return v.toDateTime();
    default:
        if (IsText(t))
            return ParseDateTime(v.toString());
        if (IsNumeric(t)) {
            const double d = v.toDouble();
            // The integer part counts days from day zero, and the fraction becomes rounded
            // milliseconds. Because floor is used, -0.25 lands on the day before day zero at
            // 18:00, not on day zero itself.
            const double days = std::floor(d);
            const qint64 ms = qint64(std::llround((d - days) * 86400000.0));
            return QDateTime(QDate(1899, 12, 30).addDays(qint64(days)), QTime(0, 0)).addMSecs(ms);
        }
        throw EConvertError(QStringLiteral("Value cannot be read as a date"));
    }
}

}  // namespace CdsConvert

namespace DataPacket {

// Coerces any incoming value to the stored form of the field's type: a QString for text, int or
// qlonglong for integers, double for numeric types, bool, QDate, QTime or QDateTime, and
// QByteArray for blobs. Null and invalid inputs stay null, and for non-text, non-blob fields an
// all-blank string becomes null too. Conversion failures raise EConvertError, and a field without
// a type raises EDatabaseError.
QVariant ToStored(const TFieldDef &def, const QVariant &value)
{
    using namespace CdsConvert;
    if (!value.isValid() || value.isNull())
        return QVariant();
    const int vt = value.typeId();
    // A QByteArray or QChar counts as text, so a byte array is parsed like a string by numeric and
    // date fields.
    const bool isStr = vt == QMetaType::QString || vt == QMetaType::QByteArray
                       || vt == QMetaType::QChar;
    const QString str = isStr ? value.toString() : QString();
    switch (def.DataType) {
    case ftString: case ftWideString: case ftFixedChar: case ftMemo: {
        QString s;
        if (isStr)
            s = str;
        else if (vt == QMetaType::Double || vt == QMetaType::Float)
            s = FloatText(value.toDouble());
        else if (vt == QMetaType::Bool)
            s = value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        else if (vt == QMetaType::QDate)
            s = ValueText(ftDate, value);
        else if (vt == QMetaType::QTime)
            s = ValueText(ftTime, value);
        else if (vt == QMetaType::QDateTime)
            s = ValueText(ftDateTime, value);
        else
            s = value.toString();
        // A memo keeps its full length. Other text types are cut to Size characters, 20 when Size
        // is not positive, and a fixed-char field is also padded with blanks to exactly that
        // length.
        if (def.DataType == ftMemo)
            return s;
        const int size = def.Size > 0 ? def.Size : 20;
        if (s.size() > size)
            s.truncate(size);
        if (def.DataType == ftFixedChar && s.size() < size)
            s = s.leftJustified(size, QLatin1Char(' '));
        return s;
    }
    case ftSmallint: case ftInteger: case ftLargeint: {
        qint64 n;
        if (isStr) {
            if (str.trimmed().isEmpty())
                return QVariant();
            n = ParseInteger(str);
        } else if (vt == QMetaType::Double || vt == QMetaType::Float) {
            const double d = value.toDouble();
            // The bound stays below the qint64 limit, so the cast after rounding cannot overflow.
            // nearbyint follows the current rounding mode, which by default rounds halves to even,
            // so 2.5 stores 2.
            if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
                throw EConvertError(QStringLiteral("Value out of range for field '%1'").arg(def.Name));
            n = qint64(std::nearbyint(d));
        } else if (vt == QMetaType::Bool) {
            n = value.toBool() ? 1 : 0;
        } else {
            bool ok = false;
            n = value.toLongLong(&ok);
            if (!ok)
                throw EConvertError(QStringLiteral("Value cannot be stored in integer field '%1'").arg(def.Name));
        }
        // A Largeint needs no further check. Smallint and Integer are checked against the 16- and
        // 32-bit signed limits and stored as int, where -lim - 1 gives -32768 or -2147483648.
        if (def.DataType == ftLargeint)
            return QVariant(qlonglong(n));
        const qint64 lim = def.DataType == ftSmallint ? 32767 : 2147483647;
        if (n > lim || n < -lim - 1)
            throw EConvertError(QStringLiteral("Value %1 out of range for field '%2'").arg(n).arg(def.Name));
        return QVariant(int(n));
    }
    case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd: {
        double d;
        if (isStr) {
            if (str.trimmed().isEmpty())
                return QVariant();
            d = ParseFloat(str);
        } else if (vt == QMetaType::QDate || vt == QMetaType::QDateTime || vt == QMetaType::QTime) {
            // Dates and times become day numbers with the time as the fraction, on the same scale
            // ValueFloat uses.
            d = ValueFloat(vt == QMetaType::QDate ? ftDate : vt == QMetaType::QTime ? ftTime : ftDateTime, value);
        } else {
            bool ok = false;
            d = value.toDouble(&ok);
            if (!ok)
                throw EConvertError(QStringLiteral("Value cannot be stored in numeric field '%1'").arg(def.Name));
        }
        if (!std::isfinite(d))
            throw EConvertError(QStringLiteral("Value out of range for field '%1'").arg(def.Name));
        if (def.DataType == ftCurrency) {
            // ten-thousandths must stay exact in a double
            if (std::fabs(d) > 900719925474.0)
                throw EConvertError(QStringLiteral("Value out of range for field '%1'").arg(def.Name));
            // The bound works out as 900719925474 ten-thousandths, about 2^53, the largest range
            // in which a double holds every integer. Currency is then rounded to four decimals
            // half away from zero, BCD types to Size decimals when Size is positive, and ftFloat
            // is kept as given.
            d = RoundDecimal(d, 4);
        }
        else if ((def.DataType == ftBCD || def.DataType == ftFMTBcd) && def.Size > 0)
            d = RoundDecimal(d, def.Size);
        return d;
    }
    case ftBoolean:
        if (isStr) {
            if (str.trimmed().isEmpty())
                return QVariant();
            return ParseBoolean(str);
        }
        if (vt == QMetaType::Bool)
            return value.toBool();
        // Any other value that converts to double counts as true when it is non-zero.
        if (value.canConvert<double>())
            return value.toDouble() != 0;
        throw EConvertError(QStringLiteral("Value cannot be stored in boolean field '%1'").arg(def.Name));
    case ftDate: case ftTime: case ftDateTime: {
        QDateTime dt;
        if (isStr) {
            if (str.trimmed().isEmpty())
                return QVariant();
            // A time field parses the text as a time alone, so text that also holds a date is
            // refused.
            if (def.DataType == ftTime)
                return ParseTime(str);
            dt = ParseDateTime(str);
        } else if (vt == QMetaType::QDate) {
            dt = QDateTime(value.toDate(), QTime(0, 0));
        } else if (vt == QMetaType::QTime) {
            dt = QDateTime(QDate(1899, 12, 30), value.toTime());
        } else if (vt == QMetaType::QDateTime) {
            dt = value.toDateTime();
        } else if (value.canConvert<double>()) {
            // A plain number is read as days since day zero, the same scale ValueFloat produces.
            dt = ValueDateTime(ftFloat, value.toDouble());
        }
        // A value that matches no branch leaves dt invalid, and so ends in this error.
        if (!dt.isValid())
            throw EConvertError(QStringLiteral("Value cannot be stored in date field '%1'").arg(def.Name));
        // The result is narrowed to the field type: a date field drops the time, and a time field
        // drops the date.
        if (def.DataType == ftDate)
            return dt.date();
        if (def.DataType == ftTime)
            return dt.time();
        return dt;
    }
    case ftBlob:
        if (vt == QMetaType::QByteArray)
            return value.toByteArray();
        // Anything other than a byte array is stored as its text in UTF-8.
        return value.toString().toUtf8();
    case ftUnknown:
        break;
    }
    // Reached only for ftUnknown, which breaks out of the switch.
    throw EDatabaseError(QStringLiteral("Field '%1' has no data type").arg(def.Name));
}

}  // namespace DataPacket
