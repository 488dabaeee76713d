// The on-screen text editor.
#include "common/Cli_rev00440.h"
#include "dialogs/DialogDriver.h"
#include "support/ScreenHarness.h"

#include <gtest/gtest.h>

namespace {

// One row of the table: the starting text, the script run with the editor open, what lblTexto must
// show after it, the closing step, and the text EditaTexto must return.
struct EditorCase
{
    const char *name;
    const char *original;
    const char *script;
    const char *mostra;
    const char *fecha;
    const char *resultado;
};

// Lets gtest print a failing case by its name instead of its raw bytes.
void PrintTo(const EditorCase &c, std::ostream *os) { *os << c.name; }

class EditaTextoCases : public ::testing::TestWithParam<EditorCase>
{
};

const TColor kCor1 = RGBToColor(193, 218, 255), kCor2 = RGBToColor(223, 236, 255),
             kCor3 = RGBToColor(117, 172, 255);

TEST_P(EditaTextoCases, EditsAndHandsBack)
{
    const EditorCase &c = GetParam();
    ScreenHarness h;
    QString mostra;
    // Registered before EditaTexto is called. The script runs, lblTexto is read while the editor
    // is still open, and only then does the closing step run.
    h.Expect("TfrmEdiTexto").Inspect([&](QWidget *dlg) {
        dialogs::Roda(dlg, QString::fromUtf8(c.script), dialogs::TeclaPadrao);
        mostra = dialogs::Texto(dlg, "lblTexto");
        dialogs::Roda(dlg, QString::fromUtf8(c.fecha), dialogs::TeclaPadrao);
    });
    const QString r = EditaTexto("", QString::fromUtf8(c.original), kCor1, kCor2, kCor3);
    EXPECT_TRUE(h.Verify(3000));
    EXPECT_EQ(mostra, QString::fromUtf8(c.mostra));
    EXPECT_EQ(r, QString::fromUtf8(c.resultado));
    // The flag must be false again once the editor has closed.
    EXPECT_FALSE(Cli_rev00440::boCriado);
}

// Traces: in SairGivesBackTheOriginal, "Sem gelo" plus x and y shows "Sem geloXy", so the first
// tapped letter is a capital even after given text, yet Sair returns "Sem gelo" unchanged. In
// PhysicalShiftSwitchesOn, the opening capital gives "A", the two Shift presses leave Shift on for
// "B", and "c" comes out small. In ShiftButtonToggles, the first tap switches the opening Shift
// off, so "a" is small.
INSTANTIATE_TEST_SUITE_P(
    Table, EditaTextoCases,
    ::testing::Values(
        EditorCase{"FirstLetterIsACapital", "", "o k", "Ok", "b:sbtEnter", "Ok"},
        EditorCase{"StartsFromTheGivenText", "Sem sal", "sp e", "Sem sal E", "k:Return", "Sem sal E"},
        // Shift waits for a letter: "1 a" still gives a capital.
        EditorCase{"ShiftWaitsForALetter", "", "2 sp x", "2 X", "b:sbtEnter", "2 X"},
        EditorCase{"SairGivesBackTheOriginal", "Sem gelo", "x y", "Sem geloXy", "b:sbtSair", "Sem gelo"},
        EditorCase{"EscapeGivesBackTheOriginal", "Sem gelo", "k:Delete", "", "k:Escape", "Sem gelo"},
        EditorCase{"LimparThenEnterGivesNothing", "Sem gelo", "b:sbtLimpar", "", "b:sbtEnter", ""},
        EditorCase{"HyphenAndUnderscoreIgnored", "", "t:a-b_c\\d", "Abcd", "b:sbtEnter", "Abcd"},
        EditorCase{"BackspaceKeyAndButton", "abc", "k:Backspace b:sbtBackSpace", "a", "b:sbtEnter", "a"},
        // The physical Shift only switches Shift on: pressed twice it stays on.
        EditorCase{"PhysicalShiftSwitchesOn", "", "a k:Shift k:Shift b c", "ABc", "b:sbtEnter", "ABc"},
        EditorCase{"ShiftButtonToggles", "", "b:sbtShift a b:sbtShift b c", "aBc", "b:sbtEnter", "aBc"}),
    [](const ::testing::TestParamInfo<EditorCase> &info) { return std::string(info.param.name); });

TEST(EditaTextoTest, ShowsTheTitleOrTheDefault)
{
    ScreenHarness h;
    // Expectations are taken in order: the first dialog belongs to the call with a title, the
    // second to the call with an empty title, which shows the default.
    h.Expect("TfrmEdiTexto").Inspect([](QWidget *dlg) {
        EXPECT_EQ(dialogs::Texto(dlg, "lblTitulo"), "Observação do item");
        EXPECT_EQ(dlg->size(), QSize(717, 459));
        dialogs::Foto(dlg, "editor-de-texto");
    }).Click("sbtSair");
    h.Expect("TfrmEdiTexto").Inspect([](QWidget *dlg) {
        EXPECT_EQ(dialogs::Texto(dlg, "lblTitulo"), "Editor de texto");
    }).Click("sbtSair");
    EditaTexto("Observação do item", "Sem cebola, bem passado", kCor1, kCor2, kCor3);
    EditaTexto("", "", kCor1, kCor2, kCor3);
    EXPECT_TRUE(h.Verify(3000));
}

}  // namespace
