#include "common/SaleMoney.h"

#include "platform/Exceptions.h"

#include <cmath>

namespace {

using i128 = __int128;

i128 abs128(i128 v) { return v < 0 ? -v : v; }

// Euclid on the absolute values. gcd(0, b) is |b|, so a zero numerator reduces to 0/1.
i128 gcd128(i128 a, i128 b)
{
    a = abs128(a);
    b = abs128(b);
    while (b != 0) {
        const i128 t = a % b;
        a = b;
        b = t;
    }
    return a;
}

[[noreturn]] void overflow()
{
    throw Exception(QStringLiteral("Valor fora do limite do cálculo da venda"));
}

// Overflow throws the sale-limit Exception instead of wrapping around silently.
i128 mul(i128 a, i128 b)
{
    i128 r;
    if (__builtin_mul_overflow(a, b, &r))
        overflow();
    return r;
}

i128 add(i128 a, i128 b)
{
    i128 r;
    if (__builtin_add_overflow(a, b, &r))
        overflow();
    return r;
}

i128 pow10(int n)
{
    i128 r = 1;
    for (int i = 0; i < n; ++i)
        r = mul(r, 10);
    return r;
}

// Parses "[-]digits[.digits][e[+-]digits]" into num/10^scale.
bool parseDecimal(const QString &text, i128 &num, i128 &den)
{
    // "12.5e2" gives n 125 and scale 1, and the exponent makes scale -1, so the result is 1250/1.
    // "-0,05" gives -5/100.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    int i = 0;
    bool neg = false;
    if (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')) {
        neg = t[i] == QLatin1Char('-');
        ++i;
    }
    i128 n = 0;
    int scale = 0;
    int digits = 0;
    bool point = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c.isDigit()) {
            n = add(mul(n, 10), c.digitValue());
            if (point)
                ++scale;
            ++digits;
        } else if ((c == QLatin1Char('.') || c == QLatin1Char(',')) && !point) {
            point = true;
        } else {
            // Parsing stops at the first other character; anything left must be an exponent, so
            // "12a" is rejected.
            break;
        }
    }
    if (digits == 0)
        return false;
    int exp = 0;
    if (i < t.size()) {
        if (t[i] != QLatin1Char('e') && t[i] != QLatin1Char('E'))
            return false;
        bool ok = false;
        exp = t.mid(i + 1).toInt(&ok);
        // The exponent is limited to ±30 so that pow10 stays small.
        if (!ok || exp > 30 || exp < -30)
            return false;
    }
    scale -= exp;
    if (scale >= 0) {
        num = n;
        den = pow10(scale);
    } else {
        num = mul(n, pow10(-scale));
        den = 1;
    }
    if (neg)
        num = -num;
    return true;
}

}  // namespace

TValorExato::TValorExato(__int128 num, __int128 den)
{
    // A zero denominator throws; after the sign move and reduction, 50/-100 becomes -1/2.
    if (den == 0)
        throw Exception(QStringLiteral("Divisão por zero no cálculo da venda"));
    if (den < 0) {
        num = -num;
        den = -den;
    }
    const i128 g = gcd128(num, den);
    m_num = g > 1 ? num / g : num;
    m_den = g > 1 ? den / g : den;
}

TValorExato TValorExato::FromDouble(double value)
{
    if (!std::isfinite(value))
        throw EConvertError(QStringLiteral("Valor inválido no cálculo da venda"));
    i128 n, d;
    // 0.1 becomes "0.1" and so exactly 1/10, rather than the binary value of the double.
    if (!parseDecimal(QString::number(value, 'g', 15), n, d))
        throw EConvertError(QStringLiteral("Valor inválido no cálculo da venda"));
    return TValorExato(n, d);
}

TValorExato TValorExato::FromCents(qint64 cents) { return TValorExato(i128(cents), i128(100)); }

TValorExato TValorExato::FromText(const QString &text)
{
    if (text.trimmed().isEmpty())
        return {};
    i128 n, d;
    if (!parseDecimal(text, n, d))
        throw EConvertError(QStringLiteral("'%1' não é um valor válido").arg(text));
    return TValorExato(n, d);
}

TValorExato TValorExato::operator+(const TValorExato &o) const
{
    // With equal denominators the numerators are just added. Otherwise the lcm is used: 1/4 + 1/6
    // gives g 2 and l 12, so (3 + 2)/12 = 5/12.
    if (m_den == o.m_den)
        return TValorExato(add(m_num, o.m_num), m_den);
    const i128 g = gcd128(m_den, o.m_den);
    const i128 l = mul(m_den / g, o.m_den);
    return TValorExato(add(mul(m_num, l / m_den), mul(o.m_num, l / o.m_den)), l);
}

TValorExato TValorExato::operator-() const { return TValorExato(-m_num, m_den); }

TValorExato TValorExato::operator-(const TValorExato &o) const { return *this + (-o); }

TValorExato TValorExato::operator*(const TValorExato &o) const
{
    // Cross-reduce first to keep the terms small.
    const i128 g1 = gcd128(m_num, o.m_den);
    const i128 g2 = gcd128(o.m_num, m_den);
    const i128 a = g1 > 1 ? m_num / g1 : m_num;
    const i128 d2 = g1 > 1 ? o.m_den / g1 : o.m_den;
    const i128 b = g2 > 1 ? o.m_num / g2 : o.m_num;
    const i128 d1 = g2 > 1 ? m_den / g2 : m_den;
    return TValorExato(mul(a, b), mul(d1, d2));
}

TValorExato TValorExato::operator/(const TValorExato &o) const
{
    if (o.m_num == 0)
        throw Exception(QStringLiteral("Divisão por zero no cálculo da venda"));
    return *this * TValorExato(o.m_den, o.m_num);
}

bool TValorExato::operator<(const TValorExato &o) const
{
    // The denominator is always positive, so the sign of the difference decides.
    return (*this - o).m_num < 0;
}

TValorExato TValorExato::Trunc2() const
{
    const i128 a = abs128(m_num);
    // 9/10000 gives 9000 < 10000, so the result is 0.
    if (mul(a, 1000) < m_den)
        return {};
    const bool neg = m_num < 0;
    const i128 ip = a / m_den;
    i128 rem = a % m_den;

    // Fraction digits so that the integer and fraction hold 15 significant
    // digits, rounded half up on the exact value (the general format).
    int intDigits = 0;
    for (i128 t = ip; t > 0; t /= 10)
        ++intDigits;
    QByteArray frac;
    int significant = intDigits;
    while (significant < 15) {
        rem *= 10;
        const int digit = int(rem / m_den);
        rem %= m_den;
        frac.append(char('0' + digit));
        if (significant > 0 || digit != 0)
            ++significant;
    }
    i128 intPart = ip;
    if (intDigits > 15) {
        // Beyond 15 digits there is no fraction to cut.
        return TValorExato(neg ? -ip : ip, 1);
    }
    // Half up on the remainder left after the last digit, carrying through trailing 9s into the
    // integer part.
    if (mul(rem, 2) >= m_den) {
        int k = frac.size() - 1;
        while (k >= 0 && frac[k] == '9') {
            frac[k] = '0';
            --k;
        }
        if (k >= 0)
            frac[k] = char(frac[k] + 1);
        else
            intPart += 1;
    }
    while (!frac.isEmpty() && frac.endsWith('0'))
        frac.chop(1);

    i128 cents = mul(intPart, 100);
    if (!frac.isEmpty()) {
        // 2.675 gives the digits "675", so the cents are 267. 1.2399995 gives "2399995", and its
        // "9999" makes 124.
        const QByteArray two = frac.left(2).leftJustified(2, '0');
        cents += (two[0] - '0') * 10 + (two[1] - '0');
        if (frac.mid(2, 4) == "9999")
            cents += 1;
    }
    return TValorExato(neg ? -cents : cents, 100);
}

TValorExato TValorExato::Round2() const
{
    const i128 a = abs128(m_num);
    const i128 scaled = mul(a, 100);
    i128 cents = scaled / m_den;
    // Half away from zero: 107/40 (2.675) scales to 10700, giving 267 with remainder 20, and 40 ≥
    // 40 makes it 268.
    if (mul(scaled % m_den, 2) >= m_den)
        cents += 1;
    return TValorExato(m_num < 0 ? -cents : cents, 100);
}

qint64 TValorExato::Cents() const
{
    const TValorExato r = Round2();  // its denominator divides 100
    // 1/2 gives 1·50 = 50 cents.
    return qint64(r.m_num * (100 / r.m_den));
}

double TValorExato::ToDouble() const
{
    // Integers convert directly; other values go through the decimal text.
    if (m_den == 1)
        return double(m_num);
    // Through the decimal text, so 2 decimals come back as the nearest double.
    return ToString().toDouble();
}

QString TValorExato::ToString() const
{
    const bool neg = m_num < 0;
    const i128 a = abs128(m_num);
    i128 ip = a / m_den;
    i128 rem = a % m_den;
    QString s;
    do {
        s.prepend(QChar(char('0' + int(ip % 10))));
        ip /= 10;
    } while (ip > 0);
    if (rem != 0) {
        s += QLatin1Char('.');
        // Stops at 18 fraction digits without rounding: 1/3 gives "0.333333333333333333".
        for (int i = 0; i < 18 && rem != 0; ++i) {
            rem *= 10;
            s += QChar(char('0' + int(rem / m_den)));
            rem %= m_den;
        }
    }
    return neg ? QLatin1Char('-') + s : s;
}

double Trunc2Exato(double value) { return TValorExato::FromDouble(value).Trunc2().ToDouble(); }
