// The please-wait panel.
#include "common/Cli_rev00010.h"
#include "runtime/TouchControls.h"
#include "support/ScreenHarness.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace {

// AtivaProcesso reuses an existing frmProcesso, so the panel is deleted before and after each test
// to keep one test's panel out of the next.
class ProcessoTest : public ::testing::Test
{
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        delete frmProcesso;
        frmProcesso = nullptr;
    }
    // Reads through frmProcesso with no check, so it is called only after AtivaProcesso.
    static QString Texto() { return frmProcesso->lblProcesso->text(); }
};

// Text made only of spaces or a tab is replaced by the standard text; anything else is shown as
// given, surrounding spaces kept.
TEST_F(ProcessoTest, BlankMessageShowsTheStandardText)
{
    struct Case { QString dada, mostrada; };
    const Case cases[] = {
        {"", "Processando os dados aguarde..."},
        {"   ", "Processando os dados aguarde..."},
        {" \t ", "Processando os dados aguarde..."},
        {"Importando tabelas", "Importando tabelas"},
        {" Exportando ", " Exportando "},
    };
    for (const Case &c : cases) {
        // Every case goes to the same panel, which the first call creates.
        AtivaProcesso(nullptr, c.dada, clWhite, clWhite);
        EXPECT_EQ(Texto(), c.mostrada) << c.dada.toStdString();
    }
}

TEST_F(ProcessoTest, ShowsAtOnceAndLaterCallsOnlyChangeTheMessage)
{
    const TColor cor1 = RGBToColor(166, 202, 255), cor2 = RGBToColor(223, 236, 255);
    AtivaProcesso(nullptr, "Conectando", cor1, cor2);  // returns: the panel is not modal
    ASSERT_NE(frmProcesso, nullptr);
    TfrmProcesso *painel = frmProcesso;
    EXPECT_TRUE(painel->isVisible());
    EXPECT_FALSE(painel->isModal());
    // The animation runs as soon as the panel shows.
    EXPECT_TRUE(painel->aviProc->Active());
    EXPECT_EQ(painel->size(), QSize(432, 198));
    EXPECT_EQ(painel->blsFundo->BrushColor(), QColor(166, 202, 255));
    EXPECT_EQ(painel->blsBorda->BrushColor(), QColor(223, 236, 255));

    // A second call reuses the panel and changes only its text.
    AtivaProcesso(nullptr, "Importando", clRed, clBlack);
    EXPECT_EQ(frmProcesso, painel);
    EXPECT_TRUE(painel->isVisible());
    EXPECT_EQ(Texto(), "Importando");
    // The colours of the first call stay; the unit keeps the last ones given.
    EXPECT_EQ(painel->blsFundo->BrushColor(), QColor(166, 202, 255));
    EXPECT_EQ(painel->blsBorda->BrushColor(), QColor(223, 236, 255));
    EXPECT_EQ(inCor00010_1, clRed);
    EXPECT_EQ(inCor00010_2, clBlack);
    ScreenHarness::Screenshot(painel, "processo");

    // Hiding keeps the panel object; a later call shows the same one again.
    DesativaProceso();
    EXPECT_EQ(frmProcesso, painel);
    EXPECT_FALSE(painel->isVisible());
    AtivaProcesso(nullptr, "", 0, 0);
    EXPECT_TRUE(painel->isVisible());
    DesativaProceso();
}

// Hiding creates no panel when none exists.
TEST_F(ProcessoTest, HidingWithoutAPanelDoesNothing)
{
    DesativaProceso();
    EXPECT_EQ(frmProcesso, nullptr);
}

} // namespace
