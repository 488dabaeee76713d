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
    CarregaRecebimento,
    CarregaTotalizador,
    CarregaAliquota,
    VerificaTotalizador,
    Retorno_Aliquotas,
    AbreCupom,
    VendaItem,
    FechaCupom,
    Cancela_Cupom,
    Cancela_Item_Generico,
    Cancela_Item,
    Nr_Cupom,
    RegistroVenda,
    CodigoBarra,
    DadosUltimaRedZ,
    DataMoviFiscal,
    Memoria_Fiscal,
    Leitura_Totais,
    Suprimento,
    Sangria,
    ContadoresMFD,  // the detail-tape counters and recording dates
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

// --- fiscal day and printer clock ---------------------------------------------------

// "Now" of the fiscal day checks; tests and demos may set their own clock
// (an empty function restores the computer's).
QDateTime AgoraFiscal();
void SetRelogioFiscal(std::function<QDateTime()> relogio);
// Year of a two-digit year, within fifty years of `anoAtual` either way.
int AnoJanela(int doisDigitos, int anoAtual);

bool VerificaData(QString &dataHora, bool lerImpressora);
QDateTime DataMoviFiscal();
// Start-of-day check at login: grand total, clock, and the Z reduction of an
// earlier fiscal day (asked; `pendenteZ` when confirmed). The tax rates go
// into `aliquotas`, the last Z into the four sets.
bool IniciaImpressora(const QString &sistema, const QString &filial, const QString &caixa, const QString &texto,
                      TClientDataSet *tiposRece, TClientDataSet *aliquotas, bool &pendenteZ, TClientDataSet *&reducaoZ,
                      TClientDataSet *&formPgtoRedZ, TClientDataSet *&impostoRedZ, TClientDataSet *&totNFiscRedZ);
bool Leitura_X(const QString &texto);
bool ImprimeLeituraX();
bool Reducao_Z(const QString &texto);
bool Reducao_Z_Data(const QString &data);
bool DadosUltimaRedZ(QString &dados);
bool ExportRedZ(TClientDataSet *tiposRece, TClientDataSet *&reducaoZ, TClientDataSet *&formPgtoRedZ,
                TClientDataSet *&impostoRedZ, TClientDataSet *&totNFiscRedZ);
bool Memoria_Fiscal(const QString &tipo, const QString &inicio, const QString &fim, const QString &terceiro,
                    const QString &tipoSweda);
bool Leitura_Totais(bool a, bool b);
QString SubtDataHora(const QDateTime &a, const QDateTime &b);
bool Versao_Software_Basico(QString &versao);
bool Estado_HorVerao();
bool Muda_Horario();

// --- fiscal receipt -----------------------------------------------------------------

void CarregaRecebimento(TClientDataSet *tiposRece);
void CarregaTotalizador(TClientDataSet *tiposRece);
void CarregaAliquota();
bool VerificaTotalizador();
bool Retorno_Aliquotas();
// Printer tax code of the current row of dtmCupomFiscal->cdsProduto (" " when
// the printer has no such rate).
QString Verifica_Aliquota(const QString &naoUsado);
bool RecebVenda();
// Opens the receipt; true leaves its number (COO) in `nrCupom` and NrCupom.
bool AbreCupom(int &codigo, QString &cnpjCpf, QString &nome, QString &endereco, QString &nrCupom, QString &ccf,
               const QString &arg7, const QString &arg8, const QString &arg9, const QString &arg10,
               const QString &arg11, const QString &arg12, const QString &tipoTef, bool arg14);
bool VendaItem(int &codigo, const QString &referencia, const QString &tipoDesconto, const QString &cdProduto,
               const QString &nmProduto, const QString &cdAliquota, const QString &tipoImposto, double quantidade,
               double preco, double desconto, const QString &unidade, const QString &arg12, const QString &arg13,
               const QString &tipoTef, bool arg15);
// The 40 arguments of the closing, routed to the family's driver. True: the
// receipt is closed and paid on the printer.
bool FechaCupom(int &codigo, QString &nrCupom, bool a3, bool a4, double a5, double a6, double a7, const QString &a8,
                const QString &a9, bool a10, const QString &a11, TClientDataSet *a12, TClientDataSet *a13,
                const QString &a14, const QString &a15, const QString &a16, const QString &a17, const QString &a18,
                const QString &a19, const QString &a20, const QString &a21, const QString &a22, const QString &a23,
                const QString &a24, const QString &a25, const QString &a26, const QString &a27, const QString &a28,
                const QString &a29, const QString &a30, TClientDataSet *a31, TClientDataSet *a32,
                TClientDataSet *a33, const QString &a34, const QString &a35, double a36, double a37,
                const QString &a38, QStringList *a39, const QString &a40);
void CodigoBarra(const QString &numero, const QString &padrao);
bool Cancela_Cupom(bool mostraMensagens, bool cancelaCupomAberto, QString &nrCupom, bool flag);
bool Cancela_Item_Generico(const QString &item, bool mostraErros);
bool Cancela_Item(const QString &a1, const QString &a2, const QString &a3, const QString &a4, const QString &a5,
                  double v1, double v2, double v3);
bool Cancela_Ultimo_Item(const QString &naoUsado);
bool Cancelamentos(const QString &a1, const QString &a2, const QString &a3, const QString &a4, const QString &a5,
                   const QString &a6, double v7, double v8, double v9, bool mostra, const QString &a11,
                   const QString &a12);
QString Nr_Cupom();
bool RegistroVenda(TClientDataSet *linhas, const QString &texto);

// --- cash movements and detail-tape counters ------------------------------------------

bool Suprimento(double valor, bool flag);
bool Sangria(double valor, TClientDataSet *linhas);
bool ContadorCupomFiscalMFD(QString &contador);
bool NumeroOperacoesNaoFiscais(QString &contador);
bool DataHoraGravacaoUsuarioSWBasicoMFAdicional(QString &usuario, QString &swBasico, QString &mfAdicional);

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
