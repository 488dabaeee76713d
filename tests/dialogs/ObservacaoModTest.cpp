// The reason and note picker: the result array, "Erro", the code typed or
// found through the search grid, and the free text from the text editor.
#include "common/Cli_rev00450.h"
#include "dialogs/DialogDriver.h"
#include "platform/ClientDataSet.h"
#include "support/ScreenHarness.h"

#include <gtest/gtest.h>

namespace {

// Forwards to the shared key names; Abre hands it to Roda for the picker's own script.
QString TeclaMaiuscula(QChar c)
{
    return dialogs::TeclaPadrao(c);
}

class ObservacaoModTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Three reasons with two-character codes; "AB" is made of letters so that lookup by
        // letters can be tested.
        motivos.FieldDefs().Add("CDMOTIVO", ftString, 2);
        motivos.FieldDefs().Add("DSMOTIVO", ftString, 40);
        motivos.FieldDefs().Add("IDTIPO", ftString, 1);
        motivos.CreateDataSet();
        motivos.AppendRecord({"01", "Cliente desistiu", "C"});
        motivos.AppendRecord({"02", "Demora no preparo", "C"});
        motivos.AppendRecord({"AB", "Produto errado", "P"});
    }

    // The picker's script is registered first and the nested dialogs after it, in the order Espera
    // queued them, each answered by its callback. esperados is never cleared, so a second Abre in
    // one test registers the same nested dialogs again.
    QVariantList Abre(const QString &script, const QString &caption = "Motivo")
    {
        ScreenHarness h;
        h.Expect("TfrmObservacaoMod").Inspect([&](QWidget *dlg) {
            dialogs::Roda(dlg, script, TeclaMaiuscula);
        });
        for (const auto &[quem, texto, resposta] : esperados)
            h.Expect(quem, texto).Inspect([resposta](QWidget *dlg) { resposta(dlg); });
        const QVariantList r = ObservacaoMod(&motivos, caption);
        EXPECT_TRUE(h.Verify(3000));
        return r;
    }

    // Nested dialogs the script opens, in order.
    void Espera(const QString &quem, const QString &texto, std::function<void(QWidget *)> resposta)
    {
        esperados.push_back({quem, texto, std::move(resposta)});
    }
    void EsperaMensagem(const QString &texto)
    {
        // Each message is dismissed with tcbOk, which leaves the picker open for the script's next
        // step.
        Espera("TfrmMensagem", texto, [](QWidget *dlg) { ScreenHarness::Click(dlg, "tcbOk"); });
    }

    // Constructed before each test and destroyed after it, so the global colours are restored.
    dialogs::Cores cores;
    TClientDataSet motivos;
    std::vector<std::tuple<QString, QString, std::function<void(QWidget *)>>> esperados;
};

TEST_F(ObservacaoModTest, OneDigitCodeIsAdjustedAndTheRecordComesBackWithTheText)
{
    const QVariantList r = Abre("1 b:sbtConfirmar");
    // The one typed digit "1" is completed to "01". The fourth element is the free text, which is
    // empty here.
    EXPECT_EQ(r, QVariantList({"01", "Cliente desistiu", "C", ""}));
}

TEST_F(ObservacaoModTest, ThirdCharacterIgnoredAndLettersFoundRegardlessOfCase)
{
    QString codigo, adicionado;
    ScreenHarness h;
    h.Expect("TfrmObservacaoMod").Inspect([&](QWidget *dlg) {
        // CDMOTIVO is two characters long, so only "ab" of "abc" is kept; the lookup still finds
        // "AB".
        dialogs::Roda(dlg, "t:abc", TeclaMaiuscula);
        codigo = dialogs::Texto(dlg, "lblInformacao");
        dialogs::Roda(dlg, "k:Return", TeclaMaiuscula);  // Adicionar
        adicionado = dialogs::Texto(dlg, "lblInformacao");
        dialogs::Foto(dlg, "observacao");
        dialogs::Roda(dlg, "b:sbtConfirmar", TeclaMaiuscula);
    });
    const QVariantList r2 = ObservacaoMod(&motivos, "Motivo");
    EXPECT_TRUE(h.Verify(3000));
    EXPECT_EQ(codigo, "ab");
    EXPECT_EQ(adicionado, "AB - Produto errado");
    EXPECT_EQ(r2, QVariantList({"AB", "Produto errado", "P", ""}));
}

TEST_F(ObservacaoModTest, FreeTextWithoutCodeGivesEmptyValuesAndTheText)
{
    Espera("TfrmEdiTexto", "", [](QWidget *dlg) {
        // The nested editor capitalises the first letter, giving "Sem sal". With no code, the
        // three record values come back null.
        dialogs::Roda(dlg, "s e m sp s a l b:sbtEnter", dialogs::TeclaPadrao);
    });
    const QVariantList r = Abre("b:sbtEditar b:sbtConfirmar");
    ASSERT_EQ(r.size(), 4);
    EXPECT_TRUE(r[0].isNull());
    EXPECT_TRUE(r[1].isNull());
    EXPECT_TRUE(r[2].isNull());
    EXPECT_EQ(r[3], "Sem sal");
}

TEST_F(ObservacaoModTest, SairGivesTheOneElementErro)
{
    EXPECT_EQ(Abre("1 b:sbtSair"), QVariantList({"Erro"}));
    // A typed code does not change the result of Sair, and Escape gives the same one-element list.
    EXPECT_EQ(Abre("k:Escape"), QVariantList({"Erro"}));
}

TEST_F(ObservacaoModTest, UnknownCodeIsClearedAndThePickerStaysOpen)
{
    EsperaMensagem("Motivo não cadastrado(a).");
    EsperaMensagem("Código deve ser informado.");
    // Confirmar refuses 99, then refuses an empty code and text, then Sair.
    const QVariantList r = Abre("9 9 b:sbtConfirmar b:sbtConfirmar b:sbtSair");
    EXPECT_EQ(r, QVariantList({"Erro"}));
}

TEST_F(ObservacaoModTest, BackspaceKeepsTheFirstCharacterAndApagarClears)
{
    QStringList vistos;
    ScreenHarness h;
    h.Expect("TfrmObservacaoMod").Inspect([&](QWidget *dlg) {
        dialogs::Roda(dlg, "0 2 b:sbtAdicionar", TeclaMaiuscula);
        vistos << dialogs::Texto(dlg, "lblInformacao");
        dialogs::Roda(dlg, "k:Backspace", TeclaMaiuscula);
        vistos << dialogs::Texto(dlg, "lblInformacao");
        dialogs::Roda(dlg, "b:sbtBackSpace", TeclaMaiuscula);
        vistos << dialogs::Texto(dlg, "lblInformacao");
        dialogs::Roda(dlg, "A sp b:sbtApagar", TeclaMaiuscula);
        vistos << dialogs::Texto(dlg, "lblInformacao");
        dialogs::Roda(dlg, "b:sbtSair", TeclaMaiuscula);
    });
    ObservacaoMod(&motivos, "Motivo");
    EXPECT_TRUE(h.Verify(3000));
    // Trace: "02" plus Adicionar shows the record, the physical Backspace leaves "0", the
    // Backspace button empties it, and Apagar clears what "A sp" typed.
    EXPECT_EQ(vistos, QStringList({"02 - Demora no preparo", "0", "", ""}));
}

TEST_F(ObservacaoModTest, PesquisarOnAnEmptyListNamesTheCaption)
{
    // With no records, Pesquisar shows a message built from the caption passed to ObservacaoMod.
    motivos.EmptyDataSet();
    EsperaMensagem("Não existe nenhum(a) Observação cadastrado(a).");
    EXPECT_EQ(Abre("b:sbtPesquisar b:sbtSair", "Observação"), QVariantList({"Erro"}));
}

TEST_F(ObservacaoModTest, PesquisarPicksThroughTheSearchGrid)
{
    // In the nested grid, "dem" narrows to "Demora no preparo" and Return takes it, so Confirmar
    // returns that record.
    Espera("TfrmPesquisa", "", [](QWidget *dlg) {
        dialogs::Roda(dlg, "t:dem k:Return", dialogs::TeclaPadrao);
    });
    const QVariantList r = Abre("b:sbtPesquisar b:sbtConfirmar");
    EXPECT_EQ(r, QVariantList({"02", "Demora no preparo", "C", ""}));
    // The grid's narrowing must not remain on the caller's data set once the picker returns.
    EXPECT_FALSE(motivos.Filtered());
}

}  // namespace
