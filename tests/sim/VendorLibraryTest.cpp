// Loading vendor libraries by their Windows names.
#include "platform/VendorLibrary.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Tests the loader that maps Windows library names to shared-object files and binds entries by
// name. A name keeps only its last path component, loses a ".dll" suffix when present and gains a
// "lib" prefix and ".so", so a full System32 path reduces to the bare file name. Binding tells a
// missing library apart from a missing entry. Loaded libraries are cached by file name,
// case-insensitively, and are searched in a folder that can be set. The last test checks that the
// simulated libraries export every entry the drivers bind.
TEST(VendorLibrary, WindowsNamesMapToSharedLibraries)
{
    const QList<std::pair<QString, QString>> cases = {
        {"BemaFI32.dll", "libBemaFI32.so"},
        {"Mp20fi32.dll", "libMp20fi32.so"},
        {"Mp2032.dll", "libMp2032.so"},
        {"C:\\Windows\\System32\\Prox-USB.dll", "libProx-USB.so"},
        {"CliSiTef32I", "libCliSiTef32I.so"},
    };
    for (const auto &[windows, linux] : cases)
        EXPECT_EQ(TVendorLibrary::FileNameFor(windows), linux) << windows.toStdString();
}

TEST(VendorLibrary, MissingLibraryAndMissingEntryAreToldApart)
{
    // A library that cannot be found is reported as LibraryMissing, with a message beginning
    // "library missing".
    const TVendorBinding none = BindVendorLibrary(QStringLiteral("NoSuchVendor.dll"), {QStringLiteral("X")});
    EXPECT_EQ(none.error, TVendorLibraryError::LibraryMissing);
    EXPECT_TRUE(none.message.startsWith(QLatin1String("library missing")));

    // With one present entry and two absent ones, the first absent name in list order is reported.
    // The loaded library is still returned, and resolving that name gives null.
    const TVendorBinding partial = BindVendorLibrary(
        QStringLiteral("Mp20fi32.dll"),
        {QStringLiteral("IniPortaStr"), QStringLiteral("Nao_Existe"), QStringLiteral("Outra_Que_Falta")});
    EXPECT_EQ(partial.error, TVendorLibraryError::EntryMissing);
    EXPECT_EQ(partial.missing, QStringLiteral("Nao_Existe"));
    ASSERT_NE(partial.library, nullptr);
    EXPECT_EQ(partial.library->Resolve("Nao_Existe"), nullptr);
}

TEST(VendorLibrary, LibrariesAreKeptPerFileNameAndFoundRegardlessOfCase)
{
    // Names that differ only in case give the same cached object, while a different file name
    // gives another.
    TVendorLibrary *a = TVendorLibrary::Load(QStringLiteral("BemaFI32.dll"));
    TVendorLibrary *b = TVendorLibrary::Load(QStringLiteral("bemafi32.DLL"));
    TVendorLibrary *c = TVendorLibrary::Load(QStringLiteral("Mp20fi32.dll"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);

    QTemporaryDir empty;
    // Pointing the search folder at an empty directory makes loading fail with an error that names
    // that folder. The folder is reset to an empty string before the temporary directory is
    // removed.
    SetVendorLibraryFolder(empty.path());
    QString error;
    EXPECT_EQ(TVendorLibrary::Load(QStringLiteral("Mp2099.dll"), &error), nullptr);
    EXPECT_TRUE(error.contains(empty.path()));
    SetVendorLibraryFolder(QString());
}

// Every entry the drivers bind at start is there, in both languages.
TEST(VendorLibrary, SimulatorsExportTheDriversBindingLists)
{
    const QStringList portuguese = QStringLiteral(
        "AbrePortaSerial FechaPortaSerial VerificaEstadoImpressora RetornoImpressora FechaRelatorioGerencial "
        "LeArquivoRetorno DataMovimento DataHoraImpressora NumeroCaixa NumeroSerie NumeroSerieMFD "
        "StatusEstendidoMFD ProgramaFormaPagamentoMFD VerificaTotalizadoresNaoFiscais "
        "NomeiaTotalizadorNaoSujeitoIcms RetornoAliquotas VerificaAliquotasIss AbreCupom AbreCupomMFD NumeroCupom "
        "VendeItem VendeItemDepartamento CancelaItemGenerico CancelaCupom CancelaItemAnterior AcionaGaveta "
        "IniciaFechamentoCupom EfetuaFormaPagamento TerminaFechamentoCupom RecebimentoNaoFiscal ReducaoZ "
        "AbreComprovanteNaoFiscalVinculado UsaComprovanteNaoFiscalVinculado FechaComprovanteNaoFiscalVinculado "
        "LeituraX AumentaDescricaoItem VerificaEstadoGaveta LeituraXSerial DadosUltimaReducao "
        "DadosUltimaReducaoMFD DadosSintegra MapaResumo RelatorioGerencial Suprimento Sangria Acrescimos "
        "ProgramaHorarioVerao FlagsFiscais LeituraMemoriaFiscalData LeituraMemoriaFiscalSerialDataMFD "
        "LeituraMemoriaFiscalReducao LeituraMemoriaFiscalReducaoMFD LeituraMemoriaFiscalSerialReducaoMFD "
        "DownloadMFD FormatoDadosMFD VerificaFormasPagamento InicioFimCOOsMFD NumeroCuponsCancelados GrandeTotal "
        "GeraRegistrosCAT52MFDEx VerificaImpressoraLigada AcionaGuilhotinaMFD CodigoBarrasCODABARMFD "
        "CodigoBarrasCODE128MFD CodigoBarrasCODE39MFD CodigoBarrasCODE93MFD CodigoBarrasEAN13MFD "
        "CodigoBarrasEAN8MFD CodigoBarrasISBNMFD CodigoBarrasITFMFD CodigoBarrasMSIMFD CodigoBarrasPDF417MFD "
        "CodigoBarrasPLESSEYMFD CodigoBarrasUPCAMFD CodigoBarrasUPCEMFD IniciaModoTEF FinalizaModoTEF "
        "LeituraMemoriaFiscalDataMFD ContadorCupomFiscalMFD NumeroSubstituicoesProprietario "
        "DataHoraGravacaoUsuarioSWBasicoMFAdicional NumeroOperacoesNaoFiscais NumeroIntervencoes NumeroReducoes "
        "VendaBruta Cancelamentos VerificaTotalizadoresParciais VerificaRecebimentoNaoFiscal "
        "VerificaRecebimentoNaoFiscalMFD Descontos ContadorRelatoriosGerenciaisMFD "
        "ContadorComprovantesCreditoMFD MarcaModeloTipoImpressoraMFD VersaoFirmwareMFD")
                                      .split(' ');
    const QStringList spanish = QStringLiteral(
        "AnulaCupon AbreComprobanteNoFiscalVinculado ReduccionZ LecturaXSerial Provision AbreComprobanteDeVenta "
        "AbrePuertaSerial VerificaImpresoraPrendida CierraComprobanteNoFiscalVinculado CierraInformeGerencial "
        "RetornoImpresora FechaMovimiento FechaHoraImpresora NumeroCaja VerificaTotalizadoresNoFiscales "
        "RetornoAlicuotas CierraPuertaSerial VerificaFormasPago VendeArticuloDepartamento LecturaX "
        "DatosUltimaReduccion VerificaAlicuotasIss LecturaMemoriaFiscalFecha LecturaMemoriaFiscalReduccion "
        "InformeGerencial AnulaArticuloGenerico RecibimientoNoFiscal AccionaGaveta VerificaEstadoImpresora "
        "NumeroCupon IniciaCierreCupon EfectuaFormaPago FinalizarCierreCupon ImprimeComprobanteNoFiscalVinculado "
        "AnulaArticuloAnterior FlagsFiscales ProgramaHorarioDeVerano GranTotal NumeroSerieMFD "
        "ProgramaFormaPagamentoMFD VerificaEstadoGaveta NomeiaTotalizadorNaoSujeitoIcms Sangria")
                                   .split(' ');
    // The counts catch a dropped or doubled space in the long literals, which would merge or split
    // names and change which entries get checked.
    ASSERT_EQ(portuguese.size(), 94);
    ASSERT_EQ(spanish.size(), 43);
    // Each name gets the library's entry prefix, so the lists stay in their short form.
    auto prefixed = [](const QStringList &l) {
        QStringList out;
        for (const QString &e : l)
            out << QStringLiteral("Bematech_FI_") + e;
        return out;
    };
    // Ok() is expected for the whole list, meaning no entry is reported missing, in both the
    // Portuguese and Spanish naming.
    EXPECT_TRUE(BindVendorLibrary(QStringLiteral("BemaFI32.dll"), prefixed(portuguese)).Ok());
    EXPECT_TRUE(BindVendorLibrary(QStringLiteral("BemaFI32.dll"), prefixed(spanish)).Ok());
    // The fiscal library must export all six entries its sender binds, including Retorna_ASCII,
    // which the frame tests never call.
    EXPECT_TRUE(BindVendorLibrary(QStringLiteral("Mp20fi32.dll"),
                                  QStringLiteral("IniPortaStr FechaPorta FormataTX Status_Mp20FI Le_Variaveis "
                                                 "Retorna_ASCII").split(' '))
                    .Ok());
    // The non-fiscal library is bound with the same four entries its tests use.
    EXPECT_TRUE(
        BindVendorLibrary(QStringLiteral("Mp2032.dll"), QStringLiteral("IniciaPorta FormataTX ComandoTX FechaPorta").split(' '))
            .Ok());
}

} // namespace
