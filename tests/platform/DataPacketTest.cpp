/*
 * Checks the binary packet behind TClientDataSet: Data() encodes the field definitions and every
 * row, SetData() decodes them into a set, and SaveToFile/LoadFromFile carry the same packet
 * through a file. The tests fill one set, move its packet into a second set, and compare the
 * structure, the values and the bytes. Damaged packets are built by truncating or editing a good
 * one, then resealed with a recomputed trailing CRC-32 so the reader's later checks are reached.
 * File tests run in a temporary directory, and a forked child is killed through
 * DataPacket::BeforeRenameHook to interrupt a save.
 */
#include "platform/ClientDataSet.h"
#include "platform/DataPacket.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// One field of every type, a row of ordinary values, a row of extremes and a
// row of nulls.
void fillEveryType(TClientDataSet &ds)
{
    // STR is the only required field, and the sizes given here travel in the packet and are
    // compared field by field after decoding.
    ds.FieldDefs().Add("STR", ftString, 10, true);
    ds.FieldDefs().Add("FIX", ftFixedChar, 5);
    ds.FieldDefs().Add("WIDE", ftWideString, 8);
    ds.FieldDefs().Add("SMALL", ftSmallint);
    ds.FieldDefs().Add("INT", ftInteger);
    ds.FieldDefs().Add("BIG", ftLargeint);
    ds.FieldDefs().Add("OK", ftBoolean);
    ds.FieldDefs().Add("FLT", ftFloat);
    ds.FieldDefs().Add("CUR", ftCurrency);
    ds.FieldDefs().Add("BCD", ftBCD, 3);
    ds.FieldDefs().Add("FMT", ftFMTBcd, 2);
    ds.FieldDefs().Add("DT", ftDate);
    ds.FieldDefs().Add("TM", ftTime);
    ds.FieldDefs().Add("DTH", ftDateTime);
    ds.FieldDefs().Add("MEMO", ftMemo);
    ds.FieldDefs().Add("BLOB", ftBlob);
    ds.CreateDataSet();
    // One ordinary value per field, in definition order; the BLOB value is built with an explicit
    // length of 3 so its embedded zero byte is kept instead of ending the literal.
    ds.AppendRecord({"Açaí", "ab", "wide", 12, 123456, qlonglong(1) << 40, true, 10.5, 1234.5678, 1.125,
                     -3.14, QDate(2024, 7, 5), QTime(23, 59, 58, 999),
                     QDateTime(QDate(2024, 2, 29), QTime(12, 34, 56, 789)),
                     QString::fromUtf8("linha 1\nlinha 2 — ünïcode"), QByteArray("\x00\x01\xff", 3)});
    // Extremes: the lowest 16-, 32- and 64-bit integers, a tiny negative float, the dates
    // 0001-01-01 and 9999-12-31, and empty text and bytes; -2147483647 - 1 is written so because
    // 2147483648 does not fit an int literal.
    ds.AppendRecord({"", "", "", -32768, -2147483647 - 1, std::numeric_limits<qlonglong>::min(), false,
                     -1e-300, -900719925474.0, 0.0, 0.0, QDate(1, 1, 1), QTime(0, 0),
                     QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)), "", QByteArray()});
    // Append/Post with only STR assigned leaves every other field of the third row null, which the
    // checks after Last() rely on.
    ds.Append();
    ds.FieldByName("STR").SetAsString("nulls");
    ds.Post();
}

TEST(DataPacket, RoundTripOfEveryFieldType)
{
    TClientDataSet src;
    fillEveryType(src);
    TClientDataSet dst("cdsCheckECF");   // no structure of its own: takes the packet's
    dst.SetData(src.Data());
    // Structure is compared before any row, so a decoding that drops or reorders fields fails here
    // rather than among the values.
    ASSERT_EQ(dst.FieldCount(), src.FieldCount());
    for (int i = 0; i < src.FieldCount(); ++i) {
        EXPECT_EQ(dst.Fields(i).FieldName(), src.Fields(i).FieldName());
        EXPECT_EQ(dst.Fields(i).DataType(), src.Fields(i).DataType());
        EXPECT_EQ(dst.Fields(i).Size(), src.Fields(i).Size());
        EXPECT_EQ(dst.Fields(i).Required(), src.Fields(i).Required());
    }
    ASSERT_EQ(dst.RecordCount(), 3);
    src.First();
    dst.First();
    // Both sets advance together, so row r of one is always compared with row r of the other.
    for (int r = 0; r < 3; ++r, src.Next(), dst.Next()) {
        for (int i = 0; i < src.FieldCount(); ++i) {
            const QVariant a = src.Fields(i).Value(), b = dst.Fields(i).Value();
            // Null-ness is checked on its own, so a null that comes back as an empty or zero value
            // is reported separately and names the row and field.
            EXPECT_EQ(a.isNull(), b.isNull()) << "row " << r << " " << src.Fields(i).FieldName().toStdString();
            EXPECT_EQ(a, b) << "row " << r << " " << src.Fields(i).FieldName().toStdString();
        }
    }
    // a few values spelled out, so a symmetric fault in writer and reader shows
    dst.First();
    EXPECT_EQ(dst.FieldByName("STR").AsString(), QString::fromUtf8("Açaí"));
    // FIX is a fixed-size field of 5, so 'ab' comes back padded with three blanks.
    EXPECT_EQ(dst.FieldByName("FIX").AsString(), "ab   ");
    EXPECT_EQ(dst.FieldByName("BIG").AsLargeInt(), qlonglong(1) << 40);
    EXPECT_DOUBLE_EQ(dst.FieldByName("CUR").AsCurrency(), 1234.5678);
    EXPECT_DOUBLE_EQ(dst.FieldByName("BCD").AsFloat(), 1.125);
    EXPECT_EQ(dst.FieldByName("DTH").AsDateTime(), QDateTime(QDate(2024, 2, 29), QTime(12, 34, 56, 789)));
    EXPECT_EQ(dst.FieldByName("BLOB").AsBytes(), QByteArray("\x00\x01\xff", 3));
    dst.Last();
    // Last is the third row, where only STR was assigned.
    EXPECT_TRUE(dst.FieldByName("INT").IsNull());
    EXPECT_FALSE(dst.FieldByName("STR").IsNull());
    // empty text stays empty text, not null
    dst.Prior();
    // Prior steps back to the second row, whose MEMO was stored as an empty string.
    EXPECT_FALSE(dst.FieldByName("MEMO").IsNull());
    EXPECT_EQ(dst.FieldByName("MEMO").AsString(), "");
    // the bytes are stable: encoding the decoded set gives the same packet
    EXPECT_EQ(dst.Data(), src.Data());
}

TEST(DataPacket, EmptySetAndEmptyPacket)
{
    TClientDataSet src;
    src.FieldDefs().Add("A", ftString, 3);
    src.CreateDataSet();
    TClientDataSet dst;
    dst.SetData(src.Data());
    EXPECT_TRUE(dst.Active());
    EXPECT_TRUE(dst.IsEmpty());
    EXPECT_NE(dst.FindField("A"), nullptr);
    dst.SetData(QByteArray());   // an empty packet closes the set
    EXPECT_FALSE(dst.Active());
    // A set that never had a structure gives an empty packet, the same value that closes a set
    // above.
    EXPECT_TRUE(TClientDataSet().Data().isEmpty());
}

// A packet with a fixed checksum, so the reader's deeper checks are reached.
QByteArray resealed(QByteArray p)
{
    // The checksum is a CRC-32 over everything but the last four bytes, stored low byte first: a
    // CRC of 0x11223344 is written as 44 33 22 11.
    const quint32 crc = DataPacket::Crc32(p.constData(), p.size() - 4);
    for (int i = 0; i < 4; ++i)
        p[p.size() - 4 + i] = char((crc >> (8 * i)) & 0xFF);
    return p;
}

TEST(DataPacket, DamagedPacketsAreRejectedWithAnError)
{
    TClientDataSet src;
    src.FieldDefs().Add("NOME", ftString, 10);
    src.FieldDefs().Add("OK", ftBoolean);
    src.CreateDataSet();
    src.AppendRecord({"abc", true});
    const QByteArray good = src.Data();
    // layout: magic 4, version 2, flags 2, count 4, name len 2 + "NOME", type 1, size 4, flags 1, ...
    const int typeAt = 4 + 2 + 2 + 4 + 2 + 4;

    QList<QPair<const char *, QByteArray>> bad;
    // Every proper prefix, from 1 byte up to one byte short of the whole packet, must be refused.
    for (int n = 1; n < good.size(); ++n)
        bad << qMakePair("truncated", good.left(n));
    QByteArray flipped = good;
    // Bit 4 of the middle byte is flipped without resealing, so the checksum alone has to catch
    // it.
    flipped[good.size() / 2] = char(flipped[good.size() / 2] ^ 0x10);
    bad << qMakePair("bit flip", flipped);
    QByteArray magic = good;
    magic[0] = 'X';
    // Each remaining damage is resealed, so only the check named in its label can reject it.
    bad << qMakePair("magic", resealed(magic));
    QByteArray version = good;
    // Byte 4 is where the version field starts, and 2 written there gives a version the reader
    // must refuse.
    version[4] = 2;
    bad << qMakePair("version", resealed(version));
    QByteArray type = good;
    // typeAt is 4 + 2 + 2 + 4 + 2 + 4 = 18, the type byte of the first field just after the name
    // 'NOME'; 99 is written there as a type code the reader must refuse.
    type[typeAt] = 99;
    bad << qMakePair("type", resealed(type));
    QByteArray rows = good;
    // Counting back from the end: 4 checksum bytes, the 9 bytes of the one row (1 + 4 + 3 + 1),
    // then the 4-byte row count, which starts at this offset.
    const int rowCountAt = good.size() - 4 - (1 + 4 + 3 + 1) - 4;
    // With the count stored low byte first like the checksum, a top byte of 0x7f makes it at least
    // 0x7F000000, which is 2,130,706,432 rows, far more than the bytes that follow.
    rows[rowCountAt + 3] = char(0x7f);   // two billion rows
    bad << qMakePair("row count", resealed(rows));
    QByteArray boolean = good;
    // size - 5 is the last byte before the checksum, the OK value of the row; 7 is neither of the
    // two boolean values.
    boolean[good.size() - 5] = 7;
    bad << qMakePair("boolean", resealed(boolean));
    QByteArray trailing = good;
    // One byte inserted just before the checksum leaves every field readable, so only the check
    // for bytes left unread can reject it.
    trailing.insert(good.size() - 4, 'x');
    bad << qMakePair("stray byte", resealed(trailing));
    QByteArray textLen = good;
    // Past the 4-byte count and one more byte, index 3 is the top byte of the NOME text length,
    // making that length at least 0x40000000 while only a few bytes remain.
    textLen[rowCountAt + 4 + 1 + 3] = char(0x40);   // text length far past the end
    bad << qMakePair("text length", resealed(textLen));

    for (const auto &b : bad) {
        TClientDataSet ds("cdsVenda");
        try {
            ds.SetData(b.second);
            ADD_FAILURE() << "accepted: " << b.first << " (" << b.second.size() << " bytes)";
        } catch (const EDatabaseError &e) {
            // Every rejection must be an EDatabaseError whose message contains 'Invalid data
            // packet'; any other exception type escapes the catch and fails the test.
            EXPECT_TRUE(e.Message().contains("Invalid data packet")) << e.Message().toStdString();
        }
    }
    // the reader itself accepted the untouched packet
    TClientDataSet ok;
    // Decoding the untouched packet shows that each rejection above comes from the damage, not
    // from the packet itself.
    ok.SetData(good);
    EXPECT_EQ(ok.FieldByName("NOME").AsString(), "abc");
}

TEST(DataPacket, DuplicateFieldNamesAreRefused)
{
    // 'A' and 'a' differ only in case; Encode writes both, and Decode must treat them as one name
    // and refuse the packet.
    QList<TFieldDef> defs{{"A", ftString, 5, false}, {"a", ftInteger, 0, false}};
    const QByteArray p = DataPacket::Encode(defs, {});
    EXPECT_THROW(DataPacket::Decode(p), EDatabaseError);
}

TEST(DataPacket, EncodeConvertsLooseValuesToTheFieldTypes)
{
    // a server module may hand over values as the database gave them
    QList<TFieldDef> defs{{"VALOR", ftFloat, 0, false}, {"DATA", ftDate, 0, false},
                          {"COD", ftString, 3, false}};
    // The row gives a comma-decimal string for the float, a date-time for the date and an integer
    // for a three-character text field.
    const QByteArray p = DataPacket::Encode(defs, {{QString("1,5"), QDateTime(QDate(2024, 1, 2), QTime(3, 4)), 12345}});
    const TPacketContent c = DataPacket::Decode(p);
    ASSERT_EQ(c.Rows.size(), 1);
    // '1,5' is read with the default comma decimal separator, giving 1.5.
    EXPECT_EQ(c.Rows[0][0], QVariant(1.5));
    // The time part of the date-time is dropped.
    EXPECT_EQ(c.Rows[0][1], QVariant(QDate(2024, 1, 2)));
    // 12345 becomes the text '12345' and is cut to the field size of 3.
    EXPECT_EQ(c.Rows[0][2], QVariant(QString("123")));
}

class DataPacketFile : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path(const char *name) const { return dir.filePath(name); }
    static void makeSale(TClientDataSet &ds, const QString &item)
    {
        // The definitions are cleared first, so the same set can be rebuilt with a one-field
        // structure.
        ds.FieldDefs().Clear();
        ds.FieldDefs().Add("CDPRODUTO", ftString, 10);
        ds.CreateDataSet();
        ds.AppendRecord({item});
    }
};

TEST_F(DataPacketFile, SaveAndLoadRoundTrip)
{
    TClientDataSet src;
    fillEveryType(src);
    // The filter hides two of the three rows, yet the save must still write all of them.
    src.SetFilter("STR = 'nulls'");
    src.SetFiltered(true);
    src.SaveToFile(path("cdsVenda.cds"));
    TClientDataSet dst;
    dst.LoadFromFile(path("cdsVenda.cds"));
    EXPECT_EQ(dst.RecordCount(), 3);   // every row, whatever the filter
    EXPECT_EQ(dst.Data(), src.Data());
    // no temporary files left beside it
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"cdsVenda.cds"}));
}

TEST_F(DataPacketFile, KillBetweenWriteAndRenameLeavesTheOldFile)
{
    const QString file = path("ultTef.cds");
    TClientDataSet old;
    makeSale(old, "OLD");
    old.SaveToFile(file);

    // The save runs in a forked child, so killing it in the middle of the save leaves this test
    // process running.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // the power goes the moment the new content is on disk, before the rename
        DataPacket::BeforeRenameHook = [] { raise(SIGKILL); };
        TClientDataSet next;
        makeSale(next, "NEW");
        next.SaveToFile(file);
        // _exit keeps the child from returning into the test runner if the hook never fires.
        _exit(0);   // not reached
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The child must have died by the signal; a normal exit would mean the hook never ran.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);

    TClientDataSet back;
    back.LoadFromFile(file);
    EXPECT_EQ(back.FieldByName("CDPRODUTO").AsString(), "OLD");

    // and a later save still works over the litter of the killed one
    TClientDataSet next;
    makeSale(next, "NEW");
    // Whatever the killed save left behind must not block this save or its rename.
    next.SaveToFile(file);
    back.LoadFromFile(file);
    EXPECT_EQ(back.FieldByName("CDPRODUTO").AsString(), "NEW");
}

TEST_F(DataPacketFile, CorruptOrMissingFileGivesAClearError)
{
    TClientDataSet src;
    makeSale(src, "ITEM");
    src.SaveToFile(path("Vendral.cds"));
    QFile f(path("Vendral.cds"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QByteArray bytes = f.readAll();
    // Dropping the last 7 bytes removes the checksum and the end of the row.
    f.resize(bytes.size() - 7);   // a half-written file of the old program
    f.close();

    // Each case pairs a file name with the expected message text, and the message must also name
    // the file.
    const struct { const char *name; const char *expect; } cases[] = {
        {"Vendral.cds", "Invalid data packet"},
        {"missing.cds", "Cannot open file"},
    };
    for (const auto &c : cases) {
        TClientDataSet ds("cdsCheckECF");
        try {
            ds.LoadFromFile(path(c.name));
            ADD_FAILURE() << c.name;
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(e.Message().contains(c.expect)) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(c.name)) << e.Message().toStdString();
        }
        // A failed load leaves the set closed rather than half open.
        EXPECT_FALSE(ds.Active());
    }
    QFile empty(path("empty.cds"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    TClientDataSet ds;
    // A zero-length file holds no packet at all and is refused as well.
    EXPECT_THROW(ds.LoadFromFile(path("empty.cds")), EDatabaseError);
}

TEST_F(DataPacketFile, UnwritableTargetRaises)
{
    TClientDataSet src;
    makeSale(src, "X");
    // The target directory does not exist, so the save must raise rather than return quietly.
    EXPECT_THROW(src.SaveToFile(path("no/such/folder/x.cds")), EDatabaseError);
}

}  // namespace
