// Creates (or upgrades) the database of a till and loads the demo store.
//
//   posdemo --dir <program folder>                 SQLite: <folder>/pdv.db
//   posdemo --pg "host=H port=P dbname=D user=U [password=X]" [--dir <folder>]
//           (with --dir the PostgreSQL settings are saved for the till there)
//   --schema-only   create the tables, load nothing
// With --dir the till's identification file "Vendral.cds" (branch 0001, till
// 001) is written too, unless the folder already has one.
#include "fiscal/Gpe00000.h"
#include "platform/ClientDataSet.h"
#include "platform/Database.h"
#include "platform/DatabaseSchema.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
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
                 "     opção --schema-only: só cria as tabelas\n");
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

// The demo till's identification: branch and till of the demo store.
void writeTillIdentification()
{
    const QString file = DsDirCad() + QStringLiteral("Vendral.cds");
    if (QFile::exists(file))
        return;
    TClientDataSet vendral(QStringLiteral("cdsZovImpIni"));
    DefineCamposVendral(vendral);
    vendral.CreateDataSet();
    vendral.Append();
    vendral.FieldByName(QStringLiteral("CDFILIAL")).SetAsString(QStringLiteral("0001"));
    vendral.FieldByName(QStringLiteral("CDCAIXA")).SetAsString(QStringLiteral("001"));
    vendral.Post();
    vendral.SaveToFile(file);
    std::printf("Identificação do caixa gravada em %s.\n", qPrintable(file));
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("posdemo"));
    const QStringList args = app.arguments().mid(1);
    QString dir, pg;
    bool schemaOnly = false;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--dir") && i + 1 < args.size())
            dir = args[++i];
        else if (args[i] == QLatin1String("--pg") && i + 1 < args.size())
            pg = args[++i];
        else if (args[i] == QLatin1String("--schema-only"))
            schemaOnly = true;
        else
            return usage();
    }
    if (dir.isEmpty() && pg.isEmpty())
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
    } catch (const Exception &e) {
        std::fprintf(stderr, "posdemo: %s\n", qPrintable(e.Message()));
        return 1;
    }
    return 0;
}
