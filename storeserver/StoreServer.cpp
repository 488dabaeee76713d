/*
 * Serves the tills' remote calls over TCP. registra fills a table that maps a module name to
 * operation names and their handlers. novaConexao gives each accepted socket a byte buffer and a
 * read handler, and le gathers the bytes, cuts them into frames, decodes each request and writes
 * back the framed answer from Atende. Atende turns every exception into a response flagged Raised
 * and logs it, so a failing call doesn't end the connection. Database work goes through
 * rdmPrincipal's connection, and file work stays under the configured folder.
 */
#include "StoreServer.h"

#include "platform/Database.h"
#include "runtime/Atu_tabelas.h"
#include "startup/Srv_Zov10000.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>

namespace {

TADOConnection &loja()
{
    // Without the main module the operations throw here, and Atende sends the message back to the
    // till.
    if (!rdmPrincipal)
        throw EADOError(QStringLiteral("Banco de dados da loja não conectado."));
    return rdmPrincipal->adcPrincipal;
}

void exigeArgs(const QVariantList &args, int n, const char *operacao)
{
    // The count must match exactly: getCxServidor called with three arguments fails with
    // "getCxServidor espera 2 parâmetro(s) e recebeu 3.".
    if (args.size() != n)
        throw Exception(QStringLiteral("%1 espera %2 parâmetro(s) e recebeu %3.")
                            .arg(QString::fromLatin1(operacao))
                            .arg(n)
                            .arg(args.size()));
}

// File names from a till: a plain name, never a path.
QString nomeSeguro(const QString &nome)
{
    // The first character must be a letter, digit or underscore, followed by up to 127 more that
    // may include dots and dashes, so no slash can appear. Examples: "nfe_001.xml" passes, while
    // "../x", "a/b" and "a..b" come back empty, which callers treat as rejected.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.\\-]{0,127}$"));
    if (!re.match(nome).hasMatch() || nome.contains(QLatin1String("..")))
        return {};
    return nome;
}

QByteArray registroCaixa(const QString &filial, const QString &caixa)
{
    TADOQuery q(&loja(), TSqlText("SELECT * FROM CAIXA WHERE CDFILIAL = :P_CDFILIAL AND CDCAIXA = :P_CDCAIXA"));
    q.Bind(QStringLiteral("P_CDFILIAL"), filial).Bind(QStringLiteral("P_CDCAIXA"), caixa);
    q.Open();
    // An empty array means the till has no CAIXA row; callers read that as "not set up here".
    if (q.IsEmpty())
        return {};
    return q.Packet();
}

void log(const QString &texto)
{
    QTextStream(stderr) << QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) << " - "
                        << texto << Qt::endl;
}

}  // namespace

TStoreServer::TStoreServer(const TStoreServerConfig &config, QObject *parent)
    : QObject(parent), m_config(config), m_server(new QTcpServer(this))
{
    registra();
    connect(m_server, &QTcpServer::newConnection, this, &TStoreServer::novaConexao);
}

TStoreServer::~TStoreServer() = default;

bool TStoreServer::Listen(const QHostAddress &address, quint16 port)
{
    return m_server->listen(address, port);
}

quint16 TStoreServer::Port() const
{
    return m_server->serverPort();
}

QString TStoreServer::ErrorString() const
{
    return m_server->errorString();
}

void TStoreServer::registra()
{
    // operator[] creates the module entries; the two modules below get no operations and can only
    // answer the open call.
    auto &exp = m_modulos[QStringLiteral("ZKQ.rdmExpDados")];
    m_modulos[QStringLiteral("ZKQ.rdmImpVenda")];
    m_modulos[QStringLiteral("Vub.rdmLocalCache")];

    // The till's record; an empty packet when the till isn't set up here.
    exp[QStringLiteral("getCxServidor")] = [](const QVariantList &a) {
        exigeArgs(a, 2, "getCxServidor");
        const QByteArray p = registroCaixa(a[0].toString(), a[1].toString());
        if (!p.isEmpty())
            return TServerResult::Packet(p);
        // A query that matches no row gives a CAIXA packet with zero rows instead of an empty byte
        // array.
        TADOQuery q(&loja(), TSqlText("SELECT * FROM CAIXA WHERE 1 = 0"));
        q.Open();
        return TServerResult::Packet(q.Packet());
    };
    exp[QStringLiteral("getConnexStr")] = [this](const QVariantList &a) {
        exigeArgs(a, 0, "getConnexStr");
        return TServerResult::Value(m_config.StringDownload);
    };
    exp[QStringLiteral("getDtArq")] = [this](const QVariantList &a) {
        exigeArgs(a, 1, "getDtArq");
        const QString nome = nomeSeguro(a[0].toString());
        const QFileInfo fi(QDir(m_config.Pasta).filePath(QStringLiteral("download/") + nome));
        // "-1" stands for a rejected name or a missing file; otherwise the answer is the file's
        // modification time.
        if (nome.isEmpty() || !fi.isFile())
            return TServerResult::Value(QStringLiteral("-1"));
        return TServerResult::Value(fi.lastModified().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")));
    };
    exp[QStringLiteral("getArquivo")] = [this](const QVariantList &a) {
        exigeArgs(a, 1, "getArquivo");
        const QString nome = nomeSeguro(a[0].toString());
        QFile f(QDir(m_config.Pasta).filePath(QStringLiteral("download/") + nome));
        if (nome.isEmpty() || !f.open(QIODevice::ReadOnly))
            throw Exception(QStringLiteral("Arquivo %1 não encontrado no servidor.").arg(a[0].toString()));
        return TServerResult::Value(f.readAll());
    };
    // The tables of the refresh list, for a till set up here only.
    exp[QStringLiteral("getExportaTabelas")] = [](const QVariantList &a) {
        exigeArgs(a, 2, "getExportaTabelas");
        const QString filial = a[0].toString(), caixa = a[1].toString();
        // The till is checked before the export runs, so an unknown till gets an error and no
        // tables.
        if (registroCaixa(filial, caixa).isEmpty())
            throw Exception(QStringLiteral("Caixa %1 da filial %2 não cadastrado no servidor.").arg(caixa, filial));
        return ExportaTabelas(loja()).ToResult();
    };
    // A fiscal file of a till (branch, till, store, name, contents).
    exp[QStringLiteral("setArquivoFiscal")] = [this](const QVariantList &a) {
        exigeArgs(a, 5, "setArquivoFiscal");
        // Branch and till go through the same filter because they become the folder name; for
        // example "0001" and "002" give fiscal/0001_002.
        const QString filial = nomeSeguro(a[0].toString()), caixa = nomeSeguro(a[1].toString());
        const QString nome = nomeSeguro(a[3].toString());
        if (filial.isEmpty() || caixa.isEmpty() || nome.isEmpty())
            throw Exception(QStringLiteral("Nome de arquivo fiscal inválido."));
        const QString pasta = QDir(m_config.Pasta).filePath(QStringLiteral("fiscal/%1_%2").arg(filial, caixa));
        if (!QDir().mkpath(pasta))
            throw Exception(QStringLiteral("Não foi possível criar a pasta %1.").arg(pasta));
        QFile f(QDir(pasta).filePath(nome));
        const QByteArray dados = a[4].toByteArray();
        // Truncate overwrites an earlier file of the same name; a short write counts as a failure.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(dados) != dados.size())
            throw Exception(QStringLiteral("Não foi possível gravar %1.").arg(nome));
        return TServerResult::Ok();
    };
}

NetProtocol::TResponse TStoreServer::Atende(const NetProtocol::TRequest &request)
{
    NetProtocol::TResponse resp;
    // The Id is echoed so the till can pair the answer with its request.
    resp.Id = request.Id;
    try {
        // The module is checked first, so even the open call fails for an unknown module; for a
        // known module it succeeds without looking up an operation.
        const auto modulo = m_modulos.constFind(request.Module);
        if (modulo == m_modulos.constEnd())
            throw Exception(QStringLiteral("Módulo %1 não existe no servidor.").arg(request.Module));
        if (request.Operation == QLatin1String(NetProtocol::kOpen)) {
            resp.Result = TServerResult::Ok();
            return resp;
        }
        const auto op = modulo->constFind(request.Operation);
        if (op == modulo->constEnd())
            throw Exception(
                QStringLiteral("Operação %1 não existe em %2.").arg(request.Operation, request.Module));
        resp.Result = op.value()(request.Args);
    } catch (const Exception &e) {
        resp.Raised = true;
        resp.Message = e.Message();
    } catch (const std::exception &e) {
        resp.Raised = true;
        resp.Message = QString::fromUtf8(e.what());
    }
    if (resp.Raised)
        log(QStringLiteral("%1.%2: %3").arg(request.Module, request.Operation, resp.Message));
    return resp;
}

void TStoreServer::novaConexao()
{
    // Drains every pending connection, since one signal can stand for several.
    while (QTcpSocket *s = m_server->nextPendingConnection()) {
        m_buffers.insert(s, {});
        connect(s, &QTcpSocket::readyRead, this, [this, s] { le(s); });
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            // The buffer goes with the socket; deleteLater defers the delete until control is back
            // in the event loop, outside the socket's own signal.
            m_buffers.remove(s);
            s->deleteLater();
        });
    }
}

void TStoreServer::le(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    QByteArray payload;
    // One read can carry several requests; each is answered in order until only an incomplete
    // frame is left.
    for (;;) {
        const int r = NetProtocol::TakeFrame(buffer, payload);
        // Zero means the frame is not complete yet, and the bytes stay in the buffer for the next
        // read.
        if (r == 0)
            return;
        if (r < 0) {
            log(QStringLiteral("quadro grande demais de %1; conexão encerrada").arg(socket->peerAddress().toString()));
            socket->abort();
            return;
        }
        NetProtocol::TRequest req;
        QString erro;
        NetProtocol::TResponse resp;
        // A request that can't be decoded gets one error answer, and then the connection is closed
        // without reading further frames.
        if (!NetProtocol::DecodeRequest(payload, req, &erro)) {
            resp.Raised = true;
            resp.Message = QStringLiteral("Pedido inválido: %1.").arg(erro);
            socket->write(NetProtocol::Frame(NetProtocol::EncodeResponse(resp)));
            socket->disconnectFromHost();
            return;
        }
        resp = Atende(req);
        socket->write(NetProtocol::Frame(NetProtocol::EncodeResponse(resp)));
    }
}
