// The printer register screen driven by clicks.
#include "FiscalFixture.h"

#include "fiscal/Cli_Zov00100.h"
#include "runtime/TouchControls.h"
#include "support/ScreenHarness.h"

#include <QLabel>

namespace {

// Screen tests for the printer register. Each test seeds the register file, opens the screen
// through ConfigImpressora, clicks buttons through the harness, and then checks what the screen
// stored.
class RegistroTela : public FiscalFixture
{
protected:
    // Three rows whose fields differ, so browsing, activating and port changes can be told apart.
    // Only the second row sets modelo (19), which the first test later expects to find in
    // IdTipoImpFis.
    QList<TLinhaRegistro> TresLinhas()
    {
        QList<TLinhaRegistro> l(3);
        l[0].serie = QStringLiteral("SERIE-1");
        l[0].porta = QStringLiteral("COM2");
        l[1].serie = QStringLiteral("SERIE-2");
        l[1].situacao = QStringLiteral("I");
        l[1].modelo = 19;
        l[1].campo01 = QStringLiteral("S");
        l[1].campo02 = QStringLiteral("-1");
        l[2].serie = QStringLiteral("SERIE-3");
        l[2].situacao = QStringLiteral("I");
        l[2].porta = QStringLiteral("0");
        return l;
    }
    // Renders each stored row as serial=situation@port, in file order, for example
    // "SERIE-2=A@COM2". The serial is stored encrypted at the register level, so it is decrypted
    // before comparing.
    static QStringList Situacoes(const QString &arquivo)
    {
        TClientDataSet ds;
        ds.LoadFromFile(arquivo);
        QStringList l;
        for (ds.First(); !ds.Eof(); ds.Next())
            l << Uncripto(ds.FieldByName(QStringLiteral("NRSERIEECF")).AsString(), Criptografa::NivelRegistroEcf) + '='
                     + ds.FieldByName(QStringLiteral("IDSITECFIMPF")).AsString() + '@'
                     + ds.FieldByName(QStringLiteral("PORTAFISCAL")).AsString();
        return l;
    }
    // ASSERT_TRUE in a void helper returns only from the helper, so a missing button fails the
    // test but the lambda goes on. The failure message names the button.
    static void Clica(QWidget *tela, const char *botao)
    {
        ASSERT_TRUE(ScreenHarness::Click(tela, QString::fromLatin1(botao))) << botao;
    }
};

} // namespace

// One Next click moves to row two. One port step moves COM1 to COM2, and activating enables
// Confirm and locks browsing. Confirm writes the fiscal file once and the register once per row
// (three).
TEST_F(RegistroTela, MakingRowTwoActiveLeavesOneActiveRowAndRewritesVendralOnce)
{
    const QString arquivo = GravaRegistro(TresLinhas());
    ScreenHarness h;
    // The expectations are registered before ConfigImpressora opens the screen, so the harness can
    // act on it when it appears. Verify(3000) then checks that they all ran.
    h.Expect("frmimpresoras").Inspect([&](QWidget *w) {
        auto *tela = qobject_cast<Tfrmimpresoras *>(w);
        ASSERT_NE(tela, nullptr);
        EXPECT_EQ(tela->lblFilial->text(), QStringLiteral("Filial : 0001"));
        EXPECT_EQ(tela->lblSerie->text(), QStringLiteral("SERIE-1"));
        EXPECT_FALSE(tela->tcbConfirmar->isEnabled());
        EXPECT_FALSE(tela->tcbEcf->isEnabled());
        Clica(tela, "tcbProximo");
        EXPECT_EQ(tela->lblSerie->text(), QStringLiteral("SERIE-2"));
        Clica(tela, "tcbPortaProx");  // COM1 -> COM2
        Clica(tela, "tcbAtivo");
        EXPECT_TRUE(tela->tcbConfirmar->isEnabled());
        EXPECT_FALSE(tela->tcbProximo->isEnabled());  // no browsing during an edit
        Clica(tela, "tcbConfirmar");
        EXPECT_EQ(tela->GravacoesVendral(), 1);
        EXPECT_EQ(tela->GravacoesRegistro(), 3);
        EXPECT_FALSE(tela->tcbConfirmar->isEnabled());
    }).Click("tcbSair");
    ConfigImpressora(true);
    EXPECT_TRUE(h.Verify(3000));
    EXPECT_EQ(frmimpresoras, nullptr);

    EXPECT_EQ(Situacoes(arquivo), (QStringList{"SERIE-1=I@COM2", "SERIE-2=A@COM2", "SERIE-3=I@0"}));
    // A successful load returns a QByteArray. Otherwise its text is printed, and the model and
    // port globals checked next come from the activated row.
    const QVariant r = CarregandoPERSECF(QStringLiteral("0001"), QStringLiteral("001"), QString());
    ASSERT_EQ(r.typeId(), QMetaType::QByteArray) << r.toString().toStdString();
    EXPECT_EQ(IdTipoImpFis, 19);
    EXPECT_EQ(stCdPortaImpFis, QStringLiteral("COM2"));
    // The loaders accept what the screen stored: the checksums hold.
    EXPECT_EQ(CarregandoECF(QStringLiteral("0001"), QStringLiteral("001"), QString()).typeId(), QMetaType::QByteArray);
}

TEST_F(RegistroTela, PortOfTheActiveRowReachesVendralAndTheArrowsWrap)
{
    const QString arquivo = GravaRegistro(TresLinhas());
    // The fiscal file is first written from row one and then given a marker in CAMPO05. This shows
    // that confirming rewrites only the port and keeps the other fields.
    TLinhaRegistro reservado = TresLinhas()[0];
    GravaVendralDe(reservado);
    {
        TClientDataSet v;
        v.LoadFromFile(ArquivoVendral());
        v.First();
        v.Edit();
        v.FieldByName(QStringLiteral("CAMPO05")).SetAsString(QStringLiteral("guardado"));
        v.Post();
        v.SaveToFile(ArquivoVendral());
    }
    ScreenHarness h;
    h.Expect("frmimpresoras").Inspect([&](QWidget *w) {
        auto *tela = qobject_cast<Tfrmimpresoras *>(w);
        ASSERT_NE(tela, nullptr);
        // Position 2 is COM2. The expectations show that the list wraps both ways: three steps
        // back land on LPT10, and one step forward from there lands on Nenhuma, which is stored as
        // port "0".
        EXPECT_EQ(tela->PosicaoPorta(), 2);
        Clica(tela, "tcbPortaAnt");
        Clica(tela, "tcbPortaAnt");
        Clica(tela, "tcbPortaAnt");
        EXPECT_EQ(tela->lblPorta->text(), QStringLiteral("LPT10"));
        Clica(tela, "tcbPortaProx");
        EXPECT_EQ(tela->lblPorta->text(), QStringLiteral("Nenhuma"));
        Clica(tela, "tcbConfirmar");
        EXPECT_EQ(tela->GravacoesVendral(), 1);
    }).Click("tcbSair");
    ConfigImpressora(true);
    EXPECT_TRUE(h.Verify(3000));
    EXPECT_EQ(Situacoes(arquivo).first(), QStringLiteral("SERIE-1=A@0"));
    TClientDataSet v;
    v.LoadFromFile(ArquivoVendral());
    v.First();
    EXPECT_EQ(v.FieldByName(QStringLiteral("PORTAFISCAL")).AsString(), QStringLiteral("0"));
    EXPECT_EQ(v.FieldByName(QStringLiteral("CAMPO05")).AsString(), QStringLiteral("guardado"));
}

// A register file holding bytes that aren't a valid packet. The screen must open with nothing to
// browse and nothing to activate. Exactly one message of type 3 is reported, and no fiscal file is
// created.
TEST_F(RegistroTela, UnreadableRegisterIsReportedAndTheScreenStaysUsable)
{
    QFile lixo(ArquivoRegistroEcf(QStringLiteral("001"), QStringLiteral("0001")));
    ASSERT_TRUE(lixo.open(QIODevice::WriteOnly));
    lixo.write("danificado");
    lixo.close();
    ScreenHarness h;
    h.Expect("frmimpresoras").Inspect([&](QWidget *w) {
        auto *tela = qobject_cast<Tfrmimpresoras *>(w);
        ASSERT_NE(tela, nullptr);
        EXPECT_FALSE(tela->tcbProximo->isEnabled());
        Clica(tela, "tcbAtivo");  // nothing to activate
        EXPECT_FALSE(tela->tcbConfirmar->isEnabled());
    }).Click("tcbSair");
    ConfigImpressora(true);
    EXPECT_TRUE(h.Verify(3000));
    ASSERT_EQ(m_mensagens.size(), 1u);
    EXPECT_EQ(m_mensagens.front().tipo, 3);
    EXPECT_FALSE(QFile::exists(ArquivoVendral()));
}
