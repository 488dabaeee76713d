/*
 * Decides whether the logged operator may use a function, applies the password-age rules after a
 * login, and checks the operator password typed for a waiter. Access flags are single characters
 * of stDSSENHACAIXA, one per function; "C" hands the decision to the supervisor check of
 * ServicosInicio. The password change and today's date go through the shared ServicosAcesso()
 * instance, so tests can replace them and RestauraServicosAcesso puts the defaults back. Server
 * packets are read into the main window's data sets when frmPrincipal exists, otherwise into sets
 * owned by the call.
 */
#include "startup/Cli_Rev10000_Acesso.h"

#include "common/Cli_rev00003.h"
#include "common/Gpe00005.h"
#include "platform/ClientDataSet.h"
#include "platform/Exceptions.h"
#include "platform/Log.h"
#include "runtime/Consiste.h"
#include "runtime/Criptografa.h"
#include "startup/Cli_Rev10000.h"
#include "startup/Srv_Zov00001.h"

#include <QDateTime>
#include <memory>

namespace {

QString S(const char *t) { return QString::fromUtf8(t); }
const QString kUnidade = S("Cli_Rev10000");

// Built once, on first use, and shared by every later call.
const TMessages &Catalogo()
{
    static const TMessages msg("Cli_Rev10000_Acesso");
    return msg;
}

void Info(const QString &texto)
{
    Mensagem(texto, QString(), S("N"), S("N"), tpInformacao, QString(), stIdEsquema);
}

// Reads a packet into the main window's data set when there is one, or into
// a set of the call.
TClientDataSet *Destino(TClientDataSet *daJanela, std::unique_ptr<TClientDataSet> &local)
{
    if (daJanela)
        return daJanela;
    // The caller's `local` owns this fallback set, so it must stay in scope for as long as the
    // returned pointer is used.
    local = std::make_unique<TClientDataSet>();
    return local.get();
}

}  // namespace

TServicosAcesso::TServicosAcesso()
{
    // Returning false makes every path of ControleSenha that needs a change refuse the operator.
    AlteraSenha = [](const QString &operador) {
        // The password-change dialog lives in its own unit; until it is there
        // the change cannot be made.
        GravaLog(S("LogAcesso"), S("Troca de senha não disponível nesta versão (operador %1)").arg(operador));
        return false;
    };
    Hoje = [] { return QDate::currentDate(); };
}

TServicosAcesso &ServicosAcesso()
{
    static TServicosAcesso s;
    return s;
}

void RestauraServicosAcesso()
{
    ServicosAcesso() = TServicosAcesso();
}

QString ControleAcess(int funcao)
{
    // Positions count from 1: function 3 reads the character at index 2. Zero, negative or
    // past-the-end positions give "N".
    if (funcao < 1 || funcao > stDSSENHACAIXA.size())
        return S("N");
    const QString flag = stDSSENHACAIXA.mid(funcao - 1, 1).trimmed();
    // A blank character trims to empty and counts as "N".
    return flag.isEmpty() ? S("N") : flag;
}

bool VerificaAcesso(int funcao)
{
    // Cleared on every call, before the flag is read, so no value from an earlier check remains.
    stCdOpeResp.clear();
    const QString flag = funcao == 99 ? S("C") : ControleAcess(funcao);
    if (flag == QLatin1String("S"))
        return true;
    if (flag == QLatin1String("C"))
        return ServicosInicio().CriaVerifOper(stImgFundo, QString::number(funcao), S("S"));
    return false;
}

bool ControleSenha(const QString &operador)
{
    // The rules apply only when both parameters are "S".
    if (Rev_IDUTCTRLSEN != QLatin1String("S") || Rev_IDUTCTRSENOP != QLatin1String("S"))
        return true;

    // This adjusted code is used for both server calls and for the password change.
    const QString codigo = Ajusta(operador, 12);
    std::unique_ptr<TClientDataSet> local;
    TClientDataSet *cds = Destino(frmPrincipal ? frmPrincipal->cdsOperador : nullptr, local);
    const TServerResult r = MensagemMetodo(Srv_Zov00001::getValOperador(codigo, stFilialLogin), true, 0,
                                           S("getValOperador"), kUnidade, codigo + S("-") + stFilialLogin,
                                           stIdEsquema);
    cds->SetData(r.AsPacket());
    cds->First();
    if (cds->IsEmpty())
        return true;  // nothing to rule on; stage 0 already refused unknown codes

    TServicosAcesso &sv = ServicosAcesso();
    // Status "B" forces a change; only after it succeeds is the change recorded with
    // setAlteraAcesso, whose result is not checked.
    if (cds->FieldByName(S("IDSTATUSENHA")).AsString() == QLatin1String("B")) {
        Info(Catalogo().Msg(S("Prim_Login")));
        if (!sv.AlteraSenha(codigo))
            return false;
        MensagemMetodo(Srv_Zov00001::setAlteraAcesso(codigo, QDateTime::currentDateTime()), true, 0,
                       S("setAlteraAcesso"), kUnidade, codigo, stIdEsquema);
        return true;
    }

    const QDateTime ultima = cds->FieldByName(S("DTULTATUSENH")).AsDateTime();
    // Without a valid date of the last change there is no expiry to enforce.
    if (cds->FieldByName(S("DTULTATUSENH")).IsNull() || !ultima.isValid())
        return true;
    const QDate alterada = ultima.date();
    const QDate hoje = sv.Hoje();
    // Example: changed on day D, 30 days to expire, 5 of warning: expira is D+30. Before D+25 the
    // operator goes on; from D+25 dias runs 5 down to 0 and they are asked; from D+31 dias is
    // negative and the change is forced.
    const QDate expira = alterada.addDays(Rev_NRDIASEXPSEN);
    if (hoje < expira.addDays(-Rev_NRDIASAVISO)) {
        if (hoje < expira)
            return true;
        // A negative warning period can leave an expired password here: it
        // must still be changed before the operator goes on.
        Info(Catalogo().Msg(S("Senha_Expirou")));
        return sv.AlteraSenha(codigo);
    }
    const qint64 dias = hoje.daysTo(expira);
    if (dias < 0) {
        Info(Catalogo().Msg(S("Senha_Exp_Altera")));
        return sv.AlteraSenha(codigo);
    }
    // Only more than one day takes the plural text; 1 and 0 use "Aviso_Expira1". The number
    // replaces "%S".
    QString pergunta = Catalogo().Msg(dias > 1 ? S("Aviso_Expira") : S("Aviso_Expira1"));
    pergunta.replace(S("%S"), QString::number(dias));
    // Declining the offer lets the operator go on with the old password.
    if (!Mensagem(pergunta, QString(), S("N"), S("S"), tpPergunta, QString(), stIdEsquema))
        return true;
    return sv.AlteraSenha(codigo);
}

bool ControleSenhOper(const QString &, const QString &garcom)
{
    // The check runs only when StIdUtlSenhaOPER is "S".
    if (StIdUtlSenhaOPER != QLatin1String("S"))
        return true;

    std::unique_ptr<TClientDataSet> localGarcom, localOper;
    TClientDataSet *garcons = Destino(frmPrincipal ? frmPrincipal->cdsComMesaGarcom : nullptr, localGarcom);
    TClientDataSet *operadores = Destino(frmPrincipal ? frmPrincipal->cdsComMesaOper : nullptr, localOper);
    garcons->SetData(MensagemMetodo(Srv_Zov00001::getGarcom(garcom), true, 0, S("getGarcom"), kUnidade, S("T"),
                                    stIdEsquema)
                         .AsPacket());
    operadores->SetData(
        MensagemMetodo(Srv_Zov00001::getOperador(), true, 0, S("getOperador"), kUnidade, QString(), stIdEsquema)
            .AsPacket());
    garcons->First();
    // An unknown waiter still gets a keypad captioned with the code as typed.
    const QString caption = garcons->IsEmpty() ? garcom
                                               : garcons->FieldByName(S("CDVENDEDOR")).AsString() + S(" - ") +
                                                     garcons->FieldByName(S("NMFANVEN")).AsString();
    QString senha;
    // Cancelling the keypad calls Abort() instead of returning false.
    if (!TecladoNumerico(senha, caption, Catalogo().Msg(S("Inf_Oper")), Catalogo().Msg(S("Oper_Deve")), 10, false,
                         false, true, QString()))
        Abort();
    // The typed password must match that of the operator linked to the waiter. An unknown waiter,
    // a waiter with no operator, or an operator missing from the list all end in the error below.
    const QString operador = garcons->IsEmpty() ? QString() : garcons->FieldByName(S("CDOPERADOR")).AsString();
    if (!operador.isEmpty() && operadores->Locate(S("CDOPERADOR"), operador) &&
        SenhaOK(senha, operadores->FieldByName(S("CDSENHOPER")).AsString()))
        return true;
    Mensagem(Catalogo().Msg(S("SENHA_INC")), QString(), S("N"), S("N"), tpErro, QString(), stIdEsquema);
    return false;
}
