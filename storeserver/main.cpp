// storeserver: the store's application server.
//
//   storeserver --database "Engine=POSTGRES;Host=...;Database=loja;User=..."
//               --port 211 --files /srv/loja [--demo]
//   storeserver --database ... --make-archive 0001 002 0001_002_Zov_Tabelas.zip
//
// Without --database the connection configured in the settings is used.
#include "StoreServer.h"

#include "platform/Database.h"
#include "platform/DatabaseSchema.h"
#include "runtime/Atu_tabelas.h"
#include "runtime/Dbgeralzov.h"
#include "runtime/Geralzov.h"
#include "startup/Srv_Zov10000.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("storeserver"));

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Servidor de aplicação da loja"));
    p.addHelpOption();
    const QCommandLineOption oBanco({QStringLiteral("d"), QStringLiteral("database")},
                                    QStringLiteral("Texto de conexão do banco da loja."), QStringLiteral("texto"));
    const QCommandLineOption oPorta({QStringLiteral("p"), QStringLiteral("port")},
                                    QStringLiteral("Porta TCP (0: uma livre). Padrão 211."), QStringLiteral("porta"),
                                    QStringLiteral("211"));
    const QCommandLineOption oEndereco(QStringLiteral("bind"), QStringLiteral("Endereço de escuta. Padrão todos."),
                                       QStringLiteral("endereço"));
    const QCommandLineOption oPasta(QStringLiteral("files"), QStringLiteral("Pasta de arquivos do servidor."),
                                    QStringLiteral("pasta"), QStringLiteral("storeserver-files"));
    const QCommandLineOption oDownload(QStringLiteral("download-string"),
                                       QStringLiteral("Resposta de getConnexStr."), QStringLiteral("texto"));
    const QCommandLineOption oDemo(QStringLiteral("demo"), QStringLiteral("Carrega a loja de demonstração num banco vazio."));
    const QCommandLineOption oArquivo(QStringLiteral("make-archive"),
                                      QStringLiteral("Gera o arquivo de tabelas de um caixa e termina: FILIAL CAIXA ARQUIVO."));
    p.addOptions({oBanco, oPorta, oEndereco, oPasta, oDownload, oDemo, oArquivo});
    p.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    try {
        // Set before CriaRdmPrincipal opens the connection.
        if (p.isSet(oBanco))
            SetStringConexZovOverride(p.value(oBanco));
        CriaRdmPrincipal();
        // A database that can't be reached ends in the catch blocks below with exit code 1.
        TADOConnection &c = rdmPrincipal->adcPrincipal;
        UpdateMSDECache(c, nullptr);
        if (p.isSet(oDemo)) {
            TADOQuery q(&c, TSqlText("SELECT COUNT(*) FROM CAIXA"));
            q.Open();
            // The demo store is loaded only into a database without tills, so --demo on a
            // populated database changes nothing.
            if (q.Value(0, 0).toInt() == 0)
                DbSchema::LoadDemoStore(c);
        }

        // Archive mode never starts the server. It exits with 2 for a wrong argument count, 1 for
        // a till that isn't registered, and 0 after writing the archive and printing its name.
        if (p.isSet(oArquivo)) {
            const QStringList a = p.positionalArguments();
            if (a.size() != 3) {
                err << "--make-archive FILIAL CAIXA ARQUIVO" << Qt::endl;
                return 2;
            }
            TADOQuery q(&c, TSqlText("SELECT COUNT(*) FROM CAIXA WHERE CDFILIAL = :F AND CDCAIXA = :C"));
            q.Bind(QStringLiteral("F"), a[0]).Bind(QStringLiteral("C"), a[1]);
            q.Open();
            if (q.Value(0, 0).toInt() == 0) {
                err << "Caixa " << a[1] << " da filial " << a[0] << " não cadastrado." << Qt::endl;
                return 1;
            }
            ExportaTabelas(c).GravaZip(a[2]);
            out << a[2] << Qt::endl;
            return 0;
        }

        TStoreServerConfig config;
        // Made absolute once, so the paths the server builds later don't depend on a later working
        // directory.
        config.Pasta = QDir(p.value(oPasta)).absolutePath();
        // The default getConnexStr answer is the download folder; for example --files /srv/loja
        // gives /srv/loja/download.
        config.StringDownload = p.isSet(oDownload) ? p.value(oDownload) : config.Pasta + QStringLiteral("/download");
        // Only the download folder is created up front; each till's fiscal folder is created when
        // its first file arrives.
        QDir().mkpath(config.Pasta + QStringLiteral("/download"));
        TStoreServer server(config);
        bool ok = false;
        const int porta = p.value(oPorta).toInt(&ok);
        const QHostAddress endereco = p.isSet(oEndereco) ? QHostAddress(p.value(oEndereco)) : QHostAddress::Any;
        // Text that isn't a number, a value outside 0..65535 such as 70000, and a failed listen
        // all end in the same message with exit code 1. A port of 0 lets the system choose one,
        // which Port() then reports.
        if (!ok || porta < 0 || porta > 65535 || !server.Listen(endereco, quint16(porta))) {
            err << "Não foi possível escutar na porta " << p.value(oPorta) << ": " << server.ErrorString() << Qt::endl;
            return 1;
        }
        // The tests read the port from this line.
        out << "storeserver: listening on " << server.Port() << Qt::endl;
        // Runs until the application quits; the main module is then freed before the exit code is
        // returned.
        const int rc = app.exec();
        LiberaRdmPrincipal();
        return rc;
    } catch (const Exception &e) {
        err << "storeserver: " << e.Message() << Qt::endl;
        return 1;
    } catch (const std::exception &e) {
        err << "storeserver: " << e.what() << Qt::endl;
        return 1;
    }
}
