/*
 * Pads, centres and cuts text to fixed widths, rounds and truncates doubles, finds month
 * boundaries, pauses while events keep flowing, parses hexadecimal text, checks CPF/CNPJ check
 * digits and server results, and finds grid columns by header. The number helpers work through
 * decimal text rather than scaling by powers of ten. RoundDec formats with FormatFloat under
 * invariant settings and reads the text back. Trunc2/Trunc3 and their integer forms share
 * truncUnits, which walks the shortest round-trip digits from std::to_chars. Delay reads a hook
 * and a unit length from module-level state, guarded by a mutex and an atomic, so tests can
 * replace or shorten every pause.
 */
#include "runtime/Consiste.h"

#include "platform/Exceptions.h"
#include "platform/Formatting.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDate>
#include <QEventLoop>
#include <QMutex>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace Consiste {

bool EmptyString(const QString &text) { return Trim(text).isEmpty(); }

QString Ajusta(const QString &text, int n)
{
    // Trimming comes first so blanks around a number never count toward the width; AjustaZero then
    // pads and cuts.
    return AjustaZero(Trim(text), n);
}

QString AjustaZero(const QString &text, int n)
{
    if (n <= 0)
        return QString();
    // rightJustified without truncation returns a longer text whole, so left(n) keeps its first n
    // characters: "12345" with n 3 gives "123", while "7" with n 3 becomes "007".
    return text.rightJustified(n, QLatin1Char('0')).left(n);
}

QString Replicate(const QString &text, int count)
{
    return count > 0 ? text.repeated(count) : QString();
}

QString PadL(const QString &text, int width) { return text.rightJustified(width, QLatin1Char(' ')); }

QString PadR(const QString &text, int width) { return text.leftJustified(width, QLatin1Char(' ')); }

QString Centraliza(const QString &text, int width)
{
    if (width <= 0)
        return QString();
    if (text.size() >= width)
        return text.left(width);
    // The integer halving puts the odd blank on the right: "ab" in width 5 gets one blank on the
    // left, " ab", and leftJustified fills it to " ab  ".
    const int left = int(width - text.size()) / 2;
    return (QString(left, QLatin1Char(' ')) + text).leftJustified(width, QLatin1Char(' '));
}

QString TamFixo(const QString &text, int n)
{
    if (n <= 0)
        return QString();
    // The third argument truncates, so a longer text keeps only its first n characters, as
    // TamFixoR does explicitly.
    return text.leftJustified(n, QLatin1Char(' '), true);
}

QString TamFixoR(const QString &text, int n)
{
    if (n <= 0)
        return QString();
    // Cut before padding, because rightJustified alone would return a longer text unchanged.
    if (text.size() >= n)
        return text.left(n);
    return text.rightJustified(n, QLatin1Char(' '));
}

QString RTrim(const QString &text) { return TrimRight(text); }

// ---------------------------------------------------------------------------
// Numbers

namespace {

// The value's decimal digits: sign, integer part and fraction, from the
// shortest text that reads back as the same double (no exponent, no locale).
struct DecimalText
{
    bool negative = false;
    std::string integer;
    std::string fraction;
};

DecimalText decimalText(double value)
{
    // to_chars in fixed format with no precision gives the shortest digits that read back as the
    // same double, so 0.1 yields "0.1" rather than its full binary expansion; the buffer is sized
    // for the longest fixed-notation form a finite double can take.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    std::string s(buf, r.ptr);
    DecimalText d;
    // The sign is kept apart so the digit loops in truncUnits only ever see '0' to '9'.
    if (!s.empty() && s[0] == '-') {
        d.negative = true;
        s.erase(0, 1);
    }
    const auto dot = s.find('.');
    // With no dot, substr takes the whole text and the fraction stays empty: "12" gives integer
    // "12" and fraction "".
    d.integer = s.substr(0, dot);
    if (dot != std::string::npos)
        d.fraction = s.substr(dot + 1);
    return d;
}

// Cut to `decimals` places in units of 10^-decimals, with the "9999"
// correction for values held just below their decimal form.
qint64 truncUnits(double value, int decimals, double zeroBelow)
{
    // Non-finite values and magnitudes under zeroBelow count as zero, so a residue such as 0.0004
    // in Trunc2 gives 0 cents.
    if (!std::isfinite(value) || std::fabs(value) < zeroBelow)
        return 0;
    const DecimalText d = decimalText(value);
    qint64 units = 0;
    for (char c : d.integer)
        units = units * 10 + (c - '0');
    // Digits past `decimals` are dropped and a short fraction is padded with zeros, so 2.3 to 2
    // places reads "30" and gives 230 units.
    std::string kept = d.fraction.substr(0, size_t(decimals));
    kept.append(size_t(decimals) - kept.size(), '0');
    for (char c : kept)
        units = units * 10 + (c - '0');
    // Only four 9s right after the kept digits add a unit; when the fraction ends sooner the
    // compared piece is shorter than "9999" and differs, so 2.339 stays 233 while 2.3399999
    // becomes 234. The unit is added to the magnitude before the sign is applied, so it moves away
    // from zero.
    if (d.fraction.size() > size_t(decimals) && d.fraction.compare(size_t(decimals), 4, "9999") == 0)
        units += 1;
    return d.negative ? -units : units;
}

const TFormatSettings &invariantSettings()
{
    static const TFormatSettings fs = TFormatSettings::Invariant();
    return fs;
}

double truncTo(double value, int decimals, double zeroBelow, double scale)
{
    if (!std::isfinite(value))
        return value;
    // Past this the value has no fraction a double can hold.
    if (std::fabs(value) >= 1e15)
        return value;
    // Below 1e15, even with three places, units stay under 1e18 and so inside qint64.
    const qint64 units = truncUnits(value, decimals, zeroBelow);
    if (units == 0)
        return 0.0;
    // Both operands are exact, so the quotient is the double nearest to the
    // decimal result, the same as reading its text back.
    return double(units) / scale;
}

}  // namespace

double RoundDec(double value, int decimals)
{
    if (!std::isfinite(value))
        return value;
    // Clamping keeps pow and the mask within the 15 digits a double holds; a request for -20
    // places behaves as -15.
    decimals = std::clamp(decimals, -15, 15);
    if (decimals < 0) {
        const double scale = std::pow(10.0, -decimals);
        // Negative places round to tens, hundreds and so on: RoundDec(1234, -2) rounds 12.34 to 12
        // and gives 1200.
        return RoundDec(value / scale, 0) * scale;
    }
    // FormatFloat rounds half away from zero on the 15-digit decimal value;
    // reading its plain text back keeps one rounding rule everywhere.
    const TFormatSettings &inv = invariantSettings();
    // The mask is "0.00" for two places and "0" for none.
    const QString mask = decimals > 0 ? QStringLiteral("0.") + QString(decimals, QLatin1Char('0'))
                                      : QStringLiteral("0");
    const double v = StrToFloat(FormatFloat(mask, value, inv), inv);
    // Comparing with 0 maps a negative zero from the read-back to plain 0.0.
    return v == 0 ? 0.0 : v;
}

// Each zeroBelow threshold sits one place below the kept decimals, and scale is 10 to the number
// of decimals, matching the units truncUnits counts.
double Trunc2(double value) { return truncTo(value, 2, 0.001, 100.0); }
double Trunc3(double value) { return truncTo(value, 3, 0.0001, 1000.0); }
qint64 Trunc2Cents(double value)
{
    // From 1e15 up the value is scaled directly, as truncTo also skips the digit walk there; the
    // conversion to qint64 drops any fraction toward zero.
    return std::fabs(value) >= 1e15 ? qint64(value * 100) : truncUnits(value, 2, 0.001);
}
qint64 Trunc3Mils(double value)
{
    return std::fabs(value) >= 1e15 ? qint64(value * 1000) : truncUnits(value, 3, 0.0001);
}

QDate PriDiaMes(const QDate &date)
{
    // An invalid date gives an invalid QDate instead of a constructed day.
    return date.isValid() ? QDate(date.year(), date.month(), 1) : QDate();
}

QDate UltimoDiaMes(const QDate &date)
{
    // daysInMonth follows leap years, so a February date in a leap year gives the 29th.
    return date.isValid() ? QDate(date.year(), date.month(), date.daysInMonth()) : QDate();
}

// ---------------------------------------------------------------------------
// Delay

namespace {
QMutex g_delayMutex;
std::function<void(int)> g_delayHook;
std::atomic<int> g_delayUnitMs{1000};
}  // namespace

void SetDelayHook(std::function<void(int)> hook)
{
    QMutexLocker lock(&g_delayMutex);
    g_delayHook = std::move(hook);
}

int DelayUnitMs() { return g_delayUnitMs.load(); }
void SetDelayUnitMs(int ms) { g_delayUnitMs.store(std::max(ms, 0)); }

void Delay(int count)
{
    // The hook is copied under the lock and called after it is released, so a slow hook or one
    // that calls SetDelayHook cannot deadlock, and a concurrent change cannot destroy the function
    // while it runs.
    std::function<void(int)> hook;
    {
        QMutexLocker lock(&g_delayMutex);
        hook = g_delayHook;
    }
    if (hook) {
        // The hook receives the raw count, zero and negative included, because it is consulted
        // before the count check below.
        hook(count);
        return;
    }
    if (count <= 0)
        return;
    // With the default unit of 1000 ms, Delay(3) waits 3000 ms; a unit of 0 makes every wait end
    // at once.
    const int ms = count * DelayUnitMs();
    // Without an application (or away from its thread) there are no events to
    // keep flowing: just sleep.
    if (!QCoreApplication::instance() || !QThread::currentThread()->eventDispatcher()) {
        QThread::msleep(ulong(ms));
        return;
    }
    // A local event loop runs until the single-shot timer fires, so paint and input events keep
    // being delivered during the wait; the timer is bound to the loop object.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// ---------------------------------------------------------------------------
// Checks

int HexaToInt(const QString &text)
{
    const QString s = Trim(text);
    if (s.isEmpty())
        return -1;
    // The accumulator is 64-bit, so a value one digit past int range is caught before it can wrap:
    // "80000000" exceeds the int maximum at its last digit and gives -1.
    qint64 v = 0;
    for (QChar c : s) {
        const char16_t u = c.unicode();
        int digit;
        if (u >= '0' && u <= '9')
            digit = u - '0';
        else if (u >= 'a' && u <= 'f')
            digit = u - 'a' + 10;
        else if (u >= 'A' && u <= 'F')
            digit = u - 'A' + 10;
        else
            return -1;
        v = v * 16 + digit;
        if (v > std::numeric_limits<int>::max())
            return -1;
    }
    return int(v);
}

namespace {

// The digits of a document number, with the usual punctuation dropped; empty
// when anything else is in it.
QString documentDigits(const QString &text)
{
    QString digits;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Only dots, dashes, slashes and blanks are skipped; any other character, letters
        // included, empties the whole result, which then fails the callers' length checks.
        if (u >= '0' && u <= '9')
            digits += c;
        else if (u != '.' && u != '-' && u != '/' && u != ' ')
            return QString();
    }
    return digits;
}

bool allSameDigit(const QString &digits)
{
    for (QChar c : digits)
        if (c != digits.at(0))
            return false;
    return true;
}

// Modulo-11 check digit over the digits with the given weights.
int checkDigit(const QString &digits, const int *weights, int count)
{
    int sum = 0;
    for (int i = 0; i < count; ++i)
        sum += (digits.at(i).unicode() - '0') * weights[i];
    // Remainders 0 and 1 give check digit 0, and others give 11 minus the remainder: a sum of 100
    // leaves 1 and gives 0, while a sum of 101 leaves 2 and gives 9.
    const int r = sum % 11;
    return r < 2 ? 0 : 11 - r;
}

}  // namespace

bool CPFOk(const QString &text)
{
    const QString d = documentDigits(text);
    // Numbers of one repeated digit can satisfy the modulo-11 arithmetic, so they are refused here
    // before it runs.
    if (d.size() != 11 || allSameDigit(d))
        return false;
    static const int w1[9] = {10, 9, 8, 7, 6, 5, 4, 3, 2};
    static const int w2[10] = {11, 10, 9, 8, 7, 6, 5, 4, 3, 2};
    // The second pass weights the first nine digits plus the first check digit, starting at 11, so
    // both check digits must match in order.
    return checkDigit(d, w1, 9) == d.at(9).unicode() - '0' &&
           checkDigit(d, w2, 10) == d.at(10).unicode() - '0';
}

bool CGCOk(const QString &text)
{
    const QString d = documentDigits(text);
    if (d.size() != 14 || allSameDigit(d))
        return false;
    // CNPJ weights run 5 to 2 and then 9 to 2 over the first twelve digits; the second pass adds a
    // leading 6 and includes the first check digit.
    static const int w1[12] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    static const int w2[13] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    return checkDigit(d, w1, 12) == d.at(12).unicode() - '0' &&
           checkDigit(d, w2, 13) == d.at(13).unicode() - '0';
}

TServerResult CheckResultServ(const TServerResult &result, bool showError, int expectedLength)
{
    QString error;
    if (result.IsError()) {
        error = result.ErrorText();
        // An error without text still raises, with a generic message, so an error result is never
        // handed back to the caller.
        if (error.isEmpty())
            error = QStringLiteral("Erro no servidor.");
    } else if (expectedLength > 0 && result.IsValue() &&
               result.AsString().size() != expectedLength) {
        error = QStringLiteral("Resposta inesperada do servidor: %1").arg(result.AsString());
    }
    if (error.isEmpty())
        return result;
    // When errors are not to be shown, Abort is called first; the header states that it raises the
    // silent EAbort.
    if (!showError)
        Abort();
    throw Exception(error);
}

int IndiceCol(const QAbstractItemModel *model, const QString &fieldName)
{
    if (!model)
        return -1;
    const int columns = model->columnCount();
    // Every column is searched in the user role before any display text is looked at, so a
    // user-role match on a later column wins over a display match on an earlier one.
    for (int role : {int(Qt::UserRole), int(Qt::DisplayRole)}) {
        for (int c = 0; c < columns; ++c) {
            const QVariant v = model->headerData(c, Qt::Horizontal, role);
            if (v.isValid() && v.toString().compare(fieldName, Qt::CaseInsensitive) == 0)
                return c;
        }
    }
    return -1;
}

int IndiceCol(const QAbstractItemView *grid, const QString &fieldName)
{
    // A null grid gives -1; a grid without a model reaches the null check of the model overload.
    return grid ? IndiceCol(grid->model(), fieldName) : -1;
}

}  // namespace Consiste
