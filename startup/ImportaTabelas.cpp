/*
 * Chooses whether the till works on the store's database or on a local copy, imports the store's
 * tables from the store server or from a zip archive the operator picks, and checks for closed
 * shifts not yet sent. Everything reached in other units goes through the shared Servicos()
 * instance; its defaults come from the TServicos constructor, and RestauraServicos restores them.
 * The date of the last import is kept in the registry under LOGZOV: PrimeiraImportacao reads it to
 * decide whether an import is due, and ImportaDadosServidor writes it after each attempt. Server
 * results travel as TServerResult packets read into TClientDataSet objects.
 */
#include "startup/ImportaTabelas.h"

#include "common/Gpe00005.h"
#include "platform/ClientDataSet.h"
#include "platform/Database.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "runtime/Atu_tabelas.h"
#include "runtime/Dbgeralzov.h"
#include "runtime/Tec_msg.h"
#include "startup/Cli_Rev10000.h"
#include "startup/Placeholders.h"
#include "startup/Srv_Zov10000.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

namespace ImportaTabelas {
namespace {

const QString kPrograma = QStringLiteral("Cli_Rev10000");
const QString kLogZov = QStringLiteral("LOGZOV");

const TMessages &catalogo()
{
    static const TMessages msg{"ImportaTabelas"};
    return msg;
}

QString msg(const char *chave)
{
    return catalogo().Msg(QString::fromLatin1(chave));
}

// The third argument is "S" only when there are details to show.
void erro(const QString &texto, const QString &detalhes = {})
{
    Mensagem(texto, detalhes, detalhes.isEmpty() ? QStringLiteral("N") : QStringLiteral("S"), QStringLiteral("N"),
             tpErro, QString(), stIdEsquema);
}

// Default VerificaVendas: closed tills whose IDIMPTCAIXA is not 'S' (a null counts as 'N'), oldest
// opening first. Exceptions become an error result instead of propagating.
TServerResult verificaVendasLocal(const QString &filial, const QString &caixa)
{
    try {
        TADOConnection &c = rdmPrincipal->adcPrincipal;
        TADOQuery q(&c, TSqlText("SELECT CDFILIAL, CDCAIXA, DTABERCAIX, DTFECHCAIX FROM TURCAIXA "
                                 "WHERE CDFILIAL = :P_CDFILIAL AND CDCAIXA = :P_CDCAIXA "
                                 "AND DTFECHCAIX IS NOT NULL AND COALESCE(IDIMPTCAIXA, 'N') <> 'S' "
                                 "ORDER BY DTABERCAIX"));
        q.Bind(QStringLiteral("P_CDFILIAL"), filial).Bind(QStringLiteral("P_CDCAIXA"), caixa);
        q.Open();
        return TServerResult::Packet(q.Packet());
    } catch (const std::exception &e) {
        return TServerResult::Error(QString::fromUtf8(e.what()));
    }
}

}  // namespace

// Default services: aplicaProcedures reports success without doing anything, AtualizaBPL reports
// false, and ChamaJUP shows a provisional screen.
TServicos::TServicos()
    : getBuscaProcess(&ContaTabelas),
      VerificaVendas(&verificaVendasLocal),
      EscolheArquivo([](QWidget *owner, const QString &titulo, const QString &filtro) {
          return QFileDialog::getOpenFileName(owner, titulo, QString(), filtro);
      }),
      aplicaProcedures([] { return true; }),  // procedures are routines of the program
      AtualizaBPL([](const QString &, const QString &) { return false; }),
      ChamaJUP([] { MostraTelaProvisoria(QStringLiteral("ChamaJUP"), {QStringLiteral("false")}); }),
      Hoje([] { return QDate::currentDate(); })
{
}

TServicos &Servicos()
{
    static TServicos s;
    return s;
}

void RestauraServicos()
{
    Servicos() = TServicos();
}

TServerResult ContaTabelas()
{
    try {
        // The throw is caught below and turned into an error result, like any other failure.
        if (!rdmPrincipal)
            throw EADOError(QStringLiteral("Conexão principal com o banco de dados não criada"));
        // One query text per engine: the sqlite_master count leaves out SQLite's internal tables,
        // and the other counts base tables of the current schema.
        TADOQuery q(&rdmPrincipal->adcPrincipal,
                    TSqlText::PerEngine(QStringLiteral("SELECT COUNT(*) AS CONTAB FROM sqlite_master "
                                                       "WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"),
                                        QStringLiteral("SELECT COUNT(*) AS CONTAB FROM information_schema.tables "
                                                       "WHERE table_schema = current_schema() "
                                                       "AND table_type = 'BASE TABLE'")));
        q.Open();
        return TServerResult::Packet(q.Packet());
    } catch (const std::exception &e) {
        return TServerResult::Error(QString::fromUtf8(e.what()));
    }
}

QString BuscaTipoProcessamento()
{
    // LOCAL stays the answer on every failure path, whether aborted or shown.
    QString modo = QStringLiteral("LOCAL");
    try {
        const TServerResult r = MensagemMetodo(Servicos().getBuscaProcess(), true, 0, QStringLiteral("getBuscaProcess"),
                                               kPrograma, QString(), stIdEsquema);
        TClientDataSet cdsVerifiProcess;
        cdsVerifiProcess.SetData(r.AsPacket());
        // The threshold is inclusive: 499 tables gives LOCAL and 500 gives SERVIDOR. An inactive
        // or empty result stays LOCAL.
        if (cdsVerifiProcess.Active() && !cdsVerifiProcess.IsEmpty() &&
            cdsVerifiProcess.FieldByName(QStringLiteral("CONTAB")).AsInteger() >= 500)
            modo = QStringLiteral("SERVIDOR");
    } catch (const EAbort &) {
        // already shown by MensagemMetodo
    } catch (const Exception &e) {
        erro(e.Message());
    } catch (const std::exception &e) {
        erro(QString::fromUtf8(e.what()));
    }
    return modo;
}

bool PrimeiraImportacao()
{
    // The key is opened without creating it; when it is missing, the import is due and nothing is
    // written.
    TRegistry reg(HKEY_LOCAL_MACHINE);
    if (!reg.OpenKey(QString::fromLatin1(sWebCliKey), false))
        return true;
    const QDate hoje = Servicos().Hoje();
    // A first run records today and still imports; later calls on the same day then return false.
    if (!reg.ValueExists(kLogZov)) {
        reg.WriteDate(kLogZov, hoje);
        return true;
    }
    try {
        // The comparison is strict: a stored today gives false, a stored yesterday gives true, and
        // a date after today gives false.
        return hoje > reg.ReadDate(kLogZov);
    } catch (const ERegistryException &) {
        // An unreadable value is replaced with today's date, and the import counts as due.
        reg.DeleteValue(kLogZov);
        reg.WriteDate(kLogZov, hoje);
        return true;
    }
}

void GravaUltimaImportacao()
{
    TRegistry reg(HKEY_LOCAL_MACHINE);
    // Unlike PrimeiraImportacao, this creates the key when it is missing.
    if (reg.OpenKey(QString::fromLatin1(sWebCliKey), true))
        reg.WriteDate(kLogZov, Servicos().Hoje());
}

bool ImportaDadosServidor(const QString &nomeCaixa, const QString &loja, bool flag, QWidget *owner)
{
    bool resultado = false;
    try {
        // The module is created on demand here, and LiberaBaixaDados releases it at the end on
        // every path.
        if (!dtmBaixaDados)
            dtmBaixaDados = new TdtmBaixaDados();
        TClientDataSet &par = dtmBaixaDados->cdsParametros;
        // The parameter set is emptied first, so it holds exactly the one record for this till.
        par.EmptyDataSet();
        par.Append();
        par.FieldByName(QStringLiteral("CDFILIAL")).SetAsString(stFilialLogin);
        par.FieldByName(QStringLiteral("CDCAIXA")).SetAsString(stCaixaAber);
        par.FieldByName(QStringLiteral("NMCAIXA")).SetAsString(nomeCaixa);
        par.FieldByName(QStringLiteral("CDLOJA")).SetAsString(loja);
        par.Post();
        UpdateProgress(owner ? owner : frmPrincipal, msg("IMPORT_SERVIDOR"), 0, 0, false);
        // When CriaBaixaDados fails, resultado stays false, but the date is still recorded below.
        if (CriaBaixaDados(flag, false))
            resultado = ChamaExportaDados(par, flag, true);
        // Tried today, successfully or not: the login won't try again today.
        GravaUltimaImportacao();
    } catch (const EAbort &) {
    } catch (const Exception &e) {
        erro(e.Message() + QLatin1Char('\n') + msg("ERRO_CONEX"));
    } catch (const std::exception &e) {
        erro(QString::fromUtf8(e.what()) + QLatin1Char('\n') + msg("ERRO_CONEX"));
    }
    // Reached after success, abort or error alike, because every exception is caught above.
    UpdateProgress(owner ? owner : frmPrincipal, QString(), 0, 0, true);
    LiberaBaixaDados();
    return resultado;
}

bool ImpArqTabelas(const QString &nomeCaixa, const QString &loja, const QString &conexao, bool qualquerCaixa)
{
    // Both folders must exist before the operator is asked for a file.
    for (const QString &pasta : {MapPath(DsDirCad() + QStringLiteral("Dados")), DirTabelasZov()}) {
        if (!ForceDirectories(pasta)) {
            erro(msg("Ope_Dir_Inv").replace(QStringLiteral("%s"), pasta));
            return false;
        }
    }
    const QString escolhido = Servicos().EscolheArquivo(frmPrincipal, msg("Titulo_OpenDialog"),
                                                        QStringLiteral("Zip File (*.zip);;All Files (*)"));
    if (escolhido.isEmpty())
        return false;

    // Branch and till come from the name only when it has the archive's form.
    const QString nome = QFileInfo(escolhido).fileName();
    QString filial, caixa;
    if (!qualquerCaixa) {
        filial = stFilialLogin;
        caixa = stCaixaAber;
        // The chosen name must be the logged till's own archive name, compared without regard to
        // case.
        if (nome.compare(NomeArquivoTabelas(filial, caixa), Qt::CaseInsensitive) != 0) {
            erro(msg("Imp_Arq_Inv"));
            return false;
        }
    } else if (!ValidaNomeArquivoTabelas(nome, &filial, &caixa)) {
        erro(msg("Imp_Arq_Inv"));
        return false;
    }
    // The archive is copied into DirTabelasZov under its standard name unless it is already that
    // file. The old copy is removed first, because QFile::copy does not overwrite an existing
    // file.
    const QString preparado = DirTabelasZov() + NomeArquivoTabelas(filial, caixa);
    if (QFileInfo(escolhido).absoluteFilePath() != QFileInfo(preparado).absoluteFilePath()) {
        QFile::remove(preparado);
        if (!QFile::copy(escolhido, preparado)) {
            erro(msg("IMPARQ_NOT"), escolhido);
            return false;
        }
    }

    // A one-row table with the till's parameters for ChamaExportaDados; IDIMPCAIXA and SERVIDOR
    // are left null.
    TClientDataSet cdsCaixaTemp(QStringLiteral("cdsCaixaTemp"));
    TFieldDefs &d = cdsCaixaTemp.FieldDefs();
    d.Add(QStringLiteral("CDFILIAL"), ftString, 4);
    d.Add(QStringLiteral("CDCAIXA"), ftString, 3);
    d.Add(QStringLiteral("NMCAIXA"), ftString, 30);
    d.Add(QStringLiteral("CDLOJA"), ftString, 10);
    d.Add(QStringLiteral("DSSTRINGCON"), ftString, 250);
    d.Add(QStringLiteral("IDIMPCAIXA"), ftString, 1);
    d.Add(QStringLiteral("SERVIDOR"), ftString, 100);
    cdsCaixaTemp.CreateDataSet();
    cdsCaixaTemp.AddIndex(QStringLiteral("idxCaixa"), QStringLiteral("CDCAIXA"));
    cdsCaixaTemp.SetIndexName(QStringLiteral("idxCaixa"));
    cdsCaixaTemp.AppendRecord({filial, caixa, nomeCaixa, loja, conexao, QVariant(), QVariant()});

    bool resultado = false;
    try {
        if (ChamaRestArquivo(filial, caixa)) {
            const QString pasta = DirTabelasZov();
            TClientDataSet cdsAtuTabArq, cdsAtuConstArq;
            const QString estrutura = pasta + QStringLiteral("struct.cds");
            const QString restricoes = pasta + QStringLiteral("constraints.cds");
            // Structure changes are optional. Each file is loaded and then deleted. Constraints
            // are read only when a structure file exists, and an empty array stands for no
            // constraints.
            if (QFile::exists(estrutura)) {
                cdsAtuTabArq.LoadFromFile(estrutura);
                QFile::remove(estrutura);
                if (QFile::exists(restricoes)) {
                    cdsAtuConstArq.LoadFromFile(restricoes);
                    QFile::remove(restricoes);
                }
                ConvertTableStructMSDE(cdsAtuTabArq.Data(),
                                       cdsAtuConstArq.Active() ? cdsAtuConstArq.Data() : QByteArray(), true);
                Servicos().aplicaProcedures();
            }
            // Any other error is shown as "IMPARQ_NOT" and leaves resultado false, but processing
            // still reaches the update step below.
            try {
                resultado = ChamaExportaDados(cdsCaixaTemp, true, false);
            } catch (const EAbort &) {
                throw;
            } catch (const std::exception &e) {
                erro(msg("IMPARQ_NOT"), QString::fromUtf8(e.what()));
            }
            // The prepared archive is kept after a failed import and removed only when the data
            // were imported.
            if (resultado)
                QFile::remove(preparado);
            // Runs for any-till imports whether or not the data were imported.
            if (qualquerCaixa)
                Servicos().AtualizaBPL(filial, caixa);
        }
    } catch (const EAbort &) {
        // An off-line program update ends the program: the main window decides.
        throw;
    } catch (const Exception &e) {
        erro(e.Message());
    } catch (const std::exception &e) {
        erro(QString::fromUtf8(e.what()));
    }
    return resultado;
}

void VerificaExpVendas(const QString &modo)
{
    TClientDataSet cdsVerifVendas;
    // An error result is shown; a result that is not a packet, or an empty packet, ends the check
    // silently.
    const TServerResult r = Servicos().VerificaVendas(stFilialLogin, stCaixaAber);
    if (r.IsError()) {
        erro(r.ErrorText());
        return;
    }
    if (!r.IsPacket())
        return;
    cdsVerifVendas.SetData(r.AsPacket());
    if (!cdsVerifVendas.Active() || cdsVerifVendas.IsEmpty())
        return;
    // The mode is trimmed and upper-cased, so " s " acts like "S".
    const QString m = modo.trimmed().toUpper();
    if (m == QLatin1String("S")) {
        Mensagem(msg("VerifExpVendas"), QString(), QStringLiteral("N"), QStringLiteral("N"), tpInformacao, QString(),
                 stIdEsquema);
        Servicos().ChamaJUP();
    } else if (m == QLatin1String("O")) {
        if (Mensagem(msg("Atu_Vendas"), QString(), QStringLiteral("N"), QStringLiteral("S"), tpPergunta, QString(),
                     stIdEsquema))
            Servicos().ChamaJUP();
    }
    cdsVerifVendas.Close();
}

}  // namespace ImportaTabelas
