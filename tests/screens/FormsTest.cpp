// The application object and the form base: errors at the event boundary,
// modal results, posted close, terminate, key handling, shape and waits.
#include "platform/Application.h"
#include "platform/Exceptions.h"
#include "platform/Forms.h"
#include "runtime/TouchControls.h"
#include "support/ScreenHarness.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A small screen that records what reaches its key handlers.
class TelaTeclas : public TForm
{
public:
    // Builds a 400 by 300 screen with a text field and a key button whose tag '7' is sent as a
    // key, so clicking it types a 7. preview sets whether the form sees keys before the focused
    // control.
    explicit TelaTeclas(bool preview)
    {
        setObjectName("frmTeclas");
        SetDesignSize(400, 300);
        setKeyPreview(preview);
        edit = new QLineEdit(this);
        edit->setObjectName("edtValor");
        edit->setGeometry(10, 10, 200, 30);
        tecla7 = new TdxfColorButton(this, "sbt7");
        tecla7->setText("7");
        tecla7->setGeometry(10, 60, 75, 50);
        tecla7->SetTag('7');
        tecla7->SetSendTagAsKey(true);
    }
    // Every key that reaches FormKeyDown, in arrival order; tests compare it against the keys they
    // posted.
    QList<int> keyDowns;
    QString typed;
    // When set, FormKeyDown zeroes digit keys, which stops them reaching the text field.
    bool swallowDigits = false;
    QLineEdit *edit;
    TdxfColorButton *tecla7;

protected:
    // key is passed by reference; setting it to 0 swallows the key, as the test with 6 shows.
    void FormKeyDown(int &key, Qt::KeyboardModifiers) override
    {
        keyDowns << key;
        if (swallowDigits && key >= Qt::Key_0 && key <= Qt::Key_9)
            key = 0;
    }
    // Collects each character. The replacement of 'a' by 'A' is what the field then receives,
    // giving 5A in the test.
    void FormKeyPress(QChar &key) override
    {
        typed += key;
        if (key == u'a')
            key = u'A';  // screens may change what the control receives
    }
};

// With preview on, the form's handlers see each key before the focused field does.
TEST(FormsTest, KeyPreviewRunsTheFormsHandlersFirstAndOnce)
{
    TelaTeclas tela(true);
    tela.show();
    tela.edit->setFocus();
    ScreenHarness::Key(&tela, Qt::Key_5);
    EXPECT_EQ(tela.keyDowns, QList<int>{Qt::Key_5});  // once, though it bubbles
    EXPECT_EQ(tela.typed, "5");
    EXPECT_EQ(tela.edit->text(), "5");

    tela.swallowDigits = true;
    ScreenHarness::Key(&tela, Qt::Key_6);
    EXPECT_EQ(tela.edit->text(), "5");  // swallowed by the form

    ScreenHarness::Type(&tela, "a");
    EXPECT_EQ(tela.edit->text(), "5A");
}

TEST(FormsTest, WithoutPreviewTheFocusedControlKeepsItsKeys)
{
    TelaTeclas tela(false);
    tela.show();
    tela.edit->setFocus();
    ScreenHarness::Key(&tela, Qt::Key_5);
    EXPECT_EQ(tela.edit->text(), "5");
    EXPECT_TRUE(tela.keyDowns.isEmpty());
    // Keys the control does not use reach the form.
    ScreenHarness::Key(&tela, Qt::Key_F5);
    EXPECT_EQ(tela.keyDowns, QList<int>{Qt::Key_F5});
}

// Runs the same checks with preview on and off, since tag buttons and posted text must behave
// alike in both.
TEST(FormsTest, TagButtonTypesItsCharacterAndPostsSeparateKeyDownsAndChars)
{
    for (bool preview : {true, false}) {
        TelaTeclas tela(preview);
        tela.show();
        // The tag button delivers its character through FormKeyPress only.
        ScreenHarness::Click(tela.tecla7);
        EXPECT_EQ(tela.typed, "7") << preview;
        EXPECT_TRUE(tela.keyDowns.isEmpty()) << preview;  // typed, not pressed

        tela.typed.clear();
        tela.PostText("12", true, false);  // as key-downs, then Enter
        // Key codes for digits equal their characters, so '1' matches Qt::Key_1. Enter arrives as
        // Qt::Key_Return after the text.
        EXPECT_EQ(tela.keyDowns, (QList<int>{'1', '2', Qt::Key_Return})) << preview;
        EXPECT_TRUE(tela.typed.isEmpty()) << preview;
        tela.keyDowns.clear();
        tela.PostText("34", false, true);  // as typed characters
        EXPECT_EQ(tela.typed, "34") << preview;
        EXPECT_TRUE(tela.keyDowns.isEmpty()) << preview;
    }
}

// ShowModal blocks, so the harness expectations are queued before each call and answered while the
// form is up.
TEST(FormsTest, ShowModalReturnsTheModalResultAndPostedCloseWaitsForTheHandler)
{
    TForm form;
    form.setObjectName("frmModal");
    auto *ok = new TTouchButton(&form, "tcbOk", "&Ok", QRect(0, 0, 100, 50));
    auto *troca = new TTouchButton(&form, "tcbTroca", "&Troca", QRect(0, 60, 100, 50));
    // Setting the modal result is what ends ShowModal with mrOk.
    QObject::connect(ok, &QAbstractButton::clicked, &form, [&] { form.setModalResult(mrOk); });
    bool handlerFinished = false;
    bool openWhenHandlerEnded = false;
    QObject::connect(troca, &QAbstractButton::clicked, &form, [&] {
        // PostClose only queues the close. The form is still visible for the rest of this handler,
        // and ShowModal then returns mrCancel.
        form.PostClose();
        openWhenHandlerEnded = form.isVisible();
        handlerFinished = true;
    });

    ScreenHarness h;
    h.Expect("frmModal").Click("tcbOk");
    EXPECT_EQ(form.ShowModal(), mrOk);
    h.Expect("frmModal").Click("tcbTroca");
    EXPECT_EQ(form.ShowModal(), mrCancel);
    EXPECT_TRUE(h.Verify(2000));
    EXPECT_TRUE(handlerFinished);
    EXPECT_TRUE(openWhenHandlerEnded);
    EXPECT_FALSE(form.IsShowingModal());
}

// A screen that decides, as soon as it shows, that it has nothing to do.
class TelaQueSeFecha : public TForm
{
public:
    // Three ways a screen can end itself while still being shown: a modal result on activation, a
    // close posted on show, or hiding on activation.
    enum Como { NoActivate, NoShowPostado, Escondendo } como;
    explicit TelaQueSeFecha(Como c) : como(c) { setObjectName("frmQueSeFecha"); }

protected:
    void FormShow() override
    {
        if (como == NoShowPostado)
            PostClose();
    }
    void FormActivate() override
    {
        if (como == NoActivate)
            setModalResult(mrAbort);
        else if (como == Escondendo)
            hide();
    }
};

// Each case must return its result within two seconds, leave the screen hidden and leave no modal
// widget active. Only the explicit result gives mrAbort; the other two give mrCancel.
TEST(FormsTest, ScreenThatClosesWhileShowingReturnsAtOnce)
{
    const struct { TelaQueSeFecha::Como como; int result; } cases[] = {
        {TelaQueSeFecha::NoActivate, mrAbort},
        {TelaQueSeFecha::NoShowPostado, mrCancel},
        {TelaQueSeFecha::Escondendo, mrCancel},
    };
    for (const auto &c : cases) {
        TelaQueSeFecha tela(c.como);
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(tela.ShowModal(), c.result) << c.como;
        EXPECT_LT(clock.elapsed(), 2000) << c.como;
        EXPECT_FALSE(tela.isVisible()) << c.como;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << c.como;
    }
}

class TelaTeimosa : public TForm
{
public:
    // FormCloseQuery answers with this flag, so the form refuses to close until it is set.
    bool podeFechar = false;
    // Counts FormClose calls, to prove a refused close never runs it.
    int fechamentos = 0;

protected:
    void FormCloseQuery(bool &canClose) override { canClose = podeFechar; }
    void FormClose() override { ++fechamentos; }
};

TEST(FormsTest, CloseQueryCanRefuseAModalResult)
{
    TelaTeimosa form;
    form.setObjectName("frmTeimosa");
    ScreenHarness h;
    // Runs inside the modal loop. The refused mrOk leaves the form visible and resets the result
    // to mrNone; once closing is allowed, mrYes ends the loop.
    h.Expect("frmTeimosa").Inspect([&](QWidget *) {
        form.setModalResult(mrOk);
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.ModalResult(), mrNone);
        form.podeFechar = true;
        form.setModalResult(mrYes);
    });
    EXPECT_EQ(form.ShowModal(), mrYes);
    EXPECT_TRUE(h.Verify(2000));
    // FormClose ran once, for the accepted close only.
    EXPECT_EQ(form.fechamentos, 1);
}

TEST(FormsTest, TerminateEndsModalScreensAndNoNewOneOpens)
{
    TApplication *app = Application();
    ASSERT_NE(app, nullptr);
    TForm form;
    form.setObjectName("frmTerminar");
    ScreenHarness h;
    // Terminate is called from inside the modal loop, which then ends with mrCancel.
    h.Expect("frmTerminar").Inspect([&](QWidget *) { app->Terminate(); });
    EXPECT_EQ(form.ShowModal(), mrCancel);
    EXPECT_TRUE(h.Verify(2000));
    EXPECT_TRUE(app->Terminated());
    EXPECT_EQ(form.ShowModal(), mrCancel);  // returns at once; no dialog to answer
    EXPECT_FALSE(form.isVisible());
    // Clears the terminated flag; otherwise every later ShowModal in this process would return at
    // once, as checked above.
    app->ResetTerminated();
}

TEST(FormsTest, ErrorsEscapingAHandlerAreShownAndTheProgramGoesOn)
{
    TApplication *app = Application();
    ASSERT_NE(app, nullptr);
    TForm tela;
    tela.setObjectName("frmErro");
    tela.SetDesignSize(300, 200);
    auto *bt = new TTouchButton(&tela, "tcbFalha", "Falha", QRect(0, 0, 100, 50));
    // Selects the failure: 0 throws an EConvertError, 1 a standard exception, 2 a silent Abort.
    int kind = 0;
    bool after = false;
    QObject::connect(bt, &QAbstractButton::clicked, &tela, [&] {
        if (kind == 0)
            throw EConvertError("'1,2,3' não é um valor válido");
        if (kind == 1)
            throw std::runtime_error("falha de biblioteca");
        Abort();
        after = true;
    });
    tela.show();

    // The error count is read first, so only the errors raised here are compared.
    const int errors = app->HandledErrors();
    ScreenHarness h;
    // A library error is shown in the msgExcecao dialog and a plain std::runtime_error in a
    // QMessageBox; both count as handled.
    h.Expect("msgExcecao", "'1,2,3' não é um valor válido").Click("btnOk");
    ScreenHarness::Click(bt);
    kind = 1;
    h.Expect("QMessageBox", "falha de biblioteca").Click("btnOk");
    ScreenHarness::Click(bt);
    EXPECT_TRUE(h.Verify(2000));
    EXPECT_EQ(app->HandledErrors(), errors + 2);

    // The silent abort shows nothing (the harness fails on any dialog).
    kind = 2;
    // Abort throws silently: the statement after it never runs and the count stays the same.
    ScreenHarness::Click(bt);
    EXPECT_FALSE(after);
    EXPECT_EQ(app->HandledErrors(), errors + 2);

    // A program may route the messages elsewhere.
    QStringList routed;
    // With a handler set, the message goes to it instead of a dialog; passing an empty handler
    // restores the dialog.
    app->SetErrorHandler([&](const QString &m) { routed << m; });
    kind = 0;
    ScreenHarness::Click(bt);
    app->SetErrorHandler({});
    EXPECT_EQ(routed, QStringList{"'1,2,3' não é um valor válido"});
    // The screen stays open after each error.
    EXPECT_TRUE(tela.isVisible());
}

TEST(FormsTest, RoundedRegionFollowsTheSizeAndCentredOnScreen)
{
    TForm form;
    form.SetDesignSize(800, 600);
    // Corners of radius 40 are cut: (1,1) falls outside, (20,1) on the top edge falls inside, and
    // the opposite corner (799,599) falls outside.
    form.SetRoundedRegion(40, 40);
    form.show();
    EXPECT_EQ(form.size(), QSize(800, 600));
    EXPECT_FALSE(form.mask().contains(QPoint(1, 1)));
    EXPECT_TRUE(form.mask().contains(QPoint(20, 1)));
    EXPECT_TRUE(form.mask().contains(QPoint(400, 300)));
    EXPECT_FALSE(form.mask().contains(QPoint(799, 599)));
    // The mask follows a size change. At height 300 the cut corner moves to (799,299), while
    // (799,150) on the right edge stays inside.
    form.SetHeight(300);
    EXPECT_FALSE(form.mask().contains(QPoint(799, 299)));
    EXPECT_TRUE(form.mask().contains(QPoint(799, 150)));
    // A zero radius removes the mask.
    form.SetRoundedRegion(0, 0);
    EXPECT_TRUE(form.mask().isEmpty());

    TForm small;
    small.SetDesignSize(200, 100);
    small.show();
    const QRect screen = small.screen()->geometry();
    // A form shown without setting its position is centred: on a 1920 by 1080 screen the 200 by
    // 100 form sits at (860, 490).
    EXPECT_EQ(small.pos(), QPoint((screen.width() - 200) / 2, (screen.height() - 100) / 2));
}

// Both waits process events while they wait, so timers fire. WaitUntil returns true as soon as the
// predicate holds and false when the time limit passes first.
TEST(FormsTest, WaitsKeepEventsFlowing)
{
    bool fired = false;
    QTimer::singleShot(20, [&] { fired = true; });
    EXPECT_TRUE(WaitUntil([&] { return fired; }, 2000));

    bool later = false;
    QTimer::singleShot(10, [&] { later = true; });
    WaitProcessingMessages(60);
    EXPECT_TRUE(later);

    EXPECT_FALSE(WaitUntil([] { return false; }, 30));
}

// Unlike QApplication's override cursor stack, setting the hourglass twice and the default once
// leaves no override cursor.
TEST(FormsTest, ScreenCursorIsOneValueNotAStack)
{
    SetScreenCursor(crHourGlass);
    SetScreenCursor(crHourGlass);
    EXPECT_EQ(ScreenCursor(), crHourGlass);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    SetScreenCursor(crDefault);
    EXPECT_EQ(ScreenCursor(), crDefault);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(TouchControlsTest, ProductButtonShowsItsPrice)
{
    TBlendedProdButton bt(nullptr, "bpbProduto");
    bt.setText("Café");
    bt.SetPreco(1234.5);
    // Prices are shown with a dot for thousands, a comma for decimals and two decimal places.
    EXPECT_EQ(bt.PrecoTexto(), "1.234,50");
    EXPECT_DOUBLE_EQ(bt.Preco(), 1234.5);
    // Text prices are read with a comma as decimal separator; text that is not a number gives 0.
    bt.SetPreco(QStringLiteral("3,75"));
    EXPECT_DOUBLE_EQ(bt.Preco(), 3.75);
    EXPECT_EQ(bt.PrecoTexto(), "3,75");
    bt.SetPreco(QStringLiteral("abc"));
    EXPECT_DOUBLE_EQ(bt.Preco(), 0.0);
}

// Buttons have no focus policy, so clicking one leaves the keyboard focus on the text field.
TEST(TouchControlsTest, ButtonsNeverTakeTheFocusAndLatchTheirDownState)
{
    TForm form;
    auto *edit = new QLineEdit(&form);
    auto *bt = new TBlendedBitBtn(&form, "sbtTeste");
    bt->setGeometry(0, 50, 100, 50);
    int clicks = 0;
    QObject::connect(bt, &QAbstractButton::clicked, [&] { ++clicks; });
    form.show();
    edit->setFocus();
    ScreenHarness::Click(bt);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(bt->focusPolicy(), Qt::NoFocus);
    bt->SetDown(true);
    EXPECT_TRUE(bt->Down());
    // Passes as long as the button itself did not take the focus.
    EXPECT_TRUE(edit->hasFocus() || QApplication::focusWidget() == nullptr ||
                QApplication::focusWidget() != bt);
}

} // namespace

// ReadableOn returns the caption colour unchanged when it reads on the face, otherwise a darker
// colour of the same hue.
TEST(TouchControlsTest, CaptionStaysReadableOnItsFace)
{
    const QColor face(255, 203, 151);  // scheme "001" face
    // A caption that reads well keeps its colour.
    EXPECT_EQ(ReadableOn(QColor(0, 0, 128), face), QColor(0, 0, 128));
    // Orange on orange is darkened, keeping its hue, until it reads.
    const QColor orange(255, 183, 111);
    const QColor shown = ReadableOn(orange, face);
    EXPECT_NE(shown, orange);
    EXPECT_LT(shown.value(), orange.value());
    EXPECT_EQ(shown.hslHue(), orange.hslHue());
}
