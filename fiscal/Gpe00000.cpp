/*
 * Routes each fiscal-printer operation to a per-family driver, using the model number in
 * IdTipoImpFis and a table of operations by family, and keeps the printer's process-wide state in
 * globals. The loaders (CarregandoECF, CarregandoPERSECF) read the till's printer register or
 * "Vendral.cds", check each row's checksum, set the model and port, and fill cdsECFCaixa. That
 * means they must run before routing can pick a driver; while IdTipoImpFis is 0 no family serves
 * any operation. A lazily created data module owns the datasets that the drivers and loaders
 * share, and cdsCheckECF is reused by the loaders and by Atu_TotGeral, each of which loads a file
 * into it and closes it. Operations that move the grand total end by calling Atu_TotGeral("N"),
 * which records the printer's total in "Vendral.cds".
 */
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
#include "platform/Formatting.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "runtime/Consiste.h"
#include "runtime/Criptografa.h"
#include "runtime/Trad_utl.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <array>
#include <memory>

// --- shared state ------------------------------------------------------------

int IdTipoImpFis = 0;
// Port name passed to the drivers' start and open calls; the loaders take it from PORTAFISCAL of
// the accepted row and use "COM1" when that field is empty.
QString stCdPortaImpFis;
// In this file it is written only into the log lines of AbrePorta and FechaPorta.
QString stPorta;
// Colour scheme stored by StartImpFiscal; the default message box and the Argentina screen receive
// it.
QString stEsquemaCor;
// The single data module: CriaDtmCupomFiscal creates it on first use, and the module's destructor
// sets this back to null.
TdtmCupomFiscal *dtmCupomFiscal = nullptr;
// Cleared by StartImpFiscal and StopImpFiscal; StopImpFiscal closes the port only while it is
// true, and Verifica_Aliquota warns about a missing rate only while it is true.
bool boImpFiscalOK = false;
// Receipt number read by AbreCupom right after opening; FechaCupom prints it as a barcode, and for
// model 9 it keeps the value from the previous receipt.
QString NrCupom;
// Movement date text that VerificaData turns into dtDate, in the layout LeDataMovimento expects
// for the model; empty or unreadable text gives today.
QString stData;
// Printer date and time text that IniciaImpressora hands to VerificaData without reading the
// printer again.
QString stDataAtu;
// Start of the fiscal movement day, set by VerificaData and always at 00:00; IniciaImpressora
// compares its date with today's.
QDateTime dtDate;
// Valida_Ecf compares this value, trimmed, with the serial decrypted from "Vendral.cds".
QString SerieECF;
QString ECF;
// Nr_Cupom returns it as the receipt number for Bematech-family models other than 1, 2 and 9.
QString stRetorno;
QString stRet;
// On models 3 to 6, 17, 23 and 25, IniciaImpressora asks for the pending Z reduction only when
// this is "F".
QString stRed;
QString stSistema;
// Branch and till of the last load; LocalizaLinha matches rows on them, and Atu_TotGeral builds
// its fallback register path from them.
QString stAtuFili;
QString stAtuCaixa;
// Serial of the last accepted row, still encrypted, because LocalizaLinha compares it with the
// stored text.
QString stSerieAtu;
// Certification number decrypted from "DadosVendral.cds"; it keeps its old value when the file is
// missing or empty.
QString stNrLaudo;
QString dsDiretorio;
QString stCodigoNacionalEcf;
// Cleared on each start and filled by IniciaImpressora; Codigo_Nacional_ECF matches its trimmed
// text against its version table.
QString stVersaoSoftwareBasico;
// These three are cleared on start and filled by the MFD date query in IniciaImpressora.
QString stdataUsuario;
QString stdataSWBasico;
QString stMFAdicional;
QString stCRZUltRedZ;
QString stCROUltRedZ;
QString stCRZUltRedZECF;
QString stCROUltRedZECF;
// Rate code found by Verifica_Aliquota, or a single space when no rate matched.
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

// Index 0 is the empty name, so COM1 sits at index 1 and LPT1 at index 13.
const QStringList Portas = {QString(), QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"),
                            QStringLiteral("COM4"), QStringLiteral("COM5"), QStringLiteral("COM6"),
                            QStringLiteral("COM7"), QStringLiteral("COM8"), QStringLiteral("COM9"),
                            QStringLiteral("COM10"), QStringLiteral("COM11"), QStringLiteral("COM12"),
                            QStringLiteral("LPT1")};
// Speeds as text, in ascending order from 110 to 921600.
const QStringList Velocidades = {QStringLiteral("110"),    QStringLiteral("300"),    QStringLiteral("1200"),
                                 QStringLiteral("2400"),   QStringLiteral("4800"),   QStringLiteral("9600"),
                                 QStringLiteral("19200"),  QStringLiteral("38400"),  QStringLiteral("57600"),
                                 QStringLiteral("115200"), QStringLiteral("230400"), QStringLiteral("460800"),
                                 QStringLiteral("921600")};

// --- routing table -----------------------------------------------------------

namespace {

// Family index f, from 0 to 7, maps to TFamiliaEcf(f + 1), which leaves enum value 0 for Nenhuma.
constexpr int kFamilias = 8; // Bematech .. Argentina, in the order they are tried

// Returns the models a family serves when its cell says "all" or "fixed"; the callers here pass
// indexes 0 to kFamilias - 1 only.
const QList<int> &ConjuntoPadrao(int familia)
{
    // No model appears in two sets, so FamiliaEcf finds at most one family for a model; models 10
    // to 13 are in none and reach Sweda only where a cell names them.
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
    // Operation this row answers; RotaEcf uses the first row that carries it.
    TOperacaoEcf operacao;
    // One cell per family, in the order of ConjuntoPadrao.
    std::array<const char *, kFamilias> celulas;
};

// Worked examples: for Estado_Imp_Tef, model 4 matches Sweda's "3-6" and gives Sweda, not fixed.
// Model 7 misses "1,2,9" and "3-6", then matches Daruma's "fixed", which expands to {7, 8, 24}, so
// it gives Daruma, fixed. For FechaCupom, model 7 finds no cell, because Daruma's cell holds only
// 24, and gets the empty route.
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
    {TOperacaoEcf::CarregaRecebimento, {"all", "all", "all", "15", "16", "22", "23", "-"}},
    {TOperacaoEcf::CarregaTotalizador, {"all", "all", "all", "15", "-", "22", "23", "-"}},
    {TOperacaoEcf::CarregaAliquota, {"all", "all", "all", "15", "-", "22", "23", "-"}},
    {TOperacaoEcf::VerificaTotalizador, {"all", "all", "all", "-", "-", "22", "23", "-"}},
    {TOperacaoEcf::Retorno_Aliquotas, {"all", "-", "all", "-", "-", "22", "23", "-"}},
    {TOperacaoEcf::AbreCupom, {"1,2,9,14,18-21,27", "all", "all", "15", "16", "22", "23", "26"}},
    {TOperacaoEcf::VendaItem, {"1,2,9,14,18-21,27", "all", "all", "15", "fixed", "22", "23", "26"}},
    {TOperacaoEcf::FechaCupom, {"all", "all", "24", "15", "-", "22", "23", "26"}},
    {TOperacaoEcf::Cancela_Cupom, {"all", "all", "all", "15", "-", "22", "23", "-"}},
    {TOperacaoEcf::Cancela_Item_Generico, {"1,2,14,18-21,27", "all", "all", "-", "-", "22", "23", "-"}},
    {TOperacaoEcf::Cancela_Item, {"9", "-", "-", "15", "-", "-", "-", "-"}},
    {TOperacaoEcf::Nr_Cupom, {"all", "all", "24", "15", "16", "22", "23", "-"}},
    {TOperacaoEcf::RegistroVenda, {"1,2,14,18-21,27", "-", "-", "-", "-", "-", "-", "-"}},
    {TOperacaoEcf::CodigoBarra, {"all", "-", "all", "-", "-", "-", "-", "-"}},
    {TOperacaoEcf::DadosUltimaRedZ, {"14,18-21,27", "-", "24", "-", "-", "22", "23", "-"}},
    {TOperacaoEcf::DataMoviFiscal, {"all", "17,25", "24", "-", "fixed", "22", "23", "-"}},
    {TOperacaoEcf::Memoria_Fiscal, {"all", "all", "all", "15", "-", "22", "23", "-"}},
    {TOperacaoEcf::Leitura_Totais, {"all", "all", "all", "-", "-", "-", "-", "-"}},
    {TOperacaoEcf::Suprimento, {"all", "all", "all", "15", "16", "22", "23", "26"}},
    {TOperacaoEcf::Sangria, {"all", "all", "all", "15", "16", "22", "23", "fixed"}},
    {TOperacaoEcf::ContadoresMFD, {"14,18,19,20,27", "-", "-", "-", "-", "-", "-", "-"}},
};

// Parsed form of one cell: the models it serves, and whether the family answers with a fixed
// result.
struct TCelula
{
    QSet<int> modelos;
    bool fixo = false;
};

// The text is parsed again on every call. A "fixed" cell covers only the family's own standard
// set, so a fixed answer never reaches another family's model. For example, Sweda's "all,10-13"
// gives {3, 4, 5, 6, 17, 25, 10, 11, 12, 13}, not fixed.
TCelula LeCelula(const char *texto, int familia)
{
    TCelula c;
    const QString t = QString::fromLatin1(texto);
    // A "-" cell returns an empty set, so no model matches and RotaEcf tries the next family.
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
            // Ranges include both ends: "18-21" inserts 18, 19, 20 and 21, while a range whose
            // first number is larger inserts nothing.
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

// Scans for the operation's row, then checks the families in table order and returns the first
// family whose cell holds the model, together with that cell's fixed flag. A model that no cell
// holds, or an operation with no row, gets the value-initialised route.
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
        // Only the first row for the operation is consulted; when its families all miss, the scan
        // stops here rather than looking for another row.
        return {};
    }
    return {};
}

// Uses the standard sets alone, so models 10 to 13 get Nenhuma here even though BuscaTotGer and a
// few other rows route them to Sweda.
TFamiliaEcf FamiliaEcf(int modelo)
{
    for (int f = 0; f < kFamilias; ++f)
        if (ConjuntoPadrao(f).contains(modelo))
            return TFamiliaEcf(f + 1);
    return TFamiliaEcf::Nenhuma;
}

// Indexed by the enum's integer value: 0 is "Nenhuma" and 1 to 8 follow the family order of the
// table, matching the f + 1 mapping.
QString NomeFamiliaEcf(TFamiliaEcf familia)
{
    static const char *nomes[] = {"Nenhuma", "Bematech", "Sweda", "Daruma", "ItauTec",
                                  "IBM", "Elgin", "DataRegis", "Argentina"};
    return QString::fromLatin1(nomes[int(familia)]);
}

// --- fiscal data module ------------------------------------------------------

namespace {

// Adds the field definitions in the order given and then creates the in-memory set; fields with
// size 0 are the float and date fields, plus a few strings.
void Campos(TClientDataSet *ds, std::initializer_list<std::tuple<const char *, TFieldType, int>> campos)
{
    for (const auto &[nome, tipo, tam] : campos)
        ds->FieldDefs().Add(QString::fromLatin1(nome), tipo, tam);
    ds->CreateDataSet();
}

// The base layout has 28 fields. With completo set, the five extra string fields make 33, for
// cdsTipoRece, cdsTipoReceAux, cdsReceb and cdsTipoReceIBM; cdsRecebAux keeps the 28.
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
        // The set has to be closed before new definitions are added, and created again afterwards
        // so that it opens with all 33 fields.
        ds->Close();
        for (const auto &[nome, tam] : {std::pair{"DSIMPFISCAL", 50}, std::pair{"CDADMINCART", 20},
                                        std::pair{"CDBANCARTCR", 10}, std::pair{"IDMOSTRARECE", 1},
                                        std::pair{"IDDESABTEF", 1}})
            ds->FieldDefs().Add(QString::fromLatin1(nome), ftString, tam);
        ds->CreateDataSet();
    }
}

// Layout of a Z-reduction header; this set and the three below all begin with NRECFREDZ and
// DTREDUCAOZ.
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

// One row per payment type and value of a Z reduction.
void CamposFormPgtoRedZ(TClientDataSet *ds)
{
    Campos(ds, {{"NRECFREDZ", ftString, 4}, {"DTREDUCAOZ", ftDateTime, 0}, {"CDTIPORECE", ftString, 3},
                {"VRFORMPGTORZ", ftFloat, 0}, {"CDTPRECEORIG", ftString, 3}});
}

// One row per tax rate of a Z reduction, with base and tax amount.
void CamposImpostoRedZ(TClientDataSet *ds)
{
    Campos(ds, {{"NRECFREDZ", ftString, 4}, {"DTREDUCAOZ", ftDateTime, 0}, {"CDALIQIMPRZ", ftString, 10},
                {"VRALIQIMPRZ", ftFloat, 0}, {"VRBCALCIMPRZ", ftFloat, 0}, {"VRIMPOSTORZ", ftFloat, 0},
                {"IDTPIMPREDZ", ftString, 1}});
}

// One row per non-fiscal totaliser of a Z reduction, with its counter and accumulated value.
void CamposTotNFiscRedZ(TClientDataSet *ds)
{
    Campos(ds, {{"NRECFREDZ", ftString, 4}, {"DTREDUCAOZ", ftDateTime, 0}, {"NRTOTNFISCRZ", ftString, 10},
                {"DSTOTNFISCRZ", ftString, 50}, {"NRCONTOTNFIS", ftString, 10}, {"VRACUTOTNFIS", ftFloat, 0}});
}

} // namespace

// Creates every dataset through novo, so that the module owns them, then gives each set its
// layout. The translation in DataModuleCreate comes last, when all sets exist and carry their
// object names. Two message sources are loaded: Gpe00000 and Gpe00000_2.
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

    // Carrega fills only NRECFCAIXA and NRSERIEECF of this set; IDSISCXAIMPF stays empty.
    Campos(cdsECFCaixa, {{"NRECFCAIXA", ftString, 10}, {"NRSERIEECF", ftString, 20}, {"IDSISCXAIMPF", ftString, 3}});
    // The index is declared before Campos creates the set and is selected after it, so rows are
    // kept in type-then-rate order, the same pair of fields Verifica_Aliquota locates on.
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
    // Only the typed closing value gets a display format: grouped thousands and two decimals, so
    // 1234.5 shows as 1,234.50 with the locale's separators.
    cdsMovFecha->FieldByName(QStringLiteral("VRFECHADIG")).DisplayFormat = QStringLiteral("#,##0.00");
    for (TClientDataSet *ds : {cdsMovTot, cdsMovAbertura})
        Campos(ds, {{"IDTIPOREG", ftString, 1}, {"CDTIPORECE", ftString, 3}, {"NMTIPORECE", ftString, 40},
                    {"VRSAIDA", ftFloat, 0}});
    // Declared before the set is created, like the rate index above, and keyed on VRPERCSITTRIB.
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

    // Runs last, after every dataset has been created and named.
    DataModuleCreate();
}

// The global is cleared only when it points at this module, so CriaDtmCupomFiscal builds a fresh
// one next time. The datasets are not Qt children, so they are deleted here.
TdtmCupomFiscal::~TdtmCupomFiscal()
{
    if (dtmCupomFiscal == this)
        dtmCupomFiscal = nullptr;
    qDeleteAll(m_todos);
}

// Creates a dataset with no parent and records it in m_todos; the destructor is what frees it.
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

// Builds the Argentina screen once and keeps it hidden. Errors are shown, not raised, so
// StartImpFiscal learns of a failure only from frmArgentina still being null.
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

// After deletion the pointer is nulled, so later calls in the form "frmArgentina && ..." return
// false instead of reaching a deleted screen.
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

// Lazily creates the single module under the application object, first setting dsDiretorio; later
// calls return the same module.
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
    // Builds the module on demand, so messages can be read before StartImpFiscal has run.
    return CriaDtmCupomFiscal()->msgPadrao.Msg(key);
}

// --- fiscal log and messages -------------------------------------------------

QString NomeLogFiscal(const QDate &dia)
{
    // One log file per month, named after "impdebug" and the month of the date given.
    return MonthlyLogFileName(QStringLiteral("impdebug"), dia);
}

void ImpFisDebug(const QString &mensagem)
{
    // GravaLog never throws; a failed write is dropped on purpose, since the
    // printer may already have carried out the command being logged.
    GravaLog(QStringLiteral("impdebug"), mensagem);
}

namespace {
// A function-local static, so the hook is initialised on first use whatever the startup order;
// empty until SetMostraMensagemFiscal is called.
TMostraMensagemFiscal &MostraMensagem()
{
    static TMostraMensagemFiscal f;
    return f;
}
} // namespace

void SetMostraMensagemFiscal(TMostraMensagemFiscal mostra)
{
    // An empty function puts the standard message box back.
    MostraMensagem() = std::move(mostra);
}

// A hook that is set takes every message and returns its answer. Otherwise the standard box is
// shown, with "S" or "N" selecting a yes/no question, and its answer is returned.
bool MensagemFiscal(const QString &texto, int tipo, bool simNao)
{
    if (MostraMensagem())
        return MostraMensagem()(texto, tipo, simNao);
    return Mensagem(texto, QString(), QStringLiteral("N"), simNao ? QStringLiteral("S") : QStringLiteral("N"),
                    TTipoMsg(tipo), QString(), stEsquemaCor);
}

// --- start, stop and printer state -------------------------------------------

namespace {
// Reads IdTipoImpFis on every call, so a loader that changes the model changes the route of the
// very next operation.
TRotaEcf Rota(TOperacaoEcf op) { return RotaEcf(op, IdTipoImpFis); }
} // namespace

// Loads the module, directory and certification number, and clears the MFD and version strings,
// before starting the driver chosen by the StartImpFiscal row. It also clears boImpFiscalOK and
// never sets it itself.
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
    // Models no family serves at start, such as 10 to 13 (Sweda's cell here is plain "all"), land
    // on Nenhuma or default, and the call returns true without loading a driver.
    switch (Rota(TOperacaoEcf::StartImpFiscal).familia) {
    case TFamiliaEcf::Bematech: return StartImpFis_Bematech(stCdPortaImpFis);
    case TFamiliaEcf::Sweda: return StartImpFis_Sweda(stCdPortaImpFis);
    case TFamiliaEcf::Daruma: return StartImpFis_Daruma(stCdPortaImpFis);
    case TFamiliaEcf::ItauTec: return StartImpFis_ItauTec(stCdPortaImpFis);
    case TFamiliaEcf::IBM: return StartImpFis_IBM();
    case TFamiliaEcf::Elgin: return StartImpFis_Elgin(stCdPortaImpFis);
    case TFamiliaEcf::DataRegis: return StartImpFis_DataRegis(stCdPortaImpFis);
    case TFamiliaEcf::Argentina:
        // The hidden screen is created first; a failure to create it leaves frmArgentina null and
        // makes the start return false.
        dtmCupomFiscal->CriaTelaArg();
        return frmArgentina && frmArgentina->StartImpFis_Argentina(stCdPortaImpFis, stEsquemaCor);
    case TFamiliaEcf::Nenhuma: break;
    }
    return true;
}

bool IniciaImp(bool lerDatas)
{
    // Only Bematech, Daruma, Elgin and DataRegis receive lerDatas; unrouted models return false.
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
    // A zero Sweda port number is raised to 1 before any family's open, whichever family is
    // configured.
    if (dtmCupomFiscal->inPortaSweda == 0)
        dtmCupomFiscal->inPortaSweda = 1;
    ImpFisDebug(QStringLiteral("Abrindo porta ") + stPorta);
    // ItauTec, IBM and Argentina have "-" in this row, so they fall to the default branch and
    // return false.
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
        // Nothing is closed unless a start has succeeded; the port is closed before the driver is
        // unloaded.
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
    // Cleared even when closing or unloading threw, so a second stop does nothing.
    boImpFiscalOK = false;
}

bool ImpFiscalOK() { return boImpFiscalOK; }

void SetImpFiscalOK(bool ok) { boImpFiscalOK = ok; }

bool Estado_Impressora(bool mostraErros, bool flag2)
{
    // A fixed route (model 16 in the IBM cell) reports the printer as ready without asking it.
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

// The second argument is ignored; every driver is called with true.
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
    // Checked only for TEF receipts ("T") when pergunta is set; every other call succeeds at once.
    if (tipoTef != QLatin1String("T") || !pergunta)
        return true;
    // Models 14, 18 to 21 and 27 skip the Delay(1) pause before the first check.
    static const QSet<int> semPausa = {14, 18, 19, 20, 21, 27};
    if (!semPausa.contains(IdTipoImpFis))
        Delay(1);
    // Repeats the check for as long as the operator answers yes to the "not responding" question.
    // Fixed routes and families other than Bematech and Sweda count as ready, so model 7 (Daruma,
    // fixed) returns true on the first pass.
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
            // A no from the operator gives status 3 and false.
            status = 3;
            return false;
        }
    }
}

// Reads "ddmmyy" with the year in a window around the current year, so a
// printer date keeps its century across the turn of one.
int AnoJanela(int doisDigitos, int anoAtual)
{
    // Takes the current century and moves it by 100 so the result lies within 50 years: with 2024,
    // "99" gives 1999 because 2099 > 2074, "74" stays 2074, "75" becomes 1975, and "24" is 2024.
    int ano = anoAtual / 100 * 100 + doisDigitos;
    if (ano > anoAtual + 50)
        ano -= 100;
    else if (ano <= anoAtual - 50)
        ano += 100;
    return ano;
}

// --- clock ---------------------------------------------------------------------

QString SubtDataHora(const QDateTime &a, const QDateTime &b)
{
    // Each time is taken at whole minutes, as "hh:nn" would write it.
    auto minutos = [](const QDateTime &d) {
        // Minutes counted from the Julian day number, so dates on either side of midnight subtract
        // correctly and seconds are dropped.
        return qint64(d.date().toJulianDay()) * 24 * 60 + d.time().hour() * 60 + d.time().minute();
    };
    const qint64 dif = minutos(b) - minutos(a);
    const qint64 abs = dif < 0 ? -dif : dif;
    // Unpadded hours and two-digit minutes: from 10:05:59 to 10:20:00 gives "0:15", and the
    // reverse order gives "-0:15".
    return QStringLiteral("%1%2:%3")
        .arg(dif < 0 ? QStringLiteral("-") : QString())
        .arg(abs / 60)
        .arg(abs % 60, 2, 10, QLatin1Char('0'));
}

namespace {

// Parses the printer's clock in the layout of its model; an invalid result throws EConvertError,
// which the callers catch.
QDateTime LeDataHoraImpressora(const QString &texto)
{
    QDateTime d;
    // Model 15 sends "ddMMyyyyHHmm" with a four-digit year, and model 23 sends "dd/MM/yyyy"
    // followed by an eight-character "HH:mm:ss".
    if (IdTipoImpFis == 15)
        d = QDateTime::fromString(texto.left(12), QStringLiteral("ddMMyyyyHHmm"));
    else if (IdTipoImpFis == 23)
        d = QDateTime::fromString(texto.left(10) + ' ' + texto.mid(10, 8), QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    else {
        // Qt places a two-digit "yy" in the 1900s, so the year is shifted into the AnoJanela
        // window: "2403241530" first reads as 24 March 1924, 15:30, and is moved 100 years to
        // 2024.
        d = QDateTime::fromString(texto.left(10), QStringLiteral("ddMMyyHHmm"));
        if (d.isValid())
            d = d.addYears(AnoJanela(d.date().year() % 100, AgoraFiscal().date().year()) - d.date().year());
    }
    if (!d.isValid())
        throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(texto));
    return d;
}

// Reads the movement date in the model's layout. Model 23 takes the last two digits of a
// four-digit year from position 8 ("15/03/2024" gives 24), model 26 parses "dd/MM/yyyy" whole, and
// the rest read "ddmmyy", so "150324" gives 15 March 2024.
QDate LeDataMovimento(const QString &texto)
{
    const int ano = AgoraFiscal().date().year();
    QDate d;
    if (IdTipoImpFis == 23)
        d = QDate(AnoJanela(texto.mid(8, 2).toInt(), ano), texto.mid(3, 2).toInt(), texto.left(2).toInt());
    else if (IdTipoImpFis == 26)
        d = QDate::fromString(texto.left(10), QStringLiteral("dd/MM/yyyy"));
    else
        d = QDate(AnoJanela(texto.mid(4, 2).toInt(), ano), texto.mid(2, 2).toInt(), texto.left(2).toInt());
    if (!d.isValid())
        throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(texto));
    return d;
}

} // namespace

// Optionally reads the printer clock into dataHora, and returns false if that read fails. It then
// compares the clock with AgoraFiscal: a different day, or a gap over the limit, shows "Datadif"
// and yields false. Finally it sets dtDate from stData. An empty dataHora skips the comparison but
// still sets dtDate.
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
            const QDateTime agora = AgoraFiscal();
            // A different calendar day fails at once, whatever the minute gap.
            if (impressora.date() != agora.date()) {
                MensagemFiscal(MsgFiscal(QStringLiteral("Datadif")), tpErro);
                resultado = false;
            } else {
                QString dif = SubtDataHora(impressora, agora);
                if (dif.startsWith('-'))
                    dif.remove(0, 1);
                const int horas = dif.section(':', 0, 0).toInt();
                const int minutos = dif.section(':', 1, 1).toInt();
                // Hours count as hundreds, so any gap of a whole hour or more fails: "0:15" (15)
                // passes, "0:16" (16) fails, and "1:00" (100) fails.
                if (horas * 100 + minutos > 15) {
                    MensagemFiscal(MsgFiscal(QStringLiteral("Datadif")), tpErro);
                    resultado = false;
                }
            }
        }
        dtDate = stData.trimmed().isEmpty() ? QDateTime(AgoraFiscal().date(), QTime(0, 0))
                                            : QDateTime(LeDataMovimento(stData.trimmed()), QTime(0, 0));
    } catch (...) {
        dtDate = QDateTime(AgoraFiscal().date(), QTime(0, 0));
    }
    return resultado;
}

bool Versao_Software_Basico(QString &versao)
{
    // Only Bematech-family models 1, 2, 9, 14, 18 to 21 and 27 report a version; every other model
    // returns false.
    if (Rota(TOperacaoEcf::Versao_Software_Basico).familia == TFamiliaEcf::Bematech)
        return Versao_SoftwareBasico_Bematech(versao);
    return false;
}

bool Estado_HorVerao()
{
    // Families with "-" in this row, including Daruma, IBM and Argentina, report false.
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
    // Served by the same families as Estado_HorVerao; the others return false without sending
    // anything.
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

// --- printer register, grand total and identification ----------------------

const QString kTotGeralNaoGravado = QStringLiteral("-1");

// A table-driven 32-bit CRC, with start value and final XOR all ones, over the UTF-8 bytes of the
// encrypted ECF number followed by the encrypted serial. The result is reinterpreted as signed to
// match the integer CHECKSUM field. Swapping the two arguments gives a different checksum.
qint32 ChecksumEcf(const QString &nrEcfCripto, const QString &nrSerieCripto)
{
    // Built once, on first call, from the polynomial constant below; a function-local static, so
    // its initialisation runs one time even with several threads.
    static const std::array<quint32, 256> tabela = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 crc = 0xFFFFFFFFu;
    // Runs over the stored encrypted texts, so rows are checked without decrypting them.
    for (const char b : (nrEcfCripto + nrSerieCripto).toUtf8())
        crc = tabela[(crc ^ quint8(b)) & 0xFF] ^ (crc >> 8);
    return qint32(crc ^ 0xFFFFFFFFu);
}

QString ArquivoRegistroEcf(const QString &caixa, const QString &filial)
{
    // Directory, then "vqx", then till, then branch: till "001" and branch "0002" give
    // "vqx0010002.cds".
    return DsDirCad() + QStringLiteral("vqx") + caixa + filial + QStringLiteral(".cds");
}

QString ArquivoVendral()
{
    return DsDirCad() + QStringLiteral("Vendral.cds");
}

// Layout of the till's printer register, with 11 fields. A row is active when IDSITECFIMPF is "A",
// and CHECKSUM holds ChecksumEcf of the two encrypted identification fields.
void DefineCamposRegistroEcf(TClientDataSet &ds)
{
    TFieldDefs &f = ds.FieldDefs();
    f.Clear();
    f.Add(QStringLiteral("CDCAIXA"), ftString, 3);
    f.Add(QStringLiteral("CDFILIAL"), ftString, 4);
    f.Add(QStringLiteral("IDTIPOIMPFIS"), ftInteger);
    f.Add(QStringLiteral("NRECFCAIXA"), ftString, 10);
    f.Add(QStringLiteral("NRSERIEECF"), ftString, 30);
    f.Add(QStringLiteral("IDSITECFIMPF"), ftString, 1);
    f.Add(QStringLiteral("CHECKSUM"), ftInteger);
    f.Add(QStringLiteral("PORTAFISCAL"), ftString, 5);
    f.Add(QStringLiteral("IDSISCXAIMPF"), ftString, 3);
    f.Add(QStringLiteral("CAMPO01"), ftString, 1);
    f.Add(QStringLiteral("CAMPO02"), ftString, 30);
}

// Layout of "Vendral.cds". It stores IDTIPOIMPFIS as two characters, while the register stores it
// as an integer, and it adds CAMPO03 to CAMPO20 after CAMPO01 and CAMPO02.
void DefineCamposVendral(TClientDataSet &ds)
{
    TFieldDefs &f = ds.FieldDefs();
    f.Clear();
    f.Add(QStringLiteral("CDFILIAL"), ftString, 4);
    f.Add(QStringLiteral("CDCAIXA"), ftString, 3);
    f.Add(QStringLiteral("IDTIPOIMPFIS"), ftString, 2);
    f.Add(QStringLiteral("NRECFCAIXA"), ftString, 10);
    f.Add(QStringLiteral("NRSERIEECF"), ftString, 20);
    f.Add(QStringLiteral("CHECKSUM"), ftInteger);
    f.Add(QStringLiteral("PORTAFISCAL"), ftString, 10);
    f.Add(QStringLiteral("CAMPO01"), ftString, 1);
    f.Add(QStringLiteral("CAMPO02"), ftString, 20);
    // Pads the number to two digits: 3 gives "CAMPO03"; CAMPO08 is 15 characters and every other
    // extra field is 20.
    for (int i = 3; i <= 20; ++i)
        f.Add(QStringLiteral("CAMPO%1").arg(i, 2, 10, QLatin1Char('0')), ftString, i == 8 ? 15 : 20);
}

// Copies the current row of registro into the first row of "Vendral.cds", creating a one-row file
// when none exists, so the caller must position the set on the row to copy first. Fields not
// copied, such as CAMPO03 to CAMPO20, keep their old values.
void GravaVendral(TClientDataSet &registro)
{
    const QString arquivo = ArquivoVendral();
    TClientDataSet ini(QStringLiteral("cdsZovImpIni"));
    if (QFile::exists(arquivo)) {
        ini.LoadFromFile(arquivo);
        ini.First();
        ini.Edit();
    } else {
        DefineCamposVendral(ini);
        ini.CreateDataSet();
        ini.Append();
    }
    // Every field goes across as text, so an integer model of 27 is stored as "27" in the
    // two-character field; CHECKSUM is copied separately as an integer.
    for (const char *campo : {"CDFILIAL", "CDCAIXA", "IDTIPOIMPFIS", "NRECFCAIXA", "NRSERIEECF", "PORTAFISCAL",
                              "CAMPO01", "CAMPO02"}) {
        const QString nome = QString::fromLatin1(campo);
        ini.FieldByName(nome).SetAsString(registro.FieldByName(nome).AsString());
    }
    ini.FieldByName(QStringLiteral("CHECKSUM")).SetAsInteger(registro.FieldByName(QStringLiteral("CHECKSUM")).AsInteger());
    ini.Post();
    ini.SaveToFile(arquivo);
}

// --- loaders -----------------------------------------------------------------

namespace {

// Text of a named field on the current row.
QString Texto(TClientDataSet &ds, const char *campo)
{
    return ds.FieldByName(QString::fromLatin1(campo)).AsString();
}

// Serial and ECF number as the till compares them, by model and loader.
void AjustaIdentificacao(int modelo, bool vendral, QString &serie, QString &ecf)
{
    // Model 20 keeps 15 characters of serial. Models 14, 18, 19, 21 and 27, plus 22 and 24 when
    // reading "Vendral.cds", keep 20. In both cases the ECF number goes through Ajusta(…, 4).
    // Model 23 from "Vendral.cds" keeps 20 characters of serial; every other model is left
    // unchanged.
    static const QSet<int> registro20 = {14, 18, 19, 21, 27};
    static const QSet<int> vendral20 = {14, 18, 19, 21, 22, 24, 27};
    if (modelo == 20) {
        serie = serie.left(15);
        ecf = Ajusta(ecf, 4);
    } else if (vendral ? vendral20.contains(modelo) : registro20.contains(modelo)) {
        serie = serie.left(20);
        ecf = Ajusta(ecf, 4);
    } else if (vendral && modelo == 23) {
        serie = serie.left(20);
    }
}

// Shared by both loaders: the register file (active rows only) or "Vendral.cds" (every row). The
// result is a message string when the file is missing, a branch, till or checksum check fails, or
// reading throws; otherwise it is cdsECFCaixa's data after the last accepted row. The model and
// port are set row by row, so the last accepted row wins.
QVariant Carrega(const QString &filial, const QString &caixa, bool vendral)
{
    TdtmCupomFiscal *dm = CriaDtmCupomFiscal();
    // Set before the file is even checked, so a failed load still changes the branch and till that
    // later lookups use.
    stAtuFili = filial;
    stAtuCaixa = caixa;
    const QString arquivo = vendral ? ArquivoVendral() : ArquivoRegistroEcf(caixa, filial);
    if (!QFile::exists(arquivo))
        return MsgFiscal(QStringLiteral("Arq_ECF"));
    TClientDataSet &chk = *dm->cdsCheckECF;
    TClientDataSet &cx = *dm->cdsECFCaixa;
    QVariant resultado;
    try {
        chk.LoadFromFile(arquivo);
        // Emptied before the scan so the result holds this load's rows only; rows accepted before
        // a failing row stay in the set even though the result is then the message.
        cx.EmptyDataSet();
        for (chk.First(); !chk.Eof(); chk.Next()) {
            if (!vendral && Texto(chk, "IDSITECFIMPF") != QLatin1String("A"))
                continue;
            if (Texto(chk, "CDFILIAL") != filial) {
                resultado = MsgFiscal(QStringLiteral("ArqConfig_Inv1")).replace(QLatin1String("%s"), arquivo);
                break;
            }
            if (Texto(chk, "CDCAIXA") != caixa) {
                resultado = MsgFiscal(QStringLiteral("ArqConfig_Inv2")).replace(QLatin1String("%s"), arquivo);
                break;
            }
            const QString ecfCripto = Texto(chk, "NRECFCAIXA");
            const QString serieCripto = Texto(chk, "NRSERIEECF");
            // The checksum is taken over the stored encrypted texts, exactly as ChecksumEcf
            // defines it.
            if (chk.FieldByName(QStringLiteral("CHECKSUM")).AsInteger() != ChecksumEcf(ecfCripto, serieCripto)) {
                resultado = MsgFiscal(QStringLiteral("ArqConfig_Inv3")).replace(QLatin1String("%s"), arquivo);
                break;
            }
            IdTipoImpFis = chk.FieldByName(QStringLiteral("IDTIPOIMPFIS")).AsInteger();
            stCdPortaImpFis = Texto(chk, "PORTAFISCAL");
            if (stCdPortaImpFis.isEmpty())
                stCdPortaImpFis = QStringLiteral("COM1");
            QString serie = Uncripto(serieCripto, Criptografa::NivelRegistroEcf);
            QString ecf = Uncripto(ecfCripto, Criptografa::NivelRegistroEcf);
            AjustaIdentificacao(IdTipoImpFis, vendral, serie, ecf);
            cx.Append();
            cx.FieldByName(QStringLiteral("NRECFCAIXA")).SetAsString(ecf);
            cx.FieldByName(QStringLiteral("NRSERIEECF")).SetAsString(serie);
            cx.Post();
            // Kept encrypted because LocalizaLinha compares it with the stored field as text.
            stSerieAtu = serieCripto;
            resultado = cx.Data();
        }
    } catch (const std::exception &) {
        resultado = MsgFiscal(QStringLiteral("ArqConfig_Inv")).replace(QLatin1String("%s"), arquivo);
    }
    // Runs on every path, so the shared set never stays open holding a loaded file.
    chk.Close();
    return resultado;
}

} // namespace

// The third argument is ignored; this reads the register's active rows.
QVariant CarregandoECF(const QString &filial, const QString &caixa, const QString &)
{
    return Carrega(filial, caixa, false);
}

// The third argument is ignored; this reads "Vendral.cds" and does not filter on IDSITECFIMPF.
QVariant CarregandoPERSECF(const QString &filial, const QString &caixa, const QString &)
{
    return Carrega(filial, caixa, true);
}

void CarregandoDadosVendral()
{
    TdtmCupomFiscal *dm = CriaDtmCupomFiscal();
    const QString arquivo = DsDirCad() + QStringLiteral("DadosVendral.cds");
    // A missing file is skipped silently, and stNrLaudo keeps its earlier value.
    if (!QFile::exists(arquivo))
        return;
    try {
        dm->cdsDadosVendral->LoadFromFile(arquivo);
        if (!dm->cdsDadosVendral->IsEmpty()) {
            dm->cdsDadosVendral->First();
            stNrLaudo = Uncripto(dm->cdsDadosVendral->FieldByName(QStringLiteral("NRLAUDO")).AsString(),
                                 Criptografa::NivelIdentificacao);
        }
    } catch (const std::exception &e) {
        // The certification number only labels the fiscal-authority files;
        // a damaged file must not stop the printer from starting.
        ImpFisDebug(QStringLiteral("ERRO!!! DadosVendral.cds: ") + QString::fromUtf8(e.what()));
    }
}

// --- grand total ---------------------------------------------------------------

bool BuscaTotGer(QString &total)
{
    // Models 10 to 13 reach Sweda here through "all,10-13" even though FamiliaEcf gives them no
    // family.
    switch (RotaEcf(TOperacaoEcf::BuscaTotGer, IdTipoImpFis).familia) {
    case TFamiliaEcf::Bematech: return BuscaTotGer_Bematech(total);
    case TFamiliaEcf::Sweda: return BuscaTotGer_Sweda(total);
    case TFamiliaEcf::Daruma: return BuscaTotGer_Daruma(total);
    case TFamiliaEcf::Elgin: return BuscaTotGer_Elgin(total);
    case TFamiliaEcf::DataRegis: return BuscaTotGer_DataRegis(total);
    default: break;
    }
    return false;
}

namespace {

double Total2(const QString &texto)
{
    // Every total comparison in Atu_TotGeral goes through this, so both sides are rounded the same
    // way before they are compared.
    return RoundDec(StrToFloat(texto.trimmed()), 2);
}

// The row of the loaded set that belongs to this till and printer, found by
// comparing fields (the stored serial is scrambled text and may hold quotes).
bool LocalizaLinha(TClientDataSet &ds, bool registro)
{
    // Leaves the cursor on the first matching row, which is the one GravaTotal later edits; the
    // register also requires the row to be active ("A").
    for (ds.First(); !ds.Eof(); ds.Next()) {
        if (Texto(ds, "CDFILIAL") == stAtuFili && Texto(ds, "CDCAIXA") == stAtuCaixa
            && Texto(ds, "NRSERIEECF") == stSerieAtu
            && (!registro || Texto(ds, "IDSITECFIMPF") == QLatin1String("A")))
            return true;
    }
    return false;
}

void GravaTotal(TClientDataSet &ds, bool deVendral, const QString &total)
{
    // The total is stored encrypted in CAMPO02.
    ds.Edit();
    ds.FieldByName(QStringLiteral("CAMPO02")).SetAsString(Cripto(total, Criptografa::NivelRegistroEcf));
    ds.Post();
    // Only "Vendral.cds" is written in both cases: a Vendral set is saved whole, and a register
    // row loaded as fallback is copied into "Vendral.cds" by GravaVendral instead of being saved
    // to its own file.
    if (deVendral)
        ds.SaveToFile(ArquivoVendral());
    else
        GravaVendral(ds);
}

} // namespace

// Mode "S" compares the recorded grand total with the printer's; any other mode records the
// printer's total. Rows that cannot be found, or whose CAMPO01 is not "S", pass without any
// printer traffic. Stored 1500.00 against a printer total of 1500.00 passes; a different value
// shows "ArqConfig_Inv4" and yields false.
bool Atu_TotGeral(const QString &modo)
{
    TdtmCupomFiscal *dm = CriaDtmCupomFiscal();
    TClientDataSet &ds = *dm->cdsCheckECF;
    const bool comparar = modo == QLatin1String("S");
    const QString vendral = ArquivoVendral();
    bool resultado = true;
    try {
        bool deVendral = true;
        try {
            // "Vendral.cds" is tried first; if it fails to load, the till's register is loaded
            // instead, using the branch and till of the last load.
            ds.LoadFromFile(vendral);
        } catch (const std::exception &) {
            deVendral = false;
            ds.LoadFromFile(ArquivoRegistroEcf(stAtuCaixa, stAtuFili));
        }
        if (!LocalizaLinha(ds, !deVendral) || Texto(ds, "CAMPO01") != QLatin1String("S")) {
            ds.Close();
            return true;
        }
        const QString gravado = Uncripto(Texto(ds, "CAMPO02"), Criptografa::NivelRegistroEcf);
        QString impressora;
        // A failed or empty printer read throws, so the catch below shows "ErroComando" and the
        // check fails.
        if (!BuscaTotGer(impressora) || impressora.trimmed().isEmpty())
            throw Exception(MsgFiscal(QStringLiteral("ErroComando")));
        const QString erroTotal = MsgFiscal(QStringLiteral("ArqConfig_Inv4")).replace(QLatin1String("%s"), vendral);
        if (!comparar) {
            Total2(impressora); // a total that does not read as a number is not recorded
            GravaTotal(ds, deVendral, impressora);
        } else if (gravado.trimmed().isEmpty()) {
            MensagemFiscal(erroTotal, tpErro);
            resultado = false;
        } else if (Total2(gravado) == Total2(kTotGeralNaoGravado)) {
            Total2(impressora);
            GravaTotal(ds, deVendral, impressora);
        } else if (Total2(gravado) != Total2(impressora)) {
            MensagemFiscal(erroTotal, tpErro);
            resultado = false;
        }
    } catch (const std::exception &e) {
        // An unreadable register or total must not pass the control.
        const Exception *ex = dynamic_cast<const Exception *>(&e);
        MensagemFiscal(ex ? ex->Message() : QString::fromUtf8(e.what()), tpErro);
        resultado = false;
    }
    // Every path that reaches here closes the shared set, including after a caught error.
    ds.Close();
    return resultado;
}

bool Valida_Ecf(bool verificar)
{
    // Skipped when verificar is off and for model 16, both of which return true at once.
    if (!verificar || IdTipoImpFis == 16)
        return true;
    // The printer must start before its serial can be checked; a failure shows "ERRO_COM_ECF".
    if (!IniciaImp(false)) {
        MensagemFiscal(MsgFiscal(QStringLiteral("ERRO_COM_ECF")), tpErro);
        return false;
    }
    TClientDataSet ds(QStringLiteral("cdsVendral"));
    QString serieArquivo;
    try {
        ds.LoadFromFile(ArquivoVendral());
        ds.First();
        serieArquivo = Uncripto(Texto(ds, "NRSERIEECF"), Criptografa::NivelRegistroEcf);
    } catch (const std::exception &) {
        MensagemFiscal(MsgFiscal(QStringLiteral("VENDRAL_N_ENC")), tpErro);
    }
    if (SerieECF.trimmed() != serieArquivo) {
        MensagemFiscal(MsgFiscal(QStringLiteral("ECFERRADO2")), tpErro);
        return false;
    }
    return true;
}

// --- national identification code ------------------------------------------------

QString Codigo_Nacional_ECF()
{
    struct TCodigo
    {
        QList<int> modelos;
        const char *primeiro;
        QList<QPair<const char *, const char *>> versoes;
    };
    // One entry per group of models: the model list, the code returned when the version text
    // matches no pair, and the version-to-code pairs; model 25 has no pairs.
    static const QList<TCodigo> tabela = {
        {{1, 2, 20},
         "030509",
         {{"0305", "030502"}, {"0310", "030503"}, {"VER0300", "030501"}, {"VER0315", "030504"},
          {"VER0322", "030505"}, {"VER0325", "030506"}, {"VER0326", "030507"}, {"VER0331", "030508"},
          {"VER0330", "030509"}}},
        {{3},
         "380703",
         {{"10", "380704"}, {"15", "380705"}, {"16", "380706"}, {"V02", "380701"}, {"V03", "380702"},
          {"V04", "380703"}}},
        {{9}, "030603", {{"0300", "030601"}, {"0310", "030602"}, {"VER0320", "030603"}}},
        {{14}, "031004", {{"010000", "031001"}, {"010101", "031002"}, {"010202", "031003"}, {"010302", "031004"}}},
        {{17}, "381703", {{"010003", "381701"}, {"010004", "381702"}, {"020000", "381703"}}},
        {{18},
         "030806",
         {{"010000", "030801"}, {"010001", "030802"}, {"010101", "030803"}, {"010202", "030804"},
          {"010302", "030805"}, {"010303", "030806"}}},
        {{19}, "030902", {{"010000", "030901"}, {"010100", "030902"}}},
        {{22}, "140702", {{"010000", "140701"}, {"010008", "140702"}}},
        {{23}, "091604", {{"010000", "091601"}, {"010001", "091602"}, {"010015", "091603"}, {"010016", "091604"}}},
        {{24}, "080804", {{"010100", "080801"}, {"010200", "080802"}, {"010300", "080803"}, {"010400", "080804"}}},
        {{25}, "382001", {}},
    };
    // Returns the code paired with an exact match of the trimmed version in the first entry that
    // lists the model, else that entry's default code, else "000000". For example, model 2 with
    // "VER0315" gets the code paired with "VER0315", and model 2 with an unlisted version gets the
    // entry's default.
    const QString versao = stVersaoSoftwareBasico.trimmed();
    for (const TCodigo &c : tabela) {
        if (!c.modelos.contains(IdTipoImpFis))
            continue;
        for (const auto &[v, codigo] : c.versoes)
            if (versao == QLatin1String(v))
                return QString::fromLatin1(codigo);
        return QString::fromLatin1(c.primeiro);
    }
    return QStringLiteral("000000");
}

// --- fiscal receipt, fiscal day and cash movements ------------------------------

namespace {

// Families whose driver is not in the program yet answer as the operation's
// "other" result; the log says why nothing was printed.
void SemDriver(const char *operacao, TFamiliaEcf familia)
{
    // Logs only, with the family's name, and the caller returns its "other" result.
    ImpFisDebug(QStringLiteral("ERRO!!! %1: impressora fiscal sem driver (%2)")
                    .arg(QLatin1String(operacao), NomeFamiliaEcf(familia)));
}

// Clock hook; while it is empty AgoraFiscal reads the system clock.
std::function<QDateTime()> &Relogio()
{
    static std::function<QDateTime()> f;
    return f;
}

// Runs the Bematech call only for a non-fixed Bematech route. Other served families are logged as
// having no driver; fixed routes and Nenhuma return outro silently.
bool ExecutaBematech(TOperacaoEcf op, const char *nome, const std::function<bool()> &bematech, bool outro)
{
    const TRotaEcf r = Rota(op);
    if (r.familia == TFamiliaEcf::Bematech && !r.fixo)
        return bematech();
    if (r.familia != TFamiliaEcf::Nenhuma && !r.fixo)
        SemDriver(nome, r.familia);
    return outro;
}

} // namespace

void SetRelogioFiscal(std::function<QDateTime()> relogio)
{
    // An empty function restores the system clock.
    Relogio() = std::move(relogio);
}

QDateTime AgoraFiscal()
{
    // The hook, when set, drives every date check and the movement-day logic in this file.
    return Relogio() ? Relogio()() : QDateTime::currentDateTime();
}

void CarregaRecebimento(TClientDataSet *tipos)
{
    CriaDtmCupomFiscal();
    // The driver's result is not checked here; families without a driver only write to the log.
    ExecutaBematech(TOperacaoEcf::CarregaRecebimento, "CarregaRecebimento", [&] { CarregaRec_Bematech(tipos); return true; }, false);
}

void CarregaTotalizador(TClientDataSet *)
{
    ExecutaBematech(TOperacaoEcf::CarregaTotalizador, "CarregaTotalizador", [] { CarregaTot_Bematech(); return true; }, false);
}

void CarregaAliquota()
{
    ExecutaBematech(TOperacaoEcf::CarregaAliquota, "CarregaAliquota", [] { CarregaAliq_Bematech(); return true; }, false);
}

bool VerificaTotalizador()
{
    return ExecutaBematech(TOperacaoEcf::VerificaTotalizador, "VerificaTotalizador", [] { return VerificaTotalizador_Bematech(); }, false);
}

bool Retorno_Aliquotas()
{
    return ExecutaBematech(TOperacaoEcf::Retorno_Aliquotas, "Retorno_Aliquotas", [] { return Retorno_Aliquotas_Bematech(); }, false);
}

QString Verifica_Aliquota(const QString &)
{
    TdtmCupomFiscal *dm = CriaDtmCupomFiscal();
    CdAliq = QStringLiteral(" ");
    // Reads the current row of cdsProduto, so the caller must position it first; an empty tax type
    // counts as "N".
    QString tipo = dm->cdsProduto->FieldByName(QStringLiteral("IDTPIMPOSFIS")).AsString().trimmed();
    if (tipo.isEmpty())
        tipo = QStringLiteral("N");
    // Types "N", "F" and "I" look up rate 0, whatever VRPEALIMPFIS holds. A product of type "T"
    // with rate 18 looks up ("T", 18.0).
    const bool semTaxa = tipo == QLatin1String("N") || tipo == QLatin1String("F") || tipo == QLatin1String("I");
    const double taxa = semTaxa ? 0 : dm->cdsProduto->FieldByName(QStringLiteral("VRPEALIMPFIS")).AsFloat();
    TClientDataSet &aliq = *dm->cdsAliqImpFis;
    // Nothing is looked up while the rate set is closed; in that case, or when no row matches,
    // CdAliq stays " ".
    if (aliq.Active() && aliq.Locate(QStringLiteral("IDALIQIMPFIS;VRALIQIMPFIS"), QVariantList{tipo, taxa})) {
        CdAliq = aliq.FieldByName(QStringLiteral("CDALIQIMPFIS")).AsString();
    } else if (boImpFiscalOK) {
        MensagemFiscal(MsgFiscal(QStringLiteral("AliqNaoCad")), tpErro);
    }
    return CdAliq;
}

bool RecebVenda() { return false; }

QString Nr_Cupom()
{
    const TRotaEcf r = Rota(TOperacaoEcf::Nr_Cupom);
    // Only the Bematech family reads a number; every other model returns an empty string, and
    // AbreCupom then treats the receipt as not opened.
    if (r.familia != TFamiliaEcf::Bematech) {
        if (r.familia != TFamiliaEcf::Nenhuma)
            SemDriver("Nr_Cupom", r.familia);
        return QString();
    }
    if (!Numero_Cupom_Bematech())
        return QString();
    // Models 1, 2 and 9 read the number with command "27"; the other Bematech models use the
    // stRetorno left by Numero_Cupom_Bematech.
    if (IdTipoImpFis == 1 || IdTipoImpFis == 2 || IdTipoImpFis == 9)
        return RetornoImpFiscal(QStringLiteral("27"), true);
    return stRetorno;
}

bool ContadorCupomFiscalMFD(QString &contador)
{
    // Passes true as the result for the other families, so models without these counters succeed
    // and leave contador unchanged.
    return ExecutaBematech(TOperacaoEcf::ContadoresMFD, "ContadorCupomFiscalMFD",
                           [&] { return ContadorCupomFiscalMFD_Bematech(contador); }, true);
}

bool NumeroOperacoesNaoFiscais(QString &contador)
{
    return ExecutaBematech(TOperacaoEcf::ContadoresMFD, "NumeroOperacoesNaoFiscais",
                           [&] { return NumeroOperacoesNaoFiscais_Bematech(contador); }, true);
}

bool DataHoraGravacaoUsuarioSWBasicoMFAdicional(QString &usuario, QString &swBasico, QString &mfAdicional)
{
    return ExecutaBematech(TOperacaoEcf::ContadoresMFD, "DataHoraGravacaoUsuarioSWBasicoMFAdicional",
                           [&] { return DataHoraGravacaoUsuarioSWBasicoMFAdicional_Bematech(usuario, swBasico, mfAdicional); },
                           true);
}

// Opens the receipt, checks TEF readiness, then reads the receipt number and the CCF counter. An
// empty number (except on model 26) shows "ERRO_ABRE_CUP", cancels the receipt and yields false.
// Model 9 does not open a receipt here and skips the number read.
bool AbreCupom(int &codigo, QString &cnpjCpf, QString &nome, QString &endereco, QString &nrCupom, QString &ccf,
               const QString &, const QString &, const QString &, const QString &, const QString &,
               const QString &argumento12, const QString &tipoTef, bool argumento14)
{
    const TRotaEcf r = Rota(TOperacaoEcf::AbreCupom);
    bool resultado = false;
    if (r.familia == TFamiliaEcf::Bematech) {
        // Model 9 counts as opened without any printer call.
        resultado = IdTipoImpFis == 9 ? true
                                      : AbreCupom_Bematech(codigo, cnpjCpf, nome, endereco, argumento12, tipoTef, argumento14);
    } else if (r.familia != TFamiliaEcf::Nenhuma) {
        SemDriver("AbreCupom", r.familia);
    }
    if (resultado)
        resultado = Estado_Imp_Tef(codigo, tipoTef, argumento14);
    if (resultado && IdTipoImpFis != 9) {
        // Read right after the opening; the query leaves the receipt open.
        NrCupom = Nr_Cupom();
        nrCupom = NrCupom;
        ContadorCupomFiscalMFD(ccf);
    }
    // For model 9, success depends on NrCupom still holding a number from an earlier receipt.
    if (IdTipoImpFis == 9 && resultado && !NrCupom.isEmpty())
        return true;
    if (NrCupom.isEmpty() && IdTipoImpFis != 26) {
        MensagemFiscal(MsgFiscal(QStringLiteral("ERRO_ABRE_CUP")), tpErro);
        resultado = false;
        // Cancela_Cupom takes its number by non-const reference, so a copy is passed.
        QString numero = NrCupom;
        Cancela_Cupom(false, false, numero, true);
    }
    return resultado;
}

bool VendaItem(int &codigo, const QString &referencia, const QString &tipoDesconto, const QString &cdProduto,
               const QString &nmProduto, const QString &cdAliquota, const QString &tipoImposto, double quantidade,
               double preco, double desconto, const QString &unidade, const QString &, const QString &,
               const QString &tipoTef, bool argumento15)
{
    // Fixed routes (model 16) report the item as sold without printer traffic; model 9 registers
    // the item through its own Bematech call with a different argument order.
    const TRotaEcf r = Rota(TOperacaoEcf::VendaItem);
    bool resultado = false;
    if (r.fixo) {
        resultado = true;
    } else if (r.familia == TFamiliaEcf::Bematech) {
        resultado = IdTipoImpFis == 9
                        ? Registra_Item_Bematech(referencia, tipoDesconto, cdProduto, nmProduto, cdAliquota, preco,
                                                 quantidade, desconto)
                        : VendaItem_Bematech(codigo, cdProduto, nmProduto, cdAliquota, tipoDesconto, quantidade, preco,
                                             desconto, unidade, tipoTef, argumento15);
    } else if (r.familia != TFamiliaEcf::Nenhuma) {
        Q_UNUSED(tipoImposto);
        SemDriver("VendaItem", r.familia);
    }
    // Runs whatever the sale's result; Atu_TotGeral's own result is discarded, but it still shows
    // its errors.
    Atu_TotGeral(QStringLiteral("N"));
    return resultado;
}

void CodigoBarra(const QString &numero, const QString &padrao)
{
    ExecutaBematech(TOperacaoEcf::CodigoBarra, "CodigoBarra", [&] { return CodigoBarra_Bematech(numero, padrao); }, false);
}

// Maps the numbered arguments onto the Bematech driver's order; argument 29 is ignored.
bool FechaCupom(int &codigo, QString &nrCupom, bool a3, bool a4, double a5, double a6, double a7, const QString &a8,
                const QString &a9, bool a10, const QString &a11, TClientDataSet *a12, TClientDataSet *a13,
                const QString &a14, const QString &a15, const QString &a16, const QString &a17, const QString &a18,
                const QString &a19, const QString &a20, const QString &a21, const QString &a22, const QString &a23,
                const QString &a24, const QString &a25, const QString &a26, const QString &a27, const QString &a28,
                const QString &, const QString &a30, TClientDataSet *a31, TClientDataSet *a32, TClientDataSet *a33,
                const QString &a34, const QString &a35, double a36, double a37, const QString &a38, QStringList *a39,
                const QString &a40)
{
    const TRotaEcf r = Rota(TOperacaoEcf::FechaCupom);
    bool resultado = false;
    if (r.familia == TFamiliaEcf::Bematech) {
        QString reservado;
        resultado = FechaCupom_Bematech(codigo, a3, a4, a10, a8, a9, a11, a12, a13, a5, a6, a7, reservado, nrCupom, a30,
                                        a14, a15, a16, a17, a18, a19, a21, a22, a20, a23, a34, a31, a32, a33, a35, a36,
                                        a37, a26, a38, a27, a28, a39, a40);
    } else if (r.familia != TFamiliaEcf::Nenhuma) {
        SemDriver("FechaCupom", r.familia);
    }
    // With a24 set to "S", prints the receipt number as a barcode in pattern a25; it uses the
    // global NrCupom, not the nrCupom returned by the driver.
    if (resultado && a24 == QLatin1String("S"))
        CodigoBarra(NrCupom, a25);
    Atu_TotGeral(QStringLiteral("N"));
    return resultado;
}

bool Cancela_Cupom(bool mostraMensagens, bool cancelaCupomAberto, QString &nrCupom, bool flag)
{
    const bool r = ExecutaBematech(TOperacaoEcf::Cancela_Cupom, "Cancela_Cupom",
                                   [&] { return Cancela_Cupom_Bematech(mostraMensagens, cancelaCupomAberto, nrCupom, flag); },
                                   false);
    // Records the grand total after the cancellation, whatever its result.
    Atu_TotGeral(QStringLiteral("N"));
    return r;
}

bool Cancela_Item_Generico(const QString &item, bool mostraErros)
{
    return ExecutaBematech(TOperacaoEcf::Cancela_Item_Generico, "Cancela_Item_Generico",
                           [&] { return Cancela_ItGenerico_Bematech(item, mostraErros); }, false);
}

bool Cancela_Item(const QString &a1, const QString &a2, const QString &a3, const QString &a4, const QString &a5,
                  double v1, double v2, double v3)
{
    return ExecutaBematech(TOperacaoEcf::Cancela_Item, "Cancela_Item",
                           [&] { return Cancela_Item_Bematech(a1, a2, a3, a4, a5, v1, v2, v3); }, false);
}

bool Cancela_Ultimo_Item(const QString &)
{
    return ExecutaBematech(TOperacaoEcf::Cancela_Ultimo_Item, "Cancela_Ultimo_Item",
                           [] { return Cancela_UltimoItem_Bematech(); }, false);
}

bool Cancelamentos(const QString &a1, const QString &a2, const QString &a3, const QString &a4, const QString &a5,
                   const QString &a6, double v7, double v8, double v9, bool mostra, const QString &, const QString &)
{
    // These models cancel by item text. Model 3 routes to Sweda, so the call is only logged and
    // returns false.
    static const QSet<int> genericos = {1, 2, 3, 4, 5, 6, 14, 17, 18, 19, 20, 22, 23, 24, 25, 27};
    if (genericos.contains(IdTipoImpFis))
        return Cancela_Item_Generico(a1, mostra);
    if (IdTipoImpFis == 9)
        return Cancela_Item(a2, a3, a4, a5, a6, v7, v8, v9);
    // Model 26 has no cancellation here and fails after logging; any model not named, such as 7,
    // 15 or 16, returns true without a printer call.
    if (IdTipoImpFis == 26) {
        SemDriver("Cancelamentos", TFamiliaEcf::Argentina);
        return false;
    }
    return true;
}

bool RegistroVenda(TClientDataSet *linhas, const QString &texto)
{
    const bool r = ExecutaBematech(TOperacaoEcf::RegistroVenda, "RegistroVenda",
                                   [&] { return RegistroVenda_Bematech(linhas, texto); }, false);
    // Records the grand total whatever the registration returned.
    Atu_TotGeral(QStringLiteral("N"));
    return r;
}

bool Leitura_X(const QString &texto)
{
    return ExecutaBematech(TOperacaoEcf::Leitura_X, "Leitura_X", [&] { return Leitura_X_Bematech(texto); }, false);
}

bool ImprimeLeituraX()
{
    // Only reports failure to the operator; it neither retries nor cancels.
    if (Leitura_X(QString()))
        return true;
    MensagemFiscal(MsgFiscal(QStringLiteral("ErroComando")), tpErro);
    return false;
}

bool Reducao_Z(const QString &texto)
{
    // The grand total is recorded after the reduction whatever it returned.
    const bool r = ExecutaBematech(TOperacaoEcf::Reducao_Z, "Reducao_Z", [&] { return Reducao_Z_Bematech(texto); }, false);
    Atu_TotGeral(QStringLiteral("N"));
    return r;
}

bool Reducao_Z_Data(const QString &)
{
    // Returns false for every model; model 16 also leaves a log line.
    if (IdTipoImpFis == 16)
        SemDriver("Reducao_Z_Data", TFamiliaEcf::IBM);
    return false;
}

bool DadosUltimaRedZ(QString &dados)
{
    return ExecutaBematech(TOperacaoEcf::DadosUltimaRedZ, "DadosUltimaRedZ",
                           [&] { return DadosUltimaReducaoMFD_Bematech(dados); }, false);
}

bool ExportRedZ(TClientDataSet *tipos, TClientDataSet *&reducaoZ, TClientDataSet *&formPgto, TClientDataSet *&imposto,
                TClientDataSet *&totNFisc)
{
    // Every family answers with its driver's result.
    return ExecutaBematech(TOperacaoEcf::ExportRedZ, "ExportRedZ",
                           [&] { return ExportRedZ_Bematech(tipos, reducaoZ, formPgto, imposto, totNFisc); }, false);
}

QDateTime DataMoviFiscal()
{
    // Today at 00:00 is the answer for fixed routes (model 16), for families without a driver, and
    // when the driver throws.
    const QDateTime hoje(AgoraFiscal().date(), QTime(0, 0));
    try {
        const TRotaEcf r = Rota(TOperacaoEcf::DataMoviFiscal);
        if (r.familia == TFamiliaEcf::Bematech && !r.fixo)
            return DataMov_Bematech();
        if (r.familia != TFamiliaEcf::Nenhuma && !r.fixo)
            SemDriver("DataMoviFiscal", r.familia);
    } catch (...) {
    }
    return hoje;
}

bool Memoria_Fiscal(const QString &tipo, const QString &inicio, const QString &fim, const QString &terceiro,
                    const QString &)
{
    // Every family answers with its driver's result.
    return ExecutaBematech(TOperacaoEcf::Memoria_Fiscal, "Memoria_Fiscal",
                           [&] { return Memoria_Fiscal_Bematech(tipo, inicio, fim, terceiro); }, false);
}

bool Leitura_Totais(bool a, bool b)
{
    return ExecutaBematech(TOperacaoEcf::Leitura_Totais, "Leitura_Totais", [&] { return Leitura_Totais_Bematech(a, b); },
                           false);
}

bool Suprimento(double valor, bool)
{
    const bool r = ExecutaBematech(TOperacaoEcf::Suprimento, "Suprimento", [&] { return Suprimento_Bematech(valor); }, false);
    Atu_TotGeral(QStringLiteral("N"));
    return r;
}

bool Sangria(double valor, TClientDataSet *)
{
    const TRotaEcf r = Rota(TOperacaoEcf::Sangria);
    // Model 26's fixed route counts as success without printer traffic.
    const bool ok = r.fixo ? true
                           : ExecutaBematech(TOperacaoEcf::Sangria, "Sangria", [&] { return Sangria_Bematech(valor); }, false);
    Atu_TotGeral(QStringLiteral("N"));
    return ok;
}

bool IniciaImpressora(const QString &sistema, const QString &, const QString &, const QString &,
                      TClientDataSet *tiposRece, TClientDataSet *aliquotas, bool &pendenteZ, TClientDataSet *&reducaoZ,
                      TClientDataSet *&formPgtoRedZ, TClientDataSet *&impostoRedZ, TClientDataSet *&totNFiscRedZ)
{
    try {
        TdtmCupomFiscal *dm = CriaDtmCupomFiscal();
        stSistema = sistema;
        // The grand-total check runs first, and the identification reads below happen even when it
        // failed, so the MFD dates, version and national code are filled before the function
        // returns false.
        bool resultado = Atu_TotGeral(QStringLiteral("S"));
        DataHoraGravacaoUsuarioSWBasicoMFAdicional(stdataUsuario, stdataSWBasico, stMFAdicional);
        Versao_Software_Basico(stVersaoSoftwareBasico);
        stCodigoNacionalEcf = Codigo_Nacional_ECF();
        if (!resultado)
            return false;
        // Passes stDataAtu without reading the printer, and also sets dtDate, which the day check
        // below uses.
        if (!VerificaData(stDataAtu, false))
            return false;
        if (IdTipoImpFis == 15)
            SemDriver("IniciaImpressora", TFamiliaEcf::ItauTec);
        const QDateTime agora = AgoraFiscal();
        const QDate hoje = agora.date();
        const QDate fiscal = dtDate.date();
        // A movement date of yesterday is still the current day until 02:00.
        const bool passado = (hoje > fiscal && agora.time().hour() >= 2) || hoje.addDays(-1) > fiscal;
        static const QSet<int> zAvisado = {3, 4, 5, 6, 17, 23, 25};
        // Models 3 to 6, 17, 23 and 25 ask only when stRed is "F"; every other model asks as soon
        // as the day has passed.
        if (passado && (!zAvisado.contains(IdTipoImpFis) || stRed == QLatin1String("F"))) {
            if (!MensagemFiscal(MsgFiscal(QStringLiteral("DataFiscalAnterior")), tpInformacao, true)) {
                resultado = false;
            } else {
                // When the operator confirms, the pending Z is flagged and the receipt types,
                // totals and rates are loaded before the reduction data is exported into the four
                // output sets.
                pendenteZ = true;
                CarregaRecebimento(tiposRece);
                CarregaTotalizador(tiposRece);
                CarregaAliquota();
                ExportRedZ(tiposRece, reducaoZ, formPgtoRedZ, impostoRedZ, totNFiscRedZ);
            }
        }
        if (resultado) {
            CarregaAliquota();
            if (aliquotas) {
                if (aliquotas->Active())
                    aliquotas->Close();
                // The rate set is loaded again and its data copied into the caller's set, which is
                // closed first if it is open.
                aliquotas->SetData(dm->cdsAliqImpFis->Data());
            }
        }
        return resultado;
    } catch (const Exception &e) {
        // An error anywhere in the start is shown to the operator and yields false rather than
        // propagating.
        MensagemFiscal(e.Message(), tpErro);
    } catch (const std::exception &e) {
        MensagemFiscal(QString::fromLocal8Bit(e.what()), tpErro);
    }
    return false;
}
