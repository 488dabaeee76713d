// Alphanumeric touch keyboard: letters, digits and a few signs, with Shift
// and Caps Lock and a password mode that shows asterisks.
#pragma once

#include "common/TecladoTouch.h"
#include "platform/Forms.h"

#include <QString>
#include <functional>

class QLabel;
class TBlendedButton;
class TBlendedShape;

class TFrmTecladoAlfas : public TForm
{
    Q_OBJECT
public:
    TFrmTecladoAlfas();
    ~TFrmTecladoAlfas() override;

    void ShiftClick();
    void CapsLockClick();
    void BackSpaceClick();
    void LimparClick();
    void SairClick();
    void EnterClick();

    bool Shift() const { return m_caixa.Shift(); }
    bool CapsLock() const { return m_caixa.CapsLock(); }
    QString Senha() const { return m_senha; }

    TBlendedShape *blsFundo;
    TBlendedShape *panTexto;
    TBlendedShape *panTeclado;
    QLabel *lblDesc;

protected:
    void FormKeyDown(int &key, Qt::KeyboardModifiers modifiers) override;
    void FormKeyPress(QChar &key) override;

private:
    TecladoTouch::TAcoesTeclas Acoes();  // of the on-screen keys

    QString m_senha;
    TecladoTouch::TMaiusculas m_caixa{this};
};

// Unit state, qualified by the unit name as other units read it.
namespace Cli_rev01050 {
// Unit state.
extern TFrmTecladoAlfas *FrmTecladoAlfaS;
extern QString stCaption;
extern QString stResult;
extern bool boSenhaAux;
extern bool boVerSenhaAux;

// The password-age rules of the logged operator, run when a password is
// confirmed without the accept flag; true lets the keyboard close. The main
// window installs its check; without one the operator may go on.
extern std::function<bool(const QString &operador)> ControleSenhaTeclado;
}  // namespace Cli_rev01050


// The typed text on Enter; an empty text when left with Sair. In password
// mode the keyboard shows asterisks; without `aceitaSenha` it runs
// ControleSenhaTeclado for the logged operator before accepting, so callers
// that ask for anybody else's password pass true.
QString TecladoAlfanumerico(const QString &caption, bool senha, bool aceitaSenha);
