// Processing mode of the till ("SERVIDOR": it works on the store's database;
// "LOCAL": on a copy of the store's tables), the import of those tables from
// the store server or from an update archive, the date of the last import,
// and the check for closed shifts not yet sent to the store.
//
// Functions of the main window's unit, kept apart; they read the session's
// globals of Cli_Rev10000 (stFilialLogin, stCaixaAber, stIdEsquema ...).
#pragma once

#include "platform/ServerResult.h"

#include <QDate>
#include <QString>
#include <functional>

class QWidget;

namespace ImportaTabelas {

// The services these functions reach in other units; tests stand in for them.
struct TServicos
{
    TServicos();  // the defaults

    std::function<TServerResult()> getBuscaProcess;  // packet with CONTAB
    // Closed shifts and Z reductions not yet sent (packet; empty when none).
    std::function<TServerResult(const QString &filial, const QString &caixa)> VerificaVendas;
    // The open-file dialog; an empty text when cancelled.
    std::function<QString(QWidget *owner, const QString &titulo, const QString &filtro)> EscolheArquivo;
    std::function<bool()> aplicaProcedures;
    // Off-line program update after an any-till archive; true when it started.
    std::function<bool(const QString &filial, const QString &caixa)> AtualizaBPL;
    // The export of the till's sales (maintenance menu).
    std::function<void()> ChamaJUP;
    std::function<QDate()> Hoje;
};
TServicos &Servicos();
void RestauraServicos();

// Number of tables of the user's schema in the live database, as a packet with
// the field CONTAB (errors give the error result).
TServerResult ContaTabelas();

// "SERVIDOR" when the database holds 500 or more tables, "LOCAL" otherwise or
// when the count fails (the error is shown).
QString BuscaTipoProcessamento();

// True when an import from the store server is due today. The date of the last
// import lives in the web client key, value "LOGZOV"; a missing or unreadable
// value is (re)written with today's date.
bool PrimeiraImportacao();
// Records today as the date of the last import.
void GravaUltimaImportacao();

// Imports the store's tables from the store server for the logged branch and
// till. True when they were imported. A failure is shown with "ERRO_CONEX"
// and the till goes on with the data it has.
bool ImportaDadosServidor(const QString &nomeCaixa, const QString &loja, bool flag, QWidget *owner);

// Imports the tables from an update archive chosen by the operator. The name
// must be "<branch>_<till>_Zov_Tabelas.zip": the logged till's own name, or
// (qualquerCaixa) any name of that form, which then gives branch and till.
// True when the data were imported.
bool ImpArqTabelas(const QString &nomeCaixa, const QString &loja, const QString &conexao, bool qualquerCaixa);

// Mode "S": tells the operator and exports the pending sales; "O": asks
// first; anything else does nothing. Nothing happens when nothing is pending.
void VerificaExpVendas(const QString &modo);

}  // namespace ImportaTabelas
