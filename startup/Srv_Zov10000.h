// The main server module: owns the live database connection that every other
// server module borrows for the length of a call.
#pragma once

#include "platform/ServerModule.h"

class TrdmPrincipal : public TServerModule
{
public:
    // Opens adcPrincipal (TryConnect); throws when the database can't be reached.
    TrdmPrincipal();
    ~TrdmPrincipal() override;  // disconnects

    TADOConnection &adcPrincipal;

    // Operations of the till's own module (exported below).
    TServerResult GravaLogAcesso(const QString &filial, const QString &caixa, const QString &operacao,
                                 const QString &operador, const QString &nmOperador,
                                 const QString &responsavel, const QString &motivo,
                                 const QString &livre);  // lets database errors out
    TServerResult getBuscaProcess();
    TServerResult getBuscaCaixaVen(const QString &filial, const QString &caixa);
    TServerResult VerificaVendas(const QString &filial, const QString &caixa);
    TServerResult VerificaBaseVazia();
    TServerResult aplicaProcedures();
    TServerResult getVersion(const QString &pedido);
};

// Lives from the main window's creation to its closing.
extern TrdmPrincipal *rdmPrincipal;

// Creates rdmPrincipal when it doesn't exist; frees it.
void CriaRdmPrincipal();
void LiberaRdmPrincipal();

class TParameters;

// Exported functions of the main module. GravaLogAcesso, getBuscaProcess and
// aplicaProcedures run on a fresh instance lent the live connection; the
// others work on rdmPrincipal itself.
namespace Srv_Zov10000 {

// One LOGOPERZOV row; the responsible operator falls back to the till
// operator when the code is empty or unknown. Database errors reach the caller.
TServerResult GravaLogAcesso(const QString &filial, const QString &caixa, const QString &operacao,
                             const QString &operador, const QString &nmOperador,
                             const QString &responsavel, const QString &motivo, const QString &livre);
// Packet with one row, CONTAB: the number of tables of the database.
TServerResult getBuscaProcess();
// The till and the tills whose codes its DSCAIXAVEN names, by CDCAIXA.
TServerResult getBuscaCaixaVen(const QString &filial, const QString &caixa);
// Closed shifts and Z reductions of the till not yet sent to the store server.
TServerResult VerificaVendas(const QString &filial, const QString &caixa);
// Value true when the database has its tables (CAIXA among them), false when
// it has none yet; an error when the database can't be asked.
TServerResult VerificaBaseVazia();
// Installs the stored procedures the till relies on; value true, or an error
// naming the procedure that failed.
TServerResult aplicaProcedures();
// The program-update answer: empty, there is never anything to update.
TServerResult getVersion(const QString &pedido);

// The procedures themselves, on the caller's connection and transaction.
void AtualizaSaldoCons(TADOConnection &connection, TParameters &params);
void AtualizaSaldoConsFkb(TADOConnection &connection, TParameters &params);

}  // namespace Srv_Zov10000
