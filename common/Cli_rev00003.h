// Numeric keypad: the till's one way of asking for a number (digits, an
// optional decimal separator, an optional password mode with asterisks).
#pragma once

#include "platform/Forms.h"
#include "runtime/Tec_msg.h"

#include <QString>

class QLabel;
class TBlendedButton;
class TBlendedShape;

class TfrmTecladoGenerico : public TForm
{
    Q_OBJECT
public:
    TfrmTecladoGenerico();
    ~TfrmTecladoGenerico() override;

    void sbtSeparadorClick();
    void sbtCorrigirClick();
    void sbtSairClick();
    void sbtSenhaClick();
    void sbtEnterClick();

    TBlendedShape *blsBorda;
    TBlendedShape *shpCabec;
    TBlendedShape *panInfo;
    TBlendedShape *panTeclado;
    QLabel *lblCabec;
    QLabel *lblTitulo;
    QLabel *lblInfo;
    TBlendedButton *dxbTeclado[10];
    TBlendedButton *sbtVirgula;
    TBlendedButton *sbtPonto;
    TBlendedButton *sbtCorrigir;
    TBlendedButton *sbtSair;
    TBlendedButton *sbtEnter;
    TBlendedButton *sbtSenha;

protected:
    void FormKeyDown(int &key, Qt::KeyboardModifiers modifiers) override;
    void FormKeyPress(QChar &key) override;

private:
    void Limpa();
    TMessages msgPadrao;
};

// Unit state, qualified by the unit name as other units read it.
namespace Cli_rev00003 {
// Unit state of the current call.
extern TfrmTecladoGenerico *frmTecladoGenerico;
extern QString stNumeroAux;
extern QString stMensagemAux;
extern QString stAuxSenhaCripto;
extern int inTamanhoAux;
extern bool boAuxSenhaCript;
extern bool boExecuta;
}  // namespace Cli_rev00003


// Asks for a number. `mensagem` is shown for an empty entry; "X" switches
// the emptiness and number checks off. True when confirmed; the value is the
// entry (the digits typed, in password mode). Left with Sair: false, and the
// value "0" (an empty value in password mode, never the digits typed).
bool TecladoNumerico(QString &valor, const QString &caption, const QString &titulo,
                     const QString &mensagem, int tamanho, bool ponto, bool virgula, bool senha,
                     const QString &inicial);
