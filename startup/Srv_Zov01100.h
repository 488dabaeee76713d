// Supervisor look-up: who may confirm a guarded function for the till.
// A supervisor is an operator in a group authorised "SZOV".
#pragma once

#include "platform/ServerModule.h"

#include <QString>

class TrdmVerificaSenha : public TServerModule
{
public:
    TrdmVerificaSenha();
    TADOConnection &adcVerifSenha;

    // One row per authorised group of each matching supervisor (an empty code
    // lists every supervisor): CDOPERADOR, NMOPERADOR, CDSENHOPER,
    // HABILITADO ("S" linked to the branch), IDOPERATIVO, DSSENHACAIXA,
    // IDSTATUSENHA, DTULTATUSENH.
    TServerResult getValSupervisor(const QString &operador, const QString &filial);
    TServerResult getOperSenha(const QString &operador);
};

namespace Srv_Zov01100 {
TServerResult getValSupervisor(const QString &operador, const QString &filial);
TServerResult getOperSenha(const QString &operador);
}  // namespace Srv_Zov01100
