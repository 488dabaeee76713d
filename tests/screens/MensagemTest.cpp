// The message dialog and the server-result check, driven through the screen
// harness as an operator would.
#include "common/Gpe00005.h"
#include "platform/Application.h"
#include "platform/Exceptions.h"
#include "runtime/TouchControls.h"
#include "support/ScreenHarness.h"

#include <QLabel>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

// Looks up the dialog's "lblMessage" label by object name and returns its text; every test that
// checks the main message reads it through here.
QString LabelText(QWidget *dlg)
{
    return ScreenHarness::Find<QLabel>(dlg, "lblMessage")->text();
}

// Finds a touch button by object name; the tests read its visibility, enabled state, caption and
// colours from it.
TTouchButton *Button(QWidget *dlg, const char *name)
{
    return ScreenHarness::Find<TTouchButton>(dlg, name);
}

// Every test and parameterised suite in this file derives from this fixture, so each one ends with
// the same reset of the message globals.
class MensagemTest : public ::testing::Test
{
protected:
    // A good server check leaves frmMensagem created and hidden with boCriaMenu true (see
    // DialogIsReleasedOnCloseAndKeptHiddenByAGoodCheck), so without this reset that state would
    // carry into the next test.
    void TearDown() override
    {
        // No dialog may outlive a test: the next one must start clean.
        delete frmMensagem;
        frmMensagem = nullptr;
        // Cleared together with the pointer: after a dialog closes normally the tests expect both
        // frmMensagem null and boCriaMenu false.
        boCriaMenu = false;
    }
};

// --- the server-result check ----------------------------------------------

struct ResultCase
{
    // Used both as the gtest case name and by PrintTo below.
    const char *name;
    TServerResult result;
    // Passed as the show-error flag; with false neither an Error nor a text result brings up the
    // dialog.
    bool mostraErro;
    // The expected length: the table shows a text of exactly this length handed back, 9 characters
    // against 10 shown as an error, and any non-empty text shown when it is 0.
    int tamanho;
    bool mostrado;  // shown as an error, then the silent abort
};

// gtest prints a parameter in failure messages through PrintTo; printing only the name keeps the
// TServerResult out of the output.
void PrintTo(const ResultCase &c, std::ostream *os) { *os << c.name; }

class MensagemMetodoCases : public MensagemTest, public ::testing::WithParamInterface<ResultCase>
{
};

// The harness is built before the call so that, in rows where no dialog is expected, any dialog
// that does appear is reported as unexpected and closed.
TEST_P(MensagemMetodoCases, ShowsErrorsAndHandsBackEverythingElse)
{
    const ResultCase &c = GetParam();
    ScreenHarness h;
    if (c.mostrado)
        h.Expect("TfrmMensagem", "Ocorreu o seguinte erro no sistema:").Click("tcbOk");

    // Stays false when EAbort escapes, so it records whether MensagemMetodo came back normally.
    bool returned = false;
    TServerResult back;
    try {
        back = MensagemMetodo(c.result, c.mostraErro, c.tamanho, "getMetodo", "Cli_Teste",
                              "1;2", "001");
        returned = true;
    } catch (const EAbort &) {
    }
    // Also run for rows with no expectation, where it passes only if no unexpected dialog was
    // seen.
    EXPECT_TRUE(h.Verify(2000));
    // Shown rows must abort and silent rows must return; no row both shows the dialog and returns.
    EXPECT_EQ(returned, !c.mostrado);
    if (returned) {
        // A result that passes the check comes back equal to the one given.
        EXPECT_EQ(back, c.result);
    }
}

// Traced through the table: with the flag on, empty, blank, a packet, a number and Ok come back
// even at length 10; "0000001234" (10 of 10) comes back, "000001234" (9 of 10) is shown and
// aborts, and "falhou" with length 0 is shown; an Error is shown whatever its length or text, and
// the flag off silences every kind.
INSTANTIATE_TEST_SUITE_P(
    Table, MensagemMetodoCases,
    ::testing::Values(
        ResultCase{"EmptyTextExpected0", TServerResult::Value(QString()), true, 0, false},
        ResultCase{"EmptyTextExpected10", TServerResult::Value(QString()), true, 10, false},
        ResultCase{"BlankTextExpected10", TServerResult::Value(QStringLiteral("   ")), true, 10, false},
        ResultCase{"Success", TServerResult::Ok(), true, 0, false},
        ResultCase{"TenCharsExpected10", TServerResult::Value(QStringLiteral("0000001234")), true, 10, false},
        ResultCase{"NineCharsExpected10", TServerResult::Value(QStringLiteral("000001234")), true, 10, true},
        ResultCase{"AnyTextExpected0", TServerResult::Value(QStringLiteral("falhou")), true, 0, true},
        ResultCase{"Packet", TServerResult::Packet(QByteArray("\x01\x02 packet", 10)), true, 10, false},
        ResultCase{"Number", TServerResult::Value(42), true, 0, false},
        ResultCase{"ErrorNotShownWhenFlagFalse", TServerResult::Error(QStringLiteral("ORA-1")), false, 0, false},
        ResultCase{"TextNotShownWhenFlagFalse", TServerResult::Value(QStringLiteral("x")), false, 0, false},
        // The tag decides: an error of exactly the expected length is still an error.
        ResultCase{"ErrorOfExpectedLength", TServerResult::Error(QStringLiteral("Erro 12345")), true, 10, true},
        ResultCase{"ErrorWithoutText", TServerResult::Error(QString()), true, 0, true}),
    [](const ::testing::TestParamInfo<ResultCase> &info) { return std::string(info.param.name); });

// Argument order matters here: the fourth argument ends up under "Método", the fifth under
// "Programa" and the sixth under "Parâmetros".
TEST_F(MensagemTest, ErrorShowsTextWithProgramMethodParametersAndTimeUnderDetails)
{
    ScreenHarness h;
    QString label, detalhes;
    // Values are copied into locals while the modal dialog is up and asserted only after the call
    // has returned.
    h.Expect("TfrmMensagem").Inspect([&](QWidget *dlg) {
        label = LabelText(dlg);
        // An error dialog offers Ok and Details but no Sim.
        EXPECT_TRUE(Button(dlg, "tcbOk")->isVisible());
        EXPECT_TRUE(Button(dlg, "tcbDetalhes")->isVisible());
        EXPECT_FALSE(Button(dlg, "tcbSim")->isVisible());
        // Details must be clicked first; the text is read from the expanded redDetalhes box.
        ScreenHarness::Click(dlg, "tcbDetalhes");
        detalhes = ScreenHarness::Find<QTextEdit>(dlg, "redDetalhes")->toPlainText();
        ScreenHarness::Screenshot(dlg, "mensagem-erro-detalhes");
    }).Click("tcbOk");

    EXPECT_THROW(MensagemMetodo(TServerResult::Error("Tabela VENDA bloqueada"), true, 0,
                                "setConcluiFechamento", "Cli_Rev00100", "0001;001", "002"),
                 EAbort);
    EXPECT_TRUE(h.Verify(2000));
    EXPECT_EQ(label, "Ocorreu o seguinte erro no sistema:\nTabela VENDA bloqueada");
    const QStringList lines = detalhes.split('\n');
    // ASSERT rather than EXPECT, so the indexing below never runs on a short list; on mismatch the
    // whole text is printed.
    ASSERT_EQ(lines.size(), 4) << detalhes.toStdString();
    EXPECT_EQ(lines[0], "Programa: Cli_Rev00100");
    EXPECT_EQ(lines[1], "Método: setConcluiFechamento");
    EXPECT_EQ(lines[2], "Parâmetros: 0001;001");
    EXPECT_TRUE(lines[3].startsWith("Data/Hora: ")) << lines[3].toStdString();
    // The clock time is not compared, only that something longer than 10 characters follows the
    // prefix.
    EXPECT_GT(lines[3].size(), QString("Data/Hora: ").size() + 10);
    // The raw texts use a carriage return alone between lines.
    EXPECT_EQ(stDetalhes_Ini.count('\r'), 3);
    EXPECT_FALSE(stDetalhes_Ini.contains('\n'));
}

// A screen's handler that checks a server result and goes on only when it is good.
class TelaDeTeste : public TForm
{
public:
    // The button's click calls MensagemMetodo and only then sets depoisDaChamada, so the flag
    // shows whether the call returned to the slot or was aborted out of it.
    explicit TelaDeTeste(TServerResult resultado) : m_resultado(std::move(resultado))
    {
        setObjectName("frmTelaTeste");
        // The button at (20, 20, 130, 50) lies inside this 300x200 design size.
        SetDesignSize(300, 200);
        auto *bt = new TTouchButton(this, "tcbGravar", "&Gravar", QRect(20, 20, 130, 50));
        connect(bt, &QAbstractButton::clicked, this, [this] {
            MensagemMetodo(m_resultado, true, 0, "setGrava", "Cli_Teste", "", "004");
            depoisDaChamada = true;
        });
    }
    // Set only on the line after MensagemMetodo; stays false when EAbort leaves the slot.
    bool depoisDaChamada = false;

private:
    // Moved in at construction and read by the click lambda through this, so it lives as long as
    // the form.
    TServerResult m_resultado;
};

// An EAbort leaving a slot is expected to count as one silent abort in the application, not as a
// handled error, with no second dialog and the form still shown.
TEST_F(MensagemTest, ErrorEndsTheCallingHandlerSilentlyAfterTheDialog)
{
    TelaDeTeste tela(TServerResult::Error("ORA-00054: recurso ocupado"));
    tela.show();
    TApplication *app = Application();
    ASSERT_NE(app, nullptr);
    // The counters are read before and compared as deltas, since earlier tests in the same process
    // may have raised them.
    const int abortsBefore = app->SilentAborts();
    const int errorsBefore = app->HandledErrors();

    ScreenHarness h;  // a second dialog (the error box) would fail here
    // The single expected dialog must contain the server's error text.
    h.Expect("TfrmMensagem", "ORA-00054").Click("tcbOk");
    // The click runs the slot synchronously; the modal dialog is answered by the harness inside
    // it.
    ScreenHarness::Click(&tela, "tcbGravar");
    EXPECT_TRUE(h.Verify(2000));

    EXPECT_FALSE(tela.depoisDaChamada);
    EXPECT_EQ(app->SilentAborts(), abortsBefore + 1);
    EXPECT_EQ(app->HandledErrors(), errorsBefore);
    EXPECT_TRUE(tela.isVisible());  // the program goes on

    // The same handler with a good result runs to its end.
    TelaDeTeste boa(TServerResult::Ok());
    boa.show();
    ScreenHarness::Click(&boa, "tcbGravar");
    // A good result returns from MensagemMetodo, so the slot reaches its last line.
    EXPECT_TRUE(boa.depoisDaChamada);
}

// --- the dialog --------------------------------------------------------------

struct AnswerCase
{
    const char *name;
    // "S" shows Sim and Não in place of Ok.
    const char *mostraSim;
    // Caption for tcbExtra; empty leaves that button hidden.
    const char *extra;
    // Sent in order before any click; no row uses both keys and a button.
    QList<int> keys;
    // Object name of the button to click; an empty string means no click.
    const char *button;
    bool expected;
};

void PrintTo(const AnswerCase &c, std::ostream *os) { *os << c.name; }

class MensagemAnswers : public MensagemTest, public ::testing::WithParamInterface<AnswerCase>
{
};

// The answer is checked twice: as the return value and in the global boSim.
TEST_P(MensagemAnswers, KeysAndButtonsGiveTheAnswer)
{
    const AnswerCase &c = GetParam();
    ScreenHarness h;
    // The harness accepts the object name here as well as the class name TfrmMensagem used by
    // other tests.
    auto &step = h.Expect("frmMensagem", "Confirma?");
    if (!c.keys.isEmpty())
        step.Keys(c.keys);
    // Tests the first character, since an empty string marks rows with no click.
    if (c.button[0])
        step.Click(c.button);
    // The arguments are text, details, show-details flag, show-Sim flag, kind, extra caption and
    // scheme code.
    const bool answer = Mensagem("Confirma?", "", "N", c.mostraSim, tpPergunta, c.extra, "");
    EXPECT_TRUE(h.Verify(2000));
    EXPECT_EQ(answer, c.expected);
    EXPECT_EQ(boSim, c.expected);
}

// Enter and keypad Enter choose Sim, Left chooses Sim and Right Não; Escape changes nothing, so
// the Right that follows decides false; with Ok alone Enter gives true, and the extra button
// always answers false, beside Ok or beside Sim and Não.
INSTANTIATE_TEST_SUITE_P(
    Table, MensagemAnswers,
    ::testing::Values(
        AnswerCase{"EnterIsSim", "S", "", {Qt::Key_Return}, "", true},
        AnswerCase{"KeypadEnterIsSim", "S", "", {Qt::Key_Enter}, "", true},
        AnswerCase{"RightArrowIsNao", "S", "", {Qt::Key_Right}, "", false},
        AnswerCase{"LeftArrowIsSim", "S", "", {Qt::Key_Left}, "", true},
        AnswerCase{"EscapeDoesNothing", "S", "", {Qt::Key_Escape, Qt::Key_Right}, "", false},
        AnswerCase{"EnterIsOk", "N", "", {Qt::Key_Return}, "", true},
        // Without Sim/Não the arrows do nothing; Enter then closes with Ok.
        AnswerCase{"ArrowsIgnoredWithOk", "N", "", {Qt::Key_Right, Qt::Key_Left, Qt::Key_Return}, "", true},
        AnswerCase{"SimButton", "S", "", {}, "tcbSim", true},
        AnswerCase{"NaoButton", "S", "", {}, "tcbNao", false},
        AnswerCase{"OkButton", "N", "", {}, "tcbOk", true},
        AnswerCase{"ExtraButtonIsFalse", "N", "Reimprimir", {}, "tcbExtra", false},
        AnswerCase{"ExtraButtonBesideSimNao", "S", "Outro", {}, "tcbExtra", false}),
    [](const ::testing::TestParamInfo<AnswerCase> &info) { return std::string(info.param.name); });

// Ok shows unless Sim and Não do, Details only with "S" as the first flag, and tcbExtra is shown
// and enabled only with a non-empty caption.
TEST_F(MensagemTest, ButtonsShownFollowTheFlags)
{
    struct Case { const char *det, *sim, *extra; bool ok, sim_, nao, detalhes, extraShown; };
    const Case cases[] = {
        {"N", "N", "", true, false, false, false, false},
        {"S", "N", "", true, false, false, true, false},
        {"N", "S", "", false, true, true, false, false},
        {"N", "s", "", true, false, false, false, false},  // only "S" means yes
        {"N", "N", "Mais", true, false, false, false, true},
    };
    // A fresh harness for each case, so a failed expectation cannot spill into the next row.
    for (const Case &c : cases) {
        ScreenHarness h;
        h.Expect("frmMensagem").Inspect([&](QWidget *dlg) {
            SCOPED_TRACE(std::string(c.det) + c.sim + c.extra);
            EXPECT_EQ(Button(dlg, "tcbOk")->isVisible(), c.ok);
            EXPECT_EQ(Button(dlg, "tcbSim")->isVisible(), c.sim_);
            EXPECT_EQ(Button(dlg, "tcbNao")->isVisible(), c.nao);
            EXPECT_EQ(Button(dlg, "tcbDetalhes")->isVisible(), c.detalhes);
            EXPECT_EQ(Button(dlg, "tcbExtra")->isVisible(), c.extraShown);
            EXPECT_EQ(Button(dlg, "tcbExtra")->isEnabled(), c.extraShown);
            if (c.extraShown) {
                EXPECT_EQ(Button(dlg, "tcbExtra")->Caption(), c.extra);
            }
            // Clicks whichever of Ok or Sim the case shows, so each dialog closes; the answer
            // itself is not checked here.
            ScreenHarness::Click(dlg, c.ok ? "tcbOk" : "tcbSim");
        });
        // "Detalhe" is always given, yet tcbDetalhes follows only the first flag.
        Mensagem("Texto", "Detalhe", c.det, c.sim, tpInformacao, c.extra, "002");
        EXPECT_TRUE(h.Verify(2000));
    }
}

// The message is cut at the first "Erro: ": the part before it, trailing space included, becomes
// the label and the part after it fills Details, while the details argument is ignored.
TEST_F(MensagemTest, ErroSplitsTheMessageIntoLabelAndDetails)
{
    ScreenHarness h;
    QString label, detalhes, fechado;
    h.Expect("frmMensagem").Inspect([&](QWidget *dlg) {
        label = LabelText(dlg);
        ScreenHarness::Click(dlg, "tcbDetalhes");
        detalhes = ScreenHarness::Find<QTextEdit>(dlg, "redDetalhes")->toPlainText();
        // A second click on Details collapses the box, and its text then reads empty.
        ScreenHarness::Click(dlg, "tcbDetalhes");
        fechado = ScreenHarness::Find<QTextEdit>(dlg, "redDetalhes")->toPlainText();
    }).Click("tcbOk");
    Mensagem("Falha na impressora. Erro: 0x15 sem papel", "argumento ignorado", "S", "N", tpAlerta,
             "", "003");
    EXPECT_TRUE(h.Verify(2000));
    EXPECT_EQ(label, "Falha na impressora. ");
    EXPECT_EQ(detalhes, "0x15 sem papel");
    EXPECT_TRUE(fechado.isEmpty());

    // Without the mark the label has it all and Details shows the argument;
    // the mark is case-sensitive.
    ScreenHarness h2;
    h2.Expect("frmMensagem").Inspect([&](QWidget *dlg) {
        label = LabelText(dlg);
        ScreenHarness::Click(dlg, "tcbDetalhes");
        detalhes = ScreenHarness::Find<QTextEdit>(dlg, "redDetalhes")->toPlainText();
    }).Click("tcbOk");
    // "erro:" in lower case does not match the mark, so no split happens.
    Mensagem("Houve erro: tente de novo", "os detalhes", "S", "N", tpAlerta, "", "003");
    EXPECT_TRUE(h2.Verify(2000));
    EXPECT_EQ(label, "Houve erro: tente de novo");
    EXPECT_EQ(detalhes, "os detalhes");
}

// Collapsed size 639x234 with 40x40 rounded corners; expanded, the height becomes 348 and the
// corners 20x20.
TEST_F(MensagemTest, ControlsStandWhereTheDesignPutsThem)
{
    ScreenHarness h;
    h.Expect("frmMensagem").Inspect([](QWidget *dlg) {
        auto *form = static_cast<TForm *>(dlg);
        EXPECT_EQ(dlg->width(), 639);
        EXPECT_EQ(dlg->height(), 234);
        EXPECT_EQ(form->RegionEllipse(), QSize(40, 40));
        // tcbDetalhes and tcbExtra share one rectangle; in ButtonsShownFollowTheFlags no case
        // shows both. redDetalhes at y 232 with height 115 ends at 347, inside the expanded
        // height.
        const struct { const char *name; QRect geometry; } controls[] = {
            {"blsFundo", QRect(0, 0, 639, 234)},
            {"blsBorda", QRect(9, 8, 623, 215)},
            {"lblMessage", QRect(52, 45, 571, 117)},
            {"imgTpMsg", QRect(13, 13, 36, 36)},
            {"tcbSim", QRect(163, 166, 130, 50)},
            {"tcbOk", QRect(237, 166, 130, 50)},
            {"tcbNao", QRect(330, 166, 130, 50)},
            {"tcbDetalhes", QRect(494, 166, 130, 50)},
            {"tcbExtra", QRect(494, 166, 130, 50)},
            {"redDetalhes", QRect(0, 232, 638, 115)},
        };
        for (const auto &c : controls) {
            QWidget *w = ScreenHarness::Find(dlg, c.name);
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->geometry(), c.geometry) << c.name;
        }
        auto *label = ScreenHarness::Find<QLabel>(dlg, "lblMessage");
        EXPECT_EQ(label->font().pixelSize(), 19);
        EXPECT_TRUE(label->wordWrap());
        // The window is centred on the screen.
        const QRect screen = dlg->screen()->geometry();
        // Worked example: on a 1024-wide screen the window sits at (1024 - 639) / 2 = 192, integer
        // division dropping the half pixel.
        EXPECT_EQ(dlg->x(), (screen.width() - 639) / 2);

        ScreenHarness::Click(dlg, "tcbDetalhes");
        EXPECT_EQ(dlg->height(), 348);
        EXPECT_EQ(form->RegionEllipse(), QSize(20, 20));
        EXPECT_EQ(ScreenHarness::Find(dlg, "blsFundo")->height(), 348);
        EXPECT_TRUE(ScreenHarness::Find(dlg, "redDetalhes")->isVisible());
        // A point low in the expanded area, kept by the mask only while Details is open.
        EXPECT_TRUE(dlg->mask().contains(QPoint(319, 340)));
        ScreenHarness::Click(dlg, "tcbDetalhes");
        EXPECT_EQ(dlg->height(), 234);
        EXPECT_EQ(form->RegionEllipse(), QSize(40, 40));
        // Rounded corners: the very corner is cut off, the middle is not.
        EXPECT_FALSE(dlg->mask().contains(QPoint(0, 0)));
        EXPECT_FALSE(dlg->mask().contains(QPoint(638, 233)));
        EXPECT_TRUE(dlg->mask().contains(QPoint(319, 117)));
    }).Click("tcbOk");
    Mensagem("Geometria", "d", "S", "N", tpInformacao, "Extra", "");
    EXPECT_TRUE(h.Verify(2000));
}

// a fills blsFundo and all five buttons, b fills blsBorda and the details box background, c is the
// accent of tcbExtra and tcbDetalhes.
struct SchemeCase
{
    const char *esquema;
    QColor a, b, c;
};

void PrintTo(const SchemeCase &c, std::ostream *os) { *os << c.esquema; }

class MensagemSchemes : public MensagemTest, public ::testing::WithParamInterface<SchemeCase>
{
};

TEST_P(MensagemSchemes, PaintsTheSchemeAndIsAnsweredThroughTheHarness)
{
    const SchemeCase &s = GetParam();
    ScreenHarness h;
    h.Expect("TfrmMensagem", "Fechar o caixa?").Inspect([&](QWidget *dlg) {
        EXPECT_EQ(ScreenHarness::Find<TBlendedShape>(dlg, "blsFundo")->BrushColor(), s.a);
        EXPECT_EQ(ScreenHarness::Find<TBlendedShape>(dlg, "blsBorda")->BrushColor(), s.b);
        for (const char *name : {"tcbSim", "tcbNao", "tcbOk", "tcbExtra", "tcbDetalhes"})
            EXPECT_EQ(Button(dlg, name)->BrushColor(), s.a) << name;
        EXPECT_EQ(Button(dlg, "tcbExtra")->AccentColor(), s.c);
        EXPECT_EQ(Button(dlg, "tcbDetalhes")->AccentColor(), s.c);
        EXPECT_EQ(ScreenHarness::Find(dlg, "redDetalhes")->palette().color(QPalette::Base), s.b);
        // The empty code is written as "vazio" so the file name never ends in a bare prefix.
        QString shot = QString("mensagem-esquema-%1").arg(s.esquema[0] ? s.esquema : "vazio");
        ScreenHarness::Screenshot(dlg, shot);
        if (QString(s.esquema) == "001")
            ScreenHarness::Screenshot(dlg, "/tmp/mensagem.png");
    }).Click("tcbSim");
    // The last argument carries the scheme code; clicking Sim makes Mensagem return true.
    EXPECT_TRUE(Mensagem("Fechar o caixa?", "", "N", "S", tpPergunta, "Reimprimir", s.esquema));
    EXPECT_TRUE(h.Verify(2000));
}

// The five known codes each have their own colours; "", "03" and "001 " with a trailing space all
// fall back to the same default trio, so a code must match exactly.
INSTANTIATE_TEST_SUITE_P(
    Table, MensagemSchemes,
    ::testing::Values(
        SchemeCase{"001", QColor(255, 203, 151), QColor(255, 231, 206), QColor(238, 238, 238)},
        SchemeCase{"002", QColor(194, 196, 197), QColor(224, 224, 224), QColor(238, 238, 238)},
        SchemeCase{"003", QColor(176, 176, 217), QColor(196, 196, 223), QColor(83, 83, 166)},
        SchemeCase{"004", QColor(198, 231, 192), QColor(236, 247, 234), QColor(238, 238, 238)},
        SchemeCase{"005", QColor(216, 250, 192), QColor(255, 255, 255), QColor(142, 240, 70)},
        SchemeCase{"", QColor(166, 202, 255), QColor(223, 236, 255), QColor(238, 238, 238)},
        SchemeCase{"03", QColor(166, 202, 255), QColor(223, 236, 255), QColor(238, 238, 238)},
        SchemeCase{"001 ", QColor(166, 202, 255), QColor(223, 236, 255), QColor(238, 238, 238)}),
    [](const ::testing::TestParamInfo<SchemeCase> &info) {
        // Named by index because the codes can be empty or hold a space, which gtest does not
        // allow in test names.
        return "Scheme" + std::to_string(info.index);
    });

// Kinds 0 to 3 show at 36x36 the same image as the hidden source label for that kind; 4 and -1
// show no picture.
TEST_F(MensagemTest, IconFollowsTheKindAndUnknownKindsShowNone)
{
    for (int tipo : {0, 1, 2, 3, 4, -1}) {
        ScreenHarness h;
        h.Expect("frmMensagem").Inspect([&](QWidget *dlg) {
            const QPixmap shown = ScreenHarness::Find<QLabel>(dlg, "imgTpMsg")->pixmap();
            const char *sources[] = {"imgInformacao", "imgPergunta", "imgAlerta", "imgErro"};
            if (tipo >= 0 && tipo <= 3) {
                const QPixmap source = ScreenHarness::Find<QLabel>(dlg, sources[tipo])->pixmap();
                EXPECT_EQ(shown.size(), QSize(36, 36)) << tipo;
                EXPECT_EQ(shown.toImage(), source.toImage()) << tipo;
            } else {
                EXPECT_TRUE(shown.isNull()) << tipo;
            }
        }).Click("tcbOk");
        // The cast lets out-of-range kinds reach the dialog.
        Mensagem("Ícone", "", "N", "N", TTipoMsg(tipo), "", "");
        EXPECT_TRUE(h.Verify(2000));
    }
}

// A passing check creates the dialog without showing it; the next Mensagem shows the hourglass
// while up, then frees the dialog, restores the cursor and leaves its text in stMensagem_Ini.
TEST_F(MensagemTest, DialogIsReleasedOnCloseAndKeptHiddenByAGoodCheck)
{
    MensagemMetodo(TServerResult::Ok(), true, 0, "m", "p", "", "");
    ASSERT_NE(frmMensagem, nullptr);
    EXPECT_TRUE(boCriaMenu);
    EXPECT_FALSE(frmMensagem->isVisible());

    ScreenHarness h;
    TCursor during = crDefault;
    // The cursor is sampled inside Inspect, while the dialog is on screen.
    h.Expect("frmMensagem").Inspect([&](QWidget *) { during = ScreenCursor(); }).Click("tcbOk");
    Mensagem("Fim", "", "N", "N", tpInformacao, "", "");
    EXPECT_TRUE(h.Verify(2000));
    EXPECT_EQ(frmMensagem, nullptr);
    EXPECT_FALSE(boCriaMenu);
    EXPECT_EQ(during, crHourGlass);
    EXPECT_EQ(ScreenCursor(), crDefault);
    EXPECT_EQ(stMensagem_Ini, "Fim");
}

// The inner Mensagem runs while the first dialog is still modal and is matched by the second
// expectation; it answers Não, the first answers Sim, and afterwards no dialog is left.
TEST_F(MensagemTest, MessageRaisedWhileAnotherShowsGetsItsOwnDialog)
{
    ScreenHarness h;
    // Starts true, so a false can only come from the inner call.
    bool segunda = true;
    h.Expect("frmMensagem", "Primeira").Inspect([&](QWidget *dlg) {
        segunda = Mensagem("Segunda", "", "N", "S", tpAlerta, "", "");
        // The first dialog keeps its own text after the second has closed.
        EXPECT_EQ(LabelText(dlg), "Primeira");
    }).Click("tcbSim");
    h.Expect("frmMensagem", "Segunda").Click("tcbNao");
    const bool primeira = Mensagem("Primeira", "", "N", "S", tpPergunta, "", "");
    EXPECT_TRUE(h.Verify(2000));
    EXPECT_TRUE(primeira);
    EXPECT_FALSE(segunda);
    EXPECT_EQ(frmMensagem, nullptr);
}

} // namespace
