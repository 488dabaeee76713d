#include "common/Cli_rev01050.h"

#include "common/TecladoTouch.h"
#include "runtime/TouchControls.h"
#include "startup/Cli_Rev10000.h"

#include <QLabel>

namespace Cli_rev01050 {
TFrmTecladoAlfas *FrmTecladoAlfaS = nullptr;
QString stCaption;
QString stResult;
bool boSenhaAux = false;
bool boVerSenhaAux = false;
std::function<bool(const QString &)> ControleSenhaTeclado;
}  // namespace Cli_rev01050
using namespace Cli_rev01050;

namespace {
constexpr int kMaximo = 50;
constexpr int kW = 58, kH = 51, kEsp = 4;

QColor Cor(TColor cor, const QColor &padrao) { return cor ? ToQColor(cor) : padrao; }

bool Aceito(QChar c)
{
    static const QString sinais = QStringLiteral(" ,-./\\_");
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
           c == QChar(0xC7) || c == QChar(0xE7) || sinais.contains(c);
}
} // namespace

TFrmTecladoAlfas::TFrmTecladoAlfas() : TForm(nullptr)
{
    setObjectName(QStringLiteral("FrmTecladoAlfaS"));
    SetDesignSize(701, 334);
    setKeyPreview(true);
    const QColor cor1 = Cor(inCor1, QColor(193, 218, 255));
    const QColor cor2 = Cor(inCor2, QColor(223, 236, 255));

    blsFundo = new TBlendedShape(this, QStringLiteral("blsFundo"));
    blsFundo->setGeometry(0, 0, 701, 334);
    blsFundo->SetBrushColor(cor1);
    panTexto = new TBlendedShape(this, QStringLiteral("panTexto"));
    panTexto->setGeometry(8, 6, 685, 44);
    panTexto->SetBrushColor(cor2);
    lblDesc = new QLabel(this);
    lblDesc->setObjectName(QStringLiteral("lblDesc"));
    lblDesc->setGeometry(16, 8, 669, 40);
    lblDesc->setTextFormat(Qt::PlainText);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(21);
    f.setBold(true);
    lblDesc->setFont(f);
    QPalette pal = lblDesc->palette();
    pal.setColor(QPalette::WindowText, ToQColor(clNavy));
    lblDesc->setPalette(pal);
    panTeclado = new TBlendedShape(this, QStringLiteral("panTeclado"));
    panTeclado->setGeometry(8, 54, 685, 274);
    panTeclado->SetBrushColor(cor2);

    using namespace TecladoTouch;
    QList<QList<TTecla>> linhas;
    linhas << (LinhaDigitos() << Funcao(QStringLiteral("sbtBackSpace"), QStringLiteral("<--")));
    linhas << (LinhaQ() << Char(u'\\'));
    linhas << (QList<TTecla>{Funcao(QStringLiteral("sbtCapsLock"), QStringLiteral("Caps"))} << LinhaA());
    linhas << (QList<TTecla>{Funcao(QStringLiteral("sbtShift"), QStringLiteral("Shift"))} << LinhaZ()
               << Char(u',') << Char(u'.') << Char(u'/'));
    linhas << QList<TTecla>{Funcao(QStringLiteral("sbtLimpar"), QStringLiteral("Limpar"), 2), Char(u'_'),
                            Char(u' ', 4), Funcao(QStringLiteral("sbtEnter"), QStringLiteral("Enter"), 2),
                            Funcao(QStringLiteral("sbtSair"), QStringLiteral("Sair"), 2)};
    MontaLinhas(this, linhas, 17, 60, kW, kH - 2, kEsp - 1, cor1);

    auto liga = [this](const char *nome, void (TFrmTecladoAlfas::*slot)()) {
        connect(findChild<TBlendedButton *>(QString::fromLatin1(nome)), &QAbstractButton::clicked, this,
                slot);
    };
    liga("sbtShift", &TFrmTecladoAlfas::ShiftClick);
    liga("sbtCapsLock", &TFrmTecladoAlfas::CapsLockClick);
    liga("sbtBackSpace", &TFrmTecladoAlfas::BackSpaceClick);
    liga("sbtLimpar", &TFrmTecladoAlfas::LimparClick);
    liga("sbtSair", &TFrmTecladoAlfas::SairClick);
    liga("sbtEnter", &TFrmTecladoAlfas::EnterClick);
    LigaCedilha(this);
    MostraCaixa();
    SetRoundedRegion(40, 40);
}

TFrmTecladoAlfas::~TFrmTecladoAlfas() = default;

void TFrmTecladoAlfas::MostraCaixa()
{
    const bool maiusculas = m_caps != m_shift;
    TecladoTouch::MostraCaixa(this, maiusculas, maiusculas);
    if (auto *b = findChild<TBlendedButton *>(QStringLiteral("sbtShift")))
        b->SetDown(m_shift);
    if (auto *b = findChild<TBlendedButton *>(QStringLiteral("sbtCapsLock")))
        b->SetDown(m_caps);
}

void TFrmTecladoAlfas::ShiftClick()
{
    m_shift = !m_shift;
    MostraCaixa();
}

void TFrmTecladoAlfas::CapsLockClick()
{
    m_shift = false;
    m_caps = !m_caps;
    MostraCaixa();
}

void TFrmTecladoAlfas::BackSpaceClick()
{
    lblDesc->setText(lblDesc->text().chopped(lblDesc->text().isEmpty() ? 0 : 1));
    if (!m_senha.isEmpty())
        m_senha.chop(1);
}

void TFrmTecladoAlfas::LimparClick()
{
    lblDesc->clear();
    m_senha.clear();
}

void TFrmTecladoAlfas::SairClick()
{
    boSenhaAux = false;
    boVerSenhaAux = false;
    stResult.clear();
    setModalResult(mrCancel);
}

void TFrmTecladoAlfas::EnterClick()
{
    if (!boSenhaAux) {
        stResult = lblDesc->text();
    } else if (boVerSenhaAux) {
        stResult = m_senha;
    } else {
        // The logged operator's own password: its age rules apply.
        if (ControleSenhaTeclado && !ControleSenhaTeclado(stOperadorLogin))
            return;
        stResult = m_senha;
    }
    setModalResult(mrOk);
}

void TFrmTecladoAlfas::FormKeyDown(int &key, Qt::KeyboardModifiers modifiers)
{
    switch (key) {
    case Qt::Key_F4:
        if (modifiers & Qt::AltModifier)
            key = 0;
        return;
    case Qt::Key_Shift: ShiftClick(); break;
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

void TFrmTecladoAlfas::FormKeyPress(QChar &key)
{
    QChar c = key;
    key = QChar();
    if (!Aceito(c))
        return;
    const int tamanho = boSenhaAux ? m_senha.size() : lblDesc->text().size();
    if (tamanho >= kMaximo)
        return;
    const bool letra = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
    if (letra) {
        const bool maiuscula = m_caps != m_shift;
        c = maiuscula ? c.toUpper() : c.toLower();
    }
    // Shift holds for one letter; digits and signs leave it on.
    if (m_shift && (letra || c == QChar(0xC7) || c == QChar(0xE7))) {
        m_shift = false;
        MostraCaixa();
    }
    if (boSenhaAux) {
        m_senha += c;
        lblDesc->setText(QString(m_senha.size(), u'*'));
    } else {
        lblDesc->setText(lblDesc->text() + c);
    }
}

QString TecladoAlfanumerico(const QString &caption, bool senha, bool aceitaSenha)
{
    stCaption = caption;
    boSenhaAux = senha;
    boVerSenhaAux = aceitaSenha;
    stResult.clear();
    TFrmTecladoAlfas dlg;
    FrmTecladoAlfaS = &dlg;
    dlg.setWindowTitle(caption);
    dlg.ShowModal();
    FrmTecladoAlfaS = nullptr;
    const QString resultado = stResult;
    stResult.clear();
    // Both modes hold for one call only.
    boSenhaAux = false;
    boVerSenhaAux = false;
    return resultado;
}
