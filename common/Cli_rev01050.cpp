/*
 * Runs an alphanumeric touch keyboard as a modal dialog and hands its text back to
 * TecladoAlfanumerico's caller. That function sets the caption and the password and accept flags,
 * clears stResult and builds the form. After ShowModal it copies stResult and resets both flags.
 * In password mode typed characters collect in m_senha while the label shows one asterisk per
 * character; otherwise they go straight to the label. EnterClick picks the result by mode and may
 * consult ControleSenhaTeclado before closing.
 */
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
// The most characters accepted, counted on m_senha in password mode and on the label otherwise.
constexpr int kMaximo = 50;
constexpr int kW = 58, kH = 51, kEsp = 4;

QColor Cor(TColor cor, const QColor &padrao) { return cor ? ToQColor(cor) : padrao; }

bool Aceito(QChar c)
{
    // Adds space, comma, hyphen, period, backslash and underscore to what TecladoTouch::Aceita
    // accepts.
    return TecladoTouch::Aceita(c, QStringLiteral(" ,-./\\_"));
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
    // Keys are kW by kH - 2 with a gap of kEsp - 1, that is 58 by 49 with 3 between them.
    MontaLinhas(this, linhas, 17, 60, kW, kH - 2, kEsp - 1, cor1);

    LigaTeclas(this, Acoes());
    LigaCedilha(this);
    m_caixa.Mostra();
    SetRoundedRegion(40, 40);
}

TFrmTecladoAlfas::~TFrmTecladoAlfas() = default;

TecladoTouch::TAcoesTeclas TFrmTecladoAlfas::Acoes()
{
    return {[this] { ShiftClick(); }, [this] { CapsLockClick(); }, [this] { BackSpaceClick(); },
            [this] { LimparClick(); }, [this] { SairClick(); }, [this] { EnterClick(); }};
}

void TFrmTecladoAlfas::ShiftClick()
{
    m_caixa.AlternaShift();
}

void TFrmTecladoAlfas::CapsLockClick()
{
    m_caixa.AlternaCapsLock();
}

void TFrmTecladoAlfas::BackSpaceClick()
{
    // Label and password shrink together, so in password mode the number of asterisks stays equal
    // to m_senha's length; outside that mode m_senha is empty and only the label changes.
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
    // Cancelling clears both modes and the result, so the caller gets an empty text.
    boSenhaAux = false;
    boVerSenhaAux = false;
    stResult.clear();
    setModalResult(mrCancel);
}

void TFrmTecladoAlfas::EnterClick()
{
    // Outside password mode the label holds the real text; in password mode it holds only
    // asterisks, so m_senha is used instead.
    if (!boSenhaAux) {
        stResult = lblDesc->text();
    } else if (boVerSenhaAux) {
        stResult = m_senha;
    } else {
        // The logged operator's own password: its age rules apply.
        if (ControleSenhaTeclado && !ControleSenhaTeclado(stOperadorLogin))
            return;
        // Reached only when no check is installed or the check passed.
        stResult = m_senha;
    }
    setModalResult(mrOk);
}

void TFrmTecladoAlfas::FormKeyDown(int &key, Qt::KeyboardModifiers modifiers)
{
    // Physical function keys get the same actions as the on-screen ones, so the Shift action here
    // is the toggling ShiftClick.
    TecladoTouch::TeclaDeFuncao(key, modifiers, Acoes());
}

void TFrmTecladoAlfas::FormKeyPress(QChar &key)
{
    QChar c = key;
    key = QChar();
    if (!Aceito(c))
        return;
    const int tamanho = boSenhaAux ? m_senha.size() : lblDesc->text().size();
    // Typing stops at 50 characters.
    if (tamanho >= kMaximo)
        return;
    c = m_caixa.Digita(c);
    if (boSenhaAux) {
        m_senha += c;
        // The label shows only as many asterisks as the password has characters: "abc" shows
        // "***".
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
    // Copied before clearing, so the global holds no text or password after the call.
    const QString resultado = stResult;
    stResult.clear();
    // Both modes hold for one call only.
    boSenhaAux = false;
    boVerSenhaAux = false;
    return resultado;
}
