// The numeric keypad, driven with its buttons and the physical keyboard.
#include "common/Cli_rev00003.h"
#include "common/Cli_rev01050.h"
#include "dialogs/DialogDriver.h"
#include "support/ScreenHarness.h"

#include <gtest/gtest.h>

namespace {

// Passed to dialogs::Roda with every script here, it turns a keypad character into the object name
// of its button: '5' gives "dxbTeclado5". Any non-digit gives "?", so scripts reach the comma,
// Corrigir and Enter buttons only through prefixed tokens such as "b:sbtVirgula".
QString TeclaNumerica(QChar c)
{
    if (c.isDigit())
        return QStringLiteral("dxbTeclado") + c;
    return QStringLiteral("?");
}

// One row of the table below: tamanho, ponto, virgula, senha and mensagem become TecladoNumerico's
// arguments, script and fecha run inside the open keypad, and info, aviso, retorno and valor are
// what the test then expects.
struct KeypadCase
{
    const char *name;
    // Maximum length passed to the keypad: with 4, the script "1 2 3 4 5" leaves "1234" and the
    // fifth digit is dropped.
    int tamanho;
    bool ponto, virgula, senha;
    const char *mensagem;   // empty-entry message ("X" switches checks off)
    const char *script;     // before the closing step
    const char *info;       // what the entry shows then
    const char *fecha;      // the closing step
    const char *aviso;      // message shown on a refused confirm ("" = none)
    bool retorno;
    // Expected final content of the in/out string; it starts as "antes", so every row proves the
    // call overwrote it, even those expecting "" or "0".
    const char *valor;
};

// Makes gtest print a failing case by its name rather than as raw bytes.
void PrintTo(const KeypadCase &c, std::ostream *os) { *os << c.name; }

class TecladoNumericoCases : public ::testing::TestWithParam<KeypadCase>
{
protected:
    dialogs::Cores cores;
};

TEST_P(TecladoNumericoCases, TypesChecksAndHandsBack)
{
    const KeypadCase &c = GetParam();
    // The dialog steps are queued before TecladoNumerico is called, because that call blocks until
    // the keypad closes; the Inspect callback then works on the open keypad.
    ScreenHarness h;
    QString info;
    h.Expect("TfrmTecladoGenerico").Inspect([&](QWidget *dlg) {
        dialogs::Roda(dlg, QString::fromUtf8(c.script), TeclaNumerica);
        // Taken before the closing step, because a refused confirm clears the entry, as the check
        // after it shows.
        info = dialogs::Texto(dlg, "lblInfo");
        dialogs::Roda(dlg, QString::fromUtf8(c.fecha), TeclaNumerica);
        // A non-empty aviso means the confirm is refused: the keypad stays open, so the test must
        // leave it with Sair before TecladoNumerico can return.
        if (*c.aviso) {
            // The refused entry was shown and cleared; the keypad stays open.
            EXPECT_TRUE(dlg->isVisible());
            EXPECT_EQ(dialogs::Texto(dlg, "lblInfo"), "");
            dialogs::Roda(dlg, "b:sbtSair", TeclaNumerica);
        }
    });
    // The refusal message is queued after the keypad step and dismissed with its OK button, tcbOk.
    if (*c.aviso)
        h.Expect("TfrmMensagem", QString::fromUtf8(c.aviso)).Click("tcbOk");
    QString valor = "antes";
    const bool ok = TecladoNumerico(valor, "Mesa", "Informe a mesa", QString::fromUtf8(c.mensagem),
                                    c.tamanho, c.ponto, c.virgula, c.senha, QString());
    EXPECT_TRUE(h.Verify(3000));
    EXPECT_EQ(info, QString::fromUtf8(c.info));
    EXPECT_EQ(ok, c.retorno);
    EXPECT_EQ(valor, QString::fromUtf8(c.valor));
}

// Bare characters go through TeclaNumerica, and "b:", "t:" and "k:" tokens press a named button,
// type text or press a key. SeparatorIgnoresTheMaximum: with tamanho 2, "1 2" fills the entry, the
// typed ',' still gets in and the '3' does not, giving "12,". OtherCharacterIsTheSeparatorOnce:
// the first '-' becomes ',', and the second is dropped. Typing lets only one separator in, but the
// comma button adds a second one, which Enter refuses. With "X", both the empty entry and "1,,".
// are accepted. CorrigirInPasswordMode: "123", backspace, "9" hands back "129" while showing
// "***".
INSTANTIATE_TEST_SUITE_P(
    Table, TecladoNumericoCases,
    ::testing::Values(
        KeypadCase{"FifthDigitIgnored", 4, false, false, false, "Informe", "1 2 3 4 5", "1234", "b:sbtEnter", "", true, "1234"},
        KeypadCase{"FifthDigitIgnoredInPasswordMode", 4, false, false, true, "Informe", "1 2 3 4 5", "****", "b:sbtEnter", "", true, "1234"},
        KeypadCase{"PhysicalDigitsAndEnter", 6, false, false, false, "Informe", "t:42", "42", "k:Return", "", true, "42"},
        KeypadCase{"OtherCharacterIsTheSeparatorOnce", 8, false, true, false, "Informe", "1 t:- 5 t:-", "1,5", "b:sbtEnter", "", true, "1,5"},
        KeypadCase{"LettersNeverBecomeTheSeparator", 8, true, false, false, "Informe", "1 t:aZ 2", "12", "b:sbtEnter", "", true, "12"},
        KeypadCase{"SeparatorNotTypedWhenBothDisabled", 8, false, false, false, "Informe", "1 t:,. 2", "12", "b:sbtEnter", "", true, "12"},
        KeypadCase{"SeparatorIgnoresTheMaximum", 2, false, true, false, "Informe", "1 2 t:, 3", "12,", "b:sbtEnter", "", true, "12,"},
        KeypadCase{"TwoCommasFromTheButtonAreRefused", 8, false, true, false, "Informe", "1 b:sbtVirgula b:sbtVirgula", "1,,", "b:sbtEnter", "Valor inválido.", false, "0"},
        KeypadCase{"EmptyEntryShowsTheCallersMessage", 8, false, false, false, "Informe a mesa!", "", "", "b:sbtEnter", "Informe a mesa!", false, "0"},
        KeypadCase{"XAcceptsAnEmptyEntry", 8, false, false, false, "X", "", "", "b:sbtEnter", "", true, ""},
        KeypadCase{"XAcceptsAnyEntry", 8, false, true, false, "X", "1 b:sbtVirgula b:sbtVirgula", "1,,", "b:sbtEnter", "", true, "1,,"},
        KeypadCase{"CorrigirAndBackspace", 8, false, false, false, "Informe", "1 2 3 b:sbtCorrigir k:Backspace 4", "14", "b:sbtEnter", "", true, "14"},
        KeypadCase{"CorrigirInPasswordModeDropsTheDigit", 8, false, false, true, "Informe", "1 2 3 k:Backspace 9", "***", "b:sbtEnter", "", true, "129"},
        KeypadCase{"PasswordShowsAsterisks", 8, false, false, true, "Informe", "7 0 5", "***", "b:sbtEnter", "", true, "705"},
        KeypadCase{"SairGivesZeroWhateverWasTyped", 8, false, false, false, "Informe", "1 2", "12", "b:sbtSair", "", false, "0"},
        KeypadCase{"EscapeIsSair", 8, false, false, false, "Informe", "1 2", "12", "k:Escape", "", false, "0"},
        // Leaving never hands back the password typed so far.
        KeypadCase{"SairInPasswordModeGivesNothing", 8, false, false, true, "Informe", "1 2 3", "***", "b:sbtSair", "", false, ""}),
    [](const ::testing::TestParamInfo<KeypadCase> &info) { return std::string(info.param.name); });

// Fixture for the single tests; TearDown resets ControleSenhaTeclado so a hook set by one test
// cannot reach the tests after it.
class TecladoNumericoTest : public ::testing::Test
{
protected:
    void TearDown() override { Cli_rev01050::ControleSenhaTeclado = nullptr; }
    dialogs::Cores cores;
};

TEST_F(TecladoNumericoTest, PasswordModeShowsThePasswordKeyInPlaceOfThePoint)
{
    ScreenHarness h;
    h.Expect("TfrmTecladoGenerico").Inspect([](QWidget *dlg) {
        // The call below passes ponto as true, yet in password mode the point button is expected
        // hidden, with the password button in its place.
        EXPECT_FALSE(ScreenHarness::Find(dlg, "sbtPonto")->isVisible());
        EXPECT_TRUE(ScreenHarness::Find(dlg, "sbtSenha")->isVisible());
        EXPECT_EQ(dialogs::Texto(dlg, "lblCabec"), "10 - Carlos");
        EXPECT_EQ(dialogs::Texto(dlg, "lblTitulo"), "Informe senha do Operador");
        dialogs::Roda(dlg, "1 2 3", TeclaNumerica);
        dialogs::Foto(dlg, "teclado-numerico-senha");
    }).Click("sbtSair");
    QString valor;
    // Arguments: header, title, empty-entry message, length 10, ponto on, virgula off, password
    // mode on, no initial text; the keypad is left with Sair, so the result is not checked.
    TecladoNumerico(valor, "10 - Carlos", "Informe senha do Operador", "Informe", 10, true, false, true, "");
    EXPECT_TRUE(h.Verify(3000));
}

TEST_F(TecladoNumericoTest, LooksLikeAKeypad)
{
    ScreenHarness h;
    h.Expect("TfrmTecladoGenerico").Inspect([](QWidget *dlg) {
        // The keypad is expected at a fixed 267 by 373 size.
        EXPECT_EQ(dlg->size(), QSize(267, 373));
        dialogs::Roda(dlg, "1 2 b:sbtVirgula 5", TeclaNumerica);
        dialogs::Foto(dlg, "teclado-numerico");
    }).Click("sbtEnter");
    QString valor;
    EXPECT_TRUE(TecladoNumerico(valor, "Quantidade", "Informe a quantidade", "Informe", 8, true, true,
                                false, ""));
    EXPECT_EQ(valor, "12,5");
    EXPECT_TRUE(h.Verify(3000));
}

TEST_F(TecladoNumericoTest, InitialTextStartsTheEntry)
{
    ScreenHarness h;
    h.Expect("TfrmTecladoGenerico").Inspect([](QWidget *dlg) {
        dialogs::Roda(dlg, "5", TeclaNumerica);
    }).Click("sbtEnter");
    QString valor;
    // The last argument "1" starts the entry, so typing "5" confirms "15", within the maximum of
    // 3.
    EXPECT_TRUE(TecladoNumerico(valor, "Pessoas", "Pessoas", "Informe", 3, false, false, false, "1"));
    EXPECT_EQ(valor, "15");
    EXPECT_TRUE(h.Verify(3000));
}

// The keypad asks somebody's password (a waiter's, a supervisor's): the
// keyboard it opens accepts it without the logged operator's age rules.
TEST_F(TecladoNumericoTest, PasswordKeyOpensTheKeyboardAcceptingWithoutTheAgeRules)
{
    int verificacoes = 0;
    // Counts each call and would refuse any password it were asked about; the final check of zero
    // calls shows that the keyboard opened by sbtSenha never consults this hook.
    Cli_rev01050::ControleSenhaTeclado = [&](const QString &) {
        ++verificacoes;
        return false;
    };
    ScreenHarness h;
    QString info;
    h.Expect("TfrmTecladoGenerico").Inspect([&](QWidget *dlg) {
        dialogs::Roda(dlg, "1", TeclaNumerica);
        ScreenHarness::Click(dlg, "sbtSenha");
        // Read once the keyboard opened by sbtSenha has been confirmed: its three characters
        // replace the "1" typed on the keypad and show as "***", and Enter then hands back "ab1".
        info = dialogs::Texto(dlg, "lblInfo");
    }).Click("sbtEnter");
    h.Expect("TFrmTecladoAlfas").Inspect([](QWidget *dlg) {
        dialogs::Roda(dlg, "a b 1", dialogs::TeclaPadrao);
        EXPECT_EQ(dialogs::Texto(dlg, "lblDesc"), "***");
    }).Click("sbtEnter");
    QString valor;
    EXPECT_TRUE(TecladoNumerico(valor, "Garçom", "Senha", "Informe", 10, false, false, true, ""));
    EXPECT_TRUE(h.Verify(3000));
    EXPECT_EQ(info, "***");
    EXPECT_EQ(valor, "ab1");
    EXPECT_EQ(verificacoes, 0);
}

}  // namespace
