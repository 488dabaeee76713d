// The touch message box: default and cancel buttons, keys, time-out, the
// extra button and the server-result check of the screens that use it.
#include "common/Gpe00004.h"
#include "dialogs/DialogDriver.h"
#include "platform/Application.h"
#include "platform/Exceptions.h"
#include "runtime/TouchControls.h"
#include "support/ScreenHarness.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

// One key case: teclas holds real key presses, digitado holds typed text, and either may be empty;
// segundos is the time-out given to the dialog, and esperado the modal result it must return.
struct KeyCase
{
    const char *name;
    TMsgDlgButtons botoes;
    QList<int> teclas;      // real keys
    const char *digitado;   // or typed text
    int segundos;
    int esperado;
};

void PrintTo(const KeyCase &c, std::ostream *os) { *os << c.name; }

class TouchMessageDlgKeys : public ::testing::TestWithParam<KeyCase>
{
};

TEST_P(TouchMessageDlgKeys, AnswersWithTheModalResult)
{
    const KeyCase &c = GetParam();
    ScreenHarness h(8000);
    auto &step = h.Expect("TfrmMessageDlg");
    if (!c.teclas.isEmpty())
        step.Keys(c.teclas);
    if (*c.digitado)
        step.Type(QString::fromUtf8(c.digitado));
    QElapsedTimer t;
    // Measures how long the dialog blocks; a dialog that times out must last at least segundos
    // seconds less 50 ms, e.g. at least 950 ms for 1 second.
    t.start();
    EXPECT_EQ(TouchMessageDlg("Confirma?", mtConfirmation, c.botoes, 0, c.segundos, ""), c.esperado);
    EXPECT_TRUE(h.Verify(3000));
    if (c.segundos > 0) {
        EXPECT_GE(t.elapsed(), c.segundos * 1000 - 50);
    }
}

// AcceleratorIsExact: typing "s" matches no button, so the dialog stays open until its one-second
// time-out presses the default button, Yes. By contrast, "N" presses No at once, with no time-out
// set.
INSTANTIATE_TEST_SUITE_P(
    Table, TouchMessageDlgKeys,
    ::testing::Values(
        KeyCase{"YesNoEnterIsYes", {mbYes, mbNo}, {Qt::Key_Return}, "", 0, mrYes},
        KeyCase{"YesNoEscapeIsNo", {mbYes, mbNo}, {Qt::Key_Escape}, "", 0, mrNo},
        KeyCase{"YesCancelEscapeIsCancel", {mbYes, mbCancel}, {Qt::Key_Escape}, "", 0, mrCancel},
        KeyCase{"OkCancelEnterIsOk", {mbOK, mbCancel}, {Qt::Key_Return}, "", 0, mrOk},
        KeyCase{"AcceleratorPressesTheButton", {mbYes, mbNo}, {}, "N", 0, mrNo},
        // Exact character: a small letter is not the button's capital.
        KeyCase{"AcceleratorIsExact", {mbYes, mbNo}, {}, "s", 1, mrYes},
        KeyCase{"TimeOutPressesTheDefault", {mbOK}, {}, "", 1, mrOk},
        // Retry is the default and OK the cancel, neither on the dialog:
        // the keys do nothing and the time-out closes as cancelled.
        KeyCase{"AbortIgnoreKeysDoNothingTimeOutCancels", {mbAbort, mbIgnore}, {Qt::Key_Return, Qt::Key_Escape}, "", 1, mrCancel}),
    [](const ::testing::TestParamInfo<KeyCase> &info) { return std::string(info.param.name); });

TEST(TouchMessageDlgTest, DefaultButtonIsPurpleAndButtonsAreCentred)
{
    ScreenHarness h;
    h.Expect("TfrmMessageDlg").Inspect([](QWidget *dlg) {
        auto *f = static_cast<TfrmMessageDlg *>(dlg);
        // With a single OK button, that button is both the default and the cancel button.
        EXPECT_EQ(f->BotaoPadrao(), mbOK);
        EXPECT_EQ(f->BotaoCancela(), mbOK);
        EXPECT_EQ(dlg->width(), 619);
        auto *ok = ScreenHarness::Find<TTouchButton>(dlg, "OK");
        auto *extra = ScreenHarness::Find<TTouchButton>(dlg, "btnExtra");
        EXPECT_EQ(ok->FontColor(), ToQColor(clPurple));
        // The OK button and the extra button, each 120 wide with 10 between them, take 250 in all;
        // centred in 619, the first starts at 369 / 2 = 184 and the second at 314.
        EXPECT_EQ(ok->geometry(), QRect((619 - 250) / 2, 150, 120, 60));
        EXPECT_EQ(extra->geometry(), QRect((619 - 250) / 2 + 130, 150, 120, 60));
        // A one-line message is expected with a newline in front of it.
        EXPECT_EQ(ScreenHarness::Find<QLabel>(dlg, "lblMessage")->text(), "\nImpressora sem papel.");
        EXPECT_TRUE(ScreenHarness::Find(dlg, "imgMessage0")->isVisible());
        dialogs::Foto(dlg, "mensagem-touch");
    }).Click("btnExtra");
    // The last argument gives the extra button its caption; clicking it returns mrExtra rather
    // than any standard result.
    EXPECT_EQ(TouchMessageDlg("Impressora sem papel.", mtWarning, {mbOK}, 0, 0, "Reimprimir"), mrExtra);
    EXPECT_TRUE(h.Verify(3000));
}

TEST(TouchMessageDlgTest, MessageOfTwoLinesKeepsItsFirstLine)
{
    ScreenHarness h;
    h.Expect("TfrmMessageDlg").Inspect([](QWidget *dlg) {
        // The '\r' of the call becomes '\n', and unlike the one-line message in the previous test,
        // no newline is added in front.
        EXPECT_EQ(ScreenHarness::Find<QLabel>(dlg, "lblMessage")->text(), "Linha 1\nLinha 2");
        for (int i = 0; i < 4; ++i)  // custom kind: no icon
            EXPECT_FALSE(ScreenHarness::Find(dlg, QStringLiteral("imgMessage%1").arg(i))->isVisible());
    }).Click("Cancel");
    EXPECT_EQ(TouchMessageDlg("Linha 1\rLinha 2", mtCustom, {mbOK, mbCancel}, 0, 0, ""), mrCancel);
    EXPECT_TRUE(h.Verify(3000));
}

TEST(TouchMessageDlgTest, ModelessMessageClosesByItselfAndIsFreed)
{
    // TouchMessage returns at once with the dialog; the QPointer turns null when the dialog is
    // deleted, so waiting for isNull shows that the dialog closed itself after its one-second
    // time-out and was freed.
    QPointer<TfrmMessageDlg> dlg = TouchMessage("Aguarde", mtInformation, {mbOK}, 0, 1, "");
    ASSERT_TRUE(dlg);
    EXPECT_TRUE(dlg->isVisible());
    // The modeless dialog is expected narrower than the modal one (609 against 619), with its
    // label 509 wide.
    EXPECT_EQ(dlg->width(), 609);
    EXPECT_EQ(dlg->lblMessage->width(), 509);
    EXPECT_TRUE(WaitUntil([&] { return dlg.isNull(); }, 3000));

    // With no time-out, this one stays until No is clicked, and is then also freed.
    QPointer<TfrmMessageDlg> outro = TouchMessage("Aguarde", mtInformation, {mbYes, mbNo}, 0, 0, "");
    ScreenHarness::Click(outro, "No");
    EXPECT_TRUE(WaitUntil([&] { return outro.isNull(); }, 3000));
}

TEST(TouchMessageDlgTest, CheckResultShowsOnlyTheErrorTextThenAbortsSilently)
{
    ScreenHarness h;
    // For an error result, only the server's text is shown, and nothing about the program.
    h.Expect("TfrmMessageDlg", "ORA-00001: chave duplicada").Inspect([](QWidget *dlg) {
        EXPECT_TRUE(ScreenHarness::Find(dlg, "imgMessage1")->isVisible());
        EXPECT_FALSE(ScreenHarness::DialogText(dlg).contains("Programa"));
    }).Click("OK");
    EXPECT_THROW(TouchCheckResultServ(TServerResult::Error("ORA-00001: chave duplicada"), true, 0), EAbort);
    h.Expect("TfrmMessageDlg", "12345").Click("OK");
    // With 10 as the last argument, the value "12345" is shown and aborts, while "0000000001", an
    // empty value, an error with the flag false and a packet all come back unchanged with no
    // dialog.
    EXPECT_THROW(TouchCheckResultServ(TServerResult::Value(QString("12345")), true, 10), EAbort);
    EXPECT_TRUE(h.Verify(3000));

    // Nothing shown for these.
    EXPECT_EQ(TouchCheckResultServ(TServerResult::Value(QString("0000000001")), true, 10),
              TServerResult::Value(QString("0000000001")));
    EXPECT_EQ(TouchCheckResultServ(TServerResult::Value(QString()), true, 10), TServerResult::Value(QString()));
    EXPECT_EQ(TouchCheckResultServ(TServerResult::Error("x"), false, 0), TServerResult::Error("x"));
    EXPECT_TRUE(TouchCheckResultServ(TServerResult::Packet("pk"), true, 0).IsPacket());
}

TEST(TouchMessageDlgTest, MensErroAbortsOnlyWhenAsked)
{
    ScreenHarness h;
    // Each call gets its own dialog; the second, with the abort flag set, throws EAbort after
    // closing.
    h.Expect("TfrmMessageDlg", "Gaveta aberta").Keys({Qt::Key_Return});
    h.Expect("TfrmMessageDlg", "Gaveta aberta").Keys({Qt::Key_Escape});
    EXPECT_TRUE(TouchMensErro("Gaveta aberta", false));
    EXPECT_THROW(TouchMensErro("Gaveta aberta", true), EAbort);
    EXPECT_TRUE(h.Verify(3000));
}

}  // namespace
