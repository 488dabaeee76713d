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
bool Aceito(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
           c == QChar(0xC7) || c == QChar(0xE7) || c == u' ' || c == u',' || c == u'.' || c == u'/';
}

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

    auto liga = [this](const char *nome, void (TfrmEdiTexto::*slot)()) {
        connect(findChild<TBlendedButton *>(QString::fromLatin1(nome)), &QAbstractButton::clicked, this,
                slot);
    };
    liga("sbtShift", &TfrmEdiTexto::ShiftClick);
    liga("sbtCapsLock", &TfrmEdiTexto::CapsLockClick);
    liga("sbtBackSpace", &TfrmEdiTexto::BackSpaceClick);
    liga("sbtLimpar", &TfrmEdiTexto::LimparClick);
    liga("sbtSair", &TfrmEdiTexto::SairClick);
    liga("sbtEnter", &TfrmEdiTexto::EnterClick);
    LigaCedilha(this);
    MostraCaixa();
    SetRoundedRegion(40, 40);
}

TfrmEdiTexto::~TfrmEdiTexto() = default;

void TfrmEdiTexto::MostraCaixa()
{
    const bool maiusculas = m_caps != m_shift;
    TecladoTouch::MostraCaixa(this, maiusculas, maiusculas);
    if (auto *b = findChild<TBlendedButton *>(QStringLiteral("sbtShift")))
        b->SetDown(m_shift);
    if (auto *b = findChild<TBlendedButton *>(QStringLiteral("sbtCapsLock")))
        b->SetDown(m_caps);
}

void TfrmEdiTexto::FormActivate()
{
    lblTexto->setText(stTxtOriginal);
    if (!stTitulo.isEmpty())
        lblTitulo->setText(stTitulo);
}

void TfrmEdiTexto::ShiftClick()
{
    m_shift = !m_shift;
    MostraCaixa();
}

void TfrmEdiTexto::CapsLockClick()
{
    m_shift = false;
    m_caps = !m_caps;
    MostraCaixa();
}

void TfrmEdiTexto::BackSpaceClick()
{
    lblTexto->setText(lblTexto->text().chopped(lblTexto->text().isEmpty() ? 0 : 1));
}

void TfrmEdiTexto::LimparClick()
{
    lblTexto->clear();
}

void TfrmEdiTexto::SairClick()
{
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
    boCriado = false;
}

void TfrmEdiTexto::FormKeyDown(int &key, Qt::KeyboardModifiers modifiers)
{
    switch (key) {
    case Qt::Key_F4:
        if (modifiers & Qt::AltModifier)
            key = 0;
        return;
    case Qt::Key_Shift:
        // The physical key only switches Shift on, captions unchanged.
        m_shift = true;
        break;
    case Qt::Key_CapsLock: CapsLockClick(); break;
    case Qt::Key_Backspace: BackSpaceClick(); break;
    case Qt::Key_Delete: LimparClick(); break;
    case Qt::Key_Escape: SairClick(); break;
    case Qt::Key_Return:
    case Qt::Key_Enter: EnterClick(); break;
    default: return;
    }
    key = 0;
}

void TfrmEdiTexto::FormKeyPress(QChar &key)
{
    QChar c = key;
    key = QChar();
    if (!Aceito(c))
        return;
    const bool letra = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
    if (letra)
        c = (m_caps != m_shift) ? c.toUpper() : c.toLower();
    // Shift holds for one letter; digits and signs leave it on.
    if (m_shift && (letra || c == QChar(0xC7) || c == QChar(0xE7))) {
        m_shift = false;
        MostraCaixa();
    }
    lblTexto->setText(lblTexto->text() + c);
}

QString EditaTexto(const QString &titulo, const QString &texto, TColor cor1, TColor cor2, TColor cor3)
{
    stTitulo = titulo;
    stTxtOriginal = texto;
    stRetorno = texto;
    inCor440_1 = cor1;
    inCor440_2 = cor2;
    inCor440_3 = cor3;
    SetScreenCursor(crHourGlass);
    TfrmEdiTexto dlg;
    frmEdiTexto = &dlg;
    boCriado = true;
    dlg.ShowModal();
    frmEdiTexto = nullptr;
    boCriado = false;
    SetScreenCursor(crDefault);
    return stRetorno;
}
