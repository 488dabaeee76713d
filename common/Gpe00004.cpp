/*
 * Shows touch-sized message dialogs with standard buttons, an optional extra button and an
 * optional timeout. TfrmMessageDlg builds the icon, the text and one centred button for each
 * requested kind, and each button carries its ModalResults entry as its tag. Clicks, Enter,
 * Escape, a marked letter and the timer all go through Pressiona, which ends a modal dialog with
 * that tag or closes a non-modal one. TouchMessageDlg returns the pressed button's tag,
 * TouchMessage shows a dialog that deletes itself on close, and the last two functions report
 * errors through the modal form.
 */
#include "common/Gpe00004.h"

#include "common/Gpe00005.h"
#include "platform/Exceptions.h"
#include "runtime/TouchControls.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>

// Object names of the buttons, indexed by TMsgDlgBtn; Botao finds a button again by this name, so
// this table must stay aligned with ButtonCaptions and ModalResults.
const char *const ButtonNames[kNumBotoes] = {"Yes",   "No",  "OK",      "Cancel",   "Abort", "Retry",
                                             "Ignore", "All", "NoToAll", "YesToAll", "Help"};
// Our own texts of the standard buttons; "&" marks the key that presses them.
const char *const ButtonCaptions[kNumBotoes] = {
    "&Sim", "&Não", "OK", "Cancelar", "&Abortar", "&Repetir", "&Ignorar", "&Todos",
    "Nã&o para todos", "Si&m para todos", "A&juda"};
// Tag, and modal result, of each button at the same index as its name and caption.
const int ModalResults[kNumBotoes] = {6, 7, 1, 2, 3, 4, 5, 8, 9, 10, 0};

namespace {
constexpr int kLarguraBotao = 120;
constexpr int kAlturaBotao = 60;
constexpr int kEspaco = 10;
constexpr int kTopoBotoes = 150;

// Draws the icon for a type from 0 to 3 as a filled circle with a letter; the index must stay
// within the four table entries.
QPixmap IconeDoTipo(int tipo)
{
    QPixmap pix(36, 36);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    static const QColor cores[4] = {QColor(250, 200, 30), QColor(210, 30, 30), QColor(30, 90, 200),
                                    QColor(40, 150, 60)};
    static const char *letras[4] = {"!", "X", "i", "?"};
    p.setBrush(cores[tipo]);
    p.setPen(QPen(cores[tipo].darker(150), 1.5));
    p.drawEllipse(QRectF(2, 2, 32, 32));
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(22);
    f.setBold(true);
    p.setFont(f);
    p.setPen(tipo == 0 ? Qt::black : Qt::white);
    p.drawText(QRectF(0, 0, 36, 36), Qt::AlignCenter, QString::fromLatin1(letras[tipo]));
    return pix;
}

bool Tem(const TMsgDlgButtons &botoes, TMsgDlgBtn b) { return botoes.contains(b); }
} // namespace

TfrmMessageDlg::TfrmMessageDlg(const QString &mensagem, TMsgDlgType tipo, const TMsgDlgButtons &botoes,
                               int segundos, const QString &extra, bool modal)
    : TForm(nullptr), m_modal(modal)
{
    setObjectName(QStringLiteral("frmMessageDlg"));
    SetDesignSize(639, 233);
    setKeyPreview(true);

    imgBackGround = new QLabel(this);
    imgBackGround->setObjectName(QStringLiteral("imgBackGround"));
    imgBackGround->setGeometry(0, 0, 639, 233);
    imgBackGround->setAutoFillBackground(true);
    QPalette fundo = imgBackGround->palette();
    fundo.setColor(QPalette::Window, QColor(223, 236, 255));
    imgBackGround->setPalette(fundo);

    bvlMessage = new QFrame(this);
    bvlMessage->setObjectName(QStringLiteral("bvlMessage"));
    bvlMessage->setFrameStyle(QFrame::Box | QFrame::Raised);
    bvlMessage->setGeometry(2, 2, 635, 140);

    for (int i = 0; i < 4; ++i) {
        imgMessage[i] = new QLabel(this);
        imgMessage[i]->setObjectName(QStringLiteral("imgMessage%1").arg(i));
        imgMessage[i]->setGeometry(8, 12, 36, 36);
        imgMessage[i]->setPixmap(IconeDoTipo(i));
        // All four icons sit at the same spot and only the one matching the type is shown.
        imgMessage[i]->setVisible(int(tipo) == i);
    }

    lblMessage = new QLabel(this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setGeometry(47, 11, 570, 134);
    lblMessage->setWordWrap(true);
    lblMessage->setTextFormat(Qt::PlainText);
    lblMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont fonte(QStringLiteral("Times New Roman"));
    fonte.setPixelSize(21);
    lblMessage->setFont(fonte);
    QPalette pal = lblMessage->palette();
    pal.setColor(QPalette::WindowText, ToQColor(clNavy));
    lblMessage->setPalette(pal);

    // A one-line message stands on the second line.
    QString texto = mensagem;
    // "Falha" becomes "\nFalha" and moves down one line; text that already has a line break is
    // left alone.
    if (!texto.contains(u'\r') && !texto.contains(u'\n'))
        texto.prepend(QStringLiteral("\n"));
    // CRLF is folded first, so it becomes one line break instead of two.
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    texto.replace(u'\r', u'\n');
    lblMessage->setText(texto);

    // The client area shrinks by 20 (30 without waiting); the label and
    // bevel follow it.
    const int cliente = width() - (modal ? 20 : 30);
    setFixedWidth(cliente);
    lblMessage->resize(cliente - (modal ? 54 : 100), lblMessage->height());
    bvlMessage->resize(cliente - 4, bvlMessage->height());
    imgBackGround->resize(cliente, height());

    // Enter presses OK, else Yes, else Retry; Escape presses Cancel, else No, else OK. With only
    // Yes and No, Enter gives Yes and Escape gives No.
    m_padrao = Tem(botoes, mbOK) ? mbOK : Tem(botoes, mbYes) ? mbYes : mbRetry;
    m_cancela = Tem(botoes, mbCancel) ? mbCancel : Tem(botoes, mbNo) ? mbNo : mbOK;

    const int n = [&] {
        int c = 0;
        for (int i = 0; i < kNumBotoes; ++i)
            c += Tem(botoes, TMsgDlgBtn(i)) ? 1 : 0;
        return c + (extra.isEmpty() ? 0 : 1);
    }();
    const int total = n * kLarguraBotao + (n - 1) * kEspaco;
    // Centres the row: two buttons take 2 * 120 + 10 = 250, so the first starts at (cliente - 250)
    // / 2.
    int left = (cliente - total) / 2;
    auto cria = [&](const QString &nome, const QString &caption, int tag) {
        auto *b = new TTouchButton(this, nome, caption, QRect(left, kTopoBotoes, kLarguraBotao, kAlturaBotao));
        b->setFont(lblMessage->font());
        b->SetTag(tag);
        b->SetBrushColor(QColor(166, 202, 255));
        connect(b, &QAbstractButton::clicked, this, [this, b] { Pressiona(b); });
        m_botoes << b;
        left += kLarguraBotao + kEspaco;
        return b;
    };
    for (int i = 0; i < kNumBotoes; ++i) {
        if (!Tem(botoes, TMsgDlgBtn(i)))
            continue;
        TTouchButton *b = cria(QString::fromLatin1(ButtonNames[i]), QString::fromUtf8(ButtonCaptions[i]),
                               ModalResults[i]);
        // The default button's text is purple to show which button Enter presses.
        if (i == m_padrao)
            b->SetFontColor(ToQColor(clPurple));
    }
    if (!extra.isEmpty())
        cria(QStringLiteral("btnExtra"), extra, mrExtra);

    timDefault = new QTimer(this);
    timDefault->setObjectName(QStringLiteral("timDefault"));
    timDefault->setSingleShot(true);
    connect(timDefault, &QTimer::timeout, this, &TfrmMessageDlg::TempoEsgotado);
    // Zero or negative seconds leaves the timer stopped, so the dialog waits for a press.
    if (segundos > 0)
        timDefault->start(segundos * 1000);
    SetRoundedRegion(0, 0);
}

TfrmMessageDlg::~TfrmMessageDlg() = default;

TTouchButton *TfrmMessageDlg::Botao(int numero) const
{
    if (numero < 0 || numero >= kNumBotoes)
        return nullptr;
    // Only standard buttons can be found here; the extra button's name is not in ButtonNames.
    return findChild<TTouchButton *>(QString::fromLatin1(ButtonNames[numero]));
}

void TfrmMessageDlg::Pressiona(TTouchButton *botao)
{
    // A modal dialog ends with the button's tag as its result; a non-modal one has no result and
    // just closes.
    if (m_modal)
        setModalResult(botao->Tag());
    else
        close();
}

void TfrmMessageDlg::TempoEsgotado()
{
    timDefault->stop();
    // If the default kind was not among the buttons, the dialog simply closes when time runs out.
    if (TTouchButton *b = Botao(m_padrao))
        Pressiona(b);
    else
        close();
}

void TfrmMessageDlg::FormKeyDown(int &key, Qt::KeyboardModifiers)
{
    TTouchButton *b = nullptr;
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        b = Botao(m_padrao);
    else if (key == Qt::Key_Escape)
        b = Botao(m_cancela);
    else
        return;
    // The key is consumed even when the chosen button does not exist.
    key = 0;
    if (b)
        Pressiona(b);
}

void TfrmMessageDlg::FormKeyPress(QChar &key)
{
    if (!key.isLetterOrNumber())
        return;
    const QChar typed = key;
    QPointer<TfrmMessageDlg> self(this);
    // The guard stops the loop once a press has destroyed the dialog.
    for (TTouchButton *b : std::as_const(m_botoes)) {
        if (!self)
            return;
        const QString c = b->Caption();
        const int amp = c.indexOf(u'&');
        // The match is exact, case included: "&Sim" answers to S but not to s.
        if (amp >= 0 && amp + 1 < c.size() && c.at(amp + 1) == typed)
            Pressiona(b);
    }
}

int TouchMessageDlg(const QString &mensagem, TMsgDlgType tipo, const TMsgDlgButtons &botoes,
                    int ajuda, int segundos, const QString &extra)
{
    TfrmMessageDlg dlg(mensagem, tipo, botoes, segundos, extra, true);
    return dlg.ShowModal();
}

TfrmMessageDlg *TouchMessage(const QString &mensagem, TMsgDlgType tipo, const TMsgDlgButtons &botoes,
                             int ajuda, int segundos, const QString &extra)
{
    auto *dlg = new TfrmMessageDlg(mensagem, tipo, botoes, segundos, extra, false);
    // The dialog deletes itself when closed, so the returned pointer must not be used after that.
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->show();
    return dlg;
}

TServerResult TouchCheckResultServ(const TServerResult &resultado, bool mostraErro, int tamanho)
{
    const TServerResult copia = resultado;
    QString texto;
    // The result comes back unchanged when errors are not to be shown or TextoErroResultado gives
    // no error text.
    if (!mostraErro || !TextoErroResultado(copia, tamanho, texto))
        return copia;
    TouchMessageDlg(texto, mtError, {mbOK}, 0, 0, QString());
    Abort();
}

bool TouchMensErro(const QString &mensagem, bool abortar)
{
    TouchMessageDlg(mensagem, mtError, {mbOK}, 0, 0, QString());
    if (abortar)
        Abort();
    return true;
}
