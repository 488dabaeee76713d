// Building blocks shared by the on-screen keyboards (alphanumeric keyboard,
// text editor, search grid, reason picker): key naming, rows of touch keys
// and the case shown on the letter keys.
#pragma once

#include <QColor>
#include <QList>
#include <QString>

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

// The usual rows of letters: "q".."p" (+ extra), "a".."l" + "ç", "z".."m".
QList<TTecla> LinhaQ();
QList<TTecla> LinhaA();
QList<TTecla> LinhaZ();
QList<TTecla> LinhaDigitos();

}  // namespace TecladoTouch
