/*
 * Runs the numeric keypad that TecladoNumerico opens modally on its own stack. The entry point
 * writes the call's settings into the unit globals, the dialog's button and key handlers read them
 * and write the outcome back into stNumeroAux and boExecuta, and the entry point reads those after
 * ShowModal returns. Each digit button sends its tag as a key, so taps and typing both arrive
 * through FormKeyPress and share one path. In password mode the label shows one asterisk per digit
 * while the real digits collect in stAuxSenhaCripto.
 */
#include "common/Cli_rev00003.h"

#include "common/Cli_rev01050.h"
#include "common/Gpe00005.h"
#include "platform/Formatting.h"
#include "runtime/TouchControls.h"
#include "startup/Cli_Rev10000.h"

#include <QLabel>
#include <QPointer>

namespace Cli_rev00003 {
// Set to the stack dialog just before ShowModal and back to null right after it, so it never
// points at a destroyed keypad.
TfrmTecladoGenerico *frmTecladoGenerico = nullptr;
QString stNumeroAux;
QString stMensagemAux;
QString stAuxSenhaCripto;
int inTamanhoAux = 0;
bool boAuxSenhaCript = false;
bool boExecuta = false;
}  // namespace Cli_rev00003
using namespace Cli_rev00003;

namespace {
// Keys are 72 by 48 px; kColunas and kLinhas are the left and top edges of a 3-column, 5-row grid,
// 80 px and 52 px apart, which leaves gaps of 8 px and 4 px between keys.
constexpr int kTecla = 72;
constexpr int kAltura = 48;
constexpr int kColunas[3] = {17, 97, 177};
constexpr int kLinhas[5] = {108, 160, 212, 264, 316};

// Colours of the active scheme; the blue scheme before the main window set one.
QColor Cor(TColor cor, const QColor &padrao) { return cor ? ToQColor(cor) : padrao; }

// Builds a plain-text Tahoma label at a fixed place; plain text keeps a caption or message from
// being read as rich text.
QLabel *NovoLabel(QWidget *parent, const QString &nome, const QRect &r, int px, bool negrito)
{
    auto *l = new QLabel(parent);
    l->setObjectName(nome);
    l->setGeometry(r);
    l->setTextFormat(Qt::PlainText);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(px);
    f.setBold(negrito);
    l->setFont(f);
    return l;
}

void CorTexto(QLabel *l, const QColor &c)
{
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, c);
    l->setPalette(p);
}
} // namespace

TfrmTecladoGenerico::TfrmTecladoGenerico() : TForm(nullptr), msgPadrao(QStringLiteral("Cli_rev00003"))
{
    setObjectName(QStringLiteral("frmTecladoGenerico"));
    SetDesignSize(267, 373);
    setKeyPreview(true);

    // Colour 1 paints the border and the keys, colour 2 the panels, colour 3 the header and,
    // darkened, the digit captions.
    const QColor cor1 = Cor(inCor1, QColor(193, 218, 255));
    const QColor cor2 = Cor(inCor2, QColor(223, 236, 255));
    const QColor cor3 = Cor(inCor3, QColor(117, 172, 255));

    blsBorda = new TBlendedShape(this, QStringLiteral("blsBorda"));
    blsBorda->setGeometry(0, 0, 267, 373);
    blsBorda->SetBrushColor(cor1);
    shpCabec = new TBlendedShape(this, QStringLiteral("shpCabec"));
    shpCabec->setGeometry(6, 6, 255, 28);
    shpCabec->SetBrushColor(cor3);
    lblCabec = NovoLabel(this, QStringLiteral("lblCabec"), QRect(14, 8, 240, 24), 15, true);
    CorTexto(lblCabec, cor1);
    lblTitulo = NovoLabel(this, QStringLiteral("lblTitulo"), QRect(14, 38, 240, 18), 13, true);
    CorTexto(lblTitulo, ToQColor(clNavy));
    // Both labels start with the table-number prompt; TecladoNumerico overwrites them with its
    // caption and title.
    lblCabec->setText(QStringLiteral("Informe o número da mesa"));
    lblTitulo->setText(QStringLiteral("Informe o número da mesa"));

    panInfo = new TBlendedShape(this, QStringLiteral("panInfo"));
    panInfo->setGeometry(10, 58, 247, 42);
    panInfo->SetBrushColor(cor2);
    lblInfo = NovoLabel(this, QStringLiteral("lblInfo"), QRect(18, 60, 231, 38), 24, true);
    // Right alignment makes the entry grow leftwards, as on a calculator display.
    lblInfo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    CorTexto(lblInfo, ToQColor(clNavy));

    panTeclado = new TBlendedShape(this, QStringLiteral("panTeclado"));
    panTeclado->setGeometry(10, 104, 247, 264);
    panTeclado->SetBrushColor(cor2);

    auto botao = [&](const QString &nome, const QString &caption, int col, int lin) {
        auto *b = new TBlendedButton(this, nome);
        b->SetCaption(caption);
        b->setGeometry(kColunas[col], kLinhas[lin], kTecla, kAltura);
        b->SetBrushColor(cor1);
        QFont f = b->font();
        f.setPixelSize(20);
        b->setFont(f);
        return b;
    };
    // Lays the digits out as on a calculator: 7 to 9 on the top row, 1 to 3 on the third and 0 in
    // the middle of the fourth. For d = 8, col = 7 % 3 = 1 and lin = 2 - 7 / 3 = 0, the middle of
    // the top row.
    for (int d = 0; d <= 9; ++d) {
        const int col = d == 0 ? 1 : (d - 1) % 3;
        const int lin = d == 0 ? 3 : 2 - (d - 1) / 3;
        dxbTeclado[d] = botao(QStringLiteral("dxbTeclado%1").arg(d), QString::number(d), col, lin);
        // The tag holds the digit's character code and is sent as a key, so a tap goes through
        // FormKeyPress with the same length limit and password handling as a typed digit.
        dxbTeclado[d]->SetTag('0' + d);
        dxbTeclado[d]->SetSendTagAsKey(true);
        dxbTeclado[d]->SetFontColor(cor3.darker(160));
    }
    sbtVirgula = botao(QStringLiteral("sbtVirgula"), QStringLiteral(","), 0, 3);
    sbtPonto = botao(QStringLiteral("sbtPonto"), QStringLiteral("."), 2, 3);
    // Shares the cell of sbtPonto; TecladoNumerico shows only one of the two, the password key in
    // password mode and the point otherwise.
    sbtSenha = botao(QStringLiteral("sbtSenha"), QStringLiteral("Sen&ha"), 2, 3);
    sbtSenha->hide();

    TMessages principal(QStringLiteral("Cli_Rev10000"));
    // Button texts come from the main unit's messages first and fall back to this unit's when the
    // main unit has no text for the key.
    auto texto = [&](const char *key) {
        const QString t = principal.Msg(QString::fromLatin1(key));
        return t.isEmpty() ? msgPadrao.Msg(QString::fromLatin1(key)) : t;
    };
    sbtCorrigir = botao(QStringLiteral("sbtCorrigir"), texto("CORRIGIR"), 0, 4);
    sbtSair = botao(QStringLiteral("sbtSair"), texto("SAIR"), 1, 4);
    sbtSair->SetBrushColor(QColor(230, 60, 60));
    sbtSair->SetFontColor(Qt::white);
    sbtEnter = botao(QStringLiteral("sbtEnter"), QStringLiteral("OK"), 2, 4);
    sbtEnter->SetBrushColor(QColor(70, 180, 70));
    sbtEnter->SetFontColor(Qt::white);
    for (TBlendedButton *b : {sbtCorrigir, sbtSair, sbtEnter, sbtSenha}) {
        QFont f = b->font();
        f.setPixelSize(14);
        b->setFont(f);
    }

    // Both separator keys append the locale's decimal separator, not their own caption.
    connect(sbtVirgula, &QAbstractButton::clicked, this, &TfrmTecladoGenerico::sbtSeparadorClick);
    connect(sbtPonto, &QAbstractButton::clicked, this, &TfrmTecladoGenerico::sbtSeparadorClick);
    connect(sbtCorrigir, &QAbstractButton::clicked, this, &TfrmTecladoGenerico::sbtCorrigirClick);
    connect(sbtSair, &QAbstractButton::clicked, this, &TfrmTecladoGenerico::sbtSairClick);
    connect(sbtSenha, &QAbstractButton::clicked, this, &TfrmTecladoGenerico::sbtSenhaClick);
    connect(sbtEnter, &QAbstractButton::clicked, this, &TfrmTecladoGenerico::sbtEnterClick);
    SetRoundedRegion(40, 40);
}

TfrmTecladoGenerico::~TfrmTecladoGenerico() = default;

// Clears the display and the hidden password together so the two never disagree.
void TfrmTecladoGenerico::Limpa()
{
    lblInfo->clear();
    stAuxSenhaCripto.clear();
}

void TfrmTecladoGenerico::sbtSeparadorClick()
{
    lblInfo->setText(lblInfo->text() + FormatSettings.DecimalSeparator);
}

void TfrmTecladoGenerico::sbtCorrigirClick()
{
    // chopped needs a count no larger than the length, hence 0 for an empty entry; otherwise the
    // last character goes.
    lblInfo->setText(lblInfo->text().chopped(lblInfo->text().isEmpty() ? 0 : 1));
    // In password mode the label holds asterisks, so the hidden digits lose their last one in step
    // with it.
    if (boAuxSenhaCript && !stAuxSenhaCripto.isEmpty())
        stAuxSenhaCripto.chop(1);
}

void TfrmTecladoGenerico::sbtSairClick()
{
    // boExecuta false tells TecladoNumerico the entry was not confirmed.
    boExecuta = false;
    // Leaving never hands back a password typed so far.
    stNumeroAux = boAuxSenhaCript ? QString() : QStringLiteral("0");
    setModalResult(mrCancel);
}

void TfrmTecladoGenerico::sbtSenhaClick()
{
    if (!boAuxSenhaCript || sbtSenha->isHidden())
        return;
    // Whose password this is the keypad cannot tell: the keyboard must not
    // run the logged operator's password-age rules on it.
    const QString senha = TecladoAlfanumerico(windowTitle(), true, true);
    // The password typed there replaces any digits so far, and the label shows one asterisk per
    // character of it.
    stAuxSenhaCripto = senha;
    lblInfo->setText(QString(senha.size(), u'*'));
}

void TfrmTecladoGenerico::sbtEnterClick()
{
    // The message "X" turns off both checks, so even an empty entry is confirmed.
    if (stMensagemAux != QLatin1String("X")) {
        QString aviso;
        bool recusa = false;
        if (lblInfo->text().isEmpty()) {
            aviso = stMensagemAux;
            recusa = true;
        } else if (!boAuxSenhaCript) {
            double v = 0;
            if (!TryStrToFloat(lblInfo->text(), v)) {
                aviso = msgPadrao.Msg(QStringLiteral("VALOR_INVALIDO"));
                recusa = true;
            }
        }
        if (recusa) {
            // Mensagem is modal and runs its own event loop; the guard lets Limpa run only if the
            // keypad still exists when it returns.
            QPointer<TfrmTecladoGenerico> self(this);
            Mensagem(aviso, QString(), QStringLiteral("N"), QStringLiteral("N"), tpAlerta, QString(),
                     stIdEsquema);
            // A refused entry is wiped so the operator starts over.
            if (self)
                Limpa();
            return;
        }
    }
    boExecuta = true;
    // Password mode hands back the hidden digits, never the asterisks.
    stNumeroAux = boAuxSenhaCript ? stAuxSenhaCripto : lblInfo->text();
    setModalResult(mrOk);
}

void TfrmTecladoGenerico::FormKeyDown(int &key, Qt::KeyboardModifiers modifiers)
{
    // Alt+F4 is swallowed so the keypad is left only through Sair or Enter; setting key to 0 marks
    // each handled key as consumed.
    if (key == Qt::Key_F4 && (modifiers & Qt::AltModifier)) {
        key = 0;
    } else if (key == Qt::Key_T && (modifiers & Qt::AltModifier)) {
        // Alt+T opens the password keyboard only while its button is shown.
        key = 0;
        if (!sbtSenha->isHidden())
            sbtSenhaClick();
    } else if (key == Qt::Key_Backspace) {
        key = 0;
        sbtCorrigirClick();
    } else if (key == Qt::Key_Escape) {
        key = 0;
        sbtSairClick();
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        key = 0;
        sbtEnterClick();
    }
}

void TfrmTecladoGenerico::FormKeyPress(QChar &key)
{
    const QChar c = key;
    // The key is always cleared, so no default handling runs; this method edits lblInfo itself.
    key = QChar();
    const QString atual = lblInfo->text();
    if (c >= u'0' && c <= u'9') {
        // The length limit covers digits only: with tamanho 5, a sixth digit is dropped.
        if (atual.size() >= inTamanhoAux)
            return;
        if (boAuxSenhaCript) {
            lblInfo->setText(atual + u'*');
            stAuxSenhaCripto += c;
        } else {
            lblInfo->setText(atual + c);
        }
        return;
    }
    // With both separator keys disabled every non-digit is ignored.
    if (!sbtVirgula->isEnabled() && !sbtPonto->isEnabled())
        return;
    // Control characters (Enter, Escape, Tab) are keys, not text.
    if (c.unicode() < 32 || c.unicode() == 127)
        return;
    // Letters, Ç and ç are refused; any other printable character, such as '.', ',' or '-', stands
    // for the decimal separator.
    const bool letra = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == QChar(0xC7) ||
                       c == QChar(0xE7);
    if (letra)
        return;
    // At most one separator per entry; a second is ignored.
    if (atual.contains(FormatSettings.DecimalSeparator))
        return;
    lblInfo->setText(atual + FormatSettings.DecimalSeparator);
}

bool TecladoNumerico(QString &valor, const QString &caption, const QString &titulo,
                     const QString &mensagem, int tamanho, bool ponto, bool virgula, bool senha,
                     const QString &inicial)
{
    // All unit state is reset before the dialog exists, because the handlers read it, so nothing
    // from an earlier call carries over.
    stMensagemAux = mensagem;
    inTamanhoAux = tamanho;
    boAuxSenhaCript = senha;
    boExecuta = false;
    stNumeroAux.clear();
    stAuxSenhaCripto.clear();

    TfrmTecladoGenerico dlg;
    frmTecladoGenerico = &dlg;
    dlg.setWindowTitle(caption);
    dlg.lblCabec->setText(caption);
    dlg.lblTitulo->setText(titulo);
    // ponto and virgula only enable the keys; FormKeyPress accepts a typed separator while either
    // one is enabled.
    dlg.sbtPonto->setEnabled(ponto);
    dlg.sbtVirgula->setEnabled(virgula);
    dlg.sbtPonto->setVisible(!senha);
    dlg.sbtSenha->setVisible(senha);
    if (senha) {
        // A starting value in password mode stays hidden and is shown as asterisks.
        stAuxSenhaCripto = inicial;
        dlg.lblInfo->setText(QString(inicial.size(), u'*'));
    } else {
        dlg.lblInfo->setText(inicial);
    }
    dlg.ShowModal();
    frmTecladoGenerico = nullptr;

    // After Sair the value is already "0", or empty in password mode; any other way out leaves
    // stNumeroAux null from the reset.
    valor = stNumeroAux;
    // Only a non-password entry becomes "0"; in password mode the null string comes back.
    if (!boExecuta && valor.isNull() && !senha)
        valor = QStringLiteral("0");  // closed some other way than Sair
    return boExecuta;
}
