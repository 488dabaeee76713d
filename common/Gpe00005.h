// The one message dialog of the system, and the check every screen makes of
// every server result.
#pragma once

#include "platform/Forms.h"
#include "runtime/Tec_msg.h"
#include "platform/ServerResult.h"

#include <QString>
#include <memory>

class QLabel;
class QTextEdit;
class TBlendedShape;
class TTouchButton;

enum TTipoMsg { tpInformacao = 0, tpPergunta = 1, tpAlerta = 2, tpErro = 3 };

class TfrmMensagem : public TForm
{
    Q_OBJECT
public:
    explicit TfrmMensagem(QWidget *parent = nullptr);
    ~TfrmMensagem() override;

    // Colours of the scheme code ("001".."005"; anything else the default).
    static void CoresDoEsquema(const QString &esquema, QColor &a, QColor &b, QColor &c);
    void Pinta(const QColor &a, const QColor &b, const QColor &c);
    void MostraIcone(int tipo);
    void MostraExtra(const QString &caption);
    // Takes the texts and flags of the current call from the unit state.
    void Prepara();
    bool Resposta() const { return m_resposta; }
    QString Msg(const QString &key) const;

    // Operator actions (the buttons call these; so do the keys).
    void tcbOkClick();
    void tcbSimClick();
    void tcbNaoClick();
    void tcbExtraClick();
    void tcbDetalhesClick();

    TBlendedShape *blsFundo;
    TBlendedShape *blsBorda;
    QLabel *lblMessage;
    QLabel *imgTpMsg;
    QLabel *imgInformacao;
    QLabel *imgPergunta;
    QLabel *imgAlerta;
    QLabel *imgErro;
    TTouchButton *tcbSim;
    TTouchButton *tcbOk;
    TTouchButton *tcbNao;
    TTouchButton *tcbDetalhes;
    TTouchButton *tcbExtra;
    QTextEdit *redDetalhes;

protected:
    void FormActivate() override;
    void FormKeyDown(int &key, Qt::KeyboardModifiers modifiers) override;
    void FormClose() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    TMessages msgPadrao;
    QColor m_corA, m_corB, m_corC;
    bool m_resposta = true;
    QString m_mensagem, m_detalhes, m_mostraDet, m_mostraSim;
};

// Unit state; one dialog exists at a time.
extern TfrmMensagem *frmMensagem;
extern bool boCriaMenu;
extern bool boSim;
extern QString stMensagem_Ini;
extern QString stDetalhes_Ini;
extern QString stMostraDet_Ini;
extern QString stMostraSim_Ini;
extern QString stExtra_Ini;

// Shows a message modally. mostraDet "S" shows the Details button, mostraSim
// "S" shows Sim and Não instead of Ok; an empty extra caption hides the
// extra button. True for Ok and Sim, false for Não and the extra button.
bool Mensagem(const QString &mensagem, const QString &detalhes, const QString &mostraDet,
              const QString &mostraSim, TTipoMsg tipo, const QString &extra,
              const QString &esquema);

// Checks a server result. An error (with mostraErro) is shown as a system
// error with program, method, parameters and time, and then the calling
// handler is ended silently (EAbort). A text value of a length other than
// tamanho is not a value: it is shown the same way. Anything else comes back
// unchanged.
// The text a checked server result has to show: the error text of an error
// (whatever its length), or a text value that is neither blank nor of the
// expected length `tamanho`. False when there is nothing to show.
bool TextoErroResultado(const TServerResult &resultado, int tamanho, QString &texto);

TServerResult MensagemMetodo(const TServerResult &resultado, bool mostraErro, int tamanho,
                             const QString &metodo, const QString &programa,
                             const QString &parametros, const QString &esquema);
