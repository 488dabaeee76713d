/*
 * Serialises field definitions and rows into a self-checking binary packet, parses one back, and
 * reads and replaces packet files on disk. Encode writes the magic, version, flags and field
 * definitions, then for each row a null bitmap followed by the non-null values in little-endian
 * order, and appends a CRC-32 of all that precedes it. Decode verifies length, magic and checksum
 * before parsing anything. It then checks every count, size, code and value against bounds, so a
 * damaged or forged packet raises EDatabaseError instead of yielding bad rows. Values pass through
 * ToStored when written, and text values pass through it again when read.
 */
#include "platform/DataPacket.h"

#include "platform/Exceptions.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DataPacket {

// When set, called after the temporary file has been synced and closed and just before the rename
// over the target.
void (*BeforeRenameHook)() = nullptr;

namespace {

constexpr char kMagic[4] = {'Q', 'X', 'D', 'P'};
constexpr int kMaxFields = 4096;
constexpr int kMaxNameBytes = 1024;
constexpr qint32 kMaxSize = 65535;
// Fixed-char values are padded to Size in memory by ToStored, so this bound limits the memory one
// packet can demand.
constexpr qint32 kMaxFixedSize = 4096;   // padded in memory: keep a forged packet from ballooning
// currency travels as ten-thousandths; beyond 2^53 a double no longer holds it exactly
constexpr qint64 kMaxCurrencyUnits = qint64(1) << 53;
constexpr qint64 kMsPerDay = 86400000;

// The lookup table is filled once through the initialiser of a function-local static, then the
// data is folded in one byte at a time. The register starts at all ones and is inverted at the
// end, so empty input gives 0.
quint32 crc32Impl(const char *data, qsizetype len)
{
    static quint32 table[256];
    static bool ready = [] {
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        return true;
    }();
    (void)ready;
    quint32 c = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < len; ++i)
        c = table[(c ^ quint8(data[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Wire codes of the field types; fixed forever, whatever the enum does.
quint8 typeCode(TFieldType t)
{
    switch (t) {
    case ftString: return 1;
    case ftFixedChar: return 2;
    case ftWideString: return 3;
    case ftSmallint: return 4;
    case ftInteger: return 5;
    case ftLargeint: return 6;
    case ftBoolean: return 7;
    case ftFloat: return 8;
    case ftCurrency: return 9;
    case ftBCD: return 10;
    case ftFMTBcd: return 11;
    case ftDate: return 12;
    case ftTime: return 13;
    case ftDateTime: return 14;
    case ftMemo: return 15;
    case ftBlob: return 16;
    case ftUnknown: break;
    }
    // ftUnknown gives 0, which Encode refuses as a field without a data type.
    return 0;
}

bool typeFromCode(quint8 c, TFieldType &t)
{
    // The index is the wire code, so this table must stay in step with typeCode. Rejecting 0 and
    // anything above 16 also keeps the lookup inside the array.
    static const TFieldType map[] = {ftUnknown, ftString, ftFixedChar, ftWideString, ftSmallint,
                                     ftInteger, ftLargeint, ftBoolean, ftFloat, ftCurrency, ftBCD,
                                     ftFMTBcd, ftDate, ftTime, ftDateTime, ftMemo, ftBlob};
    if (c == 0 || c > 16)
        return false;
    t = map[c];
    return true;
}

// Collects the packet in buf. Integers always go out little-endian whatever the host order, and
// byte strings carry a 32-bit length prefix.
class Writer
{
public:
    QByteArray buf;
    void raw(const void *p, int n) { buf.append(static_cast<const char *>(p), n); }
    template <typename T> void le(T v)
    {
        unsigned char b[sizeof(T)];
        // Widening through quint64 makes signed values write their two's-complement bytes: qint32
        // -1 writes FF FF FF FF.
        for (size_t i = 0; i < sizeof(T); ++i)
            b[i] = static_cast<unsigned char>((static_cast<quint64>(v) >> (8 * i)) & 0xFF);
        raw(b, int(sizeof(T)));
    }
    void bytes(const QByteArray &b)
    {
        le<quint32>(quint32(b.size()));
        buf.append(b);
    }
};

// Walks a byte range with p and left kept in step. Every read calls need first, so a short packet
// raises "truncated" instead of reading past the end.
class Reader
{
public:
    Reader(const char *d, qsizetype n) : p(d), left(n) {}
    const char *p;
    qsizetype left;

    [[noreturn]] static void bad(const QString &what)
    {
        throw EDatabaseError(QStringLiteral("Invalid data packet: %1").arg(what));
    }
    void need(qsizetype n, const char *what)
    {
        // A negative count is refused as well, so a length that went negative cannot move p
        // backwards.
        if (n < 0 || n > left)
            bad(QStringLiteral("truncated (%1)").arg(QLatin1String(what)));
    }
    template <typename T> T le(const char *what)
    {
        need(qsizetype(sizeof(T)), what);
        quint64 v = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            v |= quint64(quint8(p[i])) << (8 * i);
        p += sizeof(T);
        left -= qsizetype(sizeof(T));
        // Reassembles the little-endian bytes; the cast back to a signed T restores negative
        // values.
        return static_cast<T>(v);
    }
    QByteArray bytes(const char *what)
    {
        // The length comes from the packet, so need checks it against the bytes left before
        // anything is copied; a huge prefix fails there.
        const quint32 n = le<quint32>(what);
        need(qsizetype(n), what);
        QByteArray b(p, qsizetype(n));
        p += n;
        left -= qsizetype(n);
        return b;
    }
};

// Writes only the value bytes, with no type tag, in a layout chosen by the field type, so a packet
// can only be read back with the same definitions. Values arrive already converted by ToStored.
void writeValue(Writer &w, TFieldType t, const QVariant &v)
{
    switch (t) {
    case ftString: case ftFixedChar: case ftWideString: case ftMemo:
        w.bytes(v.toString().toUtf8());
        break;
    case ftBlob:
        w.bytes(v.toByteArray());
        break;
    case ftSmallint: case ftInteger:
        // A Smallint also takes four bytes; readValue range-checks it.
        w.le<qint32>(qint32(v.toInt()));
        break;
    case ftLargeint:
        w.le<qint64>(v.toLongLong());
        break;
    case ftBoolean:
        w.le<quint8>(v.toBool() ? 1 : 0);
        break;
    case ftFloat: case ftBCD: case ftFMTBcd: {
        const double d = v.toDouble();
        quint64 bits;
        std::memcpy(&bits, &d, sizeof bits);
        w.le<quint64>(bits);
        break;
    }
    case ftCurrency:
        // Currency goes out as a count of ten-thousandths, so 12.3456 is written as 123456 and
        // four decimals survive exactly.
        w.le<qint64>(qint64(std::llround(v.toDouble() * 10000.0)));
        break;
    case ftDate:
        // Dates go out as Julian day numbers, so no time zone or epoch is involved.
        w.le<qint64>(v.toDate().toJulianDay());
        break;
    case ftTime:
        w.le<quint32>(quint32(v.toTime().msecsSinceStartOfDay()));
        break;
    case ftDateTime: {
        const QDateTime dt = v.toDateTime();
        w.le<qint64>(dt.date().toJulianDay());
        // A date-time is a Julian day followed by the milliseconds into that day, 12 bytes in all.
        w.le<quint32>(quint32(dt.time().msecsSinceStartOfDay()));
        break;
    }
    case ftUnknown:
        break;
    }
}

// Reads one non-null value in the layout writeValue uses, and rejects anything that a valid write
// could not have produced.
QVariant readValue(Reader &r, const TFieldDef &def)
{
    switch (def.DataType) {
    case ftString: case ftFixedChar: case ftWideString: case ftMemo: {
        const QString s = QString::fromUtf8(r.bytes("text"));
        return ToStored(def, s);   // keeps sizes and padding whatever the writer did
    }
    case ftBlob:
        return r.bytes("blob");
    case ftSmallint: case ftInteger: {
        const qint32 n = r.le<qint32>("integer");
        // Both integer types travel as 32 bits, so a Smallint needs its own range check here.
        if (def.DataType == ftSmallint && (n < -32768 || n > 32767))
            Reader::bad(QStringLiteral("value out of range in field '%1'").arg(def.Name));
        return int(n);
    }
    case ftLargeint:
        return qlonglong(r.le<qint64>("integer"));
    case ftBoolean: {
        const quint8 b = r.le<quint8>("boolean");
        // Only 0 and 1 are valid, matching what writeValue produces.
        if (b > 1)
            Reader::bad(QStringLiteral("bad boolean in field '%1'").arg(def.Name));
        return b == 1;
    }
    case ftFloat: case ftBCD: case ftFMTBcd: {
        const quint64 bits = r.le<quint64>("float");
        double d;
        std::memcpy(&d, &bits, sizeof d);
        // NaN and infinities are refused, as ToStored never stores them.
        if (!std::isfinite(d))
            Reader::bad(QStringLiteral("bad number in field '%1'").arg(def.Name));
        return d;
    }
    case ftCurrency: {
        const qint64 n = r.le<qint64>("currency");
        // Keeping the count within 2^53 means the division gives a value exact to the
        // ten-thousandth.
        if (n > kMaxCurrencyUnits || n < -kMaxCurrencyUnits)
            Reader::bad(QStringLiteral("currency out of range in field '%1'").arg(def.Name));
        return double(n) / 10000.0;
    }
    case ftDate: case ftDateTime: {
        const qint64 jd = r.le<qint64>("date");
        // years 1 to 9999 only
        if (jd < 1721426 || jd > 5373484)
            Reader::bad(QStringLiteral("bad date in field '%1'").arg(def.Name));
        const QDate d = QDate::fromJulianDay(jd);
        if (def.DataType == ftDate)
            return d;
        const quint32 ms = r.le<quint32>("time");
        // A time must be less than one full day, and the same bound applies in the ftTime case
        // below.
        if (ms >= kMsPerDay)
            Reader::bad(QStringLiteral("bad time in field '%1'").arg(def.Name));
        return QDateTime(d, QTime::fromMSecsSinceStartOfDay(int(ms)));
    }
    case ftTime: {
        const quint32 ms = r.le<quint32>("time");
        if (ms >= kMsPerDay)
            Reader::bad(QStringLiteral("bad time in field '%1'").arg(def.Name));
        return QTime::fromMSecsSinceStartOfDay(int(ms));
    }
    case ftUnknown:
        break;
    }
    // Only ftUnknown reaches here; bad throws, which is why no return follows it.
    Reader::bad(QStringLiteral("field without type"));
}

quint32 crc32(const char *data, qsizetype len)
{
    return crc32Impl(data, len);
}

QString sysError(int err)
{
    // Turns an errno value into the system's message text.
    return QString::fromLocal8Bit(std::strerror(err));
}

}  // namespace

quint32 Crc32(const char *data, qsizetype size)
{
    return crc32Impl(data, size);
}

// Every field must have a type, and the first one without raises before any row is written. Each
// name is written as a 16-bit byte length followed by its UTF-8 bytes.
QByteArray Encode(const QList<TFieldDef> &fields, const QList<QVector<QVariant>> &rows)
{
    Writer w;
    w.raw(kMagic, 4);
    w.le<quint16>(kVersion);
    w.le<quint16>(0);
    w.le<quint32>(quint32(fields.size()));
    for (const TFieldDef &f : fields) {
        const quint8 code = typeCode(f.DataType);
        if (code == 0)
            throw EDatabaseError(QStringLiteral("Field '%1' has no data type").arg(f.Name));
        const QByteArray name = f.Name.toUtf8();
        w.le<quint16>(quint16(name.size()));
        w.buf.append(name);
        w.le<quint8>(code);
        w.le<qint32>(qint32(f.Size));
        w.le<quint8>(f.Required ? 1 : 0);
    }
    w.le<quint32>(quint32(rows.size()));
    // One null bit per field, rounded up to whole bytes: 10 fields need 2 bytes, and field 9 is
    // bit 1 of byte 1.
    const int nbytes = int((fields.size() + 7) / 8);
    for (const QVector<QVariant> &row : rows) {
        QByteArray bitmap(nbytes, '\0');
        QVector<QVariant> stored(fields.size());
        for (int i = 0; i < fields.size(); ++i) {
            // Cells past the end of a short row keep the default QVariant, which is null, so short
            // rows are padded with nulls.
            if (i < row.size())
                stored[i] = ToStored(fields[i], row[i]);
            // The bit follows the converted value, so blank text given for a numeric field, which
            // ToStored turns into null, is written as null.
            if (stored[i].isNull())
                bitmap[i / 8] = char(quint8(bitmap[i / 8]) | (1u << (i % 8)));
        }
        w.buf.append(bitmap);
        for (int i = 0; i < fields.size(); ++i) {
            if (!stored[i].isNull())
                writeValue(w, fields[i].DataType, stored[i]);
        }
    }
    // The checksum covers every byte from the magic to the last row.
    w.le<quint32>(crc32(w.buf.constData(), w.buf.size()));
    return w.buf;
}

TPacketContent Decode(const QByteArray &packet)
{
    const QByteArrayView bytes(packet);
    // 16 bytes cover the magic, version, flags, field count and checksum, so anything shorter
    // cannot be a packet. The row count still gets its own truncation check.
    if (bytes.size() < 16)
        Reader::bad(QStringLiteral("too short"));
    if (std::memcmp(bytes.data(), kMagic, 4) != 0)
        Reader::bad(QStringLiteral("not a data packet"));
    const qsizetype bodyLen = bytes.size() - 4;
    Reader tail(bytes.data() + bodyLen, 4);
    // The checksum is verified before any field is parsed, so damage anywhere is caught first.
    if (tail.le<quint32>("checksum") != crc32(bytes.data(), bodyLen))
        Reader::bad(QStringLiteral("checksum mismatch (damaged or truncated)"));

    // The body reader spans only the bytes between the magic and the checksum.
    Reader r(bytes.data() + 4, bodyLen - 4);
    const quint16 version = r.le<quint16>("version");
    if (version != kVersion)
        Reader::bad(QStringLiteral("unsupported version %1").arg(version));
    // The flags word is read only to step past it.
    r.le<quint16>("flags");
    const quint32 nfields = r.le<quint32>("field count");
    if (nfields > quint32(kMaxFields))
        Reader::bad(QStringLiteral("too many fields (%1)").arg(nfields));

    TPacketContent out;
    QSet<QString> names;
    for (quint32 i = 0; i < nfields; ++i) {
        const quint16 nameLen = r.le<quint16>("field name");
        if (nameLen == 0 || nameLen > kMaxNameBytes)
            Reader::bad(QStringLiteral("bad field name length"));
        // The name bytes are consumed by hand, so p and left are moved together here just as the
        // Reader methods do.
        r.need(nameLen, "field name");
        TFieldDef def;
        def.Name = QString::fromUtf8(r.p, nameLen);
        r.p += nameLen;
        r.left -= nameLen;
        if (!typeFromCode(r.le<quint8>("field type"), def.DataType))
            Reader::bad(QStringLiteral("unknown type of field '%1'").arg(def.Name));
        def.Size = r.le<qint32>("field size");
        // Sizes are limited for every type. BCD allows at most 15 decimals, the most RoundDecimal
        // handles, and fixed-char has the tighter padding limit.
        if (def.Size < 0 || def.Size > kMaxSize
            || ((def.DataType == ftBCD || def.DataType == ftFMTBcd) && def.Size > 15)
            || (def.DataType == ftFixedChar && def.Size > kMaxFixedSize))
            Reader::bad(QStringLiteral("bad size of field '%1'").arg(def.Name));
        const quint8 flags = r.le<quint8>("field flags");
        if (flags > 1)
            Reader::bad(QStringLiteral("bad flags of field '%1'").arg(def.Name));
        def.Required = flags == 1;
        // Names are compared upper-cased, so "Total" and "TOTAL" count as duplicates.
        if (names.contains(def.Name.toUpper()))
            Reader::bad(QStringLiteral("duplicate field '%1'").arg(def.Name));
        names.insert(def.Name.toUpper());
        out.Fields.append(def);
    }

    const quint32 nrows = r.le<quint32>("row count");
    const int nbytes = int((nfields + 7) / 8);
    // Every row needs at least its bitmap, so nrows times nbytes bytes must remain. Checking this
    // before reserve keeps a forged row count from allocating memory. Rows with no fields would
    // take no bytes at all, so any row count with zero fields is refused.
    if (nrows > 0 && (nfields == 0 || qint64(nrows) * nbytes > r.left))
        Reader::bad(QStringLiteral("row count %1 does not fit the packet").arg(nrows));
    out.Rows.reserve(qsizetype(nrows));
    for (quint32 ri = 0; ri < nrows; ++ri) {
        r.need(nbytes, "null flags");
        const char *bitmap = r.p;
        r.p += nbytes;
        r.left -= nbytes;
        // unused high bits of the last flag byte must be clear
        if (nfields % 8 && (quint8(bitmap[nbytes - 1]) >> (nfields % 8)))
            Reader::bad(QStringLiteral("bad null flags in row %1").arg(ri + 1));
        QVector<QVariant> row;
        row.resize(qsizetype(nfields));
        for (quint32 fi = 0; fi < nfields; ++fi) {
            // A set bit marks the cell null, and it keeps the default QVariant.
            if (quint8(bitmap[fi / 8]) & (1u << (fi % 8)))
                continue;
            row[fi] = readValue(r, out.Fields[int(fi)]);
        }
        out.Rows.append(std::move(row));
    }
    // Every byte up to the checksum must be consumed, or the packet is refused.
    if (r.left != 0)
        Reader::bad(QStringLiteral("%1 stray bytes after the rows").arg(r.left));
    return out;
}

// Writes to a unique temporary file next to the target, syncs it, then renames it over the target,
// so the path holds either the old or the new content in full. Any failure before the rename
// removes the temporary file and raises EDatabaseError.
void WriteFileAtomically(const QString &path, const QByteArray &bytes)
{
    const QFileInfo info(path);
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    const QByteArray dir = QFile::encodeName(info.absolutePath());
    QByteArray tmpl = target + ".tmp-XXXXXX";
    auto fail = [&](const QString &what, int err) {
        throw EDatabaseError(QStringLiteral("Cannot write file %1: %2 (%3)").arg(path, what, sysError(err)));
    };

    // mkstemp overwrites the XXXXXX in tmpl with the chosen name, which is why tmpl is used later
    // for unlink and rename.
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0)
        fail(QStringLiteral("cannot create a temporary file"), errno);
    auto abandon = [&](const QString &what) {
        // errno is saved first because close and unlink can change it.
        const int err = errno;
        ::close(fd);
        ::unlink(tmpl.constData());
        fail(what, err);
    };
    struct stat st;
    ::fchmod(fd, ::stat(target.constData(), &st) == 0 ? (st.st_mode & 07777) : 0644);

    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        // write may write fewer bytes than asked, so the loop continues from where it stopped, and
        // a call interrupted by a signal is retried.
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            abandon(QStringLiteral("write failed"));
        }
        p += n;
        left -= n;
    }
    // The data must be on disk before the rename makes the target name point at it.
    if (::fsync(fd) != 0)
        abandon(QStringLiteral("sync failed"));
    // close can report a delayed write error, so its failure also abandons the file.
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmpl.constData());
        fail(QStringLiteral("close failed"), err);
    }
    if (BeforeRenameHook)
        BeforeRenameHook();
    if (::rename(tmpl.constData(), target.constData()) != 0) {
        const int err = errno;
        ::unlink(tmpl.constData());
        fail(QStringLiteral("rename failed"), err);
    }
    // make the rename itself durable
    const int dfd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY);
    // A failure to open or sync the directory is not reported, because the rename has already
    // succeeded.
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    // Open and read errors are raised with Qt's message text; the whole file is read into memory.
    if (!f.open(QIODevice::ReadOnly))
        throw EDatabaseError(QStringLiteral("Cannot open file %1: %2").arg(path, f.errorString()));
    QByteArray b = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw EDatabaseError(QStringLiteral("Cannot read file %1: %2").arg(path, f.errorString()));
    return b;
}

}  // namespace DataPacket
