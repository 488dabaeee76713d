#include "fiscal/Gpe00000.h"

#include "common/Gpe00005.h"
#include "fiscal/drivers/argentina/Gpe01700.h"
#include "fiscal/drivers/bematech/Gpe00100.h"
#include "fiscal/drivers/daruma/Gpe00300.h"
#include "fiscal/drivers/dataregis/Gpe01600.h"
#include "fiscal/drivers/elgin/Gpe01100.h"
#include "fiscal/drivers/ibm/Gpe01000.h"
#include "fiscal/drivers/itautec/Gpe00900.h"
#include "fiscal/drivers/sweda/Gpe00200.h"
#include "platform/Application.h"
#include "platform/ClientDataSet.h"
#include "platform/Exceptions.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "runtime/Consiste.h"
#include "runtime/Trad_utl.h"

#include <QCoreApplication>
#include <QSet>
#include <array>

// --- shared state ------------------------------------------------------------

int IdTipoImpFis = 0;
QString stCdPortaImpFis;
QString stPorta;
QString stEsquemaCor;
TdtmCupomFiscal *dtmCupomFiscal = nullptr;
bool boImpFiscalOK = false;
QString NrCupom;
QString stData;
QString stDataAtu;
QDateTime dtDate;
QString SerieECF;
QString ECF;
QString stRetorno;
QString stRet;
QString stRed;
QString stSistema;
QString stAtuFili;
QString stAtuCaixa;
QString stSerieAtu;
QString stNrLaudo;
QString dsDiretorio;
QString stCodigoNacionalEcf;
QString stVersaoSoftwareBasico;
QString stdataUsuario;
QString stdataSWBasico;
QString stMFAdicional;
QString stCRZUltRedZ;
QString stCROUltRedZ;
QString stCRZUltRedZECF;
QString stCROUltRedZECF;
QString CdAliq;
QString CdFormPagCPess;
QString IdFormPagCPess;
QString DsFormPagCPess;
QString CdFormPagVCons;
QString DsFormPagVCons;
int IdTipoImpChq = 0;
int IdTipoBal = 0;
int IdTipoDisp = 0;
int TAM_DISPLAY = 0;
int IdTipoTecl = 0;
QString stCdPortaBal;
QString stNrVelocBal;
QString stcdPortaDisp;
bool BalancaOK = false;
bool boDisplayOk = false;

const QStringList Portas = {QString(), QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"),
                            QStringLiteral("COM4"), QStringLiteral("COM5"), QStringLiteral("COM6"),
                            QStringLiteral("COM7"), QStringLiteral("COM8"), QStringLiteral("COM9"),
                            QStringLiteral("COM10"), QStringLiteral("COM11"), QStringLiteral("COM12"),
                            QStringLiteral("LPT1")};
const QStringList Velocidades = {QStringLiteral("110"),    QStringLiteral("300"),    QStringLiteral("1200"),
                                 QStringLiteral("2400"),   QStringLiteral("4800"),   QStringLiteral("9600"),
                                 QStringLiteral("19200"),  QStringLiteral("38400"),  QStringLiteral("57600"),
                                 QStringLiteral("115200"), QStringLiteral("230400"), QStringLiteral("460800"),
                                 QStringLiteral("921600")};

// --- routing table -----------------------------------------------------------

namespace {

constexpr int kFamilias = 8; // Bematech .. Argentina, in the order they are tried

const QList<int> &ConjuntoPadrao(int familia)
{
    static const std::array<QList<int>, kFamilias> sets = {
        QList<int>{1, 2, 9, 14, 18, 19, 20, 21, 27},
        QList<int>{3, 4, 5, 6, 17, 25},
        QList<int>{7, 8, 24},
        QList<int>{15},
        QList<int>{16},
        QList<int>{22},
        QList<int>{23},
        QList<int>{26},
    };
    return sets[size_t(familia)];
}

// One row per operation, one cell per family, written as the operation-by-
// family tables are: "all" the family's standard set, "-" not served, a list
// of models and ranges ("1,2,9", "3-6", "all,10-13"), or "fixed" for a fixed
// answer of the operation without printer traffic.
struct TLinha
{
    TOperacaoEcf operacao;
    std::array<const char *, kFamilias> celulas;
};

const TLinha kTabela[] = {
    {TOperacaoEcf::StartImpFiscal, {"all", "all", "all", "15", "16", "22", "23", "26"}},
    {TOperacaoEcf::IniciaImp, {"all", "all", "all", "15", "16", "22", "23", "26"}},
    {TOperacaoEcf::AbrePorta, {"all", "all", "all", "-", "-", "22", "23", "-"}},
    {TOperacaoEcf::FechaPorta, {"all", "all", "all", "-", "-", "22", "23", "-"}},
    {TOperacaoEcf::StopImpFiscal, {"all", "all", "all", "-", "-", "22", "23", "-"}},
    {TOperacaoEcf::Estado_Impressora, {"all", "all", "all", "15", "fixed", "22", "23", "26"}},
    {TOperacaoEcf::RetornoImpFiscal, {"all", "all", "all", "-", "-", "-", "-", "-"}},
    {TOperacaoEcf::Estado_Imp_Tef, {"1,2,9", "3-6", "fixed", "fixed", "fixed", "fixed", "fixed", "fixed"}},
    {TOperacaoEcf::BuscaTotGer, {"all", "all,10-13", "all", "-", "-", "22", "23", "-"}},
    {TOperacaoEcf::DataImpressora, {"all", "all", "-", "-", "-", "22", "23", "26"}},
    {TOperacaoEcf::Versao_Software_Basico, {"1,2,9,14,18-21,27", "-", "-", "-", "-", "-", "-", "-"}},
    {TOperacaoEcf::Leitura_X, {"all", "all", "all", "15", "16", "22", "23", "26"}},
    {TOperacaoEcf::Reducao_Z, {"all", "all", "all", "15", "16", "22", "23", "26"}},
    {TOperacaoEcf::ExportRedZ, {"all", "all,10-13", "all", "-", "16", "22", "23", "-"}},
    {TOperacaoEcf::Cancela_Ultimo_Item, {"1,2,14,18-21,27", "all,10-13", "all", "-", "-", "22", "23", "-"}},
    {TOperacaoEcf::Estado_HorVerao, {"all", "all", "-", "15", "-", "22", "23", "-"}},
    {TOperacaoEcf::Muda_Horario, {"all", "all", "-", "15", "-", "22", "23", "-"}},
};

struct TCelula
{
    QSet<int> modelos;
    bool fixo = false;
};

TCelula LeCelula(const char *texto, int familia)
{
    TCelula c;
    const QString t = QString::fromLatin1(texto);
    if (t == QLatin1String("-"))
        return c;
    if (t == QLatin1String("fixed")) {
        c.fixo = true;
        for (int m : ConjuntoPadrao(familia))
            c.modelos.insert(m);
        return c;
    }
    for (const QString &parte : t.split(',')) {
        if (parte == QLatin1String("all")) {
            for (int m : ConjuntoPadrao(familia))
                c.modelos.insert(m);
        } else if (parte.contains('-')) {
            const int de = parte.section('-', 0, 0).toInt();
            const int ate = parte.section('-', 1, 1).toInt();
            for (int m = de; m <= ate; ++m)
                c.modelos.insert(m);
        } else {
            c.modelos.insert(parte.toInt());
        }
    }
    return c;
}

} // namespace

TRotaEcf RotaEcf(TOperacaoEcf operacao, int modelo)
{
    for (const TLinha &linha : kTabela) {
        if (linha.operacao != operacao)
            continue;
        for (int f = 0; f < kFamilias; ++f) {
            const TCelula c = LeCelula(linha.celulas[size_t(f)], f);
            if (c.modelos.contains(modelo))
                return {TFamiliaEcf(f + 1), c.fixo};
        }
        return {};
    }
    return {};
}

TFamiliaEcf FamiliaEcf(int modelo)
{
    for (int f = 0; f < kFamilias; ++f)
        if (ConjuntoPadrao(f).contains(modelo))
            return TFamiliaEcf(f + 1);
    return TFamiliaEcf::Nenhuma;
}

QString NomeFamiliaEcf(TFamiliaEcf familia)
{
    static const char *nomes[] = {"Nenhuma", "Bematech", "Sweda", "Daruma", "ItauTec",
                                  "IBM", "Elgin", "DataRegis", "Argentina"};
    return QString::fromLatin1(nomes[int(familia)]);
}

// --- fiscal data module ------------------------------------------------------

namespace {

void Campos(TClientDataSet *ds, std::initializer_list<std::tuple<const char *, TFieldType, int>> campos)
{
    for (const auto &[nome, tipo, tam] : campos)
        ds->FieldDefs().Add(QString::fromLatin1(nome), tipo, tam);
    ds->CreateDataSet();
}

void CamposTipoRece(TClientDataSet *ds, bool completo)
{
    Campos(ds, {{"CDFILIAL", ftString, 4},     {"CDTIPORECE", ftString, 3},    {"NMTIPORECE", ftString, 40},
                {"VRTAXAADMI", ftFloat, 0},    {"VRMINCARTAO", ftFloat, 0},    {"CDTIPOTROCO", ftString, 3},
                {"NRORDTROCO", ftString, 3},   {"IDEMIVALE", ftString, 1},     {"IDVALE", ftString, 1},
                {"IDDEBCLIE", ftString, 1},    {"CDFPIMPFIS", ftString, 10},   {"IDTIPORECE", ftString, 1},
                {"CDTPINDICE", ftString, 1},   {"IDPERVALOR", ftString, 1},    {"CDINDICE", ftString, 4},
                {"NRCONFTELA", ftString, 5},   {"IDTPBUTTON", ftString, 1},    {"NRBUTTON", ftString, 5},
                {"NRPGCONFTELA", ftString, 2}, {"IDTPBUTONAUX", ftString, 1},  {"NRBUTTONAUX", ftString, 5},
                {"NRPGCONFTAUX", ftString, 2}, {"CDIDENTBUTON", ftString, 10}, {"DSBUTTON", ftString, 40},
                {"NRCOLORTEXT", ftFloat, 0},   {"NRCOLORBACK", ftFloat, 0},    {"DSMESSAGEBUT", ftString, 300},
                {"DSIMAGEMBUT", ftString, 200}});
    if (completo) {
        ds->Close();
        for (const auto &[nome, tam] : {std::pair{"DSIMPFISCAL", 50}, std::pair{"CDADMINCART", 20},
                                        std::pair{"CDBANCARTCR", 10}, std::pair{"IDMOSTRARECE", 1},
                                        std::pair{"IDDESABTEF", 1}})
            ds->FieldDefs().Add(QString::fromLatin1(nome), ftString, tam);
        ds->CreateDataSet();
    }
}

void CamposReducaoZ(TClientDataSet *ds)
{
    Campos(ds, {{"NRECFREDZ", ftString, 4},     {"DTREDUCAOZ", ftDateTime, 0},  {"NRREINIREDZ", ftString, 10},
                {"NRREDREDZ", ftString, 10},    {"NRLEITREDZ", ftString, 10},   {"NRGERCNFREDZ", ftString, 10},
                {"NRCANCFREDZ", ftString, 10},  {"NRPRIMCFREDZ", ftString, 10}, {"NRULTCFREDZ", ftString, 10},
                {"VRGTREDZ", ftFloat, 0},       {"VRVENBRUREDZ", ftFloat, 0},   {"VRISSREDZ", ftFloat, 0},
                {"VRTOTCANREDZ", ftFloat, 0},   {"VRTOTDESREDZ", ftFloat, 0},   {"VRVENLIQREDZ", ftFloat, 0},
                {"VRTOTACRREDZ", ftFloat, 0},   {"VRSTRIBREDZ", ftFloat, 0},    {"VRISENCREDZ", ftFloat, 0},
                {"VRNINCIDREDZ", ftFloat, 0},   {"QTTEMLIGREDZ", ftString, 6},  {"QTTEMPCFREDZ", ftString, 6},
                {"QTMEMRESREDZ", ftFloat, 0},   {"IDORIGEMREDZ", ftString, 3},  {"DSMODMARCAECF", ftString, 30},
                {"NRUSUARIOMFD", ftString, 10}, {"CDMFADICIONAL", ftString, 5}, {"DTGRAVSBECF", ftDateTime, 0}});
}

void CamposFormPgtoRedZ(TClientDataSet *ds)
{
    Campos(ds, {{"NRECFREDZ", ftString, 4}, {"DTREDUCAOZ", ftDateTime, 0}, {"CDTIPORECE", ftString, 3},
                {"VRFORMPGTORZ", ftFloat, 0}, {"CDTPRECEORIG", ftString, 3}});
}

void CamposImpostoRedZ(TClientDataSet *ds)
{
    Campos(ds, {{"NRECFREDZ", ftString, 4}, {"DTREDUCAOZ", ftDateTime, 0}, {"CDALIQIMPRZ", ftString, 10},
                {"VRALIQIMPRZ", ftFloat, 0}, {"VRBCALCIMPRZ", ftFloat, 0}, {"VRIMPOSTORZ", ftFloat, 0},
                {"IDTPIMPREDZ", ftString, 1}});
}

void CamposTotNFiscRedZ(TClientDataSet *ds)
{
    Campos(ds, {{"NRECFREDZ", ftString, 4}, {"DTREDUCAOZ", ftDateTime, 0}, {"NRTOTNFISCRZ", ftString, 10},
                {"DSTOTNFISCRZ", ftString, 50}, {"NRCONTOTNFIS", ftString, 10}, {"VRACUTOTNFIS", ftFloat, 0}});
}

} // namespace

TdtmCupomFiscal::TdtmCupomFiscal(QObject *owner)
    : QObject(owner), msgPadrao(QStringLiteral("Gpe00000")), msgPadrao2(QStringLiteral("Gpe00000_2"))
{
    setObjectName(QStringLiteral("dtmCupomFiscal"));
    cdsCheckECF = novo(QStringLiteral("cdsCheckECF"));
    cdsECFCaixa = novo(QStringLiteral("cdsECFCaixa"));
    cdsDadosVendral = novo(QStringLiteral("cdsDadosVendral"));
    cdsAliqImpFis = novo(QStringLiteral("cdsAliqImpFis"));
    cdsTipoRece = novo(QStringLiteral("cdsTipoRece"));
    cdsTipoReceAux = novo(QStringLiteral("cdsTipoReceAux"));
    cdsReceb = novo(QStringLiteral("cdsReceb"));
    cdsRecebAux = novo(QStringLiteral("cdsRecebAux"));
    cdsTipoReceIBM = novo(QStringLiteral("cdsTipoReceIBM"));
    cdsMovCaixa = novo(QStringLiteral("cdsMovCaixa"));
    cdsMovCaixaTef = novo(QStringLiteral("cdsMovCaixaTef"));
    cdsSangria = novo(QStringLiteral("cdsSangria"));
    cdsMovFecha = novo(QStringLiteral("cdsMovFecha"));
    cdsMovTot = novo(QStringLiteral("cdsMovTot"));
    cdsMovAbertura = novo(QStringLiteral("cdsMovAbertura"));
    cdsProdVend = novo(QStringLiteral("cdsProdVend"));
    cdsAliqProduto = novo(QStringLiteral("cdsAliqProduto"));
    cdsTeste = novo(QStringLiteral("cdsTeste"));
    cdsReducaoZ = novo(QStringLiteral("cdsReducaoZ"));
    cdsFormPgtoRedZ = novo(QStringLiteral("cdsFormPgtoRedZ"));
    cdsImpostoRedZ = novo(QStringLiteral("cdsImpostoRedZ"));
    cdsTotNFiscRedZ = novo(QStringLiteral("cdsTotNFiscRedZ"));
    cdsRedzAux01 = novo(QStringLiteral("cdsRedzAux01"));
    cdsFormRedzAux01 = novo(QStringLiteral("cdsFormRedzAux01"));
    cdsImpostoRedzAux01 = novo(QStringLiteral("cdsImpostoRedzAux01"));
    cdsTotNFisAux01 = novo(QStringLiteral("cdsTotNFisAux01"));
    cdsTipoTroco = novo(QStringLiteral("cdsTipoTroco"));
    cdsProduto = novo(QStringLiteral("cdsProduto"));
    cdsOperadorSup = novo(QStringLiteral("cdsOperadorSup"));
    cdsIdCaixa = novo(QStringLiteral("cdsIdCaixa"));
    cdsProxLetra = novo(QStringLiteral("cdsProxLetra"));
    cdsParcProdutos = novo(QStringLiteral("cdsParcProdutos"));
    cdsItemsReg = novo(QStringLiteral("cdsItemsReg"));
    cdsProdDeb = novo(QStringLiteral("cdsProdDeb"));
    cdsTipoReceHomolog = novo(QStringLiteral("cdsTipoReceHomolog"));
    cdsMesaAberGpe = novo(QStringLiteral("cdsMesaAberGpe"));
    cdsProdutoTransf = novo(QStringLiteral("cdsProdutoTransf"));
    cdsDadosPaf = novo(QStringLiteral("cdsDadosPaf"));

    Campos(cdsECFCaixa, {{"NRECFCAIXA", ftString, 10}, {"NRSERIEECF", ftString, 20}, {"IDSISCXAIMPF", ftString, 3}});
    cdsAliqImpFis->AddIndex(QStringLiteral("IdxIdAliqVrAliq"), QStringLiteral("IDALIQIMPFIS;VRALIQIMPFIS"));
    Campos(cdsAliqImpFis,
           {{"CDALIQIMPFIS", ftString, 10}, {"VRALIQIMPFIS", ftFloat, 0}, {"IDALIQIMPFIS", ftString, 1}});
    cdsAliqImpFis->SetIndexName(QStringLiteral("IdxIdAliqVrAliq"));
    for (TClientDataSet *ds : {cdsTipoRece, cdsTipoReceAux, cdsReceb, cdsTipoReceIBM})
        CamposTipoRece(ds, true);
    CamposTipoRece(cdsRecebAux, false);
    Campos(cdsSangria, {{"CDTIPORECE", ftString, 3}, {"NMTIPORECE", ftString, 40}, {"VRSANGRIA", ftFloat, 0},
                        {"CDCLIENTE", ftString, 21}});
    Campos(cdsMovFecha, {{"CDTIPORECE", ftString, 3}, {"NMTIPORECE", ftString, 40}, {"DTABERCAIX", ftDateTime, 0},
                         {"VRFECHAINF", ftFloat, 0}, {"VRFECHADIG", ftFloat, 0}, {"NRENVELOPE", ftString, 6}});
    cdsMovFecha->FieldByName(QStringLiteral("VRFECHADIG")).DisplayFormat = QStringLiteral("#,##0.00");
    for (TClientDataSet *ds : {cdsMovTot, cdsMovAbertura})
        Campos(ds, {{"IDTIPOREG", ftString, 1}, {"CDTIPORECE", ftString, 3}, {"NMTIPORECE", ftString, 40},
                    {"VRSAIDA", ftFloat, 0}});
    cdsAliqProduto->AddIndex(QStringLiteral("idxTributacao"), QStringLiteral("VRPERCSITTRIB"));
    Campos(cdsAliqProduto, {{"VRPERCSITTRIB", ftFloat, 0}, {"VRTOTALALIQ", ftFloat, 0}, {"IDTPIMPOSFIS", ftString, 0}});
    Campos(cdsTeste, {{"QTPRODCOMVEN", ftFloat, 0}, {"VRPRECCOMVEN", ftFloat, 0}, {"CDARVPROD", ftString, 0},
                      {"NMPRODUTO", ftString, 50}, {"CDPRODUTO", ftString, 10}});
    for (TClientDataSet *ds : {cdsReducaoZ, cdsRedzAux01})
        CamposReducaoZ(ds);
    for (TClientDataSet *ds : {cdsFormPgtoRedZ, cdsFormRedzAux01})
        CamposFormPgtoRedZ(ds);
    for (TClientDataSet *ds : {cdsImpostoRedZ, cdsImpostoRedzAux01})
        CamposImpostoRedZ(ds);
    for (TClientDataSet *ds : {cdsTotNFiscRedZ, cdsTotNFisAux01})
        CamposTotNFiscRedZ(ds);

    DataModuleCreate();
}

TdtmCupomFiscal::~TdtmCupomFiscal()
{
    if (dtmCupomFiscal == this)
        dtmCupomFiscal = nullptr;
    qDeleteAll(m_todos);
}

TClientDataSet *TdtmCupomFiscal::novo(const QString &nome)
{
    auto *ds = new TClientDataSet(nome);
    m_todos.append(ds);
    return ds;
}

void TdtmCupomFiscal::DataModuleCreate()
{
    Trad(this);
}

void TdtmCupomFiscal::CriaTelaArg()
{
    try {
        if (!frmArgentina)
            frmArgentina = new TfrmArgentina();
        frmArgentina->hide();
    } catch (const Exception &e) {
        MensagemFiscal(e.Message(), tpErro);
    } catch (const std::exception &e) {
        MensagemFiscal(QString::fromLocal8Bit(e.what()), tpErro);
    }
}

void TdtmCupomFiscal::destroiTelaArg()
{
    try {
        if (frmArgentina) {
            delete frmArgentina;
            frmArgentina = nullptr;
        }
    } catch (const Exception &e) {
        MensagemFiscal(e.Message(), tpErro);
    }
}

TdtmCupomFiscal *CriaDtmCupomFiscal()
{
    if (!dtmCupomFiscal) {
        dsDiretorio = DsDirCad();
        dtmCupomFiscal = new TdtmCupomFiscal(QCoreApplication::instance());
    }
    return dtmCupomFiscal;
}

QString MsgFiscal(const QString &key)
{
    return CriaDtmCupomFiscal()->msgPadrao.Msg(key);
}

// --- fiscal log and messages -------------------------------------------------

QString NomeLogFiscal(const QDate &dia)
{
    return MonthlyLogFileName(QStringLiteral("impdebug"), dia);
}

void ImpFisDebug(const QString &mensagem)
{
    // GravaLog never throws; a failed write is dropped on purpose, since the
    // printer may already have carried out the command being logged.
    GravaLog(QStringLiteral("impdebug"), mensagem);
}

namespace {
TMostraMensagemFiscal &MostraMensagem()
{
    static TMostraMensagemFiscal f;
    return f;
}
} // namespace

void SetMostraMensagemFiscal(TMostraMensagemFiscal mostra)
{
    MostraMensagem() = std::move(mostra);
}

bool MensagemFiscal(const QString &texto, int tipo, bool simNao)
{
    if (MostraMensagem())
        return MostraMensagem()(texto, tipo, simNao);
    return Mensagem(texto, QString(), QStringLiteral("N"), simNao ? QStringLiteral("S") : QStringLiteral("N"),
                    TTipoMsg(tipo), QString(), stEsquemaCor);
}

// --- start, stop and printer state -------------------------------------------

namespace {
TRotaEcf Rota(TOperacaoEcf op) { return RotaEcf(op, IdTipoImpFis); }
} // namespace

bool StartImpFiscal(const QString &esquemaCor)
{
    stEsquemaCor = esquemaCor;
    CriaDtmCupomFiscal();
    dsDiretorio = DsDirCad();
    CarregandoDadosVendral();
    stdataUsuario.clear();
    stdataSWBasico.clear();
    stMFAdicional.clear();
    stVersaoSoftwareBasico.clear();
    boImpFiscalOK = false;
    ImpFisDebug(QStringLiteral("Carregando DLL Impressora Fiscal  Porta: ") + stCdPortaImpFis + QStringLiteral(" Tipo: ")
                + QString::number(IdTipoImpFis));
    switch (Rota(TOperacaoEcf::StartImpFiscal).familia) {
    case TFamiliaEcf::Bematech: return StartImpFis_Bematech(stCdPortaImpFis);
    case TFamiliaEcf::Sweda: return StartImpFis_Sweda(stCdPortaImpFis);
    case TFamiliaEcf::Daruma: return StartImpFis_Daruma(stCdPortaImpFis);
    case TFamiliaEcf::ItauTec: return StartImpFis_ItauTec(stCdPortaImpFis);
    case TFamiliaEcf::IBM: return StartImpFis_IBM();
    case TFamiliaEcf::Elgin: return StartImpFis_Elgin(stCdPortaImpFis);
    case TFamiliaEcf::DataRegis: return StartImpFis_DataRegis(stCdPortaImpFis);
    case TFamiliaEcf::Argentina:
        dtmCupomFiscal->CriaTelaArg();
        return frmArgentina && frmArgentina->StartImpFis_Argentina(stCdPortaImpFis, stEsquemaCor);
    case TFamiliaEcf::Nenhuma: break;
    }
    return true;
}

bool IniciaImp(bool lerDatas)
{
    switch (Rota(TOperacaoEcf::IniciaImp).familia) {
    case TFamiliaEcf::Bematech: return IniciaImp_Bematech(lerDatas);
    case TFamiliaEcf::Sweda: return IniciaImp_Sweda();
    case TFamiliaEcf::Daruma: return IniciaImp_Daruma(lerDatas);
    case TFamiliaEcf::ItauTec: return IniciaImp_ItauTec();
    case TFamiliaEcf::IBM: return IniciaImp_IBM();
    case TFamiliaEcf::Elgin: return IniciaImp_Elgin(lerDatas);
    case TFamiliaEcf::DataRegis: return IniciaImp_DataRegis(lerDatas);
    case TFamiliaEcf::Argentina: return frmArgentina && frmArgentina->IniciaImp_Bematech_Argentina(stEsquemaCor);
    case TFamiliaEcf::Nenhuma: break;
    }
    return false;
}

bool AbrePorta()
{
    CriaDtmCupomFiscal();
    if (dtmCupomFiscal->inPortaSweda == 0)
        dtmCupomFiscal->inPortaSweda = 1;
    ImpFisDebug(QStringLiteral("Abrindo porta ") + stPorta);
    switch (Rota(TOperacaoEcf::AbrePorta).familia) {
    case TFamiliaEcf::Bematech: return AbrePorta_Bematech(stCdPortaImpFis);
    case TFamiliaEcf::Sweda: return AbrePorta_Sweda(stCdPortaImpFis);
    case TFamiliaEcf::Daruma: return AbrePorta_Daruma(stCdPortaImpFis);
    case TFamiliaEcf::Elgin: return AbrePorta_Elgin(stCdPortaImpFis);
    case TFamiliaEcf::DataRegis: return AbrePorta_DataRegis(stCdPortaImpFis);
    default: break;
    }
    return false;
}

bool FechaPorta()
{
    ImpFisDebug(QStringLiteral("Fechando porta ") + stPorta);
    switch (Rota(TOperacaoEcf::FechaPorta).familia) {
    case TFamiliaEcf::Bematech: return FechaPorta_Bematech();
    case TFamiliaEcf::Sweda: return FechaPorta_Sweda();
    case TFamiliaEcf::Daruma: return FechaPorta_Daruma();
    case TFamiliaEcf::Elgin: return FechaPorta_Elgin();
    case TFamiliaEcf::DataRegis: return FechaPorta_DataRegis();
    default: break;
    }
    return false;
}

void StopImpFiscal()
{
    try {
        if (boImpFiscalOK) {
            ImpFisDebug(QStringLiteral("Fechando porta"));
            FechaPorta();
            ImpFisDebug(QStringLiteral("Descarregando DLL Impressora Fiscal"));
            switch (Rota(TOperacaoEcf::StopImpFiscal).familia) {
            case TFamiliaEcf::Bematech: StopImpFiscal_Bematech(); break;
            case TFamiliaEcf::Sweda: StopImpFis_Sweda(); break;
            case TFamiliaEcf::Daruma: StopImpFiscal_Daruma(); break;
            case TFamiliaEcf::Elgin: StopImpFiscal_Elgin(); break;
            case TFamiliaEcf::DataRegis: StopImpFiscal_DataRegis(); break;
            default: break;
            }
        }
    } catch (...) {
        // Stopping is called on the way out and before updates: it never raises.
    }
    boImpFiscalOK = false;
}

bool ImpFiscalOK() { return boImpFiscalOK; }

void SetImpFiscalOK(bool ok) { boImpFiscalOK = ok; }

bool Estado_Impressora(bool mostraErros, bool flag2)
{
    const TRotaEcf r = Rota(TOperacaoEcf::Estado_Impressora);
    if (r.fixo)
        return true;
    switch (r.familia) {
    case TFamiliaEcf::Bematech: return Estado_Imp_Bematech(mostraErros, flag2);
    case TFamiliaEcf::Sweda: return Estado_Imp_Sweda(mostraErros, flag2);
    case TFamiliaEcf::Daruma: return Estado_Imp_Daruma(mostraErros, flag2);
    case TFamiliaEcf::ItauTec: return Estado_Imp_ItauTec(mostraErros, flag2);
    case TFamiliaEcf::Elgin: return Estado_Imp_Elgin(mostraErros, flag2);
    case TFamiliaEcf::DataRegis: return Estado_Imp_DataRegis(mostraErros, flag2);
    case TFamiliaEcf::Argentina: return frmArgentina && frmArgentina->Estado_Imp_Argentina();
    default: break;
    }
    return false;
}

QString RetornoImpFiscal(const QString &comando, bool)
{
    switch (Rota(TOperacaoEcf::RetornoImpFiscal).familia) {
    case TFamiliaEcf::Bematech: return RetornoImpFiscal_Bematech(comando, true);
    case TFamiliaEcf::Sweda: return RetornoImpFiscal_Sweda(comando, true);
    case TFamiliaEcf::Daruma: return RetornoImpFiscal_Daruma(comando, true);
    default: break;
    }
    return QString();
}

bool Estado_Imp_Tef(int &status, const QString &tipoTef, bool pergunta)
{
    if (tipoTef != QLatin1String("T") || !pergunta)
        return true;
    static const QSet<int> semPausa = {14, 18, 19, 20, 21, 27};
    if (!semPausa.contains(IdTipoImpFis))
        Delay(1);
    for (;;) {
        const TRotaEcf r = Rota(TOperacaoEcf::Estado_Imp_Tef);
        bool pronta = true;
        if (!r.fixo && r.familia == TFamiliaEcf::Bematech)
            pronta = Estado_Imp_Bematech(true, false);
        else if (!r.fixo && r.familia == TFamiliaEcf::Sweda)
            pronta = Estado_Imp_Sweda(true, false);
        if (pronta)
            return true;
        if (!MensagemFiscal(MsgFiscal(QStringLiteral("Imp_N_Resp")), tpErro, true)) {
            status = 3;
            return false;
        }
    }
}

// --- clock ---------------------------------------------------------------------

QString SubtDataHora(const QDateTime &a, const QDateTime &b)
{
    // Each time is taken at whole minutes, as "hh:nn" would write it.
    auto minutos = [](const QDateTime &d) {
        return qint64(d.date().toJulianDay()) * 24 * 60 + d.time().hour() * 60 + d.time().minute();
    };
    const qint64 dif = minutos(b) - minutos(a);
    const qint64 abs = dif < 0 ? -dif : dif;
    return QStringLiteral("%1%2:%3")
        .arg(dif < 0 ? QStringLiteral("-") : QString())
        .arg(abs / 60)
        .arg(abs % 60, 2, 10, QLatin1Char('0'));
}

namespace {

QDateTime LeDataHoraImpressora(const QString &texto)
{
    QDateTime d;
    if (IdTipoImpFis == 15)
        d = QDateTime::fromString(texto.left(12), QStringLiteral("ddMMyyyyHHmm"));
    else if (IdTipoImpFis == 23)
        d = QDateTime::fromString(texto.left(10) + ' ' + texto.mid(10, 8), QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    else {
        d = QDateTime::fromString(texto.left(10), QStringLiteral("ddMMyyHHmm"));
        if (d.isValid() && d.date().year() < 2000)
            d = d.addYears(100);
    }
    if (!d.isValid())
        throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(texto));
    return d;
}

QDate LeDataMovimento(const QString &texto)
{
    const int seculo = QDate::currentDate().year() / 100 * 100;
    QDate d;
    if (IdTipoImpFis == 23)
        d = QDate(seculo + texto.mid(8, 2).toInt(), texto.mid(3, 2).toInt(), texto.left(2).toInt());
    else if (IdTipoImpFis == 26)
        d = QDate::fromString(texto.left(10), QStringLiteral("dd/MM/yyyy"));
    else
        d = QDate(seculo + texto.mid(4, 2).toInt(), texto.mid(2, 2).toInt(), texto.left(2).toInt());
    if (!d.isValid())
        throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(texto));
    return d;
}

} // namespace

bool VerificaData(QString &dataHora, bool lerImpressora)
{
    bool resultado = true;
    if (lerImpressora) {
        bool lido = true;
        switch (Rota(TOperacaoEcf::DataImpressora).familia) {
        case TFamiliaEcf::Bematech: lido = Data_Imp_Bematech(dataHora); break;
        case TFamiliaEcf::Sweda: lido = Data_Imp_Sweda(dataHora); break;
        case TFamiliaEcf::Elgin: lido = Data_Imp_Elgin(dataHora); break;
        case TFamiliaEcf::DataRegis: lido = Data_Imp_DataRegis(dataHora); break;
        case TFamiliaEcf::Argentina:
            lido = frmArgentina && frmArgentina->DataImp_Bematech_Argentina(dataHora, stEsquemaCor);
            break;
        default: break;
        }
        if (!lido)
            return false;
    }
    try {
        if (!dataHora.trimmed().isEmpty()) {
            const QDateTime impressora = LeDataHoraImpressora(dataHora.trimmed());
            const QDateTime agora = QDateTime::currentDateTime();
            if (impressora.date() != agora.date()) {
                MensagemFiscal(MsgFiscal(QStringLiteral("Datadif")), tpErro);
                resultado = false;
            } else {
                QString dif = SubtDataHora(impressora, agora);
                if (dif.startsWith('-'))
                    dif.remove(0, 1);
                const int horas = dif.section(':', 0, 0).toInt();
                const int minutos = dif.section(':', 1, 1).toInt();
                if (horas * 100 + minutos > 15) {
                    MensagemFiscal(MsgFiscal(QStringLiteral("Datadif")), tpErro);
                    resultado = false;
                }
            }
        }
        dtDate = stData.trimmed().isEmpty() ? QDateTime(QDate::currentDate(), QTime(0, 0))
                                            : QDateTime(LeDataMovimento(stData.trimmed()), QTime(0, 0));
    } catch (...) {
        dtDate = QDateTime(QDate::currentDate(), QTime(0, 0));
    }
    return resultado;
}

bool Versao_Software_Basico(QString &versao)
{
    if (Rota(TOperacaoEcf::Versao_Software_Basico).familia == TFamiliaEcf::Bematech)
        return Versao_SoftwareBasico_Bematech(versao);
    return false;
}

bool Estado_HorVerao()
{
    switch (Rota(TOperacaoEcf::Estado_HorVerao).familia) {
    case TFamiliaEcf::Bematech: return EstHorVerao_Bematech();
    case TFamiliaEcf::Sweda: return EstHorVerao_Sweda();
    case TFamiliaEcf::ItauTec: return EstHorVerao_ItauTec();
    case TFamiliaEcf::Elgin: return EstHorVerao_Elgin();
    case TFamiliaEcf::DataRegis: return EstHorVerao_DataRegis();
    default: break;
    }
    return false;
}

bool Muda_Horario()
{
    switch (Rota(TOperacaoEcf::Muda_Horario).familia) {
    case TFamiliaEcf::Bematech: return MudaHorario_Bematech();
    case TFamiliaEcf::Sweda: return MudaHorario_Sweda();
    case TFamiliaEcf::ItauTec: return Muda_Horario_ItauTec();
    case TFamiliaEcf::Elgin: return MudaHorario_Elgin();
    case TFamiliaEcf::DataRegis: return MudaHorario_DataRegis();
    default: break;
    }
    return false;
}
