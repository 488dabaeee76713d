// Fiscal printer façade: the one entry to the fiscal printer (ECF) for every
// screen. Each operation looks at the till's printer model `IdTipoImpFis`,
// finds the family that serves it in the routing table (RotaEcf) and calls
// that family's driver; a model no family serves gets the operation's fixed
// answer and no printer traffic.
//
// Also here: the fiscal data module TdtmCupomFiscal shared by the façade and
// every driver, the fiscal log, the printer register loaders and the
// grand-total control.
#pragma once

#include "runtime/Tec_msg.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class TClientDataSet;

// --- families and routing ----------------------------------------------------

enum class TFamiliaEcf { Nenhuma, Bematech, Sweda, Daruma, ItauTec, IBM, Elgin, DataRegis, Argentina };

// Operations routed through the table. Later operations add their rows.
enum class TOperacaoEcf {
    StartImpFiscal,
    IniciaImp,
    AbrePorta,
    FechaPorta,
    StopImpFiscal,
    Estado_Impressora,
    RetornoImpFiscal,
    Estado_Imp_Tef,
    BuscaTotGer,
    DataImpressora,   // the printer-date read of VerificaData
    Versao_Software_Basico,
    Leitura_X,
    Reducao_Z,
    ExportRedZ,
    Cancela_Ultimo_Item,
    Estado_HorVerao,
    Muda_Horario,
};

// Where an operation goes for a model: to a family's driver, or (fixo) a
// fixed answer of the row for that family without talking to the printer.
// Familia Nenhuma: the operation's "other" answer.
struct TRotaEcf
{
    TFamiliaEcf familia = TFamiliaEcf::Nenhuma;
    bool fixo = false;
    bool operator==(const TRotaEcf &) const = default;
};

TRotaEcf RotaEcf(TOperacaoEcf operacao, int modelo);
// The family of a model by the standard sets (Nenhuma for 0, 10 to 13, 28...).
TFamiliaEcf FamiliaEcf(int modelo);
QString NomeFamiliaEcf(TFamiliaEcf familia);

// --- shared state ------------------------------------------------------------

class TdtmCupomFiscal;

extern int IdTipoImpFis;
extern QString stCdPortaImpFis;
extern QString stPorta;
extern QString stEsquemaCor;
extern TdtmCupomFiscal *dtmCupomFiscal;
// The printer-ready flag, one for the whole system and every family.
extern bool boImpFiscalOK;
extern QString NrCupom;
extern QString stData;
extern QString stDataAtu;
extern QDateTime dtDate;
extern QString SerieECF;
extern QString ECF;
extern QString stRetorno;
extern QString stRet;
extern QString stRed;
extern QString stSistema;
extern QString stAtuFili;
extern QString stAtuCaixa;
extern QString stSerieAtu;
extern QString stNrLaudo;
extern QString dsDiretorio;
extern QString stCodigoNacionalEcf;
extern QString stVersaoSoftwareBasico;
extern QString stdataUsuario;
extern QString stdataSWBasico;
extern QString stMFAdicional;
extern QString stCRZUltRedZ;
extern QString stCROUltRedZ;
extern QString stCRZUltRedZECF;
extern QString stCROUltRedZECF;
extern QString CdAliq;
extern QString CdFormPagCPess;
extern QString IdFormPagCPess;
extern QString DsFormPagCPess;
extern QString CdFormPagVCons;
extern QString DsFormPagVCons;
extern int IdTipoImpChq;
extern int IdTipoBal;
extern int IdTipoDisp;
extern int TAM_DISPLAY;
extern int IdTipoTecl;
extern QString stCdPortaBal;
extern QString stNrVelocBal;
extern QString stcdPortaDisp;
extern bool BalancaOK;
extern bool boDisplayOk;
extern const QStringList Portas;       // 14: "" then COM1..COM12, LPT1
extern const QStringList Velocidades;  // 13 serial speeds

// --- fiscal data module ----------------------------------------------------

class TdtmCupomFiscal : public QObject
{
public:
    explicit TdtmCupomFiscal(QObject *owner = nullptr);
    ~TdtmCupomFiscal() override;

    void DataModuleCreate();
    void CriaTelaArg();
    void destroiTelaArg();

    TMessages msgPadrao;
    TMessages msgPadrao2;

    TClientDataSet *cdsCheckECF;
    TClientDataSet *cdsECFCaixa;
    TClientDataSet *cdsDadosVendral;
    TClientDataSet *cdsAliqImpFis;
    TClientDataSet *cdsTipoRece;
    TClientDataSet *cdsTipoReceAux;
    TClientDataSet *cdsReceb;
    TClientDataSet *cdsRecebAux;
    TClientDataSet *cdsTipoReceIBM;
    TClientDataSet *cdsMovCaixa;
    TClientDataSet *cdsMovCaixaTef;
    TClientDataSet *cdsSangria;
    TClientDataSet *cdsMovFecha;
    TClientDataSet *cdsMovTot;
    TClientDataSet *cdsMovAbertura;
    TClientDataSet *cdsProdVend;
    TClientDataSet *cdsAliqProduto;
    TClientDataSet *cdsTeste;
    TClientDataSet *cdsReducaoZ;
    TClientDataSet *cdsFormPgtoRedZ;
    TClientDataSet *cdsImpostoRedZ;
    TClientDataSet *cdsTotNFiscRedZ;
    TClientDataSet *cdsRedzAux01;
    TClientDataSet *cdsFormRedzAux01;
    TClientDataSet *cdsImpostoRedzAux01;
    TClientDataSet *cdsTotNFisAux01;
    TClientDataSet *cdsTipoTroco;
    TClientDataSet *cdsProduto;
    TClientDataSet *cdsOperadorSup;
    TClientDataSet *cdsIdCaixa;
    TClientDataSet *cdsProxLetra;
    TClientDataSet *cdsParcProdutos;
    TClientDataSet *cdsItemsReg;
    TClientDataSet *cdsProdDeb;
    TClientDataSet *cdsTipoReceHomolog;
    TClientDataSet *cdsMesaAberGpe;
    TClientDataSet *cdsProdutoTransf;
    TClientDataSet *cdsDadosPaf;

    int inVelocChq = 0;      // index into Velocidades of the cheque printer
    int inPortaChq = 0;      // index into Portas of the cheque printer
    int inPortaSweda = 0;    // port handle of the Sweda library

private:
    QList<TClientDataSet *> m_todos;
    TClientDataSet *novo(const QString &nome);
};

// Creates dtmCupomFiscal (owned by the application) when it does not exist.
TdtmCupomFiscal *CriaDtmCupomFiscal();
// Text of a key of msgPadrao ("" when missing).
QString MsgFiscal(const QString &key);

// --- fiscal log and messages -------------------------------------------------

// One line in "impdebug<MMYY>.txt" of the program folder. Best-effort: a log
// that cannot be written never stops the fiscal operation that logs.
void ImpFisDebug(const QString &mensagem);
QString NomeLogFiscal(const QDate &dia);

// Every message of the façade and the drivers goes through here, with the
// colour scheme stEsquemaCor. `tipo` as the message dialog's kinds
// (0 information, 1 question, 2 warning, 3 error); `simNao` asks yes/no.
// Returns the operator's answer (true for Ok and yes).
bool MensagemFiscal(const QString &texto, int tipo, bool simNao = false);
using TMostraMensagemFiscal = std::function<bool(const QString &texto, int tipo, bool simNao)>;
// Tests and headless runs may answer the messages themselves; an empty
// function restores the message dialog.
void SetMostraMensagemFiscal(TMostraMensagemFiscal mostra);

// --- start, stop and printer state -------------------------------------------

bool StartImpFiscal(const QString &esquemaCor);
bool IniciaImp(bool lerDatas);
bool AbrePorta();
bool FechaPorta();
void StopImpFiscal();
bool ImpFiscalOK();
void SetImpFiscalOK(bool ok);
bool Estado_Impressora(bool mostraErros, bool flag2);
QString RetornoImpFiscal(const QString &comando, bool flag);
bool Estado_Imp_Tef(int &status, const QString &tipoTef, bool pergunta);

// --- clock (the part the open-port routines need) ------------------------------

bool VerificaData(QString &dataHora, bool lerImpressora);
QString SubtDataHora(const QDateTime &a, const QDateTime &b);
bool Versao_Software_Basico(QString &versao);
bool Estado_HorVerao();
bool Muda_Horario();

// --- printer register, grand total and identification --------------------------

// Result: the packet (QByteArray) of cdsECFCaixa, or a message text (QString);
// a null variant when no active row was found.
QVariant CarregandoECF(const QString &filial, const QString &caixa, const QString &pasta);
QVariant CarregandoPERSECF(const QString &filial, const QString &caixa, const QString &pasta);
void CarregandoDadosVendral();
bool BuscaTotGer(QString &total);
bool Atu_TotGeral(const QString &modo);
bool Valida_Ecf(bool verificar);
QString Codigo_Nacional_ECF();

// Grand total "not yet recorded": what a new register carries in CAMPO02
// (scrambled) until the till records the printer's first total.
extern const QString kTotGeralNaoGravado;
// Integrity value of a register row: CRC-32 of the stored (scrambled)
// NRECFCAIXA followed by NRSERIEECF, as UTF-8, kept as a signed 32-bit value.
qint32 ChecksumEcf(const QString &nrEcfCripto, const QString &nrSerieCripto);
// "vqx" + till + branch + ".cds" in the program folder.
QString ArquivoRegistroEcf(const QString &caixa, const QString &filial);
QString ArquivoVendral();

// Field layouts of the register file ("vqx...cds", data set cdsECF) and of
// "Vendral.cds" (cdsZovImpIni); CreateDataSet is left to the caller.
void DefineCamposRegistroEcf(TClientDataSet &ds);
void DefineCamposVendral(TClientDataSet &ds);
// Writes the current row of a register-layout set into "Vendral.cds": its
// first row is updated when the file exists (reserved fields kept), else a
// new file of one row is made. Raises on file errors.
void GravaVendral(TClientDataSet &registro);
