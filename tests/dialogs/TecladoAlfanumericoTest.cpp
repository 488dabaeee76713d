// The alphanumeric keyboard, driven with its keys and the physical keyboard.
#include "common/Cli_rev01050.h"
#include "dialogs/DialogDriver.h"
#include "runtime/TouchControls.h"
#include "support/ScreenHarness.h"

#include <gtest/gtest.h>

namespace {


// One row of the table. senha switches on password mode, in which lblDesc shows one asterisk per
// character while the real text is returned.
struct AlfaCase
{
    const char *name;
    bool senha;
    const char *script;   // before the closing step
    const char *mostra;   // what lblDesc shows then
    const char *fecha;
    const char *resultado;
};

void PrintTo(const AlfaCase &c, std::ostream *os) { *os << c.name; }

class TecladoAlfanumericoCases : public ::testing::TestWithParam<AlfaCase>
{
protected:
    dialogs::Cores cores;
};

TEST_P(TecladoAlfanumericoCases, TypesAndHandsBack)
{
    const AlfaCase &c = GetParam();
    ScreenHarness h;
    QString mostra;
    h.Expect("TFrmTecladoAlfas").Inspect([&](QWidget *dlg) {
        dialogs::Roda(dlg, QString::fromUtf8(c.script), dialogs::TeclaPadrao);
        mostra = dialogs::Texto(dlg, "lblDesc");
        dialogs::Roda(dlg, QString::fromUtf8(c.fecha), dialogs::TeclaPadrao);
    });
    const QString r = TecladoAlfanumerico("Nome", c.senha, true);
    EXPECT_TRUE(h.Verify(3000));
    EXPECT_EQ(mostra, QString::fromUtf8(c.mostra));
    EXPECT_EQ(r, QString::fromUtf8(c.resultado));
}

// Traces: in CapsLockThenShiftInverts, Caps makes "d" a capital and Shift with Caps gives a small
// "e". In CapsLockReleasesShift, Caps switches Shift off, so "a" is "A" from Caps alone and "b" is
// small once Caps is off. In PhysicalKeyboardFollowsTheCaseRules, the typed "A" comes out small
// and "!" and "?" are dropped. In both Fifty cases, 52 characters are typed and 50 are kept.
INSTANTIATE_TEST_SUITE_P(
    Table, TecladoAlfanumericoCases,
    ::testing::Values(
        AlfaCase{"ShiftCapitalisesOneLetter", false, "a b:sbtShift b c", "aBc", "b:sbtEnter", "aBc"},
        AlfaCase{"CapsLockThenShiftInverts", false, "a b:sbtShift b c b:sbtCapsLock d b:sbtShift e", "aBcDe", "b:sbtEnter", "aBcDe"},
        AlfaCase{"CapsLockReleasesShift", false, "b:sbtShift b:sbtCapsLock a b:sbtCapsLock b", "Ab", "k:Return", "Ab"},
        AlfaCase{"CedillaTypesWhatItShows", false, "ç b:sbtShift ç ç", "çÇç", "b:sbtEnter", "çÇç"},
        AlfaCase{"SignsAndSpace", false, "1 sp , . / \\ _", "1 ,./\\_", "b:sbtEnter", "1 ,./\\_"},
        AlfaCase{"PhysicalKeyboardFollowsTheCaseRules", false, "t:Ab-9!?", "ab-9", "k:Return", "ab-9"},
        AlfaCase{"BackspaceAndDelete", false, "a b c k:Backspace b:sbtBackSpace d", "ad", "b:sbtEnter", "ad"},
        AlfaCase{"DeleteKeyClears", false, "a b k:Delete c", "c", "b:sbtEnter", "c"},
        AlfaCase{"FiftyFirstCharacterIgnored", false, "t:xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", "b:sbtEnter", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
        AlfaCase{"FiftyFirstIgnoredInPasswordMode", true, "t:yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy", "**************************************************", "b:sbtEnter", "yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy"},
        AlfaCase{"PasswordShowsAsterisks", true, "a b 1", "***", "b:sbtEnter", "ab1"},
        AlfaCase{"LimparInPasswordMode", true, "a b b:sbtLimpar x", "*", "b:sbtEnter", "x"},
        AlfaCase{"BackspaceInPasswordMode", true, "a b k:Backspace c", "**", "b:sbtEnter", "ac"},
        AlfaCase{"SairGivesNothing", false, "a b", "ab", "b:sbtSair", ""},
        AlfaCase{"EscapeGivesNothingInPasswordMode", true, "a b", "**", "k:Escape", ""}),
    [](const ::testing::TestParamInfo<AlfaCase> &info) { return std::string(info.param.name); });

class TecladoAlfanumericoTest : public ::testing::Test
{
protected:
    // The password hook is global, so it is cleared after each test for the tests that follow.
    void TearDown() override { Cli_rev01050::ControleSenhaTeclado = nullptr; }
    dialogs::Cores cores;
};

TEST_F(TecladoAlfanumericoTest, OwnPasswordPassesTheAgeRulesOfTheLoggedOperator)
{
    const QString salvo = stOperadorLogin;
    // The hook must see the logged operator's code; the old login is put back at the end.
    stOperadorLogin = "000000000007";
    QStringList operadores;
    bool libera = false;
    // Records each operator it is asked about and answers with libera, which the script changes
    // between the two Enter taps.
    Cli_rev01050::ControleSenhaTeclado = [&](const QString &op) {
        operadores << op;
        return libera;
    };
    ScreenHarness h;
    h.Expect("TFrmTecladoAlfas").Inspect([&](QWidget *dlg) {
        dialogs::Roda(dlg, "s 3 b:sbtEnter", dialogs::TeclaPadrao);
        EXPECT_TRUE(dlg->isVisible()) << "refused by the age rules, the keyboard stays open";
        libera = true;
        dialogs::Roda(dlg, "b:sbtEnter", dialogs::TeclaPadrao);
    });
    // The first Enter is refused and the second accepted, so the hook is asked twice and "s3" is
    // returned.
    const QString r = TecladoAlfanumerico("Senha", true, false);
    EXPECT_TRUE(h.Verify(3000));
    EXPECT_EQ(r, "s3");
    EXPECT_EQ(operadores, QStringList({"000000000007", "000000000007"}));
    stOperadorLogin = salvo;
}

TEST_F(TecladoAlfanumericoTest, ModesHoldForOneCall)
{
    ScreenHarness h;
    h.Expect("TFrmTecladoAlfas").Inspect([](QWidget *dlg) {
        dialogs::Roda(dlg, "t:ab b:sbtEnter", dialogs::TeclaPadrao);
    });
    h.Expect("TFrmTecladoAlfas").Inspect([](QWidget *dlg) {
        dialogs::Roda(dlg, "c d", dialogs::TeclaPadrao);
        EXPECT_EQ(dialogs::Texto(dlg, "lblDesc"), "cd");
        dialogs::Foto(dlg, "teclado-alfanumerico");
    }).Click("sbtEnter");
    // The first call is in password mode and the second is not. The second dialog still shows "cd"
    // in clear, so a mode does not carry into the next call.
    EXPECT_EQ(TecladoAlfanumerico("Senha", true, true), "ab");
    EXPECT_EQ(TecladoAlfanumerico("Nome", false, false), "cd");
    EXPECT_TRUE(h.Verify(3000));
}

TEST_F(TecladoAlfanumericoTest, KeyCaptionsFollowShiftAndCapsLock)
{
    ScreenHarness h;
    h.Expect("TFrmTecladoAlfas").Inspect([](QWidget *dlg) {
        auto caption = [dlg](const char *n) {
            return ScreenHarness::Find<TTouchButtonBase>(dlg, n)->Caption();
        };
        // The keys start small. Shift gives capitals, Caps turns Shift off and keeps capitals, and
        // Shift with Caps gives small letters again, with the cedilla key following the same rule.
        EXPECT_EQ(dlg->size(), QSize(701, 334));
        EXPECT_EQ(caption("sbtQ"), "q");
        ScreenHarness::Click(dlg, "sbtShift");
        EXPECT_EQ(caption("sbtQ"), "Q");
        EXPECT_EQ(caption("sbtCCdil"), "Ç");
        ScreenHarness::Click(dlg, "sbtCapsLock");  // Shift off, Caps on
        EXPECT_EQ(caption("sbtQ"), "Q");
        ScreenHarness::Click(dlg, "sbtShift");      // both on: small letters
        EXPECT_EQ(caption("sbtQ"), "q");
        EXPECT_EQ(caption("sbtCCdil"), "ç");
    }).Click("sbtSair");
    TecladoAlfanumerico("Nome", false, false);
    EXPECT_TRUE(h.Verify(3000));
}

}  // namespace
