// Building blocks shared by the on-screen keyboards (alphanumeric keyboard,
// text editor, search grid, reason picker): key naming, rows of touch keys,
// the case shown on the letter keys and the Shift / Caps Lock state.
#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <functional>

class QWidget;
class TBlendedButton;

namespace TecladoTouch {

// One key of a row. A character key (tag != 0 and sendsTag) types its tag to
// the form; a function key only clicks. Width is in key widths.
struct TTecla
{
    QString nome;
    QString caption;
    int tag = 0;
    double largura = 1.0;
    bool enviaTag = false;
};

// Object name of the key that types `ch`: "sbt0".."sbt9", "sbtA".."sbtZ"
// (named by the capital), "sbtCCdil", "sbtEspaco", "sbtVirgula", "sbtPonto",
// "sbtBarra", "sbtBarraInv", "sbtSublinhado", "sbtHifen".
QString NomeTecla(QChar ch);
// A character key: tag is the capital's code for letters, 231 for "ç".
TTecla Char(QChar ch, double largura = 1.0);
TTecla Funcao(const QString &nome, const QString &caption, double largura = 1.0);

// Lays out the rows from (x, y), each key w by h with `espaco` between them;
// every key gets the face colour. Returns the keys in order.
QList<TBlendedButton *> MontaLinhas(QWidget *parent, const QList<QList<TTecla>> &linhas, int x,
                                    int y, int w, int h, int espaco, const QColor &face);

// The ç key types what it shows ("ç" or "Ç"), not its tag.
void LigaCedilha(QWidget *form);

// Letter captions in capitals or small letters, and the ç key as "Ç" or "ç".
void MostraCaixa(QWidget *form, bool maiusculas, bool cedilhaMaiuscula);

// Letters A-Z in either case, digits, ç / Ç, and the signs listed.
bool Aceita(QChar c, const QString &sinais);

// Runs `acao` when the key named `nome` of the form is clicked.
void Liga(QWidget *form, const char *nome, std::function<void()> acao);

// The physical keys of a keyboard form, each running its on-screen key's
// action: Shift, Caps Lock, Backspace, Delete (clear), Escape (leave), Return
// and Enter. A key taken is zeroed; Alt+F4 is swallowed; others pass.
struct TAcoesTeclas
{
    std::function<void()> Shift, CapsLock, BackSpace, Limpar, Sair, Enter;
};
void TeclaDeFuncao(int &key, Qt::KeyboardModifiers modifiers, const TAcoesTeclas &acoes);
// The same actions on the on-screen keys "sbtShift", "sbtCapsLock",
// "sbtBackSpace", "sbtLimpar", "sbtSair" and "sbtEnter".
void LigaTeclas(QWidget *form, const TAcoesTeclas &acoes);

// Shift and Caps Lock of a keyboard form. The letter captions follow them
// and the keys "sbtShift" and "sbtCapsLock" show as held while on.
class TMaiusculas
{
public:
    explicit TMaiusculas(QWidget *form, bool shift = false) : m_form(form), m_shift(shift) {}

    bool Shift() const { return m_shift; }
    bool CapsLock() const { return m_caps; }
    bool Maiusculas() const { return m_caps != m_shift; }

    void SetShift(bool shift) { m_shift = shift; }  // the keys are left as shown
    void AlternaShift();
    void AlternaCapsLock();  // Shift goes off
    void Mostra() const;

    // A typed letter in the case in force. Shift holds for one letter (ç
    // included); digits and signs leave it on.
    QChar Digita(QChar c);

private:
    QWidget *m_form;
    bool m_shift;
    bool m_caps = false;
};

// The usual rows of letters: "q".."p" (+ extra), "a".."l" + "ç", "z".."m".
QList<TTecla> LinhaQ();
QList<TTecla> LinhaA();
QList<TTecla> LinhaZ();
QList<TTecla> LinhaDigitos();

}  // namespace TecladoTouch
