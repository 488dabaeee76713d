// Printer register loaders, the grand-total control, the fiscal log and the
// fiscal catalogue.
#include "FiscalFixture.h"

#include <QSet>

namespace {

// Each test starts from FiscalFixture's empty till, so IdTipoImpFis is 0 and the globals are
// cleared until a loader or a test sets them.
class RegistroEcf : public FiscalFixture
{
protected:
    // Plain serials of the packet a loader returned.
    static QStringList Series(const QVariant &pacote)
    {
        // The loader's QVariant carries the packet bytes; each row becomes "ECF/serial", as the
        // packet holds them.
        TClientDataSet ds;
        ds.SetData(pacote.toByteArray());
        QStringList l;
        for (ds.First(); !ds.Eof(); ds.Next())
            l << ds.FieldByName(QStringLiteral("NRECFCAIXA")).AsString() + '/'
                     + ds.FieldByName(QStringLiteral("NRSERIEECF")).AsString();
        return l;
    }
    // Reads the first row only and deciphers CAMPO02.
    QString TotalVendral()
    {
        TClientDataSet ds;
        ds.LoadFromFile(ArquivoVendral());
        ds.First();
        return Uncripto(ds.FieldByName(QStringLiteral("CAMPO02")).AsString(), Criptografa::NivelRegistroEcf);
    }
    // Sets the branch, till and enciphered serial that the tests set before Atu_TotGeral, the
    // serial enciphered as the register stores it.
    void ProntoParaTotal(const TLinhaRegistro &l)
    {
        stAtuFili = l.filial;
        stAtuCaixa = l.caixa;
        stSerieAtu = Cifra(l.serie);
    }
};

} // namespace

TEST_F(RegistroEcf, ActiveRowGivesModelPortAndPlainIdentification)
{
    // The inactive row comes first, so the loader has to skip it to find the active one.
    TLinhaRegistro inativa;
    inativa.situacao = QStringLiteral("I");
    inativa.modelo = 2;
    TLinhaRegistro ativa;
    ativa.modelo = 19;
    ativa.ecf = QStringLiteral("7");
    // The expected port below is "COM1", the value Reinicia left, although this row's port is
    // empty.
    ativa.porta.clear();
    ativa.serie = QStringLiteral("BE0123456789012345678XYZ");
    GravaRegistro({inativa, ativa});
    const QVariant r = CarregandoECF(QStringLiteral("0001"), QStringLiteral("001"), QString());
    ASSERT_EQ(r.typeId(), QMetaType::QByteArray) << r.toString().toStdString();
    EXPECT_EQ(IdTipoImpFis, 19);
    EXPECT_EQ(stCdPortaImpFis, QStringLiteral("COM1"));
    // "7" comes back padded to "0007", and the 24-character serial cut to its first 20,
    // "BE012345678901234567".
    EXPECT_EQ(Series(r), QStringList{QStringLiteral("0007/BE012345678901234567")});
    EXPECT_EQ(stSerieAtu, Cifra(ativa.serie));
    EXPECT_EQ(stAtuFili, QStringLiteral("0001"));
}

// No packet, no message, and the model stays 0.
TEST_F(RegistroEcf, OnlyInactiveRowsGiveNeitherPacketNorMessage)
{
    TLinhaRegistro l;
    l.situacao = QStringLiteral("I");
    GravaRegistro({l});
    EXPECT_FALSE(CarregandoECF(QStringLiteral("0001"), QStringLiteral("001"), QString()).isValid());
    EXPECT_EQ(IdTipoImpFis, 0);
}

TEST_F(RegistroEcf, ForeignOrDamagedRegisterIsRefusedWithItsMessage)
{
    struct Caso
    {
        const char *nome;
        std::function<void(TLinhaRegistro &)> muda;
        const char *inicio;
    };
    // A row from another branch or till starts its message with "O arquivo ("; a bad checksum
    // starts it with "Arquivo ("; each one also names the file.
    const QList<Caso> casos = {
        {"other branch", [](TLinhaRegistro &l) { l.filial = QStringLiteral("0002"); }, "O arquivo ("},
        {"other till", [](TLinhaRegistro &l) { l.caixa = QStringLiteral("009"); }, "O arquivo ("},
        {"bad checksum", [](TLinhaRegistro &l) { l.checksumErrado = true; }, "Arquivo ("},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        TLinhaRegistro l;
        c.muda(l);
        const QString arquivo = GravaRegistro({l});
        const QString r = CarregandoECF(QStringLiteral("0001"), QStringLiteral("001"), QString()).toString();
        EXPECT_TRUE(r.startsWith(QLatin1String(c.inicio))) << r.toStdString();
        EXPECT_TRUE(r.contains(arquivo));
        EXPECT_EQ(IdTipoImpFis, 0);
    }
    // With no file the loader answers the not-found message.
    QFile::remove(ArquivoRegistroEcf(QStringLiteral("001"), QStringLiteral("0001")));
    EXPECT_TRUE(CarregandoECF(QStringLiteral("0001"), QStringLiteral("001"), QString())
                    .toString()
                    .startsWith(QStringLiteral("Arquivo com configuração da Impressora Fiscal não encontrado.")));
    // A file that is not a packet gets the invalid-configuration message.
    QFile lixo(ArquivoRegistroEcf(QStringLiteral("001"), QStringLiteral("0001")));
    ASSERT_TRUE(lixo.open(QIODevice::WriteOnly));
    lixo.write("nao e um pacote");
    lixo.close();
    EXPECT_TRUE(CarregandoECF(QStringLiteral("0001"), QStringLiteral("001"), QString())
                    .toString()
                    .contains(QStringLiteral("com a configuração da impressora fiscal está inválido")));
}

// The same row gives "12" for model 23 and "0012" for model 24, so padding depends on the model.
TEST_F(RegistroEcf, VendralLoaderTakesEveryRowAndItsOwnCuts)
{
    TLinhaRegistro l;
    l.modelo = 23;
    l.ecf = QStringLiteral("12");
    l.serie = QStringLiteral("DR012345678901234567");
    GravaVendralDe(l);
    const QVariant r = CarregandoPERSECF(QStringLiteral("0001"), QStringLiteral("001"), QString());
    EXPECT_EQ(IdTipoImpFis, 23);
    EXPECT_EQ(Series(r), QStringList{QStringLiteral("12/DR012345678901234567")});  // ECF number kept whole
    l.modelo = 24;
    GravaVendralDe(l);
    EXPECT_EQ(Series(CarregandoPERSECF(QStringLiteral("0001"), QStringLiteral("001"), QString())),
              QStringList{QStringLiteral("0012/DR012345678901234567")});
}

TEST_F(RegistroEcf, GrandTotalComparedRecordedAndRefused)
{
    // The simulated printer starts with a grand total of "0", which the cases below compare
    // against.
    ASSERT_TRUE(Inicia(18));
    QString gt;
    ASSERT_TRUE(BuscaTotGer(gt));
    ASSERT_EQ(gt, QStringLiteral("0"));

    struct Caso
    {
        const char *nome;
        const char *gravado;
        bool resultado;
        const char *depois;  // total in Vendral.cds afterwards
        bool mensagem;
    };
    // "0,00" equals the printer's 0, so it is kept and no message is shown; "10,00" differs, fails
    // with a message and is left as it was; "-1" counts as not recorded and is replaced by the
    // printer's "0".
    const Caso casos[] = {
        {"equal", "0,00", true, "0,00", false},
        {"different", "10,00", false, "10,00", true},
        {"not recorded yet", "-1", true, "0", false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        m_mensagens.clear();
        TLinhaRegistro l;
        l.campo01 = QStringLiteral("S");
        l.campo02 = QString::fromLatin1(c.gravado);
        // The serial holds a quote character.
        l.serie = QStringLiteral("BE'01");  // a quote in the stored text must not matter
        GravaVendralDe(l);
        ProntoParaTotal(l);
        EXPECT_EQ(Atu_TotGeral(QStringLiteral("S")), c.resultado);
        EXPECT_EQ(TotalVendral(), QString::fromLatin1(c.depois));
        EXPECT_EQ(!m_mensagens.empty(), c.mensagem);
        if (c.mensagem) {
            EXPECT_TRUE(m_mensagens.front().texto.contains(QStringLiteral("Valor do totalizador geral")));
        }
    }
}

// The printer answers but refuses the read: no total, for either way of
// asking it.
TEST_F(RegistroEcf, RefusedGrandTotalReadIsAFailure)
{
    // With the simulator refusing, the read fails on both libraries, and each model is stopped
    // before the next one starts.
    const struct
    {
        int modelo;
        const char *biblioteca;
    } casos[] = {{18, "BemaFI32.dll"}, {1, "Mp20fi32.dll"}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.modelo);
        ASSERT_TRUE(Inicia(c.modelo));
        Controle(c.biblioteca, QStringLiteral("nak on"));
        // Starts with a value so that a failed read cannot pass as an empty total.
        QString gt = QStringLiteral("antigo");
        EXPECT_FALSE(BuscaTotGer(gt));
        Controle(c.biblioteca, QStringLiteral("nak off"));
        StopImpFiscal();
    }
}

TEST_F(RegistroEcf, UnreadableRegisterFailsTheGrandTotalControl)
{
    ASSERT_TRUE(Inicia(18));
    // Vendral.cds is overwritten with bytes that are not a packet.
    QFile lixo(ArquivoVendral());
    ASSERT_TRUE(lixo.open(QIODevice::WriteOnly));
    lixo.write("danificado");
    lixo.close();
    stAtuFili = QStringLiteral("0001");
    stAtuCaixa = QStringLiteral("001");
    // Both arguments fail, each with one message, the first of type 3.
    EXPECT_FALSE(Atu_TotGeral(QStringLiteral("S")));
    EXPECT_FALSE(Atu_TotGeral(QStringLiteral("N")));
    EXPECT_EQ(m_mensagens.size(), 2u);
    EXPECT_EQ(m_mensagens.front().tipo, 3);
}

// With CAMPO01 "N" the control answers true before reaching the printer, which was never started,
// and the log has no "GrandeTotal".
TEST_F(RegistroEcf, ControlOffAnswersTrueWithoutAskingThePrinter)
{
    TLinhaRegistro l;
    l.campo01 = QStringLiteral("N");
    GravaVendralDe(l);
    ProntoParaTotal(l);
    IdTipoImpFis = 18;  // never started: asking the printer would fail
    EXPECT_TRUE(Atu_TotGeral(QStringLiteral("S")));
    EXPECT_EQ(Ocorrencias(QStringLiteral("GrandeTotal")), 0);
}

TEST_F(RegistroEcf, RecordingFromTheRegisterWritesVendralInItsOwnLayout)
{
    ASSERT_TRUE(Inicia(18));
    TLinhaRegistro outra;
    outra.situacao = QStringLiteral("I");
    outra.serie = QStringLiteral("OUTRA");
    TLinhaRegistro ativa;
    ativa.campo01 = QStringLiteral("S");
    ativa.campo02 = QStringLiteral("5,00");
    // The register holds an inactive row before the active one, and the active row stores "5,00".
    GravaRegistro({outra, ativa});
    ProntoParaTotal(ativa);
    // Vendral then gets just the active row, in its own layout (CAMPO20 present, IDSITECFIMPF
    // absent), with the printer's total "0" instead of the register's "5,00".
    EXPECT_TRUE(Atu_TotGeral(QStringLiteral("N")));
    TClientDataSet v;
    v.LoadFromFile(ArquivoVendral());
    EXPECT_EQ(v.RecordCount(), 1);
    EXPECT_NE(v.FindField(QStringLiteral("CAMPO20")), nullptr);
    EXPECT_EQ(v.FindField(QStringLiteral("IDSITECFIMPF")), nullptr);
    v.First();
    EXPECT_EQ(v.FieldByName(QStringLiteral("NRSERIEECF")).AsString(), Cifra(ativa.serie));
    EXPECT_EQ(TotalVendral(), QStringLiteral("0"));
    // The register keeps its rows and its stored total.
    TClientDataSet reg;
    reg.LoadFromFile(ArquivoRegistroEcf(QStringLiteral("001"), QStringLiteral("0001")));
    EXPECT_EQ(reg.RecordCount(), 2);
}

TEST_F(RegistroEcf, NationalCodeByModelAndFirmware)
{
    struct Caso
    {
        int modelo;
        const char *versao, *codigo;
    };
    // Model 19 gives the same code for both firmware strings; models 26 and 12 get "000000".
    for (const Caso &c : {Caso{19, "010100", "030902"}, Caso{19, "999999", "030902"}, Caso{18, "010000", "030801"},
                          Caso{1, "VER0315", "030504"}, Caso{3, "", "380703"}, Caso{25, "x", "382001"},
                          Caso{26, "010000", "000000"}, Caso{12, "", "000000"}}) {
        IdTipoImpFis = c.modelo;
        stVersaoSoftwareBasico = QString::fromLatin1(c.versao);
        EXPECT_EQ(Codigo_Nacional_ECF(), QString::fromLatin1(c.codigo)) << c.modelo << " " << c.versao;
    }
}

TEST_F(RegistroEcf, ChecksumIsCrc32OfTheStoredTexts)
{
    // The serial "123456789" with an empty ECF text gives the standard CRC-32 check value, and
    // swapping the two texts changes the result.
    EXPECT_EQ(ChecksumEcf(QString(), QStringLiteral("123456789")), qint32(0xCBF43926));
    EXPECT_NE(ChecksumEcf(QStringLiteral("A"), QStringLiteral("B")), ChecksumEcf(QStringLiteral("B"), QStringLiteral("A")));
}

TEST_F(RegistroEcf, FiscalLogIsOneFilePerMonthAndNeverStopsTheOperation)
{
    // The name is "impdebug" plus month and two-digit year, so July 2024 gives "0724".
    EXPECT_EQ(NomeLogFiscal(QDate(2024, 7, 15)), QStringLiteral("impdebug0724.txt"));
    EXPECT_EQ(NomeLogFiscal(QDate(2025, 12, 1)), QStringLiteral("impdebug1225.txt"));
    ImpFisDebug(QStringLiteral("primeira linha"));
    EXPECT_TRUE(Log().contains(QStringLiteral(" - primeira linha")));
    // A log that cannot be written is dropped without disturbing the caller.
    QFile::remove(ProgramDir() + NomeLogFiscal(QDate::currentDate()));
    // A folder with the log's name means the log file cannot be opened for writing.
    QDir().mkpath(ProgramDir() + NomeLogFiscal(QDate::currentDate()));
    EXPECT_NO_THROW(ImpFisDebug(QStringLiteral("perdida")));
    IdTipoImpFis = 0;
    // Starting still works for model 0 while the log cannot be written.
    EXPECT_TRUE(StartImpFiscal(QStringLiteral("001")));
}

TEST(CatalogoFiscal, KeysMatchRegardlessOfCaseAndEachKeyHasOneLine)
{
    // The catalogue must be created before MsgFiscal or dtmCupomFiscal is used.
    CriaDtmCupomFiscal();
    // The key is given in lower case here, so the lookup ignores case.
    EXPECT_EQ(MsgFiscal(QStringLiteral("datadif")), QStringLiteral("Data da impressora fiscal difere da data do sistema em mais de 15 minutos."));
    EXPECT_EQ(MsgFiscal(QStringLiteral("NaoExiste")), QString());
    EXPECT_EQ(MsgFiscal(QStringLiteral("AliqNaoCad")), QStringLiteral("Alíquota não cadastrada na impressora fiscal."));
    EXPECT_EQ(MsgFiscal(QStringLiteral("ErroGravacao")), QStringLiteral("Erro de gravação na memória fiscal."));
    QFile f(QStringLiteral(":/msg/Gpe00000.msg"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QSet<QString> chaves;
    // Lines starting with '#' or without a '|' are skipped; the key is the text before the first
    // '|', lower-cased, so keys differing only in case count as duplicates.
    for (const QString &linha : QString::fromUtf8(f.readAll()).split('\n')) {
        if (linha.startsWith('#') || !linha.contains('|'))
            continue;
        const QString chave = linha.section('|', 0, 0).toLower();
        EXPECT_FALSE(chaves.contains(chave)) << chave.toStdString();
        chaves.insert(chave);
    }
    // Messages of msgPadrao2 are looked up apart from MsgFiscal.
    EXPECT_EQ(dtmCupomFiscal->msgPadrao2.Msg(QStringLiteral("SALDO_FIN")), QStringLiteral("Saldo Final : %s"));
}
