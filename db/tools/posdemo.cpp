// Creates (or upgrades) the database of a till and loads the demo store.
//
//   posdemo --dir <program folder>                 SQLite: <folder>/pdv.db
//   posdemo --pg "host=H port=P dbname=D user=U [password=X]" [--dir <folder>]
//           (with --dir the PostgreSQL settings are saved for the till there)
//   --schema-only   create the tables, load nothing
//   --store-server HOST:PORT   (with --dir) the till refreshes its tables from
//           the store server at that address
//   --fiscal-printer   (with --dir) the till's fiscal printer is the simulated
//           Bematech printer
// With --dir the till's identification file "Vendral.cds" (branch 0001, till
// 001) is written too, unless the folder already has one.
#include "fiscal/Gpe00000.h"
#include "platform/ClientDataSet.h"
#include "platform/Database.h"
#include "platform/DatabaseSchema.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "runtime/Criptografa.h"
#include "runtime/Geralzov.h"
#include "runtime/Zov_quorvia.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

namespace {

int usage()
{
    std::fprintf(stderr,
                 "uso: posdemo --dir <pasta do programa>\n"
                 "     posdemo --pg \"host=H port=P dbname=D user=U [password=X]\" [--dir <pasta>]\n"
                 "     opção --schema-only: só cria as tabelas\n"
                 "     opção --store-server HOST:PORTA: endereço do servidor da loja (com --dir)\n"
                 "     opção --fiscal-printer: impressora fiscal Bematech simulada (com --dir)\n");
    return 2;
}

TConnectionSettings pgSettings(const QString &text)
{
    TConnectionSettings s;
    s.Engine = TDbEngine::Postgres;
    for (const QString &part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const int eq = int(part.indexOf(QLatin1Char('=')));
        if (eq <= 0)
            throw Exception(QStringLiteral("Parâmetro de conexão inválido: %1").arg(part));
        const QString k = part.left(eq).toLower(), v = part.mid(eq + 1);
        if (k == QLatin1String("host"))
            s.Host = v;
        else if (k == QLatin1String("port"))
            s.Port = v.toInt();
        else if (k == QLatin1String("dbname"))
            s.Database = v;
        else if (k == QLatin1String("user"))
            s.User = v;
        else if (k == QLatin1String("password"))
            s.Password = v;
        else
            throw Exception(QStringLiteral("Parâmetro de conexão desconhecido: %1").arg(k));
    }
    return s;
}

// A new register row of the demo till (branch 0001, till 001), left in insert
// state for the caller's further fields.
void novoRegistro(TClientDataSet &reg)
{
    DefineCamposVendral(reg);
    reg.CreateDataSet();
    reg.Append();
    reg.FieldByName(QStringLiteral("CDFILIAL")).SetAsString(QStringLiteral("0001"));
    reg.FieldByName(QStringLiteral("CDCAIXA")).SetAsString(QStringLiteral("001"));
}

// The demo till's identification: branch and till of the demo store.
void writeTillIdentification()
{
    const QString file = ArquivoVendral();
    if (QFile::exists(file))
        return;
    TClientDataSet vendral(QStringLiteral("cdsZovImpIni"));
    novoRegistro(vendral);
    vendral.Post();
    vendral.SaveToFile(file);
    std::printf("Identificação do caixa gravada em %s.\n", qPrintable(file));
}

// The simulated Bematech printer in the till's register: model, port and the
// ECF number and serial the simulator reports, so the till's identity check
// passes. A register that already names a printer is left alone: its grand
// total is the till's own record.
void writeFiscalPrinter()
{
    const QString file = ArquivoVendral();
    if (QFile::exists(file)) {
        TClientDataSet atual(QStringLiteral("cdsZovImpIni"));
        atual.LoadFromFile(file);
        atual.First();
        if (!atual.IsEmpty() && atual.FieldByName(QStringLiteral("IDTIPOIMPFIS")).AsString().toInt() > 0)
            return;
    }
    auto cifra = [](const char *t) { return Cripto(QString::fromLatin1(t), Criptografa::NivelRegistroEcf); };
    const QString ecf = cifra("0001"), serie = cifra("BE050975610000012345");
    TClientDataSet reg(QStringLiteral("cdsZovImpIni"));
    novoRegistro(reg);
    reg.FieldByName(QStringLiteral("IDTIPOIMPFIS")).SetAsString(QStringLiteral("18"));  // Bematech MP-2000 TH FI
    reg.FieldByName(QStringLiteral("NRECFCAIXA")).SetAsString(ecf);
    reg.FieldByName(QStringLiteral("NRSERIEECF")).SetAsString(serie);
    reg.FieldByName(QStringLiteral("CHECKSUM")).SetAsInteger(ChecksumEcf(ecf, serie));
    reg.FieldByName(QStringLiteral("PORTAFISCAL")).SetAsString(QStringLiteral("COM1"));
    // Grand-total control on, nothing recorded yet: the first start records it.
    reg.FieldByName(QStringLiteral("CAMPO01")).SetAsString(QStringLiteral("S"));
    reg.FieldByName(QStringLiteral("CAMPO02")).SetAsString(Cripto(kTotGeralNaoGravado, Criptografa::NivelRegistroEcf));
    reg.Post();
    GravaVendral(reg);
    std::printf("Impressora fiscal simulada (Bematech) registrada em %s.\n", qPrintable(file));
}

// "host" or "host:port" with a port the store server can listen on.
bool validAddress(const QString &address)
{
    const int colon = int(address.indexOf(QLatin1Char(':')));
    if (colon < 0)
        return !address.isEmpty();
    bool ok = false;
    const int port = address.mid(colon + 1).toInt(&ok);
    return colon > 0 && ok && port > 0 && port <= 65535;
}

// The till finds the store server through this setting; the address is
// rewritten on every call since the demo server takes a free port each run.
void writeStoreServer(const QString &address)
{
    if (!RegWriteString(HKEY_LOCAL_MACHINE, QString::fromLatin1(sWebCliKey), QString::fromLatin1(sIPServer), address))
        throw Exception(QStringLiteral("Não foi possível gravar o endereço do servidor da loja em %1")
                            .arg(SettingsFilePath()));
    std::printf("Servidor da loja: %s.\n", qPrintable(address));
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("posdemo"));
    const QStringList args = app.arguments().mid(1);
    QString dir, pg, storeServer;
    bool schemaOnly = false, fiscalPrinter = false;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--dir") && i + 1 < args.size())
            dir = args[++i];
        else if (args[i] == QLatin1String("--pg") && i + 1 < args.size())
            pg = args[++i];
        else if (args[i] == QLatin1String("--store-server") && i + 1 < args.size())
            storeServer = args[++i].trimmed();
        else if (args[i] == QLatin1String("--fiscal-printer"))
            fiscalPrinter = true;
        else if (args[i] == QLatin1String("--schema-only"))
            schemaOnly = true;
        else
            return usage();
    }
    if (dir.isEmpty() && pg.isEmpty())
        return usage();
    if (!storeServer.isEmpty() && (dir.isEmpty() || !validAddress(storeServer)))
        return usage();
    if (fiscalPrinter && dir.isEmpty())
        return usage();

    try {
        TConnectionSettings s;
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            SetProgramFolder(QDir(dir).absolutePath());
            SetSettingsFolder(QDir(dir).absolutePath());
        }
        if (!pg.isEmpty()) {
            s = pgSettings(pg);
            if (!dir.isEmpty())
                WriteConnectionSettings(s);
        } else {
            s.Engine = TDbEngine::SQLite;
            s.File = QDir(dir).absoluteFilePath(QStringLiteral("pdv.db"));
        }
        s.Application = QStringLiteral("posdemo");

        TADOConnection adc(QStringLiteral("adcDemo"));
        adc.ConnectionString = s.ToConnectionString();
        adc.AfterConnect = [](TADOConnection &c) { SetADODBSession(c); };
        TryConnect(adc);
        const QStringList applied = DbSchema::Upgrade(adc);
        std::printf("Estrutura na versão %d (%lld arquivo(s) aplicado(s) agora).\n", DbSchema::Version(adc),
                    static_cast<long long>(applied.size()));
        if (!schemaOnly) {
            TADOQuery q(&adc, QStringLiteral("SELECT COUNT(*) AS N FROM PRODUTO"));
            q.Open();
            if (q.FieldByName(QStringLiteral("N")).toInt() > 0) {
                std::printf("A loja já tem produtos; nada foi carregado.\n");
            } else {
                DbSchema::LoadDemoStore(adc);
                std::printf("Loja de demonstração carregada em %s.\n",
                            qPrintable(s.Engine == TDbEngine::SQLite ? s.File : s.Host + QLatin1Char('/') + s.Database));
            }
        }
        if (!dir.isEmpty())
            writeTillIdentification();
        if (fiscalPrinter)
            writeFiscalPrinter();
        if (!storeServer.isEmpty())
            writeStoreServer(storeServer);
    } catch (const Exception &e) {
        std::fprintf(stderr, "posdemo: %s\n", qPrintable(e.Message()));
        return 1;
    }
    return 0;
}
