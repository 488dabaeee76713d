/*
 * Starts the till program and holds the global state that its other units read after login. The
 * main window's first activation runs the start-up sequence: processing mode, an optional table
 * import when there is no store server, local structure and translation updates, password rules,
 * login, copying the login row into globals, cancelling a pending card transaction, closing a
 * shift left from a previous day, and opening the first sale screen. Each outside step goes
 * through a table of replaceable function objects (TServicosInicio, TServicosAcesso,
 * ImportaTabelas::TServicos), each held in a function-local static and put back to its defaults by
 * its Restaura function. Helpers for the progress lines and the wait animation, access-right and
 * password-expiry checks, and the import of table archives complete the file.
 */
#include "startup/Cli_Rev10000.h"

#include "common/Cli_rev00003.h"
#include "common/Cli_rev00010.h"
#include "common/Gpe00005.h"
#include "platform/Application.h"
#include "platform/ClientDataSet.h"
#include "platform/Database.h"
#include "platform/Exceptions.h"
#include "platform/Formatting.h"
#include "platform/HostName.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "platform/WinServices.h"
#include "runtime/Atu_tabelas.h"
#include "runtime/Consiste.h"
#include "runtime/Criptografa.h"
#include "runtime/Dbgeralzov.h"
#include "runtime/Messagesgerais.h"
#include "runtime/NetConnection.h"
#include "runtime/Trad_utl.h"
#include "startup/Cli_Rev00001.h"
#include "startup/Cli_Rev00501.h"
#include "startup/Placeholders.h"
#include "startup/Srv_Zov00001.h"
#include "startup/Srv_Zov10000.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <memory>

// ---------------------------------------------------------------------------
// Globals

TfrmPrincipal *frmPrincipal = nullptr;
// Set once CriaPrincipal has built the main window and cleared when it closes; while it is set,
// CriaPrincipal reuses the existing window instead of building another.
bool boIdCriadoRev = false;
// CriaPrincipal's return value; every exit path in this file sets it to false.
bool boRetorno = false;
// Set when another copy of this edition already holds the instance lock; FormActivate then only
// asks the window to close.
bool boFechaSistema = false;
bool Rev_boSistemaGardolimex = false;
QString Rev_stNomeSistema;
bool boUtilizaImpFis = false;
bool boExisteIpServer = false;
bool boImpRegVenda = false;
QString stStringConexZov;
bool boUpdateMSDECache = false;
QString stCdOpeResp;
QStringList stlCuponsTEF;
// The six screen colours that CorTela fills from the chosen scheme, in the order of the scheme's
// table.
TColor inCor1 = 0, inCor2 = 0, inCor3 = 0, inCor4 = 0, inCor5 = 0, incor6 = 0;
QWidget *frmProgress = nullptr;
// The x position of the second progress label before CreateProgress moved it; -1 means nothing has
// been saved yet.
int inLeftMsg2 = -1;

QString stSistemaPrin, stIDAUTOIMPVEN, stIDAUTOIMPTAB;
// One flag character per guarded function, read by ControleAcess at position number minus one.
QString stDSSENHACAIXA, Rev_IDUTCTRSENOP;
QString stIdTipoImpNF1, stCdPortImpNF1, stIdVendImpNF1, stIdTipoImpNF2, stCdPortImpNF2, stIdVendImpNF2;
QString stSupervisor, stNmSupervisor, stUltOpera, stcartao;
bool boErroImpressora = false, boErroEcfErrado = false, boGetArqDll = false, boAtualizaOffLine = false,
     boUtilizaMesa = false;
QString stProcessamento, stIPServer;
// Port of the store server taken from the registry; 0 when no server is configured.
int InPort = 0;

// Password rules copied from the first row of cdsParamSenha at start-up; they stay 0 or empty when
// that set has no row.
int Rev_NRDIASEXPSEN = 0, Rev_NRDIASAVISO = 0, Rev_NRALTSENHREP = 0, Rev_NRERROSENHA = 0;
QString Rev_CDPICTSENHA, Rev_IDUTCTRLSEN;

QString stFilialLogin, stNomeFilialLogin, stLojaAber, stNmLojaAber, stCaixaAber, stNmCaixaAber;
QString stOperadorLogin, stNmOperador;
QDateTime dtAberCaixa;
QString stCdCliente, stNrConfTela, stCdFiliConfTe, stIdEsquema, stIdTipoCaixa, stIdTpTelaVe;
QString stIdPerTrocaOp, StIdUtlSenhaOPER, stIdComisVenda;
double doVrComisVenda = 0;
QString stIdComandaVen, stNrMesaPadrao, stIdUtiVendPad, stCdVendPadrao, stInfGarcom;
QString stIdCouverArt, stCdProdCouver, stIdConsumaMin, stCdProdConsum, stCdProdConsFem;
double Rev_doPrecoConsumaMasc = 0, Rev_doPrecoConsumaFemi = 0, Rev_doPrecoCouvert = 0;
QString stIdLugarMesa, stNrMinSemCons, stIdObsCan, stIdComandaAut, stIDBloqComParc, stIdOrdemImpObs;
QString stIdTipCobra, Rev_IdTpImpParc, stIdImpCup, stIdCaixaFiscal;
bool boIdImpRedZ = false;
QString stIdEmiRelProd, stIdTribRelPro, stDsObsCupFis, stIdImpLeituraX, idSolNumDepfc;
QString stIdImpBarrCup, stNmPadBarrCup, stSolicitaCPF, stMensCpfCup, stImpCPFClie, stIdGravaMFD;
QString Rev_stIdGeraArqRio, Rev_stImpCompDebCon, Rev_stImpCompCredPe, Rev_stImpCompCupVen;
QString Rev_StIdImprCupTEFRed, stNRSERIEECF;
QString stIdPaisIntegra, stDescResoColom, stCdPrefCupom, stCupomIniColom, stCupomFinColom;
QString stIdTipoGaveta, stIdtipoBal, stCdPortaProx, stIdTipoProx, stNrVelocProx;
QString stUtilTef, stDSENDIPSITEF, stTerminalTef, stLojaTef, stIdUtilCheq;
QString stIDTIPINFCONS, stIDIMPVENDCON, stIdBloqIdCart, stCompVendaCons;
QString stIdLCdBarBalaTol, stNrPosIniCodBarr, stNrPosFinCodBarr;
QString stNrPosIniQtCdBar, stNrPosFinQtCdBar, stNrPosIniVrCdBar, stNrPosFinVrCdBar;
QString stIdAcrImposto, stIdcriptoCons, stIdperDigCons, stTipoCons, stCentroCusto, stImpSaldoCupom;
// Parsed by Inteiro, so a blank or non-numeric field gives 0.
int stNrPosIniCons = 0, stNrPosFinCons = 0;
QString stCliTabPrec, stDsDirSalvCat;
QString Rev_DsEndeFili, Rev_SgEstadoFili, Rev_NrTeleFili, Rev_NmMunicipioFili, Rev_NmRazSocFili, Rev_NmBairFili,
    Rev_IdInscMuniFili;
QString Rev_CdEmpresa, Rev_NmRazSocEmpr, Rev_NrInsJurEmpr, Rev_DsEndeEmpr, Rev_DsEndWebEmpr, Rev_DsEmailEmpresa;
QString stImgFundo, stImgLogoCli, stDirFotoZov;

namespace {

// Name of this unit, used both for the message catalogue and for the unit given in method error
// reports.
const QString kUnidade = QStringLiteral("Cli_Rev10000");
// Log file that start-up failures and warnings are written to.
const QString kLog = QStringLiteral("LogPrincipal");

// Turns a UTF-8 literal into a QString, so accented log texts keep their characters.
QString S(const char *text)
{
    return QString::fromUtf8(text);
}

// Built on first use and shared after that, so the catalogue is loaded only once.
const TMessages &Catalogo()
{
    static const TMessages msg(kUnidade);
    return msg;
}

// With details the dialog offers them behind its details button.
void Erro(const QString &texto, const QString &detalhes = {})
{
    // The details flag is "S" only when there is detail text; with an empty text the dialog offers
    // no details.
    Mensagem(texto, detalhes, detalhes.isEmpty() ? S("N") : S("S"), S("N"), tpErro, QString(), stIdEsquema);
}

void Info(const QString &texto)
{
    Mensagem(texto, QString(), S("N"), S("N"), tpInformacao, QString(), stIdEsquema);
}

// Takes the platform exception's own message when there is one, and otherwise decodes what() with
// the local 8-bit codec.
QString MensagemDe(const std::exception &e)
{
    if (auto *ex = dynamic_cast<const Exception *>(&e))
        return ex->Message();
    return QString::fromLocal8Bit(e.what());
}

// A text of a data set's current row; a missing field is an error.
QString Texto(const TClientDataSet *cds, const char *campo)
{
    return cds->FieldByName(S(campo)).AsString();
}

int Inteiro(const QString &texto)
{
    // Trims first, so " 12 " gives 12; an empty or non-numeric text gives 0.
    return texto.trimmed().toInt();
}

// Also moves the cursor to the first row, which the Texto calls that follow rely on; an inactive
// or empty set is left as it was.
bool TemLinha(TClientDataSet *cds)
{
    if (!cds->Active() || cds->IsEmpty())
        return false;
    cds->First();
    return true;
}

bool ServidorLojaResponde()
{
    // With no configured address no connection is tried at all.
    if (!boExisteIpServer || stIPServer.isEmpty())
        return false;
    TNetConnection net(S("ZKQ.rdmExpDados"));
    net.Host = stIPServer;
    net.Port = InPort;
    // With errors not raised, a failed connection comes back as false instead of an exception.
    net.RaiseOnError = false;
    const bool ok = net.Open();
    // The connection is only a probe: it is closed at once and only the result of Open is kept.
    net.Close();
    return ok;
}

}  // namespace

// ---------------------------------------------------------------------------
// Services

TServicosInicio::TServicosInicio()
{
    // Each member only forwards to a free function, so a caller can swap any single step and
    // RestauraServicosInicio puts the defaults back.
    BuscaTipoProcessamento = [] { return ImportaTabelas::BuscaTipoProcessamento(); };
    TestaServidorLoja = [] { return ServidorLojaResponde(); };
    ImpArqTabelas = [](const QString &a, const QString &b, const QString &c, bool d) {
        return ImportaTabelas::ImpArqTabelas(a, b, c, d);
    };
    // The cache update gets the main window as its parent widget, or a null pointer before that
    // window exists.
    UpdateMSDECache = [] { return ::UpdateMSDECache(static_cast<QWidget *>(frmPrincipal), nullptr); };
    UpdateTradFiles = [] { ::UpdateTradFiles(); };
    aplicaProcedures = [] { return Srv_Zov10000::aplicaProcedures(); };
    getParamSenha = [] { return Srv_Zov00001::getParamSenha(); };
    // Hands the window's data sets over by pointer, one argument per set, in the order the free
    // Login function takes them.
    Login = [](TfrmPrincipal &f) {
        return ::Login(f.cdsConfTipoRece, f.cdsAliqImpFis, f.cdsParLocal, f.cdsECFCaixa, f.cdsEmpresa,
                       f.cdsCliente, f.cdsParaVend, f.cdsProdServtCon, f.cdsProdrServ, f.cdsComandaZov,
                       f.cdsGarcom, f.cdsOperador, f.cdsFiliOper, f.cdsConfigProd, f.cdsConfigGrupo,
                       f.cdsMaxGrupo, f.cdsMaxProduto, f.cdsProdutos, f.cdsProdLoja, f.cdsAliqSistema,
                       f.cdsProdutoCombinado, f.cdsMenuCombinado, f.cdsAberturaCaixa, f.cdsFamSaldoFili,
                       f.cdsParamGeral);
    };
    CancelaTefDed = [](const QString &a, const QString &b, const QString &c, TClientDataSet *d) {
        ::CancelaTefDed(a, b, c, d);
    };
    VerificaAcesso = [](int n) { return ::VerificaAcesso(n); };
    Fechamento = [](TfrmPrincipal &f) {
        // The receipt-type packet is passed only while that set is open; otherwise an empty array
        // goes in its place.
        const QByteArray tipos = f.cdsConfTipoRece->Active() ? f.cdsConfTipoRece->Data() : QByteArray();
        return ::Fechamento(f.cdsFechaMov, f.cdsFechaProd, tipos, false, false, false);
    };
    LogControleAcess = [](const QString &a, const QString &b, const QString &c, const QString &d,
                          const QString &e, const QString &g, const QString &h) {
        ::LogControleAcess(a, b, c, d, e, g, h);
    };
    CriaVerifOper = [](const QString &a, const QString &b, const QString &c) { return ::CriaVerifOper(a, b, c); };
    getRetornaPreco = [](const QString &a, const QString &b, const QString &c, const QString &d, const QString &e) {
        return Srv_Zov00100::getRetornaPreco(a, b, c, d, e);
    };
    VendaCons = [](const QString &a, const QString &b, const QString &c, const QString &d, const QString &e,
                   const QString &g, const QString &h, bool m) { return ::VendaCons(a, b, c, d, e, g, h, m); };
    Pedidos = [](const QString &a, const QString &b, const QString &c, const QString &d, const QString &e,
                 const QString &g, const QString &h, bool m) { return ::Pedidos(a, b, c, d, e, g, h, m); };
    Bandejao = [](const QString &a, const QString &b, const QString &c, bool m) { return ::Bandejao(a, b, c, m); };
    CriafrmVendaFkb = [] { return ::CriafrmVendaFkb(); };
    CriafrmAutoAtend = [] { ::CriafrmAutoAtend(); };
    // The clock is a member too, so the shift-date check in TestaDataAbertura can be run against
    // any chosen moment.
    Agora = [] { return QDateTime::currentDateTime(); };
}

TServicosInicio &ServicosInicio()
{
    // One instance for the whole program, created on the first call.
    static TServicosInicio servicos;
    return servicos;
}

void RestauraServicosInicio()
{
    // Assigning a freshly built object replaces every member, which drops all replacements made
    // since start-up.
    ServicosInicio() = TServicosInicio();
}

// ---------------------------------------------------------------------------
// Rules

TRotaInicial RotaPrimeiraTela(const QString &sistema, const QString &layout)
{
    static const QStringList validos{S("RES"), S("ZOV"), S("POS"), S("TAA"), S("CMD"), S("FKB")};
    const QString tipo = sistema.toUpper();
    if (!validos.contains(tipo))
        return {};
    if (sistema == QLatin1String("TAA"))
        return {TPrimeiraTela::AutoAtend, false};
    const bool mostra = tipo == QLatin1String("ZOV") || tipo == QLatin1String("POS");
    if (layout == QLatin1String("1") || layout == QLatin1String("4"))
        return {TPrimeiraTela::Pedidos, mostra};
    if (layout == QLatin1String("2"))
        return {TPrimeiraTela::VendaFkb, mostra};
    if (layout == QLatin1String("7"))
        return {TPrimeiraTela::Bandejao, mostra};
    return {TPrimeiraTela::VendaCons, mostra};
}

// A shift counts as left from an earlier day once the calendar day has changed and it is 02:00 or
// later, or when at least two days have passed. Opened at 23:00 on day D: at 01:30 on D+1 the
// answer is false, at 02:00 on D+1 true, and at 00:10 on D+2 true because D+1 is already after D.
bool CaixaDeDiaAnterior(const QDateTime &abertura, const QDateTime &agora)
{
    if (!abertura.isValid())
        return false;  // no open shift to close
    const QDate aberto = abertura.date();
    const QDate hoje = agora.date();
    return (hoje > aberto && agora.time().hour() >= 2) || hoje.addDays(-1) > aberto;
}

bool DoShutdown()
{
    return RequestPowerOff();
}

// Returns true when the machine is not being powered off. With the development value in the
// registry nothing is asked. Otherwise, when the user agrees to power off, the power-off is
// requested and false comes back; when the user declines, a supervisor of the branch (position
// "0") must allow staying on, and without that permission the power-off is requested anyway.
bool FechaSistema()
{
    if (RegValueExists(HKEY_LOCAL_MACHINE, S(sWebCliKey), S("Desenvolvimento")))
        return true;
    if (Mensagem(Catalogo().Msg(S("Desligar")), QString(), S("N"), S("S"), tpPergunta, QString(), stIdEsquema)) {
        DoShutdown();
        return false;
    }
    if (ServicosInicio().CriaVerifOper(stImgFundo, S("0"), S("S")))
        return true;
    DoShutdown();
    return false;
}

// Records an access event on the server together with the responsible operator in stCdOpeResp. A
// thrown failure is only shown and the function returns, so the caller's action goes on either
// way.
void LogControleAcess(const QString &filial, const QString &caixa, const QString &operacao,
                      const QString &operador, const QString &nmOperador, const QString &motivo,
                      const QString &livre)
{
    TServerResult r;
    try {
        r = Srv_Zov10000::GravaLogAcesso(filial, caixa, operacao, operador, nmOperador, stCdOpeResp, motivo, livre);
    } catch (const std::exception &e) {
        Erro(MensagemDe(e));  // the caller's action goes on
        return;
    }
    // The arguments joined with '-' become the parameter text shown in the method's error report.
    const QString parametros =
        QStringList{filial, caixa, operacao, operador, nmOperador, stCdOpeResp, motivo, livre}.join(QLatin1Char('-'));
    try {
        // EAbort is swallowed so an aborted report does not end the caller's work.
        MensagemMetodo(r, true, 0, S("GravaLogAcesso"), kUnidade, parametros, stIdEsquema);
    } catch (const EAbort &) {
    }
}

// ---------------------------------------------------------------------------
// Progress lines and wait animation

namespace {

QWidget *JanelaProgresso()
{
    // The dedicated progress window when one is set, otherwise whatever window is active; both may
    // be missing, and callers then do nothing.
    return frmProgress ? frmProgress : QApplication::activeWindow();
}

// Finds a child widget by object name; the result is null when the window has no child of that
// name and type, and each caller checks for that.
template <class T>
T *Filho(QWidget *janela, const char *nome)
{
    return janela->findChild<T *>(S(nome));
}

}  // namespace

// Without segundaLinha the progress area is reset: the second label goes back to its saved x, the
// first label gets the text, the second is emptied and the bar starts at width 0. With
// segundaLinha only the second label changes, and it is moved to the frame's left edge while the
// frame is hidden.
void CreateProgress(const QString &texto, bool segundaLinha)
{
    QWidget *janela = JanelaProgresso();
    if (!janela)
        return;
    auto *msg1 = Filho<QLabel>(janela, "lblProgresso1");
    auto *msg2 = Filho<QLabel>(janela, "lblProgresso2");
    auto *bevel = Filho<QWidget>(janela, "bvlProgresso");
    auto *barra = Filho<QWidget>(janela, "shpProgresso");
    if (!segundaLinha) {
        if (msg2 && inLeftMsg2 >= 0)
            msg2->move(inLeftMsg2, msg2->y());
        if (msg1) {
            msg1->setText(texto);
            msg1->setVisible(true);
        }
        if (msg2) {
            msg2->clear();
            msg2->setVisible(true);
        }
        if (barra) {
            barra->resize(0, barra->height());
            barra->setVisible(true);
        }
        if (bevel)
            bevel->setVisible(true);
    } else if (msg2) {
        // Saved before any move, so the next first-line call or CloseProgress can put the label
        // back.
        inLeftMsg2 = msg2->x();
        if (bevel && !bevel->isVisible())
            msg2->move(bevel->x(), msg2->y());
        msg2->setText(texto);
        msg2->setVisible(true);
    }
    // Lets the new text paint before the caller goes on with its long work.
    ProcessMessages();
}

void CloseProgress()
{
    QWidget *janela = JanelaProgresso();
    // A window that is not visible is left untouched, but pending events are still processed.
    if (janela && janela->isVisible()) {
        for (const char *nome : {"lblProgresso1", "bvlProgresso", "shpProgresso"})
            if (auto *w = Filho<QWidget>(janela, nome))
                w->setVisible(false);
        if (auto *msg2 = Filho<QLabel>(janela, "lblProgresso2")) {
            msg2->setVisible(false);
            if (inLeftMsg2 >= 0)
                msg2->move(inLeftMsg2, msg2->y());
        }
    }
    ProcessMessages();
}

// The enum's integer value is used as the index, so the order of these names follows the order of
// TShowAvi's values.
QString ShowAviCaption(TShowAvi tipo)
{
    static const char *const nomes[] = {"Connect",      "ProcessWeb",     "UnZipFiles", "DownLoad",
                                        "CompCacheData", "DowmCacheData", "GetDataServ"};
    return MsgG(S(nomes[int(tipo)]));
}

// Does nothing unless the form has the panel, the animation and the label; the animation itself
// runs only when that child is a TAnimate.
void ActiveShowAvi(QWidget *form, TShowAvi tipo)
{
    if (!form)
        return;
    auto *painel = Filho<QWidget>(form, "panShowAvi");
    auto *animacao = Filho<QWidget>(form, "anmShowAvi");
    auto *rotulo = Filho<QLabel>(form, "lblShowAvi");
    if (!painel || !animacao || !rotulo)
        return;
    painel->setVisible(true);
    if (auto *avi = qobject_cast<TAnimate *>(animacao))
        avi->SetActive(true);
    rotulo->setText(ShowAviCaption(tipo));
    // Repainted at once so the caption is visible before the blocking work that follows.
    painel->repaint();
}

// Each part is hidden, stopped or cleared on its own, so a form missing some of them still has the
// others reset.
void DeactiveShowAvi(QWidget *form)
{
    if (!form)
        return;
    if (auto *painel = Filho<QWidget>(form, "panShowAvi"))
        painel->setVisible(false);
    if (auto *avi = Filho<TAnimate>(form, "anmShowAvi"))
        avi->SetActive(false);
    if (auto *rotulo = Filho<QLabel>(form, "lblShowAvi"))
        rotulo->clear();
}

// ---------------------------------------------------------------------------
// Main window

TfrmPrincipal::TfrmPrincipal(QWidget *parent) : TForm(parent), msgPadrao(kUnidade)
{
    setObjectName(S("frmPrincipal"));
    auto cds = [](const char *nome) { return new TClientDataSet(S(nome)); };
    cdsVariaveis = cds("cdsVariaveis");
    cdsParLocal = cds("cdsParLocal");
    cdsConfTipoRece = cds("cdsConfTipoRece");
    cdsAliqImpFis = cds("cdsAliqImpFis");
    cdsECFCaixa = cds("cdsECFCaixa");
    cdsEmpresa = cds("cdsEmpresa");
    cdsCliente = cds("cdsCliente");
    cdsParaVend = cds("cdsParaVend");
    cdsParamGeral = cds("cdsParamGeral");
    cdsProdServtCon = cds("cdsProdServtCon");
    cdsProdrServ = cds("cdsProdrServ");
    cdsComandaZov = cds("cdsComandaZov");
    cdsGarcom = cds("cdsGarcom");
    cdsOperador = cds("cdsOperador");
    cdsFiliOper = cds("cdsFiliOper");
    cdsProdutos = cds("cdsProdutos");
    cdsProdLoja = cds("cdsProdLoja");
    cdsAliqSistema = cds("cdsAliqSistema");
    cdsConfigGrupo = cds("cdsConfigGrupo");
    cdsConfigProd = cds("cdsConfigProd");
    cdsMaxGrupo = cds("cdsMaxGrupo");
    cdsMaxProduto = cds("cdsMaxProduto");
    cdsProdutoCombinado = cds("cdsProdutoCombinado");
    cdsMenuCombinado = cds("cdsMenuCombinado");
    cdsAberturaCaixa = cds("cdsAberturaCaixa");
    cdsFamSaldoFili = cds("cdsFamSaldoFili");
    cdsConsumidor = cds("cdsConsumidor");
    cdsParamSenha = cds("cdsParamSenha");
    cdsUltTef = cds("cdsUltTef");
    cdsVerifiProcess = cds("cdsVerifiProcess");
    cdsVerifVendas = cds("cdsVerifVendas");
    cdsCaixaTemp = cds("cdsCaixaTemp");
    cdsAtuTabArq = cds("cdsAtuTabArq");
    cdsAtuConstArq = cds("cdsAtuConstArq");
    cdsFechaMov = cds("cdsFechaMov");
    cdsFechaProd = cds("cdsFechaProd");
    cdsProdutosAux = cds("cdsProdutosAux");
    cdsIdentVendral = cds("cdsIdentVendral");
    cdsRetornaPreco = cds("cdsRetornaPreco");
    cdsDadosMesaComanda = cds("cdsDadosMesaComanda");
    cdsComMesaOper = cds("cdsComMesaOper");
    cdsComMesaGarcom = cds("cdsComMesaGarcom");
    cdsParamImpCupNF = cds("cdsParamImpCupNF");

    img_no_Flash = new QLabel(this);
    img_no_Flash->setObjectName(S("img_no_Flash"));
    // The start picture covers the upper 800x560 of the 800x600 design; the progress strip takes
    // the last 40 pixels.
    img_no_Flash->setGeometry(0, 0, 800, 560);
    img_no_Flash->setAlignment(Qt::AlignCenter);
    img_no_Flash->setVisible(false);
    auto *painel = new QFrame(this);
    painel->setObjectName(S("panProgresso"));
    painel->setGeometry(0, 560, 800, 40);
    bvlProgresso = new QFrame(painel);
    bvlProgresso->setObjectName(S("bvlProgresso"));
    bvlProgresso->setFrameShape(QFrame::Box);
    bvlProgresso->setGeometry(10, 22, 780, 12);
    shpProgresso = new QFrame(painel);
    shpProgresso->setObjectName(S("shpProgresso"));
    // The bar starts one pixel inside the frame with width 0, that is, empty.
    shpProgresso->setGeometry(11, 23, 0, 10);
    shpProgresso->setStyleSheet(S("background: navy"));
    lblProgresso1 = new QLabel(painel);
    lblProgresso1->setObjectName(S("lblProgresso1"));
    lblProgresso1->setGeometry(10, 2, 380, 18);
    lblProgresso2 = new QLabel(painel);
    lblProgresso2->setObjectName(S("lblProgresso2"));
    lblProgresso2->setGeometry(400, 2, 390, 18);
    // The whole progress strip stays hidden until CreateProgress shows it.
    for (QWidget *w : {static_cast<QWidget *>(bvlProgresso), static_cast<QWidget *>(shpProgresso),
                       static_cast<QWidget *>(lblProgresso1), static_cast<QWidget *>(lblProgresso2)})
        w->setVisible(false);

    FormCreate();
}

// Deletes the same data sets the constructor created, and clears the global pointer only when it
// still points at this window.
TfrmPrincipal::~TfrmPrincipal()
{
    for (TClientDataSet *c :
         {cdsVariaveis, cdsParLocal, cdsConfTipoRece, cdsAliqImpFis, cdsECFCaixa, cdsEmpresa, cdsCliente,
          cdsParaVend, cdsParamGeral, cdsProdServtCon, cdsProdrServ, cdsComandaZov, cdsGarcom, cdsOperador,
          cdsFiliOper, cdsProdutos, cdsProdLoja, cdsAliqSistema, cdsConfigGrupo, cdsConfigProd, cdsMaxGrupo,
          cdsMaxProduto, cdsProdutoCombinado, cdsMenuCombinado, cdsAberturaCaixa, cdsFamSaldoFili, cdsConsumidor,
          cdsParamSenha, cdsUltTef, cdsVerifiProcess, cdsVerifVendas, cdsCaixaTemp, cdsAtuTabArq, cdsAtuConstArq,
          cdsFechaMov, cdsFechaProd, cdsProdutosAux, cdsIdentVendral, cdsRetornaPreco, cdsDadosMesaComanda,
          cdsComMesaOper, cdsComMesaGarcom, cdsParamImpCupNF})
        delete c;
    if (frmPrincipal == this)
        frmPrincipal = nullptr;
}

void TfrmPrincipal::FormCreate()
{
    // One till program per edition: the other edition has its own lock.
    Rev_boSistemaGardolimex = HostIs(S("QIX.EXE"));
    // The lock name depends on the running edition, so one copy of each edition can run on the
    // same machine.
    m_instancia = std::make_unique<TNamedMutex>(Rev_boSistemaGardolimex ? S("QIX") : S("ZOV"));
    // A second copy releases its handle at once and only marks itself to close; FormActivate
    // carries that out.
    if (m_instancia->AlreadyExists()) {
        m_instancia.reset();
        boFechaSistema = true;
        return;
    }

    Trad(this);
    HideTaskBar();
    SetDesignSize(800, 600);
    SetRoundedRegion(40, 40);

    // The displayed name comes from the catalogue entry for the running edition.
    Rev_stNomeSistema = Msg(Rev_boSistemaGardolimex ? S("GARDOLIMEX") : S("VENDRAL"));
    QApplication::setApplicationDisplayName(Rev_stNomeSistema);
    setWindowTitle(Rev_stNomeSistema);

    boPrimeiraAtivacao = true;
    boAtualizando = false;
    boUpdateMSDECache = false;
    stCdOpeResp.clear();
    stlCuponsTEF.clear();

    // The folders for data and for pending card transactions must exist before CancelaTefPendente
    // copies files into them.
    ForceDirectories(S("\\Dados"));
    ForceDirectories(S("\\Dados\\TefDisc"));
    ForceDirectories(S("\\Dados\\TefDisc\\Pendente"));

    boUtilizaImpFis = UtilizaImpFis();
    boExisteIpServer = BuscaIPServer();
    boImpRegVenda = ImprimeRegVenda();
    stStringConexZov = S("SRV");

    // Without a database connection the window is marked to close and the rest of the set-up is
    // skipped.
    try {
        CriaRdmPrincipal();
    } catch (const std::exception &e) {
        // Without the database the till can do nothing: say so and leave.
        GravaLog(kLog, MensagemDe(e));
        Mensagem(Msg(S("ERRO_CONEXAO_BD")), MensagemDe(e), S("S"), S("N"), tpErro, QString(), stIdEsquema);
        m_fechar = true;
        return;
    }

    // When an update is reported the window closes through a posted request, and FormActivate sees
    // boAtualizando.
    if (UpdateExeFile()) {
        boAtualizando = true;
        PedeFechamento();
    }
}

bool TfrmPrincipal::UtilizaImpFis() const
{
    // Fiscal printing is on for every host except the one edition; PreencheVariaveis turns it off
    // again for a collector till.
    return !HostIs(S("QIX.EXE"));
}

bool TfrmPrincipal::ImprimeRegVenda() const
{
    // Printing of the sale record is on unless the value exists and reads "N"; a key that cannot
    // be opened also leaves it on.
    TRegistry reg(HKEY_LOCAL_MACHINE);
    if (!reg.OpenKey(S(sWebCliKey), true))
        return true;
    return !(reg.ValueExists(S("ImpRegVenda")) && reg.ReadString(S("ImpRegVenda")) == QLatin1String("N"));
}

// Reads "host:port" from the registry, the value name depending on the host program. "srv:212"
// gives host "srv" and port 212, "srv" alone gives port 211, and a port that is not a number gives
// 0. Host and port are cleared first, so a missing value leaves the empty address that
// ServidorLojaResponde treats as no server.
bool TfrmPrincipal::BuscaIPServer()
{
    stIPServer.clear();
    InPort = 0;
    TRegistry reg(HKEY_LOCAL_MACHINE);
    reg.OpenKey(S(sWebCliKey), true);
    const QString valor = HostIs(S("ZUD.EXE")) ? S(sIPSrvZud) : S(sIPServer);
    if (!reg.ValueExists(valor))
        return false;
    const QString texto = reg.ReadString(valor).trimmed();
    const int dois = texto.indexOf(QLatin1Char(':'));
    stIPServer = dois < 0 ? texto : texto.left(dois);
    InPort = dois < 0 ? 211 : texto.mid(dois + 1).trimmed().toInt();
    return true;
}

bool TfrmPrincipal::UpdateExeFile()
{
    // The store server publishes no program updates: an answer other than
    // empty is only logged.
    try {
        // Any failure of the check is only written to the log, never thrown to FormCreate.
        const TServerResult r = Srv_Zov10000::getVersion(QString());
        if (!r.IsEmpty())
            GravaLog(kLog, S("Resposta de atualização ignorada: ") + r.AsString());
    } catch (const std::exception &e) {
        GravaLog(kLog, S("Verificação de atualização: ") + MensagemDe(e));
    }
    return false;
}

// Copies one of five colour schemes into the globals inCor1 to incor6, picked by the scheme code;
// an unknown or empty code keeps the default scheme.
void TfrmPrincipal::CorTela(const QString &esquema)
{
    struct Esquema
    {
        const char *codigo;
        TColor cores[6];
    };
    static const Esquema esquemas[] = {
        {"001", {RGBToColor(255, 203, 151), RGBToColor(255, 231, 206), RGBToColor(255, 183, 111),
                 RGBToColor(255, 0, 0), RGBToColor(254, 250, 222), RGBToColor(255, 173, 91)}},
        {"002", {RGBToColor(194, 196, 197), RGBToColor(224, 224, 224), RGBToColor(123, 128, 132),
                 RGBToColor(128, 128, 128), RGBToColor(238, 238, 238), RGBToColor(102, 105, 108)}},
        {"003", {RGBToColor(176, 176, 217), RGBToColor(196, 196, 223), RGBToColor(51, 0, 102),
                 RGBToColor(51, 0, 102), RGBToColor(83, 83, 166), RGBToColor(128, 128, 255)}},
        {"004", {RGBToColor(198, 231, 192), RGBToColor(236, 247, 234), RGBToColor(131, 210, 117),
                 RGBToColor(0, 128, 0), RGBToColor(249, 252, 248), RGBToColor(146, 218, 149)}},
    };
    // Any other code: the blue scheme, with navy as its fourth colour.
    static const Esquema padrao = {"", {RGBToColor(193, 218, 255), RGBToColor(223, 236, 255),
                                        RGBToColor(117, 172, 255), RGBToColor(0, 0, 128),
                                        RGBToColor(244, 249, 255), RGBToColor(62, 139, 255)}};
    const Esquema *e = &padrao;
    // The loop does not stop at a match, but the codes differ, so at most one entry can match.
    for (const Esquema &x : esquemas)
        if (esquema == QLatin1String(x.codigo))
            e = &x;
    inCor1 = e->cores[0];
    inCor2 = e->cores[1];
    inCor3 = e->cores[2];
    inCor4 = e->cores[3];
    inCor5 = e->cores[4];
    incor6 = e->cores[5];
}

void TfrmPrincipal::FormShow()
{
    // The start picture of the edition: its name on the window.
    img_no_Flash->setText(Rev_stNomeSistema);
    QFont f = img_no_Flash->font();
    f.setPointSize(40);
    f.setBold(true);
    img_no_Flash->setFont(f);
    img_no_Flash->setVisible(true);
}

void TfrmPrincipal::PedeFechamento()
{
    // The flag comes first so that FormActivate, if it runs again before the close is done, posts
    // the close once more instead of doing anything else.
    m_fechar = true;
    PostClose();
}

void TfrmPrincipal::FechaJanela()
{
    // Also from inside the first activation, which runs while the modal
    // display is still starting: a close there would be lost, a posted one
    // is not.
    PedeFechamento();
}

// The answer of FechaSistema is not used: the window closes in every case and CriaPrincipal then
// returns false.
void TfrmPrincipal::SaiDoSistema()
{
    FechaSistema();
    boRetorno = false;
    PedeFechamento();
}

// Runs on every activation, in this order: a close already asked for wins, then the colours are
// set, then the system date format is checked, then an update or a second copy closes the window.
// Only the first activation runs the start-up sequence.
void TfrmPrincipal::FormActivate()
{
    if (m_fechar) {
        PostClose();  // a close already asked for: nothing else happens
        return;
    }
    CorTela(stSistemaPrin == QLatin1String("TAA") ? S("004") : stIdEsquema);
    // The short date format must give exactly ten characters, for example two-digit day and month
    // with a four-digit year; otherwise the till refuses to start.
    if (DateToStr(QDate::currentDate(), FormatSettings).size() != 10) {
        m_fechar = true;
        Erro(Msg(S("DAT_WIN_INV")));
        PedeFechamento();
        return;
    }
    if (boAtualizando || boFechaSistema) {
        PedeFechamento();
        return;
    }
    if (!boPrimeiraAtivacao)
        return;
    // Cleared before the sequence runs, because dialogs opened inside it can activate this window
    // again and must not start it a second time.
    boPrimeiraAtivacao = false;
    try {
        // EAbort means the step has already been reported or cancelled, so it ends the sequence
        // silently; any other error is shown and the window closes.
        SequenciaInicial();
    } catch (const EAbort &) {
    } catch (const std::exception &e) {
        Erro(MensagemDe(e));
        FechaJanela();
    }
}

// The order matters: the local tables must exist before the password rules and the login can read
// them, and the globals from the login must be filled before pending card transactions, the shift
// date and the first screen are handled.
void TfrmPrincipal::SequenciaInicial()
{
    TServicosInicio &sv = ServicosInicio();
    stProcessamento = sv.BuscaTipoProcessamento();

    if (stProcessamento.toUpper() == QLatin1String("LOCAL")) {
        // A failed check throws, which FormActivate shows before closing the window.
        const TServerResult base = Srv_Zov10000::VerificaBaseVazia();
        if (base.IsError())
            throw Exception(base.ErrorText());
        // When the check answers false and the store server does not answer, the tables are
        // imported from an archive file chosen by the user.
        if (!base.AsValue().toBool() && !sv.TestaServidorLoja()) {
            Mensagem(Msg(S("ATU_TAB_OFF_LINE")), QString(), S("N"), S("N"), tpAlerta, QString(), stIdEsquema);
            AtivaProcesso(this, Msg(S("IMPARQTAB")), inCor1, inCor2);
            try {
                sv.ImpArqTabelas(QString(), QString(), QString(), true);
            } catch (...) {
                // The process display is closed on both paths, and the error still reaches
                // FormActivate.
                DesativaProceso();
                throw;
            }
            DesativaProceso();
        }
        ProcessMessages();
        // A failed update must not stop the till, but it must leave a trace.
        try {
            const bool mudou = sv.UpdateMSDECache();
            // Up to date now, changed or not: the login may refresh the tables
            // from the store server. Only a change needs the procedures again.
            boUpdateMSDECache = true;
            if (mudou) {
                const TServerResult r = sv.aplicaProcedures();
                if (r.IsError())
                    GravaLog(kLog, S("aplicaProcedures: ") + r.ErrorText());
            }
        } catch (const std::exception &e) {
            GravaLog(kLog, S("Atualização da estrutura local: ") + MensagemDe(e));
        }
        try {
            sv.UpdateTradFiles();
        } catch (const std::exception &e) {
            GravaLog(kLog, S("Atualização das traduções: ") + MensagemDe(e));
        }
    }

    const TServerResult senha =
        MensagemMetodo(sv.getParamSenha(), true, 0, S("getParamSenha"), kUnidade, QString(), stIdEsquema);
    // The rules are copied to globals only when the packet has a row; otherwise they keep their
    // earlier values.
    cdsParamSenha->SetData(senha.AsPacket());
    if (TemLinha(cdsParamSenha)) {
        Rev_NRDIASEXPSEN = cdsParamSenha->FieldByName(S("NRDIASEXPSEN")).AsInteger();
        Rev_NRDIASAVISO = cdsParamSenha->FieldByName(S("NRDIASAVISO")).AsInteger();
        Rev_NRALTSENHREP = cdsParamSenha->FieldByName(S("NRALTSENHREP")).AsInteger();
        Rev_NRERROSENHA = cdsParamSenha->FieldByName(S("NRERROSENHA")).AsInteger();
        Rev_CDPICTSENHA = Texto(cdsParamSenha, "CDPICTSENHA");
        Rev_IDUTCTRLSEN = Texto(cdsParamSenha, "IDUTCTRLSEN");
    }

    const QVariant login = sv.Login(*this);
    // A boolean result means the login did not happen, and the program ends; otherwise the value
    // is the packet for cdsVariaveis.
    if (login.typeId() == QMetaType::Bool) {
        boRetorno = false;
        PedeFechamento();
        return;
    }
    repaint();
    cdsVariaveis->SetData(login.toByteArray());
    // A login packet with no row gives nothing to work with, so the window closes.
    if (!TemLinha(cdsVariaveis)) {
        FechaJanela();
        return;
    }
    PreencheVariaveis();
    CancelaTefPendente();
    boUtilizaMesa = true;
    // The shift date is checked only for tills of type "R" or "N", and only when the printer
    // reported no error.
    if ((stIdTipoCaixa == QLatin1String("R") || stIdTipoCaixa == QLatin1String("N")) && !boErroImpressora) {
        if (!TestaDataAbertura())
            return;
    }
    AbrePrimeiraTela();
}

// Runs only for tills that use card transactions and only when the file of the last transaction
// exists. The file is copied to the pending folder with a name stamped to the second before the
// cancellation is tried, and the original is removed only after a successful copy, so the record
// is kept somewhere at every step.
void TfrmPrincipal::CancelaTefPendente()
{
    if (stUtilTef != QLatin1String("T"))
        return;
    const QString arquivo = DsDirCad() + S("ultTef.cds");
    if (!QFile::exists(arquivo))
        return;
    // The pending transactions are kept before anything can lose them.
    ForceDirectories(dsDirPenTef());
    const QString copia = dsDirPenTef() + S("/ultTef_") +
                          QDateTime::currentDateTime().toString(S("yyyyMMdd_HHmmss")) + S(".cds");
    // QFile::copy does not overwrite, so an older copy with the same name is removed first.
    QFile::remove(copia);
    const bool copiado = QFile::copy(arquivo, copia);
    GravaLog(kLog, copiado ? S("TEF pendente: cópia em ") + copia
                           : S("TEF pendente: não foi possível copiar ") + arquivo + S(" para ") + copia);

    cdsUltTef->LoadFromFile(arquivo);
    cdsUltTef->First();
    ServicosInicio().CancelaTefDed(stDSENDIPSITEF, stLojaTef, stTerminalTef, cdsUltTef);
    cdsUltTef->Close();
    if (!copiado) {
        GravaLog(kLog, S("TEF pendente: ") + arquivo + S(" mantido (sem cópia)"));
        return;
    }
    const bool apagado = QFile::remove(arquivo);
    GravaLog(kLog, apagado ? S("TEF pendente: ") + arquivo + S(" tratado e removido")
                           : S("TEF pendente: não foi possível remover ") + arquivo);
}

// Loops until the open shift is no longer from an earlier day. Each pass asks whether to close it,
// needs right 19, and runs the closing. "LOGIN" records the close, logs in again, refills the
// globals and checks again with the new opening date. "FRMPRINCIPAL.CLOSE" records the close and
// ends the program; any other answer ends it without a record. Returns true only when the start-up
// may go on.
bool TfrmPrincipal::TestaDataAbertura()
{
    TServicosInicio &sv = ServicosInicio();
    auto registraFechamento = [&] {
        // The reason text carries dtAberCaixa as it is when the lambda runs, that is, the date of
        // the shift just closed, before any new login changes it.
        sv.LogControleAcess(stFilialLogin, stCaixaAber, S("FEC_CXA"), stOperadorLogin, stNmOperador,
                            Msg(S("Mot_Fec_Cxa1")), Msg(S("Mot_Fec_Cxa")) + QLatin1Char(' ') + DateTimeToStr(dtAberCaixa));
    };
    for (;;) {
        if (!CaixaDeDiaAnterior(dtAberCaixa, sv.Agora()))
            return true;
        if (!Mensagem(Msg(S("DataMovAnterior")), QString(), S("N"), S("S"), tpPergunta, QString(), stIdEsquema)) {
            SaiDoSistema();
            return false;
        }
        if (!sv.VerificaAcesso(19)) {
            Erro(Msg(S("OperNPer")));
            SaiDoSistema();
            return false;
        }
        const QString proximo = sv.Fechamento(*this).toUpper();
        if (proximo == QLatin1String("LOGIN")) {
            registraFechamento();
            const QVariant login = sv.Login(*this);
            if (login.typeId() == QMetaType::Bool) {
                SaiDoSistema();
                return false;
            }
            cdsVariaveis->SetData(login.toByteArray());
            if (!TemLinha(cdsVariaveis)) {
                FechaJanela();
                return false;
            }
            PreencheVariaveis();
            continue;
        }
        if (proximo == QLatin1String("FRMPRINCIPAL.CLOSE"))
            registraFechamento();
        SaiDoSistema();
        return false;
    }
}

// Opens the screen chosen by RotaPrimeiraTela as a counter sale ("B"). A false result from that
// screen means the program ends: FechaSistema asks about powering off and the window closes.
void TfrmPrincipal::AbrePrimeiraTela()
{
    TServicosInicio &sv = ServicosInicio();
    const TRotaInicial rota = RotaPrimeiraTela(stSistemaPrin, stIdTpTelaVe);
    const QString vazio;
    const QString balcao = S("B");
    bool ok = true;
    switch (rota.tela) {
    case TPrimeiraTela::Invalida: {
        QString texto = Msg(S("SIS_NOT"));
        // The catalogue text holds %S, which is replaced by the unknown system type in upper case.
        texto.replace(S("%S"), stSistemaPrin.toUpper());
        Erro(texto);
        boRetorno = false;
        if (TApplication *app = Application())
            app->Terminate();
        FechaJanela();
        return;
    }
    case TPrimeiraTela::AutoAtend:
        sv.CriafrmAutoAtend();
        ok = false;  // the kiosk returning ends the program
        break;
    case TPrimeiraTela::Pedidos:
        ok = sv.Pedidos(vazio, vazio, vazio, vazio, vazio, vazio, balcao, rota.mostra);
        break;
    case TPrimeiraTela::VendaFkb:
        ok = sv.CriafrmVendaFkb();
        break;
    case TPrimeiraTela::Bandejao:
        ok = sv.Bandejao(vazio, vazio, balcao, rota.mostra);
        break;
    case TPrimeiraTela::VendaCons:
        ok = sv.VendaCons(vazio, vazio, vazio, vazio, vazio, vazio, balcao, rota.mostra);
        break;
    }
    if (ok)
        return;
    FechaSistema();
    boRetorno = false;
    FechaJanela();
}

double TfrmPrincipal::PrecoProduto(const QString &produto, const QString &descricao)
{
    const TServerResult r =
        ServicosInicio().getRetornaPreco(stFilialLogin, stCdCliente, produto, stLojaAber, S("SRV"));
    QString falha;
    if (!r.IsPacket()) {
        falha = r.IsError() ? r.ErrorText() : r.AsString();
    } else {
        try {
            cdsRetornaPreco->SetData(r.AsPacket());
            if (!TemLinha(cdsRetornaPreco))
                falha = S("produto sem preço");
            else
                return cdsRetornaPreco->FieldByName(S("VRPRECO")).AsFloat() +
                       cdsRetornaPreco->FieldByName(S("VRACRESCIMO")).AsFloat() -
                       cdsRetornaPreco->FieldByName(S("VRDESCONTO")).AsFloat();
        } catch (const std::exception &e) {
            falha = MensagemDe(e);
        }
    }
    // The bill then charges nothing for it: leave a trace of why.
    GravaLog(kLog, S("Aviso: preço de %1 (produto %2) não obtido, usado 0: %3").arg(descricao, produto, falha));
    return 0;
}

// Copies the first login row into the globals. The sales and general parameter sets are read only
// when they have a row, but every field of cdsVariaveis must exist, since Texto treats a missing
// field as an error.
void TfrmPrincipal::PreencheVariaveis()
{
    if (TemLinha(cdsParaVend)) {
        stIdAcrImposto = Texto(cdsParaVend, "IDACRIMPOSTO");
        stIdcriptoCons = Texto(cdsParaVend, "IDCRIPTOCONS");
        stIdperDigCons = Texto(cdsParaVend, "IDPERDIGCONS");
        stNrPosIniCons = Inteiro(Texto(cdsParaVend, "NRPOSINICONS"));
        stNrPosFinCons = Inteiro(Texto(cdsParaVend, "NRPOSFINCONS"));
        stTipoCons = Texto(cdsParaVend, "CDTIPOCONS");
        stCentroCusto = Texto(cdsParaVend, "CDCCUSCLIE");
        stImpSaldoCupom = Texto(cdsParaVend, "IDIMPSALDOCUPOM");
    }
    if (TemLinha(cdsParamGeral)) {
        stCliTabPrec = Texto(cdsParamGeral, "IDUTTABPRECLVDC");
        stDsDirSalvCat = Texto(cdsParamGeral, "DSDIRSALVCAT");
    }

    TClientDataSet *v = cdsVariaveis;
    v->First();
    auto t = [v](const char *campo) { return Texto(v, campo); };
    stFilialLogin = t("CDFILIAL");
    stNomeFilialLogin = t("NMFILIAL");
    stLojaAber = t("CDLOJA");
    stNmLojaAber = t("NMLOJA");
    stCaixaAber = t("CDCAIXA");
    stNmCaixaAber = t("NMCAIXA");
    stOperadorLogin = t("CDOPERADOR");
    stNmOperador = t("NMOPERADOR");
    dtAberCaixa = v->FieldByName(S("DTABERCAIX")).AsDateTime();
    stCdCliente = t("CDCLIENTE");
    stNrConfTela = t("NRCONFTELA");
    stCdFiliConfTe = t("CDFILICONFTE");
    // The kiosk always uses scheme "004", the same one FormActivate gives it.
    stIdEsquema = stSistemaPrin == QLatin1String("TAA") ? S("004") : t("IDESQUEMA");
    stIdTipoCaixa = t("IDCOLETOR");
    if (stIdTipoCaixa == QLatin1String("C"))
        boUtilizaImpFis = false;  // a collector never prints fiscal receipts
    stIdTpTelaVe = t("IDTPTELAVE");
    stIdPerTrocaOp = t("IDPERTROCAOP");
    StIdUtlSenhaOPER = t("IDUTLSENHAOPER");
    stIdComisVenda = t("IDCOMISVENDA");
    doVrComisVenda = v->FieldByName(S("VRCOMISVENDA")).AsFloat();
    stIdComandaVen = S("2");
    stNrMesaPadrao = t("NRMESAPADRAO");
    stIdUtiVendPad = t("IDUTIVENDPAD");
    stCdVendPadrao = t("CDVENDPADRAO");
    stInfGarcom = t("IDINFVENBAL");
    stIdCouverArt = t("IDCOUVERART");
    stCdProdCouver = t("CDPRODCOUVER");
    stIdConsumaMin = t("IDCONSUMAMIN");
    stCdProdConsum = t("CDPRODCONSUM");
    stCdProdConsFem = t("CDPRODCONSUF");
    stIdLugarMesa = t("IDLUGARMESA");
    stNrMinSemCons = t("NRMINSEMCONS");
    stIdObsCan = t("IDSOLOBSCAN");
    stIdComandaAut = t("IDCOMANDAAUT");
    stIDBloqComParc = t("IDBLOQCOMPARC");
    stIdOrdemImpObs = t("IDPOSOBSPED");
    stIdTipCobra = t("IDTIPCOBRA");
    Rev_IdTpImpParc = t("IDTPIMPPARC");
    stIdImpCup = t("IDIMPCUPFIS");
    stIdCaixaFiscal = t("IDCAIXAFISCA");
    boIdImpRedZ = t("IDIMPREDZ") == QLatin1String("S");
    stIdEmiRelProd = t("IDEMIRELPROD");
    stIdTribRelPro = t("IDTRIBRELPRO");
    stDsObsCupFis = t("DSOBSCUPFIS");
    stIdImpLeituraX = t("IDIMPLEITURAX");
    idSolNumDepfc = t("IDSOLNUMDEPFC");
    stIdImpBarrCup = t("IDIMPBARRCUP");
    stNmPadBarrCup = t("NMPADBARRCUP");
    stSolicitaCPF = t("IDSOLICITACPF");
    stMensCpfCup = t("DSMENSCPFCUP");
    stImpCPFClie = t("IDIMPCNPJCLIE");
    stIdGravaMFD = t("IDGRAVAMFD");
    Rev_stIdGeraArqRio = t("IDGERAARQVNDRIO");
    Rev_stImpCompDebCon = t("IDIMPCOMPDEBCON");
    Rev_stImpCompCredPe = t("IDIMPCOMPCREDPE");
    Rev_stImpCompCupVen = t("IDIMPCOMPCUPVEN");
    Rev_StIdImprCupTEFRed = t("IDIMPRCUPTEFRED");
    stIdPaisIntegra = t("IDPAISINTEGRA");
    stDescResoColom = t("DSRESOLINTGCOL");
    stCdPrefCupom = t("CDPREFINTGCOL");
    stCupomIniColom = t("NRCUPINIINTGCOL");
    stCupomFinColom = t("NRCUPFININTGCOL");
    // Empty cupom range fields fall back to a fixed prefix and to the full ten-digit range from 1
    // up to all nines.
    if (stCdPrefCupom.isEmpty())
        stCdPrefCupom = S("VQX");
    if (stCupomIniColom.isEmpty())
        stCupomIniColom = S("0000000001");
    if (stCupomFinColom.isEmpty())
        stCupomFinColom = S("9999999999");
    stIdTipoGaveta = t("IDTIPOGAVETA");
    stIdtipoBal = t("IDTIPOBAL");
    stCdPortaProx = t("CDPORTAPROX");
    stIdTipoProx = t("IDTIPOPROX");
    stNrVelocProx = t("NRVELOCPROX");
    stUtilTef = t("IDUTILTEF");
    stDSENDIPSITEF = t("DSENDIPSITEF");
    stTerminalTef = t("CDTERTEF");
    stLojaTef = Ajusta(t("CDLOJATEF"), 8);
    stIdUtilCheq = t("IDUTILCHEQ");
    stIDTIPINFCONS = t("IDTIPINFCONS");
    stIDIMPVENDCON = t("IDIMPVENDCON");
    stIdBloqIdCart = t("IDBLOQIDCART");
    stCompVendaCons = t("IDPERCOMVENCPDC");
    stIdLCdBarBalaTol = t("IDLCDBARBALATOL");
    stNrPosIniCodBarr = t("NRPOSINICODBARR");
    stNrPosFinCodBarr = t("NRPOSFINCODBARR");
    stNrPosIniQtCdBar = t("NRPOSINIQTCDBAR");
    stNrPosFinQtCdBar = t("NRPOSFINQTCDBAR");
    stNrPosIniVrCdBar = t("NRPOSINIVRCDBAR");
    stNrPosFinVrCdBar = t("NRPOSFINVRCDBAR");
    Rev_DsEndeFili = t("DSENDEFILI");
    Rev_SgEstadoFili = t("SGESTADO");
    Rev_NrTeleFili = t("NRTELEFILI");
    Rev_NmMunicipioFili = t("NMMUNICIPIO");
    Rev_NmRazSocFili = t("NMRAZSOCFILI");
    Rev_NmBairFili = t("NMBAIRFILI");
    Rev_IdInscMuniFili = t("CDINSCMUNI");
    // Picture names from the row are joined to the images folder under the program's data folder.
    const QString imagens = DsDirCad() + S("Dados/Img/");
    stImgFundo = imagens + t("DSFUNDOTELA");
    stImgLogoCli = imagens + t("DSLOGOTELA");
    stDirFotoZov = imagens;

    // Without an ECF row the serial number is cleared rather than left from an earlier login.
    stNRSERIEECF = TemLinha(cdsECFCaixa) ? Texto(cdsECFCaixa, "NRSERIEECF") : QString();
    if (TemLinha(cdsEmpresa)) {
        Rev_CdEmpresa = Texto(cdsEmpresa, "CDEMPRESA");
        Rev_NmRazSocEmpr = Texto(cdsEmpresa, "NMRAZSOCEMPR");
        Rev_NrInsJurEmpr = Texto(cdsEmpresa, "NRINSJUREMPR");
        Rev_DsEndeEmpr = Texto(cdsEmpresa, "DSENDEEMPR");
        Rev_DsEndWebEmpr = Texto(cdsEmpresa, "DSENDWEBEMPR");
        Rev_DsEmailEmpresa = Texto(cdsEmpresa, "DSEMAILEMPRESA");
    } else {
        // Without a company row every company field is cleared, so no data of an earlier login
        // remains.
        Rev_CdEmpresa = Rev_NmRazSocEmpr = Rev_NrInsJurEmpr = Rev_DsEndeEmpr = Rev_DsEndWebEmpr =
            Rev_DsEmailEmpresa = QString();
    }

    // Each price is fetched only when its option is "S" and a product code is set; otherwise the
    // global keeps its previous value.
    if (stIdConsumaMin == QLatin1String("S") && !stCdProdConsum.isEmpty())
        Rev_doPrecoConsumaMasc = PrecoProduto(stCdProdConsum, S("consumação mínima masculina"));
    if (stIdConsumaMin == QLatin1String("S") && !stCdProdConsFem.isEmpty())
        Rev_doPrecoConsumaFemi = PrecoProduto(stCdProdConsFem, S("consumação mínima feminina"));
    if (stIdCouverArt == QLatin1String("S") && !stCdProdCouver.isEmpty())
        Rev_doPrecoCouvert = PrecoProduto(stCdProdCouver, S("couvert"));
}

// Clears the flags that CriaPrincipal and FormActivate read, releases the database module and
// shows the task bar again.
void TfrmPrincipal::FormClose()
{
    boRetorno = false;
    boIdCriadoRev = false;
    m_fechar = true;
    LiberaRdmPrincipal();
    ShowTaskBar();
}

// ---------------------------------------------------------------------------
// Entry

bool CriaPrincipal()
{
    // Builds the main window only when none is marked as built, then blocks in ShowModal until it
    // closes.
    SetScreenCursor(crHourGlass);
    if (!boIdCriadoRev) {
        frmPrincipal = new TfrmPrincipal();
        boIdCriadoRev = true;
    }
    frmPrincipal->ShowModal();
    // The result is read before the window is deleted, since closing is what sets it.
    const bool resultado = boRetorno;
    delete frmPrincipal;  // the window releases itself once closed
    frmPrincipal = nullptr;
    boIdCriadoRev = false;
    SetScreenCursor(crDefault);
    return resultado;
}

int IniProc(int argc, char **argv)
{
    // The host gives the process arguments; the application object lives as
    // long as the program, unless a caller (the tests) already made one.
    static int s_argc = argc;
    std::unique_ptr<TApplication> app;
    if (!QApplication::instance())
        app = std::make_unique<TApplication>(s_argc, argv);
    // Always returns 0; CriaPrincipal's result is not passed on.
    CriaPrincipal();
    return 0;
}

// ---------------------------------------------------------------------------
// Access rights and passwords

namespace {

// Reads a packet into the main window's data set when there is one, or into
// a set of the call.
TClientDataSet *Destino(TClientDataSet *daJanela, std::unique_ptr<TClientDataSet> &local)
{
    // The caller's unique_ptr owns any set created here and frees it when the caller returns.
    if (daJanela)
        return daJanela;
    local = std::make_unique<TClientDataSet>();
    return local.get();
}

}  // namespace

TServicosAcesso::TServicosAcesso()
{
    // With this default every path of ControleSenha that needs a new password returns false.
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

// Reads the flag of a function by its 1-based position: with "SNC", function 3 gives "C", and
// function 4 or 0 gives "N". A blank character also gives "N".
QString ControleAcess(int funcao)
{
    if (funcao < 1 || funcao > stDSSENHACAIXA.size())
        return S("N");
    const QString flag = stDSSENHACAIXA.mid(funcao - 1, 1).trimmed();
    return flag.isEmpty() ? S("N") : flag;
}

// "S" allows the function and "C" asks a supervisor for this position; anything else refuses it.
// Function 99 always asks a supervisor.
bool VerificaAcesso(int funcao)
{
    // Cleared first so that a responsible operator from an earlier permission is not recorded for
    // this one.
    stCdOpeResp.clear();
    const QString flag = funcao == 99 ? S("C") : ControleAcess(funcao);
    if (flag == QLatin1String("S"))
        return true;
    if (flag == QLatin1String("C"))
        return ServicosInicio().CriaVerifOper(stImgFundo, QString::number(funcao), S("S"));
    return false;
}

// Checks the password state of an operator only when both password controls are on; otherwise it
// answers true at once. A password marked "B" must be changed first, and its access date is
// recorded after the change. Otherwise the password expires NRDIASEXPSEN days after its last
// change, and a question is asked during the NRDIASAVISO days before that.
bool ControleSenha(const QString &operador)
{
    if (Rev_IDUTCTRLSEN != QLatin1String("S") || Rev_IDUTCTRSENOP != QLatin1String("S"))
        return true;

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
    if (cds->FieldByName(S("IDSTATUSENHA")).AsString() == QLatin1String("B")) {
        Info(Catalogo().Msg(S("Prim_Login")));
        if (!sv.AlteraSenha(codigo))
            return false;
        MensagemMetodo(Srv_Zov00001::setAlteraAcesso(codigo, QDateTime::currentDateTime()), true, 0,
                       S("setAlteraAcesso"), kUnidade, codigo, stIdEsquema);
        return true;
    }

    // A missing or invalid date of the last change cannot expire, so the operator goes on.
    const QDateTime ultima = cds->FieldByName(S("DTULTATUSENH")).AsDateTime();
    if (cds->FieldByName(S("DTULTATUSENH")).IsNull() || !ultima.isValid())
        return true;
    const QDate alterada = ultima.date();
    const QDate hoje = sv.Hoje();
    // With the change on day 1, 30 days to expire and 5 of warning, the password expires on day
    // 31: before day 26 nothing is asked; on days 26 to 31 the question shows 5 down to 0 days;
    // from day 32 the change is forced.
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
    // The catalogue has a plural text for more than one day and a singular one for one day or
    // zero; %S gets the day count.
    QString pergunta = Catalogo().Msg(dias > 1 ? S("Aviso_Expira") : S("Aviso_Expira1"));
    pergunta.replace(S("%S"), QString::number(dias));
    // Declining the early change still lets the operator go on.
    if (!Mensagem(pergunta, QString(), S("N"), S("S"), tpPergunta, QString(), stIdEsquema))
        return true;
    return sv.AlteraSenha(codigo);
}

// The first argument is not read. Only when operator passwords are on, the waiter's own operator
// password is asked on the keypad and checked against the operators list; cancelling the keypad
// aborts the caller through Abort.
bool ControleSenhOper(const QString &, const QString &garcom)
{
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
    // A waiter not found is shown by the code as typed; otherwise by code and name.
    const QString caption = garcons->IsEmpty() ? garcom
                                               : garcons->FieldByName(S("CDVENDEDOR")).AsString() + S(" - ") +
                                                     garcons->FieldByName(S("NMFANVEN")).AsString();
    QString senha;
    if (!TecladoNumerico(senha, caption, Catalogo().Msg(S("Inf_Oper")), Catalogo().Msg(S("Oper_Deve")), 10, false,
                         false, true, QString()))
        Abort();
    const QString operador = garcons->IsEmpty() ? QString() : garcons->FieldByName(S("CDOPERADOR")).AsString();
    // A waiter with no operator code, an operator not in the list or a wrong password all give the
    // same error and false.
    if (!operador.isEmpty() && operadores->Locate(S("CDOPERADOR"), operador) &&
        SenhaOK(senha, operadores->FieldByName(S("CDSENHOPER")).AsString()))
        return true;
    Mensagem(Catalogo().Msg(S("SENHA_INC")), QString(), S("N"), S("N"), tpErro, QString(), stIdEsquema);
    return false;
}

// ---------------------------------------------------------------------------
// Processing mode and table import

namespace ImportaTabelas {
namespace {

// The registry value, under the web client key, that holds the date of the
// last import from the store server.
const QString kLogZov = QStringLiteral("LOGZOV");

// Lists the closed shifts of this branch and till whose sales are not yet marked as exported (a
// missing mark counts as "N"), oldest opening first. A failure comes back as an error result
// instead of an exception.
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

// Defaults: count tables in the local database, look for unexported sales locally, pick the
// archive with a file dialog, and show a provisional screen for ChamaJUP. aplicaProcedures reports
// success with nothing to do, and AtualizaBPL reports false.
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

// Counts the user tables of the local database with a query chosen by database engine; SQLite's
// own internal tables are left out. Without a connection, or on any failure, an error result comes
// back.
TServerResult ContaTabelas()
{
    try {
        if (!rdmPrincipal)
            throw EADOError(QStringLiteral("Conexão principal com o banco de dados não criada"));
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

// "SERVIDOR" when the local database has 500 tables or more, so 499 still gives "LOCAL". Any
// failure is shown, and the answer stays "LOCAL".
QString BuscaTipoProcessamento()
{
    QString modo = QStringLiteral("LOCAL");
    try {
        const TServerResult r = MensagemMetodo(Servicos().getBuscaProcess(), true, 0, QStringLiteral("getBuscaProcess"),
                                               kUnidade, QString(), stIdEsquema);
        TClientDataSet cdsVerifiProcess;
        cdsVerifiProcess.SetData(r.AsPacket());
        if (cdsVerifiProcess.Active() && !cdsVerifiProcess.IsEmpty() &&
            cdsVerifiProcess.FieldByName(QStringLiteral("CONTAB")).AsInteger() >= 500)
            modo = QStringLiteral("SERVIDOR");
    } catch (const EAbort &) {
        // already shown by MensagemMetodo
    } catch (const Exception &e) {
        Erro(e.Message());
    } catch (const std::exception &e) {
        Erro(QString::fromUtf8(e.what()));
    }
    return modo;
}

// A key that cannot be opened counts as a first import without writing anything. A missing date is
// written as today and also counts. Otherwise only a later day counts, so a second call on the
// same day gives false; an unreadable date is rewritten as today and counts.
bool PrimeiraImportacao()
{
    TRegistry reg(HKEY_LOCAL_MACHINE);
    if (!reg.OpenKey(QString::fromLatin1(sWebCliKey), false))
        return true;
    const QDate hoje = Servicos().Hoje();
    if (!reg.ValueExists(kLogZov)) {
        reg.WriteDate(kLogZov, hoje);
        return true;
    }
    try {
        return hoje > reg.ReadDate(kLogZov);
    } catch (const ERegistryException &) {
        reg.DeleteValue(kLogZov);
        reg.WriteDate(kLogZov, hoje);
        return true;
    }
}

void GravaUltimaImportacao()
{
    TRegistry reg(HKEY_LOCAL_MACHINE);
    if (reg.OpenKey(QString::fromLatin1(sWebCliKey), true))
        reg.WriteDate(kLogZov, Servicos().Hoje());
}

// Fills the parameter set with one row for this branch, till and store and runs the download and
// export. Errors are shown rather than thrown, and the progress display is closed and the download
// module released on every path.
bool ImportaDadosServidor(const QString &nomeCaixa, const QString &loja, bool flag, QWidget *owner)
{
    bool resultado = false;
    try {
        if (!dtmBaixaDados)
            dtmBaixaDados = new TdtmBaixaDados();
        TClientDataSet &par = dtmBaixaDados->cdsParametros;
        par.EmptyDataSet();
        par.Append();
        par.FieldByName(QStringLiteral("CDFILIAL")).SetAsString(stFilialLogin);
        par.FieldByName(QStringLiteral("CDCAIXA")).SetAsString(stCaixaAber);
        par.FieldByName(QStringLiteral("NMCAIXA")).SetAsString(nomeCaixa);
        par.FieldByName(QStringLiteral("CDLOJA")).SetAsString(loja);
        par.Post();
        // Without an owner, the progress is shown on the main window.
        UpdateProgress(owner ? owner : frmPrincipal, Catalogo().Msg(S("IMPORT_SERVIDOR")), 0, 0, false);
        if (CriaBaixaDados(flag, false))
            resultado = ChamaExportaDados(par, flag, true);
        // Tried today, successfully or not: the login won't try again today.
        GravaUltimaImportacao();
    } catch (const EAbort &) {
    } catch (const Exception &e) {
        Erro(e.Message() + QLatin1Char('\n') + Catalogo().Msg(S("ERRO_CONEX")));
    } catch (const std::exception &e) {
        Erro(QString::fromUtf8(e.what()) + QLatin1Char('\n') + Catalogo().Msg(S("ERRO_CONEX")));
    }
    UpdateProgress(owner ? owner : frmPrincipal, QString(), 0, 0, true);
    LiberaBaixaDados();
    return resultado;
}

// Imports the tables from an archive the user picks. The name must match this branch and till, or
// with qualquerCaixa must have the archive's form, which also gives the branch and till. The file
// is placed in the tables folder, restored there, a new table structure is applied when one came
// with it, and the data are exported into the local database. Returns true only when that export
// succeeded.
bool ImpArqTabelas(const QString &nomeCaixa, const QString &loja, const QString &conexao, bool qualquerCaixa)
{
    for (const QString &pasta : {MapPath(DsDirCad() + QStringLiteral("Dados")), DirTabelasZov()}) {
        // Both folders must exist before the dialog opens; the first that cannot be created is
        // named in the error.
        if (!ForceDirectories(pasta)) {
            Erro(Catalogo().Msg(S("Ope_Dir_Inv")).replace(QStringLiteral("%s"), pasta));
            return false;
        }
    }
    const QString escolhido = Servicos().EscolheArquivo(frmPrincipal, Catalogo().Msg(S("Titulo_OpenDialog")),
                                                        QStringLiteral("Zip File (*.zip);;All Files (*)"));
    // Cancelling the dialog gives an empty name and ends the import with false.
    if (escolhido.isEmpty())
        return false;

    // Branch and till come from the name only when it has the archive's form.
    const QString nome = QFileInfo(escolhido).fileName();
    QString filial, caixa;
    if (!qualquerCaixa) {
        filial = stFilialLogin;
        caixa = stCaixaAber;
        if (nome.compare(NomeArquivoTabelas(filial, caixa), Qt::CaseInsensitive) != 0) {
            Erro(Catalogo().Msg(S("Imp_Arq_Inv")));
            return false;
        }
    } else if (!ValidaNomeArquivoTabelas(nome, &filial, &caixa)) {
        Erro(Catalogo().Msg(S("Imp_Arq_Inv")));
        return false;
    }
    const QString preparado = DirTabelasZov() + NomeArquivoTabelas(filial, caixa);
    // Paths are compared so that picking the prepared file itself does not delete it through the
    // remove before the copy.
    if (QFileInfo(escolhido).absoluteFilePath() != QFileInfo(preparado).absoluteFilePath()) {
        // QFile::copy does not overwrite, so an older prepared file is removed first.
        QFile::remove(preparado);
        if (!QFile::copy(escolhido, preparado)) {
            Erro(Catalogo().Msg(S("IMPARQ_NOT")), escolhido);
            return false;
        }
    }

    // A one-row till set with the chosen branch and till, in the shape the export reads.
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
            // The constraints file is read only together with a structure file; both are deleted
            // once loaded so they are not applied again.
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
            try {
                resultado = ChamaExportaDados(cdsCaixaTemp, true, false);
            } catch (const EAbort &) {
                throw;
            } catch (const std::exception &e) {
                Erro(Catalogo().Msg(S("IMPARQ_NOT")), QString::fromUtf8(e.what()));
            }
            // The prepared archive is kept after a failed export, so the import can be repeated.
            if (resultado)
                QFile::remove(preparado);
            if (qualquerCaixa)
                Servicos().AtualizaBPL(filial, caixa);
        }
    } catch (const EAbort &) {
        // An off-line program update ends the program: the main window decides.
        throw;
    } catch (const Exception &e) {
        Erro(e.Message());
    } catch (const std::exception &e) {
        Erro(QString::fromUtf8(e.what()));
    }
    return resultado;
}

// Acts only when the local check finds closed shifts whose sales are not exported. Mode "S" tells
// the user and runs ChamaJUP, mode "O" asks first, and any other mode does nothing; the mode is
// trimmed and upper-cased, so " s" works as "S".
void VerificaExpVendas(const QString &modo)
{
    TClientDataSet cdsVerifVendas;
    const TServerResult r = Servicos().VerificaVendas(stFilialLogin, stCaixaAber);
    // An error result is shown; a result that is neither an error nor a packet is ignored.
    if (r.IsError()) {
        Erro(r.ErrorText());
        return;
    }
    if (!r.IsPacket())
        return;
    cdsVerifVendas.SetData(r.AsPacket());
    if (!cdsVerifVendas.Active() || cdsVerifVendas.IsEmpty())
        return;
    const QString m = modo.trimmed().toUpper();
    if (m == QLatin1String("S")) {
        Mensagem(Catalogo().Msg(S("VerifExpVendas")), QString(), QStringLiteral("N"), QStringLiteral("N"), tpInformacao, QString(),
                 stIdEsquema);
        Servicos().ChamaJUP();
    } else if (m == QLatin1String("O")) {
        if (Mensagem(Catalogo().Msg(S("Atu_Vendas")), QString(), QStringLiteral("N"), QStringLiteral("S"), tpPergunta, QString(),
                     stIdEsquema))
            Servicos().ChamaJUP();
    }
    cdsVerifVendas.Close();
}

}  // namespace ImportaTabelas
