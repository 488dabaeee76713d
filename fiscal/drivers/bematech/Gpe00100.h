// Bematech fiscal printers: the MP-20 family (models 1, 2, 9) spoken to in
// framed text commands through "Mp20fi32.dll", and the BemaFI32 family
// (14, 18, 19, 20, 27, and 21 with the Spanish entry names) with one entry
// of "BemaFI32.dll" per operation.
//
// Every entry is called through a pointer bound at start. A call through a
// pointer that is not bound (failed or stopped start) never reaches the
// library: it is logged and answers as a printer that did not respond.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

// Declares the Bematech driver's process-wide state, the entry pointers into the two vendor
// libraries and the operations a façade calls for each till action. StartImpFis_Bematech has to
// run first, since operations reach the printer only through pointers bound at start. MP-20
// commands travel as framed text: EnviaComando_Bematech takes the same code, parameter list and
// int ultimo as MontaComando_Bematech, and LimiteEsperaComandoMs bounds how long one command may
// keep the printer busy. BemaFI32 operations call one pointer each, and a library status can be
// checked through AnalisaRetorno or ImpressoraOK. The extern globals are visible to every file
// that includes this header, so any operation may read or change what an earlier one left there.
class TClientDataSet;
// Only pointers to it appear here (ImpFisDLLHandle and the loader hook's return type), so a
// forward declaration is enough and includers need not see the loader's definition.
class TVendorLibrary;

// --- globals of the driver ---------------------------------------------------

// Library of the family of the last start (libraries stay loaded for the
// life of the process, one per file name).
extern TVendorLibrary *ImpFisDLLHandle;
// Each extern below is defined once elsewhere in the driver and lives for the whole process, so a
// value set by one operation is still there when the next runs, and tests that share a process
// share these values too.
extern QString stImpDebug;
extern int inRetorno;
extern bool boComando;
// The IdTot strings, stAliquotaIss and stDataCat are QStrings with static storage, so until some
// code assigns them they hold an empty QString, and code reading them must not take a particular
// value for granted.
extern QString IdTotRelatorio;
extern QString IdTotParcCV;
extern QString IdTotParcVCons;
extern QString IdTotCompCred;
extern QString IdTotCancCred;
extern QString stAliquotaIss;
extern QString stDataCat;

// "Mp20fi32.dll"
extern int (*BemaIniPortaStr)(const char *);
extern int (*BemaFechaPorta)();
extern int (*BemaFormataTX)(const char *);
// The four int pointers receive status in variables the caller declares; each must point at a live
// int for the library to write into.
extern int (*BemaStatus_Mp20FI)(int *, int *, int *, int *);
// BemaLe_Variaveis and BemaRetorna_ASCII write text into a char buffer the caller supplies; no
// length is passed, so each call site must allocate enough room for the whole answer.
extern int (*BemaLe_Variaveis)(char *);
extern int (*BemaRetorna_ASCII)(char *);

// "BemaFI32.dll", Portuguese then Spanish names
// Kept in a namespace: a global variable keeps its bare name in the
// package's symbol table, where it would stand in for the library's own
// entry of the same name when the library calls it internally.
namespace BemaFI32 {
// The using-declarations that follow the namespace let driver code call every entry by its bare
// name, while the symbols themselves keep the BemaFI32:: qualification that the comment above asks
// for.
extern int (*Bematech_FI_AbrePortaSerial)();
extern int (*Bematech_FI_FechaPortaSerial)();
// Three int outputs; Bematech_FI_RetornoImpressora and the Spanish VerificaEstadoImpresora and
// RetornoImpresora have the same shape, so one status-reading routine can serve whichever of them
// is bound.
extern int (*Bematech_FI_VerificaEstadoImpressora)(int *, int *, int *);
extern int (*Bematech_FI_RetornoImpressora)(int *, int *, int *);
extern int (*Bematech_FI_FechaRelatorioGerencial)();
extern int (*Bematech_FI_LeArquivoRetorno)();
// Every char * parameter in this namespace is an output the library fills; none comes with a
// length, so the caller's buffer must be big enough for that entry's longest answer.
extern int (*Bematech_FI_DataMovimento)(char *);
extern int (*Bematech_FI_DataHoraImpressora)(char *, char *);
extern int (*Bematech_FI_NumeroCaixa)(char *);
extern int (*Bematech_FI_NumeroSerie)(char *);
extern int (*Bematech_FI_NumeroSerieMFD)(char *);
extern int (*Bematech_FI_StatusEstendidoMFD)(int *);
extern int (*Bematech_FI_ProgramaFormaPagamentoMFD)(const char *, const char *);
extern int (*Bematech_FI_VerificaTotalizadoresNaoFiscais)(char *);
extern int (*Bematech_FI_NomeiaTotalizadorNaoSujeitoIcms)(int, const char *);
extern int (*Bematech_FI_RetornoAliquotas)(char *);
extern int (*Bematech_FI_VerificaAliquotasIss)(char *);
extern int (*Bematech_FI_AbreCupom)(const char *);
extern int (*Bematech_FI_AbreCupomMFD)(const char *, const char *, const char *);
extern int (*Bematech_FI_NumeroCupom)(char *);
extern int (*Bematech_FI_VendeItem)();
// All nine arguments are text, so numeric values have to be formatted as strings before the call;
// the Spanish Bematech_FI_VendeArticuloDepartamento takes the same nine strings.
extern int (*Bematech_FI_VendeItemDepartamento)(const char *, const char *, const char *, const char *, const char *, const char *, const char *, const char *, const char *);
extern int (*Bematech_FI_CancelaItemGenerico)(const char *);
extern int (*Bematech_FI_CancelaCupom)();
extern int (*Bematech_FI_CancelaItemAnterior)();
extern int (*Bematech_FI_AcionaGaveta)();
extern int (*Bematech_FI_IniciaFechamentoCupom)(const char *, const char *, const char *);
extern int (*Bematech_FI_EfetuaFormaPagamento)(const char *, const char *);
extern int (*Bematech_FI_TerminaFechamentoCupom)(const char *);
extern int (*Bematech_FI_RecebimentoNaoFiscal)(const char *, const char *, const char *);
extern int (*Bematech_FI_ReducaoZ)(const char *, const char *);
extern int (*Bematech_FI_AbreComprovanteNaoFiscalVinculado)(const char *, const char *, const char *);
extern int (*Bematech_FI_UsaComprovanteNaoFiscalVinculado)(const char *);
extern int (*Bematech_FI_FechaComprovanteNaoFiscalVinculado)();
extern int (*Bematech_FI_LeituraX)();
extern int (*Bematech_FI_AumentaDescricaoItem)(const char *);
extern int (*Bematech_FI_VerificaEstadoGaveta)(int *);
extern int (*Bematech_FI_LeituraXSerial)();
extern int (*Bematech_FI_DadosUltimaReducao)();
extern int (*Bematech_FI_DadosUltimaReducaoMFD)(char *);
extern int (*Bematech_FI_DadosSintegra)();
extern int (*Bematech_FI_MapaResumo)();
extern int (*Bematech_FI_RelatorioGerencial)(const char *);
extern int (*Bematech_FI_Suprimento)(const char *, const char *);
extern int (*Bematech_FI_Sangria)(const char *);
extern int (*Bematech_FI_Acrescimos)(char *);
extern int (*Bematech_FI_ProgramaHorarioVerao)();
extern int (*Bematech_FI_FlagsFiscais)(int *);
extern int (*Bematech_FI_LeituraMemoriaFiscalData)(const char *, const char *);
extern int (*Bematech_FI_LeituraMemoriaFiscalSerialDataMFD)();
extern int (*Bematech_FI_LeituraMemoriaFiscalReducao)(const char *, const char *);
extern int (*Bematech_FI_LeituraMemoriaFiscalReducaoMFD)(const char *, const char *, const char *);
extern int (*Bematech_FI_LeituraMemoriaFiscalSerialReducaoMFD)();
extern int (*Bematech_FI_DownloadMFD)(const char *, const char *, const char *, const char *, const char *);
extern int (*Bematech_FI_FormatoDadosMFD)();
extern int (*Bematech_FI_VerificaFormasPagamento)(char *);
extern int (*Bematech_FI_InicioFimCOOsMFD)(char *, char *);
extern int (*Bematech_FI_NumeroCuponsCancelados)(char *);
extern int (*Bematech_FI_GrandeTotal)(char *);
// Two text inputs and one char * output, the only entry in this namespace that mixes both kinds of
// string in one call.
extern int (*Bematech_FI_GeraRegistrosCAT52MFDEx)(const char *, const char *, char *);
extern int (*Bematech_FI_VerificaImpressoraLigada)();
// Takes a plain int, as Guilhotina_Bematech does; the barcode entries that follow take text.
extern int (*Bematech_FI_AcionaGuilhotinaMFD)(int);
extern int (*Bematech_FI_CodigoBarrasCODABARMFD)(const char *);
extern int (*Bematech_FI_CodigoBarrasCODE128MFD)(const char *);
extern int (*Bematech_FI_CodigoBarrasCODE39MFD)(const char *);
extern int (*Bematech_FI_CodigoBarrasCODE93MFD)(const char *);
extern int (*Bematech_FI_CodigoBarrasEAN13MFD)(const char *);
extern int (*Bematech_FI_CodigoBarrasEAN8MFD)(const char *);
extern int (*Bematech_FI_CodigoBarrasISBNMFD)(const char *);
extern int (*Bematech_FI_CodigoBarrasITFMFD)(const char *);
extern int (*Bematech_FI_CodigoBarrasMSIMFD)(const char *);
// The only barcode entry that needs more than the text: four int settings come before the data
// string.
extern int (*Bematech_FI_CodigoBarrasPDF417MFD)(int, int, int, int, const char *);
extern int (*Bematech_FI_CodigoBarrasPLESSEYMFD)(const char *);
extern int (*Bematech_FI_CodigoBarrasUPCAMFD)(const char *);
extern int (*Bematech_FI_CodigoBarrasUPCEMFD)(const char *);
extern int (*Bematech_FI_IniciaModoTEF)();
extern int (*Bematech_FI_FinalizaModoTEF)();
extern int (*Bematech_FI_LeituraMemoriaFiscalDataMFD)(const char *, const char *, const char *);
extern int (*Bematech_FI_ContadorCupomFiscalMFD)(char *);
extern int (*Bematech_FI_NumeroSubstituicoesProprietario)(char *);
extern int (*Bematech_FI_DataHoraGravacaoUsuarioSWBasicoMFAdicional)(char *, char *, char *);
extern int (*Bematech_FI_NumeroOperacoesNaoFiscais)(char *);
extern int (*Bematech_FI_NumeroIntervencoes)(char *);
extern int (*Bematech_FI_NumeroReducoes)(char *);
extern int (*Bematech_FI_VendaBruta)(char *);
extern int (*Bematech_FI_Cancelamentos)(char *);
extern int (*Bematech_FI_VerificaTotalizadoresParciais)(char *);
extern int (*Bematech_FI_VerificaRecebimentoNaoFiscal)(char *);
extern int (*Bematech_FI_VerificaRecebimentoNaoFiscalMFD)(char *);
extern int (*Bematech_FI_Descontos)(char *);
extern int (*Bematech_FI_ContadorRelatoriosGerenciaisMFD)(char *);
extern int (*Bematech_FI_ContadorComprovantesCreditoMFD)(char *);
extern int (*Bematech_FI_MarcaModeloTipoImpressoraMFD)(char *, char *, char *);
extern int (*Bematech_FI_VersaoFirmwareMFD)(char *);
// The Spanish-named entries begin here under the same Bematech_FI_ prefix; each is a separate
// pointer from the Portuguese-named ones above, so a call through one never reaches an entry bound
// to the other.
extern int (*Bematech_FI_AnulaCupon)();
extern int (*Bematech_FI_AbreComprobanteNoFiscalVinculado)(const char *, const char *, const char *);
extern int (*Bematech_FI_ReduccionZ)(const char *, const char *);
extern int (*Bematech_FI_LecturaXSerial)();
extern int (*Bematech_FI_Provision)(const char *, const char *);
extern int (*Bematech_FI_AbreComprobanteDeVenta)(const char *, const char *);
extern int (*Bematech_FI_AbrePuertaSerial)();
extern int (*Bematech_FI_VerificaImpresoraPrendida)();
extern int (*Bematech_FI_CierraComprobanteNoFiscalVinculado)();
extern int (*Bematech_FI_CierraInformeGerencial)();
extern int (*Bematech_FI_RetornoImpresora)(int *, int *, int *);
extern int (*Bematech_FI_FechaMovimiento)(char *);
extern int (*Bematech_FI_FechaHoraImpresora)(char *, char *);
extern int (*Bematech_FI_NumeroCaja)(char *);
extern int (*Bematech_FI_VerificaTotalizadoresNoFiscales)(char *);
extern int (*Bematech_FI_RetornoAlicuotas)(char *);
extern int (*Bematech_FI_CierraPuertaSerial)();
extern int (*Bematech_FI_VerificaFormasPago)(char *);
extern int (*Bematech_FI_VendeArticuloDepartamento)(const char *, const char *, const char *, const char *, const char *, const char *, const char *, const char *, const char *);
extern int (*Bematech_FI_LecturaX)();
extern int (*Bematech_FI_DatosUltimaReduccion)();
extern int (*Bematech_FI_VerificaAlicuotasIss)(char *);
extern int (*Bematech_FI_LecturaMemoriaFiscalFecha)(const char *, const char *);
extern int (*Bematech_FI_LecturaMemoriaFiscalReduccion)(const char *, const char *);
extern int (*Bematech_FI_InformeGerencial)(const char *);
extern int (*Bematech_FI_AnulaArticuloGenerico)(const char *);
extern int (*Bematech_FI_RecibimientoNoFiscal)(const char *, const char *, const char *);
extern int (*Bematech_FI_AccionaGaveta)();
extern int (*Bematech_FI_VerificaEstadoImpresora)(int *, int *, int *);
extern int (*Bematech_FI_NumeroCupon)(char *);
extern int (*Bematech_FI_IniciaCierreCupon)(const char *, const char *, const char *);
extern int (*Bematech_FI_EfectuaFormaPago)(const char *, const char *);
extern int (*Bematech_FI_FinalizarCierreCupon)(const char *);
extern int (*Bematech_FI_ImprimeComprobanteNoFiscalVinculado)(const char *);
extern int (*Bematech_FI_AnulaArticuloAnterior)();
extern int (*Bematech_FI_FlagsFiscales)(int *);
extern int (*Bematech_FI_ProgramaHorarioDeVerano)();
extern int (*Bematech_FI_GranTotal)(char *);
} // namespace BemaFI32
using BemaFI32::Bematech_FI_AbrePortaSerial;
using BemaFI32::Bematech_FI_FechaPortaSerial;
using BemaFI32::Bematech_FI_VerificaEstadoImpressora;
using BemaFI32::Bematech_FI_RetornoImpressora;
using BemaFI32::Bematech_FI_FechaRelatorioGerencial;
using BemaFI32::Bematech_FI_LeArquivoRetorno;
using BemaFI32::Bematech_FI_DataMovimento;
using BemaFI32::Bematech_FI_DataHoraImpressora;
using BemaFI32::Bematech_FI_NumeroCaixa;
using BemaFI32::Bematech_FI_NumeroSerie;
using BemaFI32::Bematech_FI_NumeroSerieMFD;
using BemaFI32::Bematech_FI_StatusEstendidoMFD;
using BemaFI32::Bematech_FI_ProgramaFormaPagamentoMFD;
using BemaFI32::Bematech_FI_VerificaTotalizadoresNaoFiscais;
using BemaFI32::Bematech_FI_NomeiaTotalizadorNaoSujeitoIcms;
using BemaFI32::Bematech_FI_RetornoAliquotas;
using BemaFI32::Bematech_FI_VerificaAliquotasIss;
using BemaFI32::Bematech_FI_AbreCupom;
using BemaFI32::Bematech_FI_AbreCupomMFD;
using BemaFI32::Bematech_FI_NumeroCupom;
using BemaFI32::Bematech_FI_VendeItem;
using BemaFI32::Bematech_FI_VendeItemDepartamento;
using BemaFI32::Bematech_FI_CancelaItemGenerico;
using BemaFI32::Bematech_FI_CancelaCupom;
using BemaFI32::Bematech_FI_CancelaItemAnterior;
using BemaFI32::Bematech_FI_AcionaGaveta;
using BemaFI32::Bematech_FI_IniciaFechamentoCupom;
using BemaFI32::Bematech_FI_EfetuaFormaPagamento;
using BemaFI32::Bematech_FI_TerminaFechamentoCupom;
using BemaFI32::Bematech_FI_RecebimentoNaoFiscal;
using BemaFI32::Bematech_FI_ReducaoZ;
using BemaFI32::Bematech_FI_AbreComprovanteNaoFiscalVinculado;
using BemaFI32::Bematech_FI_UsaComprovanteNaoFiscalVinculado;
using BemaFI32::Bematech_FI_FechaComprovanteNaoFiscalVinculado;
using BemaFI32::Bematech_FI_LeituraX;
using BemaFI32::Bematech_FI_AumentaDescricaoItem;
using BemaFI32::Bematech_FI_VerificaEstadoGaveta;
using BemaFI32::Bematech_FI_LeituraXSerial;
using BemaFI32::Bematech_FI_DadosUltimaReducao;
using BemaFI32::Bematech_FI_DadosUltimaReducaoMFD;
using BemaFI32::Bematech_FI_DadosSintegra;
using BemaFI32::Bematech_FI_MapaResumo;
using BemaFI32::Bematech_FI_RelatorioGerencial;
using BemaFI32::Bematech_FI_Suprimento;
using BemaFI32::Bematech_FI_Sangria;
using BemaFI32::Bematech_FI_Acrescimos;
using BemaFI32::Bematech_FI_ProgramaHorarioVerao;
using BemaFI32::Bematech_FI_FlagsFiscais;
using BemaFI32::Bematech_FI_LeituraMemoriaFiscalData;
using BemaFI32::Bematech_FI_LeituraMemoriaFiscalSerialDataMFD;
using BemaFI32::Bematech_FI_LeituraMemoriaFiscalReducao;
using BemaFI32::Bematech_FI_LeituraMemoriaFiscalReducaoMFD;
using BemaFI32::Bematech_FI_LeituraMemoriaFiscalSerialReducaoMFD;
using BemaFI32::Bematech_FI_DownloadMFD;
using BemaFI32::Bematech_FI_FormatoDadosMFD;
using BemaFI32::Bematech_FI_VerificaFormasPagamento;
using BemaFI32::Bematech_FI_InicioFimCOOsMFD;
using BemaFI32::Bematech_FI_NumeroCuponsCancelados;
using BemaFI32::Bematech_FI_GrandeTotal;
using BemaFI32::Bematech_FI_GeraRegistrosCAT52MFDEx;
using BemaFI32::Bematech_FI_VerificaImpressoraLigada;
using BemaFI32::Bematech_FI_AcionaGuilhotinaMFD;
using BemaFI32::Bematech_FI_CodigoBarrasCODABARMFD;
using BemaFI32::Bematech_FI_CodigoBarrasCODE128MFD;
using BemaFI32::Bematech_FI_CodigoBarrasCODE39MFD;
using BemaFI32::Bematech_FI_CodigoBarrasCODE93MFD;
using BemaFI32::Bematech_FI_CodigoBarrasEAN13MFD;
using BemaFI32::Bematech_FI_CodigoBarrasEAN8MFD;
using BemaFI32::Bematech_FI_CodigoBarrasISBNMFD;
using BemaFI32::Bematech_FI_CodigoBarrasITFMFD;
using BemaFI32::Bematech_FI_CodigoBarrasMSIMFD;
using BemaFI32::Bematech_FI_CodigoBarrasPDF417MFD;
using BemaFI32::Bematech_FI_CodigoBarrasPLESSEYMFD;
using BemaFI32::Bematech_FI_CodigoBarrasUPCAMFD;
using BemaFI32::Bematech_FI_CodigoBarrasUPCEMFD;
using BemaFI32::Bematech_FI_IniciaModoTEF;
using BemaFI32::Bematech_FI_FinalizaModoTEF;
using BemaFI32::Bematech_FI_LeituraMemoriaFiscalDataMFD;
using BemaFI32::Bematech_FI_ContadorCupomFiscalMFD;
using BemaFI32::Bematech_FI_NumeroSubstituicoesProprietario;
using BemaFI32::Bematech_FI_DataHoraGravacaoUsuarioSWBasicoMFAdicional;
using BemaFI32::Bematech_FI_NumeroOperacoesNaoFiscais;
using BemaFI32::Bematech_FI_NumeroIntervencoes;
using BemaFI32::Bematech_FI_NumeroReducoes;
using BemaFI32::Bematech_FI_VendaBruta;
using BemaFI32::Bematech_FI_Cancelamentos;
using BemaFI32::Bematech_FI_VerificaTotalizadoresParciais;
using BemaFI32::Bematech_FI_VerificaRecebimentoNaoFiscal;
using BemaFI32::Bematech_FI_VerificaRecebimentoNaoFiscalMFD;
using BemaFI32::Bematech_FI_Descontos;
using BemaFI32::Bematech_FI_ContadorRelatoriosGerenciaisMFD;
using BemaFI32::Bematech_FI_ContadorComprovantesCreditoMFD;
using BemaFI32::Bematech_FI_MarcaModeloTipoImpressoraMFD;
using BemaFI32::Bematech_FI_VersaoFirmwareMFD;
using BemaFI32::Bematech_FI_AnulaCupon;
using BemaFI32::Bematech_FI_AbreComprobanteNoFiscalVinculado;
using BemaFI32::Bematech_FI_ReduccionZ;
using BemaFI32::Bematech_FI_LecturaXSerial;
using BemaFI32::Bematech_FI_Provision;
using BemaFI32::Bematech_FI_AbreComprobanteDeVenta;
using BemaFI32::Bematech_FI_AbrePuertaSerial;
using BemaFI32::Bematech_FI_VerificaImpresoraPrendida;
using BemaFI32::Bematech_FI_CierraComprobanteNoFiscalVinculado;
using BemaFI32::Bematech_FI_CierraInformeGerencial;
using BemaFI32::Bematech_FI_RetornoImpresora;
using BemaFI32::Bematech_FI_FechaMovimiento;
using BemaFI32::Bematech_FI_FechaHoraImpresora;
using BemaFI32::Bematech_FI_NumeroCaja;
using BemaFI32::Bematech_FI_VerificaTotalizadoresNoFiscales;
using BemaFI32::Bematech_FI_RetornoAlicuotas;
using BemaFI32::Bematech_FI_CierraPuertaSerial;
using BemaFI32::Bematech_FI_VerificaFormasPago;
using BemaFI32::Bematech_FI_VendeArticuloDepartamento;
using BemaFI32::Bematech_FI_LecturaX;
using BemaFI32::Bematech_FI_DatosUltimaReduccion;
using BemaFI32::Bematech_FI_VerificaAlicuotasIss;
using BemaFI32::Bematech_FI_LecturaMemoriaFiscalFecha;
using BemaFI32::Bematech_FI_LecturaMemoriaFiscalReduccion;
using BemaFI32::Bematech_FI_InformeGerencial;
using BemaFI32::Bematech_FI_AnulaArticuloGenerico;
using BemaFI32::Bematech_FI_RecibimientoNoFiscal;
using BemaFI32::Bematech_FI_AccionaGaveta;
using BemaFI32::Bematech_FI_VerificaEstadoImpresora;
using BemaFI32::Bematech_FI_NumeroCupon;
using BemaFI32::Bematech_FI_IniciaCierreCupon;
using BemaFI32::Bematech_FI_EfectuaFormaPago;
using BemaFI32::Bematech_FI_FinalizarCierreCupon;
using BemaFI32::Bematech_FI_ImprimeComprobanteNoFiscalVinculado;
using BemaFI32::Bematech_FI_AnulaArticuloAnterior;
using BemaFI32::Bematech_FI_FlagsFiscales;
using BemaFI32::Bematech_FI_ProgramaHorarioDeVerano;
using BemaFI32::Bematech_FI_GranTotal;

// Entry names bound for each family, in binding order.
const QStringList &EntradasMp20();
// Like the other two lists, returned by const reference, so callers iterate the stored list
// without copying it and cannot change the binding order.
const QStringList &EntradasBemaFI32();
// The list for the Spanish entry names that the header comment ties to model 21.
const QStringList &EntradasBemaFI32Espanhol();

// --- frame, protocol and analysis ----------------------------------------------

bool EnviaComando_Bematech(const QString &codigo, const QStringList &parametros, int ultimo, bool mostraErros,
                           bool naoUsado = false);
QString RetornoImpFiscal_Bematech(const QString &codigo, bool apara);
bool ImpressoraOK(bool mostraMensagens, bool cancelaCupomAberto, bool avisaPoucoPapel);
// Shares ImpressoraOK's three bool flags and adds an int code in front, matching the int status
// that every library entry returns.
bool AnalisaRetorno(int codigo, bool mostraMensagens, bool cancelaCupomAberto, bool avisaPoucoPapel);
double GetValue(const QString &texto);
QString DiretorioSistema();
// Frame of an MP-20 command: ESC "|" code {"|" parameter} "|" ESC.
QString MontaComando_Bematech(const QString &codigo, const QStringList &parametros, int ultimo);
// Longest wait for the printer to drop ST2 bit 64 after a command (ms).
int LimiteEsperaComandoMs();
// Sets the bound that LimiteEsperaComandoMs reports; for example 3000 lets a command keep ST2 bit
// 64 raised for up to three seconds before the wait ends.
void SetLimiteEsperaComandoMs(int ms);
void CancRegistroVenda_Bematech();
// Tests stand in for the library loader ("Mp20fi32.dll" -> another library,
// or none); an empty function restores TVendorLibrary::Load.
void SetCarregaBibliotecaBematech(std::function<TVendorLibrary *(const QString &)> carrega);

// --- operations (every one the façade reaches) ------------------------------------

bool StartImpFis_Bematech(const QString &);
bool AbrePorta_Bematech(const QString &);
bool IniciaImp_Bematech(bool);
// Takes and returns nothing, so any effect it has on later operations passes through driver-wide
// or printer state, such as the globals above.
void CarregaTot_Bematech();
void CarregaAliq_Bematech();
bool FechaPorta_Bematech();
// Returns nothing, so a failure while stopping is not visible to the caller, unlike
// FechaPorta_Bematech's bool.
void StopImpFiscal_Bematech();
void CarregaRec_Bematech(TClientDataSet *);
// The leading int reference can be written back to the caller, as with AbreCupom_Bematech and
// FechaCupom_Bematech, whose first parameter is named inStatus.
bool VendaItem_Bematech(int &, const QString &, const QString &, const QString &, const QString &, double, double, double, const QString &, const QString &, bool);
bool Conferencia_Bematech(QString &, const QString &);
// Parcial_BematechNFiscal takes one more string and one fewer double than this, around the same
// single QVariant.
bool Abertura_Mesa_Bematech(const QString &, const QString &, const QString &, const QString &, const QVariant &, double, double, double, double, double, double, double);
bool Leitura_X_Bematech(const QString &);
bool Reducao_Z_Bematech(const QString &);
// One QString reference, matching the single char * output of Bematech_FI_DadosUltimaReducaoMFD.
bool DadosUltimaReducaoMFD_Bematech(QString &);
bool FechRelatGerenc_Bematech(bool, bool);
bool Retorno_Aliquotas_Bematech();
bool Memoria_Fiscal_Bematech(const QString &, const QString &, const QString &, const QString &);
bool RelGerencial_Bematech();
bool Cancela_ItGenerico_Bematech(const QString &, bool);
bool Cancela_Cupom_Bematech(bool, bool, QString &, bool);
bool Cupom_NFiscNVinc_Bematech(const QString &, const QString &, const QString &);
bool Nomeia_TotParcial_Bematech(const QString &, const QString &, const QString &, const QString &, bool, bool);
// Answers with text rather than a bool, so callers compare against the strings the implementation
// produces.
QString Estado_Gaveta_Bematech();
bool Abre_Gaveta_Bematech(bool);
bool Config_FormaPg_Bematech(const QString &, bool, bool);
bool Leitura_Totais_Bematech(bool, bool);
bool AbreCupom_Bematech(int &, const QString &, const QString &, const QString &, const QString &, const QString &, bool);
// Takes the amount as a double while Bematech_FI_Suprimento and Bematech_FI_Provision take
// strings, so a value headed for either entry has to be formatted as text first.
bool Suprimento_Bematech(double);
bool Estado_Imp_Bematech(bool, bool);
// Has no parameters, so whatever it reads reaches the caller only through the bool or through
// driver-wide state.
bool Numero_Cupom_Bematech();
// Closes the open receipt: discount or surcharge, the payments of the sale
// (rows of kind "E" or "T"), the footer and, when asked, the change voucher.
// A failed stage can be retried by the operator on a TEF sale without
// repeating what the printer already accepted.
bool FechaCupom_Bematech(int &inStatus, bool valeTroco, bool mostraErro, bool transTef, const QString &utilTef,
                         const QString &obsCupFis, const QString &reservado1, TClientDataSet *movCaixa,
                         TClientDataSet *receb, double desconto, double troco, double acrescimo, QString &reservado2,
                         QString &cupom, const QString &senha, const QString &cliente, const QString &nmCliente,
                         const QString &consumidor, const QString &nmConsumidor, const QString &cnpjCpf,
                         const QString &nome, const QString &operador, const QString &nmOperador,
                         const QString &mesaComanda, const QString &reservado3, const QString &idTpTelaVe,
                         TClientDataSet *saldoFam, TClientDataSet *famSaldo, TClientDataSet *emprestimoFam,
                         const QString &tipoSaldo, double saldoCons, double precoSubsidio,
                         const QString &impSaldoCupom, const QString &mensCpfCup, const QString &coo,
                         const QString &cer, QStringList *viaTef, const QString &imprCupTefRed);

// Everything the receipt footer is made of.
struct TDadosRodape
{
    // These strings, like coo, cer, the data-set pointers, viaTef, saldoCons, precoSubsidio and
    // transTef below, match FechaCupom_Bematech parameters of the same names, so those inputs can
    // travel as one argument to MontaRodape_Bematech.
    QString senha, mesaComanda, cliente, nmCliente, consumidor, nmConsumidor, cnpjCpf, nome, operador, nmOperador;
    // nrLaudo is the one string in the struct with no FechaCupom_Bematech parameter of that name.
    QString idTpTelaVe, tipoSaldo, impSaldoCupom, mensCpfCup, utilTef, imprCupTefRed, obsCupFis, nrLaudo;
    QString coo, cer;  // already six digits each
    // The struct has no destructor and never frees these; whoever fills it keeps the data sets
    // alive while the footer is built, and a pointer left at its null default means no such set
    // was given.
    TClientDataSet *saldoFam = nullptr, *famSaldo = nullptr, *emprestimoFam = nullptr;
    // Borrowed like the data sets, and null unless set.
    QStringList *viaTef = nullptr;
    // Zero by default, so a struct filled only in part still reads defined numbers.
    double saldoCons = 0, precoSubsidio = 0;
    double somaSaldo = 0;   // paid with consumer-balance kinds ("9", "A")
    bool convenio = false;  // some payment of an agreement kind ("8")
    // Matches FechaCupom_Bematech's transTef flag and is false unless set.
    bool transTef = false;
};
// The footer text for the till's printer model (IdTipoImpFis).
QString MontaRodape_Bematech(const TDadosRodape &dados);
QString LinhaFornecedor_Bematech();
bool Acrescimo_Bematech(QString &resultado);
bool Totaliza_NFiscal_Bematech(const QString &a, const QString &b);
bool Usa_CompNFis_Bematech(const QString &texto);
bool Registra_Item_Bematech(const QString &, const QString &, const QString &, const QString &, const QString &, double, double, double);
// Same parameter list as Registra_Item_Bematech: five strings, then three doubles.
bool Cancela_Item_Bematech(const QString &, const QString &, const QString &, const QString &, const QString &, double, double, double);
bool Cupom_Conferencia_Bematech(const QString &, const QString &, double, double);
// Returns nothing, unlike Cupom_Conferencia_Bematech, so a failure here is not reported to the
// caller.
void Fecha_Conferencia_Bematech(const QString &, double);
bool Juncao_Mesa_Bematech(const QString &, const QString &);
bool AbreCupomRes_Bematech(const QString &, const QString &);
bool Transfere_Item_Bematech(const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, double, double, double);
bool Estorno_Bematech(const QString &, const QString &, double);
bool Rel_MesaAber_Bematech(const QString &);
bool ImprimeCardapio_Bematech();
bool Sangria_Bematech(double);
bool CodigoBarra_Bematech(const QString &, const QString &);
// One int, the same shape as Bematech_FI_AcionaGuilhotinaMFD.
bool Guilhotina_Bematech(int);
// The TClientDataSet *& parameters let the callee replace the caller's pointers, so after the call
// they may point at sets other than the ones passed in, and the bool & is an extra result besides
// the return value.
bool GeraReciboSangria_Bematech(QString &, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, const QDateTime &, bool, bool, TClientDataSet *&, TClientDataSet *&, TClientDataSet *&, TClientDataSet *&, bool &, TClientDataSet *, const QString &, const QString &, const QString &, const QString &, const QString &, bool, bool, bool);
// Three strings, as many as Bematech_FI_AbreComprovanteNaoFiscalVinculado and the Spanish
// Bematech_FI_AbreComprobanteNoFiscalVinculado take.
bool Abre_Comp_NFiscalVinc_Bematech(const QString &, const QString &, const QString &);
// A default-constructed QDateTime is invalid, so a caller that may get no date should test
// isValid() rather than compare with a fixed date.
QDateTime DataMov_Bematech();
// Like GeraReciboSangria_Bematech, its four TClientDataSet *& parameters may come back pointing at
// different sets.
bool ExportRedZ_Bematech(TClientDataSet *, TClientDataSet *&, TClientDataSet *&, TClientDataSet *&, TClientDataSet *&);
bool Parcial_BematechNFiscal(const QString &, const QString &, const QString &, const QString &, const QString &, const QVariant &, double, double, double, double, double, double);
bool Cancela_UltimoItem_Bematech();
// Returns nothing, so its results come back through the QString and bool references.
void RelProd_Bematech(QString &, TClientDataSet *, const QString &, const QString &, const QString &, bool &);
bool RegistroVenda_Bematech(TClientDataSet *, const QString &);
// Four QStringList pointers, so each list is handed over without copying and may be changed by the
// callee.
bool ImprimeTef_Bematech(QStringList *, QStringList *, QStringList *, QStringList *, const QString &, const QString &, const QString &, double, double, int, const QString &);
bool EstHorVerao_Bematech();
bool MudaHorario_Bematech();
bool Comp_DebitoCons_Bematech(const QVariant &, double, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, double, double, double, const QString &);
bool Comp_DebitoCons_Bematech_NaoFiscal(const QVariant &, double, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, double, double, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &);
// A one-string form of Abre_Comp_NFiscalVinc_Bematech, which takes three.
bool Abre_Comp_NFiscalVinc_Bematech1(const QString &);
bool Compr_Cred_Bematech(QString &, TClientDataSet *, double, const QString &, const QString &, const QString &);
bool Compr_Cred_Bematech_NFISC(QString &, TClientDataSet *, double, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, bool);
bool Cabecalho_Bematech(const QString &, const QString &, const QString &, const QString &);
bool ImpSaldo_Bematech(TClientDataSet *, const QString &, const QString &);
bool SaldoNeg_Bematech(TClientDataSet *, TClientDataSet *, const QString &, const QString &, const QString &, const QString &);
bool ImprimeProdBloq_Bematech(TClientDataSet *);
bool Extrato_Bematech(TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, const QString &, const QString &, const QString &, const QString &, const QString &, TClientDataSet *);
bool Saldo_CredPessoal_Bematech(const QString &, TClientDataSet *);
bool Cancela_Cred_Bematech(QString &, const QString &, const QString &, const QString &, const QString &, const QString &, double, double, const QString &);
bool VerificaTotalizador_Bematech();
bool InfImpTerm_Bematech(QString &, QString &, QString &);
bool Data_Imp_Bematech(QString &);
bool BuscaTotGer_Bematech(QString &);
// Three QString references, matching the three char * outputs of
// Bematech_FI_MarcaModeloTipoImpressoraMFD.
bool Modelo_Impressora_Bematech(QString &, QString &, QString &);
bool Versao_SoftwareBasico_Bematech(QString &);
QString ImpressaoVenda_Bematech(TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, const QString &, const QString &, const QString &, double, double);
// Returns nothing, unlike EmiteLeituraMemoriaFiscalSerial_Bematech below, which takes the same
// four strings and returns a bool.
void EmiteLeituraMemoriaFiscal_Bematech(const QString &, const QString &, const QString &, const QString &);
bool EmiteLeituraMemoriaFiscalSerial_Bematech(const QString &, const QString &, const QString &, const QString &);
bool geraEspelhoMfd_Bematech(const QString &, const QString &, const QString &);
QString retornaPathBematech();
// These four take their data as a QVariant, so the payload type each expects is set by its
// implementation, not by the signature, and a mismatch is not caught at compile time.
void imprimeTipoRece_bematech(const QVariant &);
void imprimeMesasAbertas_bematech(const QVariant &);
void imprimeProdutosTransf_bematech(const QVariant &);
void imprimeDadosPaf_bematech(const QVariant &);
// The six readers from here to ContadorComprovantesCreditoMFD_Bematech share their names with
// BemaFI32 entries and take as many QString references as those entries take char * outputs; for
// example DataHoraGravacaoUsuarioSWBasicoMFAdicional has three of each.
bool ContadorCupomFiscalMFD_Bematech(QString &);
bool NumeroSubstituicoesProprietario_Bematech(QString &);
bool NumeroOperacoesNaoFiscais_Bematech(QString &);
bool DataHoraGravacaoUsuarioSWBasicoMFAdicional_Bematech(QString &, QString &, QString &);
bool ContadorRelatoriosGerenciaisMFD_Bematech(QString &);
bool ContadorComprovantesCreditoMFD_Bematech(QString &);
// Returns nothing, unlike Bema_geraRegistroTipoE and Bematech_geraCatRio below, which hand back
// their text as a QString.
void Bematech_geraEad(const QString &);
QString Bema_geraRegistroTipoE(const QString &, const QString &, const QString &, const QString &, const QString &);
QString Bematech_geraCatRio(const QString &, const QString &);

