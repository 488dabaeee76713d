// libFuzzer target for the data-packet reader and the file loader. Inputs
// whose checksum is wrong are also tried resealed, so the fuzzer gets past
// the checksum into the structure and row decoding.
#include "platform/ClientDataSet.h"
#include "platform/DataPacket.h"
#include "platform/DataSetFilter.h"
#include "platform/Exceptions.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void tryPacket(const QByteArray &bytes)
{
    try {
        TClientDataSet ds;
        ds.SetData(bytes);
        // walk and re-encode what was accepted: it must round-trip
        for (ds.First(); !ds.Eof(); ds.Next())
            for (int i = 0; i < ds.FieldCount(); ++i)
                (void)ds.Fields(i).AsString();
        const QByteArray again = ds.Data();
        TClientDataSet back;
        back.SetData(again);
        if (back.Data() != again)
            __builtin_trap();
    } catch (const Exception &) {
        // refused with an error: fine
    }
}

}  // namespace

// Date-times are local; a fixed zone keeps DST gaps from moving them.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setenv("TZ", "UTC", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray raw(reinterpret_cast<const char *>(data), qsizetype(size));
    tryPacket(raw);
    if (raw.size() >= 8) {
        QByteArray sealed = raw;
        const quint32 crc = DataPacket::Crc32(sealed.constData(), sealed.size() - 4);
        for (int i = 0; i < 4; ++i)
            sealed[sealed.size() - 4 + i] = char((crc >> (8 * i)) & 0xFF);
        tryPacket(sealed);
    }
    // the file path: same bytes through LoadFromFile
    static QTemporaryDir dir;
    const QString path = dir.filePath("fuzz.cds");
    try {
        DataPacket::WriteFileAtomically(path, raw);
        TClientDataSet ds;
        ds.LoadFromFile(path);
    } catch (const Exception &) {
    }
    // and the filter parser on the text of the input
    try {
        auto expr = TFilterExpression::Parse(QString::fromUtf8(raw));
        (void)expr;
    } catch (const Exception &) {
    }
    return 0;
}
