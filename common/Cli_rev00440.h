// On-screen text editor: a touch keyboard over a text area; gives back the
// edited text, or the text it was given when the operator leaves.
#pragma once

#include "common/TecladoTouch.h"
#include "platform/Forms.h"

#include <QString>

class QLabel;
class TBlendedShape;

class TfrmEdiTexto : public TForm
{
    Q_OBJECT
public:
    TfrmEdiTexto();
    ~TfrmEdiTexto() override;

    void ShiftClick();
    void CapsLockClick();
    void BackSpaceClick();
    void LimparClick();
    void SairClick();
    void EnterClick();

    bool Shift() const { return m_caixa.Shift(); }
    bool CapsLock() const { return m_caixa.CapsLock(); }

    TBlendedShape *blsFundo;
    TBlendedShape *panTitulo;
    TBlendedShape *panTexto;
    TBlendedShape *panTeclado;
    QLabel *lblTitulo;
    QLabel *lblTexto;

protected:
    void FormActivate() override;
    void FormKeyDown(int &key, Qt::KeyboardModifiers modifiers) override;
    void FormKeyPress(QChar &key) override;
    void FormClose() override;

private:
    TecladoTouch::TAcoesTeclas Acoes();  // of the on-screen keys
    TecladoTouch::TMaiusculas m_caixa{this, true};  // the first letter typed is a capital
};

// Unit state, qualified by the unit name as other units read it.
namespace Cli_rev00440 {
// Unit state.
extern TfrmEdiTexto *frmEdiTexto;
extern bool boCriado;
extern QString stTitulo;
extern QString stTxtOriginal;
extern QString stRetorno;
extern TColor inCor440_1, inCor440_2, inCor440_3;
}  // namespace Cli_rev00440


// Edits `texto` (title empty: "Editor de texto"); the edited text on Enter,
// `texto` unchanged on Sair or Escape.
QString EditaTexto(const QString &titulo, const QString &texto, TColor cor1, TColor cor2, TColor cor3);
