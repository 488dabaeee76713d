// The binary data packet of a client data set: structure and rows, versioned
// and checksummed (layout in docs/PACKET_FORMAT.md). The reader checks every
// length against what is left and raises EDatabaseError on anything it does
// not accept; it never reads out of bounds.
#pragma once

#include "platform/ClientDataSet.h"

struct TPacketContent {
    QList<TFieldDef> Fields;
    QList<QVector<QVariant>> Rows;   // one value per field, stored form (see TField::Value)
};

namespace DataPacket {

constexpr quint16 kVersion = 1;

QByteArray Encode(const QList<TFieldDef> &fields, const QList<QVector<QVariant>> &rows);
TPacketContent Decode(const QByteArray &packet);   // raises EDatabaseError

// CRC-32 (the zip polynomial) that closes every packet.
quint32 Crc32(const char *data, qsizetype size);

// Value converted to the stored form of a field of this type and size; a
// null QVariant stays null. Raises EConvertError on an unconvertible text.
QVariant ToStored(const TFieldDef &def, const QVariant &value);

// Atomic file write: temporary file beside the target, flush, sync, rename;
// the old file stays whole if anything fails before the rename. Raises
// EDatabaseError on failure.
void WriteFileAtomically(const QString &path, const QByteArray &bytes);
QByteArray ReadFile(const QString &path);          // raises EDatabaseError

// Test hook: called after the temporary file is written and synced, just
// before the rename.
extern void (*BeforeRenameHook)();

}  // namespace DataPacket
