// Exact arithmetic for the sale writers. Amounts, quantities and rates arrive
// as doubles in the packets; each is taken at its 15-significant-digit decimal
// value (what the operator typed) and every share, tax and correction is then
// computed as an exact fraction, so a sale gives the same cents on any machine.
#pragma once

#include <QString>

class TValorExato
{
public:
    TValorExato() = default;
    TValorExato(qint64 inteiro) : m_num(inteiro), m_den(1) {}  // NOLINT: implicit on purpose

    // The decimal value of the double written with 15 significant digits.
    static TValorExato FromDouble(double value);
    static TValorExato FromCents(qint64 cents);
    // Decimal text with '.' or ',' as separator; empty text is 0. Throws
    // EConvertError on bad text.
    static TValorExato FromText(const QString &text);

    TValorExato operator+(const TValorExato &o) const;
    TValorExato operator-(const TValorExato &o) const;
    TValorExato operator*(const TValorExato &o) const;
    TValorExato operator/(const TValorExato &o) const;  // throws on division by zero
    TValorExato operator-() const;
    TValorExato &operator+=(const TValorExato &o) { return *this = *this + o; }
    TValorExato &operator-=(const TValorExato &o) { return *this = *this - o; }

    bool operator==(const TValorExato &o) const { return m_num == o.m_num && m_den == o.m_den; }
    bool operator!=(const TValorExato &o) const { return !(*this == o); }
    bool operator<(const TValorExato &o) const;
    bool operator>(const TValorExato &o) const { return o < *this; }
    bool IsZero() const { return m_num == 0; }

    // Cut to two decimals: below 0.001 in size gives 0; otherwise the value's
    // 15-significant-digit decimal cut after the second decimal, plus (or
    // minus, for a negative value) one cent when the next four digits are
    // "9999", which recovers values held just below their decimal form.
    TValorExato Trunc2() const;
    // Rounded to two decimals, half away from zero.
    TValorExato Round2() const;

    // Exact when the value has at most two decimals (after Trunc2/Round2).
    qint64 Cents() const;
    double ToDouble() const;
    QString ToString() const;  // "12.34", "-0.5", "3" (debug and messages)

private:
    TValorExato(__int128 num, __int128 den);
    __int128 m_num = 0;
    __int128 m_den = 1;
};

// The same cut for a double, computed exactly: the double's 15-digit decimal
// through TValorExato::Trunc2.
double Trunc2Exato(double value);
