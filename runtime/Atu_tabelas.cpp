/*
 * Moves a store's master tables into a till. On the store side, ExportaTabelas reads each
 * refresh-list table, plus the structure and constraints packets, into a TTabelasExportadas. That
 * value travels as a server result (ToResult, FromResult) or as a zip archive (GravaZip). On the
 * till, ChamaExportaDados walks the parameter rows and takes the tables from the remote module
 * through dtmBaixaDados, or from the folder that ChamaRestArquivo extracts members into and
 * LePasta reads. AplicaTabelas then fills each staging table and calls AtualizaDB inside one
 * transaction.
 */
#include "runtime/Atu_tabelas.h"

#include "common/Srv_Zov00000.h"
#include "platform/ClientDataSet.h"
#include "platform/DataPacket.h"
#include "platform/Database.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "runtime/Dbgeralzov.h"
#include "runtime/NetConnection.h"
#include "startup/Srv_Zov10000.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QRegularExpression>
#include <QWidget>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

namespace {

// Fixed member names of the update archive, shared by GravaZip and LePasta.
const QString kEstrutura = QStringLiteral("struct.cds");
const QString kRestricoes = QStringLiteral("constraints.cds");
// 256 * 1024 * 1024 = 268435456 bytes, the largest member ChamaRestArquivo extracts.
constexpr qint64 kMaxMembro = 256ll * 1024 * 1024;

// Last progress text, written by UpdateProgress and read by UltimoProgresso.
QString g_progresso;

// Throws EADOError when rdmPrincipal has not been created, so AplicaTabelas fails before any
// write.
TADOConnection &conexaoPrincipal()
{
    if (!rdmPrincipal)
        throw EADOError(QStringLiteral("Conexão principal com o banco de dados não criada"));
    return rdmPrincipal->adcPrincipal;
}

// A file of the folder whose name matches regardless of case; empty when none.
QString arquivoNaPasta(const QString &pasta, const QString &nome)
{
    // The first match in entryList's name order wins; a missing folder lists nothing and gives an
    // empty result.
    const QDir dir(pasta);
    for (const QString &f : dir.entryList(QDir::Files))
        if (f.compare(nome, Qt::CaseInsensitive) == 0)
            return dir.filePath(f);
    return {};
}

// Rows of a packet into a staging table; packet fields the staging table
// lacks are left out (an older till ignores what it doesn't know).
void carregaTemporaria(TADOConnection &c, const TTabelaCache &t, const QByteArray &pacote)
{
    const TPacketContent conteudo = DataPacket::Decode(pacote);
    // The staging table is emptied even when the packet has no rows, so an empty packet leaves it
    // empty.
    c.Execute(TSqlText(QStringLiteral("DELETE FROM %1").arg(t.Temporaria)));
    if (conteudo.Rows.isEmpty())
        return;
    // Reached only with rows; if none of the packet's fields survive the matching below, the call
    // throws.
    const QStringList existentes = ColunasTabela(c, t.Temporaria);
    const QChar sufixo = SufixoTemporaria(t.Principal);
    QList<int> indices;
    QStringList colunas, marcadores;
    for (int i = 0; i < conteudo.Fields.size(); ++i) {
        // Each packet field name is upper-cased and given the staging suffix before it is looked
        // up among the staging table's columns; fields without a match are skipped.
        const QString col = conteudo.Fields[i].Name.toUpper() + sufixo;
        if (!existentes.contains(col))
            continue;
        indices << i;
        colunas << SafeIdentifier(col);
        // Placeholders are numbered by kept column, not by packet field: if fields 0 and 2
        // survive, :V0 takes row value 0 and :V1 takes row value 2 through indices.
        marcadores << QStringLiteral(":V%1").arg(indices.size() - 1);
    }
    if (indices.isEmpty())
        throw EDatabaseError(QStringLiteral("Os dados de %1 não têm nenhuma coluna da tabela.").arg(t.Principal));
    // One command serves every row; only the bound values change between executions.
    TADOCommand cmd(&c, TSqlText(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                     .arg(t.Temporaria, colunas.join(QStringLiteral(", ")),
                                          marcadores.join(QStringLiteral(", ")))));
    for (const QVector<QVariant> &linha : conteudo.Rows) {
        for (int j = 0; j < indices.size(); ++j)
            cmd.Bind(QStringLiteral("V%1").arg(j), linha[indices[j]]);
        cmd.Execute();
    }
}

}  // namespace

// ------------------------------------------------------------------ export

TServerResult TTabelasExportadas::ToResult() const
{
    QList<TServerResult> tabelas;
    // Each table becomes a [name, packet] pair inside the third element.
    for (const auto &t : Tabelas)
        tabelas << TServerResult::Array({TServerResult::Value(t.first), TServerResult::Packet(t.second)});
    return TServerResult::Array(
        {TServerResult::Packet(Estrutura), TServerResult::Packet(Restricoes), TServerResult::Array(tabelas)});
}

TTabelasExportadas TTabelasExportadas::FromResult(const TServerResult &r)
{
    if (r.IsError())
        throw EDatabaseError(r.ErrorText());
    if (!r.IsArray() || r.Count() != 3 || !r[2].IsArray())
        throw EDatabaseError(QStringLiteral("Resposta de exportação de tabelas inválida."));
    TTabelasExportadas t;
    t.Estrutura = r[0].AsPacket();
    t.Restricoes = r[1].AsPacket();
    for (const TServerResult &i : r[2].Items()) {
        // Each item must be a two-element array whose second element is a packet; table names are
        // upper-cased on the way in.
        if (!i.IsArray() || i.Count() != 2 || !i[1].IsPacket())
            throw EDatabaseError(QStringLiteral("Resposta de exportação de tabelas inválida."));
        t.Tabelas << qMakePair(i[0].AsString().toUpper(), i[1].AsPacket());
    }
    return t;
}

void TTabelasExportadas::GravaZip(const QString &zipPath) const
{
    const QString destino = MapPath(zipPath);
    // Any older archive is removed first so that mdCreate starts from an empty file.
    QFile::remove(destino);
    QuaZip zip(destino);
    if (!zip.open(QuaZip::mdCreate))
        throw Exception(QStringLiteral("Não foi possível criar o arquivo %1.").arg(destino));
    // The lambda closes the archive before throwing, so the file is released along with the error.
    auto membro = [&](const QString &nome, const QByteArray &dados) {
        QuaZipFile f(&zip);
        if (!f.open(QIODevice::WriteOnly, QuaZipNewInfo(nome)) || f.write(dados) != dados.size()) {
            zip.close();
            throw Exception(QStringLiteral("Não foi possível gravar %1 em %2.").arg(nome, destino));
        }
        f.close();
    };
    // Empty structure or constraints packets are left out of the archive; LePasta then leaves
    // those fields empty.
    if (!Estrutura.isEmpty())
        membro(kEstrutura, Estrutura);
    if (!Restricoes.isEmpty())
        membro(kRestricoes, Restricoes);
    for (const auto &t : Tabelas)
        membro(t.first + QStringLiteral(".cds"), t.second);
    zip.close();
    if (zip.getZipError() != 0)
        throw Exception(QStringLiteral("Erro %1 fechando o arquivo %2.").arg(zip.getZipError()).arg(destino));
}

TTabelasExportadas TTabelasExportadas::LePasta(const QString &pasta)
{
    TTabelasExportadas t;
    const QString dir = MapPath(pasta);
    if (const QString f = arquivoNaPasta(dir, kEstrutura); !f.isEmpty())
        t.Estrutura = DataPacket::ReadFile(f);
    if (const QString f = arquivoNaPasta(dir, kRestricoes); !f.isEmpty())
        t.Restricoes = DataPacket::ReadFile(f);
    // Only refresh-list tables are looked for, each by its Principal name plus ".cds"; other files
    // in the folder are ignored.
    for (const TTabelaCache &c : TabelasCache())
        if (const QString f = arquivoNaPasta(dir, c.Principal + QStringLiteral(".cds")); !f.isEmpty())
            t.Tabelas << qMakePair(c.Principal, DataPacket::ReadFile(f));
    return t;
}

TTabelasExportadas ExportaTabelas(TADOConnection &loja)
{
    TTabelasExportadas t;
    QStringList nomes;
    for (const TTabelaCache &c : TabelasCache()) {
        // Tables absent from the store's database are skipped, and so are also left out of the
        // structure and constraints packets.
        if (!TabelaExiste(loja, c.Principal))
            continue;
        TADOQuery q(&loja, TSqlText(QStringLiteral("SELECT * FROM %1").arg(c.Principal)));
        q.Open();
        t.Tabelas << qMakePair(c.Principal, q.Packet());
        nomes << c.Principal;
    }
    t.Estrutura = EstruturaTabelas(loja, nomes);
    t.Restricoes = RestricoesTabelas(nomes);
    return t;
}

// ------------------------------------------------------------------ names

QString DirTabelasZov()
{
    return MapPath(DsDirCad() + QStringLiteral("Dados/Tabelas_Zov/"));
}

QString NomeArquivoTabelas(const QString &filial, const QString &caixa)
{
    // Example: ("0001", "002") gives "0001_002_Zov_Tabelas.zip"; the parts are not checked here.
    return filial + QLatin1Char('_') + caixa + QStringLiteral("_Zov_Tabelas.zip");
}

bool ValidaNomeArquivoTabelas(const QString &nome, QString *filial, QString *caixa)
{
    // Example: "0001_002_zov_tabelas.ZIP" matches and yields "0001" and "002";
    // "001_002_Zov_Tabelas.zip" fails on the three-character branch.
    static const QRegularExpression re(QStringLiteral("^([A-Za-z0-9]{4})_([A-Za-z0-9]{3})_Zov_Tabelas\\.zip$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(nome);
    if (!m.hasMatch())
        return false;
    if (filial)
        *filial = m.captured(1);
    if (caixa)
        *caixa = m.captured(2);
    return true;
}

// ------------------------------------------------------------------ download module

TdtmBaixaDados *dtmBaixaDados = nullptr;

TdtmBaixaDados::TdtmBaixaDados()
    : cdsParametros(*new TClientDataSet(QStringLiteral("cdsParametros"))),
      netExpDados(*new TNetConnection(QStringLiteral("ZKQ.rdmExpDados")))
{
    // The references were bound to new heap objects in the initializer list; the unique_ptrs take
    // ownership here, so the defaulted destructor frees both and the references stay valid while
    // the module lives.
    m_parametros.reset(&cdsParametros);
    m_net.reset(&netExpDados);
    TFieldDefs &d = cdsParametros.FieldDefs();
    d.Add(QStringLiteral("CDFILIAL"), ftString, 4);
    d.Add(QStringLiteral("CDCAIXA"), ftString, 3);
    d.Add(QStringLiteral("NMCAIXA"), ftString, 30);
    d.Add(QStringLiteral("CDLOJA"), ftString, 10);
    d.Add(QStringLiteral("DSSTRINGCON"), ftString, 250);
    d.Add(QStringLiteral("IDIMPCAIXA"), ftString, 1);
    d.Add(QStringLiteral("SERVIDOR"), ftString, 100);
    cdsParametros.CreateDataSet();
}

TdtmBaixaDados::~TdtmBaixaDados() = default;

void LiberaBaixaDados()
{
    delete dtmBaixaDados;
    dtmBaixaDados = nullptr;
}

bool CriaBaixaDados(bool boEstrutura, bool boArquivo)
{
    // An existing module is reused; only boEstrutura is updated on each call.
    if (!dtmBaixaDados)
        dtmBaixaDados = new TdtmBaixaDados();
    dtmBaixaDados->boEstrutura = boEstrutura;
    // In archive mode the connection is left as it is.
    if (boArquivo)
        return true;
    TNetConnection &net = dtmBaixaDados->netExpDados;
    // The connection is closed first so that the reopen uses the address just loaded.
    net.Close();
    net.LoadAddress();
    net.RaiseOnError = true;
    return net.Open();
}

bool AplicaTabelas(const TTabelasExportadas &tabelas, bool boEstrutura)
{
    TADOConnection &c = conexaoPrincipal();
    // With boEstrutura and a structure packet the structure is converted; otherwise only
    // UpdateMSDECache runs.
    if (boEstrutura && !tabelas.Estrutura.isEmpty())
        ConvertTableStructMSDE(c, tabelas.Estrutura, tabelas.Restricoes, true);
    else
        UpdateMSDECache(c, nullptr);

    QHash<QString, QByteArray> porNome;
    // Keys are upper-cased before they are matched against each cache entry's Principal name.
    for (const auto &t : tabelas.Tabelas)
        porNome.insert(t.first.toUpper(), t.second);

    // The staging load and the refresh share one transaction: the refresh
    // commits it, or rolls everything back.
    const bool propria = !c.InTransaction();
    // A transaction the caller already opened is joined and left for the caller to end; only one
    // begun here is committed or rolled back here.
    if (propria)
        c.BeginTrans();
    try {
        for (const TTabelaCache &t : TabelasCache()) {
            const auto it = porNome.constFind(t.Principal);
            // Tables with no packet, or with no staging table, are skipped, so their staging
            // tables keep their rows.
            if (it == porNome.constEnd() || !TabelaExiste(c, t.Temporaria))
                continue;
            carregaTemporaria(c, t, it.value());
        }
    } catch (...) {
        if (propria && c.InTransaction())
            c.RollbackTrans();
        throw;
    }
    // AtualizaDB runs after every staging load and inside the same transaction; an error result
    // rolls everything back.
    const TServerResult r = AtualizaDB(QString());
    if (r.IsError()) {
        if (propria && c.InTransaction())
            c.RollbackTrans();
        throw EDatabaseError(r.ErrorText());
    }
    if (propria && c.InTransaction())
        c.CommitTrans();
    // The refresh result's value, read as a bool, is returned after the commit.
    return r.AsValue().toBool();
}

bool ChamaExportaDados(TClientDataSet &parametros, bool boEstrutura, bool boServidor)
{
    if (!parametros.Active() || parametros.IsEmpty())
        throw Exception(QStringLiteral("Nenhum caixa informado para a importação de tabelas."));
    // Each parameter row is applied on its own: a failure throws and stops the later rows, while
    // the earlier rows stay applied.
    for (parametros.First(); !parametros.Eof(); parametros.Next()) {
        const QString filial = parametros.FieldByName(QStringLiteral("CDFILIAL")).AsString();
        const QString caixa = parametros.FieldByName(QStringLiteral("CDCAIXA")).AsString();
        TTabelasExportadas tabelas;
        if (boServidor) {
            // A server fetch connects on demand, so the caller need not run CriaBaixaDados first.
            if (!dtmBaixaDados || !dtmBaixaDados->netExpDados.Connected())
                CriaBaixaDados(boEstrutura, false);
            UpdateProgress(nullptr, QStringLiteral("Recebendo tabelas do servidor..."), 0, 0, false);
            tabelas = TTabelasExportadas::FromResult(
                dtmBaixaDados->netExpDados.Call(QStringLiteral("getExportaTabelas"), {filial, caixa}));
        } else {
            // In file mode every row reads the same folder; the row's branch and till appear only
            // in the log line.
            tabelas = TTabelasExportadas::LePasta(DirTabelasZov());
            if (tabelas.Tabelas.isEmpty())
                throw Exception(QStringLiteral("Nenhuma tabela encontrada em %1.").arg(DirTabelasZov()));
        }
        UpdateProgress(nullptr, QStringLiteral("Atualizando tabelas locais..."), 0, 0, false);
        AplicaTabelas(tabelas, boEstrutura);
        GravaLog(QStringLiteral("AtuTabelas"),
                 QStringLiteral("Tabelas do caixa %1/%2 importadas (%3).")
                     .arg(filial, caixa, boServidor ? QStringLiteral("servidor") : QStringLiteral("arquivo")));
    }
    // Reached only when every row succeeded; an exception leaves the extracted files in place.
    if (!boServidor) {
        // The extracted members were used by every till of the call: they go
        // now (the archive stays until the caller has seen the import through).
        const QDir dir(DirTabelasZov());
        for (const QString &f : dir.entryList({QStringLiteral("*.cds")}, QDir::Files))
            QFile::remove(dir.filePath(f));
    }
    UpdateProgress(nullptr, QString(), 0, 0, true);
    return true;
}

bool ChamaRestArquivo(const QString &filial, const QString &caixa)
{
    const QString pasta = DirTabelasZov();
    const QString caminho = pasta + NomeArquivoTabelas(filial, caixa);
    if (!QFile::exists(caminho))
        return false;
    QuaZip zip(caminho);
    if (!zip.open(QuaZip::mdUnzip))
        return false;
    bool ok = true;
    // The loop stops at the first failure; members written before it stay in the folder.
    for (bool mais = zip.goToFirstFile(); mais && ok; mais = zip.goToNextFile()) {
        const QString nome = zip.getCurrentFileName();
        // Plain ".cds" names only: nothing may land outside the folder.
        if (nome.isEmpty() || nome.contains(QLatin1Char('/')) || nome.contains(QLatin1Char('\\')) ||
            nome.contains(QLatin1String("..")) || !nome.endsWith(QLatin1String(".cds"), Qt::CaseInsensitive))
            continue;
        QuaZipFile f(&zip);
        if (!f.open(QIODevice::ReadOnly)) {
            ok = false;
            break;
        }
        // A member larger than kMaxMembro stops the extraction with false.
        if (f.size() > kMaxMembro) {
            ok = false;
            break;
        }
        const QByteArray dados = f.readAll();
        f.close();
        // The error state is read after close, once the whole member has been read.
        if (f.getZipError() != 0) {
            ok = false;
            break;
        }
        // Each member is written under its own name in the staging folder, replacing any file of
        // that name.
        QFile out(pasta + nome);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(dados) != dados.size())
            ok = false;
    }
    zip.close();
    // An error from closing the archive also makes the result false.
    return ok && zip.getZipError() == 0;
}

void UpdateProgress(QWidget *form, const QString &texto, int, int, bool close)
{
    // close clears the kept text, whatever texto holds.
    g_progresso = close ? QString() : texto;
    // Only a form with a child QLabel named "lblProgresso" shows the text; otherwise the text is
    // only kept.
    if (form)
        if (QLabel *l = form->findChild<QLabel *>(QStringLiteral("lblProgresso")))
            l->setText(g_progresso);
}

QString UltimoProgresso()
{
    return g_progresso;
}
