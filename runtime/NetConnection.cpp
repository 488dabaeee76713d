/*
 * Implements a length-prefixed binary request/response protocol over TCP, and the client that uses
 * it. Encoders write big-endian QDataStream data: magic, version, id, then typed values. Decoders
 * check the magic, version, stream status and trailing bytes. Frame adds a 4-byte length, and
 * TakeFrame peels complete frames off a receive buffer. TNetConnection reads its address from the
 * registry, opens the socket and sends the kOpen operation. Call then runs synchronous round trips
 * whose response id must match the request id, turning failures into ENetError.
 */
#include "runtime/NetConnection.h"

#include "platform/Settings.h"
#include "runtime/Geralzov.h"

#include <QDataStream>
#include <QDate>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QIODevice>
#include <QTcpSocket>
#include <QtEndian>

namespace NetProtocol {
namespace {

constexpr quint32 kMagicRequest = 0x51495852;   // "QIXR"
constexpr quint32 kMagicResponse = 0x51495841;  // "QIXA"
constexpr quint16 kVersion = 1;
// readResult starts at depth 0, so nesting from 0 to 8 is accepted and a ninth nested array is
// rejected.
constexpr int kMaxDepth = 8;
// Caps both the argument count and array item counts at 1,048,576, so a corrupt count can't drive
// a huge loop.
constexpr quint32 kMaxItems = 1u << 20;

// The enumerator value is the byte on the wire. Reordering breaks compatibility, so new tags must
// go at the end.
enum Tag : quint8 { tNull, tString, tInt, tInt64, tDouble, tBool, tDate, tDateTime, tTime, tBytes };

void writeVariant(QDataStream &s, const QVariant &v)
{
    // Invalid and null variants both become tNull and decode as an invalid QVariant, so a null
    // value loses its type.
    if (!v.isValid() || v.isNull()) {
        s << quint8(tNull);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
        s << quint8(tInt) << qint32(v.toInt());
        break;
    // UInt goes as 64-bit because it can exceed qint32. Int, Short and UShort fit in 32 bits and
    // all decode as int.
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
        s << quint8(tInt64) << qint64(v.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        // Float is widened and decodes as double.
        s << quint8(tDouble) << v.toDouble();
        break;
    case QMetaType::Bool:
        s << quint8(tBool) << v.toBool();
        break;
    case QMetaType::QDate:
        s << quint8(tDate) << qint64(v.toDate().toJulianDay());
        break;
    case QMetaType::QDateTime: {
        // wall clock, as the databases keep it
        const QDateTime dt = v.toDateTime();
        // Only the date and the wall-clock time are sent, not the zone or offset. The reader
        // rebuilds a local-time QDateTime.
        s << quint8(tDateTime) << qint64(dt.date().toJulianDay()) << qint32(dt.time().msecsSinceStartOfDay());
        break;
    }
    case QMetaType::QTime:
        s << quint8(tTime) << qint32(v.toTime().msecsSinceStartOfDay());
        break;
    case QMetaType::QByteArray:
        s << quint8(tBytes) << v.toByteArray();
        break;
    default:
        // Any other type is sent as its toString text and decodes as QString.
        s << quint8(tString) << v.toString();
        break;
    }
}

// Returns false on an unknown tag, or when the stream status isn't Ok after reading, for example
// on a truncated payload.
bool readVariant(QDataStream &s, QVariant &v)
{
    quint8 tag = 0;
    s >> tag;
    switch (tag) {
    case tNull:
        v = QVariant();
        break;
    case tString: {
        QString t;
        s >> t;
        v = t;
        break;
    }
    case tInt: {
        qint32 i = 0;
        s >> i;
        v = int(i);
        break;
    }
    case tInt64: {
        qint64 i = 0;
        s >> i;
        v = qlonglong(i);
        break;
    }
    case tDouble: {
        double d = 0;
        s >> d;
        v = d;
        break;
    }
    case tBool: {
        bool b = false;
        s >> b;
        v = b;
        break;
    }
    case tDate: {
        qint64 j = 0;
        s >> j;
        v = QDate::fromJulianDay(j);
        break;
    }
    case tDateTime: {
        qint64 j = 0;
        qint32 ms = 0;
        s >> j >> ms;
        v = QDateTime(QDate::fromJulianDay(j), QTime::fromMSecsSinceStartOfDay(ms));
        break;
    }
    case tTime: {
        qint32 ms = 0;
        s >> ms;
        v = QTime::fromMSecsSinceStartOfDay(ms);
        break;
    }
    case tBytes: {
        QByteArray b;
        s >> b;
        v = b;
        break;
    }
    default:
        return false;
    }
    return s.status() == QDataStream::Ok;
}

void writeResult(QDataStream &s, const TServerResult &r)
{
    // The kind travels as one byte. readResult casts it back, and bytes outside the enum fail in
    // its default branch.
    s << quint8(r.kind());
    switch (r.kind()) {
    case TServerResult::Kind::Empty:
        break;
    case TServerResult::Kind::Packet:
        s << r.AsPacket();
        break;
    case TServerResult::Kind::Value:
        writeVariant(s, r.AsValue());
        break;
    case TServerResult::Kind::Error:
        s << r.ErrorText();
        break;
    case TServerResult::Kind::Array:
        s << quint32(r.Count());
        for (const TServerResult &i : r.Items())
            writeResult(s, i);
        break;
    }
}

bool readResult(QDataStream &s, TServerResult &r, int depth)
{
    // Checked before reading, so a deeply nested or self-repeating payload stops without unbounded
    // recursion.
    if (depth > kMaxDepth)
        return false;
    quint8 kind = 0;
    s >> kind;
    switch (TServerResult::Kind(kind)) {
    case TServerResult::Kind::Empty:
        r = TServerResult::Ok();
        break;
    case TServerResult::Kind::Packet: {
        QByteArray p;
        s >> p;
        r = TServerResult::Packet(p);
        break;
    }
    case TServerResult::Kind::Value: {
        QVariant v;
        if (!readVariant(s, v))
            return false;
        r = TServerResult::Value(v);
        break;
    }
    case TServerResult::Kind::Error: {
        QString t;
        s >> t;
        r = TServerResult::Error(t);
        break;
    }
    case TServerResult::Kind::Array: {
        quint32 n = 0;
        s >> n;
        // The count is checked before any item is read, so a corrupt count can't drive a huge
        // loop.
        if (n > kMaxItems)
            return false;
        QList<TServerResult> items;
        for (quint32 i = 0; i < n; ++i) {
            TServerResult item;
            if (!readResult(s, item, depth + 1))
                return false;
            items << item;
        }
        r = TServerResult::Array(items);
        break;
    }
    default:
        return false;
    }
    return s.status() == QDataStream::Ok;
}

// Both ends must agree. Fixing Qt_6_0 keeps the QString and QByteArray encoding stable whatever Qt
// version is running.
void prepara(QDataStream &s)
{
    s.setVersion(QDataStream::Qt_6_0);
    s.setByteOrder(QDataStream::BigEndian);
}

// Fills the error text only when the caller passed a pointer. It always returns false, so decoders
// can write return falha(...).
bool falha(QString *error, const char *texto)
{
    if (error)
        *error = QString::fromUtf8(texto);
    return false;
}

}  // namespace

QByteArray EncodeRequest(const TRequest &request)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    prepara(s);
    // Request layout: magic, version, Id, Module, Operation, an argument count, then each argument
    // as a tag plus its value.
    s << kMagicRequest << kVersion << request.Id << request.Module << request.Operation
      << quint32(request.Args.size());
    for (const QVariant &a : request.Args)
        writeVariant(s, a);
    return out;
}

QByteArray EncodeResponse(const TResponse &response)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    prepara(s);
    s << kMagicResponse << kVersion << response.Id << response.Raised << response.Message;
    writeResult(s, response.Result);
    return out;
}

bool DecodeRequest(const QByteArray &payload, TRequest &request, QString *error)
{
    QDataStream s(payload);
    prepara(s);
    quint32 magic = 0;
    quint16 version = 0;
    quint32 count = 0;
    s >> magic >> version;
    // The magic is checked before the version, so a peer speaking another format reports an
    // unknown format, not a version error.
    if (magic != kMagicRequest)
        return falha(error, "pedido com formato desconhecido");
    if (version != kVersion)
        return falha(error, "versão do protocolo não suportada");
    s >> request.Id >> request.Module >> request.Operation >> count;
    if (s.status() != QDataStream::Ok || count > kMaxItems)
        return falha(error, "pedido corrompido");
    // A failed decode leaves the request partly filled.
    request.Args.clear();
    for (quint32 i = 0; i < count; ++i) {
        QVariant v;
        if (!readVariant(s, v))
            return falha(error, "argumento corrompido");
        request.Args << v;
    }
    // Leftover bytes mean the frame and the payload disagree, so the request is rejected even if
    // everything parsed.
    if (!s.atEnd())
        return falha(error, "pedido com bytes a mais");
    return true;
}

bool DecodeResponse(const QByteArray &payload, TResponse &response, QString *error)
{
    QDataStream s(payload);
    prepara(s);
    quint32 magic = 0;
    quint16 version = 0;
    s >> magic >> version;
    if (magic != kMagicResponse)
        return falha(error, "resposta com formato desconhecido");
    if (version != kVersion)
        return falha(error, "versão do protocolo não suportada");
    s >> response.Id >> response.Raised >> response.Message;
    if (s.status() != QDataStream::Ok || !readResult(s, response.Result, 0))
        return falha(error, "resposta corrompida");
    if (!s.atEnd())
        return falha(error, "resposta com bytes a mais");
    return true;
}

QByteArray Frame(const QByteArray &payload)
{
    // Example: a 300-byte payload gets the prefix 00 00 01 2C.
    QByteArray out(4, '\0');
    qToBigEndian(quint32(payload.size()), out.data());
    out += payload;
    return out;
}

// Returns 0 when fewer than 4 bytes are buffered or the prefix asks for more than is present.
// Returns -1 when the prefix exceeds kMaxFrame, leaving the buffer untouched. Returns 1 after
// moving one payload out and removing it and its prefix; any later bytes stay for the next call.
int TakeFrame(QByteArray &buffer, QByteArray &payload)
{
    if (buffer.size() < 4)
        return 0;
    const quint32 n = qFromBigEndian<quint32>(buffer.constData());
    if (n > kMaxFrame)
        return -1;
    if (quint32(buffer.size() - 4) < n)
        return 0;
    payload = buffer.mid(4, int(n));
    buffer.remove(0, int(n) + 4);
    return 1;
}

}  // namespace NetProtocol

TServerAddress ParseServerAddress(const QString &text)
{
    TServerAddress a;
    const QString t = text.trimmed();
    if (t.isEmpty())
        return a;
    // Splits at the first colon. "host" alone keeps the struct's default port, while "host:abc",
    // "host:0" or "host:70000" fall back to kDefaultPort.
    const int p = t.indexOf(QLatin1Char(':'));
    if (p < 0) {
        a.Host = t;
        return a;
    }
    a.Host = t.left(p).trimmed();
    bool ok = false;
    const int port = t.mid(p + 1).trimmed().toInt(&ok);
    a.Port = ok && port > 0 && port < 65536 ? port : NetProtocol::kDefaultPort;
    return a;
}

TServerAddress ReadServerAddress()
{
    // The registry value name depends on the host tag: the main server or the one used by the two
    // programs HostConnectionTag names.
    const QString nome = HostConnectionTag().isEmpty() ? QString::fromLatin1(sIPServer)
                                                        : QString::fromLatin1(sIPSrvZud);
    return ParseServerAddress(RegReadString(HKEY_LOCAL_MACHINE, QString::fromLatin1(sWebCliKey), nome));
}

// ------------------------------------------------------------------ TNetConnection

TNetConnection::TNetConnection(const QString &serverName) : ServerName(serverName) {}

TNetConnection::~TNetConnection()
{
    Close();
}

void TNetConnection::LoadAddress()
{
    const TServerAddress a = ReadServerAddress();
    Host = a.Host;
    Port = a.Port;
}

// Closes before throwing, so the next Call sees no connection and reopens. It never returns
// normally.
void TNetConnection::fail(const QString &text)
{
    m_lastError = text;
    Close();
    throw ENetError(text);
}

bool TNetConnection::Open()
{
    // A live connection is reused. Otherwise Close discards any half-open socket and its buffered
    // bytes before reconnecting.
    if (m_open && m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
        return true;
    Close();
    try {
        if (Host.trimmed().isEmpty())
            fail(QStringLiteral("Endereço do servidor da loja não configurado."));
        m_socket = std::make_unique<QTcpSocket>();
        m_socket->connectToHost(Host, quint16(Port));
        if (!m_socket->waitForConnected(TimeoutMs))
            fail(QStringLiteral("Não foi possível conectar ao servidor %1:%2 (%3).")
                     .arg(Host)
                     .arg(Port)
                     .arg(m_socket->errorString()));
        // The kOpen handshake must succeed before m_open is set. A server-raised error here also
        // throws ENetError and reaches the catch below.
        roundTrip(QString::fromLatin1(NetProtocol::kOpen), {});
        m_open = true;
        m_lastError.clear();
        return true;
    } catch (const ENetError &) {
        // With RaiseOnError off, a failure returns false, and m_lastError holds its text.
        if (RaiseOnError)
            throw;
        return false;
    }
}

void TNetConnection::Close()
{
    m_open = false;
    m_buffer.clear();
    // abort drops unsent data immediately. Clearing the buffer keeps bytes from an old connection
    // from being parsed as a reply.
    if (m_socket) {
        m_socket->abort();
        m_socket.reset();
    }
}

bool TNetConnection::Connected() const
{
    return m_open && m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

TServerResult TNetConnection::Call(const QString &operation, const QVariantList &args)
{
    if (!Connected()) {
        // Raising is forced during the implicit open, so Call never goes on to roundTrip with no
        // socket. The caller's flag is restored on both paths.
        const bool raise = RaiseOnError;
        RaiseOnError = true;  // a call can't go on without the connection
        try {
            Open();
        } catch (...) {
            RaiseOnError = raise;
            throw;
        }
        RaiseOnError = raise;
    }
    return roundTrip(operation, args);
}

TServerResult TNetConnection::roundTrip(const QString &operation, const QVariantList &args)
{
    NetProtocol::TRequest req;
    // Each request gets the next id, and the response is accepted only if it echoes that id.
    req.Id = m_nextId++;
    req.Module = ServerName;
    req.Operation = operation;
    req.Args = args;
    m_socket->write(NetProtocol::Frame(NetProtocol::EncodeRequest(req)));

    QDeadlineTimer deadline(TimeoutMs);
    while (m_socket->bytesToWrite() > 0) {
        // Waits at least 1 ms, because a deadline at or past its end could give 0 or a negative
        // timeout to waitForBytesWritten.
        if (!m_socket->waitForBytesWritten(int(std::max<qint64>(1, deadline.remainingTime()))) ||
            deadline.hasExpired())
            fail(QStringLiteral("Tempo esgotado enviando %1 ao servidor.").arg(operation));
    }
    // Reading gets its own fresh TimeoutMs window, separate from the time spent sending.
    deadline.setRemainingTime(TimeoutMs);
    QByteArray payload;
    for (;;) {
        // The buffer is checked before waiting, so a frame already received is used without
        // blocking.
        const int r = NetProtocol::TakeFrame(m_buffer, payload);
        if (r < 0)
            fail(QStringLiteral("Resposta inválida do servidor."));
        if (r > 0)
            break;
        if (deadline.hasExpired())
            fail(QStringLiteral("Tempo esgotado aguardando a resposta de %1 do servidor %2:%3.")
                     .arg(operation, Host)
                     .arg(Port));
        // A wait that times out while still connected loops back to the deadline check instead of
        // failing at once.
        if (!m_socket->waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())))) {
            if (m_socket->state() != QAbstractSocket::ConnectedState)
                fail(QStringLiteral("O servidor %1:%2 encerrou a conexão.").arg(Host).arg(Port));
            continue;
        }
        m_buffer += m_socket->readAll();
    }
    NetProtocol::TResponse resp;
    QString erro;
    // An id mismatch decodes with no error text, so the message says "fora de ordem".
    if (!NetProtocol::DecodeResponse(payload, resp, &erro) || resp.Id != req.Id)
        fail(QStringLiteral("Resposta inválida do servidor: %1.").arg(erro.isEmpty() ? QStringLiteral("fora de ordem") : erro));
    // Unlike fail, a server-raised error keeps the connection open for later calls. Only the
    // message is stored and thrown.
    if (resp.Raised) {
        m_lastError = resp.Message;
        throw ENetError(resp.Message);
    }
    return resp.Result;
}
