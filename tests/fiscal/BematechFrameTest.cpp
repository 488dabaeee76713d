// Start, identification and stop of simulated Bematech printers of both
// families through the façade.
#include "FiscalFixture.h"

#include "platform/Paths.h"

namespace {

// Helpers that call the simulated vendor libraries directly rather than through the façade, to set
// up or inspect printer state.
class BematechFrame : public FiscalFixture
{
protected:
    // True only if the named no-argument entry exists and returns 1; a missing entry gives false.
    bool FI(const char *entrada)
    {
        TVendorLibrary *lib = TVendorLibrary::Load(QStringLiteral("BemaFI32.dll"));
        auto f = lib->Entry<int (*)()>(entrada);
        return f && f() == 1;
    }
    // Opens COM1 through IniPortaStr, then sends the frame as Latin-1 through FormataTX. Success
    // is 1 from the opening and 0 from the send.
    bool EnviaMp20(const QString &frame)
    {
        TVendorLibrary *lib = TVendorLibrary::Load(QStringLiteral("Mp20fi32.dll"));
        auto abre = lib->Entry<int (*)(const char *)>("IniPortaStr");
        auto tx = lib->Entry<int (*)(const char *)>("FormataTX");
        return abre("COM1") == 1 && tx(frame.toLatin1().constData()) == 0;
    }
    // Returns the flags the library writes; -1 remains if it writes none. The tests read bit 0 as
    // an open receipt.
    int FlagsFiscais()
    {
        TVendorLibrary *lib = TVendorLibrary::Load(QStringLiteral("BemaFI32.dll"));
        int flags = -1;
        lib->Entry<int (*)(int *)>("Bematech_FI_FlagsFiscais")(&flags);
        return flags;
    }
    QString IniPath() const { return SystemFolder() + QStringLiteral("Bemafi32.ini"); }
    // Writes a [Sistema] section with CRLF line ends, port COM1, the given Impressora value and
    // Log=0, creating the folder first. A failed open aborts only this helper, not the calling
    // test.
    void GravaIni(const QString &valor)
    {
        QDir().mkpath(SystemFolder());
        QFile f(IniPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("[Sistema]\r\nPorta=COM1\r\nImpressora=" + valor + "\r\nLog=0\r\n").toLatin1());
    }
    // Gives an empty string when the ini does not exist.
    QString LeIni() const
    {
        QFile f(IniPath());
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
};

} // namespace

TEST_F(BematechFrame, BemaFI32ModelStartsIdentifiesAndStops)
{
    ASSERT_TRUE(Inicia(18));
    EXPECT_TRUE(ImpFiscalOK());
    EXPECT_NE(Bematech_FI_AbrePortaSerial, nullptr);
    EXPECT_EQ(Bematech_FI_AbrePuertaSerial, nullptr);  // Spanish names only for model 21

    ASSERT_TRUE(IniciaImp(true));
    EXPECT_EQ(stData, QDate::currentDate().toString(QStringLiteral("ddMMyy")));  // no movement yet: today
    EXPECT_EQ(stDataAtu.size(), 12);
    EXPECT_EQ(ECF, QStringLiteral("0001"));
    EXPECT_EQ(SerieECF, QStringLiteral("BE050975610000012345"));
    EXPECT_TRUE(Estado_Impressora(true, false));
    EXPECT_TRUE(m_mensagens.empty()) << Textos().join('\n').toStdString();

    // The second stop does nothing more: the unload is logged once.
    StopImpFiscal();
    StopImpFiscal();
    EXPECT_FALSE(ImpFiscalOK());
    EXPECT_EQ(Bematech_FI_AbrePortaSerial, nullptr);
    EXPECT_EQ(Ocorrencias(QStringLiteral("Descarregando DLL Impressora Fiscal")), 1);

    // After the stop nothing reaches the library: the call is refused and logged.
    EXPECT_FALSE(Estado_Impressora(false, false));
    EXPECT_GE(Ocorrencias(QStringLiteral("Bematech_FI_VerificaEstadoImpressora: entrada da biblioteca nao ligada")), 1);
}

TEST_F(BematechFrame, SpanishModelBindsItsOwnNames)
{
    // Model 21 binds the Spanish-named entries and the MFD serial reader but leaves
    // FinalizaModoTEF unbound.
    ASSERT_TRUE(Inicia(21));
    EXPECT_NE(Bematech_FI_AbrePuertaSerial, nullptr);
    EXPECT_NE(Bematech_FI_NumeroSerieMFD, nullptr);
    EXPECT_EQ(Bematech_FI_FinalizaModoTEF, nullptr);
    ASSERT_TRUE(IniciaImp(true));
    EXPECT_EQ(SerieECF, QStringLiteral("BE050975610000012345"));
}

TEST_F(BematechFrame, Mp20ModelStartsIdentifiesAndStops)
{
    ASSERT_TRUE(Inicia(1));
    EXPECT_TRUE(ImpFiscalOK());
    ASSERT_TRUE(IniciaImp(true));
    EXPECT_EQ(stDataAtu.size(), 12);
    EXPECT_EQ(ECF, QStringLiteral("0001"));
    EXPECT_EQ(SerieECF, QStringLiteral("BE050975610000012345"));
    EXPECT_TRUE(Estado_Impressora(true, false));
    StopImpFiscal();
    // After the stop every MP-20 entry pointer the façade uses is cleared.
    for (void *p : {reinterpret_cast<void *>(BemaIniPortaStr), reinterpret_cast<void *>(BemaFormataTX),
                    reinterpret_cast<void *>(BemaRetorna_ASCII)})
        EXPECT_EQ(p, nullptr);
}

TEST_F(BematechFrame, ModelOfNoBematechFamilyStartsWithoutLoadingAnything)
{
    // Model 3 is of neither family: the start reports success but marks nothing ready and binds no
    // entry.
    IdTipoImpFis = 3;
    EXPECT_TRUE(StartImpFis_Bematech(QStringLiteral("COM1")));
    EXPECT_FALSE(boImpFiscalOK);
    EXPECT_EQ(BemaFormataTX, nullptr);
    EXPECT_EQ(Bematech_FI_AbrePortaSerial, nullptr);
}

// The loader is replaced: nullptr stands for no library found, and a library of the other family
// stands for missing entries. Each start fails and leaves every pointer null.
TEST_F(BematechFrame, MissingLibraryOrEntryFailsTheStartAndLeavesNothingBound)
{
    struct Caso
    {
        int modelo;
        const char *emVezDe;  // library loaded instead; nullptr: none found
    };
    for (const Caso c : {Caso{1, nullptr}, Caso{18, nullptr}, Caso{1, "Mp2032.dll"}, Caso{18, "Mp20fi32.dll"}}) {
        SCOPED_TRACE(c.modelo);
        SCOPED_TRACE(c.emVezDe ? c.emVezDe : "none");
        // c is a per-iteration copy captured by reference; the loader is only used during that
        // iteration.
        SetCarregaBibliotecaBematech([&](const QString &) {
            return c.emVezDe ? TVendorLibrary::Load(QString::fromLatin1(c.emVezDe)) : nullptr;
        });
        EXPECT_FALSE(Inicia(c.modelo));
        EXPECT_FALSE(ImpFiscalOK());
        EXPECT_EQ(BemaIniPortaStr, nullptr);
        EXPECT_EQ(BemaRetorna_ASCII, nullptr);
        EXPECT_EQ(Bematech_FI_AbrePortaSerial, nullptr);
        // A later operation does not call through an empty pointer.
        EXPECT_FALSE(IniciaImp(true));
    }
    EXPECT_GE(Ocorrencias(QStringLiteral("Biblioteca nao encontrada")), 2);
    EXPECT_GE(Ocorrencias(QStringLiteral("Entrada nao encontrada")), 2);
}

TEST_F(BematechFrame, PortThatWillNotOpenUnloadsAndReports)
{
    // The simulated port refuses to open; the start must show and log the error and unload the
    // library exactly once.
    Controle("BemaFI32.dll", QStringLiteral("port fail"));
    EXPECT_FALSE(Inicia(18));
    EXPECT_TRUE(Textos().contains(QStringLiteral("Erro ao abrir porta de comunicação.")));
    EXPECT_EQ(Ocorrencias(QStringLiteral("ERRO!!! Abrindo porta")), 1);
    EXPECT_EQ(Ocorrencias(QStringLiteral("Descarregando DLL Impressora Fiscal")), 1);
    EXPECT_EQ(Bematech_FI_AbrePortaSerial, nullptr);
}

TEST_F(BematechFrame, ReceiptLeftOpenOnBemaFI32IsCancelledAtStart)
{
    ASSERT_TRUE(Inicia(18));
    // Opening a receipt sets flag bit 0. The restart must cancel it, clearing the bit.
    ASSERT_EQ(Bematech_FI_AbreCupom(""), 1);
    ASSERT_EQ(FlagsFiscais() & 1, 1);
    StopImpFiscal();
    ASSERT_TRUE(Inicia(18));
    EXPECT_EQ(FlagsFiscais() & 1, 0);
}

namespace {
// Shared state of the fakes below: the ST1 value the status reports and the count of
// cancellations.
int g_st1Falso = 0;
int g_cancelamentos = 0;
// Fake status reader: ACK 6, ST1 from g_st1Falso, ST2 0, and a successful read.
int StatusFalso(int *ack, int *st1, int *st2)
{
    *ack = 6;
    *st1 = g_st1Falso;
    *st2 = 0;
    return 1;
}
int CancelaFalso()
{
    ++g_cancelamentos;
    return 1;
}
} // namespace

// The bound entries are replaced after the start so AbrePorta_Bematech reads the fake status. Of
// ST1 6, 2 and 0, only 2, the receipt-open bit on its own, leads to a cancel.
TEST_F(BematechFrame, OnlyAReceiptOpenAloneIsCancelledAtPortOpening)
{
    ASSERT_TRUE(Inicia(18));
    Bematech_FI_RetornoImpressora = &StatusFalso;
    Bematech_FI_CancelaCupom = &CancelaFalso;
    for (const auto &[st1, cancela] : {std::pair{6, 0}, std::pair{2, 1}, std::pair{0, 0}}) {
        g_st1Falso = st1;
        g_cancelamentos = 0;
        AbrePorta_Bematech(QStringLiteral("COM1"));  // ST1 6 also fails the opening
        EXPECT_EQ(g_cancelamentos, cancela) << "ST1 " << st1;
    }
}

TEST_F(BematechFrame, ReceiptLeftOpenOnMp20IsCancelledBeforeTheClosingCommands)
{
    // A receipt is left open on the MP-20 before the start. The log must then show the cancel |14|
    // ahead of the |12| and |21| commands the start sends.
    ASSERT_TRUE(EnviaMp20(QStringLiteral("\x1b|00|\x1b")));
    ASSERT_TRUE(Inicia(1));
    const QString log = Log();
    const int cancela = log.indexOf(QStringLiteral("Comando : \x1b|14|\x1b"));
    ASSERT_GE(cancela, 0) << log.toStdString();
    EXPECT_GT(log.indexOf(QStringLiteral("Comando : \x1b|12|\x1b")), cancela);
    EXPECT_GT(log.indexOf(QStringLiteral("Comando : \x1b|21|\x1b")), cancela);
    EXPECT_TRUE(Estado_Impressora(true, false));
}

// Models 14 and 27 need Impressora=1 and model 20 needs 0. Model 18 is left as found. A correction
// rewrites the value, keeps the port line, shows "Bemafi_Imp", fails IniciaImp and terminates the
// application.
TEST_F(BematechFrame, WrongPrinterValueInTheLibraryIniIsCorrectedAndEndsTheProgram)
{
    struct Caso
    {
        int modelo;
        const char *valor;
        const char *depois;
        bool corrige;
    };
    const Caso casos[] = {
        {14, "0", "1", true},
        {27, "0", "1", true},
        {20, "1", "0", true},
        {20, "0", "0", false},
        {18, "1", "1", false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.modelo);
        // Each case starts from a reset façade and a freshly written ini.
        Reinicia();
        m_mensagens.clear();
        GravaIni(QString::fromLatin1(c.valor));
        ASSERT_TRUE(Inicia(c.modelo)) << Log().toStdString() << Textos().join('|').toStdString();
        EXPECT_EQ(IniciaImp(true), !c.corrige);
        EXPECT_TRUE(LeIni().contains(QStringLiteral("Impressora=") + QLatin1String(c.depois) + QStringLiteral("\r\n")));
        EXPECT_TRUE(LeIni().contains(QStringLiteral("Porta=COM1\r\n")));
        EXPECT_EQ(Textos().contains(MsgFiscal(QStringLiteral("Bemafi_Imp"))), c.corrige);
        EXPECT_EQ(Application()->Terminated(), c.corrige);
        if (c.corrige) {
            // The start of the day stops there: nothing read after the warning.
            EXPECT_EQ(m_mensagens.back().tipo, 0);
        }
    }
}

TEST_F(BematechFrame, NoLibraryIniMeansNothingShownAndNothingWritten)
{
    // Without an ini, model 14 starts, shows nothing and creates no file.
    ASSERT_TRUE(Inicia(14));
    EXPECT_TRUE(IniciaImp(true));
    EXPECT_FALSE(QFile::exists(IniPath()));
    EXPECT_TRUE(m_mensagens.empty());
}

// Valida_Ecf compares the printer's serial with the vendral record. On a mismatch it blocks with a
// message when its argument is true, and it passes when the argument is false.
TEST_F(BematechFrame, SerialCheckComparesThePrinterWithVendral)
{
    TLinhaRegistro l;
    GravaVendralDe(l);
    ASSERT_TRUE(Inicia(18));
    ASSERT_TRUE(IniciaImp(true));
    EXPECT_TRUE(Valida_Ecf(true));
    l.serie = QStringLiteral("OUTRA");
    GravaVendralDe(l);
    EXPECT_FALSE(Valida_Ecf(true));
    EXPECT_TRUE(Textos().last().startsWith(QStringLiteral("Operação bloqueada.")));
    EXPECT_TRUE(Valida_Ecf(false));
}

TEST_F(BematechFrame, TwoStartsInARowOnTheSamePrinter)
{
    // The end of a start closes documents that are not open; the printer
    // refuses that, and the next start must not read it as its own failure.
    for (int modelo : {18, 1}) {
        SCOPED_TRACE(modelo);
        ASSERT_TRUE(Inicia(modelo)) << Log().toStdString();
        StopImpFiscal();
        EXPECT_TRUE(Inicia(modelo)) << Log().toStdString();
        StopImpFiscal();
    }
}
