// Connection of the till to a remote module of the store server, and the wire
// format both sides speak (described in docs/STORESERVER.md).
//
//   TNetConnection net(QStringLiteral("ZKQ.rdmExpDados"));
//   net.LoadAddress();                    // host and port from the settings
//   TServerResult r = net.Call(QStringLiteral("getCxServidor"), {filial, caixa});
//
// A connection with RaiseOnError off reports a failed Open() by returning
// false (callers test Connected()); calls always raise ENetError when the
// server can't be reached, doesn't answer within TimeoutMs, or raised.
#pragma once

#include "platform/Exceptions.h"
#include "platform/ServerResult.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>
#include <memory>

class QTcpSocket;

class ENetError : public Exception
{
public:
    using Exception::Exception;
};

namespace NetProtocol {

constexpr int kDefaultPort = 211;
constexpr quint32 kMaxFrame = 256u * 1024u * 1024u;  // larger frames are refused
// Operation that opens a remote module (answers empty when the module exists).
inline constexpr char kOpen[] = "$open";

struct TRequest
{
    quint32 Id = 0;
    QString Module;
    QString Operation;
    QVariantList Args;  // texts, numbers, flags, dates; QByteArray for packets and files
};

struct TResponse
{
    quint32 Id = 0;
    bool Raised = false;   // the operation raised: Message holds its text
    QString Message;
    TServerResult Result;
};

QByteArray EncodeRequest(const TRequest &request);
QByteArray EncodeResponse(const TResponse &response);
// False (with a reason) for anything malformed.
bool DecodeRequest(const QByteArray &payload, TRequest &request, QString *error = nullptr);
bool DecodeResponse(const QByteArray &payload, TResponse &response, QString *error = nullptr);

// Frames are a 4-byte big-endian length followed by the payload.
QByteArray Frame(const QByteArray &payload);
// Takes one whole frame off the front of buffer: 1 taken, 0 more bytes
// needed, -1 a length over kMaxFrame (the stream can't be trusted).
int TakeFrame(QByteArray &buffer, QByteArray &payload);

}  // namespace NetProtocol

// Store server address: "host" or "host:port" (port 211 when absent).
struct TServerAddress
{
    QString Host;
    int Port = NetProtocol::kDefaultPort;
    bool IsEmpty() const { return Host.isEmpty(); }
};
TServerAddress ParseServerAddress(const QString &text);
// The address in the till's settings (the web client key, value sIPServer,
// or sIPSrvZud when the host program is ZUD.EXE); empty when not set.
TServerAddress ReadServerAddress();

class TNetConnection
{
public:
    explicit TNetConnection(const QString &serverName = {});
    ~TNetConnection();
    TNetConnection(const TNetConnection &) = delete;
    TNetConnection &operator=(const TNetConnection &) = delete;

    QString ServerName;          // remote module, e.g. "ZKQ.rdmExpDados"
    QString Host;
    int Port = NetProtocol::kDefaultPort;
    int TimeoutMs = 15000;       // connect, and each answer
    bool RaiseOnError = true;    // off: a failed Open() returns false

    void LoadAddress();          // Host and Port from ReadServerAddress()

    // Connects and opens the module. True when open; on failure raises
    // ENetError, or returns false when RaiseOnError is off.
    bool Open();
    void Close();
    bool Connected() const;
    const QString &LastError() const { return m_lastError; }

    // Late-bound call of an operation of the module; opens first when needed.
    TServerResult Call(const QString &operation, const QVariantList &args = {});

private:
    TServerResult roundTrip(const QString &operation, const QVariantList &args);
    [[noreturn]] void fail(const QString &text);

    std::unique_ptr<QTcpSocket> m_socket;
    QByteArray m_buffer;
    quint32 m_nextId = 1;
    bool m_open = false;
    QString m_lastError;
};
