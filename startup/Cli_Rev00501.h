// Supervisor permission: a small keypad dialog where a supervisor of the
// branch confirms a guarded function with code and password.
#pragma once

#include "platform/Forms.h"
#include "runtime/Tec_msg.h"

#include <QString>

class QLabel;
class TBlendedButton;
class TBlendedShape;
class TClientDataSet;

class TfrmVerifOperRev : public TForm
{
    Q_OBJECT
public:
    TfrmVerifOperRev();
    ~TfrmVerifOperRev() override;

    void sbtEnterClick();
    void sbtCorrigirClick();
    void sbtSairClick();
    void sbtSenhaClick();
    QString Msg(const QString &key) const { return msgPadrao.Msg(key); }

    TBlendedShape *blsBorda;
    TBlendedShape *shpCabec;
    TBlendedShape *shpInfo;
    TBlendedShape *shpTeclado;
    QLabel *lblCabec;
    QLabel *lblInformacao;
    QLabel *lblDadoDigitado;
    QLabel *lblSupervisor;
    TBlendedButton *sbt[10];
    TBlendedButton *sbtVirgula;
    TBlendedButton *sbtCorrigir;
    TBlendedButton *sbtSair;
    TBlendedButton *sbtEnter;
    TBlendedButton *sbtSenha;

    TClientDataSet *cdsValOper;
    TClientDataSet *cdsValOperador;

protected:
    void FormKeyDown(int &key, Qt::KeyboardModifiers modifiers) override;
    void FormKeyPress(QChar &key) override;
    void FormClose() override;

private:
    void Recusa(const QString &key);
    void EtapaSupervisor();
    void EtapaSenha();
    TMessages msgPadrao;
};

namespace Cli_Rev00501 {
extern TfrmVerifOperRev *frmVerifOperRev;
extern int inOper;            // 0 supervisor code, 1 password
extern int inContErroSenha;   // wrong passwords since the last grant
extern QString stSenha;
// The accepted supervisor goes to the main window's stSupervisor, stNmSupervisor.
extern QString stImg, stTipo, stPosicao;
extern bool boVerOper;
extern bool boResult;
}  // namespace Cli_Rev00501

// Opens the dialog for the right at `posicao` ("0": any supervisor of the
// branch) and answers whether a supervisor granted it. Kind "S": the
// supervisor's own password; "O": the logged operator's.
bool CriaVerifOper(const QString &imagem, const QString &posicao, const QString &tipo);

// True when any of the supervisor's group rows holds "S" at the position
// (from 1); position "0" asks for no particular right.
bool SupervisorTemDireito(TClientDataSet &linhas, const QString &posicao);
