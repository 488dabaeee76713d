// The harness itself: it must catch the mistakes screen tests rely on it for.
#include "common/Gpe00005.h"
#include "platform/Forms.h"
#include "runtime/TouchControls.h"
#include "support/ScreenHarness.h"

#include <QFileInfo>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// Resets the message globals like the message tests do, since these tests raise real message
// dialogs.
class ScreenHarnessTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        delete frmMensagem;
        frmMensagem = nullptr;
        boCriaMenu = false;
    }
};

// With reporting off, failures are collected in Failures() so the test can read them.
TEST_F(ScreenHarnessTest, UnexpectedDialogFailsWithItsTextAndIsClosed)
{
    ScreenHarness h;
    h.SetReportFailures(false);
    Mensagem("Gaveta aberta", "", "N", "N", tpAlerta, "", "");  // returns: closed by the harness
    // One entry that holds the phrase, the dialog's text and its object name.
    ASSERT_EQ(h.Failures().size(), 1);
    EXPECT_TRUE(h.Failures()[0].contains("unexpected dialog")) << h.Failures()[0].toStdString();
    EXPECT_TRUE(h.Failures()[0].contains("Gaveta aberta"));
    EXPECT_TRUE(h.Failures()[0].contains("frmMensagem"));
}

// A dialog with the wrong text counts twice: once as unexpected and once as the expectation that
// never came.
TEST_F(ScreenHarnessTest, DialogWithOtherTextIsNotTheExpectedOne)
{
    ScreenHarness h;
    h.SetReportFailures(false);
    h.Expect("frmMensagem", "Confirma a venda?").Click("tcbSim");
    Mensagem("Cancela a venda?", "", "N", "S", tpPergunta, "", "");
    // Verify(0) does not wait; the dialog already came and went.
    EXPECT_FALSE(h.Verify(0));
    ASSERT_EQ(h.Failures().size(), 2);
    EXPECT_TRUE(h.Failures()[0].contains("Cancela a venda?"));
    EXPECT_TRUE(h.Failures()[1].contains("never came"));
}

TEST_F(ScreenHarnessTest, ExpectedDialogThatNeverComesFails)
{
    ScreenHarness h;
    h.SetReportFailures(false);
    h.Expect("TfrmMensagem", "Sem papel").Click("tcbOk");
    // Verify(50) waits 50 before reporting the dialog that never came.
    EXPECT_FALSE(h.Verify(50));
    ASSERT_EQ(h.Failures().size(), 1);
    EXPECT_TRUE(h.Failures()[0].contains("never came"));
    EXPECT_TRUE(h.Failures()[0].contains("Sem papel"));
}

// Given 200 at construction, the harness must report a dialog its answer left open and close it;
// the test allows up to 3000 ms of wall time.
TEST_F(ScreenHarnessTest, AnswerThatLeavesTheDialogOpenFailsInBoundedTime)
{
    ScreenHarness h(200);
    h.SetReportFailures(false);
    h.Expect("frmMensagem").Keys({Qt::Key_Right});  // arrows do nothing with Ok
    QElapsedTimer clock;
    clock.start();
    Mensagem("Só Ok", "", "N", "N", tpInformacao, "", "");
    EXPECT_LT(clock.elapsed(), 3000);
    ASSERT_EQ(h.Failures().size(), 1);
    EXPECT_TRUE(h.Failures()[0].contains("stayed open"));
}

// A hidden button cannot be clicked; the harness closes the dialog itself, and the answer reads
// true as Ok would give.
TEST_F(ScreenHarnessTest, HiddenOrMissingButtonCannotAnswer)
{
    ScreenHarness h;
    h.SetReportFailures(false);
    h.Expect("frmMensagem").Click("tcbSim");  // hidden without Sim/Não
    const bool answer = Mensagem("Só Ok", "", "N", "N", tpInformacao, "", "");
    EXPECT_TRUE(answer);  // closed by the harness, not by Sim
    ASSERT_EQ(h.Failures().size(), 1);
    EXPECT_TRUE(h.Failures()[0].contains("tcbSim is not clickable"));
}

// The written file is named after the given name plus ".png", has the form's design size, and its
// centre pixel has the shape's colour.
TEST_F(ScreenHarnessTest, ScreenshotWritesThePicture)
{
    TForm form;
    form.SetDesignSize(320, 200);
    auto *shape = new TBlendedShape(&form, "blsFundo");
    shape->setGeometry(0, 0, 320, 200);
    shape->SetBrushColor(QColor(0, 128, 0));
    form.show();
    const QString path = ScreenHarness::Screenshot(&form, "harness-shot");
    EXPECT_TRUE(path.endsWith("harness-shot.png"));
    ASSERT_TRUE(QFileInfo::exists(path));
    const QImage image(path);
    EXPECT_EQ(image.size(), QSize(320, 200));
    EXPECT_EQ(QColor(image.pixel(160, 100)), QColor(0, 128, 0));
}

} // namespace
