/*
 * Runs a modal text editor. EditaTexto stores the title, the original text and three colours in
 * the unit state, builds the form on its own stack and waits on ShowModal. The constructor reads
 * those colours, so they must be set before it runs. FormActivate copies the text and title into
 * the labels. On-screen and physical keys append to lblTexto through m_caixa, and Enter or Sair
 * writes stRetorno and ends the modal loop.
 */
#include "common/Cli_rev00440.h"

#include "common/TecladoTouch.h"
#include "platform/Application.h"
#include "runtime/TouchControls.h"

#include <QLabel>

namespace Cli_rev00440 {
TfrmEdiTexto *frmEdiTexto = nullptr;
bool boCriado = false;
QString stTitulo;
QString stTxtOriginal;
QString stRetorno;
TColor inCor440_1 = 0, inCor440_2 = 0, inCor440_3 = 0;
}  // namespace Cli_rev00440
using namespace Cli_rev00440;

namespace {
// Accepts what TecladoTouch::Aceita accepts, plus space, comma, period and slash; any other typed
// character is dropped.
bool Aceito(QChar c)
{
    return TecladoTouch::Aceita(c, QStringLiteral(" ,./"));
}

// Builds a bold 16-pixel Tahoma label in plain-text format, so markup in typed text is shown
// literally instead of being rendered.
QLabel *Label(QWidget *parent, const QString &nome, const QRect &r, const QColor &cor)
{
    auto *l = new QLabel(parent);
    l->setObjectName(nome);
    l->setGeometry(r);
    l->setTextFormat(Qt::PlainText);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(16);
    f.setBold(true);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, cor);
    l->setPalette(p);
    return l;
}
} // namespace

TfrmEdiTexto::TfrmEdiTexto() : TForm(nullptr)
{
    setObjectName(QStringLiteral("frmEdiTexto"));
    SetDesignSize(717, 459);
    setKeyPreview(true);
    setWindowTitle(QCoreApplication::applicationName());
    const QColor cor1 = ToQColor(inCor440_1), cor2 = ToQColor(inCor440_2), cor3 = ToQColor(inCor440_3);

    blsFundo = new TBlendedShape(this, QStringLiteral("blsFundo"));
    blsFundo->setGeometry(0, 0, 717, 459);
    blsFundo->SetBrushColor(cor1);
    panTitulo = new TBlendedShape(this, QStringLiteral("panTitulo"));
    panTitulo->setGeometry(8, 6, 701, 32);
    panTitulo->SetBrushColor(cor3);
    lblTitulo = Label(this, QStringLiteral("lblTitulo"), QRect(14, 8, 689, 28), cor1);
    lblTitulo->setAlignment(Qt::AlignCenter);
    lblTitulo->setText(QStringLiteral("Editor de texto"));
    panTexto = new TBlendedShape(this, QStringLiteral("panTexto"));
    panTexto->setGeometry(8, 42, 701, 136);
    panTexto->SetBrushColor(cor2);
    // The text itself is always navy, whatever colours the caller passed.
    lblTexto = Label(this, QStringLiteral("lblTexto"), QRect(14, 46, 688, 128), ToQColor(clNavy));
    lblTexto->setWordWrap(true);
    lblTexto->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    panTeclado = new TBlendedShape(this, QStringLiteral("panTeclado"));
    panTeclado->setGeometry(8, 182, 701, 271);
    panTeclado->SetBrushColor(cor2);

    using namespace TecladoTouch;
    QList<QList<TTecla>> linhas;
    linhas << (LinhaDigitos() << Funcao(QStringLiteral("sbtBackSpace"), QStringLiteral("<--"), 1));
    linhas << LinhaQ();
    linhas << (QList<TTecla>{Funcao(QStringLiteral("sbtCapsLock"), QStringLiteral("Caps"), 1)} << LinhaA());
    linhas << (QList<TTecla>{Funcao(QStringLiteral("sbtShift"), QStringLiteral("Shift"), 1)} << LinhaZ()
               << Char(u',') << Char(u'.') << Char(u'/'));
    linhas << QList<TTecla>{Funcao(QStringLiteral("sbtSair"), QStringLiteral("Sair"), 2),
                            Funcao(QStringLiteral("sbtLimpar"), QStringLiteral("Limpar"), 2), Char(u' ', 5),
                            Funcao(QStringLiteral("sbtEnter"), QStringLiteral("Enter"), 2)};
    MontaLinhas(this, linhas, 16, 188, 58, 49, 4, cor1);

    LigaTeclas(this, Acoes());
    LigaCedilha(this);
    m_caixa.Mostra();
    SetRoundedRegion(40, 40);
}

TfrmEdiTexto::~TfrmEdiTexto() = default;

TecladoTouch::TAcoesTeclas TfrmEdiTexto::Acoes()
{
    return {[this] { ShiftClick(); }, [this] { CapsLockClick(); }, [this] { BackSpaceClick(); },
            [this] { LimparClick(); }, [this] { SairClick(); }, [this] { EnterClick(); }};
}

void TfrmEdiTexto::FormActivate()
{
    // Runs on activation, so the original text replaces whatever the label held; an empty title
    // keeps the constructor's default caption.
    lblTexto->setText(stTxtOriginal);
    if (!stTitulo.isEmpty())
        lblTitulo->setText(stTitulo);
}

void TfrmEdiTexto::ShiftClick()
{
    m_caixa.AlternaShift();
}

void TfrmEdiTexto::CapsLockClick()
{
    m_caixa.AlternaCapsLock();
}

void TfrmEdiTexto::BackSpaceClick()
{
    // chopped(n) needs n no greater than the length, so an empty label chops zero instead of one.
    lblTexto->setText(lblTexto->text().chopped(lblTexto->text().isEmpty() ? 0 : 1));
}

void TfrmEdiTexto::LimparClick()
{
    lblTexto->clear();
}

void TfrmEdiTexto::SairClick()
{
    // Leaving gives back the caller's text and discards the edits.
    stRetorno = stTxtOriginal;
    setModalResult(mrCancel);
}

void TfrmEdiTexto::EnterClick()
{
    stRetorno = lblTexto->text();
    setModalResult(mrOk);
}

void TfrmEdiTexto::FormClose()
{
    // Marks the dialog as closed; EditaTexto also clears the flag after ShowModal returns.
    boCriado = false;
}

void TfrmEdiTexto::FormKeyDown(int &key, Qt::KeyboardModifiers modifiers)
{
    TecladoTouch::TAcoesTeclas acoes = Acoes();
    // The physical Shift only switches Shift on, captions unchanged.
    acoes.Shift = [this] { m_caixa.SetShift(true); };
    TecladoTouch::TeclaDeFuncao(key, modifiers, acoes);
}

void TfrmEdiTexto::FormKeyPress(QChar &key)
{
    QChar c = key;
    // The key is cleared so the form does no further handling of it, whether it is accepted or
    // not.
    key = QChar();
    if (!Aceito(c))
        return;
    // Appends the character that m_caixa.Digita returns for c, so Shift and Caps Lock apply; no
    // length limit applies here.
    lblTexto->setText(lblTexto->text() + m_caixa.Digita(c));
}

QString EditaTexto(const QString &titulo, const QString &texto, TColor cor1, TColor cor2, TColor cor3)
{
    stTitulo = titulo;
    stTxtOriginal = texto;
    // Preset to the original, so a close that runs neither Enter nor Sair still returns the
    // caller's text.
    stRetorno = texto;
    inCor440_1 = cor1;
    inCor440_2 = cor2;
    inCor440_3 = cor3;
    SetScreenCursor(crHourGlass);
    // The dialog lives on this stack frame; frmEdiTexto points at it only while ShowModal runs and
    // is reset before the object is destroyed.
    TfrmEdiTexto dlg;
    frmEdiTexto = &dlg;
    boCriado = true;
    dlg.ShowModal();
    frmEdiTexto = nullptr;
    boCriado = false;
    SetScreenCursor(crDefault);
    return stRetorno;
}
