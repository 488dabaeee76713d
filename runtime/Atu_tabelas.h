// Table import of a "LOCAL" till: the store's master tables come from the
// store server (remote module "ZKQ.rdmExpDados", operation
// "getExportaTabelas") or from an update archive staged in
// "\Dados\Tabelas_Zov\", are written into the staging tables and moved into
// the live tables by the refresh, all in one transaction.
//
// The same unit makes the store's side of it: the export of the tables and
// the update archive.
#pragma once

#include "platform/ServerResult.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <memory>

class QWidget;
class TADOConnection;
class TClientDataSet;
class TNetConnection;

// What the store hands a till: the structure and constraints packets of the
// tables (see Dbgeralzov) and one data packet per table of the refresh list.
struct TTabelasExportadas
{
    QByteArray Estrutura;
    QByteArray Restricoes;
    QList<QPair<QString, QByteArray>> Tabelas;  // target table name, rows

    // On the wire: [estrutura, restrições, [[nome, linhas], ...]].
    TServerResult ToResult() const;
    static TTabelasExportadas FromResult(const TServerResult &result);  // raises on a bad shape

    // Update archive: members "struct.cds", "constraints.cds" and
    // "<TABLE>.cds". Raises on failure.
    void GravaZip(const QString &zipPath) const;
    // The members of an extracted archive found in a folder (any case).
    static TTabelasExportadas LePasta(const QString &pasta);
};

// The store's side: every table of the refresh list that the database holds.
TTabelasExportadas ExportaTabelas(TADOConnection &loja);

// Folder of staged update archives (DsDirCad() + "Dados/Tabelas_Zov/") and
// the archive name of a till: "<branch>_<till>_Zov_Tabelas.zip".
QString DirTabelasZov();
QString NomeArquivoTabelas(const QString &filial, const QString &caixa);
// True for names of exactly that form (4 characters, "_", 3 characters,
// "_Zov_Tabelas.zip", letters matched regardless of case); fills branch and till.
bool ValidaNomeArquivoTabelas(const QString &nome, QString *filial = nullptr, QString *caixa = nullptr);

// The table-download module: its parameter set (CDFILIAL, CDCAIXA, NMCAIXA,
// CDLOJA, DSSTRINGCON, IDIMPCAIXA, SERVIDOR) and the store connection.
class TdtmBaixaDados
{
public:
    TdtmBaixaDados();
    ~TdtmBaixaDados();

    TClientDataSet &cdsParametros;
    TNetConnection &netExpDados;
    bool boEstrutura = true;

private:
    std::unique_ptr<TClientDataSet> m_parametros;
    std::unique_ptr<TNetConnection> m_net;
};
extern TdtmBaixaDados *dtmBaixaDados;
// Frees dtmBaixaDados (and sets it to null).
void LiberaBaixaDados();

// Prepares a download: creates dtmBaixaDados when missing and, unless the
// tables come from an archive, connects to the store server (address from the
// settings). boEstrutura: the store's table structure is applied too. Raises
// ENetError when the server can't be reached.
bool CriaBaixaDados(bool boEstrutura, bool boArquivo);

// Loads the tables for every row of the parameter set: from the store server
// (boServidor) or from the staged files of the row's branch and till. True
// when the tables were loaded into the local base. Raises with the reason
// when they were not (the local base is then as it was).
bool ChamaExportaDados(TClientDataSet &parametros, bool boEstrutura, bool boServidor);

// Writes the tables into the staging tables and refreshes the live ones, in
// one transaction on rdmPrincipal's connection. Raises on failure, after the
// rollback. True when anything changed.
bool AplicaTabelas(const TTabelasExportadas &tabelas, bool boEstrutura);

// Extracts the staged archive of the branch and till into the staging folder.
// False when it is missing or unreadable. Only plain member names are taken.
bool ChamaRestArquivo(const QString &filial, const QString &caixa);

// Progress text of a long import: kept (UltimoProgresso) and shown on the
// form's status line when it has one. close ends the display.
void UpdateProgress(QWidget *form, const QString &texto, int posicao, int total, bool close);
QString UltimoProgresso();
