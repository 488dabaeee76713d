// Login server module: operators, groups and rights, the till's shift, the
// data sets a session loads, and the password rules.
//
// Screens call the functions of namespace Srv_Zov00001; each lends the live
// connection to a fresh TrdmLogin for the length of the call. Every result is
// a data packet, a value, empty for success, or an error result.
#pragma once

#include "platform/ServerModule.h"

#include <QString>
#include <QStringList>

class QDateTime;

class TrdmLogin : public TServerModule
{
public:
    TrdmLogin();
    TADOConnection &adcLogin;

    // Operator, groups and rights.
    TServerResult getValOperador(const QString &operador, const QString &filial);
    TServerResult getValGrupoOperador(const QString &operador);  // "OK", "OPE_SEMGRUPO", "OPE_NEXISTE"
    TServerResult getControleAcess(const QString &operador);
    TServerResult getOperador();
    TServerResult getFiliOper(const QString &filial);
    TServerResult getGarcom(const QString &garcom);  // "T": every waiter
    TServerResult getValFilial(const QString &filial, const QString &ignorado);
    TServerResult getEndFilial(const QString &filial);
    TServerResult getvalLoja(const QString &loja, const QString &filial, const QString &ignorado);
    TServerResult getValCaixa(const QString &filial, const QString &loja, const QString &caixa);

    // Till opening and shifts. Moments travel as text in the local format.
    TServerResult setAbreCaixa(const QString &filial, const QString &caixa, const QString &abertura,
                               const QString &operador, const QString &coo, const QString &gnf,
                               const QString &serie, double valor, const QString &tipoRece,
                               const QString &nrEcf, const QString &tag);
    TServerResult setGravaTurCaixa(const QString &filial, const QString &caixa,
                                   const QString &abertura, const QString &operador);
    TServerResult getValidaAbertura(const QString &filial, const QString &caixa);
    TServerResult getValAbertura(const QString &filial, const QString &caixa, const QString &ignorado);
    TServerResult getCxString(const QString &filial, const QString &caixa, const QString &ignorado);
    TServerResult getPrxMovCaixa(const QString &filial, const QString &caixa,
                                 const QString &abertura, const QString &tag);
    TServerResult getDatRedzNCad(const QString &filial, const QString &caixa);
    TServerResult getDadosUltRedZ(const QString &filial, const QString &caixa);  // "CRZ@CRO"

    // Session loaders.
    TServerResult getParLocal(const QString &filial, const QString &caixa, const QString &ignorado);
    TServerResult getConfTipoRece(const QString &filial, const QString &nrConfTela, const QString &ignorado);
    TServerResult getEmpresa(const QString &filial);
    TServerResult getCliente(const QString &filial);
    TServerResult getParaVend(const QString &filial);
    TServerResult getParamGeral();
    TServerResult getParamSenha();
    TServerResult getFundoTela(const QString &filial, const QString &nrConfTela);
    TServerResult getProdServtCon(const QString &filial, const QString &caixa);
    TServerResult getProdServ(const QString &filial, const QString &caixa);
    TServerResult getComandaZov(const QString &filial, const QString &loja);
    TServerResult getConfigProd(const QString &filial, const QString &nrConfTela, const QString &ignorado);
    TServerResult getConfigGrupo(const QString &filial, const QString &nrConfTela, const QString &ignorado);
    TServerResult getRetPagGrupos(const QString &filial, const QString &nrConfTela);
    TServerResult getRetPagProdutos(const QString &filial, const QString &nrConfTela);
    TServerResult getProdutos(const QString &filial, const QString &ignorado);
    TServerResult getProdLoja(const QString &filial, const QString &ignorado);
    TServerResult getAliqSistema(const QString &filial, const QString &ignorado);
    TServerResult getProdCombinado(const QString &filial);
    TServerResult getMenuCombinado(const QString &filial, const QString &nrConfTela);
    TServerResult getFamiliaSaldo(const QString &filial);
    TServerResult getValidaTipoRece(const QString &idTipoRece, const QString &ignorado);
    // Writes the consumer cache "Dados\Cadastros\Cad_Consumidor" under pasta.
    TServerResult setConsumidor(const QString &filial, const QString &pasta);

    // Passwords and access records. Passwords arrive scrambled (CriptoPlus),
    // except the candidate of getControleSenha, which is only ever tested
    // against stored forms with SenhaOK.
    TServerResult getControlSenha(const QString &operador);
    TServerResult getControleSenhaGrupoPrincipal(const QString &operador);  // "S" / "N"
    TServerResult getControleSenha(const QString &operador, const QString &novaSenha);  // array of 5
    TServerResult setSenhaOperador(const QString &operador, const QString &novaSenha,
                                   const QString &senhaAnterior, const QDateTime &dtHistorico,
                                   const QDateTime &dtOperador);
    TServerResult setBloqueiaSenha(const QString &operador);
    TServerResult setAlteraAcesso(const QString &operador, const QDateTime &momento);
    TServerResult setLogAcesso(const QString &operador);

private:
    struct TParamProduto
    {
        bool modelo = false;   // PARAVEND.IDUTILMODPROD = "S"
        QString grupo;         // PDV group, only when it names a GRUPPROD row
        QString segmento;      // FILIAL.CDSEGMER
    };
    TParamProduto LeParamProduto(const QString &filial);
    QString FlagGrupoPrincipal(const QString &operador);
};

namespace Srv_Zov00001 {

// The rights of several groups merged position by position: "S" over "C"
// over anything else ("N"). The result is as long as the longest string; a
// string too short for a position gives nothing there.
QString MesclaDireitos(const QStringList &direitos);

// The password picture: characters before the first "[" give the minimum
// length; "[Mn]" at least n capital letters, "[Nn]" at least n digits.
struct TPictSenha
{
    int letras = 0;
    int digitos = 0;
    int tamanho = 0;
};
TPictSenha LePictSenha(const QString &picture);
// "OK", "ERRO_TAMANHO" or "ERRO" for a candidate against a picture.
QString VerificaPictSenha(const TPictSenha &pict, const QString &senha);

TServerResult getValOperador(const QString &operador, const QString &filial);
TServerResult getValGrupoOperador(const QString &operador);
TServerResult getControleAcess(const QString &operador);
TServerResult getOperador();
TServerResult getFiliOper(const QString &filial);
TServerResult getGarcom(const QString &garcom);
TServerResult getValFilial(const QString &filial, const QString &ignorado = {});
TServerResult getEndFilial(const QString &filial);
TServerResult getvalLoja(const QString &loja, const QString &filial, const QString &ignorado = {});
TServerResult getValCaixa(const QString &filial, const QString &loja, const QString &caixa);

TServerResult setAbreCaixa(const QString &filial, const QString &caixa, const QString &abertura,
                           const QString &operador, const QString &coo, const QString &gnf,
                           const QString &serie, double valor, const QString &tipoRece,
                           const QString &nrEcf, const QString &tag = {});
TServerResult setGravaTurCaixa(const QString &filial, const QString &caixa, const QString &abertura,
                               const QString &operador);
TServerResult getValidaAbertura(const QString &filial, const QString &caixa);
TServerResult getValAbertura(const QString &filial, const QString &caixa, const QString &ignorado = {});
TServerResult getCxString(const QString &filial, const QString &caixa, const QString &ignorado = {});
TServerResult getPrxMovCaixa(const QString &filial, const QString &caixa, const QString &abertura,
                             const QString &tag = {});
TServerResult getDatRedzNCad(const QString &filial, const QString &caixa);
TServerResult getDadosUltRedZ(const QString &filial, const QString &caixa);

TServerResult getParLocal(const QString &filial, const QString &caixa, const QString &ignorado = {});
TServerResult getConfTipoRece(const QString &filial, const QString &nrConfTela, const QString &ignorado = {});
TServerResult getEmpresa(const QString &filial);
TServerResult getCliente(const QString &filial);
TServerResult getParaVend(const QString &filial);
TServerResult getParamGeral();
TServerResult getParamSenha();
TServerResult getFundoTela(const QString &filial, const QString &nrConfTela);
TServerResult getProdServtCon(const QString &filial, const QString &caixa);
TServerResult getProdServ(const QString &filial, const QString &caixa);
TServerResult getComandaZov(const QString &filial, const QString &loja);
TServerResult getConfigProd(const QString &filial, const QString &nrConfTela, const QString &ignorado = {});
TServerResult getConfigGrupo(const QString &filial, const QString &nrConfTela, const QString &ignorado = {});
TServerResult getRetPagGrupos(const QString &filial, const QString &nrConfTela);
TServerResult getRetPagProdutos(const QString &filial, const QString &nrConfTela);
TServerResult getProdutos(const QString &filial, const QString &ignorado = {});
TServerResult getProdLoja(const QString &filial, const QString &ignorado = {});
TServerResult getAliqSistema(const QString &filial, const QString &ignorado = {});
TServerResult getProdCombinado(const QString &filial);
TServerResult getMenuCombinado(const QString &filial, const QString &nrConfTela);
TServerResult getFamiliaSaldo(const QString &filial);
TServerResult getValidaTipoRece(const QString &idTipoRece, const QString &ignorado = {});
TServerResult setConsumidor(const QString &filial, const QString &pasta);

TServerResult getControlSenha(const QString &operador);
TServerResult getControleSenhaGrupoPrincipal(const QString &operador);
TServerResult getControleSenha(const QString &operador, const QString &novaSenha);
TServerResult setSenhaOperador(const QString &operador, const QString &novaSenha,
                               const QString &senhaAnterior, const QDateTime &dtHistorico,
                               const QDateTime &dtOperador);
TServerResult setBloqueiaSenha(const QString &operador);
TServerResult setAlteraAcesso(const QString &operador, const QDateTime &momento);
TServerResult setLogAcesso(const QString &operador);

}  // namespace Srv_Zov00001
