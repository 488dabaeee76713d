// Login and till opening: the dialog through which every operator starts
// working at the till. Showing it runs the till's start checks (identity,
// printer register, fiscal printer, an interrupted sale, an earlier day left
// open, a pending Z reduction); Enter then walks the stages operator code,
// opening change fund and password, the last of which opens the till, loads
// the session's data sets and builds the login record.
#pragma once

#include "platform/Forms.h"
#include "platform/ServerResult.h"
#include "runtime/Tec_msg.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>

class QLabel;
class TBlendedButton;
class TBlendedShape;
class TClientDataSet;
class TdxfColorButton;
class TfrmLogin;

// Services of other subsystems that the login reaches. Each default calls
// the unit that provides it; where that unit is not in the program yet the
// default answers "not configured" (logged) so the login goes on. Tests
// stand in for any of them.
struct TServicosLogin
{
    TServicosLogin();  // the defaults

    // Fiscal printer.
    std::function<QVariant(const QString &filial, const QString &caixa, const QString &pasta)> CarregandoPERSECF;
    std::function<bool(const QString &esquema)> StartImpFiscal;
    std::function<bool(bool lerDatas)> IniciaImp;
    std::function<bool(const QString &modo)> Atu_TotGeral;
    std::function<QString()> DadosUltimaRedZ;
    std::function<bool()> Estado_HorVerao;
    std::function<bool()> Muda_Horario;
    // Printer state, tax rates into cdsAliqImpFisRev and, when the operator
    // confirms an earlier fiscal day's Z reduction, pendenteZ and the Z sets.
    std::function<bool(TfrmLogin &login, bool &pendenteZ)> IniciaImpressora;
    std::function<bool()> Reducao_Z;
    std::function<void(TfrmLogin &login)> geraCatGenerica;
    std::function<TServerResult(TfrmLogin &login)> SetExportRedZ;
    std::function<void(TClientDataSet *tiposRece)> CarregaRecebimento;
    std::function<void(TClientDataSet *tiposRece)> CarregaTotalizador;
    // The withdrawal and closing receipt of an earlier day; its receipt number
    // (empty when nothing was printed).
    std::function<QString(TfrmLogin &login)> GeraReciboSangria;
    std::function<bool()> ImprimeLeituraX;
    std::function<bool(double valor)> Suprimento;
    std::function<QString()> Nr_Cupom;
    std::function<QString()> NumeroOperacoesNaoFiscais;
    std::function<QDateTime()> DataMoviFiscal;
    std::function<TServerResult(const QString &filial, const QString &caixa, const QString &coo,
                                const QDateTime &dia)>
        setGravaCupomInicial;
    std::function<TServerResult(const QString &filial)> getImpostoIbm;

    // Payment manager of card payments.
    std::function<bool()> CheckGPAtivo;
    std::function<bool(bool)> CheckIntPosFiles;

    // Scale and customer display.
    std::function<bool(const QString &tipo, const QString &porta, const QString &velocidade)> StartBalanca;
    std::function<bool(int tipo, const QString &porta)> StartDisplay;
    std::function<bool()> DisplayOK;
    std::function<void()> LimpaDisplay;
    std::function<void(const QString &texto, int linha, int coluna, bool centraliza)> DisplayEnviaTexto;

    // Cash day.
    std::function<QString(TfrmLogin &login)> Fechamento;  // the next step
    std::function<void(TfrmLogin &login)> ConfImpFis;
    std::function<void(const QString &filial, const QString &caixa, const QString &ecf, const QString &data)>
        CriaCadRedZ;
    std::function<bool(const QByteArray &tiposRece)> CriaOutrasMoedas;  // false: rates missing
    std::function<TServerResult(const QByteArray &venda, const QByteArray &cancelados, const QString &caixa,
                                const QDateTime &abertura, const QString &empresa, const QString &nrCupom,
                                const QString &contCupom, const QString &mesa)>
        setCancelaCupom;

    // Local tables of a till in "LOCAL" processing mode.
    std::function<bool()> PrimeiraImportacao;
    std::function<TServerResult(const QString &filial, const QString &caixa)> getCxServidor;
    std::function<void(const QString &modo)> VerificaExpVendas;
    std::function<bool(const QString &nomeCaixa, const QString &loja)> ImportaDadosServidor;
    std::function<bool(const QString &nomeCaixa, const QString &loja, const QString &conexao)> ImpArqTabelas;

    std::function<QDateTime()> Agora;
    // Longest wait for the payment manager to come back with pending answers.
    int esperaGerenciadorMs = 60000;
};
TServicosLogin &ServicosLogin();
void RestauraServicosLogin();

class TfrmLogin : public TForm
{
    Q_OBJECT
public:
    TfrmLogin();
    ~TfrmLogin() override;

    QString Msg(const QString &key) const { return msgPadrao.Msg(key); }

    // Buttons.
    void sbtEnterClick();
    void sbtCorrigirClick();
    void sbtCancelarClick();
    void sbtSenhaClick();
    void tcbLimparClick();
    void sbtConfImpClick();

    // Start checks and their parts.
    void VerificacoesIniciais();
    bool ValidaECF();
    void vd_HabilitCx();
    void BloqueiaTela();
    void CorComponentes();
    void RecuperaVenda();
    void VerificaRedZNCad();
    bool EsperaGerenciador();  // false when the manager did not come back in time

    // Stages behind Enter.
    bool ValidacaoGeral();
    bool Parametros();
    void CarregaDadosLogin();
    void RetornaVariaveis();

    // Earlier day, printers and registers.
    bool FechamentoCaixa(bool &fechouAnterior);
    void ConfigImpressoraNF();
    static QString RetornaArqVqx(const QString &pasta);
    void transfereVqx();
    bool ImportaTabArquivo();
    void CarrregaImposto_Ibm();

    // The 25 data sets handed to the caller, in the order of Login's arguments.
    TClientDataSet *DataSetLogin(int posicao) const;

    // State of the dialog.
    QString Filial() const { return m_filial; }
    QString Caixa() const { return m_caixa; }
    QString Operador() const { return m_operador; }
    QString NmOperador() const { return m_nmOperador; }
    QString SenhaDigitada() const { return m_senha; }
    double ValorAbertura() const { return m_valor; }
    QDateTime Abertura() const { return m_abertura; }
    bool TelaBloqueada() const { return m_telaBloqueada; }
    bool SemTef() const { return m_semTef; }
    QString UltimaRedZ() const { return m_ultRedZ; }

    // Controls.
    TBlendedShape *blsFundo, *shpBorda, *shpMenu, *shpMensagem, *shpTeclado, *shpDireita;
    QLabel *lblTitulo, *lblInformacao, *lblBuffer, *lblCarrega;
    QLabel *lblCdFilial, *lblNmFilial, *lblCdLoja, *lblNmLoja, *lblCdCaixa, *lblNmCaixa;
    QLabel *lblCdOperador, *lblNmOperador, *lblValor, *lblCdTipoRece, *lblNmTipoRece;
    TBlendedButton *sbt[10];
    TBlendedButton *sbtVirgula, *sbtCorrigir, *sbtEnter, *sbtCancelar, *sbtSenha;
    TdxfColorButton *tcbLimpar, *sbtConfImp;
    QWidget *panShowAvi, *anmShowAvi;
    QLabel *lblShowAvi;

    // Data sets of the start checks and the stages.
    TClientDataSet *cdsPersIni, *cdsTransVqx, *cdsCxString, *cdsFundoTela, *cdsCxServidor, *cdsECFCaixaRev,
        *cdsAliqImpFisRev, *cdsReducaoZ, *cdsFormPgtoZ, *cdsImpostoRedZ, *cdsTotNFiscRedZ, *cdsDatRedzNCad,
        *cdsItems, *cdsFechaMov, *cdsFechaProd, *cdsOperador, *cdsControleAcess, *cdsValidaAbertura,
        *cdsTipoRece, *cdsFilial, *cdsEndFilial, *cdsLoja, *cdsRetorno;
    // The login data sets.
    TClientDataSet *cdsConfTipoReceRev, *cdsParLocalRev, *cdsEmpresaRev, *cdsClienteRev, *cdsParaVendRev,
        *cdsProdServtConRev, *cdsProdServRev, *cdsComandaZovRev, *cdsGarcomRev, *cdsOperadorRev, *cdsFiliOperRev,
        *cdsConfigProdRev, *cdsConfigGrupoRev, *cdsMaxGrupoRev, *cdsMaxProdutoRev, *cdsProdutosRev,
        *cdsProdLojaRev, *cdsAliqSistemaRev, *cdsProdutoCombinadoRev, *cdsMenuCombinadoRev,
        *cdsAberturaCaixaRev, *cdsFamSaldoFiliRev, *cdsParamGeralRev;

protected:
    void FormShow() override;
    void FormActivate() override;
    void FormKeyDown(int &key, Qt::KeyboardModifiers modifiers) override;
    void FormKeyPress(QChar &key) override;

private:
    void CriaControles();
    bool IniciaFiscal();  // false when the start checks end here
    bool Recusa(const QString &key);  // error message, buffer emptied; true
    bool Etapa0();
    bool Etapa1();
    bool Etapa2();
    bool SenhaErrada();
    void EscolheValorAbertura();
    QString TextoCaixa(const char *campo) const;

    TMessages msgPadrao;
    QString m_filial, m_caixa, m_operador, m_nmOperador, m_senha;
    QString m_operadorContado;  // the code whose wrong passwords inContErroSenha counts
    double m_valor = 0;
    QDateTime m_abertura;
    QString m_dataAbertura;  // opening date text of the shift
    QString m_ultRedZ;
    QVariant m_resultadoPers;
    bool m_telaBloqueada = false;
    bool m_primeiraImportacao = false;
    bool m_controleHorVerao = false;
    bool m_horVeraoEsperado = false;
    bool m_enterOcupado = false;
    bool m_semTef = false;
};

namespace Cli_Rev00001 {
extern TfrmLogin *frmLogin;
extern bool boLogado;
extern bool boConnect;
extern bool BoInicia;
extern bool boImpIniOK;
extern int inInf;            // 0 operator code, 1 opening change fund, 2 password
extern int inContErroSenha;  // wrong passwords of the operator being typed
}  // namespace Cli_Rev00001

// Shows the login and copies its 25 data sets into the caller's; the login
// record's packet, or false when the operator left the system.
QVariant Login(TClientDataSet *cdsConfTipoRece, TClientDataSet *cdsAliqImpFis, TClientDataSet *cdsParLocal,
               TClientDataSet *cdsECFCaixa, TClientDataSet *cdsEmpresa, TClientDataSet *cdsCliente,
               TClientDataSet *cdsParaVend, TClientDataSet *cdsProdServtCon, TClientDataSet *cdsProdrServ,
               TClientDataSet *cdsComandaZov, TClientDataSet *cdsGarcom, TClientDataSet *cdsOperador,
               TClientDataSet *cdsFiliOper, TClientDataSet *cdsConfigProd, TClientDataSet *cdsConfigGrupo,
               TClientDataSet *cdsMaxGrupo, TClientDataSet *cdsMaxProduto, TClientDataSet *cdsProdutos,
               TClientDataSet *cdsProdLoja, TClientDataSet *cdsAliqSistema, TClientDataSet *cdsProdutoCombinado,
               TClientDataSet *cdsMenuCombinado, TClientDataSet *cdsAberturaCaixa, TClientDataSet *cdsFamSaldoFili,
               TClientDataSet *cdsParamGeral);

// The opening change fund as typed: "," or "." as the decimal mark, no
// thousands separators; false for anything else or a negative amount.
bool LeValorAbertura(const QString &texto, double &valor);

// One line in the month's non-fiscal printer log; never raises.
void LogImpNFiscal(const QString &texto);
