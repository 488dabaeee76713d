/*
 * Scrambles text reversibly and hashes passwords one way. Cripto and Uncripto share shift, which
 * moves each character of a 188-symbol Latin-1 alphabet forward or back by an amount read from a
 * SHA-256 key stream built from the level and the character's position. Characters outside that
 * alphabet pass through, so length and blanks are kept. CriptoPlus derives a PBKDF2-HMAC-SHA256
 * hash with a new random salt and the current iteration count, which lives in an atomic that
 * SetIteracoesSenha clamps. SenhaOK parses that stored form, recomputes with its salt and count,
 * and compares in constant time.
 */
#include "runtime/Criptografa.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QStringList>

#include <atomic>

namespace Criptografa {

// ---------------------------------------------------------------------------
// Reversible scrambling. Visible characters of Latin-1 ("!" to "~" and "¡"
// to "ÿ", without the soft hyphen) are shifted within that alphabet by a key
// stream drawn from the level and the position. Anything else (blanks,
// controls, characters beyond Latin-1) stays as it is, so the text keeps its
// length, a scrambled value never gains blanks that a trim could eat, and it
// stays printable.

namespace {

// The alphabet holds 94 printable ASCII characters, 12 from "¡" to "¬" and 82 from "®" to "ÿ",
// with the soft hyphen 0xAD left out.
constexpr int kAlphabetSize = 94 + 94;

int alphabetIndex(char16_t u)
{
    if (u >= 0x21 && u <= 0x7E)
        return u - 0x21;
    if (u >= 0xA1 && u <= 0xAC)
        return 94 + (u - 0xA1);
    // The range after the soft hyphen starts at index 106, so 0xAE maps to 106 and 0xFF to 187.
    if (u >= 0xAE && u <= 0xFF)
        return 94 + 12 + (u - 0xAE);
    return -1;
}

char16_t alphabetChar(int i)
{
    // alphabetChar inverts alphabetIndex for 0 to 187, so a moved index always comes back as a
    // visible Latin-1 character.
    if (i < 94)
        return char16_t(0x21 + i);
    i -= 94;
    return i < 12 ? char16_t(0xA1 + i) : char16_t(0xAE + (i - 12));
}

QByteArray keyStream(int level, int length)
{
    QByteArray stream;
    static const QByteArray pepper("Quorvia/till/Cripto/1");
    // Each SHA-256 block, over the fixed pepper, the level's decimal digits and a big-endian block
    // counter, adds 32 bytes until `length` is reached, so the stream depends only on level and
    // position, never on the text.
    for (quint32 block = 0; stream.size() < length; ++block) {
        QCryptographicHash h(QCryptographicHash::Sha256);
        h.addData(pepper);
        const QByteArray lv = QByteArray::number(level);
        h.addData(lv);
        const char b[4] = {char(block >> 24), char(block >> 16), char(block >> 8), char(block)};
        h.addData(QByteArrayView(b, 4));
        stream += h.result();
    }
    return stream;
}

QString shift(const QString &text, int level, int direction)
{
    // Two key bytes per position are taken by index, so a skipped blank still uses its pair and
    // every later character gets the same shift whether or not earlier ones were moved.
    const QByteArray ks = keyStream(level, int(text.size()) * 2);
    QString out = text;
    for (int i = 0; i < out.size(); ++i) {
        const int idx = alphabetIndex(out.at(i).unicode());
        if (idx < 0)
            continue;
        // The two bytes form a big-endian 16-bit value reduced modulo 188.
        const int k = ((uchar(ks.at(2 * i)) << 8) | uchar(ks.at(2 * i + 1))) % kAlphabetSize;
        // Going back can make the sum negative, and the second modulo folds it into range: index 3
        // moved back by 10 gives -7, then 181.
        const int moved = ((idx + direction * k) % kAlphabetSize + kAlphabetSize) % kAlphabetSize;
        out[i] = QChar(alphabetChar(moved));
    }
    return out;
}

}  // namespace

QString Cripto(const QString &text, int level) { return shift(text, level, +1); }
QString Uncripto(const QString &text, int level) { return shift(text, level, -1); }

// ---------------------------------------------------------------------------
// Passwords

namespace {

constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
constexpr int kMinIterations = 1000;
constexpr int kMaxIterations = 10'000'000;  // a forged stored value cannot stall a till
std::atomic<int> g_iterations{120'000};

// Since kHashBytes equals one SHA-256 output, the block loop runs once, with block number 1 as
// PBKDF2 specifies.
QByteArray pbkdf2(const QByteArray &password, const QByteArray &salt, int iterations)
{
    // One HMAC object, re-keyed once: each round only resets and hashes.
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    QByteArray out;
    for (quint32 block = 1; out.size() < kHashBytes; ++block) {
        const char be[4] = {char(block >> 24), char(block >> 16), char(block >> 8), char(block)};
        mac.reset();
        mac.addData(salt);
        mac.addData(be, 4);
        QByteArray u = mac.result();
        QByteArray t = u;
        // Each round hashes the previous HMAC output and XORs the result into t, which accumulates
        // the block.
        for (int i = 1; i < iterations; ++i) {
            mac.reset();
            mac.addData(u);
            u = mac.result();
            for (int j = 0; j < t.size(); ++j)
                t[j] = char(t[j] ^ u[j]);
        }
        out += t;
    }
    return out.left(kHashBytes);
}

bool constantTimeEqual(const QByteArray &a, const QByteArray &b)
{
    // A length mismatch may exit early; SenhaOK has already required a decoded stored hash of
    // exactly 32 bytes.
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    // Every byte difference is ORed in with no early exit, so the time does not depend on where
    // the first mismatch lies.
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= uchar(a[i]) ^ uchar(b[i]);
    return diff == 0;
}

}  // namespace

int IteracoesSenha() { return g_iterations.load(); }

void SetIteracoesSenha(int iterations)
{
    // Out-of-range counts are clamped, so SetIteracoesSenha(10) stores 1000.
    g_iterations.store(std::clamp(iterations, kMinIterations, kMaxIterations));
}

QString CriptoPlus(const QString &password)
{
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    const int iterations = IteracoesSenha();
    const QByteArray hash = pbkdf2(password.toUtf8(), salt, iterations);
    // The iteration count is written into the value, so SenhaOK reproduces a hash even after the
    // default count changes.
    return QStringLiteral("PBKDF2$%1$%2$%3")
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(hash.toBase64()));
}

bool SenhaOK(const QString &typed, const QString &stored)
{
    // Trimming accepts a value stored with surrounding blanks; any other number of '$'-separated
    // parts or another prefix is refused.
    const QStringList parts = stored.trimmed().split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != QLatin1String("PBKDF2"))
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    // The count is bounded before any hashing, so a stored count outside the limits costs no time.
    if (!ok || iterations < kMinIterations || iterations > kMaxIterations)
        return false;
    const auto salt = QByteArray::fromBase64Encoding(parts[2].toLatin1(),
                                                     QByteArray::AbortOnBase64DecodingErrors);
    const auto hash = QByteArray::fromBase64Encoding(parts[3].toLatin1(),
                                                     QByteArray::AbortOnBase64DecodingErrors);
    // Strict base64 decoding fails on any stray character; a failure, an empty salt or a hash of a
    // length other than 32 bytes all give false.
    if (!salt || !hash || salt.decoded.isEmpty() || hash.decoded.size() != kHashBytes)
        return false;
    return constantTimeEqual(pbkdf2(typed.toUtf8(), salt.decoded, iterations), hash.decoded);
}

}  // namespace Criptografa
