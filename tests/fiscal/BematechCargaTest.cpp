// Totalizers, tax rates and payment forms found on the simulated printers or
// programmed into them at the start of the day.
#include "FiscalFixture.h"

namespace {

// The fixture starts a simulated printer model with Inicia; Aliquotas reads the loaded rate table
// back, and Indices gathers the five totalizer index globals in a fixed order, so each check
// compares one list.
class BematechCarga : public FiscalFixture
{
protected:
    // Rows of cdsAliqImpFis as "code value kind", in code order.
    static QStringList Aliquotas()
    {
        TClientDataSet &ds = *dtmCupomFiscal->cdsAliqImpFis;
        QStringList l;
        // Each row becomes "code value kind", with the value at two decimals (18 gives "18.00");
        // the list is then sorted, so the dataset's row order does not matter.
        for (ds.First(); !ds.Eof(); ds.Next())
            l << QStringLiteral("%1 %2 %3")
                     .arg(ds.FieldByName(QStringLiteral("CDALIQIMPFIS")).AsString())
                     .arg(ds.FieldByName(QStringLiteral("VRALIQIMPFIS")).AsFloat(), 0, 'f', 2)
                     .arg(ds.FieldByName(QStringLiteral("IDALIQIMPFIS")).AsString());
        l.sort();
        return l;
    }
    static QStringList Indices()
    {
        return {IdTotParcCV, IdTotParcVCons, IdTotRelatorio, IdTotCompCred, IdTotCancCred};
    }
};

} // namespace

TEST_F(BematechCarga, TotalizersAreNamedOnceAndFoundAfterwards)
{
    ASSERT_TRUE(Inicia(18));
    CarregaTot_Bematech();
    // Named in the order CV, credit, reports, consumer sale, credit cancel.
    EXPECT_EQ(Indices(), (QStringList{"01", "04", "03", "02", "05"}));
    EXPECT_TRUE(VerificaTotalizador_Bematech());
    // Counts the naming commands in the log: five on the first load, and the same count after the
    // second load, because totalizers already on the printer are found and not named again.
    const int nomeados = Ocorrencias(QStringLiteral("Bematech_FI_NomeiaTotalizadorNaoSujeitoIcms : "));
    EXPECT_EQ(nomeados, 5);
    CarregaTot_Bematech();
    EXPECT_EQ(Indices(), (QStringList{"01", "04", "03", "02", "05"}));
    EXPECT_EQ(Ocorrencias(QStringLiteral("Bematech_FI_NomeiaTotalizadorNaoSujeitoIcms : ")), nomeados);
}

TEST_F(BematechCarga, ShortPrinterNamesMatchOnFifteenCharactersOnlyOnTheirModels)
{
    // The printer's totalizer 1 is given a 15-character name first; model 27 is expected to take
    // it as the CV totalizer ("01"), while model 18 does not and puts CV at "02".
    for (const auto &[modelo, cv] : {std::pair{27, "01"}, std::pair{18, "02"}}) {
        SCOPED_TRACE(modelo);
        // Reinicia and the "reset" control clear the simulated printer, so the second model does
        // not see the first model's totalizers.
        Reinicia();
        Controle("BemaFI32.dll", QStringLiteral("reset"));
        ASSERT_TRUE(Inicia(modelo));
        ASSERT_EQ(Bematech_FI_NomeiaTotalizadorNaoSujeitoIcms(1, "CONTRA-VALE EMI"), 1);
        CarregaTot_Bematech();
        EXPECT_EQ(IdTotParcCV, QString::fromLatin1(cv));
    }
}

TEST_F(BematechCarga, Mp20NamesMissingTotalizersInARowButNeverPersonalCredit)
{
    // On model 1, the missing totalizers are named in a row, 01 to 04; IdTotCompCred stays empty,
    // so the check after it fails. The raw command in the log shows index 02 named "Relatorios".
    ASSERT_TRUE(Inicia(1));
    CarregaTot_Bematech();
    EXPECT_EQ(IdTotParcCV, QStringLiteral("01"));
    EXPECT_EQ(IdTotRelatorio, QStringLiteral("02"));
    EXPECT_EQ(IdTotParcVCons, QStringLiteral("03"));
    EXPECT_EQ(IdTotCancCred, QStringLiteral("04"));
    EXPECT_EQ(IdTotCompCred, QString());
    EXPECT_FALSE(VerificaTotalizador_Bematech());
    EXPECT_TRUE(Log().contains(QStringLiteral("Comando : \x1b|40|02|Relatorios|\x1b")));
    // A reload keeps the index already named, so IdTotCancCred is still "04".
    CarregaTot_Bematech();
    EXPECT_EQ(IdTotCancCred, QStringLiteral("04"));
}

TEST_F(BematechCarga, RatesSkipZeroOnBemaFI32AndMarkServiceTax)
{
    Controle("BemaFI32.dll", QStringLiteral("rates 18.00T,0.00T,12.00S,5.00T"));
    ASSERT_TRUE(Inicia(18));
    CarregaAliq_Bematech();
    EXPECT_EQ(Aliquotas(), (QStringList{"01 18.00 T", "03 12.00 S", "04 5.00 T", "FF 0.00 F", "II 0.00 I", "NN 0.00 N"}));
}

TEST_F(BematechCarga, RatesOfTheMp20FamilyTakeTheServiceTaxFlagWord)
{
    Controle("Mp20fi32.dll", QStringLiteral("rates 18.00T,0.00T,12.00S"));
    ASSERT_TRUE(Inicia(1));
    CarregaAliq_Bematech();
    // The same zero rate keeps its row "02 0.00 T" on Mp20fi32.dll, unlike the BemaFI32 case.
    EXPECT_EQ(Aliquotas(), (QStringList{"01 18.00 T", "02 0.00 T", "03 12.00 S", "FF 0.00 F", "II 0.00 I", "NN 0.00 N"}));
}

TEST_F(BematechCarga, PaymentFormsAreFoundOrProgrammedAndTheCallersFilterComesBack)
{
    ASSERT_TRUE(Inicia(18));
    CriaDtmCupomFiscal();
    TClientDataSet tipos;
    // Copies the layout of cdsTipoRece, so the rows appended below have every field that
    // CarregaRec_Bematech reads.
    tipos.CopyFrom(*dtmCupomFiscal->cdsTipoRece);
    struct Tipo
    {
        const char *cd, *idTipo, *botao, *mostra, *dsImp, *nome;
    };
    for (const Tipo &t : {Tipo{"001", "1", "5", "S", "Dinheiro", "Dinheiro"},
                          Tipo{"002", "2", "5", "", "Cartao Credito", "Cartao"},
                          Tipo{"003", "2", "5", "", "Cartao Credito", "Cartao 2"},
                          Tipo{"004", "4", "5", "N", "Vale Escondido", "Vale"},
                          Tipo{"005", "9", "5", "S", "Credito Pessoal", "Cred"},
                          Tipo{"006", "1", "1", "S", "Outro Botao", "Outro"}}) {
        tipos.Append();
        tipos.FieldByName(QStringLiteral("CDTIPORECE")).SetAsString(QString::fromLatin1(t.cd));
        tipos.FieldByName(QStringLiteral("IDTIPORECE")).SetAsString(QString::fromLatin1(t.idTipo));
        tipos.FieldByName(QStringLiteral("IDTPBUTTON")).SetAsString(QString::fromLatin1(t.botao));
        tipos.FieldByName(QStringLiteral("IDMOSTRARECE")).SetAsString(QString::fromLatin1(t.mostra));
        tipos.FieldByName(QStringLiteral("DSIMPFISCAL")).SetAsString(QString::fromLatin1(t.dsImp));
        tipos.FieldByName(QStringLiteral("NMTIPORECE")).SetAsString(QString::fromLatin1(t.nome));
        tipos.Post();
    }
    // Row 006 is filtered out before the call; the checks after it expect the same filter and flag
    // back, and a filtered count of 5.
    tipos.SetFilter(QStringLiteral("CDTIPORECE <> '006'"));
    tipos.SetFiltered(true);

    CarregaRec_Bematech(&tipos);

    EXPECT_EQ(tipos.Filter(), QStringLiteral("CDTIPORECE <> '006'"));
    EXPECT_TRUE(tipos.Filtered());
    EXPECT_EQ(tipos.RecordCount(), 5);
    auto campo = [&](const char *cd, const char *f) {
        return tipos.Lookup(QStringLiteral("CDTIPORECE"), QString::fromLatin1(cd), QString::fromLatin1(f)).toString();
    };
    EXPECT_EQ(campo("001", "CDFPIMPFIS"), QStringLiteral("S"));
    EXPECT_EQ(campo("002", "CDFPIMPFIS"), QStringLiteral("S"));
    // 002 and 003 share the description "Cartao Credito", which is programmed only once (one
    // "Cartao Credito1" log line) and then found for the second row.
    EXPECT_EQ(campo("003", "CDFPIMPFIS"), QStringLiteral("S"));  // the same form, asked once
    // 004 is marked not to show (IDMOSTRARECE "N") and gets no printer form; its description is
    // never programmed.
    EXPECT_EQ(campo("004", "CDFPIMPFIS"), QString());            // hidden kind: left alone
    EXPECT_EQ(campo("001", "IDEMIVALE"), QStringLiteral("S"));
    EXPECT_EQ(Ocorrencias(QStringLiteral("Bematech_FI_ProgramaFormaPagamentoMFD : Cartao Credito1")), 1);
    EXPECT_EQ(Ocorrencias(QStringLiteral("Bematech_FI_ProgramaFormaPagamentoMFD : Vale Escondido")), 0);
    EXPECT_EQ(Ocorrencias(QStringLiteral("Bematech_FI_ProgramaFormaPagamentoMFD : Rel Gerencial1")), 1);

    // A second load finds every form on the printer and programs nothing.
    const int programadas = Ocorrencias(QStringLiteral("Bematech_FI_ProgramaFormaPagamentoMFD"));
    CarregaRec_Bematech(&tipos);
    EXPECT_EQ(Ocorrencias(QStringLiteral("Bematech_FI_ProgramaFormaPagamentoMFD")), programadas);
    // After the reload, 002's name is expected to be its printer description "Cartao Credito", no
    // longer "Cartao".
    EXPECT_EQ(campo("002", "NMTIPORECE"), QStringLiteral("Cartao Credito"));
    // 005, the only row of kind "9", becomes the personal-credit form, with its printer
    // description kept in DsFormPagCPess.
    EXPECT_EQ(CdFormPagCPess, QStringLiteral("005"));
    EXPECT_EQ(DsFormPagCPess.trimmed(), QStringLiteral("Credito Pessoal"));
}
