// Touch message box: a standard message dialog (kind, standard buttons, a
// default and a cancel button) with large touch buttons built at run time,
// an optional time-out that answers with the default button, and one extra
// button of the caller's choosing.
#pragma once

#include "platform/Forms.h"
#include "platform/ServerResult.h"

#include <QList>
#include <QString>

class QFrame;
class QLabel;
class QTimer;
class TTouchButton;

enum TMsgDlgType { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3, mtCustom = 4 };
enum TMsgDlgBtn {
    mbYes = 0, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp
};
using TMsgDlgButtons = QList<TMsgDlgBtn>;

constexpr int kNumBotoes = 11;
extern const char *const ButtonNames[kNumBotoes];
extern const char *const ButtonCaptions[kNumBotoes];
extern const int ModalResults[kNumBotoes];
constexpr int mrExtra = 100;

class TfrmMessageDlg : public TForm
{
    Q_OBJECT
public:
    TfrmMessageDlg(const QString &mensagem, TMsgDlgType tipo, const TMsgDlgButtons &botoes,
                   int segundos, const QString &extra, bool modal);
    ~TfrmMessageDlg() override;

    // Button numbers of this call; -1 when the dialog does not have it.
    int BotaoPadrao() const { return m_padrao; }
    int BotaoCancela() const { return m_cancela; }
    TTouchButton *Botao(int numero) const;
    QList<TTouchButton *> Botoes() const { return m_botoes; }

    QLabel *lblMessage;
    QFrame *bvlMessage;
    QLabel *imgBackGround;
    QLabel *imgMessage[4];
    QTimer *timDefault;

protected:
    void FormKeyDown(int &key, Qt::KeyboardModifiers modifiers) override;
    void FormKeyPress(QChar &key) override;

private:
    void Pressiona(TTouchButton *botao);
    void TempoEsgotado();

    bool m_modal;
    int m_padrao = -1;
    int m_cancela = -1;
    QList<TTouchButton *> m_botoes;
};

// Modal; the modal result of the button pressed (ModalResults), mrExtra for
// the extra button, mrCancel when the time-out finds no default button.
// `ajuda` is accepted and not used; `segundos` <= 0 never times out.
int TouchMessageDlg(const QString &mensagem, TMsgDlgType tipo, const TMsgDlgButtons &botoes,
                    int ajuda, int segundos, const QString &extra);
// The same dialog without waiting; a button or the time-out closes and frees it.
TfrmMessageDlg *TouchMessage(const QString &mensagem, TMsgDlgType tipo, const TMsgDlgButtons &botoes,
                             int ajuda, int segundos, const QString &extra);
// A server result for the screens that use this dialog: an error (with
// mostraErro) shows its text alone and ends the calling handler silently.
TServerResult TouchCheckResultServ(const TServerResult &resultado, bool mostraErro, int tamanho);
// Shows an error with OK; with abortar the calling handler then ends silently.
bool TouchMensErro(const QString &mensagem, bool abortar);
