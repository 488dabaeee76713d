// Bematech driver: loading and binding of the libraries, the port, the
// start-of-day reads, the MP-20 command protocol, the analysis of the
// BemaFI32 return codes and status bytes, the start-of-day loads and the
// fiscal operations.
#include "fiscal/drivers/bematech/Gpe00100.h"

#include "common/Gpe00005.h"
#include "fiscal/Gpe00000.h"
#include "platform/Application.h"
#include "platform/ClientDataSet.h"
#include "platform/Exceptions.h"
#include "platform/Formatting.h"
#include "platform/Paths.h"
#include "platform/VendorLibrary.h"
#include "runtime/Consiste.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

// Handle of the library loaded by the last call of StartImpFis_Bematech that found its library.
// StopImpFiscal_Bematech clears the entry pointers but does not touch this handle.
TVendorLibrary *ImpFisDLLHandle = nullptr;
// Text describing the last BemaFI32 call. AnalisaRetorno logs it once and then clears it, so each
// call must set it again just before its analysis, or the line is lost.
QString stImpDebug;
// Last code returned by a BemaFI32 entry, kept for AnalisaRetorno. CodigoBarra_Bematech starts
// from this stored value when no symbology matches.
int inRetorno = 0;
// True while EnviaComando_Bematech is inside a command, held by TOcupado. A nested send, such as
// the cancel that a status check may trigger, sees it and returns false without sending.
bool boComando = false;
// Two-digit slot numbers of the non-fiscal totalizers, filled by CarregaTot_Bematech. They are
// empty until it runs. VerificaTotalizador_Bematech tests IdTotCompCred, and the change voucher in
// FechaCupom_Bematech uses IdTotParcCV.
QString IdTotRelatorio;
QString IdTotParcCV;
QString IdTotParcVCons;
QString IdTotCompCred;
QString IdTotCancCred;
// Raw comma-separated list of service-tax (ISS) rates from the last rate read.
// CarregaAliq_Bematech uses it to mark a rate as kind S.
QString stAliquotaIss;
// Movement date read just before a Z reduction on the Fi32 group, kept as the library returned it.
QString stDataCat;

// Entries of the MP-20 library, bound by Liga through EntradasMp20Ptr and cleared by
// StopImpFiscal_Bematech. Each caller in this file tests its pointer for null before calling.
int (*BemaIniPortaStr)(const char *) = nullptr;
int (*BemaFechaPorta)() = nullptr;
int (*BemaFormataTX)(const char *) = nullptr;
int (*BemaStatus_Mp20FI)(int *, int *, int *, int *) = nullptr;
int (*BemaLe_Variaveis)(char *) = nullptr;
int (*BemaRetorna_ASCII)(char *) = nullptr;

namespace BemaFI32 {
// BemaFI32 entries. The Portuguese names serve the Fi32 group; the Spanish names from
// Bematech_FI_AnulaCupon on serve model 21. All start null and are called through CHAMA, which
// logs and answers 0 while an entry is unbound.
int (*Bematech_FI_AbrePortaSerial)() = nullptr;
int (*Bematech_FI_FechaPortaSerial)() = nullptr;
int (*Bematech_FI_VerificaEstadoImpressora)(int *, int *, int *) = nullptr;
int (*Bematech_FI_RetornoImpressora)(int *, int *, int *) = nullptr;
int (*Bematech_FI_FechaRelatorioGerencial)() = nullptr;
int (*Bematech_FI_LeArquivoRetorno)() = nullptr;
int (*Bematech_FI_DataMovimento)(char *) = nullptr;
int (*Bematech_FI_DataHoraImpressora)(char *, char *) = nullptr;
int (*Bematech_FI_NumeroCaixa)(char *) = nullptr;
int (*Bematech_FI_NumeroSerie)(char *) = nullptr;
int (*Bematech_FI_NumeroSerieMFD)(char *) = nullptr;
int (*Bematech_FI_StatusEstendidoMFD)(int *) = nullptr;
int (*Bematech_FI_ProgramaFormaPagamentoMFD)(const char *, const char *) = nullptr;
int (*Bematech_FI_VerificaTotalizadoresNaoFiscais)(char *) = nullptr;
int (*Bematech_FI_NomeiaTotalizadorNaoSujeitoIcms)(int, const char *) = nullptr;
int (*Bematech_FI_RetornoAliquotas)(char *) = nullptr;
int (*Bematech_FI_VerificaAliquotasIss)(char *) = nullptr;
int (*Bematech_FI_AbreCupom)(const char *) = nullptr;
int (*Bematech_FI_AbreCupomMFD)(const char *, const char *, const char *) = nullptr;
int (*Bematech_FI_NumeroCupom)(char *) = nullptr;
int (*Bematech_FI_VendeItem)() = nullptr;
int (*Bematech_FI_VendeItemDepartamento)(const char *, const char *, const char *, const char *, const char *, const char *, const char *, const char *, const char *) = nullptr;
int (*Bematech_FI_CancelaItemGenerico)(const char *) = nullptr;
int (*Bematech_FI_CancelaCupom)() = nullptr;
int (*Bematech_FI_CancelaItemAnterior)() = nullptr;
int (*Bematech_FI_AcionaGaveta)() = nullptr;
int (*Bematech_FI_IniciaFechamentoCupom)(const char *, const char *, const char *) = nullptr;
int (*Bematech_FI_EfetuaFormaPagamento)(const char *, const char *) = nullptr;
int (*Bematech_FI_TerminaFechamentoCupom)(const char *) = nullptr;
int (*Bematech_FI_RecebimentoNaoFiscal)(const char *, const char *, const char *) = nullptr;
int (*Bematech_FI_ReducaoZ)(const char *, const char *) = nullptr;
int (*Bematech_FI_AbreComprovanteNaoFiscalVinculado)(const char *, const char *, const char *) = nullptr;
int (*Bematech_FI_UsaComprovanteNaoFiscalVinculado)(const char *) = nullptr;
int (*Bematech_FI_FechaComprovanteNaoFiscalVinculado)() = nullptr;
int (*Bematech_FI_LeituraX)() = nullptr;
int (*Bematech_FI_AumentaDescricaoItem)(const char *) = nullptr;
int (*Bematech_FI_VerificaEstadoGaveta)(int *) = nullptr;
int (*Bematech_FI_LeituraXSerial)() = nullptr;
int (*Bematech_FI_DadosUltimaReducao)() = nullptr;
int (*Bematech_FI_DadosUltimaReducaoMFD)(char *) = nullptr;
int (*Bematech_FI_DadosSintegra)() = nullptr;
int (*Bematech_FI_MapaResumo)() = nullptr;
int (*Bematech_FI_RelatorioGerencial)(const char *) = nullptr;
int (*Bematech_FI_Suprimento)(const char *, const char *) = nullptr;
int (*Bematech_FI_Sangria)(const char *) = nullptr;
int (*Bematech_FI_Acrescimos)(char *) = nullptr;
int (*Bematech_FI_ProgramaHorarioVerao)() = nullptr;
int (*Bematech_FI_FlagsFiscais)(int *) = nullptr;
int (*Bematech_FI_LeituraMemoriaFiscalData)(const char *, const char *) = nullptr;
int (*Bematech_FI_LeituraMemoriaFiscalSerialDataMFD)() = nullptr;
int (*Bematech_FI_LeituraMemoriaFiscalReducao)(const char *, const char *) = nullptr;
int (*Bematech_FI_LeituraMemoriaFiscalReducaoMFD)(const char *, const char *, const char *) = nullptr;
int (*Bematech_FI_LeituraMemoriaFiscalSerialReducaoMFD)() = nullptr;
int (*Bematech_FI_DownloadMFD)(const char *, const char *, const char *, const char *, const char *) = nullptr;
int (*Bematech_FI_FormatoDadosMFD)() = nullptr;
int (*Bematech_FI_VerificaFormasPagamento)(char *) = nullptr;
int (*Bematech_FI_InicioFimCOOsMFD)(char *, char *) = nullptr;
int (*Bematech_FI_NumeroCuponsCancelados)(char *) = nullptr;
int (*Bematech_FI_GrandeTotal)(char *) = nullptr;
int (*Bematech_FI_GeraRegistrosCAT52MFDEx)(const char *, const char *, char *) = nullptr;
int (*Bematech_FI_VerificaImpressoraLigada)() = nullptr;
int (*Bematech_FI_AcionaGuilhotinaMFD)(int) = nullptr;
int (*Bematech_FI_CodigoBarrasCODABARMFD)(const char *) = nullptr;
int (*Bematech_FI_CodigoBarrasCODE128MFD)(const char *) = nullptr;
int (*Bematech_FI_CodigoBarrasCODE39MFD)(const char *) = nullptr;
int (*Bematech_FI_CodigoBarrasCODE93MFD)(const char *) = nullptr;
int (*Bematech_FI_CodigoBarrasEAN13MFD)(const char *) = nullptr;
int (*Bematech_FI_CodigoBarrasEAN8MFD)(const char *) = nullptr;
int (*Bematech_FI_CodigoBarrasISBNMFD)(const char *) = nullptr;
int (*Bematech_FI_CodigoBarrasITFMFD)(const char *) = nullptr;
int (*Bematech_FI_CodigoBarrasMSIMFD)(const char *) = nullptr;
int (*Bematech_FI_CodigoBarrasPDF417MFD)(int, int, int, int, const char *) = nullptr;
int (*Bematech_FI_CodigoBarrasPLESSEYMFD)(const char *) = nullptr;
int (*Bematech_FI_CodigoBarrasUPCAMFD)(const char *) = nullptr;
int (*Bematech_FI_CodigoBarrasUPCEMFD)(const char *) = nullptr;
int (*Bematech_FI_IniciaModoTEF)() = nullptr;
int (*Bematech_FI_FinalizaModoTEF)() = nullptr;
int (*Bematech_FI_LeituraMemoriaFiscalDataMFD)(const char *, const char *, const char *) = nullptr;
int (*Bematech_FI_ContadorCupomFiscalMFD)(char *) = nullptr;
int (*Bematech_FI_NumeroSubstituicoesProprietario)(char *) = nullptr;
int (*Bematech_FI_DataHoraGravacaoUsuarioSWBasicoMFAdicional)(char *, char *, char *) = nullptr;
int (*Bematech_FI_NumeroOperacoesNaoFiscais)(char *) = nullptr;
int (*Bematech_FI_NumeroIntervencoes)(char *) = nullptr;
int (*Bematech_FI_NumeroReducoes)(char *) = nullptr;
int (*Bematech_FI_VendaBruta)(char *) = nullptr;
int (*Bematech_FI_Cancelamentos)(char *) = nullptr;
int (*Bematech_FI_VerificaTotalizadoresParciais)(char *) = nullptr;
int (*Bematech_FI_VerificaRecebimentoNaoFiscal)(char *) = nullptr;
int (*Bematech_FI_VerificaRecebimentoNaoFiscalMFD)(char *) = nullptr;
int (*Bematech_FI_Descontos)(char *) = nullptr;
int (*Bematech_FI_ContadorRelatoriosGerenciaisMFD)(char *) = nullptr;
int (*Bematech_FI_ContadorComprovantesCreditoMFD)(char *) = nullptr;
int (*Bematech_FI_MarcaModeloTipoImpressoraMFD)(char *, char *, char *) = nullptr;
int (*Bematech_FI_VersaoFirmwareMFD)(char *) = nullptr;
// Spanish-named entries, bound only for model 21. That model's list also binds five of the
// Portuguese entries above.
int (*Bematech_FI_AnulaCupon)() = nullptr;
int (*Bematech_FI_AbreComprobanteNoFiscalVinculado)(const char *, const char *, const char *) = nullptr;
int (*Bematech_FI_ReduccionZ)(const char *, const char *) = nullptr;
int (*Bematech_FI_LecturaXSerial)() = nullptr;
int (*Bematech_FI_Provision)(const char *, const char *) = nullptr;
int (*Bematech_FI_AbreComprobanteDeVenta)(const char *, const char *) = nullptr;
int (*Bematech_FI_AbrePuertaSerial)() = nullptr;
int (*Bematech_FI_VerificaImpresoraPrendida)() = nullptr;
int (*Bematech_FI_CierraComprobanteNoFiscalVinculado)() = nullptr;
int (*Bematech_FI_CierraInformeGerencial)() = nullptr;
int (*Bematech_FI_RetornoImpresora)(int *, int *, int *) = nullptr;
int (*Bematech_FI_FechaMovimiento)(char *) = nullptr;
int (*Bematech_FI_FechaHoraImpresora)(char *, char *) = nullptr;
int (*Bematech_FI_NumeroCaja)(char *) = nullptr;
int (*Bematech_FI_VerificaTotalizadoresNoFiscales)(char *) = nullptr;
int (*Bematech_FI_RetornoAlicuotas)(char *) = nullptr;
int (*Bematech_FI_CierraPuertaSerial)() = nullptr;
int (*Bematech_FI_VerificaFormasPago)(char *) = nullptr;
int (*Bematech_FI_VendeArticuloDepartamento)(const char *, const char *, const char *, const char *, const char *, const char *, const char *, const char *, const char *) = nullptr;
int (*Bematech_FI_LecturaX)() = nullptr;
int (*Bematech_FI_DatosUltimaReduccion)() = nullptr;
int (*Bematech_FI_VerificaAlicuotasIss)(char *) = nullptr;
int (*Bematech_FI_LecturaMemoriaFiscalFecha)(const char *, const char *) = nullptr;
int (*Bematech_FI_LecturaMemoriaFiscalReduccion)(const char *, const char *) = nullptr;
int (*Bematech_FI_InformeGerencial)(const char *) = nullptr;
int (*Bematech_FI_AnulaArticuloGenerico)(const char *) = nullptr;
int (*Bematech_FI_RecibimientoNoFiscal)(const char *, const char *, const char *) = nullptr;
int (*Bematech_FI_AccionaGaveta)() = nullptr;
int (*Bematech_FI_VerificaEstadoImpresora)(int *, int *, int *) = nullptr;
int (*Bematech_FI_NumeroCupon)(char *) = nullptr;
int (*Bematech_FI_IniciaCierreCupon)(const char *, const char *, const char *) = nullptr;
int (*Bematech_FI_EfectuaFormaPago)(const char *, const char *) = nullptr;
int (*Bematech_FI_FinalizarCierreCupon)(const char *) = nullptr;
int (*Bematech_FI_ImprimeComprobanteNoFiscalVinculado)(const char *) = nullptr;
int (*Bematech_FI_AnulaArticuloAnterior)() = nullptr;
int (*Bematech_FI_FlagsFiscales)(int *) = nullptr;
int (*Bematech_FI_ProgramaHorarioDeVerano)() = nullptr;
int (*Bematech_FI_GranTotal)(char *) = nullptr;
} // namespace BemaFI32

namespace Bema {

// Models 1, 2 and 9 speak the framed command protocol through Mp20fi32.dll.
bool Mp20() { return IdTipoImpFis == 1 || IdTipoImpFis == 2 || IdTipoImpFis == 9; }
// Models 14, 18, 19, 20 and 27 use BemaFI32.dll with the Portuguese entries. The set is built
// once, on the first call.
bool Fi32() { static const QSet<int> s = {14, 18, 19, 20, 27}; return s.contains(IdTipoImpFis); }
// Model 21 uses BemaFI32.dll with the Spanish entries.
bool Espanhol() { return IdTipoImpFis == 21; }
// Any model on BemaFI32.dll. A model outside this group and the MP-20 group makes most operations
// answer true or false without touching a library.
bool BemaFI() { return Fi32() || Espanhol(); }

// Log line for an entry called before the library was bound; no error dialog is shown.
void NaoLigada(const char *entrada)
{
    ImpFisDebug(QStringLiteral("ERRO!!! %1: entrada da biblioteca nao ligada (impressora nao iniciada)")
                    .arg(QLatin1String(entrada)));
}

// Text made of n spaces.
QString Brancos(int n) { return QString(n, QLatin1Char(' ')); }

// Calls a library entry when bound; otherwise logs and answers 0, the code
// of a printer that did not respond.
template <typename... P, typename... A> int Chama(int (*f)(P...), const char *nome, A... a)
{
    // An unbound entry is never called. The 0 returned in its place is the code that
    // AnalisaRetorno maps to ErroComunicacao, so it fails like a printer that did not answer.
    if (!f) {
        NaoLigada(nome);
        return 0;
    }
    // Arguments are passed through as given; the compiler converts them to the entry's parameter
    // types.
    return f(a...);
}


// Reads the text a library wrote into a buffer: up to the first NUL, or the whole buffer when
// there is none, decoded as Latin-1. For example, a buffer of six blanks plus NUL that the library
// left untouched reads as six spaces, not as empty text.
QString LeBuffer(const QByteArray &buffer)
{
    const int fim = buffer.indexOf('\0');
    return QString::fromLatin1(fim < 0 ? buffer : buffer.left(fim));
}

// Shows a fiscal message of the given kind through MensagemFiscal.
void Mostra(const QString &texto, int tipo)
{
    MensagemFiscal(texto, tipo);
}

} // namespace Bema

// Turns the entry's identifier into its log name, so an unbound CHAMA(Bematech_FI_LeituraX) logs
// that exact name. __VA_OPT__ drops the comma for entries that take no arguments.
#define CHAMA(f, ...) Bema::Chama(f, #f __VA_OPT__(, ) __VA_ARGS__)

using namespace Bema;

namespace {

// Optional replacement loader set by SetCarregaBibliotecaBematech. It is empty by default. It is a
// function-local static, so it exists before the first start, whatever the order of static
// initialisation.
std::function<TVendorLibrary *(const QString &)> &Carregador()
{
    static std::function<TVendorLibrary *(const QString &)> f;
    return f;
}

// Uses the replacement when one is set, else the platform loader. Either may answer null, which
// StartImpFis_Bematech reports as a missing library.
TVendorLibrary *CarregaBiblioteca(const QString &nome)
{
    if (Carregador())
        return Carregador()(nome);
    return TVendorLibrary::Load(nome);
}

// One library entry: its exported name and the address of the function pointer to fill.
struct TEntrada
{
    const char *nome;
    void **ponteiro;
};

// The six MP-20 entries and their pointers, in the order EntradasMp20 reports them. The first
// name, IniPortaStr, is how Liga tells the MP-20 list from a BemaFI32 one.
const QList<TEntrada> &EntradasMp20Ptr()
{
    static const QList<TEntrada> l = {
        {"IniPortaStr", reinterpret_cast<void **>(&BemaIniPortaStr)},
        {"FechaPorta", reinterpret_cast<void **>(&BemaFechaPorta)},
        {"FormataTX", reinterpret_cast<void **>(&BemaFormataTX)},
        {"Status_Mp20FI", reinterpret_cast<void **>(&BemaStatus_Mp20FI)},
        {"Le_Variaveis", reinterpret_cast<void **>(&BemaLe_Variaveis)},
        {"Retorna_ASCII", reinterpret_cast<void **>(&BemaRetorna_ASCII)},
    };
    return l;
}

// Maps the name of every BemaFI32 entry, in both languages, to its pointer; the map is built once.
// Liga fills pointers by name. StopImpFiscal_Bematech walks all the values, so it clears the
// Spanish and Portuguese entries together.
const QHash<QString, void **> &PonteirosFI()
{
    static const QHash<QString, void **> h = [] {
        QHash<QString, void **> m;
        for (const TEntrada &e : std::initializer_list<TEntrada>{
    {"Bematech_FI_AbrePortaSerial", reinterpret_cast<void **>(&Bematech_FI_AbrePortaSerial)},
    {"Bematech_FI_FechaPortaSerial", reinterpret_cast<void **>(&Bematech_FI_FechaPortaSerial)},
    {"Bematech_FI_VerificaEstadoImpressora", reinterpret_cast<void **>(&Bematech_FI_VerificaEstadoImpressora)},
    {"Bematech_FI_RetornoImpressora", reinterpret_cast<void **>(&Bematech_FI_RetornoImpressora)},
    {"Bematech_FI_FechaRelatorioGerencial", reinterpret_cast<void **>(&Bematech_FI_FechaRelatorioGerencial)},
    {"Bematech_FI_LeArquivoRetorno", reinterpret_cast<void **>(&Bematech_FI_LeArquivoRetorno)},
    {"Bematech_FI_DataMovimento", reinterpret_cast<void **>(&Bematech_FI_DataMovimento)},
    {"Bematech_FI_DataHoraImpressora", reinterpret_cast<void **>(&Bematech_FI_DataHoraImpressora)},
    {"Bematech_FI_NumeroCaixa", reinterpret_cast<void **>(&Bematech_FI_NumeroCaixa)},
    {"Bematech_FI_NumeroSerie", reinterpret_cast<void **>(&Bematech_FI_NumeroSerie)},
    {"Bematech_FI_NumeroSerieMFD", reinterpret_cast<void **>(&Bematech_FI_NumeroSerieMFD)},
    {"Bematech_FI_StatusEstendidoMFD", reinterpret_cast<void **>(&Bematech_FI_StatusEstendidoMFD)},
    {"Bematech_FI_ProgramaFormaPagamentoMFD", reinterpret_cast<void **>(&Bematech_FI_ProgramaFormaPagamentoMFD)},
    {"Bematech_FI_VerificaTotalizadoresNaoFiscais", reinterpret_cast<void **>(&Bematech_FI_VerificaTotalizadoresNaoFiscais)},
    {"Bematech_FI_NomeiaTotalizadorNaoSujeitoIcms", reinterpret_cast<void **>(&Bematech_FI_NomeiaTotalizadorNaoSujeitoIcms)},
    {"Bematech_FI_RetornoAliquotas", reinterpret_cast<void **>(&Bematech_FI_RetornoAliquotas)},
    {"Bematech_FI_VerificaAliquotasIss", reinterpret_cast<void **>(&Bematech_FI_VerificaAliquotasIss)},
    {"Bematech_FI_AbreCupom", reinterpret_cast<void **>(&Bematech_FI_AbreCupom)},
    {"Bematech_FI_AbreCupomMFD", reinterpret_cast<void **>(&Bematech_FI_AbreCupomMFD)},
    {"Bematech_FI_NumeroCupom", reinterpret_cast<void **>(&Bematech_FI_NumeroCupom)},
    {"Bematech_FI_VendeItem", reinterpret_cast<void **>(&Bematech_FI_VendeItem)},
    {"Bematech_FI_VendeItemDepartamento", reinterpret_cast<void **>(&Bematech_FI_VendeItemDepartamento)},
    {"Bematech_FI_CancelaItemGenerico", reinterpret_cast<void **>(&Bematech_FI_CancelaItemGenerico)},
    {"Bematech_FI_CancelaCupom", reinterpret_cast<void **>(&Bematech_FI_CancelaCupom)},
    {"Bematech_FI_CancelaItemAnterior", reinterpret_cast<void **>(&Bematech_FI_CancelaItemAnterior)},
    {"Bematech_FI_AcionaGaveta", reinterpret_cast<void **>(&Bematech_FI_AcionaGaveta)},
    {"Bematech_FI_IniciaFechamentoCupom", reinterpret_cast<void **>(&Bematech_FI_IniciaFechamentoCupom)},
    {"Bematech_FI_EfetuaFormaPagamento", reinterpret_cast<void **>(&Bematech_FI_EfetuaFormaPagamento)},
    {"Bematech_FI_TerminaFechamentoCupom", reinterpret_cast<void **>(&Bematech_FI_TerminaFechamentoCupom)},
    {"Bematech_FI_RecebimentoNaoFiscal", reinterpret_cast<void **>(&Bematech_FI_RecebimentoNaoFiscal)},
    {"Bematech_FI_ReducaoZ", reinterpret_cast<void **>(&Bematech_FI_ReducaoZ)},
    {"Bematech_FI_AbreComprovanteNaoFiscalVinculado", reinterpret_cast<void **>(&Bematech_FI_AbreComprovanteNaoFiscalVinculado)},
    {"Bematech_FI_UsaComprovanteNaoFiscalVinculado", reinterpret_cast<void **>(&Bematech_FI_UsaComprovanteNaoFiscalVinculado)},
    {"Bematech_FI_FechaComprovanteNaoFiscalVinculado", reinterpret_cast<void **>(&Bematech_FI_FechaComprovanteNaoFiscalVinculado)},
    {"Bematech_FI_LeituraX", reinterpret_cast<void **>(&Bematech_FI_LeituraX)},
    {"Bematech_FI_AumentaDescricaoItem", reinterpret_cast<void **>(&Bematech_FI_AumentaDescricaoItem)},
    {"Bematech_FI_VerificaEstadoGaveta", reinterpret_cast<void **>(&Bematech_FI_VerificaEstadoGaveta)},
    {"Bematech_FI_LeituraXSerial", reinterpret_cast<void **>(&Bematech_FI_LeituraXSerial)},
    {"Bematech_FI_DadosUltimaReducao", reinterpret_cast<void **>(&Bematech_FI_DadosUltimaReducao)},
    {"Bematech_FI_DadosUltimaReducaoMFD", reinterpret_cast<void **>(&Bematech_FI_DadosUltimaReducaoMFD)},
    {"Bematech_FI_DadosSintegra", reinterpret_cast<void **>(&Bematech_FI_DadosSintegra)},
    {"Bematech_FI_MapaResumo", reinterpret_cast<void **>(&Bematech_FI_MapaResumo)},
    {"Bematech_FI_RelatorioGerencial", reinterpret_cast<void **>(&Bematech_FI_RelatorioGerencial)},
    {"Bematech_FI_Suprimento", reinterpret_cast<void **>(&Bematech_FI_Suprimento)},
    {"Bematech_FI_Sangria", reinterpret_cast<void **>(&Bematech_FI_Sangria)},
    {"Bematech_FI_Acrescimos", reinterpret_cast<void **>(&Bematech_FI_Acrescimos)},
    {"Bematech_FI_ProgramaHorarioVerao", reinterpret_cast<void **>(&Bematech_FI_ProgramaHorarioVerao)},
    {"Bematech_FI_FlagsFiscais", reinterpret_cast<void **>(&Bematech_FI_FlagsFiscais)},
    {"Bematech_FI_LeituraMemoriaFiscalData", reinterpret_cast<void **>(&Bematech_FI_LeituraMemoriaFiscalData)},
    {"Bematech_FI_LeituraMemoriaFiscalSerialDataMFD", reinterpret_cast<void **>(&Bematech_FI_LeituraMemoriaFiscalSerialDataMFD)},
    {"Bematech_FI_LeituraMemoriaFiscalReducao", reinterpret_cast<void **>(&Bematech_FI_LeituraMemoriaFiscalReducao)},
    {"Bematech_FI_LeituraMemoriaFiscalReducaoMFD", reinterpret_cast<void **>(&Bematech_FI_LeituraMemoriaFiscalReducaoMFD)},
    {"Bematech_FI_LeituraMemoriaFiscalSerialReducaoMFD", reinterpret_cast<void **>(&Bematech_FI_LeituraMemoriaFiscalSerialReducaoMFD)},
    {"Bematech_FI_DownloadMFD", reinterpret_cast<void **>(&Bematech_FI_DownloadMFD)},
    {"Bematech_FI_FormatoDadosMFD", reinterpret_cast<void **>(&Bematech_FI_FormatoDadosMFD)},
    {"Bematech_FI_VerificaFormasPagamento", reinterpret_cast<void **>(&Bematech_FI_VerificaFormasPagamento)},
    {"Bematech_FI_InicioFimCOOsMFD", reinterpret_cast<void **>(&Bematech_FI_InicioFimCOOsMFD)},
    {"Bematech_FI_NumeroCuponsCancelados", reinterpret_cast<void **>(&Bematech_FI_NumeroCuponsCancelados)},
    {"Bematech_FI_GrandeTotal", reinterpret_cast<void **>(&Bematech_FI_GrandeTotal)},
    {"Bematech_FI_GeraRegistrosCAT52MFDEx", reinterpret_cast<void **>(&Bematech_FI_GeraRegistrosCAT52MFDEx)},
    {"Bematech_FI_VerificaImpressoraLigada", reinterpret_cast<void **>(&Bematech_FI_VerificaImpressoraLigada)},
    {"Bematech_FI_AcionaGuilhotinaMFD", reinterpret_cast<void **>(&Bematech_FI_AcionaGuilhotinaMFD)},
    {"Bematech_FI_CodigoBarrasCODABARMFD", reinterpret_cast<void **>(&Bematech_FI_CodigoBarrasCODABARMFD)},
    {"Bematech_FI_CodigoBarrasCODE128MFD", reinterpret_cast<void **>(&Bematech_FI_CodigoBarrasCODE128MFD)},
    {"Bematech_FI_CodigoBarrasCODE39MFD", reinterpret_cast<void **>(&Bematech_FI_CodigoBarrasCODE39MFD)},
    {"Bematech_FI_CodigoBarrasCODE93MFD", reinterpret_cast<void **>(&Bematech_FI_CodigoBarrasCODE93MFD)},
    {"Bematech_FI_CodigoBarrasEAN13MFD", reinterpret_cast<void **>(&Bematech_FI_CodigoBarrasEAN13MFD)},
    {"Bematech_FI_CodigoBarrasEAN8MFD", reinterpret_cast<void **>(&Bematech_FI_CodigoBarrasEAN8MFD)},
    {"Bematech_FI_CodigoBarrasISBNMFD", reinterpret_cast<void **>(&Bematech_FI_CodigoBarrasISBNMFD)},
    {"Bematech_FI_CodigoBarrasITFMFD", reinterpret_cast<void **>(&Bematech_FI_CodigoBarrasITFMFD)},
    {"Bematech_FI_CodigoBarrasMSIMFD", reinterpret_cast<void **>(&Bematech_FI_CodigoBarrasMSIMFD)},
    {"Bematech_FI_CodigoBarrasPDF417MFD", reinterpret_cast<void **>(&Bematech_FI_CodigoBarrasPDF417MFD)},
    {"Bematech_FI_CodigoBarrasPLESSEYMFD", reinterpret_cast<void **>(&Bematech_FI_CodigoBarrasPLESSEYMFD)},
    {"Bematech_FI_CodigoBarrasUPCAMFD", reinterpret_cast<void **>(&Bematech_FI_CodigoBarrasUPCAMFD)},
    {"Bematech_FI_CodigoBarrasUPCEMFD", reinterpret_cast<void **>(&Bematech_FI_CodigoBarrasUPCEMFD)},
    {"Bematech_FI_IniciaModoTEF", reinterpret_cast<void **>(&Bematech_FI_IniciaModoTEF)},
    {"Bematech_FI_FinalizaModoTEF", reinterpret_cast<void **>(&Bematech_FI_FinalizaModoTEF)},
    {"Bematech_FI_LeituraMemoriaFiscalDataMFD", reinterpret_cast<void **>(&Bematech_FI_LeituraMemoriaFiscalDataMFD)},
    {"Bematech_FI_ContadorCupomFiscalMFD", reinterpret_cast<void **>(&Bematech_FI_ContadorCupomFiscalMFD)},
    {"Bematech_FI_NumeroSubstituicoesProprietario", reinterpret_cast<void **>(&Bematech_FI_NumeroSubstituicoesProprietario)},
    {"Bematech_FI_DataHoraGravacaoUsuarioSWBasicoMFAdicional", reinterpret_cast<void **>(&Bematech_FI_DataHoraGravacaoUsuarioSWBasicoMFAdicional)},
    {"Bematech_FI_NumeroOperacoesNaoFiscais", reinterpret_cast<void **>(&Bematech_FI_NumeroOperacoesNaoFiscais)},
    {"Bematech_FI_NumeroIntervencoes", reinterpret_cast<void **>(&Bematech_FI_NumeroIntervencoes)},
    {"Bematech_FI_NumeroReducoes", reinterpret_cast<void **>(&Bematech_FI_NumeroReducoes)},
    {"Bematech_FI_VendaBruta", reinterpret_cast<void **>(&Bematech_FI_VendaBruta)},
    {"Bematech_FI_Cancelamentos", reinterpret_cast<void **>(&Bematech_FI_Cancelamentos)},
    {"Bematech_FI_VerificaTotalizadoresParciais", reinterpret_cast<void **>(&Bematech_FI_VerificaTotalizadoresParciais)},
    {"Bematech_FI_VerificaRecebimentoNaoFiscal", reinterpret_cast<void **>(&Bematech_FI_VerificaRecebimentoNaoFiscal)},
    {"Bematech_FI_VerificaRecebimentoNaoFiscalMFD", reinterpret_cast<void **>(&Bematech_FI_VerificaRecebimentoNaoFiscalMFD)},
    {"Bematech_FI_Descontos", reinterpret_cast<void **>(&Bematech_FI_Descontos)},
    {"Bematech_FI_ContadorRelatoriosGerenciaisMFD", reinterpret_cast<void **>(&Bematech_FI_ContadorRelatoriosGerenciaisMFD)},
    {"Bematech_FI_ContadorComprovantesCreditoMFD", reinterpret_cast<void **>(&Bematech_FI_ContadorComprovantesCreditoMFD)},
    {"Bematech_FI_MarcaModeloTipoImpressoraMFD", reinterpret_cast<void **>(&Bematech_FI_MarcaModeloTipoImpressoraMFD)},
    {"Bematech_FI_VersaoFirmwareMFD", reinterpret_cast<void **>(&Bematech_FI_VersaoFirmwareMFD)},
    {"Bematech_FI_AnulaCupon", reinterpret_cast<void **>(&Bematech_FI_AnulaCupon)},
    {"Bematech_FI_AbreComprobanteNoFiscalVinculado", reinterpret_cast<void **>(&Bematech_FI_AbreComprobanteNoFiscalVinculado)},
    {"Bematech_FI_ReduccionZ", reinterpret_cast<void **>(&Bematech_FI_ReduccionZ)},
    {"Bematech_FI_LecturaXSerial", reinterpret_cast<void **>(&Bematech_FI_LecturaXSerial)},
    {"Bematech_FI_Provision", reinterpret_cast<void **>(&Bematech_FI_Provision)},
    {"Bematech_FI_AbreComprobanteDeVenta", reinterpret_cast<void **>(&Bematech_FI_AbreComprobanteDeVenta)},
    {"Bematech_FI_AbrePuertaSerial", reinterpret_cast<void **>(&Bematech_FI_AbrePuertaSerial)},
    {"Bematech_FI_VerificaImpresoraPrendida", reinterpret_cast<void **>(&Bematech_FI_VerificaImpresoraPrendida)},
    {"Bematech_FI_CierraComprobanteNoFiscalVinculado", reinterpret_cast<void **>(&Bematech_FI_CierraComprobanteNoFiscalVinculado)},
    {"Bematech_FI_CierraInformeGerencial", reinterpret_cast<void **>(&Bematech_FI_CierraInformeGerencial)},
    {"Bematech_FI_RetornoImpresora", reinterpret_cast<void **>(&Bematech_FI_RetornoImpresora)},
    {"Bematech_FI_FechaMovimiento", reinterpret_cast<void **>(&Bematech_FI_FechaMovimiento)},
    {"Bematech_FI_FechaHoraImpresora", reinterpret_cast<void **>(&Bematech_FI_FechaHoraImpresora)},
    {"Bematech_FI_NumeroCaja", reinterpret_cast<void **>(&Bematech_FI_NumeroCaja)},
    {"Bematech_FI_VerificaTotalizadoresNoFiscales", reinterpret_cast<void **>(&Bematech_FI_VerificaTotalizadoresNoFiscales)},
    {"Bematech_FI_RetornoAlicuotas", reinterpret_cast<void **>(&Bematech_FI_RetornoAlicuotas)},
    {"Bematech_FI_CierraPuertaSerial", reinterpret_cast<void **>(&Bematech_FI_CierraPuertaSerial)},
    {"Bematech_FI_VerificaFormasPago", reinterpret_cast<void **>(&Bematech_FI_VerificaFormasPago)},
    {"Bematech_FI_VendeArticuloDepartamento", reinterpret_cast<void **>(&Bematech_FI_VendeArticuloDepartamento)},
    {"Bematech_FI_LecturaX", reinterpret_cast<void **>(&Bematech_FI_LecturaX)},
    {"Bematech_FI_DatosUltimaReduccion", reinterpret_cast<void **>(&Bematech_FI_DatosUltimaReduccion)},
    {"Bematech_FI_VerificaAlicuotasIss", reinterpret_cast<void **>(&Bematech_FI_VerificaAlicuotasIss)},
    {"Bematech_FI_LecturaMemoriaFiscalFecha", reinterpret_cast<void **>(&Bematech_FI_LecturaMemoriaFiscalFecha)},
    {"Bematech_FI_LecturaMemoriaFiscalReduccion", reinterpret_cast<void **>(&Bematech_FI_LecturaMemoriaFiscalReduccion)},
    {"Bematech_FI_InformeGerencial", reinterpret_cast<void **>(&Bematech_FI_InformeGerencial)},
    {"Bematech_FI_AnulaArticuloGenerico", reinterpret_cast<void **>(&Bematech_FI_AnulaArticuloGenerico)},
    {"Bematech_FI_RecibimientoNoFiscal", reinterpret_cast<void **>(&Bematech_FI_RecibimientoNoFiscal)},
    {"Bematech_FI_AccionaGaveta", reinterpret_cast<void **>(&Bematech_FI_AccionaGaveta)},
    {"Bematech_FI_VerificaEstadoImpresora", reinterpret_cast<void **>(&Bematech_FI_VerificaEstadoImpresora)},
    {"Bematech_FI_NumeroCupon", reinterpret_cast<void **>(&Bematech_FI_NumeroCupon)},
    {"Bematech_FI_IniciaCierreCupon", reinterpret_cast<void **>(&Bematech_FI_IniciaCierreCupon)},
    {"Bematech_FI_EfectuaFormaPago", reinterpret_cast<void **>(&Bematech_FI_EfectuaFormaPago)},
    {"Bematech_FI_FinalizarCierreCupon", reinterpret_cast<void **>(&Bematech_FI_FinalizarCierreCupon)},
    {"Bematech_FI_ImprimeComprobanteNoFiscalVinculado", reinterpret_cast<void **>(&Bematech_FI_ImprimeComprobanteNoFiscalVinculado)},
    {"Bematech_FI_AnulaArticuloAnterior", reinterpret_cast<void **>(&Bematech_FI_AnulaArticuloAnterior)},
    {"Bematech_FI_FlagsFiscales", reinterpret_cast<void **>(&Bematech_FI_FlagsFiscales)},
    {"Bematech_FI_ProgramaHorarioDeVerano", reinterpret_cast<void **>(&Bematech_FI_ProgramaHorarioDeVerano)},
    {"Bematech_FI_GranTotal", reinterpret_cast<void **>(&Bematech_FI_GranTotal)},
             })
            m.insert(QString::fromLatin1(e.nome), e.ponteiro);
        return m;
    }();
    return h;
}

// Resolves the names in order and stops at the first one the library lacks, logging the library's
// file name and the entry. Pointers bound before that point stay set, which is why
// StartImpFis_Bematech clears them on failure. Returns true only when every name resolved.
bool Liga(TVendorLibrary *lib, const QStringList &nomes)
{
    for (const QString &nome : nomes) {
        void *f = lib->Resolve(nome.toLatin1().constData());
        if (!f) {
            ImpFisDebug(QStringLiteral("ERRO!!! Entrada nao encontrada na biblioteca %1: %2")
                            .arg(lib->WindowsName(), nome));
            return false;
        }
        // A list whose first name is IniPortaStr is the MP-20 list, and its names fill the six
        // MP-20 pointers. Any other name is looked up in the BemaFI32 map, so each name in
        // EntradasBemaFI32 and EntradasBemaFI32Espanhol must also be a key there.
        if (nomes.first() == QLatin1String("IniPortaStr")) {
            for (const TEntrada &e : EntradasMp20Ptr())
                if (nome == QLatin1String(e.nome))
                    *e.ponteiro = f;
        } else {
            *PonteirosFI().value(nome) = f;
        }
    }
    return true;
}

// Longest wait, in milliseconds, for the MP-20 printer to drop its busy bit after a command.
// Default 15000; SetLimiteEsperaComandoMs changes it for later commands.
int g_limiteEsperaMs = 15000;

} // namespace

// Replaces the loader used by later starts; passing an empty function brings back the platform
// loader. A start already done keeps the library it loaded.
void SetCarregaBibliotecaBematech(std::function<TVendorLibrary *(const QString &)> carrega)
{
    Carregador() = std::move(carrega);
}

int LimiteEsperaComandoMs() { return g_limiteEsperaMs; }
void SetLimiteEsperaComandoMs(int ms) { g_limiteEsperaMs = ms; }

// Names of the MP-20 entries, taken from EntradasMp20Ptr so that the bind list and the pointer
// table cannot drift apart.
const QStringList &EntradasMp20()
{
    static const QStringList l = [] {
        QStringList r;
        for (const TEntrada &e : EntradasMp20Ptr())
            r << QString::fromLatin1(e.nome);
        return r;
    }();
    return l;
}

// Entries bound for the Fi32 group. Every one must resolve or the start fails. A name added here
// therefore needs the entry in the installed library and a key in PonteirosFI.
const QStringList &EntradasBemaFI32()
{
    static const QStringList l = {
    QStringLiteral("Bematech_FI_AbrePortaSerial"),
    QStringLiteral("Bematech_FI_FechaPortaSerial"),
    QStringLiteral("Bematech_FI_VerificaEstadoImpressora"),
    QStringLiteral("Bematech_FI_RetornoImpressora"),
    QStringLiteral("Bematech_FI_FechaRelatorioGerencial"),
    QStringLiteral("Bematech_FI_LeArquivoRetorno"),
    QStringLiteral("Bematech_FI_DataMovimento"),
    QStringLiteral("Bematech_FI_DataHoraImpressora"),
    QStringLiteral("Bematech_FI_NumeroCaixa"),
    QStringLiteral("Bematech_FI_NumeroSerie"),
    QStringLiteral("Bematech_FI_NumeroSerieMFD"),
    QStringLiteral("Bematech_FI_StatusEstendidoMFD"),
    QStringLiteral("Bematech_FI_ProgramaFormaPagamentoMFD"),
    QStringLiteral("Bematech_FI_VerificaTotalizadoresNaoFiscais"),
    QStringLiteral("Bematech_FI_NomeiaTotalizadorNaoSujeitoIcms"),
    QStringLiteral("Bematech_FI_RetornoAliquotas"),
    QStringLiteral("Bematech_FI_VerificaAliquotasIss"),
    QStringLiteral("Bematech_FI_AbreCupom"),
    QStringLiteral("Bematech_FI_AbreCupomMFD"),
    QStringLiteral("Bematech_FI_NumeroCupom"),
    QStringLiteral("Bematech_FI_VendeItem"),
    QStringLiteral("Bematech_FI_VendeItemDepartamento"),
    QStringLiteral("Bematech_FI_CancelaItemGenerico"),
    QStringLiteral("Bematech_FI_CancelaCupom"),
    QStringLiteral("Bematech_FI_CancelaItemAnterior"),
    QStringLiteral("Bematech_FI_AcionaGaveta"),
    QStringLiteral("Bematech_FI_IniciaFechamentoCupom"),
    QStringLiteral("Bematech_FI_EfetuaFormaPagamento"),
    QStringLiteral("Bematech_FI_TerminaFechamentoCupom"),
    QStringLiteral("Bematech_FI_RecebimentoNaoFiscal"),
    QStringLiteral("Bematech_FI_ReducaoZ"),
    QStringLiteral("Bematech_FI_AbreComprovanteNaoFiscalVinculado"),
    QStringLiteral("Bematech_FI_UsaComprovanteNaoFiscalVinculado"),
    QStringLiteral("Bematech_FI_FechaComprovanteNaoFiscalVinculado"),
    QStringLiteral("Bematech_FI_LeituraX"),
    QStringLiteral("Bematech_FI_AumentaDescricaoItem"),
    QStringLiteral("Bematech_FI_VerificaEstadoGaveta"),
    QStringLiteral("Bematech_FI_LeituraXSerial"),
    QStringLiteral("Bematech_FI_DadosUltimaReducao"),
    QStringLiteral("Bematech_FI_DadosUltimaReducaoMFD"),
    QStringLiteral("Bematech_FI_DadosSintegra"),
    QStringLiteral("Bematech_FI_MapaResumo"),
    QStringLiteral("Bematech_FI_RelatorioGerencial"),
    QStringLiteral("Bematech_FI_Suprimento"),
    QStringLiteral("Bematech_FI_Sangria"),
    QStringLiteral("Bematech_FI_Acrescimos"),
    QStringLiteral("Bematech_FI_ProgramaHorarioVerao"),
    QStringLiteral("Bematech_FI_FlagsFiscais"),
    QStringLiteral("Bematech_FI_LeituraMemoriaFiscalData"),
    QStringLiteral("Bematech_FI_LeituraMemoriaFiscalSerialDataMFD"),
    QStringLiteral("Bematech_FI_LeituraMemoriaFiscalReducao"),
    QStringLiteral("Bematech_FI_LeituraMemoriaFiscalReducaoMFD"),
    QStringLiteral("Bematech_FI_LeituraMemoriaFiscalSerialReducaoMFD"),
    QStringLiteral("Bematech_FI_DownloadMFD"),
    QStringLiteral("Bematech_FI_FormatoDadosMFD"),
    QStringLiteral("Bematech_FI_VerificaFormasPagamento"),
    QStringLiteral("Bematech_FI_InicioFimCOOsMFD"),
    QStringLiteral("Bematech_FI_NumeroCuponsCancelados"),
    QStringLiteral("Bematech_FI_GrandeTotal"),
    QStringLiteral("Bematech_FI_GeraRegistrosCAT52MFDEx"),
    QStringLiteral("Bematech_FI_VerificaImpressoraLigada"),
    QStringLiteral("Bematech_FI_AcionaGuilhotinaMFD"),
    QStringLiteral("Bematech_FI_CodigoBarrasCODABARMFD"),
    QStringLiteral("Bematech_FI_CodigoBarrasCODE128MFD"),
    QStringLiteral("Bematech_FI_CodigoBarrasCODE39MFD"),
    QStringLiteral("Bematech_FI_CodigoBarrasCODE93MFD"),
    QStringLiteral("Bematech_FI_CodigoBarrasEAN13MFD"),
    QStringLiteral("Bematech_FI_CodigoBarrasEAN8MFD"),
    QStringLiteral("Bematech_FI_CodigoBarrasISBNMFD"),
    QStringLiteral("Bematech_FI_CodigoBarrasITFMFD"),
    QStringLiteral("Bematech_FI_CodigoBarrasMSIMFD"),
    QStringLiteral("Bematech_FI_CodigoBarrasPDF417MFD"),
    QStringLiteral("Bematech_FI_CodigoBarrasPLESSEYMFD"),
    QStringLiteral("Bematech_FI_CodigoBarrasUPCAMFD"),
    QStringLiteral("Bematech_FI_CodigoBarrasUPCEMFD"),
    QStringLiteral("Bematech_FI_IniciaModoTEF"),
    QStringLiteral("Bematech_FI_FinalizaModoTEF"),
    QStringLiteral("Bematech_FI_LeituraMemoriaFiscalDataMFD"),
    QStringLiteral("Bematech_FI_ContadorCupomFiscalMFD"),
    QStringLiteral("Bematech_FI_NumeroSubstituicoesProprietario"),
    QStringLiteral("Bematech_FI_DataHoraGravacaoUsuarioSWBasicoMFAdicional"),
    QStringLiteral("Bematech_FI_NumeroOperacoesNaoFiscais"),
    QStringLiteral("Bematech_FI_NumeroIntervencoes"),
    QStringLiteral("Bematech_FI_NumeroReducoes"),
    QStringLiteral("Bematech_FI_VendaBruta"),
    QStringLiteral("Bematech_FI_Cancelamentos"),
    QStringLiteral("Bematech_FI_VerificaTotalizadoresParciais"),
    QStringLiteral("Bematech_FI_VerificaRecebimentoNaoFiscal"),
    QStringLiteral("Bematech_FI_VerificaRecebimentoNaoFiscalMFD"),
    QStringLiteral("Bematech_FI_Descontos"),
    QStringLiteral("Bematech_FI_ContadorRelatoriosGerenciaisMFD"),
    QStringLiteral("Bematech_FI_ContadorComprovantesCreditoMFD"),
    QStringLiteral("Bematech_FI_MarcaModeloTipoImpressoraMFD"),
    QStringLiteral("Bematech_FI_VersaoFirmwareMFD"),
    };
    return l;
}

// Model 21's list: the Spanish entries plus five Portuguese ones that this driver also calls for
// that model (serial number, payment-form programming, drawer state, totalizer naming and
// withdrawal).
const QStringList &EntradasBemaFI32Espanhol()
{
    static const QStringList l = {
    QStringLiteral("Bematech_FI_AnulaCupon"),
    QStringLiteral("Bematech_FI_AbreComprobanteNoFiscalVinculado"),
    QStringLiteral("Bematech_FI_ReduccionZ"),
    QStringLiteral("Bematech_FI_LecturaXSerial"),
    QStringLiteral("Bematech_FI_Provision"),
    QStringLiteral("Bematech_FI_AbreComprobanteDeVenta"),
    QStringLiteral("Bematech_FI_AbrePuertaSerial"),
    QStringLiteral("Bematech_FI_VerificaImpresoraPrendida"),
    QStringLiteral("Bematech_FI_CierraComprobanteNoFiscalVinculado"),
    QStringLiteral("Bematech_FI_CierraInformeGerencial"),
    QStringLiteral("Bematech_FI_RetornoImpresora"),
    QStringLiteral("Bematech_FI_FechaMovimiento"),
    QStringLiteral("Bematech_FI_FechaHoraImpresora"),
    QStringLiteral("Bematech_FI_NumeroCaja"),
    QStringLiteral("Bematech_FI_VerificaTotalizadoresNoFiscales"),
    QStringLiteral("Bematech_FI_RetornoAlicuotas"),
    QStringLiteral("Bematech_FI_CierraPuertaSerial"),
    QStringLiteral("Bematech_FI_VerificaFormasPago"),
    QStringLiteral("Bematech_FI_VendeArticuloDepartamento"),
    QStringLiteral("Bematech_FI_LecturaX"),
    QStringLiteral("Bematech_FI_DatosUltimaReduccion"),
    QStringLiteral("Bematech_FI_VerificaAlicuotasIss"),
    QStringLiteral("Bematech_FI_LecturaMemoriaFiscalFecha"),
    QStringLiteral("Bematech_FI_LecturaMemoriaFiscalReduccion"),
    QStringLiteral("Bematech_FI_InformeGerencial"),
    QStringLiteral("Bematech_FI_AnulaArticuloGenerico"),
    QStringLiteral("Bematech_FI_RecibimientoNoFiscal"),
    QStringLiteral("Bematech_FI_AccionaGaveta"),
    QStringLiteral("Bematech_FI_VerificaEstadoImpresora"),
    QStringLiteral("Bematech_FI_NumeroCupon"),
    QStringLiteral("Bematech_FI_IniciaCierreCupon"),
    QStringLiteral("Bematech_FI_EfectuaFormaPago"),
    QStringLiteral("Bematech_FI_FinalizarCierreCupon"),
    QStringLiteral("Bematech_FI_ImprimeComprobanteNoFiscalVinculado"),
    QStringLiteral("Bematech_FI_AnulaArticuloAnterior"),
    QStringLiteral("Bematech_FI_FlagsFiscales"),
    QStringLiteral("Bematech_FI_ProgramaHorarioDeVerano"),
    QStringLiteral("Bematech_FI_GranTotal"),
    QStringLiteral("Bematech_FI_NumeroSerieMFD"),
    QStringLiteral("Bematech_FI_ProgramaFormaPagamentoMFD"),
    QStringLiteral("Bematech_FI_VerificaEstadoGaveta"),
    QStringLiteral("Bematech_FI_NomeiaTotalizadorNaoSujeitoIcms"),
    QStringLiteral("Bematech_FI_Sangria"),
    };
    return l;
}

// --- start and stop ------------------------------------------------------------

bool StartImpFis_Bematech(const QString &porta)
{
    QString biblioteca;
    QStringList entradas;
    // Picks the library file and its entry list by model group. Models outside both groups need no
    // library, so the start reports success and leaves boImpFiscalOK as it was.
    if (Mp20()) {
        biblioteca = QStringLiteral("Mp20fi32.dll");
        entradas = EntradasMp20();
    } else if (BemaFI()) {
        biblioteca = QStringLiteral("BemaFI32.dll");
        entradas = Espanhol() ? EntradasBemaFI32Espanhol() : EntradasBemaFI32();
    } else {
        return true;
    }
    // One handle per library file: a start for another family loads its own.
    TVendorLibrary *lib = CarregaBiblioteca(biblioteca);
    // A missing library is only logged. boImpFiscalOK is not changed and no dialog is shown.
    if (!lib) {
        ImpFisDebug(QStringLiteral("ERRO!!! Biblioteca nao encontrada: ") + biblioteca);
        return false;
    }
    // The handle is stored before binding, so it is recorded even when a later step fails.
    ImpFisDLLHandle = lib;
    // A partial bind leaves some pointers set. Clearing them all means no entry of a half-bound
    // library can be called later.
    if (!Liga(lib, entradas)) {
        StopImpFiscal_Bematech();
        return false;
    }
    // Only a port that opens and passes the start-of-day checks in AbrePorta_Bematech marks the
    // printer usable.
    if (AbrePorta_Bematech(porta)) {
        boImpFiscalOK = true;
        return true;
    }
    // The port is closed before the pointers are cleared, because closing needs the close entry
    // still bound.
    FechaPorta_Bematech();
    ImpFisDebug(QStringLiteral("Descarregando DLL Impressora Fiscal"));
    StopImpFiscal_Bematech();
    return false;
}

// Clears only the pointers of the current model's group. The library handle is kept, and a model
// outside both groups clears nothing.
void StopImpFiscal_Bematech()
{
    if (Mp20()) {
        for (const TEntrada &e : EntradasMp20Ptr())
            *e.ponteiro = nullptr;
    } else if (BemaFI()) {
        for (void **p : PonteirosFI())
            *p = nullptr;
    }
}

// The MP-20 close succeeds on 0, while the BemaFI32 closes succeed on 1. Any other model reports
// false.
bool FechaPorta_Bematech()
{
    if (Mp20()) {
        if (!BemaFechaPorta) {
            NaoLigada("FechaPorta");
            return false;
        }
        return BemaFechaPorta() == 0;
    }
    if (Fi32())
        return CHAMA(Bematech_FI_FechaPortaSerial) == 1;
    if (Espanhol())
        return CHAMA(Bematech_FI_CierraPuertaSerial) == 1;
    return false;
}

bool AbrePorta_Bematech(const QString &porta)
{
    CriaDtmCupomFiscal();
    if (Mp20()) {
        // On the MP-20 library a port opener result of 0 means failure. An unbound opener is
        // logged and treated the same way.
        const int r = BemaIniPortaStr ? BemaIniPortaStr(porta.toLatin1().constData()) : (NaoLigada("IniPortaStr"), 0);
        if (r == 0) {
            ImpFisDebug(QStringLiteral("ERRO!!! Abrindo porta ") + porta);
            MensagemFiscal(MsgFiscal(QStringLiteral("ErroPorta")), tpErro);
            return false;
        }
        // The first command's failure returns false with the port still open; StartImpFis_Bematech
        // then closes it.
        if (!EnviaComando_Bematech(QStringLiteral("19"), {}, -1, true))
            return false;
        // Checks the status with messages and with an open receipt cancelled. Because this runs
        // outside a command, boComando is false and the cancel command of CancelaCupomAberto is
        // really sent.
        const bool ok = ImpressoraOK(true, true, false);
        if (IdTipoImpFis == 9)
            CancRegistroVenda_Bematech();
        // These two commands go without messages and their results are ignored. The answer of the
        // open rests only on the status read above.
        EnviaComando_Bematech(QStringLiteral("12"), {}, -1, false);
        EnviaComando_Bematech(QStringLiteral("21"), {}, -1, false);
        return ok;
    }
    if (!BemaFI())
        return true;
    // Opens the BemaFI32 port through the entry of the model's language and keeps the code and the
    // debug text for the analysis below.
    inRetorno = Espanhol() ? CHAMA(Bematech_FI_AbrePuertaSerial) : CHAMA(Bematech_FI_AbrePortaSerial);
    stImpDebug = Espanhol() ? QStringLiteral("Bematech_FI_AbrePuertaSerial") : QStringLiteral("Bematech_FI_AbrePortaSerial");
    const int codigo = inRetorno;
    // A failed analysis, or a code of 0 or -5, ends the open with the port-error message.
    if (!AnalisaRetorno(codigo, true, false, false) || codigo == -5 || codigo == 0) {
        ImpFisDebug(QStringLiteral("ERRO!!! Abrindo porta ") + stPorta);
        MensagemFiscal(MsgFiscal(QStringLiteral("ErroPorta")), tpErro);
        return false;
    }
    QString dataHora;
    // The open stops here when VerificaData fails; any message comes from that function, not from
    // this one.
    if (!VerificaData(dataHora, true))
        return false;
    // Only -6 counts as switched off; every other code of this check lets the open go on.
    const int ligada = Espanhol() ? CHAMA(Bematech_FI_VerificaImpresoraPrendida) : CHAMA(Bematech_FI_VerificaImpressoraLigada);
    if (ligada == -6) {
        ImpFisDebug(QStringLiteral("ERRO!!! ") + MsgFiscal(QStringLiteral("ImpDeslig")));
        MensagemFiscal(MsgFiscal(QStringLiteral("ImpDeslig")), tpErro);
        return false;
    }
    // Closes any non-fiscal voucher and management report left open, ignoring the results, so the
    // status read next reflects the receipt alone.
    if (Espanhol()) {
        CHAMA(Bematech_FI_CierraComprobanteNoFiscalVinculado);
        CHAMA(Bematech_FI_CierraInformeGerencial);
    } else {
        CHAMA(Bematech_FI_FechaComprovanteNaoFiscalVinculado);
        CHAMA(Bematech_FI_FechaRelatorioGerencial);
    }
    int ack = 0, st1 = 0, st2 = 0;
    if (Espanhol())
        CHAMA(Bematech_FI_RetornoImpresora, &ack, &st1, &st2);
    else
        CHAMA(Bematech_FI_RetornoImpressora, &ack, &st1, &st2);
    // ST1 exactly 2 (only the receipt-open bit set) cancels that receipt and then calls
    // Atu_TotGeral with "N". Any other combination of bits is left to later checks.
    if (st1 == 2) {
        if (Espanhol())
            CHAMA(Bematech_FI_AnulaCupon);
        else
            CHAMA(Bematech_FI_CancelaCupom);
        Atu_TotGeral(QStringLiteral("N"));
    }
    return true;
}

// System folder with one trailing slash appended when it is missing.
QString DiretorioSistema()
{
    QString d = SystemFolder();
    if (!d.endsWith('/'))
        d += '/';
    return d;
}

namespace {

// Checks the key "Impressora" of the library's configuration file. False
// when the value was wrong: the file is corrected and the program ends.
bool VerificaBemafiIni()
{
    const QString arquivo = MapPath(DiretorioSistema() + QStringLiteral("Bemafi32.ini"));
    QFile f(arquivo);
    // A missing or unreadable file is not an error: the check passes and the start goes on.
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return true;
    const QByteArray bruto = f.readAll();
    f.close();
    // Remembers whether the file uses CRLF so the rewrite keeps the same line ending.
    const bool crlf = bruto.contains("\r\n");
    QStringList linhas = QString::fromLatin1(bruto).split(QRegularExpression(QStringLiteral("\r?\n")));
    int linhaChave = -1;
    QString valor;
    // Takes the first line whose key, the text before the first '=' trimmed, is Impressora in any
    // letter case. Its value is trimmed.
    for (int i = 0; i < linhas.size(); ++i) {
        const int igual = linhas[i].indexOf('=');
        if (igual > 0 && linhas[i].left(igual).trimmed().compare(QLatin1String("Impressora"), Qt::CaseInsensitive) == 0) {
            linhaChave = i;
            valor = linhas[i].mid(igual + 1).trimmed();
            break;
        }
    }
    QString certo;
    // Model 20 expects 0 and the other BemaFI32 models expect 1. Only a value equal to the
    // opposite digit is corrected, so a missing key or any other value passes. For example, model
    // 20 with Impressora=1 is rewritten to 0.
    if (IdTipoImpFis == 20 && valor == QLatin1String("1"))
        certo = QStringLiteral("0");
    else if (IdTipoImpFis != 20 && BemaFI() && valor == QLatin1String("0"))
        certo = QStringLiteral("1");
    if (certo.isEmpty())
        return true;
    MensagemFiscal(MsgFiscal(QStringLiteral("Bemafi_Imp")), tpInformacao);
    // Keeps everything up to and including the '=' and replaces the rest, so "Impressora = 1"
    // becomes "Impressora =0".
    linhas[linhaChave] = linhas[linhaChave].left(linhas[linhaChave].indexOf('=') + 1) + certo;
    // Written beside and swapped in: a cut mid-write must not leave the
    // library without its configuration.
    QSaveFile novo(arquivo);
    if (!novo.open(QIODevice::WriteOnly)
        || novo.write(linhas.join(crlf ? QStringLiteral("\r\n") : QStringLiteral("\n")).toLatin1()) < 0
        || !novo.commit()) {
        // A failed write is only logged. The program is still ended and false is still returned.
        ImpFisDebug(QStringLiteral("ERRO!!! Nao foi possivel gravar ") + arquivo);
    }
    // The library reads the file only when loaded: the program must restart.
    if (TApplication *app = Application())
        app->Terminate();
    return false;
}

// Sends command 35 with the variable number, then reads the answer under the key "35" plus that
// number, trimmed. The buffer is read even when the send failed.
QString LeVariavel(const QString &variavel)
{
    EnviaComando_Bematech(QStringLiteral("35"), {variavel}, 0, false);
    return RetornoImpFiscal_Bematech(QStringLiteral("35") + variavel, true).trimmed();
}

} // namespace

// With lerDatas false, the dates already in stData and stDataAtu are kept and only tested for
// emptiness. ECF and the serial number are read every time.
bool IniciaImp_Bematech(bool lerDatas)
{
    // A corrected configuration ends the start, since the library must be loaded again to read it.
    if (!VerificaBemafiIni()) {
        ImpFisDebug(QStringLiteral("Bemafi32.ini corrigido; programa encerrado"));
        return false;
    }
    if (Mp20()) {
        // MP-20 reads variables 27, 23, 14 and 00 into stData, stDataAtu, ECF and SerieECF. An
        // empty value for any of the first three fails the start; the serial number may be empty.
        if (lerDatas)
            stData = LeVariavel(QStringLiteral("27"));
        if (EmptyString(stData))
            return false;
        if (lerDatas)
            stDataAtu = LeVariavel(QStringLiteral("23"));
        if (EmptyString(stDataAtu))
            return false;
        ECF = LeVariavel(QStringLiteral("14"));
        if (EmptyString(ECF))
            return false;
        SerieECF = LeVariavel(QStringLiteral("00"));
        return true;
    }
    if (!BemaFI())
        return true;
    if (!Espanhol()) {
        // The Fi32 group leaves TEF mode first. The result is analysed without messages and never
        // fails the start.
        inRetorno = CHAMA(Bematech_FI_FinalizaModoTEF);
        stImpDebug = QStringLiteral("Bematech_FI_FinalizaModoTEF");
        AnalisaRetorno(inRetorno, false, false, false);
    }
    if (lerDatas) {
        // Six blanks and a NUL. The library writes the date in place, and LeBuffer reads it back
        // up to the NUL.
        QByteArray data(6, ' ');
        data.append('\0');
        inRetorno = Espanhol() ? CHAMA(Bematech_FI_FechaMovimiento, data.data()) : CHAMA(Bematech_FI_DataMovimento, data.data());
        stData = LeBuffer(data);
        stImpDebug = QStringLiteral("Bematech_FI_DataMovimento\r\nRetorno da Impressora : ") + stData;
        AnalisaRetorno(inRetorno, false, false, false);
        // An all-zero movement date is replaced by today's date as ddMMyy, so a printer with no
        // movement yet still starts.
        if (stData == QLatin1String("000000"))
            stData = QDate::currentDate().toString(QStringLiteral("ddMMyy"));
    }
    if (EmptyString(stData))
        return false;
    if (lerDatas) {
        QByteArray data(6, ' '), hora(6, ' ');
        data.append('\0');
        hora.append('\0');
        inRetorno = Espanhol() ? CHAMA(Bematech_FI_FechaHoraImpresora, data.data(), hora.data())
                               : CHAMA(Bematech_FI_DataHoraImpressora, data.data(), hora.data());
        // stDataAtu holds the date followed by the time, twelve characters when both are filled.
        stDataAtu = LeBuffer(data) + LeBuffer(hora);
        stImpDebug = QStringLiteral("Bematech_FI_DataHoraImpressora\r\nRetorno da Impressora : ") + stDataAtu;
        AnalisaRetorno(inRetorno, false, false, false);
    }
    if (EmptyString(stDataAtu))
        return false;
    QByteArray caixa(4, ' ');
    caixa.append('\0');
    inRetorno = Espanhol() ? CHAMA(Bematech_FI_NumeroCaja, caixa.data()) : CHAMA(Bematech_FI_NumeroCaixa, caixa.data());
    ECF = LeBuffer(caixa);
    stImpDebug = QStringLiteral("Bematech_FI_NumeroCaixa\r\nRetorno da Impressora : ") + ECF;
    AnalisaRetorno(inRetorno, false, false, false);
    if (EmptyString(ECF))
        return false;
    // Model 20 reads a 15-character serial through the older entry; the others read 20 characters
    // through the MFD entry. The serial's analysis is logged but does not change the result.
    const int tam = IdTipoImpFis == 20 ? 15 : 20;
    QByteArray serie(tam, ' ');
    serie.append('\0');
    inRetorno = IdTipoImpFis == 20 ? CHAMA(Bematech_FI_NumeroSerie, serie.data())
                                   : CHAMA(Bematech_FI_NumeroSerieMFD, serie.data());
    SerieECF = LeBuffer(serie);
    stImpDebug = (IdTipoImpFis == 20 ? QStringLiteral("Bematech_FI_NumeroSerie") : QStringLiteral("Bematech_FI_NumeroSerieMFD"))
                 + QStringLiteral("\r\nRetorno da Impressora : ") + SerieECF;
    AnalisaRetorno(inRetorno, false, false, false);
    return true;
}

namespace {

// Escape character that opens and closes every MP-20 frame.
const QChar kEsc(27);

// Frame ESC|19|ESC, sent before each MP-20 status read.
QString ComandoStatus() { return QString(kEsc) + QStringLiteral("|19|") + kEsc; }

// ret starts at 1, the value the checks treat as a failed read. An unbound status entry therefore
// reads as failed, and the bytes read as 0.
struct TStatus
{
    int ret = 1, ack = 0, st1 = 0, st2 = 0;
};

// Reads ret, ACK, ST1 and ST2 through the MP-20 library. When the entry is unbound, returns the
// failed default.
TStatus LeStatusMp20()
{
    TStatus s;
    if (!BemaStatus_Mp20FI) {
        NaoLigada("Status_Mp20FI");
        return s;
    }
    BemaStatus_Mp20FI(&s.ret, &s.ack, &s.st1, &s.st2);
    return s;
}

// Sends a frame as Latin-1 text. Answers -1 when unbound, otherwise the library's code;
// EnviaComando_Bematech takes 0 as sent.
int Transmite(const QString &frame)
{
    if (!BemaFormataTX) {
        NaoLigada("FormataTX");
        return -1;
    }
    return BemaFormataTX(frame.toLatin1().constData());
}

// Status bytes of the BemaFI32 family; the returned code is the read's own.
int LeStatusFI(int &ack, int &st1, int &st2)
{
    ack = st1 = st2 = 0;
    return Espanhol() ? CHAMA(Bematech_FI_RetornoImpresora, &ack, &st1, &st2)
                      : CHAMA(Bematech_FI_RetornoImpressora, &ack, &st1, &st2);
}

// Only the Fi32 group binds the entry that ends TEF mode; model 21's list lacks it.
void FimModoTef()
{
    if (Fi32())
        CHAMA(Bematech_FI_FinalizaModoTEF);
}

// Dialogs of the status check and the analysis: information kind, and the
// library's TEF mode ended first so the operator can read the printer.
void Informa(const QString &texto)
{
    FimModoTef();
    MensagemFiscal(texto, tpInformacao);
}

// Paper out on the MP-20 family: the operator changes the paper and goes on,
// or gives up, which fails the operation.
bool EsperaPapel()
{
    ImpFisDebug(QStringLiteral("ERRO!!! ") + MsgFiscal(QStringLiteral("FimPapel")));
    return MensagemFiscal(MsgFiscal(QStringLiteral("FimPapel_Continua")), tpErro, true);
}

// One status bit: which byte it lives in (1 for ST1, 2 for ST2), its value, its message key, and
// whether a set bit fails the check.
struct TBit
{
    int byte;
    int valor;
    const char *chave;
    bool falha;
};

// Ordered from ST1 bit 128 down to ST2 bit 1. ExaminaBits depends on this order, because it
// subtracts each value it finds and tests lower bits on the remainder. PoucoPapel and CupomAberto
// are warnings and never fail the check.
const TBit kBits[] = {
    {1, 128, "FimPapel", true},       {1, 64, "PoucoPapel", false},    {1, 32, "ErroRelogio", true},
    {1, 16, "ImpErro", true},         {1, 8, "SyntaxErro", true},      {1, 4, "ComandoErro", true},
    {1, 2, "CupomAberto", false},     {1, 1, "ParamErro", true},       {2, 128, "TipoParamErro", true},
    {2, 64, "MemLotada", true},       {2, 32, "MemRAMErro", true},     {2, 16, "AliqNProg", true},
    {2, 8, "AliqLotada", true},       {2, 4, "CancNPermitido", true},  {2, 2, "CGCIENProg", true},
    {2, 1, "ComandoNExec", true},
};

void CancelaCupomAberto()
{
    if (Mp20()) {
        // Refused while a command is being sent: a receipt open during a sale
        // stays open; only a check made outside a command cancels it.
        EnviaComando_Bematech(QStringLiteral("14"), {}, -1, false);
        return;
    }
    inRetorno = Espanhol() ? CHAMA(Bematech_FI_AnulaCupon) : CHAMA(Bematech_FI_CancelaCupom);
    stImpDebug = Espanhol() ? QStringLiteral("Bematech_FI_AnulaCupon") : QStringLiteral("Bematech_FI_CancelaCupom");
    AnalisaRetorno(inRetorno, false, false, false);
}

// Examines ST1 and ST2 from the highest bit down. `logaSempre`: every set bit
// is logged (return analysis); otherwise only with messages (status check).
bool ExaminaBits(int st1, int st2, bool mostra, bool cancela, bool poucoPapel, bool logaSempre)
{
    bool ok = true;
    // Slot 0 is unused, so TBit.byte indexes the array directly.
    int bytes[3] = {0, st1, st2};
    for (const TBit &b : kBits) {
        int &v = bytes[b.byte];
        // Bits are taken from the highest down, so v >= valor means this bit is set. For example,
        // ST1 = 130 yields FimPapel (130-128 leaves 2) and then CupomAberto (2-2 leaves 0).
        if (v < b.valor)
            continue;
        v -= b.valor;
        const QString texto = MsgFiscal(QString::fromLatin1(b.chave));
        if (b.byte == 1 && b.valor == 128 && Mp20() && mostra) {
            // Wait for paper, reading the status again; the remaining bits are
            // those of the last read.
            TStatus s{0, 0, 128, 0};
            while (s.st1 >= 128) {
                if (!EsperaPapel())
                    return false;
                Transmite(ComandoStatus());
                s = LeStatusMp20();
                if (s.ret == 1)
                    return false;
            }
            // The rest of ST1 is examined from the fresh read. The check still fails, because
            // paper ran out during it.
            bytes[1] = s.st1;
            ok = false;
            continue;
        }
        // Low paper never fails the check. It is shown only when both mostra and poucoPapel are
        // set, and logged then or whenever logaSempre is set.
        if (b.byte == 1 && b.valor == 64) {
            if (logaSempre || (mostra && poucoPapel))
                ImpFisDebug(QStringLiteral("ERRO!!! ") + texto);
            if (mostra && poucoPapel)
                Informa(texto);
            continue;
        }
        // An open receipt is always logged and never fails the check. It is cancelled only when
        // the caller asks for that.
        if (b.byte == 1 && b.valor == 2) {
            ImpFisDebug(QStringLiteral("ERRO!!! ") + texto);
            if (cancela)
                CancelaCupomAberto();
            continue;
        }
        // Any other bit is logged and shown according to the flags, and fails the check only when
        // marked as a failure.
        if (logaSempre || mostra)
            ImpFisDebug(QStringLiteral("ERRO!!! ") + texto);
        if (mostra)
            Informa(texto);
        if (b.falha)
            ok = false;
    }
    return ok;
}

struct TCodigo
{
    int codigo;
    const char *chave;
};

// Library return codes with their message keys. Each listed code fails the analysis and shows its
// message. A code that is not listed and not 0 is judged by the status alone.
const TCodigo kCodigos[] = {
    {0, "ErroComunicacao"}, {-1, "ErroExecucao"}, {-2, "ParamInvalido"}, {-3, "AliqNProg"},
    {-4, "ErroArqIni"},     {-5, "ErroPorta"},    {-6, "ImpDeslig"},     {-7, "BancoNCad"},
    {-8, "ErroGravacao"},   {-18, "ErroAbrirArq"}, {-19, "ParamErro"},   {-20, "TransCanc"},
    {-21, "TransAprov"},    {-22, "ImpNConcl"},   {-23, "OperNConcl"},   {-24, "FormPgtoNProg"},
    {-25, "TotNFisNProg"},  {-26, "TransEfet"},   {-28, "InfNImpre"},
};

// Sets boComando for the scope of one command and clears it on every way out, including the early
// returns inside EnviaComando_Bematech.
struct TOcupado
{
    TOcupado() { boComando = true; }
    ~TOcupado() { boComando = false; }
};

} // namespace

// Builds ESC|codigo|p0|...|pultimo|ESC from parameters 0 through ultimo. An ultimo of -1 sends no
// parameters, and one beyond the list stops at its end. For example, "35" with {"23"} and 0 gives
// ESC|35|23|ESC.
QString MontaComando_Bematech(const QString &codigo, const QStringList &parametros, int ultimo)
{
    QString frame = QString(kEsc) + '|' + codigo;
    for (int i = 0; i <= ultimo && i < parametros.size(); ++i)
        frame += '|' + parametros[i];
    return frame + '|' + kEsc;
}

// Sends one MP-20 command and judges the printer's status afterwards. Returns false without
// sending while another command is in progress. The trailing bool is ignored.
bool EnviaComando_Bematech(const QString &codigo, const QStringList &parametros, int ultimo, bool mostraErros, bool)
{
    CriaDtmCupomFiscal();
    if (boComando)
        return false;
    TOcupado ocupado;
    // A status read comes before every command. With messages on, paper out is waited out before
    // the frame is sent.
    Transmite(ComandoStatus());
    TStatus s = LeStatusMp20();
    if (mostraErros) {
        while (s.ret != 1 && s.st1 >= 128) {
            if (!EsperaPapel())
                return false;
            Transmite(ComandoStatus());
            s = LeStatusMp20();
        }
    }
    const QString frame = MontaComando_Bematech(codigo, parametros, ultimo);
    ImpFisDebug(QStringLiteral("Comando : ") + frame);
    // Transmite answers 0 for a frame that was sent.
    const bool enviado = Transmite(frame) == 0;
    if (enviado) {
        // The printer holds ST2 bit 64 while it is busy; give it a bounded time.
        QElapsedTimer relogio;
        relogio.start();
        s = LeStatusMp20();
        // The wait also ends on a failed read (ret 1); ImpressoraOK then decides the result.
        while (s.ret != 1 && (s.st2 & 64)) {
            if (relogio.elapsed() >= LimiteEsperaComandoMs()) {
                ImpFisDebug(QStringLiteral("ERRO!!! ") + MsgFiscal(QStringLiteral("ErroComando")));
                if (mostraErros)
                    MensagemFiscal(MsgFiscal(QStringLiteral("ErroComando")), tpErro);
                return false;
            }
            // Polls every 50 ms while processing messages, and sends the status frame again before
            // each read.
            WaitProcessingMessages(50);
            Transmite(ComandoStatus());
            s = LeStatusMp20();
        }
    } else if (mostraErros) {
        // An unsent frame fails here only when messages are on. Without messages, the status check
        // below decides.
        ImpFisDebug(QStringLiteral("ERRO!!! Comando : ") + frame);
        // The command error is shown only when the status itself looks fine, so a status problem
        // is not reported twice.
        if (ImpressoraOK(true, false, false))
            MensagemFiscal(MsgFiscal(QStringLiteral("ErroComando")), tpErro);
        return false;
    }
    // Low paper is announced only after command 00 on models 1 and 2, or after 80|52 on model 9.
    const bool poucoPapel = (codigo == QLatin1String("00") && (IdTipoImpFis == 1 || IdTipoImpFis == 2))
                            || (codigo == QLatin1String("80|52") && IdTipoImpFis == 9);
    // Command 14 is never allowed to cancel an open receipt through this check.
    return ImpressoraOK(mostraErros, codigo != QLatin1String("14"), poucoPapel);
}

// Reads the MP-20 library's answer buffer of 3000 blanks. For keys 3529 and 23 only the first two
// characters are kept, untrimmed; CarregaAliq_Bematech reads those of 3529 as a 16-bit word. Other
// keys read up to the NUL, trimmed when apara is set.
QString RetornoImpFiscal_Bematech(const QString &codigo, bool apara)
{
    QByteArray buffer(3000, ' ');
    buffer.append('\0');
    if (BemaLe_Variaveis)
        BemaLe_Variaveis(buffer.data());
    else
        NaoLigada("Le_Variaveis");
    QString r;
    if (codigo == QLatin1String("3529") || codigo == QLatin1String("23"))
        r = QString::fromLatin1(buffer.left(2));
    else
        r = apara ? LeBuffer(buffer).trimmed() : LeBuffer(buffer);
    ImpFisDebug(QStringLiteral("Retorno da Impressora ") + r);
    return r;
}

// Judges the printer's status for the current family. A failed MP-20 read (ret 1) or an ACK of 21
// fails at once; otherwise the status bits decide. Models outside both families pass.
bool ImpressoraOK(bool mostraMensagens, bool cancelaCupomAberto, bool avisaPoucoPapel)
{
    int ack = 0, st1 = 0, st2 = 0;
    if (Mp20()) {
        CriaDtmCupomFiscal();
        const TStatus s = LeStatusMp20();
        if (s.ret == 1) {
            ImpFisDebug(QStringLiteral("ERRO!!! Ret recebido"));
            if (mostraMensagens)
                MensagemFiscal(MsgFiscal(QStringLiteral("ImpErro")), tpInformacao);
            return false;
        }
        ack = s.ack;
        st1 = s.st1;
        st2 = s.st2;
    } else if (BemaFI()) {
        // The BemaFI32 read's own code is not checked here; only the bytes are judged.
        LeStatusFI(ack, st1, st2);
    } else {
        return true;
    }
    // 21 is the ASCII NAK byte, which fails the check whatever the status bits say.
    if (ack == 21) {
        ImpFisDebug(QStringLiteral("ERRO!!! NAK recebido"));
        if (mostraMensagens)
            Informa(MsgFiscal(QStringLiteral("ImpErro")));
        return false;
    }
    // Set bits are logged only when messages are shown, unlike in AnalisaRetorno.
    return ExaminaBits(st1, st2, mostraMensagens, cancelaCupomAberto, avisaPoucoPapel, false);
}

// Judges one BemaFI32 call. It logs the pending stImpDebug, fails on 0 or on a listed code, then
// reads the status and fails on a failed read, a NAK or a failing bit. For example, code 1 with
// ST1 = 64 passes with only a log line, while code -6 fails with ImpDeslig.
bool AnalisaRetorno(int codigo, bool mostraMensagens, bool cancelaCupomAberto, bool avisaPoucoPapel)
{
    if (!stImpDebug.isEmpty())
        ImpFisDebug(stImpDebug);
    stImpDebug.clear();
    // Any nonzero code starts as success. Codes not in the table, such as 1, pass on to the
    // status.
    bool resultado = codigo != 0;
    for (const TCodigo &c : kCodigos) {
        if (c.codigo != codigo)
            continue;
        const QString texto = MsgFiscal(QString::fromLatin1(c.chave));
        ImpFisDebug(QStringLiteral("ERRO!!! ") + texto);
        if (mostraMensagens)
            Informa(texto);
        resultado = false;
    }
    int ack = 0, st1 = 0, st2 = 0;
    // The status read must itself return 1; the 0 of an unbound entry fails here.
    if (LeStatusFI(ack, st1, st2) != 1) {
        ImpFisDebug(QStringLiteral("ERRO!!! Ret recebido"));
        if (mostraMensagens)
            Informa(MsgFiscal(QStringLiteral("ImpErro")));
        return false;
    }
    if (ack == 21) {
        ImpFisDebug(QStringLiteral("ERRO!!! NAK recebido"));
        if (mostraMensagens)
            Informa(MsgFiscal(QStringLiteral("ImpErro")));
        return false;
    }
    if (!ExaminaBits(st1, st2, mostraMensagens, cancelaCupomAberto, avisaPoucoPapel, true))
        resultado = false;
    return resultado;
}

// Reads an amount with two implied decimals: all ',' and '.' are removed, then the local decimal
// separator goes before the last two digits. "12345" gives 123.45 and "1.234,56" gives 1234.56.
// Text StrToFloat cannot read raises, which BuscaTotGer_Bematech catches.
double GetValue(const QString &texto)
{
    QString t = texto.trimmed();
    t.remove(QLatin1Char(',')).remove(QLatin1Char('.'));
    if (t.size() >= 2)
        t.insert(t.size() - 2, FormatSettings.DecimalSeparator);
    return StrToFloat(t);
}

// --- queries the frame and the façade need --------------------------------------

bool Estado_Imp_Bematech(bool mostraErros, bool)
{
    // MP-20 checks through a status command. The second bool is ignored.
    if (Mp20())
        return EnviaComando_Bematech(QStringLiteral("19"), {}, -1, mostraErros);
    if (!BemaFI())
        return false;
    int ack = 0, st1 = 0, st2 = 0;
    // The bytes this entry fills are not used. AnalisaRetorno reads its own status, with messages
    // on.
    inRetorno = Espanhol() ? CHAMA(Bematech_FI_VerificaEstadoImpresora, &ack, &st1, &st2)
                           : CHAMA(Bematech_FI_VerificaEstadoImpressora, &ack, &st1, &st2);
    stImpDebug = Espanhol() ? QStringLiteral("Bematech_FI_VerificaEstadoImpresora")
                            : QStringLiteral("Bematech_FI_VerificaEstadoImpressora");
    return AnalisaRetorno(inRetorno, true, false, false);
}

bool Data_Imp_Bematech(QString &dataHora)
{
    if (Mp20()) {
        const bool ok = EnviaComando_Bematech(QStringLiteral("35"), {QStringLiteral("23")}, 0, true);
        // dataHora is filled from the answer buffer whatever the send returned; ok reports the
        // send.
        dataHora = RetornoImpFiscal_Bematech(QStringLiteral("3523"), true).trimmed();
        return ok;
    }
    if (!BemaFI())
        return false;
    QByteArray data(6, ' '), hora(6, ' ');
    data.append('\0');
    hora.append('\0');
    inRetorno = Espanhol() ? CHAMA(Bematech_FI_FechaHoraImpresora, data.data(), hora.data())
                           : CHAMA(Bematech_FI_DataHoraImpressora, data.data(), hora.data());
    // Date and time are joined as in IniciaImp_Bematech.
    dataHora = LeBuffer(data) + LeBuffer(hora);
    stImpDebug = (Espanhol() ? QStringLiteral("Bematech_FI_FechaHoraImpresora") : QStringLiteral("Bematech_FI_DataHoraImpressora"))
                 + QStringLiteral("\r\nRetorno da Impressora : ") + LeBuffer(data) + LeBuffer(hora);
    return AnalisaRetorno(inRetorno, true, false, false);
}

bool BuscaTotGer_Bematech(QString &total)
{
    QString lido;
    // A refused read is no total: whatever sits in the buffer is not the
    // printer's grand total and must not be recorded as one.
    if (Mp20()) {
        if (!EnviaComando_Bematech(QStringLiteral("35"), {QStringLiteral("3")}, 0, true))
            return false;
        lido = RetornoImpFiscal_Bematech(QStringLiteral("353"), true);
    } else if (BemaFI()) {
        // Eighteen blanks for the grand total the library writes.
        QByteArray buffer(18, ' ');
        buffer.append('\0');
        inRetorno = Espanhol() ? CHAMA(Bematech_FI_GranTotal, buffer.data()) : CHAMA(Bematech_FI_GrandeTotal, buffer.data());
        lido = LeBuffer(buffer);
        stImpDebug = (Espanhol() ? QStringLiteral("Bematech_FI_GranTotal") : QStringLiteral("Bematech_FI_GrandeTotal"))
                     + QStringLiteral("\r\nRetorno da Impressora : ") + lido;
        if (!AnalisaRetorno(inRetorno, false, false, false))
            return false;
    } else {
        return false;
    }
    try {
        // GetValue restores the two implied decimals; for example, "000000001234" becomes 12.34
        // before FloatToStr.
        total = FloatToStr(GetValue(lido));
    } catch (const Exception &) {
        // Nothing readable came back: the caller sees an empty total.
        total.clear();
    }
    return true;
}

bool Versao_SoftwareBasico_Bematech(QString &versao)
{
    // Only the Fi32 group reads the firmware version. Other models answer true with versao
    // untouched.
    if (!Fi32())
        return true;
    QByteArray buffer(6, ' ');
    buffer.append('\0');
    inRetorno = CHAMA(Bematech_FI_VersaoFirmwareMFD, buffer.data());
    versao = LeBuffer(buffer);
    stImpDebug = QStringLiteral("Bematech_FI_VersaoFirmwareMFD\r\nRetorno da Impressora : ") + versao;
    return AnalisaRetorno(inRetorno, true, false, false);
}

namespace {

// Slot number formatted by AjustaZero to width 2.
QString Indice(int n) { return AjustaZero(QString::number(n), 2); }

// Indexes of the five totalizers; kTotais sizes the arrays indexed by them.
enum { tCV, tVCons, tRelat, tCompCred, tCancCred, kTotais };

// Totalizer names come from MsgFiscal under these keys, so the names searched for and programmed
// follow the message table.
QString NomeTotalizador(int t)
{
    static const char *chaves[kTotais] = {"CV-EMITIDO", "VENDA-CONS", "RELATORIO", "Compra-Cred", "Canc-Cred"};
    return MsgFiscal(QString::fromLatin1(chaves[t]));
}

// Walks a list of names in slots of `passo` characters (19 names plus a
// separator on the BemaFI32 family), comparing each with the five names cut
// to `corte` characters. Returns the number of slots.
int ProcuraTotalizadores(QString lista, int passo, int corte, QString (&indices)[kTotais])
{
    // Blank slots after the last name are the unused rest of the buffer.
    lista = TrimRight(lista);
    int n = 0;
    while (!lista.isEmpty()) {
        ++n;
        // A slot's name is its first 19 characters. On BemaFI32 slots of 20, the 20th character is
        // the separator.
        const QString nome = lista.left(19).trimmed();
        for (int t = 0; t < kTotais; ++t)
            if (!nome.isEmpty() && nome == NomeTotalizador(t).left(19).left(corte).trimmed())
                indices[t] = Indice(n);
        lista.remove(0, passo);
    }
    // The count plus one is the first free slot CarregaTot_Bematech assigns.
    return n;
}

QString Texto(TClientDataSet &ds, const char *campo) { return ds.FieldByName(QString::fromLatin1(campo)).AsString(); }

// Edits the current row, sets each field from text and posts. The cursor must already be on the
// row to change.
void Grava(TClientDataSet &ds, std::initializer_list<std::pair<const char *, QString>> valores)
{
    ds.Edit();
    for (const auto &[campo, valor] : valores)
        ds.FieldByName(QString::fromLatin1(campo)).SetAsString(valor);
    ds.Post();
}

// A row of the copy whose printer form is already known, by description.
bool LocalizaComForma(TClientDataSet &receb, const QString &dsImpFiscal)
{
    // Stops on the first matching row, which callers then read. With no match the cursor ends past
    // the last row.
    for (receb.First(); !receb.Eof(); receb.Next())
        if (!Texto(receb, "CDFPIMPFIS").trimmed().isEmpty() && Texto(receb, "DSIMPFISCAL") == dsImpFiscal)
            return true;
    return false;
}

bool LocalizaTipo(TClientDataSet &receb, const QString &cdTipoRece)
{
    // Same cursor rule as LocalizaComForma: the match stays current.
    for (receb.First(); !receb.Eof(); receb.Next())
        if (Texto(receb, "CDTIPORECE") == cdTipoRece)
            return true;
    return false;
}

// The caller's data set is filtered while the forms are matched; its own
// filter comes back afterwards.
class TFiltroTemporario
{
public:
    // Saves the caller's filter text and on/off state before replacing them.
    TFiltroTemporario(TClientDataSet &ds, const QString &filtro) : m_ds(ds), m_texto(ds.Filter()), m_ligado(ds.Filtered())
    {
        m_ds.SetFiltered(false);
        m_ds.SetFilter(filtro);
        m_ds.SetFiltered(true);
    }
    // Leaves any pending edit first, then restores the filter text and state. Errors are
    // swallowed, since the destructor must not throw.
    ~TFiltroTemporario()
    {
        try {
            m_ds.CheckBrowseMode();
            m_ds.SetFiltered(false);
            m_ds.SetFilter(m_texto);
            m_ds.SetFiltered(m_ligado);
        } catch (...) {
        }
    }

private:
    TClientDataSet &m_ds;
    QString m_texto;
    bool m_ligado;
};

// Programs a payment form by name, with "1" as the second argument; the analysis decides the
// result. Both BemaFI32 languages use this entry.
bool ProgramaFormaFI(const QString &nome16, bool mostra, bool cancela)
{
    inRetorno = CHAMA(Bematech_FI_ProgramaFormaPagamentoMFD, nome16.toLatin1().constData(), "1");
    stImpDebug = QStringLiteral("Bematech_FI_ProgramaFormaPagamentoMFD : ") + nome16 + QStringLiteral("1");
    return AnalisaRetorno(inRetorno, mostra, cancela, false);
}

} // namespace

// Finds or names the non-fiscal totalizers and stores their slot numbers. Names already on the
// printer are reused. Missing ones get the slots after the last one in use, in a fixed order per
// family.
void CarregaTot_Bematech()
{
    CriaDtmCupomFiscal();
    QString idx[kTotais];
    if (Mp20()) {
        // MP-20 reads variable 25, a list in slots of 19 characters. The send's result is not
        // checked.
        EnviaComando_Bematech(QStringLiteral("35"), {QStringLiteral("25")}, 0, false);
        stRetorno = RetornoImpFiscal_Bematech(QStringLiteral("3525"), false);
        IdTotRelatorio.clear();
        IdTotParcCV.clear();
        IdTotParcVCons.clear();
        IdTotCompCred.clear();
        IdTotCancCred.clear();
        // Example: four slots in use, with only CV and RELATORIO missing, give proximo 5. CV then
        // becomes "05" and RELATORIO "06".
        int proximo = ProcuraTotalizadores(stRetorno, 19, 19, idx) + 1;
        IdTotRelatorio = idx[tRelat];
        // The MP-20 names four totalizers. The credit-purchase slot is kept only when the printer
        // already had that name.
        for (int t : {tCV, tRelat, tVCons, tCancCred}) {
            if (!idx[t].isEmpty())
                continue;
            idx[t] = Indice(proximo++);
            // Command 40 names the slot. Its result is not checked, so the slot is recorded even
            // if the naming failed.
            EnviaComando_Bematech(QStringLiteral("40"), {idx[t], NomeTotalizador(t)}, 1, false);
        }
        IdTotRelatorio = idx[tRelat];
    } else if (BemaFI()) {
        IdTotRelatorio.clear();
        // 179 blanks for the BemaFI32 list, walked in slots of 20.
        QByteArray buffer(179, ' ');
        buffer.append('\0');
        inRetorno = Espanhol() ? CHAMA(Bematech_FI_VerificaTotalizadoresNoFiscales, buffer.data())
                               : CHAMA(Bematech_FI_VerificaTotalizadoresNaoFiscais, buffer.data());
        const QString lista = LeBuffer(buffer);
        stImpDebug = (Espanhol() ? QStringLiteral("Bematech_FI_VerificaTotalizadoresNoFiscales")
                                 : QStringLiteral("Bematech_FI_VerificaTotalizadoresNaoFiscais"))
                     + QStringLiteral("\r\nRetorno da Impressora : ") + lista;
        AnalisaRetorno(inRetorno, false, false, false);
        IdTotParcCV.clear();
        IdTotParcVCons.clear();
        IdTotCompCred.clear();
        IdTotCancCred.clear();
        // Models 19 and 27 compare names cut to 15 characters; the others compare 19.
        const int corte = (IdTipoImpFis == 19 || IdTipoImpFis == 27) ? 15 : 19;
        int proximo = ProcuraTotalizadores(lista, 20, corte, idx) + 1;
        // BemaFI32 names all five totalizers, with credit purchase second.
        for (int t : {tCV, tCompCred, tRelat, tVCons, tCancCred}) {
            if (!idx[t].isEmpty())
                continue;
            const int n = proximo++;
            const QString nome = NomeTotalizador(t);
            inRetorno = CHAMA(Bematech_FI_NomeiaTotalizadorNaoSujeitoIcms, n, nome.toLatin1().constData());
            stImpDebug = QStringLiteral("Bematech_FI_NomeiaTotalizadorNaoSujeitoIcms : ") + QString::number(n)
                         + QStringLiteral(" - ") + nome;
            AnalisaRetorno(inRetorno, false, false, false);
            // The slot is recorded whatever the analysis returned.
            idx[t] = Indice(n);
        }
        IdTotRelatorio = idx[tRelat];
    } else {
        return;
    }
    IdTotParcCV = idx[tCV];
    IdTotParcVCons = idx[tVCons];
    IdTotCompCred = idx[tCompCred];
    IdTotCancCred = idx[tCancCred];
}

// Rebuilds cdsAliqImpFis from the printer's rate table: one row per rate, with its two-digit
// index, its value and its kind S or T. Then the rows NN, II and FF with rate 0 are added.
void CarregaAliq_Bematech()
{
    TdtmCupomFiscal *dm = CriaDtmCupomFiscal();
    TClientDataSet &aliq = *dm->cdsAliqImpFis;
    auto insere = [&](const QString &codigo, double valor, const QString &id) {
        aliq.Append();
        aliq.FieldByName(QStringLiteral("CDALIQIMPFIS")).SetAsString(codigo);
        aliq.FieldByName(QStringLiteral("VRALIQIMPFIS")).SetAsFloat(valor);
        aliq.FieldByName(QStringLiteral("IDALIQIMPFIS")).SetAsString(id);
        aliq.Post();
    };
    auto taxa = [](const QString &quatro) {
        // "1800" -> 18,00; a bad text raises and the row is dropped.
        if (quatro.size() < 4)
            throw EConvertError(quatro);
        return StrToFloat(quatro.left(2) + FormatSettings.DecimalSeparator + quatro.mid(2, 2));
    };
    if (Mp20()) {
        EnviaComando_Bematech(QStringLiteral("35"), {QStringLiteral("29")}, 0, true);
        const QString flags = RetornoImpFiscal_Bematech(QStringLiteral("3529"), false);
        // The first two raw characters of variable 29 form a 16-bit word, first character high;
        // bit 16-i marks rate i as S. For example, word 0x8000 marks rate 1 only.
        const quint16 palavra = quint16((flags.size() > 0 ? flags.at(0).unicode() & 0xFF : 0) << 8
                                        | (flags.size() > 1 ? flags.at(1).unicode() & 0xFF : 0));
        EnviaComando_Bematech(QStringLiteral("26"), {}, -1, true);
        stRetorno = RetornoImpFiscal_Bematech(QStringLiteral("26"), true);
        // The answer of command 26 starts with a two-digit count, followed by four digits per
        // rate. "02" then "1800" and "1200" give rates 18,00 and 12,00.
        const int n = stRetorno.left(2).toInt();
        stRetorno.remove(0, 2);
        aliq.Close();
        aliq.CreateDataSet();
        for (int i = 1; i <= n; ++i) {
            try {
                const double v = taxa(stRetorno.left(4));
                insere(Indice(i), v, (palavra & (1u << (16 - i))) ? QStringLiteral("S") : QStringLiteral("T"));
            } catch (const Exception &) {
                // Cancel discards any row left in insert state. The text still advances by four,
                // so later rates keep their indexes.
                aliq.Cancel();
            }
            stRetorno.remove(0, 4);
        }
    } else if (BemaFI()) {
        // 79 blanks each for the rate list and the ISS list.
        QByteArray lista(79, ' '), iss(79, ' ');
        lista.append('\0');
        iss.append('\0');
        inRetorno = Espanhol() ? CHAMA(Bematech_FI_RetornoAlicuotas, lista.data())
                               : CHAMA(Bematech_FI_RetornoAliquotas, lista.data());
        stRetorno = LeBuffer(lista);
        stImpDebug = QStringLiteral("Bematech_FI_RetornoAliquotas\r\nRetorno da Impressora : ") + stRetorno;
        AnalisaRetorno(inRetorno, false, false, false);
        inRetorno = Espanhol() ? CHAMA(Bematech_FI_VerificaAlicuotasIss, iss.data())
                               : CHAMA(Bematech_FI_VerificaAliquotasIss, iss.data());
        stAliquotaIss = LeBuffer(iss);
        stImpDebug = QStringLiteral("Bematech_FI_VerificaAliquotasIss\r\nRetorno da Impressora : ") + stAliquotaIss;
        AnalisaRetorno(inRetorno, false, false, false);
        // A rate is a service-tax rate when its four digits are a whole
        // element of the ISS list.
        QStringList issLista;
        // Blank and "0000" entries are dropped, so an unused slot never marks a rate as S.
        for (const QString &e : stAliquotaIss.split(','))
            if (e.trimmed() != QLatin1String("0000") && !e.trimmed().isEmpty())
                issLista << e.trimmed();
        stRetorno = stRetorno.trimmed();
        aliq.Close();
        aliq.CreateDataSet();
        int i = 1;
        // Each BemaFI32 rate takes four digits plus a separator, hence the step of five. A zero
        // rate gets no row but still uses up its index. For example, "1800,0000,0500" gives 01 at
        // 18,00 and 03 at 5,00.
        while (!stRetorno.isEmpty()) {
            const QString quatro = stRetorno.left(4);
            try {
                const double v = taxa(quatro);
                if (v != 0)
                    insere(Indice(i), v, issLista.contains(quatro) ? QStringLiteral("S") : QStringLiteral("T"));
            } catch (const Exception &) {
                aliq.Cancel();
            }
            ++i;
            stRetorno.remove(0, 5);
        }
    } else {
        return;
    }
    // These three rows follow the rates on both families, always with rate 0.
    insere(QStringLiteral("NN"), 0, QStringLiteral("N"));
    insere(QStringLiteral("II"), 0, QStringLiteral("I"));
    insere(QStringLiteral("FF"), 0, QStringLiteral("F"));
}

// Links the caller's receipt kinds to the printer's payment forms. It writes CDFPIMPFIS and
// IDEMIVALE (and, on BemaFI32, NMTIPORECE) on the caller's rows and on a copy kept in cdsReceb.
// Forms missing on the printer are programmed once per name.
void CarregaRec_Bematech(TClientDataSet *tipos)
{
    // Without a kinds list, or with a model outside both families, nothing is matched.
    if (!tipos || (!Mp20() && !BemaFI()))
        return;
    TdtmCupomFiscal *dm = CriaDtmCupomFiscal();
    TClientDataSet &receb = *dm->cdsReceb;
    TClientDataSet &ds = *tipos;
    // cdsReceb gets an unfiltered copy taken before the filter. Rows whose form is already known
    // are looked up there.
    receb.CopyFrom(ds);
    // Only rows with IDTPBUTTON '5' are walked. The caller's filter comes back when this function
    // returns.
    TFiltroTemporario filtro(ds, QStringLiteral("IDTPBUTTON = '5'"));
    // Names already handled, each followed by '@', so a name shared by several kinds is programmed
    // only once.
    QString tratadas;
    const QString relGer16 = MsgFiscal(QStringLiteral("RelGerencial")).left(16);
    // Skips kind B, and rows whose IDMOSTRARECE holds anything but S; an empty value counts as
    // shown.
    auto pula = [&]() {
        const QString mostra = Texto(ds, "IDMOSTRARECE");
        return Texto(ds, "IDTIPORECE") == QLatin1String("B")
               || (mostra != QLatin1String("S") && !mostra.isEmpty());
    };
    // Kind 4 gets N in IDEMIVALE; every other kind gets S.
    auto vale = [&]() { return Texto(ds, "IDTIPORECE") == QLatin1String("4") ? QStringLiteral("N") : QStringLiteral("S"); };

    if (Mp20()) {
        for (ds.First(); !ds.Eof(); ds.Next()) {
            if (!pula()) {
                const QString dsImp = Texto(ds, "DSIMPFISCAL");
                const QString nome16 = dsImp.left(16);
                // A repeated name takes the form code already recorded on the copy for the same
                // printer description.
                if (tratadas.contains(nome16 + '@')) {
                    if (LocalizaComForma(receb, dsImp))
                        Grava(ds, {{"CDFPIMPFIS", Texto(receb, "CDFPIMPFIS")}, {"IDEMIVALE", vale()}});
                } else {
                    // Command 71 programs the name, and the printer's answer is the form code. It
                    // is stored on the row and on the copy's row of the same kind. An empty answer
                    // leaves both rows unchanged.
                    EnviaComando_Bematech(QStringLiteral("71"), {nome16}, 0, false);
                    const QString codigo = RetornoImpFiscal_Bematech(QStringLiteral("71"), true);
                    tratadas += nome16 + '@';
                    if (!codigo.isEmpty()) {
                        const QString v = vale();
                        Grava(ds, {{"CDFPIMPFIS", codigo}, {"IDEMIVALE", v}});
                        if (LocalizaTipo(receb, Texto(ds, "CDTIPORECE")))
                            Grava(receb, {{"CDFPIMPFIS", codigo}, {"IDEMIVALE", v}});
                    }
                }
            }
            // Processes pending messages after each row, so a long list does not block the
            // interface.
            ProcessMessages();
        }
        // The management-report name is programmed last on the MP-20; the result is ignored.
        EnviaComando_Bematech(QStringLiteral("71"), {relGer16}, 0, false);
        return;
    }

    // 3016 blanks for the BemaFI32 list of payment forms.
    QByteArray buffer(3016, ' ');
    buffer.append('\0');
    inRetorno = Espanhol() ? CHAMA(Bematech_FI_VerificaFormasPago, buffer.data())
                           : CHAMA(Bematech_FI_VerificaFormasPagamento, buffer.data());
    const QString formas = LeBuffer(buffer);
    const QString formasMai = formas.toUpper();
    stImpDebug = (Espanhol() ? QStringLiteral("Bematech_FI_VerificaFormasPago") : QStringLiteral("Bematech_FI_VerificaFormasPagamento"))
                 + QStringLiteral("\r\nRetorno da Impressora : ") + formas;
    AnalisaRetorno(inRetorno, false, false, false);
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const QString dsImp = Texto(ds, "DSIMPFISCAL");
        const QString nome16 = dsImp.left(16);
        // Position of the row's 16-character name in the printer's list, ignoring letter case. It
        // is -1 when the name is absent or the description is empty.
        const int p = nome16.isEmpty() ? -1 : formasMai.indexOf(nome16.toUpper());
        if (!pula()) {
            const QString v = vale();
            // A name neither handled nor on the printer is programmed, and on success the row gets
            // form code S. A failed programming leaves the row unchanged, and a later row with the
            // same name tries again.
            if (!tratadas.toUpper().contains(nome16.toUpper() + '@') && p < 0) {
                if (ProgramaFormaFI(nome16, false, false)) {
                    tratadas += nome16 + '@';
                    Grava(ds, {{"CDFPIMPFIS", QStringLiteral("S")}, {"IDEMIVALE", v}});
                    // The copy says the same as the caller's row: the form exists now.
                    if (LocalizaTipo(receb, Texto(ds, "CDTIPORECE")))
                        Grava(receb, {{"CDFPIMPFIS", QStringLiteral("S")}, {"IDEMIVALE", v}});
                }
            } else {
                // A name found on the printer takes the printer's spelling with trailing blanks
                // cut; otherwise the row keeps its own name.
                const QString nome = p >= 0 ? TrimRight(formas.mid(p, 16)) : Texto(ds, "NMTIPORECE");
                if (LocalizaComForma(receb, dsImp)) {
                    Grava(ds, {{"NMTIPORECE", nome}, {"CDFPIMPFIS", Texto(receb, "CDFPIMPFIS")}, {"IDEMIVALE", v}});
                } else {
                    Grava(ds, {{"NMTIPORECE", nome}, {"CDFPIMPFIS", QStringLiteral("S")}, {"IDEMIVALE", v}});
                    if (LocalizaTipo(receb, Texto(ds, "CDTIPORECE")))
                        Grava(receb, {{"NMTIPORECE", nome}, {"IDEMIVALE", v}});
                }
            }
        }
        // This check and the next run for every row, skipped or not. Kind 9 found on the printer
        // sets the three CPess globals from this row.
        if (Texto(ds, "IDTIPORECE") == QLatin1String("9") && p >= 0) {
            CdFormPagCPess = Texto(ds, "CDTIPORECE");
            IdFormPagCPess = Texto(ds, "CDFPIMPFIS");
            DsFormPagCPess = formas.mid(p, 16);
        }
        // Kind A whose NMTIPORECE, cut to 16, appears in the list sets the VCons globals. Its
        // description comes from the DSIMPFISCAL position, and is empty when that name was not
        // found.
        if (Texto(ds, "IDTIPORECE") == QLatin1String("A") && !Texto(ds, "NMTIPORECE").left(16).isEmpty()
            && formasMai.contains(Texto(ds, "NMTIPORECE").left(16).toUpper())) {
            CdFormPagVCons = Texto(ds, "CDTIPORECE");
            DsFormPagVCons = p >= 0 ? formas.mid(p, 16) : QString();
        }
        ProcessMessages();
    }
    // The management-report form is programmed only when the printer's list lacks it.
    if (!formasMai.contains(relGer16.toUpper()))
        ProgramaFormaFI(relGer16, false, false);
}

// MP-20 sends the whole name; BemaFI32 cuts it to 16 characters. Other models report false.
bool Config_FormaPg_Bematech(const QString &nome, bool mostraMensagens, bool cancelaCupomAberto)
{
    if (Mp20())
        return EnviaComando_Bematech(QStringLiteral("71"), {nome}, 0, mostraMensagens);
    if (BemaFI())
        return ProgramaFormaFI(nome.left(16), mostraMensagens, cancelaCupomAberto);
    return false;
}

// MP-20 only: the four texts become the parameters of command 40. The last bool is ignored.
bool Nomeia_TotParcial_Bematech(const QString &a, const QString &b, const QString &c, const QString &d,
                                bool mostraErros, bool)
{
    if (Mp20())
        return EnviaComando_Bematech(QStringLiteral("40"), {a, b, c, d}, 3, mostraErros);
    return false;
}

// True once CarregaTot_Bematech has stored a credit-purchase slot. On the MP-20 that happens only
// when the printer already had the name.
bool VerificaTotalizador_Bematech()
{
    return !IdTotCompCred.isEmpty();
}

// --- operations of later work: they answer as a printer that is not ready ----

namespace {

// Logs the operation with the not-yet-available text and answers 0, which the functions below
// discard through the comma operator.
int NaoPronto(const char *operacao)
{
    ImpFisDebug(QStringLiteral("ERRO!!! %1: operacao ainda nao disponivel").arg(QLatin1String(operacao)));
    return 0;
}

} // namespace


bool Conferencia_Bematech(QString &, const QString &)
{
    return NaoPronto("Conferencia_Bematech"), false;
}

bool Abertura_Mesa_Bematech(const QString &, const QString &, const QString &, const QString &, const QVariant &, double, double, double, double, double, double, double)
{
    return NaoPronto("Abertura_Mesa_Bematech"), false;
}


















bool Registra_Item_Bematech(const QString &, const QString &, const QString &, const QString &, const QString &, double, double, double)
{
    return NaoPronto("Registra_Item_Bematech"), false;
}

bool Cancela_Item_Bematech(const QString &, const QString &, const QString &, const QString &, const QString &, double, double, double)
{
    return NaoPronto("Cancela_Item_Bematech"), false;
}

bool Cupom_Conferencia_Bematech(const QString &, const QString &, double, double)
{
    return NaoPronto("Cupom_Conferencia_Bematech"), false;
}

void Fecha_Conferencia_Bematech(const QString &, double)
{
    NaoPronto("Fecha_Conferencia_Bematech");
}

bool Juncao_Mesa_Bematech(const QString &, const QString &)
{
    return NaoPronto("Juncao_Mesa_Bematech"), false;
}

bool AbreCupomRes_Bematech(const QString &, const QString &)
{
    return NaoPronto("AbreCupomRes_Bematech"), false;
}

bool Transfere_Item_Bematech(const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, double, double, double)
{
    return NaoPronto("Transfere_Item_Bematech"), false;
}

bool Estorno_Bematech(const QString &, const QString &, double)
{
    return NaoPronto("Estorno_Bematech"), false;
}

bool Rel_MesaAber_Bematech(const QString &)
{
    return NaoPronto("Rel_MesaAber_Bematech"), false;
}

bool ImprimeCardapio_Bematech()
{
    return NaoPronto("ImprimeCardapio_Bematech"), false;
}




bool GeraReciboSangria_Bematech(QString &, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, const QDateTime &, bool, bool, TClientDataSet *&, TClientDataSet *&, TClientDataSet *&, TClientDataSet *&, bool &, TClientDataSet *, const QString &, const QString &, const QString &, const QString &, const QString &, bool, bool, bool)
{
    return NaoPronto("GeraReciboSangria_Bematech"), false;
}



bool ExportRedZ_Bematech(TClientDataSet *, TClientDataSet *&, TClientDataSet *&, TClientDataSet *&, TClientDataSet *&)
{
    return NaoPronto("ExportRedZ_Bematech"), false;
}

bool Parcial_BematechNFiscal(const QString &, const QString &, const QString &, const QString &, const QString &, const QVariant &, double, double, double, double, double, double)
{
    return NaoPronto("Parcial_BematechNFiscal"), false;
}


void RelProd_Bematech(QString &, TClientDataSet *, const QString &, const QString &, const QString &, bool &)
{
    NaoPronto("RelProd_Bematech");
}

bool RegistroVenda_Bematech(TClientDataSet *, const QString &)
{
    return NaoPronto("RegistroVenda_Bematech"), false;
}

bool ImprimeTef_Bematech(QStringList *, QStringList *, QStringList *, QStringList *, const QString &, const QString &, const QString &, double, double, int, const QString &)
{
    return NaoPronto("ImprimeTef_Bematech"), false;
}

bool EstHorVerao_Bematech()
{
    return NaoPronto("EstHorVerao_Bematech"), false;
}

bool MudaHorario_Bematech()
{
    return NaoPronto("MudaHorario_Bematech"), false;
}

bool Comp_DebitoCons_Bematech(const QVariant &, double, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, double, double, double, const QString &)
{
    return NaoPronto("Comp_DebitoCons_Bematech"), false;
}

bool Comp_DebitoCons_Bematech_NaoFiscal(const QVariant &, double, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, double, double, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &)
{
    return NaoPronto("Comp_DebitoCons_Bematech_NaoFiscal"), false;
}

bool Abre_Comp_NFiscalVinc_Bematech1(const QString &)
{
    return NaoPronto("Abre_Comp_NFiscalVinc_Bematech1"), false;
}

bool Compr_Cred_Bematech(QString &, TClientDataSet *, double, const QString &, const QString &, const QString &)
{
    return NaoPronto("Compr_Cred_Bematech"), false;
}

bool Compr_Cred_Bematech_NFISC(QString &, TClientDataSet *, double, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, bool)
{
    return NaoPronto("Compr_Cred_Bematech_NFISC"), false;
}

bool Cabecalho_Bematech(const QString &, const QString &, const QString &, const QString &)
{
    return NaoPronto("Cabecalho_Bematech"), false;
}

bool ImpSaldo_Bematech(TClientDataSet *, const QString &, const QString &)
{
    return NaoPronto("ImpSaldo_Bematech"), false;
}

bool SaldoNeg_Bematech(TClientDataSet *, TClientDataSet *, const QString &, const QString &, const QString &, const QString &)
{
    return NaoPronto("SaldoNeg_Bematech"), false;
}

bool ImprimeProdBloq_Bematech(TClientDataSet *)
{
    return NaoPronto("ImprimeProdBloq_Bematech"), false;
}

bool Extrato_Bematech(TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, const QString &, const QString &, const QString &, const QString &, const QString &, TClientDataSet *)
{
    return NaoPronto("Extrato_Bematech"), false;
}

bool Saldo_CredPessoal_Bematech(const QString &, TClientDataSet *)
{
    return NaoPronto("Saldo_CredPessoal_Bematech"), false;
}

bool Cancela_Cred_Bematech(QString &, const QString &, const QString &, const QString &, const QString &, const QString &, double, double, const QString &)
{
    return NaoPronto("Cancela_Cred_Bematech"), false;
}



QString ImpressaoVenda_Bematech(TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, const QString &, const QString &, const QString &, double, double)
{
    return NaoPronto("ImpressaoVenda_Bematech"), QString();
}

void EmiteLeituraMemoriaFiscal_Bematech(const QString &, const QString &, const QString &, const QString &)
{
    NaoPronto("EmiteLeituraMemoriaFiscal_Bematech");
}

bool EmiteLeituraMemoriaFiscalSerial_Bematech(const QString &, const QString &, const QString &, const QString &)
{
    return NaoPronto("EmiteLeituraMemoriaFiscalSerial_Bematech"), false;
}

bool geraEspelhoMfd_Bematech(const QString &, const QString &, const QString &)
{
    return NaoPronto("geraEspelhoMfd_Bematech"), false;
}

QString retornaPathBematech()
{
    return NaoPronto("retornaPathBematech"), QString();
}

void imprimeTipoRece_bematech(const QVariant &)
{
    NaoPronto("imprimeTipoRece_bematech");
}

void imprimeMesasAbertas_bematech(const QVariant &)
{
    NaoPronto("imprimeMesasAbertas_bematech");
}

void imprimeProdutosTransf_bematech(const QVariant &)
{
    NaoPronto("imprimeProdutosTransf_bematech");
}

void imprimeDadosPaf_bematech(const QVariant &)
{
    NaoPronto("imprimeDadosPaf_bematech");
}


bool NumeroSubstituicoesProprietario_Bematech(QString &)
{
    return NaoPronto("NumeroSubstituicoesProprietario_Bematech"), false;
}



bool ContadorRelatoriosGerenciaisMFD_Bematech(QString &)
{
    return NaoPronto("ContadorRelatoriosGerenciaisMFD_Bematech"), false;
}

bool ContadorComprovantesCreditoMFD_Bematech(QString &)
{
    return NaoPronto("ContadorComprovantesCreditoMFD_Bematech"), false;
}

void Bematech_geraEad(const QString &)
{
    NaoPronto("Bematech_geraEad");
}

QString Bema_geraRegistroTipoE(const QString &, const QString &, const QString &, const QString &, const QString &)
{
    return NaoPronto("Bema_geraRegistroTipoE"), QString();
}

QString Bematech_geraCatRio(const QString &, const QString &)
{
    return NaoPronto("Bematech_geraCatRio"), QString();
}

void CancRegistroVenda_Bematech()
{
    NaoPronto("CancRegistroVenda_Bematech");
}

// --- shared pieces of the receipt, reading and voucher operations ------------

namespace {

// A sale counts as TEF only while a transaction is in progress and utilTef is S or T. That decides
// whether a failed step may be retried.
bool TemTef(const QString &utilTef, bool transTef)
{
    return transTef && (utilTef == QLatin1String("S") || utilTef == QLatin1String("T"));
}

// "Imp_N_Resp" as a yes/no question of the error kind.
bool PerguntaImprimeNovamente()
{
    return MensagemFiscal(MsgFiscal(QStringLiteral("Imp_N_Resp")), tpErro, true);
}

QString SemSeparador(QString t)
{
    // Removes the local decimal separator from formatted text.
    return t.remove(FormatSettings.DecimalSeparator);
}

// Digits of an amount with two implied decimals: 12.5 -> "...1250".
QString ValorMp20(double v, int inteiros)
{
    // For example, 12.5 with 12 integer digits formats as twelve digits, the separator and 50,
    // then loses the separator: "00000000001250".
    return SemSeparador(FormatFloat(QString(inteiros, QLatin1Char('0')) + QStringLiteral(".00"), v));
}

QString QuantidadeMp20(double q)
{
    // Whole quantities go as four digits through AjustaZero. Fractional ones are truncated to
    // three decimals and sent as seven digits: 1.5 gives "0001500".
    if (q != double(qint64(q)))
        return SemSeparador(FormatFloat(QStringLiteral("0000.000"), Trunc3(q)));
    return AjustaZero(QString::number(qint64(q)), 4);
}

// Price truncated to two decimals and sent as eight digits: 9.999 gives "00000999".
QString PrecoMp20(double v) { return ValorMp20(Trunc2(v), 6); }

// No discount is sent as "0000"; a positive one uses the price format.
QString DescontoItem(double v) { return v > 0 ? PrecoMp20(v) : QStringLiteral("0000"); }

// Formats with FormatFloat, so the local decimal separator appears in the text.
QString ValorFI(const char *mascara, double v) { return FormatFloat(QString::fromLatin1(mascara), v); }

// Latin-1 bytes. A temporary passed as .constData() lives until the end of the full call
// expression, long enough for the library call.
QByteArray L1(const QString &t) { return t.toLatin1(); }

// Fills a blank buffer of `n` characters through a library entry.
QByteArray Buffer(int n)
{
    // Blanks followed by a NUL, for the library to overwrite and LeBuffer to read back.
    QByteArray b(n, ' ');
    b.append('\0');
    return b;
}

// One BemaFI32 call: the code kept in inRetorno, the debug text, the analysis.
bool AnalisaFI(int codigo, const QString &debug, bool mostra, bool cancela = false, bool poucoPapel = false)
{
    inRetorno = codigo;
    stImpDebug = debug;
    return AnalisaRetorno(inRetorno, mostra, cancela, poucoPapel);
}

// Name of the cash payment form, cut to the 16 characters the printer keeps.
QString Dinheiro16() { return MsgFiscal(QStringLiteral("Dinheiro")).left(16); }

} // namespace

// --- fiscal receipt ------------------------------------------------------------

bool AbreCupom_Bematech(int &inStatus, const QString &cnpj, const QString &nome, const QString &endereco,
                        const QString &, const QString &utilTef, bool transTef)
{
    // manter keeps the incoming status until a retry; after that, success reports 1.
    int manter = inStatus;
    for (;;) {
        bool ok = false;
        // Only models 1 and 2 send command 00 here. Model 9, also in the MP-20 group, sends
        // nothing and goes down the failure path.
        if (IdTipoImpFis == 1 || IdTipoImpFis == 2) {
            ok = EnviaComando_Bematech(QStringLiteral("00"), {}, -1, true);
        } else if (Fi32()) {
            // The customer fields are cut to 29, 30 and 80 characters. The analysis announces low
            // paper.
            const int r = CHAMA(Bematech_FI_AbreCupomMFD, L1(cnpj.left(29)).constData(), L1(nome.left(30)).constData(),
                                L1(endereco.left(80)).constData());
            ok = AnalisaFI(r, QStringLiteral("Bematech_FI_AbreCupomMFD :") + cnpj + QStringLiteral(" - ") + nome
                                  + QStringLiteral(" - ") + endereco,
                           true, false, true);
        } else if (Espanhol()) {
            // Model 21 opens its sale with two empty texts.
            const int r = CHAMA(Bematech_FI_AbreComprobanteDeVenta, "", "");
            ok = AnalisaFI(r, QStringLiteral("Bematech_FI_AbreComprobanteDeVenta"), true, false, true);
        }
        if (ok) {
            inStatus = manter;
            return true;
        }
        // Outside a TEF sale a failure ends at once, with the status unchanged.
        if (!TemTef(utilTef, transTef)) {
            inStatus = manter;
            return false;
        }
        // Refusing the reprint sets status 3; accepting it retries with status 1.
        if (!PerguntaImprimeNovamente()) {
            inStatus = 3;
            return false;
        }
        manter = 1;
    }
}

bool VendaItem_Bematech(int &inStatus, const QString &codigo, const QString &descricao, const QString &aliquota,
                        const QString &, double quantidade, double preco, double desconto, const QString &unidade,
                        const QString &utilTef, bool transTef)
{
    // The MP-20 texts are built once, before any retry.
    const QString qtMp20 = QuantidadeMp20(quantidade);
    const QString prMp20 = PrecoMp20(preco);
    const QString dsItem = DescontoItem(desconto);
    int status = inStatus;
    // Estado_Imp_Tef runs first. Its status is handed back, and its failure ends the item before
    // anything is sent.
    if (!Estado_Imp_Tef(status, utilTef, transTef)) {
        inStatus = status;
        return false;
    }
    for (;;) {
        bool ok = false;
        if (Mp20()) {
            // MP-20 item: code zero-padded to 13, description cut to 29, then the rate, the
            // quantity, the price and the discount, parameters 0 through 5.
            ok = EnviaComando_Bematech(QStringLiteral("09"),
                                       {AjustaZero(codigo, 13), descricao.left(29), aliquota, qtMp20, prMp20, dsItem},
                                       5, true);
        } else if (BemaFI()) {
            // BemaFI32 item: price truncated to two decimals but written with three, quantity with
            // three, then "00", the discount text, "01" and the unit cut to 2.
            const QStringList a = {codigo,
                                   descricao.left(29),
                                   aliquota,
                                   ValorFI("#0.000", Trunc2(preco)),
                                   ValorFI("#0.000", quantidade),
                                   QStringLiteral("00"),
                                   dsItem,
                                   QStringLiteral("01"),
                                   unidade.left(2)};
            const QString entrada = Espanhol() ? QStringLiteral("Bematech_FI_VendeArticuloDepartamento")
                                               : QStringLiteral("Bematech_FI_VendeItemDepartamento");
            const int r = Espanhol()
                              ? CHAMA(Bematech_FI_VendeArticuloDepartamento, L1(a[0]).constData(), L1(a[1]).constData(),
                                      L1(a[2]).constData(), L1(a[3]).constData(), L1(a[4]).constData(),
                                      L1(a[5]).constData(), L1(a[6]).constData(), L1(a[7]).constData(),
                                      L1(a[8]).constData())
                              : CHAMA(Bematech_FI_VendeItemDepartamento, L1(a[0]).constData(), L1(a[1]).constData(),
                                      L1(a[2]).constData(), L1(a[3]).constData(), L1(a[4]).constData(),
                                      L1(a[5]).constData(), L1(a[6]).constData(), L1(a[7]).constData(),
                                      L1(a[8]).constData());
            ok = AnalisaFI(r, entrada + QStringLiteral(" : ") + a.join(QStringLiteral(" - ")), true);
        }
        if (ok) {
            inStatus = status;
            return true;
        }
        // Outside TEF the operator is asked whether to retry the item; a no returns false with
        // inStatus untouched. In a TEF sale a refused reprint sets 3.
        if (!TemTef(utilTef, transTef)) {
            const QString pergunta = MsgFiscal(QStringLiteral("ErroItem")) + QStringLiteral("\r\n") + codigo
                                     + QStringLiteral(" - ") + descricao.left(20) + QStringLiteral("\r\n")
                                     + MsgFiscal(QStringLiteral("Deseja"));
            if (!MensagemFiscal(pergunta, tpErro, true))
                return false;
        } else if (!PerguntaImprimeNovamente()) {
            inStatus = 3;
            return false;
        }
    }
}

bool Acrescimo_Bematech(QString &resultado)
{
    if (Fi32()) {
        QByteArray b = Buffer(14);
        const int r = CHAMA(Bematech_FI_Acrescimos, b.data());
        resultado = LeBuffer(b);
        // A query never cancels the receipt in progress.
        return AnalisaFI(r, QStringLiteral("Bematech_FI_Acrescimos\r\nRetorno da Impressora : ") + resultado, false);
    }
    // Models 1 and 2 have no command that reads the surcharge total, and model
    // 21 no library entry for it.
    resultado.clear();
    return false;
}

bool Cancela_ItGenerico_Bematech(const QString &item, bool mostraErros)
{
    // MP-20 sends the item number with a leading "0".
    if (Mp20())
        return EnviaComando_Bematech(QStringLiteral("31"), {QLatin1Char('0') + item}, 0, mostraErros);
    if (BemaFI()) {
        // BemaFI32 sends characters 2 to 5 of the item number: "00012" gives "0012".
        const QString quatro = item.mid(1, 4);
        if (Espanhol())
            return AnalisaFI(CHAMA(Bematech_FI_AnulaArticuloGenerico, L1(quatro).constData()),
                             QStringLiteral("Bematech_FI_AnulaArticuloGenerico : ") + quatro, false);
        return AnalisaFI(CHAMA(Bematech_FI_CancelaItemGenerico, L1(quatro).constData()),
                         QStringLiteral("Bematech_FI_CancelaItemGenerico : ") + quatro, false);
    }
    return false;
}

bool Cancela_UltimoItem_Bematech()
{
    if (Mp20())
        return EnviaComando_Bematech(QStringLiteral("13"), {}, -1, true);
    if (Espanhol())
        return AnalisaFI(CHAMA(Bematech_FI_AnulaArticuloAnterior), QStringLiteral("Bematech_FI_AnulaArticuloAnterior"),
                         true);
    if (Fi32())
        return AnalisaFI(CHAMA(Bematech_FI_CancelaItemAnterior), QStringLiteral("Bematech_FI_CancelaItemAnterior"),
                         true);
    return false;
}

bool Numero_Cupom_Bematech()
{
    // MP-20 leaves the number in the library's answer buffer, to be read under key 30. BemaFI32
    // leaves it in stRetorno.
    if (Mp20())
        return EnviaComando_Bematech(QStringLiteral("30"), {}, -1, true);
    if (!BemaFI())
        return false;
    QByteArray b = Buffer(6);
    const int r = Espanhol() ? CHAMA(Bematech_FI_NumeroCupon, b.data()) : CHAMA(Bematech_FI_NumeroCupom, b.data());
    stRetorno = LeBuffer(b);
    // Reading a counter must never cancel the sale in progress.
    return AnalisaFI(r,
                     (Espanhol() ? QStringLiteral("Bematech_FI_NumeroCupon") : QStringLiteral("Bematech_FI_NumeroCupom"))
                         + QStringLiteral("\r\nRetorno da Impressora : ") + stRetorno,
                     false);
}

bool Cancela_Cupom_Bematech(bool mostraMensagens, bool cancelaCupomAberto, QString &numero, bool)
{
    if (!Mp20() && !BemaFI())
        return false;
    // The receipt number is read first; a failed read ends without cancelling.
    if (!Numero_Cupom_Bematech())
        return false;
    const QString lido = Mp20() ? RetornoImpFiscal_Bematech(QStringLiteral("30"), true) : stRetorno.trimmed();
    bool numerico = false;
    const qint64 n = lido.trimmed().toLongLong(&numerico);
    // A number that does not read as one is handed back as it came; the
    // cancel is sent all the same.
    numero = numerico ? Ajusta(QString::number(n), 6) : lido;
    // After the number is handed back, the cancel itself decides the result.
    if (Mp20())
        return EnviaComando_Bematech(QStringLiteral("14"), {}, -1, mostraMensagens);
    if (Espanhol())
        return AnalisaFI(CHAMA(Bematech_FI_AnulaCupon), QStringLiteral("Bematech_FI_AnulaCupon"), mostraMensagens,
                         cancelaCupomAberto);
    return AnalisaFI(CHAMA(Bematech_FI_CancelaCupom), QStringLiteral("Bematech_FI_CancelaCupom"), mostraMensagens,
                     cancelaCupomAberto);
}

bool Leitura_Totais_Bematech(bool mostraErros, bool)
{
    // MP-20 only; other models report false.
    if (Mp20())
        return EnviaComando_Bematech(QStringLiteral("27"), {}, -1, mostraErros);
    return false;
}

bool Totaliza_NFiscal_Bematech(const QString &a, const QString &b)
{
    // MP-20 only: the two texts become command 10's parameters.
    if (Mp20())
        return EnviaComando_Bematech(QStringLiteral("10"), {a, b}, 1, true);
    return false;
}

bool ContadorCupomFiscalMFD_Bematech(QString &contador)
{
    // Fi32 only; other models answer true with the counter untouched.
    if (!Fi32())
        return true;
    QByteArray b = Buffer(6);
    const int r = CHAMA(Bematech_FI_ContadorCupomFiscalMFD, b.data());
    contador = LeBuffer(b);
    return AnalisaFI(r, QStringLiteral("Bematech_FI_ContadorCupomFiscalMFD\r\nRetorno da Impressora : ") + contador,
                     false);
}

bool NumeroOperacoesNaoFiscais_Bematech(QString &contador)
{
    // Fi32 only, with the same output rule as ContadorCupomFiscalMFD_Bematech.
    if (!Fi32())
        return true;
    QByteArray b = Buffer(6);
    const int r = CHAMA(Bematech_FI_NumeroOperacoesNaoFiscais, b.data());
    contador = LeBuffer(b);
    return AnalisaFI(r, QStringLiteral("Bematech_FI_NumeroOperacoesNaoFiscais\r\nRetorno da Impressora : ") + contador,
                     false);
}

bool DataHoraGravacaoUsuarioSWBasicoMFAdicional_Bematech(QString &usuario, QString &swBasico, QString &mfAdicional)
{
    // Fi32 only. The three buffers of 20, 20 and 5 blanks are read back separately.
    if (!Fi32())
        return true;
    QByteArray u = Buffer(20), s = Buffer(20), m = Buffer(5);
    const int r = CHAMA(Bematech_FI_DataHoraGravacaoUsuarioSWBasicoMFAdicional, u.data(), s.data(), m.data());
    usuario = LeBuffer(u);
    swBasico = LeBuffer(s);
    mfAdicional = LeBuffer(m);
    return AnalisaFI(r,
                     QStringLiteral("Bematech_FI_DataHoraGravacaoUsuarioSWBasicoMFAdicional\r\nRetorno da Impressora : ")
                         + usuario + QStringLiteral(" - ") + swBasico + QStringLiteral(" - ") + mfAdicional,
                     false);
}

// --- receipt footer ---------------------------------------------------------------

QString LinhaFornecedor_Bematech()
{
    // Fixed footer line that MontaRodape_Bematech adds to most footer layouts.
    return QStringLiteral("Vendral PDV  www.vendral.com.br  (11) 3000-0000");
}

namespace {

double Soma(TClientDataSet *ds, const char *campo)
{
    // Sums a numeric field over all rows and leaves the cursor past the last row. A null or closed
    // set gives 0.
    double s = 0;
    if (!ds || !ds->Active())
        return 0;
    for (ds->First(); !ds->Eof(); ds->Next())
        s += ds->FieldByName(QString::fromLatin1(campo)).AsFloat();
    return s;
}

// Amount with two decimals in the local format.
QString Valor2(double v) { return FormatFloat(QStringLiteral("0.00"), v); }

// Footer pieces that MontaRodape_Bematech joins in an order chosen by family and customer case.
// The Lf and CrLf variants differ only in line endings. The Sempre variants print even when their
// text is empty.
enum TBloco {
    bLaudo, bConfMesa, bConvenio, bCnpj, bNome, bCliente, bClienteSemLf, bConsumidor, bConsumidorComLf, bSaldo,
    bSubsidio, bFornecedor, bCrLf, bOperador, bNomeOperador, bCabecalhoLf, bCabecalhoCrLf, bMensCpf, bMensCpfSempre,
    bObs, bObsSempre,
};

} // namespace

// Builds the receipt footer as one text. It picks the family statement, the TEF layout, or a list
// of blocks per family and customer case.
QString MontaRodape_Bematech(const TDadosRodape &d)
{
    // The password line appears only when a password was given.
    const QString senha = d.senha.isEmpty() ? QString() : MsgFiscal(QStringLiteral("SENHA")) + d.senha;
    QString cabecalho;
    if (!d.mesaComanda.isEmpty()) {
        // A value longer than four characters is a comanda, otherwise a table; both texts end in a
        // dash.
        cabecalho = d.mesaComanda.size() > 4
                        ? MsgFiscal(QStringLiteral("Comanda")) + QStringLiteral(" : ") + d.mesaComanda
                              + QStringLiteral("   - ")
                        : MsgFiscal(QStringLiteral("Mesa")) + QStringLiteral("  : ") + d.mesaComanda
                              + QStringLiteral("           - ");
    }
    const QString blocoCab = cabecalho + senha;
    const QString operador = MsgFiscal(QStringLiteral("Operador")) + QStringLiteral(": ") + d.operador
                             + QStringLiteral(" - ") + d.nmOperador;
    // Model groups tested directly on IdTipoImpFis, matching Mp20() and Espanhol().
    const bool mp20 = IdTipoImpFis == 1 || IdTipoImpFis == 2 || IdTipoImpFis == 9;
    const bool es = IdTipoImpFis == 21;
    // The table-check line appears only when a COO was given: text cut to 48 characters, plus a
    // newline.
    const QString confMesa = d.coo.isEmpty() ? QString()
                                             : (MsgFiscal(QStringLiteral("Conf_mesa")) + QStringLiteral(" - CER ")
                                                + d.cer + QStringLiteral(" - COO ") + d.coo)
                                                       .left(48)
                                                   + '\n';

    // Family statement (keyboard terminal or the family balance mode).
    const int variante = (d.idTpTelaVe == QLatin1String("2") && !d.consumidor.isEmpty() && d.tipoSaldo == QLatin1String("1"))
                             ? 1
                         : (d.impSaldoCupom == QLatin1String("1") && d.tipoSaldo == QLatin1String("1")) ? 2
                         : (d.utilTef == QLatin1String("T") && d.transTef && d.imprCupTefRed == QLatin1String("S")
                            && d.viaTef)
                             ? 3
                             : 4;
    // Variants 1 and 2 print the family statement: the client and consumer names centred on 48
    // columns, then one line per family balance.
    if (variante == 1 || variante == 2) {
        QString corpo = Centraliza(d.cliente + QStringLiteral(" - ") + d.nmCliente, 48) + '\n'
                        + Centraliza(d.consumidor + QStringLiteral(" - ") + d.nmConsumidor, 48) + '\n';
        if (d.precoSubsidio > 0)
            corpo += MsgFiscal(QStringLiteral("PRECO_SUBSIDIO")) + ' ' + Valor2(d.precoSubsidio) + '\n';
        TClientDataSet *sf = d.saldoFam;
        // Balances are listed only when there are one or two rows.
        if (sf && sf->Active() && !sf->IsEmpty() && sf->RecordCount() <= 2) {
            for (sf->First(); !sf->Eof(); sf->Next()) {
                const double saldo = sf->FieldByName(QStringLiteral("VRSALDCONFAM")).AsFloat();
                if (saldo == 0)
                    continue;
                const QString familia = sf->FieldByName(QStringLiteral("CDFAMILISALD")).AsString();
                // Each line shows the balance less the amount used on famSaldo, less a loan debit
                // D, or plus a credit C when famSaldo had the family. Example: 100 with 30 used
                // and a debit of 10 shows 60,00.
                double resto = saldo;
                bool achou = false;
                if (TClientDataSet *fs = d.famSaldo; fs && fs->Active()) {
                    for (fs->First(); !fs->Eof(); fs->Next())
                        if (fs->FieldByName(QStringLiteral("CDFAMILISALD")).AsString().compare(familia, Qt::CaseInsensitive) == 0) {
                            resto -= fs->FieldByName(QStringLiteral("VRSALDCONFAM")).AsFloat();
                            achou = true;
                            break;
                        }
                }
                if (TClientDataSet *em = d.emprestimoFam; em && em->Active()) {
                    auto valor = [&](const char *tipo, double &v) {
                        for (em->First(); !em->Eof(); em->Next())
                            if (em->FieldByName(QStringLiteral("CDFAMILISALD")).AsString().compare(familia, Qt::CaseInsensitive) == 0
                                && em->FieldByName(QStringLiteral("IDTPMOVEXT")).AsString() == QLatin1String(tipo)) {
                                v = em->FieldByName(QStringLiteral("VRMOVEXTCONS")).AsFloat();
                                return true;
                            }
                        return false;
                    };
                    double v = 0;
                    if (valor("D", v))
                        resto -= v;
                    else if (achou && valor("C", v))
                        resto += v;
                }
                corpo += TamFixo(sf->FieldByName(QStringLiteral("NMFAMILISALD")).AsString(), 25)
                         + TamFixoR(Valor2(resto), 22) + '\n';
            }
        }
        if (variante == 1) {
            // Variant 1 adds the total: the sum of all balances minus somaSaldo, the payments of
            // kinds 9 and A counted by FechaCupom_Bematech.
            const double total = (sf && sf->Active() && !sf->IsEmpty()) ? Soma(sf, "VRSALDCONFAM") - d.somaSaldo : 0;
            corpo += TamFixo(QStringLiteral("Saldo Total"), 25) + TamFixoR(Valor2(total), 22) + '\n'
                     + QString(48, QLatin1Char(' ')) + '\n';
        }
        // Each family ends the statement differently. The MP-20 adds the convênio and consumer
        // lines, model 21 only the operator's name, and the others lead with the report number.
        if (mp20) {
            return corpo + MsgFiscal(QStringLiteral("Convenio")) + QStringLiteral(" ..: ") + d.cliente
                   + (d.consumidor.isEmpty() ? QStringLiteral("\n")
                                             : MsgFiscal(QStringLiteral("Consumidor")) + QStringLiteral(" : ") + d.nmConsumidor)
                   + LinhaFornecedor_Bematech() + QStringLiteral("\r\n") + operador + QStringLiteral("\r\n");
        }
        if (es)
            return corpo + LinhaFornecedor_Bematech() + QStringLiteral("\r\n") + d.nmOperador + QStringLiteral("\r\n");
        return d.nrLaudo + QStringLiteral("\r\n\n") + (variante == 2 ? confMesa : QString()) + corpo
               + LinhaFornecedor_Bematech() + QStringLiteral("\r\n") + operador + QStringLiteral("\r\n");
    }

    if (variante == 3) {
        QStringList linhas;
        // Only text ending in a newline becomes a line; whatever follows a string's last newline
        // is dropped.
        for (const QString &s : *d.viaTef) {
            QString resto = s;
            int lf;
            while ((lf = resto.indexOf('\n')) >= 0) {
                linhas << resto.left(lf);
                resto.remove(0, lf + 1);
            }
        }
        QString t;
        // A voucher of fewer than three lines gives only the lines it has.
        for (int i = 0; i < 3 && i < linhas.size(); ++i)
            if (!linhas[i].isEmpty())
                t += TamFixo(linhas[i], 40) + '\n';
        t += blocoCab + '\n' + operador + '\n';
        if (!d.mensCpfCup.isEmpty())
            t += Centraliza(d.mensCpfCup, 47) + '\n';
        if (!d.obsCupFis.isEmpty())
            t += d.obsCupFis + '\n';
        return t + LinhaFornecedor_Bematech();
    }

    // Balance: mode 0 with kind 1 uses the family balances less this sale. Kind 2, or mode 1, uses
    // the consumer balance less this sale plus the subsidy. For example, 50 with 20 spent and a 5
    // subsidy gives 35,00.
    double saldo = 0;
    if (d.impSaldoCupom == QLatin1String("0")) {
        if (d.tipoSaldo == QLatin1String("1"))
            saldo = Soma(d.saldoFam, "VRSALDCONFAM") - d.somaSaldo;
        else if (d.tipoSaldo == QLatin1String("2"))
            saldo = d.saldoCons - d.somaSaldo + d.precoSubsidio;
    } else if (d.impSaldoCupom == QLatin1String("1")) {
        saldo = d.saldoCons - d.somaSaldo + d.precoSubsidio;
    }
    // The balance line needs a consumer, a mode other than 2, and balance kind 1 or 2.
    const bool mostraSaldo = !d.consumidor.isEmpty() && d.impSaldoCupom != QLatin1String("2")
                             && (d.tipoSaldo == QLatin1String("1") || d.tipoSaldo == QLatin1String("2"));

    // Text of one block. Optional blocks give empty text when their data is missing.
    auto bloco = [&](TBloco b) -> QString {
        switch (b) {
        case bLaudo: return d.nrLaudo.isEmpty() ? QString() : d.nrLaudo + QStringLiteral("\r\n\n");
        case bConfMesa: return confMesa;
        case bConvenio:
            return MsgFiscal(QStringLiteral("Convenio")) + QStringLiteral(" ..: ")
                   + (d.cliente + QStringLiteral(" - ") + d.nmCliente).left(40) + '\n';
        case bCnpj: return MsgFiscal(QStringLiteral("CNPJCPF")) + QStringLiteral(" : ") + d.cnpjCpf + '\n';
        case bNome: return MsgFiscal(QStringLiteral("Nome")) + QStringLiteral(" : ") + d.nome + '\n';
        case bCliente:
        case bClienteSemLf:
            if (d.cliente.isEmpty())
                return QString();
            return (b == bCliente ? QStringLiteral("\n") : QString())
                   + (MsgFiscal(QStringLiteral("CDCLIE")) + d.cliente + QStringLiteral(" - ") + d.nmCliente).left(40) + '\n';
        case bConsumidor:
        case bConsumidorComLf:
            if (d.consumidor.isEmpty())
                return QString();
            return (b == bConsumidorComLf ? QStringLiteral("\n") : QString())
                   + (MsgFiscal(QStringLiteral("Consumidor")) + QStringLiteral(" : ") + d.consumidor
                      + QStringLiteral(" - ") + d.nmConsumidor)
                         .left(40)
                   + '\n';
        case bSaldo: return mostraSaldo ? MsgFiscal(QStringLiteral("Sald_Cons")) + Valor2(saldo) + '\n' : QString();
        case bSubsidio:
            return d.precoSubsidio != 0 ? MsgFiscal(QStringLiteral("PRECO_SUBSIDIO")) + ' ' + Valor2(d.precoSubsidio) + '\n'
                                        : QString();
        case bFornecedor: return LinhaFornecedor_Bematech();
        case bCrLf: return QStringLiteral("\r\n");
        case bOperador: return operador + QStringLiteral("\r\n");
        case bNomeOperador: return d.nmOperador + QStringLiteral("\r\n");
        case bCabecalhoLf: return blocoCab + '\n';
        case bCabecalhoCrLf: return blocoCab + QStringLiteral("\r\n");
        case bMensCpf: return d.mensCpfCup.isEmpty() ? QString() : Centraliza(d.mensCpfCup, 47) + QStringLiteral("\r\n");
        case bMensCpfSempre: return Centraliza(d.mensCpfCup, 47) + QStringLiteral("\r\n");
        case bObs: return d.obsCupFis.isEmpty() ? QString() : d.obsCupFis + QStringLiteral("\r\n");
        case bObsSempre: return d.obsCupFis + QStringLiteral("\r\n");
        }
        return QString();
    };

    const bool convenio = d.convenio;
    const bool cnpj = !d.cnpjCpf.isEmpty();
    // The name counts only together with a CNPJ/CPF.
    const bool nome = cnpj && !d.nome.isEmpty();
    QList<TBloco> blocos;
    // MP-20 layouts put the operator and header after the supplier line and always print the CPF
    // message and observation slots.
    if (mp20) {
        if (convenio)
            blocos = {bConvenio, bConsumidor, bSaldo, bSubsidio, bFornecedor, bCrLf, bOperador, bCabecalhoLf, bObsSempre};
        else if (nome)
            blocos = {bCnpj, bNome, bClienteSemLf, bConsumidorComLf, bSaldo, bSubsidio, bFornecedor, bCrLf,
                      bOperador, bCabecalhoCrLf, bMensCpfSempre, bObsSempre};
        else if (cnpj)
            blocos = {bCnpj, bCliente, bConsumidor, bSaldo, bSubsidio, bFornecedor, bCrLf,
                      bOperador, bCabecalhoCrLf, bMensCpfSempre, bObsSempre};
        else
            blocos = {bCliente, bConsumidor, bSaldo, bSubsidio, bFornecedor, bCrLf, bOperador, bCabecalhoLf, bObsSempre};
    } else if (es) {
        // Model 21 prints the operator's name alone. Only its convênio layout has no supplier
        // line.
        if (convenio)
            blocos = {bConvenio, bConsumidor, bSaldo, bSubsidio, bNomeOperador, bCabecalhoLf, bObs};
        else if (nome)
            blocos = {bCnpj, bNome, bCliente, bConsumidor, bSaldo, bSubsidio, bNomeOperador, bCabecalhoLf, bMensCpf,
                      bObs, bFornecedor};
        else if (cnpj)
            blocos = {bCnpj, bCliente, bConsumidor, bSaldo, bSubsidio, bNomeOperador, bCabecalhoLf, bMensCpf, bObs,
                      bFornecedor};
        else
            blocos = {bCliente, bConsumidor, bSaldo, bSubsidio, bNomeOperador, bCabecalhoLf, bObs, bFornecedor};
    } else {
        // Other models open with the report number and the table check.
        if (convenio)
            blocos = {bLaudo, bConfMesa, bConvenio, bConsumidor, bSaldo, bSubsidio, bCabecalhoLf, bOperador, bObs,
                      bFornecedor};
        else if (cnpj)
            blocos = {bLaudo, bConfMesa, bCliente, bConsumidor, bSaldo, bSubsidio, bCabecalhoLf, bOperador,
                      bMensCpf, bObs, bFornecedor};
        else
            blocos = {bLaudo, bConfMesa, bCliente, bConsumidor, bSaldo, bSubsidio, bCabecalhoLf, bOperador, bObs,
                      bFornecedor};
    }
    QString t;
    for (TBloco b : blocos)
        t += bloco(b);
    return t;
}


// --- closing the receipt -------------------------------------------------------

namespace {

// Payment fields copied into the TEF set. A field missing on either side is skipped.
const char *const kCamposPagamento[] = {
    "CDFILIAL",    "IDTIPOMOVIVE", "DTHRINCMOV", "CDTIPORECE",   "NMTIPORECE",   "IDTIPORECE", "VRMOVIVEND",
    "VRMOVIVEOUT", "VRCOTINDOUT",  "CDTIPOTROCO", "NRORDTROCO",  "CDCLIENTE",    "CDCONSUMIDOR", "DTMOVIMCAIXA",
    "DSIMPFISCAL", "CDFPIMPFIS",   "NRCARTBANCO", "CDNSUHOSTTEF", "CDBANCARTCR", "CDTIPORECEORIG",
};

QString Campo(TClientDataSet &ds, const char *nome)
{
    // A field the set lacks reads as empty text.
    TField *f = ds.FindField(QString::fromLatin1(nome));
    return f ? f->AsString() : QString();
}

void CopiaPagamento(TClientDataSet &de, TClientDataSet &para)
{
    // Appends one row to the target set and copies the listed fields one by one.
    para.Append();
    for (const char *nome : kCamposPagamento) {
        TField *o = de.FindField(QString::fromLatin1(nome));
        TField *d = para.FindField(QString::fromLatin1(nome));
        if (o && d)
            d->SetValue(o->Value());
    }
    para.Post();
}

bool LocalizaTipoRece(TClientDataSet &ds, const QString &codigo)
{
    // Leaves the cursor on the matching kind, whose fields the caller then reads.
    for (ds.First(); !ds.Eof(); ds.Next())
        if (Campo(ds, "CDTIPORECE") == codigo)
            return true;
    return false;
}

// Raised inside the stages when the close cannot go on; shown and logged once.
struct TFalhaFechamento
{
    QString texto;
};

} // namespace

// Closes the open receipt in three stages: discount or surcharge, one payment per merged payment
// row, and the footer, followed by an optional change voucher. A failed stage may be retried only
// in a TEF sale. Errors thrown inside are shown, logged and answered with false.
bool FechaCupom_Bematech(int &inStatus, bool valeTroco, bool mostraErro, bool transTef, const QString &utilTef,
                         const QString &obsCupFis, const QString &, TClientDataSet *movCaixa, TClientDataSet *receb,
                         double desconto, double troco, double acrescimo, QString &, QString &, const QString &senha,
                         const QString &cliente, const QString &nmCliente, const QString &consumidor,
                         const QString &nmConsumidor, const QString &cnpjCpf, const QString &nome,
                         const QString &operador, const QString &nmOperador, const QString &mesaComanda, const QString &,
                         const QString &idTpTelaVe, TClientDataSet *saldoFam, TClientDataSet *famSaldo,
                         TClientDataSet *emprestimoFam, const QString &tipoSaldo, double saldoCons,
                         double precoSubsidio, const QString &impSaldoCupom, const QString &mensCpfCup,
                         const QString &cooArg, const QString &cerArg, QStringList *viaTef,
                         const QString &imprCupTefRed)
{
    TdtmCupomFiscal *dm = CriaDtmCupomFiscal();
    TDadosRodape rod;
    rod.senha = senha;
    rod.mesaComanda = mesaComanda;
    rod.cliente = cliente;
    rod.nmCliente = nmCliente;
    rod.consumidor = consumidor;
    rod.nmConsumidor = nmConsumidor;
    rod.cnpjCpf = cnpjCpf;
    rod.nome = nome;
    rod.operador = operador;
    rod.nmOperador = nmOperador;
    rod.idTpTelaVe = idTpTelaVe;
    rod.saldoFam = saldoFam;
    rod.famSaldo = famSaldo;
    rod.emprestimoFam = emprestimoFam;
    rod.tipoSaldo = tipoSaldo;
    rod.saldoCons = saldoCons;
    rod.precoSubsidio = precoSubsidio;
    rod.impSaldoCupom = impSaldoCupom;
    rod.mensCpfCup = mensCpfCup;
    rod.utilTef = utilTef;
    rod.transTef = transTef;
    rod.imprCupTefRed = imprCupTefRed;
    rod.viaTef = viaTef;
    rod.obsCupFis = obsCupFis;
    rod.nrLaudo = stNrLaudo;
    // A COO given is padded by Ajusta to 6. The CER is read as a number, 0 when it is not numeric,
    // and padded the same way.
    if (!cooArg.isEmpty()) {
        rod.coo = Ajusta(cooArg, 6);
        if (!rod.coo.isEmpty())
            rod.cer = Ajusta(QString::number(cerArg.trimmed().toLongLong()), 6);
    }

    // Status handed back at every exit; a retried TEF step sets 1, and a refused one sets 3.
    int valorRetorno = inStatus;
    const bool tef = TemTef(utilTef, transTef);
    // The operator may retry a failed step of a TEF sale; elsewhere a failure
    // ends the close at once.
    auto repete = [&]() {
        if (!tef)
            return false;
        if (PerguntaImprimeNovamente()) {
            valorRetorno = 1;
            return true;
        }
        valorRetorno = 3;
        return false;
    };

    try {
        // Missing sets end the close through the catch below, which shows the text.
        if (!movCaixa || !receb)
            throw TFalhaFechamento{QStringLiteral("FechaCupom_Bematech: pagamentos ou tipos de recebimento ausentes")};
        TClientDataSet &mov = *dm->cdsMovCaixa;
        TClientDataSet &movTef = *dm->cdsMovCaixaTef;
        TClientDataSet &tipos = *dm->cdsRecebAux;
        // Both working sets take the caller's payments. The TEF set is emptied to keep only its
        // structure, and stage 2 fills it.
        mov.SetData(movCaixa->Data());
        movTef.SetData(movCaixa->Data());
        movTef.EmptyDataSet();
        bool temIdx = false;
        for (const TIndexDef &i : movTef.IndexDefs())
            temIdx = temIdx || i.Name == QLatin1String("idxNRORDTROCO");
        // The two indexes are added only when the set does not already have them.
        if (!temIdx) {
            movTef.AddIndex(QStringLiteral("idxNRORDTROCO"), QStringLiteral("NRORDTROCO;DTHRINCMOV"), ixDescending);
            movTef.AddIndex(QStringLiteral("idxDTHRINCMOV"), QStringLiteral("DTHRINCMOV"));
        }
        movTef.SetIndexName(QStringLiteral("idxNRORDTROCO"));
        tipos.SetData(receb->Data());

        // A TEF sale with utilTef T first waits for a good printer state. The operator either
        // retries or stops with status 3.
        if (utilTef == QLatin1String("T") && transTef) {
            while (!Estado_Imp_Bematech(true, false)) {
                if (!PerguntaImprimeNovamente()) {
                    inStatus = 3;
                    return false;
                }
                valorRetorno = 1;
            }
        }

        // Stage 1: start of the closing with the discount or surcharge.
        for (;;) {
            bool ok = false;
            if (Mp20()) {
                // Discount takes precedence over surcharge. With neither, kind D and "0000" are
                // sent.
                if (desconto > 0)
                    ok = EnviaComando_Bematech(QStringLiteral("32"), {QStringLiteral("d"), ValorMp20(Trunc2(desconto), 12)}, 1, true);
                else if (acrescimo > 0)
                    ok = EnviaComando_Bematech(QStringLiteral("32"), {QStringLiteral("a"), ValorMp20(Trunc2(acrescimo), 12)}, 1, true);
                else
                    ok = EnviaComando_Bematech(QStringLiteral("32"), {QStringLiteral("D"), QStringLiteral("0000")}, 1, true);
            } else if (BemaFI()) {
                QString tipo = QStringLiteral("d"), valor;
                if (desconto > 0)
                    valor = ValorFI("0.00", Trunc2(desconto));
                else if (acrescimo > 0) {
                    tipo = QStringLiteral("a");
                    valor = ValorFI("0.00", Trunc2(acrescimo));
                } else {
                    // With neither, kind d goes with the discount's own value as text, for example
                    // "0".
                    valor = FloatToStr(desconto);
                }
                const QString entrada = Espanhol() ? QStringLiteral("Bematech_FI_IniciaCierreCupon")
                                                   : QStringLiteral("Bematech_FI_IniciaFechamentoCupom");
                const int r = Espanhol() ? CHAMA(Bematech_FI_IniciaCierreCupon, L1(tipo).constData(), "$", L1(valor).constData())
                                         : CHAMA(Bematech_FI_IniciaFechamentoCupom, L1(tipo).constData(), "$", L1(valor).constData());
                ok = AnalisaFI(r, entrada + QStringLiteral(" : ") + tipo + QStringLiteral(" - $ - ") + valor, mostraErro);
            }
            if (ok)
                break;
            if (!repete()) {
                inStatus = valorRetorno;
                return false;
            }
        }

        // Stage 2: one printer payment per registered payment row.
        for (mov.First(); !mov.Eof(); mov.Next()) {
            const QString tipoMov = Campo(mov, "IDTIPOMOVIVE");
            const bool registra = tipoMov == QLatin1String("E") || tipoMov == QLatin1String("T");
            // In a TEF sale, a row of type E or T whose kind already has an E row in the TEF set
            // adds its amount to that row, so one printer payment covers the kind. Card rows of 30
            // and 20 become one payment of 50.
            if (tef && registra) {
                const QString tipoRece = Campo(mov, "CDTIPORECE");
                bool somou = false;
                for (movTef.First(); !movTef.Eof(); movTef.Next())
                    if (Campo(movTef, "CDTIPORECE") == tipoRece && Campo(movTef, "IDTIPOMOVIVE") == QLatin1String("E")) {
                        movTef.Edit();
                        movTef.FieldByName(QStringLiteral("VRMOVIVEND"))
                            .SetAsFloat(movTef.FieldByName(QStringLiteral("VRMOVIVEND")).AsFloat()
                                        + mov.FieldByName(QStringLiteral("VRMOVIVEND")).AsFloat());
                        movTef.Post();
                        somou = true;
                        break;
                    }
                if (somou)
                    continue;
            }
            CopiaPagamento(mov, movTef);
        }
        // Payments reach the printer in the order they were entered.
        movTef.SetIndexName(QStringLiteral("idxDTHRINCMOV"));
        int pagamentos = 0;
        double somaSaldo = 0;
        bool convenio = false;
        for (movTef.First(); !movTef.Eof(); movTef.Next()) {
            const QString tipoMov = Campo(movTef, "IDTIPOMOVIVE");
            if (tipoMov != QLatin1String("E") && tipoMov != QLatin1String("T"))
                continue;
            // Card rows, those with CDBANCARTCR, are looked up by their original kind.
            const QString chave = Campo(movTef, "CDBANCARTCR").isEmpty() ? Campo(movTef, "CDTIPORECE")
                                                                          : Campo(movTef, "CDTIPORECEORIG");
            // An unknown kind ends the close through the catch, which shows and logs the code.
            if (!LocalizaTipoRece(tipos, chave))
                throw TFalhaFechamento{MsgFiscal(QStringLiteral("TipoReceNCad")) + ' ' + chave};
            const QString idTipo = Campo(tipos, "IDTIPORECE");
            const double valor = movTef.FieldByName(QStringLiteral("VRMOVIVEND")).AsFloat();
            // Kind 8 selects the convênio footer layout; kinds 9 and A add to somaSaldo for the
            // balance lines.
            if (idTipo == QLatin1String("8"))
                convenio = true;
            if (idTipo == QLatin1String("9") || idTipo == QLatin1String("A"))
                somaSaldo += valor;
            for (;;) {
                bool ok = false;
                if (Mp20()) {
                    const QString forma = Campo(tipos, "CDFPIMPFIS").trimmed();
                    if (forma.isEmpty()) {
                        // A kind the printer has no form for is never sent.
                        const QString texto = MsgFiscal(QStringLiteral("FormPgtoNProg"));
                        ImpFisDebug(QStringLiteral("ERRO!!! ") + texto + QStringLiteral(" ") + chave);
                        if (mostraErro)
                            MensagemFiscal(texto, tpInformacao);
                    } else {
                        ok = EnviaComando_Bematech(QStringLiteral("72"), {forma, ValorMp20(valor, 12)}, 1, true);
                    }
                } else if (BemaFI()) {
                    // BemaFI32 pays by the kind's name cut to 16 characters, the same length
                    // CarregaRec_Bematech programs.
                    const QString forma = Campo(tipos, "NMTIPORECE").left(16);
                    const QString v = ValorFI("#0.00", valor);
                    const QString entrada = Espanhol() ? QStringLiteral("Bematech_FI_EfectuaFormaPago")
                                                       : QStringLiteral("Bematech_FI_EfetuaFormaPagamento");
                    const int r = Espanhol() ? CHAMA(Bematech_FI_EfectuaFormaPago, L1(forma).constData(), L1(v).constData())
                                             : CHAMA(Bematech_FI_EfetuaFormaPagamento, L1(forma).constData(), L1(v).constData());
                    ok = AnalisaFI(r, entrada + QStringLiteral(" : ") + forma + QStringLiteral(" - ") + v, mostraErro);
                }
                if (ok)
                    break;
                if (!repete()) {
                    // The change-order index is restored before leaving, as it is after the loop.
                    movTef.SetIndexName(QStringLiteral("idxNRORDTROCO"));
                    inStatus = valorRetorno;
                    return false;
                }
            }
            ++pagamentos;
        }
        movTef.SetIndexName(QStringLiteral("idxNRORDTROCO"));
        // Without a payment the printer cannot end the receipt: it stays open
        // and the caller cancels it or tries again.
        if (pagamentos == 0) {
            ImpFisDebug(QStringLiteral("ERRO!!! FechaCupom_Bematech: nenhum pagamento registrado"));
            inStatus = valorRetorno;
            return false;
        }

        // Stage 3: the footer.
        rod.somaSaldo = somaSaldo;
        rod.convenio = convenio;
        for (;;) {
            // The footer is rebuilt from the same data on each attempt.
            const QString texto = MontaRodape_Bematech(rod);
            bool ok = false;
            if (Mp20()) {
                ok = EnviaComando_Bematech(QStringLiteral("34"), {texto}, 0, true);
            } else if (Espanhol()) {
                ok = AnalisaFI(CHAMA(Bematech_FI_FinalizarCierreCupon, L1(texto).constData()),
                               QStringLiteral("Bematech_FI_FinalizarCierreCupon"), mostraErro);
            } else if (Fi32()) {
                ok = AnalisaFI(CHAMA(Bematech_FI_TerminaFechamentoCupom, L1(texto).constData()),
                               QStringLiteral("Bematech_FI_TerminaFechamentoCupom"), mostraErro);
            }
            if (ok)
                break;
            if (!repete()) {
                inStatus = valorRetorno;
                return false;
            }
        }

        // The change voucher records troco on the CV slot with the cash form; its result does not
        // change the close's answer.
        if (valeTroco) {
            if (Mp20()) {
                EnviaComando_Bematech(QStringLiteral("25"), {IdTotParcCV, ValorMp20(troco, 12), Dinheiro16()}, 2, true);
            } else if (BemaFI()) {
                const QString v = ValorFI("0.00", troco);
                const QString entrada = Espanhol() ? QStringLiteral("Bematech_FI_RecibimientoNoFiscal")
                                                   : QStringLiteral("Bematech_FI_RecebimentoNaoFiscal");
                const int r = Espanhol() ? CHAMA(Bematech_FI_RecibimientoNoFiscal, L1(IdTotParcCV).constData(),
                                                 L1(v).constData(), L1(Dinheiro16()).constData())
                                         : CHAMA(Bematech_FI_RecebimentoNaoFiscal, L1(IdTotParcCV).constData(),
                                                 L1(v).constData(), L1(Dinheiro16()).constData());
                AnalisaFI(r, entrada + QStringLiteral(" : ") + IdTotParcCV + QStringLiteral(" - ") + v
                                 + QStringLiteral(" - ") + Dinheiro16(),
                          mostraErro);
            }
        }
        // Success hands back the status, which is 1 after any retry.
        inStatus = valorRetorno;
        return true;
    } catch (const TFalhaFechamento &f) {
        ImpFisDebug(QStringLiteral("ERRO!!! ") + f.texto);
        MensagemFiscal(f.texto, tpErro);
    } catch (const Exception &e) {
        ImpFisDebug(QStringLiteral("ERRO!!! ") + e.Message());
        MensagemFiscal(e.Message(), tpErro);
    } catch (const std::exception &e) {
        ImpFisDebug(QStringLiteral("ERRO!!! ") + QString::fromLocal8Bit(e.what()));
        MensagemFiscal(QString::fromLocal8Bit(e.what()), tpErro);
    }
    inStatus = valorRetorno;
    return false;
}

// --- readings and reports ----------------------------------------------------------

bool Leitura_X_Bematech(const QString &)
{
    // Each family prints an X reading through its own command or entry; other models report false.
    if (Mp20())
        return EnviaComando_Bematech(QStringLiteral("06"), {}, -1, true);
    if (Espanhol())
        return AnalisaFI(CHAMA(Bematech_FI_LecturaX), QStringLiteral("Bematech_FI_LecturaX"), true);
    if (Fi32())
        return AnalisaFI(CHAMA(Bematech_FI_LeituraX), QStringLiteral("Bematech_FI_LeituraX"), true);
    return false;
}

bool Reducao_Z_Bematech(const QString &)
{
    if (Mp20())
        return EnviaComando_Bematech(QStringLiteral("05"), {}, -1, true);
    // Before the Z reduction, the movement date is kept in stDataCat. That read is not analysed.
    if (Fi32()) {
        QByteArray b = Buffer(6);
        CHAMA(Bematech_FI_DataMovimento, b.data());
        stDataCat = LeBuffer(b);
        return AnalisaFI(CHAMA(Bematech_FI_ReducaoZ, "", ""), QStringLiteral("Bematech_FI_ReducaoZ;"), true);
    }
    if (Espanhol()) {
        // Model 21 sends the computer's date and time as ddMMyyyy and hhmmss.
        const QDateTime agora = QDateTime::currentDateTime();
        const QString data = agora.toString(QStringLiteral("ddMMyyyy"));
        const QString hora = agora.toString(QStringLiteral("hhmmss"));
        return AnalisaFI(CHAMA(Bematech_FI_ReduccionZ, L1(data).constData(), L1(hora).constData()),
                         QStringLiteral("Bematech_FI_ReduccionZ : ") + data + QStringLiteral(" - ") + hora, true);
    }
    return false;
}

bool DadosUltimaReducaoMFD_Bematech(QString &dados)
{
    if (!Fi32())
        return false;
    // The buffer is the caller's text followed by 1278 blanks and a NUL. The library overwrites
    // it, and dados takes the result up to the NUL.
    QByteArray b = L1(dados) + QByteArray(1278, ' ');
    b.append('\0');
    const int r = CHAMA(Bematech_FI_DadosUltimaReducaoMFD, b.data());
    dados = LeBuffer(b);
    return AnalisaFI(r, QStringLiteral("Bematech_FI_DadosUltimaReducaoMFD;"), true);
}

bool RelGerencial_Bematech()
{
    // Opens a management report with a single blank text.
    if (Mp20())
        return EnviaComando_Bematech(QStringLiteral("20"), {QStringLiteral(" ")}, 0, true);
    if (Espanhol())
        return AnalisaFI(CHAMA(Bematech_FI_InformeGerencial, " "), QStringLiteral("Bematech_FI_InformeGerencial"), true);
    if (Fi32())
        return AnalisaFI(CHAMA(Bematech_FI_RelatorioGerencial, " "), QStringLiteral("Bematech_FI_RelatorioGerencial"), true);
    return false;
}

bool FechRelatGerenc_Bematech(bool mostraMensagens, bool cancelaCupomAberto)
{
    // Both flags pass through; on the MP-20, cancelaCupomAberto is not used.
    if (Mp20())
        return EnviaComando_Bematech(QStringLiteral("21"), {}, -1, mostraMensagens);
    if (Espanhol())
        return AnalisaFI(CHAMA(Bematech_FI_CierraInformeGerencial), QStringLiteral("Bematech_FI_CierraInformeGerencial"),
                         mostraMensagens, cancelaCupomAberto);
    if (Fi32())
        return AnalisaFI(CHAMA(Bematech_FI_FechaRelatorioGerencial), QStringLiteral("Bematech_FI_FechaRelatorioGerencial"),
                         mostraMensagens, cancelaCupomAberto);
    return false;
}

bool Retorno_Aliquotas_Bematech()
{
    if (Mp20())
        return EnviaComando_Bematech(QStringLiteral("26"), {}, -1, true);
    if (!BemaFI())
        return false;
    QByteArray l = Buffer(79), i = Buffer(79);
    // Fills stRetorno and stAliquotaIss for callers. Only the ISS read decides the result.
    int r = Espanhol() ? CHAMA(Bematech_FI_RetornoAlicuotas, l.data()) : CHAMA(Bematech_FI_RetornoAliquotas, l.data());
    stRetorno = LeBuffer(l);
    AnalisaFI(r, QStringLiteral("Bematech_FI_RetornoAliquotas\r\nRetorno da Impressora : ") + stRetorno, false);
    r = Espanhol() ? CHAMA(Bematech_FI_VerificaAlicuotasIss, i.data()) : CHAMA(Bematech_FI_VerificaAliquotasIss, i.data());
    stAliquotaIss = LeBuffer(i);
    const bool ok = AnalisaFI(r, QStringLiteral("Bematech_FI_VerificaAliquotasIss\r\nRetorno da Impressora : ") + stAliquotaIss,
                              false);
    stRetorno = stRetorno.trimmed();
    return ok;
}

bool Memoria_Fiscal_Bematech(const QString &tipo, const QString &inicio, const QString &fim, const QString &terceiro)
{
    // MP-20 passes the three values to command 08. BemaFI32 reads by date (D) or by reduction (R)
    // and ignores terceiro. Any other tipo gives false.
    if (Mp20())
        return EnviaComando_Bematech(QStringLiteral("08"), {inicio, fim, terceiro}, 2, true);
    if (!BemaFI())
        return false;
    if (tipo == QLatin1String("D")) {
        const QString e = Espanhol() ? QStringLiteral("Bematech_FI_LecturaMemoriaFiscalFecha")
                                     : QStringLiteral("Bematech_FI_LeituraMemoriaFiscalData");
        const int r = Espanhol() ? CHAMA(Bematech_FI_LecturaMemoriaFiscalFecha, L1(inicio).constData(), L1(fim).constData())
                                 : CHAMA(Bematech_FI_LeituraMemoriaFiscalData, L1(inicio).constData(), L1(fim).constData());
        return AnalisaFI(r, e + QStringLiteral(" : ") + inicio + QStringLiteral(" - ") + fim, true);
    }
    if (tipo == QLatin1String("R")) {
        const QString e = Espanhol() ? QStringLiteral("Bematech_FI_LecturaMemoriaFiscalReduccion")
                                     : QStringLiteral("Bematech_FI_LeituraMemoriaFiscalReducao");
        const int r = Espanhol()
                          ? CHAMA(Bematech_FI_LecturaMemoriaFiscalReduccion, L1(inicio).constData(), L1(fim).constData())
                          : CHAMA(Bematech_FI_LeituraMemoriaFiscalReducao, L1(inicio).constData(), L1(fim).constData());
        return AnalisaFI(r, e + QStringLiteral(" : ") + inicio + QStringLiteral(" - ") + fim, true);
    }
    return false;
}

// --- cash, drawer and devices --------------------------------------------------

bool Suprimento_Bematech(double valor)
{
    CriaDtmCupomFiscal();
    if (Mp20()) {
        // MP-20 sends 0.01 for a zero value through the non-fiscal voucher of totalizer SU.
        if (!Cupom_NFiscNVinc_Bematech(QStringLiteral("SU"), ValorMp20(valor == 0 ? 0.01 : valor, 12), QString())) {
            MensagemFiscal(MsgFiscal(QStringLiteral("ErroComando")), tpInformacao);
            return false;
        }
        return true;
    }
    // BemaFI32 skips zero or negative values and reports success.
    if (!BemaFI() || valor <= 0)
        return true;
    const QString v = ValorFI("0.00", valor);
    const bool ok = Espanhol()
                        ? AnalisaFI(CHAMA(Bematech_FI_Provision, L1(v).constData(), "Efectivo"),
                                    QStringLiteral("Bematech_FI_Provision : ") + v + QStringLiteral(" - Efectivo"), true)
                        : AnalisaFI(CHAMA(Bematech_FI_Suprimento, L1(v).constData(), "Dinheiro"),
                                    QStringLiteral("Bematech_FI_Suprimento : ") + v + QStringLiteral(" - Dinheiro"), true);
    if (!ok)
        MensagemFiscal(MsgFiscal(QStringLiteral("ErroComando")), tpInformacao);
    return ok;
}

bool Sangria_Bematech(double valor)
{
    CriaDtmCupomFiscal();
    // A zero value becomes 0.01 on both families.
    if (valor == 0)
        valor = 0.01;
    if (Mp20()) {
        if (!Cupom_NFiscNVinc_Bematech(QStringLiteral("SA"), ValorMp20(valor, 12), QString())) {
            MensagemFiscal(MsgFiscal(QStringLiteral("ErroComando")), tpInformacao);
            return false;
        }
        return true;
    }
    if (!BemaFI())
        return true;
    const QString v = ValorFI("0.00", valor);
    const bool ok = AnalisaFI(CHAMA(Bematech_FI_Sangria, L1(v).constData()), QStringLiteral("Bematech_FI_Sangria : ") + v, true);
    if (!ok)
        MensagemFiscal(MsgFiscal(QStringLiteral("ErroComando")), tpInformacao);
    return ok;
}

QString Estado_Gaveta_Bematech()
{
    if (Mp20()) {
        // MP-20 returns the answer of command 23, or empty text when the send fails.
        if (EnviaComando_Bematech(QStringLiteral("23"), {}, -1, true))
            return RetornoImpFiscal(QStringLiteral("23"), true);
        return QString();
    }
    if (!BemaFI())
        return QString();
    int estado = 1;
    const int r = CHAMA(Bematech_FI_VerificaEstadoGaveta, &estado);
    // A failed analysis, which here may cancel an open receipt, gives empty text. Otherwise estado
    // 1 gives "01" and any other value "00".
    if (!AnalisaFI(r, QStringLiteral("Bematech_FI_VerificaEstadoGaveta: ") + QString::number(estado), true, true))
        return QString();
    return estado == 1 ? QStringLiteral("01") : QStringLiteral("00");
}

bool Abre_Gaveta_Bematech(bool mostraErros)
{
    // MP-20 sends 22|255 as the command code; other models report false.
    if (Mp20())
        return EnviaComando_Bematech(QStringLiteral("22|255"), {}, -1, mostraErros);
    if (Espanhol())
        return AnalisaFI(CHAMA(Bematech_FI_AccionaGaveta), QStringLiteral("Bematech_FI_AccionaGaveta"), true);
    if (Fi32())
        return AnalisaFI(CHAMA(Bematech_FI_AcionaGaveta), QStringLiteral("Bematech_FI_AcionaGaveta"), true);
    return false;
}

bool Guilhotina_Bematech(int modo)
{
    // Fi32 only; modo is passed to the library unchanged.
    if (!Fi32())
        return false;
    return AnalisaFI(CHAMA(Bematech_FI_AcionaGuilhotinaMFD, modo), QStringLiteral("Bematech_FI_AcionaGuilhotinaMFD"), false);
}

bool CodigoBarra_Bematech(const QString &codigo, const QString &simbologia)
{
    // Only models 18 and 19 print bar codes; other models report success without printing.
    if (IdTipoImpFis != 18 && IdTipoImpFis != 19)
        return true;
    // The code is printed inside a management report, which is closed only when the bar code
    // succeeds.
    RelGerencial_Bematech();
    // largura is the width Ajusta gives the code before printing; 0 sends the code as given.
    struct TSimb
    {
        const char *nome;
        int largura;
        int (**entrada)(const char *);
    };
    static const TSimb simbs[] = {
        {"CODABAR", 8, &BemaFI32::Bematech_FI_CodigoBarrasCODABARMFD},
        {"CODE128", 16, &BemaFI32::Bematech_FI_CodigoBarrasCODE128MFD},
        {"CODE39", 0, &BemaFI32::Bematech_FI_CodigoBarrasCODE39MFD},
        {"CODE93", 0, &BemaFI32::Bematech_FI_CodigoBarrasCODE93MFD},
        {"EAN13", 12, &BemaFI32::Bematech_FI_CodigoBarrasEAN13MFD},
        {"EAN8", 7, &BemaFI32::Bematech_FI_CodigoBarrasEAN8MFD},
        {"ISBN", 9, &BemaFI32::Bematech_FI_CodigoBarrasISBNMFD},
        {"ITF", 14, &BemaFI32::Bematech_FI_CodigoBarrasITFMFD},
        {"MSI", 7, &BemaFI32::Bematech_FI_CodigoBarrasMSIMFD},
        {"PLESSEY", 7, &BemaFI32::Bematech_FI_CodigoBarrasPLESSEYMFD},
        {"UPCA", 11, &BemaFI32::Bematech_FI_CodigoBarrasUPCAMFD},
        {"UPCE", 0, &BemaFI32::Bematech_FI_CodigoBarrasUPCEMFD},
    };
    // A symbology with no match calls nothing and is judged by the last stored code.
    int codigoRet = inRetorno;
    QString debug;
    if (simbologia == QLatin1String("PDF417")) {
        // PDF417 goes with the fixed parameters 4, 8, 2 and 0.
        codigoRet = CHAMA(Bematech_FI_CodigoBarrasPDF417MFD, 4, 8, 2, 0, L1(codigo).constData());
        debug = QStringLiteral("Bematech_FI_CodigoBarrasPDF417MFD : ") + codigo;
    } else {
        for (const TSimb &s : simbs) {
            if (simbologia != QLatin1String(s.nome))
                continue;
            const QString enviado = s.largura ? Ajusta(codigo, s.largura) : codigo;
            const QString nome = QStringLiteral("Bematech_FI_CodigoBarras") + QLatin1String(s.nome) + QStringLiteral("MFD");
            // The log name on an unbound entry is the symbology name rather than the entry's full
            // name.
            codigoRet = Bema::Chama(*s.entrada, s.nome, L1(enviado).constData());
            debug = nome + QStringLiteral(" : ") + enviado;
        }
    }
    // A failure leaves the report open and shows the command error.
    if (AnalisaFI(codigoRet, debug, true)) {
        FechRelatGerenc_Bematech(true, false);
        return true;
    }
    MensagemFiscal(MsgFiscal(QStringLiteral("ErroComando")), tpInformacao);
    return false;
}

// --- queries ------------------------------------------------------------------------

QDateTime DataMov_Bematech()
{
    // Reads the movement date as ddMMyy. For example, "150324" gives day 15, month 3, with the
    // year taken from 24 by AnoJanela.
    QString texto;
    if (Mp20()) {
        if (EnviaComando_Bematech(QStringLiteral("35"), {QStringLiteral("27")}, 0, false))
            texto = RetornoImpFiscal_Bematech(QStringLiteral("3527"), true).trimmed();
    } else if (BemaFI()) {
        QByteArray b = Buffer(6);
        const int r = Espanhol() ? CHAMA(Bematech_FI_FechaMovimiento, b.data()) : CHAMA(Bematech_FI_DataMovimento, b.data());
        texto = LeBuffer(b);
        AnalisaFI(r, QStringLiteral("Bematech_FI_DataMovimento\r\nRetorno da Impressora : ") + texto, false);
    }
    const QDate hoje = QDate::currentDate();
    // An all-zero date means today, at midnight.
    if (texto == QLatin1String("000000"))
        return QDateTime(hoje, QTime(0, 0));
    bool okD = false, okM = false, okA = false;
    const int dia = texto.mid(0, 2).toInt(&okD);
    const int mes = texto.mid(2, 2).toInt(&okM);
    const int aa = texto.mid(4, 2).toInt(&okA);
    const QDate d(AnoJanela(aa, hoje.year()), mes, dia);
    // Short, non-numeric or impossible text also falls back to today at midnight.
    if (texto.size() < 6 || !okD || !okM || !okA || !d.isValid())
        return QDateTime(hoje, QTime(0, 0));
    return QDateTime(d, QTime(0, 0));
}

bool InfImpTerm_Bematech(QString &primeiro, QString &ultimo, QString &cancelados)
{
    // Models 18, 19 and 27 only. The two reads are analysed without messages and the answer is
    // true.
    if (IdTipoImpFis != 18 && IdTipoImpFis != 19 && IdTipoImpFis != 27)
        return false;
    QByteArray a = Buffer(6), b = Buffer(6), c = Buffer(4);
    int r = CHAMA(Bematech_FI_InicioFimCOOsMFD, a.data(), b.data());
    primeiro = LeBuffer(a);
    ultimo = LeBuffer(b);
    AnalisaFI(r, QStringLiteral("Bematech_FI_RegistrosTipo60\r\nRetorno da Impressora : ") + primeiro + QStringLiteral(" - ") + ultimo,
              false);
    r = CHAMA(Bematech_FI_NumeroCuponsCancelados, c.data());
    cancelados = LeBuffer(c);
    AnalisaFI(r, QStringLiteral("Bematech_FI_NumeroCuponsCancelados\r\nRetorno da Impressora : ") + cancelados, false);
    return true;
}

bool Modelo_Impressora_Bematech(QString &marca, QString &modelo, QString &tipo)
{
    // Fi32 only; other models answer true with the outputs untouched.
    if (!Fi32())
        return true;
    QByteArray a = Buffer(15), b = Buffer(20), c = Buffer(7);
    const int r = CHAMA(Bematech_FI_MarcaModeloTipoImpressoraMFD, a.data(), b.data(), c.data());
    marca = LeBuffer(a);
    modelo = LeBuffer(b);
    tipo = LeBuffer(c);
    return AnalisaFI(r, QStringLiteral("Bematech_FI_MarcaModeloTipoImpressoraMFD\r\nRetorno da Impressora : ") + marca
                            + QStringLiteral(" - ") + modelo + QStringLiteral(" - ") + tipo,
                     true);
}

// --- non-fiscal vouchers --------------------------------------------------------------

bool Cupom_NFiscNVinc_Bematech(const QString &totalizador, const QString &valor, const QString &forma)
{
    if (Mp20()) {
        const QString t = totalizador.toUpper();
        // MP-20 totalizers SU and SA, in any letter case, go without a payment form; all others
        // send one.
        if (t == QLatin1String("SU") || t == QLatin1String("SA"))
            return EnviaComando_Bematech(QStringLiteral("25"), {totalizador, valor}, 1, true);
        return EnviaComando_Bematech(QStringLiteral("25"), {totalizador, valor, forma}, 2, true);
    }
    if (!BemaFI())
        return false;
    const QString entrada = Espanhol() ? QStringLiteral("Bematech_FI_RecibimientoNoFiscal")
                                       : QStringLiteral("Bematech_FI_RecebimentoNaoFiscal");
    const int r = Espanhol() ? CHAMA(Bematech_FI_RecibimientoNoFiscal, L1(totalizador).constData(), L1(valor).constData(),
                                     L1(forma).constData())
                             : CHAMA(Bematech_FI_RecebimentoNaoFiscal, L1(totalizador).constData(), L1(valor).constData(),
                                     L1(forma).constData());
    return AnalisaFI(r, entrada + QStringLiteral(" : ") + totalizador + QStringLiteral(" - ") + valor + QStringLiteral(" - ") + forma,
                     true);
}

bool Abre_Comp_NFiscalVinc_Bematech(const QString &forma, const QString &valor, const QString &cupom)
{
    // Only model 9 of the MP-20 group opens a linked voucher; models 1 and 2 report false.
    if (IdTipoImpFis == 9)
        return EnviaComando_Bematech(QStringLiteral("66"), {forma, valor, cupom}, 2, true);
    if (!BemaFI())
        return false;
    const QString entrada = Espanhol() ? QStringLiteral("Bematech_FI_AbreComprobanteNoFiscalVinculado")
                                       : QStringLiteral("Bematech_FI_AbreComprovanteNaoFiscalVinculado");
    // The BemaFI32 open sends the form with two empty texts.
    const int r = Espanhol() ? CHAMA(Bematech_FI_AbreComprobanteNoFiscalVinculado, L1(forma).constData(), "", "")
                             : CHAMA(Bematech_FI_AbreComprovanteNaoFiscalVinculado, L1(forma).constData(), "", "");
    return AnalisaFI(r, entrada + QStringLiteral(" : ") + forma + QStringLiteral(" - ") + QStringLiteral(" - "), true);
}

bool Usa_CompNFis_Bematech(const QString &texto)
{
    // MP-20 prints the voucher text without messages; BemaFI32 shows them.
    if (Mp20())
        return EnviaComando_Bematech(QStringLiteral("67"), {texto}, 0, false);
    if (Espanhol())
        return AnalisaFI(CHAMA(Bematech_FI_ImprimeComprobanteNoFiscalVinculado, L1(texto).constData()),
                         QStringLiteral("Bematech_FI_ImprimeComprobanteNoFiscalVinculado: ") + texto, true);
    if (Fi32())
        return AnalisaFI(CHAMA(Bematech_FI_UsaComprovanteNaoFiscalVinculado, L1(texto).constData()),
                         QStringLiteral("Bematech_FI_UsaComprovanteNaoFiscalVinculado: ") + texto, true);
    return false;
}
