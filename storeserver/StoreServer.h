// The store server: answers the tills' calls of the remote modules
// "ZKQ.rdmExpDados", "ZKQ.rdmImpVenda" and "Vub.rdmLocalCache" over the
// store's database. One event loop, one request at a time per server.
#pragma once

#include "runtime/NetConnection.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <functional>

class QTcpServer;
class QTcpSocket;

struct TStoreServerConfig
{
    QString Pasta;           // files: "download/" served, "fiscal/" received
    QString StringDownload;  // answer of getConnexStr
};

class TStoreServer : public QObject
{
    Q_OBJECT
public:
    // The database is rdmPrincipal's connection (set up by the caller).
    explicit TStoreServer(const TStoreServerConfig &config, QObject *parent = nullptr);
    ~TStoreServer() override;

    bool Listen(const QHostAddress &address, quint16 port);
    quint16 Port() const;
    QString ErrorString() const;

    // One request, as the wire carries it.
    NetProtocol::TResponse Atende(const NetProtocol::TRequest &request);

private:
    using TOperacao = std::function<TServerResult(const QVariantList &)>;
    void registra();
    void novaConexao();
    void le(QTcpSocket *socket);

    TStoreServerConfig m_config;
    QTcpServer *m_server;
    QHash<QString, QHash<QString, TOperacao>> m_modulos;  // module -> operation
    QHash<QTcpSocket *, QByteArray> m_buffers;
};
