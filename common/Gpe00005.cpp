/*
 * Builds and shows the system's message dialog, and checks server results with it. Mensagem copies
 * the texts of a call into the unit globals and picks a dialog: the shared frmMensagem, or a
 * private one when the shared dialog is already on screen. It then paints the scheme, sets the
 * extra button and icon, runs Prepara and shows the dialog modally. FormActivate fills the label
 * and chooses the buttons from the members Prepara copied, and the button handlers set m_resposta
 * and the modal result that Mensagem returns. MensagemMetodo shows a server error, with program,
 * method, parameters and time as details, and then ends the calling handler with Abort.
 */
#include "common/Gpe00005.h"

#include "platform/Application.h"
#include "platform/Exceptions.h"
#include "platform/Formatting.h"
#include "runtime/Consiste.h"
#include "runtime/Tec_msg.h"
#include "runtime/TouchControls.h"
#include "runtime/Trad_utl.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTextEdit>

// The shared dialog. Mensagem deletes it and sets it back to null after each use, and
// MensagemMetodo or the next Mensagem builds a new one.
TfrmMensagem *frmMensagem = nullptr;
// True while frmMensagem holds a dialog built here that can be reused; false makes the next caller
// delete it and build a fresh one.
bool boCriaMenu = false;
// Answer of the latest Mensagem; it is set to true at the start of each call.
bool boSim = true;
// Texts and flags of the latest call; they stay here only until Prepara copies them into the
// dialog.
QString stMensagem_Ini;
QString stDetalhes_Ini;
QString stMostraDet_Ini;
QString stMostraSim_Ini;
QString stExtra_Ini;

namespace {
// The details toggle compares the form height with kAlturaFechada exactly. The text box starts at
// y 232 and is 115 high, so the taller height of 348 is needed to show all of it.
constexpr int kAlturaFechada = 234;
constexpr int kAlturaDetalhes = 348;
// Text from this marker on stays out of the label and goes to the details box instead.
const QString kMarcaErro = QStringLiteral("Erro:");

// Labels and text boxes break lines on "\n"; messages arrive with "\r".
QString ParaTela(QString text)
{
    // "\r\n" is replaced first, so it gives one break. Replacing '\r' first would turn "a\r\nb"
    // into "a\n\nb".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

// Draws a 36x36 icon on a transparent background: a triangle for tpAlerta, a circle otherwise,
// with a centred letter. Any type other than the three named cases, tpErro included, gets the
// default drawing.
QPixmap Icone(int tipo)
{
    QPixmap pix(36, 36);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(24);
    f.setBold(true);
    p.setFont(f);
    const QRectF r(2, 2, 32, 32);
    QString letra;
    switch (tipo) {
    case tpInformacao:
        p.setBrush(QColor(30, 90, 200));
        p.setPen(QPen(QColor(0, 0, 128), 1.5));
        p.drawEllipse(r);
        letra = QStringLiteral("i");
        break;
    case tpPergunta:
        p.setBrush(QColor(40, 150, 60));
        p.setPen(QPen(QColor(0, 80, 0), 1.5));
        p.drawEllipse(r);
        letra = QStringLiteral("?");
        break;
    case tpAlerta: {
        p.setBrush(QColor(250, 200, 30));
        p.setPen(QPen(QColor(120, 90, 0), 1.5));
        const QPointF tri[3] = {QPointF(18, 2), QPointF(34, 33), QPointF(2, 33)};
        p.drawPolygon(tri, 3);
        letra = QStringLiteral("!");
        break;
    }
    default:
        p.setBrush(QColor(210, 30, 30));
        p.setPen(QPen(QColor(110, 0, 0), 1.5));
        p.drawEllipse(r);
        letra = QStringLiteral("X");
        break;
    }
    p.setPen(tipo == tpAlerta ? Qt::black : Qt::white);
    // The letter sits 6 px lower in the triangle so that it fits the wider base.
    p.drawText(QRectF(0, tipo == tpAlerta ? 6 : 1, 36, 32), Qt::AlignCenter, letra);
    return pix;
}

// Hidden label at 13,13. A negative tipo leaves it without a pixmap, and the typed ones only serve
// MostraIcone as pixmap sources.
QLabel *NovaImagem(QWidget *parent, const QString &name, int tipo)
{
    auto *img = new QLabel(parent);
    img->setObjectName(name);
    img->setGeometry(13, 13, 36, 36);
    if (tipo >= 0)
        img->setPixmap(Icone(tipo));
    img->hide();
    return img;
}

// Every button is 130x50 on the row at y 166. tcbExtra and tcbDetalhes share left 494, so they
// occupy the same spot.
TTouchButton *NovoBotao(QWidget *parent, const QString &name, const QString &caption, int left)
{
    return new TTouchButton(parent, name, caption, QRect(left, 166, 130, 50));
}

TfrmMensagem *CriaDialogo()
{
    // Created at the application level, like every dialog of the system.
    return new TfrmMensagem(nullptr);
}
} // namespace

TfrmMensagem::TfrmMensagem(QWidget *parent)
    : TForm(parent), msgPadrao(QStringLiteral("Gpe00005"))
{
    setObjectName(QStringLiteral("frmMensagem"));
    SetDesignSize(639, 256);
    setKeyPreview(true);

    blsFundo = new TBlendedShape(this, QStringLiteral("blsFundo"));
    // The background covers the whole form; resizeEvent keeps it that way when the height changes.
    blsFundo->setGeometry(0, 0, width(), height());
    blsBorda = new TBlendedShape(this, QStringLiteral("blsBorda"));
    blsBorda->setGeometry(9, 8, 623, 215);

    lblMessage = new QLabel(this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setGeometry(52, 45, 571, 117);
    lblMessage->setWordWrap(true);
    lblMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblMessage->setTextFormat(Qt::PlainText);
    lblMessage->setAttribute(Qt::WA_TranslucentBackground);
    QFont fonte(QStringLiteral("Tahoma"));
    fonte.setPixelSize(19);
    lblMessage->setFont(fonte);
    QPalette pal = lblMessage->palette();
    pal.setColor(QPalette::WindowText, ToQColor(clNavy));
    lblMessage->setPalette(pal);

    // imgTpMsg is the only icon ever shown; MostraIcone copies one of the hidden pixmaps into it.
    imgTpMsg = NovaImagem(this, QStringLiteral("imgTpMsg"), -1);
    imgTpMsg->show();
    imgInformacao = NovaImagem(this, QStringLiteral("imgInformacao"), tpInformacao);
    imgPergunta = NovaImagem(this, QStringLiteral("imgPergunta"), tpPergunta);
    imgAlerta = NovaImagem(this, QStringLiteral("imgAlerta"), tpAlerta);
    imgErro = NovaImagem(this, QStringLiteral("imgErro"), tpErro);

    tcbSim = NovoBotao(this, QStringLiteral("tcbSim"), QStringLiteral("&Sim"), 163);
    tcbOk = NovoBotao(this, QStringLiteral("tcbOk"), QStringLiteral("&Ok"), 237);
    tcbNao = NovoBotao(this, QStringLiteral("tcbNao"), QStringLiteral("&Não"), 330);
    tcbDetalhes = NovoBotao(this, QStringLiteral("tcbDetalhes"), QStringLiteral("&Detalhes"), 494);
    // The extra button stays hidden and disabled until MostraExtra receives a non-empty caption.
    tcbExtra = NovoBotao(this, QStringLiteral("tcbExtra"), QString(), 494);
    tcbExtra->setEnabled(false);
    tcbExtra->hide();
    tcbSim->hide();
    tcbNao->hide();
    tcbDetalhes->hide();

    // The details box sits below the button row and is revealed only when tcbDetalhesClick raises
    // the height.
    redDetalhes = new QTextEdit(this);
    redDetalhes->setObjectName(QStringLiteral("redDetalhes"));
    redDetalhes->setGeometry(0, 232, 638, 115);
    redDetalhes->setReadOnly(true);
    redDetalhes->setAcceptRichText(false);
    redDetalhes->setFocusPolicy(Qt::NoFocus);
    QFont fonteDet(QStringLiteral("Tahoma"));
    fonteDet.setPixelSize(13);
    fonteDet.setBold(true);
    redDetalhes->setFont(fonteDet);
    redDetalhes->setTextColor(ToQColor(clNavy));

    connect(tcbOk, &QAbstractButton::clicked, this, &TfrmMensagem::tcbOkClick);
    connect(tcbSim, &QAbstractButton::clicked, this, &TfrmMensagem::tcbSimClick);
    connect(tcbNao, &QAbstractButton::clicked, this, &TfrmMensagem::tcbNaoClick);
    connect(tcbExtra, &QAbstractButton::clicked, this, &TfrmMensagem::tcbExtraClick);
    connect(tcbDetalhes, &QAbstractButton::clicked, this, &TfrmMensagem::tcbDetalhesClick);

    Trad(this);
    SetRoundedRegion(40, 40);
    // Loads the default scheme into the colour members, so FormActivate has colours to repaint
    // with even if Pinta is never called.
    CoresDoEsquema(QString(), m_corA, m_corB, m_corC);
}

TfrmMensagem::~TfrmMensagem() = default;

// Texts are looked up in the "Gpe00005" message set.
QString TfrmMensagem::Msg(const QString &key) const
{
    return msgPadrao.Msg(key);
}

// Any code other than "001" to "005", the empty one included, gets the last set of colours.
void TfrmMensagem::CoresDoEsquema(const QString &esquema, QColor &a, QColor &b, QColor &c)
{
    if (esquema == QLatin1String("001")) {
        a = QColor(255, 203, 151), b = QColor(255, 231, 206), c = QColor(238, 238, 238);
    } else if (esquema == QLatin1String("002")) {
        a = QColor(194, 196, 197), b = QColor(224, 224, 224), c = QColor(238, 238, 238);
    } else if (esquema == QLatin1String("003")) {
        a = QColor(176, 176, 217), b = QColor(196, 196, 223), c = QColor(83, 83, 166);
    } else if (esquema == QLatin1String("004")) {
        a = QColor(198, 231, 192), b = QColor(236, 247, 234), c = QColor(238, 238, 238);
    } else if (esquema == QLatin1String("005")) {
        a = QColor(216, 250, 192), b = QColor(255, 255, 255), c = QColor(142, 240, 70);
    } else {
        a = QColor(166, 202, 255), b = QColor(223, 236, 255), c = QColor(238, 238, 238);
    }
}

void TfrmMensagem::Pinta(const QColor &a, const QColor &b, const QColor &c)
{
    // The colours are stored because FormActivate repaints with them on every activation.
    m_corA = a, m_corB = b, m_corC = c;
    blsFundo->SetBrushColor(a);
    blsBorda->SetBrushColor(b);
    for (TTouchButton *bt : {tcbSim, tcbOk, tcbNao, tcbExtra, tcbDetalhes})
        bt->SetBrushColor(a);
    tcbExtra->SetAccentColor(c);
    tcbDetalhes->SetAccentColor(c);
    QPalette pal = redDetalhes->palette();
    pal.setColor(QPalette::Base, b);
    redDetalhes->setPalette(pal);
}

void TfrmMensagem::MostraIcone(int tipo)
{
    const QLabel *fonte = nullptr;
    switch (tipo) {
    case tpInformacao: fonte = imgInformacao; break;
    case tpPergunta: fonte = imgPergunta; break;
    case tpAlerta: fonte = imgAlerta; break;
    case tpErro: fonte = imgErro; break;
    default: break;
    }
    // An unknown type clears the icon, so no pixmap from an earlier call stays on screen.
    if (fonte)
        imgTpMsg->setPixmap(fonte->pixmap());
    else
        imgTpMsg->clear();
}

void TfrmMensagem::MostraExtra(const QString &caption)
{
    // An empty caption hides and disables the button, so a key or click cannot reach it.
    const bool mostra = !caption.isEmpty();
    tcbExtra->setText(caption);
    tcbExtra->setEnabled(mostra);
    tcbExtra->setVisible(mostra);
}

void TfrmMensagem::Prepara()
{
    // Kept per dialog, so that a message shown over this one cannot change it.
    m_mensagem = stMensagem_Ini;
    m_detalhes = stDetalhes_Ini;
    m_mostraDet = stMostraDet_Ini;
    m_mostraSim = stMostraSim_Ini;
    // With no button pressed (for example, the window is closed), the answer stays true.
    m_resposta = true;
}

// Runs on each showing. It collapses the details and shows only the text before "Erro:":
// "Falha\rErro: x" puts "Falha\n" in the label. mostraSim "S" shows Sim and Não; any other value
// shows Ok.
void TfrmMensagem::FormActivate()
{
    Trad(this);
    SetHeight(kAlturaFechada);
    const int pos = m_mensagem.indexOf(kMarcaErro);
    lblMessage->setText(ParaTela(pos >= 0 ? m_mensagem.left(pos) : m_mensagem));
    const bool simNao = m_mostraSim == QLatin1String("S");
    tcbOk->setVisible(!simNao);
    tcbDetalhes->setVisible(m_mostraDet == QLatin1String("S"));
    tcbSim->setVisible(simNao);
    tcbNao->setVisible(simNao);
    Pinta(m_corA, m_corB, m_corC);
}

void TfrmMensagem::resizeEvent(QResizeEvent *event)
{
    TForm::resizeEvent(event);
    blsFundo->setGeometry(0, 0, width(), height());
}

void TfrmMensagem::FormKeyDown(int &key, Qt::KeyboardModifiers)
{
    // A handler sets the modal result, which can close and free the dialog; the guard stops tcbSim
    // from being touched afterwards.
    QPointer<TfrmMensagem> self(this);
    switch (key) {
    // Enter presses whichever of Ok or Sim is visible.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!tcbOk->isHidden())
            tcbOkClick();
        if (self && !tcbSim->isHidden())
            tcbSimClick();
        break;
    // Left and Right answer Sim and Não, and only in yes/no mode.
    case Qt::Key_Left:
        if (!tcbSim->isHidden())
            tcbSimClick();
        break;
    case Qt::Key_Right:
        if (!tcbNao->isHidden())
            tcbNaoClick();
        break;
    default:
        break;
    }
}

void TfrmMensagem::tcbOkClick()
{
    setModalResult(mrOk);
}

void TfrmMensagem::tcbSimClick()
{
    m_resposta = true;
    setModalResult(mrYes);
}

void TfrmMensagem::tcbNaoClick()
{
    m_resposta = false;
    setModalResult(mrNo);
}

void TfrmMensagem::tcbExtraClick()
{
    // The extra button answers false, like Não, but with mrAbort as the modal result.
    m_resposta = false;
    setModalResult(mrAbort);
}

void TfrmMensagem::tcbDetalhesClick()
{
    // Expands only from exactly the closed height; from any other height it collapses.
    if (height() == kAlturaFechada) {
        SetHeight(kAlturaDetalhes);
        const int pos = m_mensagem.indexOf(kMarcaErro);
        // "Erro:" and the character after it (normally a blank) are skipped.
        redDetalhes->setPlainText(
            ParaTela(pos >= 0 ? m_mensagem.mid(pos + kMarcaErro.size() + 1) : m_detalhes));
        // The taller form gets smaller rounded corners, and collapsing restores 40.
        SetRoundedRegion(20, 20);
    } else {
        SetHeight(kAlturaFechada);
        redDetalhes->clear();
        SetRoundedRegion(40, 40);
    }
}

void TfrmMensagem::FormClose()
{
    // Only the shared dialog clears the flag; closing a private dialog leaves the shared state
    // alone.
    if (this == frmMensagem)
        boCriaMenu = false;
}

bool Mensagem(const QString &mensagem, const QString &detalhes, const QString &mostraDet,
              const QString &mostraSim, TTipoMsg tipo, const QString &extra,
              const QString &esquema)
{
    // The hourglass stays on until the answer is known and is reset before returning.
    SetScreenCursor(crHourGlass);
    stMensagem_Ini = mensagem;
    stMostraDet_Ini = mostraDet;
    stMostraSim_Ini = mostraSim;
    stDetalhes_Ini = detalhes;
    stExtra_Ini = extra;
    boSim = true;

    // A message raised while another is on screen (a timer, an error in a
    // handler behind it) gets a dialog of its own: reusing and then freeing
    // the one being shown would pull it from under its own modal loop.
    std::unique_ptr<TfrmMensagem> proprio;
    TfrmMensagem *dlg;
    if (frmMensagem && frmMensagem->isVisible()) {
        proprio.reset(CriaDialogo());
        dlg = proprio.get();
    } else {
        // A cleared flag or a missing dialog means any leftover instance is deleted and rebuilt.
        if (!boCriaMenu || !frmMensagem) {
            delete frmMensagem;
            frmMensagem = CriaDialogo();
            boCriaMenu = true;
        }
        dlg = frmMensagem;
    }

    QColor a, b, c;
    // The order matters: FormActivate reads the members that Prepara sets, so Prepara must come
    // after the globals are written and before ShowModal.
    TfrmMensagem::CoresDoEsquema(esquema, a, b, c);
    dlg->Pinta(a, b, c);
    dlg->MostraExtra(extra);
    dlg->MostraIcone(tipo);
    dlg->Prepara();

    // The dialog can be destroyed during its own modal loop; in that case the answer is true.
    QPointer<TfrmMensagem> guarda(dlg);
    dlg->ShowModal();
    const bool resposta = guarda ? guarda->Resposta() : true;
    if (!proprio && guarda && dlg == frmMensagem) {
        // Closing releases the dialog; the next call builds a fresh one.
        frmMensagem = nullptr;
        boCriaMenu = false;
        delete guarda.data();
    }
    // The private dialog, if there was one, is freed by proprio when the function returns.
    boSim = resposta;
    SetScreenCursor(crDefault);
    return resposta;
}

// Worked case with tamanho 8: the value "12345678" gives false, while "ERRO X" gives true with
// that text. An error result always gives its text.
bool TextoErroResultado(const TServerResult &resultado, int tamanho, QString &texto)
{
    // The error tag decides; a text value only counts when it has the
    // expected length (or is empty), as a value of fixed length must.
    texto.clear();
    if (resultado.IsError()) {
        texto = resultado.ErrorText();
        return true;
    }
    // A result that is not a value, or a value that is not text, never has anything to show.
    if (!resultado.IsValue() || resultado.AsValue().typeId() != QMetaType::QString)
        return false;
    texto = resultado.AsValue().toString();
    return texto.length() != tamanho && !EmptyString(texto);
}

TServerResult MensagemMetodo(const TServerResult &resultado, bool mostraErro, int tamanho,
                             const QString &metodo, const QString &programa,
                             const QString &parametros, const QString &esquema)
{
    // The copy is what comes back unchanged whenever nothing is shown.
    const TServerResult copia = resultado;
    // The shared dialog is built here so that its Msg texts can be read. Mensagem then reuses it
    // unless it is already visible.
    if (!boCriaMenu || !frmMensagem) {
        delete frmMensagem;
        frmMensagem = CriaDialogo();
        boCriaMenu = true;
    }
    QString texto;
    // With mostraErro false, even an error result passes through untouched.
    if (!mostraErro || !TextoErroResultado(copia, tamanho, texto))
        return copia;

    const QString cr = QStringLiteral("\r");
    // Lines are joined with "\r", which ParaTela turns into breaks for display.
    const QString mensagem = frmMensagem->Msg(QStringLiteral("Erro")) + cr + texto;
    const QString detalhes =
        frmMensagem->Msg(QStringLiteral("Programa")) + u' ' + programa + cr +
        frmMensagem->Msg(QStringLiteral("Metodo")) + u' ' + metodo + cr +
        frmMensagem->Msg(QStringLiteral("Parametros")) + u' ' + parametros + cr +
        frmMensagem->Msg(QStringLiteral("Data")) + u' ' + DateTimeToStr(QDateTime::currentDateTime());
    // "S" and "N" give the Details button with Ok. No "Erro:" marker is in this text, so the
    // details box shows the program, method, parameters and time.
    Mensagem(mensagem, detalhes, QStringLiteral("S"), QStringLiteral("N"), tpErro, QString(), esquema);
    // Ends the calling handler silently once the operator has closed the message.
    Abort();
}
