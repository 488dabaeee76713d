// Main window unit: the package entry, the main window of the till with the
// session's globals and shared data sets, the first screen and the way out;
// the access rights and password rules of the logged operator; the processing
// mode and the import of the store's tables.
//
// The main window is created once and shown modally for the whole run. Its
// first activation decides the processing mode, logs the operator in, fills
// the globals (PreencheVariaveis) and opens the first screen by system type
// and layout; screens then hand over to each other by themselves.
#pragma once

#include "platform/Forms.h"
#include "platform/ServerResult.h"
#include "runtime/Tec_msg.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QFrame;
class QLabel;
class TClientDataSet;
class TNamedMutex;
class TfrmPrincipal;

extern "C" {
// Runs the program until the main window closes; returns the process exit code.
__attribute__((visibility("default"))) int IniProc(int argc, char **argv);
}

// Creates the main window once and shows it modally; answers boRetorno.
bool CriaPrincipal();

// What start-up calls of other units, gathered in one place so that a test can
// stand in for any of them. By default each calls the unit's own function.
struct TServicosInicio
{
    TServicosInicio();  // the defaults

    std::function<QString()> BuscaTipoProcessamento;       // "LOCAL" or "SERVIDOR"
    std::function<bool()> TestaServidorLoja;               // store-server connection opens
    std::function<bool(const QString &, const QString &, const QString &, bool)> ImpArqTabelas;
    std::function<bool()> UpdateMSDECache;                 // true when the structure changed
    std::function<void()> UpdateTradFiles;
    std::function<TServerResult()> aplicaProcedures;
    std::function<TServerResult()> getParamSenha;
    // The login with the 25 data sets of the window: a packet, or a flag when
    // the operator left.
    std::function<QVariant(TfrmPrincipal &)> Login;
    std::function<void(const QString &, const QString &, const QString &, TClientDataSet *)> CancelaTefDed;
    std::function<bool(int)> VerificaAcesso;
    // The till-closing dialog with the window's closing data sets; the next step.
    std::function<QString(TfrmPrincipal &)> Fechamento;
    std::function<void(const QString &filial, const QString &caixa, const QString &operacao,
                       const QString &operador, const QString &nmOperador, const QString &motivo,
                       const QString &livre)>
        LogControleAcess;
    std::function<bool(const QString &fundo, const QString &posicao, const QString &tipo)> CriaVerifOper;
    std::function<TServerResult(const QString &filial, const QString &cliente, const QString &produto,
                                const QString &loja, const QString &tag)>
        getRetornaPreco;

    // First screens: (sale number, tab description, client, table, tab number,
    // waiter, sale kind, show).
    using TTelaVenda = std::function<bool(const QString &, const QString &, const QString &, const QString &,
                                          const QString &, const QString &, const QString &, bool)>;
    TTelaVenda VendaCons;
    TTelaVenda Pedidos;
    std::function<bool(const QString &mesa, const QString &comanda, const QString &tipo, bool mostra)> Bandejao;
    std::function<bool()> CriafrmVendaFkb;
    std::function<void()> CriafrmAutoAtend;

    std::function<QDateTime()> Agora;  // the clock of the earlier-day rule
};
TServicosInicio &ServicosInicio();
void RestauraServicosInicio();  // back to the defaults

// The first screen a system type and layout lead to.
enum class TPrimeiraTela { Invalida, AutoAtend, Pedidos, VendaFkb, Bandejao, VendaCons };
struct TRotaInicial
{
    TPrimeiraTela tela = TPrimeiraTela::Invalida;
    bool mostra = false;  // the show flag of the sale, order and cafeteria screens
};
TRotaInicial RotaPrimeiraTela(const QString &sistema, const QString &layout);

// True when a till opened at `abertura` must be closed before working at
// `agora`: opened before today and it is 02:00 or later, or opened before
// yesterday.
bool CaixaDeDiaAnterior(const QDateTime &abertura, const QDateTime &agora);

// Leaving the program with the power-off rule; true when the computer stays on.
bool FechaSistema();
// Asks the system to power off; true when the request was accepted.
bool DoShutdown();

// Progress lines on frmProgress (or the active window) and the wait animation.
void CreateProgress(const QString &texto, bool segundaLinha);
void CloseProgress();
enum TShowAvi { avConnect, avProcessWeb, avUnZipFiles, avDownLoad, avCompCacheData, avDowmCacheData, avGetDataServ };
QString ShowAviCaption(TShowAvi tipo);
void ActiveShowAvi(QWidget *form, TShowAvi tipo);
void DeactiveShowAvi(QWidget *form);

// Operations log record of a guarded action (responsible: stCdOpeResp).
void LogControleAcess(const QString &filial, const QString &caixa, const QString &operacao,
                      const QString &operador, const QString &nmOperador, const QString &motivo,
                      const QString &livre);

// ---------------------------------------------------------------------------
// Access rights of the logged operator, the password-age rules after a login
// and the waiter's password check.

// The flag at position n (from 1) of stDSSENHACAIXA, trimmed; "N" when the
// string has nothing there.
QString ControleAcess(int funcao);
// "S" allowed; "C" allowed when a supervisor confirms (function 99 always
// asks one); anything else refused. Empties stCdOpeResp first.
bool VerificaAcesso(int funcao);
// Password-age rules of an operator after a login; true when they may go on.
bool ControleSenha(const QString &operador);
// The operator password of a waiter when tables and tabs are handled for
// them; true when it is not asked or was typed right.
bool ControleSenhOper(const QString &mesa, const QString &garcom);

// What the rules reach outside this unit; tests stand in for them.
struct TServicosAcesso
{
    TServicosAcesso();  // the defaults
    // The password-change dialog; true when the password was changed.
    std::function<bool(const QString &operador)> AlteraSenha;
    std::function<QDate()> Hoje;
};
TServicosAcesso &ServicosAcesso();
void RestauraServicosAcesso();

// ---------------------------------------------------------------------------
// Processing mode of the till ("SERVIDOR": it works on the store's database;
// "LOCAL": on a copy of the store's tables), the import of those tables from
// the store server or from an update archive, the date of the last import,
// and the check for closed shifts not yet sent to the store.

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

class TfrmPrincipal : public TForm
{
    Q_OBJECT
public:
    explicit TfrmPrincipal(QWidget *parent = nullptr);
    ~TfrmPrincipal() override;

    QString Msg(const QString &key) const { return msgPadrao.Msg(key); }

    bool UtilizaImpFis() const;
    bool ImprimeRegVenda() const;
    bool BuscaIPServer();
    bool UpdateExeFile();
    void CorTela(const QString &esquema);
    void PreencheVariaveis();

    // Steps of the first activation, callable on their own.
    void SequenciaInicial();
    bool TestaDataAbertura();  // false when the program is leaving
    void AbrePrimeiraTela();
    // Card transactions left in "ultTef.cds": a dated copy is kept under
    // "Dados/TefDisc/Pendente", then they are undone and the file removed.
    void CancelaTefPendente();

    // True once the window has asked to be closed (posted or direct).
    bool FechamentoPedido() const { return m_fechar; }
    bool PrimeiraAtivacao() const { return boPrimeiraAtivacao; }

    // Shared data sets (owned by the window).
    TClientDataSet *cdsVariaveis, *cdsParLocal, *cdsConfTipoRece, *cdsAliqImpFis, *cdsECFCaixa,
        *cdsEmpresa, *cdsCliente, *cdsParaVend, *cdsParamGeral, *cdsProdServtCon, *cdsProdrServ,
        *cdsComandaZov, *cdsGarcom, *cdsOperador, *cdsFiliOper, *cdsProdutos, *cdsProdLoja,
        *cdsAliqSistema, *cdsConfigGrupo, *cdsConfigProd, *cdsMaxGrupo, *cdsMaxProduto,
        *cdsProdutoCombinado, *cdsMenuCombinado, *cdsAberturaCaixa, *cdsFamSaldoFili, *cdsConsumidor,
        *cdsParamSenha, *cdsUltTef, *cdsVerifiProcess, *cdsVerifVendas, *cdsCaixaTemp, *cdsAtuTabArq,
        *cdsAtuConstArq, *cdsFechaMov, *cdsFechaProd, *cdsProdutosAux, *cdsIdentVendral,
        *cdsRetornaPreco, *cdsDadosMesaComanda, *cdsComMesaOper, *cdsComMesaGarcom, *cdsParamImpCupNF;

    QLabel *img_no_Flash;
    QFrame *bvlProgresso;
    QFrame *shpProgresso;
    QLabel *lblProgresso1;
    QLabel *lblProgresso2;

protected:
    void FormShow() override;
    void FormActivate() override;
    void FormClose() override;

private:
    void FormCreate();
    void PedeFechamento();   // posts the close message
    void FechaJanela();      // closes (posted: safe inside the activation)
    void SaiDoSistema();     // FechaSistema, boRetorno false, close
    double PrecoProduto(const QString &produto, const QString &descricao);

    TMessages msgPadrao;
    std::unique_ptr<TNamedMutex> m_instancia;
    bool boPrimeiraAtivacao = true;
    bool boAtualizando = false;
    bool m_fechar = false;
};

// ---------------------------------------------------------------------------
// Globals of the unit (the session that every screen reads)

extern TfrmPrincipal *frmPrincipal;
extern bool boIdCriadoRev;
extern bool boRetorno;
extern bool boFechaSistema;
extern bool Rev_boSistemaGardolimex;
extern QString Rev_stNomeSistema;
extern bool boUtilizaImpFis;
extern bool boExisteIpServer;
extern bool boImpRegVenda;
extern QString stStringConexZov;
extern bool boUpdateMSDECache;
extern QString stCdOpeResp;
extern QStringList stlCuponsTEF;
extern TColor inCor1, inCor2, inCor3, inCor4, inCor5, incor6;
extern QWidget *frmProgress;
extern int inLeftMsg2;

// Start-up state set by other units.
extern QString stSistemaPrin, stIDAUTOIMPVEN, stIDAUTOIMPTAB;
extern QString stDSSENHACAIXA, Rev_IDUTCTRSENOP;
extern QString stIdTipoImpNF1, stCdPortImpNF1, stIdVendImpNF1, stIdTipoImpNF2, stCdPortImpNF2, stIdVendImpNF2;
extern QString stSupervisor, stNmSupervisor, stUltOpera, stcartao;
extern bool boErroImpressora, boErroEcfErrado, boGetArqDll, boAtualizaOffLine, boUtilizaMesa;
extern QString stProcessamento, stIPServer;
extern int InPort;

// Password parameters.
extern int Rev_NRDIASEXPSEN, Rev_NRDIASAVISO, Rev_NRALTSENHREP, Rev_NRERROSENHA;
extern QString Rev_CDPICTSENHA, Rev_IDUTCTRLSEN;

// Filled by PreencheVariaveis from the login record and data sets.
extern QString stFilialLogin, stNomeFilialLogin, stLojaAber, stNmLojaAber, stCaixaAber, stNmCaixaAber;
extern QString stOperadorLogin, stNmOperador;
extern QDateTime dtAberCaixa;
extern QString stCdCliente, stNrConfTela, stCdFiliConfTe, stIdEsquema, stIdTipoCaixa, stIdTpTelaVe;
extern QString stIdPerTrocaOp, StIdUtlSenhaOPER, stIdComisVenda;
extern double doVrComisVenda;
extern QString stIdComandaVen, stNrMesaPadrao, stIdUtiVendPad, stCdVendPadrao, stInfGarcom;
extern QString stIdCouverArt, stCdProdCouver, stIdConsumaMin, stCdProdConsum, stCdProdConsFem;
extern double Rev_doPrecoConsumaMasc, Rev_doPrecoConsumaFemi, Rev_doPrecoCouvert;
extern QString stIdLugarMesa, stNrMinSemCons, stIdObsCan, stIdComandaAut, stIDBloqComParc, stIdOrdemImpObs;
extern QString stIdTipCobra, Rev_IdTpImpParc, stIdImpCup, stIdCaixaFiscal;
extern bool boIdImpRedZ;
extern QString stIdEmiRelProd, stIdTribRelPro, stDsObsCupFis, stIdImpLeituraX, idSolNumDepfc;
extern QString stIdImpBarrCup, stNmPadBarrCup, stSolicitaCPF, stMensCpfCup, stImpCPFClie, stIdGravaMFD;
extern QString Rev_stIdGeraArqRio, Rev_stImpCompDebCon, Rev_stImpCompCredPe, Rev_stImpCompCupVen;
extern QString Rev_StIdImprCupTEFRed, stNRSERIEECF;
extern QString stIdPaisIntegra, stDescResoColom, stCdPrefCupom, stCupomIniColom, stCupomFinColom;
extern QString stIdTipoGaveta, stIdtipoBal, stCdPortaProx, stIdTipoProx, stNrVelocProx;
extern QString stUtilTef, stDSENDIPSITEF, stTerminalTef, stLojaTef, stIdUtilCheq;
extern QString stIDTIPINFCONS, stIDIMPVENDCON, stIdBloqIdCart, stCompVendaCons;
extern QString stIdLCdBarBalaTol, stNrPosIniCodBarr, stNrPosFinCodBarr;
extern QString stNrPosIniQtCdBar, stNrPosFinQtCdBar, stNrPosIniVrCdBar, stNrPosFinVrCdBar;
extern QString stIdAcrImposto, stIdcriptoCons, stIdperDigCons, stTipoCons, stCentroCusto, stImpSaldoCupom;
extern int stNrPosIniCons, stNrPosFinCons;
extern QString stCliTabPrec, stDsDirSalvCat;
extern QString Rev_DsEndeFili, Rev_SgEstadoFili, Rev_NrTeleFili, Rev_NmMunicipioFili, Rev_NmRazSocFili,
    Rev_NmBairFili, Rev_IdInscMuniFili;
extern QString Rev_CdEmpresa, Rev_NmRazSocEmpr, Rev_NrInsJurEmpr, Rev_DsEndeEmpr, Rev_DsEndWebEmpr,
    Rev_DsEmailEmpresa;
extern QString stImgFundo, stImgLogoCli, stDirFotoZov;
