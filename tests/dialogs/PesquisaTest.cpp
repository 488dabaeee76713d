// The search grid over a client data set: typing narrows, Backspace widens,
// leaving restores, and the typed text never becomes filter text.
#include "common/Cli_Rev00007.h"
#include "dialogs/DialogDriver.h"
#include "platform/ClientDataSet.h"
#include "runtime/TouchControls.h"
#include "support/ScreenHarness.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The caller's own filter: active rows only, so "Camarão" is hidden and six of the seven rows
// show.
const QString kBase = "ATIVO = 'S'";

class PesquisaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ds.FieldDefs().Add("CODIGO", ftString, 4);
        ds.FieldDefs().Add("NOME", ftString, 30);
        ds.FieldDefs().Add("ATIVO", ftString, 1);
        ds.CreateDataSet();
        // An index on ATIVO is made current first, so the tests can see which index Pesquisa
        // leaves on the data set.
        ds.AddIndex("ANTIGO", "ATIVO");
        ds.SetIndexName("ANTIGO");
        // "Suco_laranja" and "Sucoxlaranja" differ only where an underscore used as a pattern
        // wildcard would match any character, so they show whether typed text is compared
        // literally.
        const char *linhas[][3] = {{"0001", "Café expresso", "S"}, {"0002", "Caipirinha", "S"},
                                   {"0003", "Cerveja", "S"},       {"0004", "Camarão", "N"},
                                   {"0005", "Suco_laranja", "S"},  {"0006", "Sucoxlaranja", "S"},
                                   {"0007", "Água", "S"}};
        for (auto &l : linhas)
            ds.AppendRecord({QString::fromUtf8(l[0]), QString::fromUtf8(l[1]), QString::fromUtf8(l[2])});
        ds.SetFilter(kBase);
        ds.SetFiltered(true);
    }

    QStringList Nomes()
    {
        QStringList n;
        // The current record is saved and restored because the walk moves it, and tests check the
        // current row after calling Nomes.
        const int rec = ds.RecNo();
        for (ds.First(); !ds.Eof(); ds.Next())
            n << ds.FieldByName("NOME").AsString();
        if (rec > 0)
            ds.SetRecNo(rec);
        return n;
    }

    // limpa is passed straight to Pesquisa. With "N" the caller's filter is still kBase
    // afterwards; with "S" the filter ends empty and all seven rows show.
    bool Abre(const QString &limpa, const std::function<void(QWidget *)> &faz)
    {
        ScreenHarness h;
        h.Expect("TfrmPesquisa").Inspect(faz);
        const bool r = Pesquisa(&ds, "", limpa, cores1, cores2, cores3, cores4);
        EXPECT_TRUE(h.Verify(3000));
        return r;
    }

    static QString Linha(QWidget *dlg) { return ScreenHarness::Find<QLineEdit>(dlg, "edtFiltro")->text(); }

    TClientDataSet ds;
    TColor cores1 = RGBToColor(193, 218, 255), cores2 = RGBToColor(223, 236, 255),
           cores3 = RGBToColor(117, 172, 255), cores4 = RGBToColor(255, 200, 120);
};

TEST_F(PesquisaTest, TypingNarrowsBackspaceWidensAndSairRestores)
{
    QStringList depoisCa, depoisC, depoisNada;
    QString linhaCa;
    const bool r = Abre("N", [&](QWidget *dlg) {
        dialogs::Roda(dlg, "c a", dialogs::TeclaPadrao);
        linhaCa = Linha(dlg);
        depoisCa = Nomes();
        EXPECT_EQ(ds.Filter(), kBase);  // the typed text is never filter text
        dialogs::Foto(dlg, "pesquisa");
        dialogs::Roda(dlg, "k:Backspace", dialogs::TeclaPadrao);
        depoisC = Nomes();
        dialogs::Roda(dlg, "b:sbtBackSpace", dialogs::TeclaPadrao);
        depoisNada = Nomes();
        dialogs::Roda(dlg, "t:s b:sbtSair", dialogs::TeclaPadrao);
    });
    // Sair gives false. The "s" typed just before has no lasting effect, since the filter and the
    // six rows are restored.
    EXPECT_FALSE(r);
    // First letter a capital, the next one small (shift released).
    EXPECT_EQ(linhaCa, "Ca");
    EXPECT_EQ(depoisCa, QStringList({"Café expresso", "Caipirinha"}));  // Camarão is inactive
    EXPECT_EQ(depoisC, QStringList({"Café expresso", "Caipirinha", "Cerveja"}));
    // With the line empty, the narrowing is gone and all six active rows show.
    EXPECT_EQ(depoisNada.size(), 6);
    EXPECT_EQ(ds.Filter(), kBase);
    EXPECT_EQ(Nomes().size(), 6);
    EXPECT_EQ(Cli_Rev00007::inAndaCampo, 0);
}

TEST_F(PesquisaTest, OpensSortedOnTheSecondColumnWithOneIndexPerVisibleField)
{
    // Hiding ATIVO leaves two visible fields, so the index list is expected to hold only CODIGO
    // and NOME, with ANTIGO gone from it.
    ds.FieldByName("ATIVO").Visible = false;
    Abre("S", [&](QWidget *dlg) {
        auto *f = static_cast<TfrmPesquisa *>(dlg);
        EXPECT_EQ(f->CampoOrdem(), "NOME");
        // 30 is the size given to NOME in SetUp.
        EXPECT_EQ(f->TamanhoMaximo(), 30);
        EXPECT_EQ(ds.IndexName(), "NOME");
        QStringList nomes;
        for (const TIndexDef &ix : ds.IndexDefs())
            nomes << ix.Name;
        EXPECT_EQ(nomes, QStringList({"CODIGO", "NOME"}));
        EXPECT_EQ(Nomes().size(), 7);  // the whole list ("S")
        // Shift is on when the grid opens, so the letter keys show capitals.
        EXPECT_TRUE(f->Shift());
        EXPECT_EQ(ScreenHarness::Find<TTouchButtonBase>(dlg, "sbtA")->Caption(), "A");
        dialogs::Roda(dlg, "k:Escape", dialogs::TeclaPadrao);
    });
    EXPECT_EQ(ds.Filter(), "");
}

TEST_F(PesquisaTest, EnterTakesTheCurrentRowAndKeepsTheTypedNarrowing)
{
    const bool r = Abre("N", [&](QWidget *dlg) {
        dialogs::Roda(dlg, "t:su b:sbtUltimo", dialogs::TeclaPadrao);
        // "su" narrows to the two Suco rows, and Ultimo moves to the last of them, which is row 1
        // of the grid.
        EXPECT_EQ(ds.FieldByName("NOME").AsString(), "Sucoxlaranja");
        auto *grade = ScreenHarness::Find<QTableView>(dlg, "dbgPesquisa");
        EXPECT_EQ(grade->currentIndex().row(), 1);  // the grid follows the data set
        dialogs::Roda(dlg, "b:sbtPrimeiro", dialogs::TeclaPadrao);
        EXPECT_EQ(grade->currentIndex().row(), 0);
        dialogs::Roda(dlg, "k:Return", dialogs::TeclaPadrao);
    });
    EXPECT_TRUE(r);
    // Return took row 0 after Primeiro, so the current record is 0005 and Pesquisa returns true.
    EXPECT_EQ(ds.FieldByName("CODIGO").AsString(), "0005");
    EXPECT_EQ(Nomes(), QStringList({"Suco_laranja", "Sucoxlaranja"}));
    // The narrowing lapses once the caller sets a filter of its own.
    ds.SetFilter("ATIVO = 'N'");
    EXPECT_EQ(Nomes(), QStringList({"Camarão"}));
}

TEST_F(PesquisaTest, TypedCharactersAreLiteralsAndOnlyTheKeyboardsSetIsTaken)
{
    Abre("N", [&](QWidget *dlg) {
        dialogs::Roda(dlg, "t:suco_", dialogs::TeclaPadrao);
        // Only "Suco_laranja" matches, so the underscore is taken as a literal character.
        EXPECT_EQ(Nomes(), QStringList({"Suco_laranja"}));
        // Delete empties the line, and none of the four signs typed after it is accepted, so the
        // line stays empty and all six rows show.
        dialogs::Roda(dlg, "k:Delete t:'%!\"", dialogs::TeclaPadrao);
        EXPECT_EQ(Linha(dlg), "");
        EXPECT_EQ(Nomes().size(), 6);
        dialogs::Roda(dlg, "t:caf b:sbtCCdil", dialogs::TeclaPadrao);
        EXPECT_EQ(Linha(dlg), "cafç");  // shift was spent on the first letter
        dialogs::Roda(dlg, "b:sbtLimpar b:sbtSair", dialogs::TeclaPadrao);
    });
}

TEST_F(PesquisaTest, TitleTapChangesTheSortColumnAndItsLength)
{
    Abre("N", [&](QWidget *dlg) {
        auto *grade = ScreenHarness::Find<QTableView>(dlg, "dbgPesquisa");
        QHeaderView *titulos = grade->horizontalHeader();
        // The click point is the centre of the first header section, which is CODIGO.
        const QPoint centro(titulos->sectionViewportPosition(0) + titulos->sectionSize(0) / 2,
                            titulos->height() / 2);
        QTest::mouseClick(titulos->viewport(), Qt::LeftButton, Qt::NoModifier, centro);
        auto *f = static_cast<TfrmPesquisa *>(dlg);
        EXPECT_EQ(f->CampoOrdem(), "CODIGO");
        EXPECT_EQ(ds.IndexName(), "CODIGO");
        dialogs::Roda(dlg, "t:000123", dialogs::TeclaPadrao);
        // CODIGO is four characters, so "000123" stops at "0001", which matches only the first
        // row.
        EXPECT_EQ(Linha(dlg), "0001");  // the size of CODIGO
        EXPECT_EQ(Nomes(), QStringList({"Café expresso"}));
        dialogs::Roda(dlg, "b:sbtSair", dialogs::TeclaPadrao);
    });
}

TEST_F(PesquisaTest, EnterOnAnEmptyResultDoesNothing)
{
    const bool r = Abre("N", [&](QWidget *dlg) {
        dialogs::Roda(dlg, "t:zz", dialogs::TeclaPadrao);
        // No row matches "zz", so Enter is disabled and Return leaves the grid open; removing both
        // letters enables Enter again.
        EXPECT_FALSE(ScreenHarness::Find(dlg, "sbtEnter")->isEnabled());
        dialogs::Roda(dlg, "k:Return", dialogs::TeclaPadrao);
        EXPECT_TRUE(dlg->isVisible());
        dialogs::Roda(dlg, "k:Backspace k:Backspace", dialogs::TeclaPadrao);
        EXPECT_TRUE(ScreenHarness::Find(dlg, "sbtEnter")->isEnabled());
        dialogs::Roda(dlg, "k:Escape", dialogs::TeclaPadrao);
    });
    EXPECT_FALSE(r);
}

TEST_F(PesquisaTest, ColumnKeysMoveTheColumnCursorWithinTheColumns)
{
    Abre("N", [&](QWidget *dlg) {
        // Voltar at the first column stays at 0. Three Avancar presses stop at 2, the last of the
        // three visible columns.
        dialogs::Roda(dlg, "b:sbtVoltar", dialogs::TeclaPadrao);
        EXPECT_EQ(Cli_Rev00007::inAndaCampo, 0);
        dialogs::Roda(dlg, "b:sbtAvancar b:sbtAvancar b:sbtAvancar", dialogs::TeclaPadrao);
        EXPECT_EQ(Cli_Rev00007::inAndaCampo, 2);
        EXPECT_EQ(ScreenHarness::Find<QTableView>(dlg, "dbgPesquisa")->currentIndex().column(), 2);
        dialogs::Roda(dlg, "k:Escape", dialogs::TeclaPadrao);
    });
    // The column cursor is a shared static, and it must be 0 again after the grid closes.
    EXPECT_EQ(Cli_Rev00007::inAndaCampo, 0);
}

}  // namespace

namespace {

// A reader posting a scanned code types it into the open grid and confirms.
TEST_F(PesquisaTest, PostTextTypesIntoTheOpenGridAndConfirms)
{
    // PostText runs from inside the open grid. "cer" narrows to "Cerveja", whose code is 0003, and
    // Pesquisa returns true.
    const bool r = Abre("N", [&](QWidget *) { PostText("cer", true, true); });
    EXPECT_TRUE(r);
    EXPECT_EQ(ds.FieldByName("CODIGO").AsString(), "0003");
    // After the grid closes, the shared form pointer is null.
    EXPECT_EQ(Cli_Rev00007::frmPesquisa, nullptr);
}

}  // namespace
