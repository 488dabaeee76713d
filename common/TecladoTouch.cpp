/*
 * Describes the keys of the on-screen keyboards, creates them as TBlendedButton widgets laid out
 * in rows, and then drives them by object name. The names NomeTecla gives are what ties this
 * together: MostraCaixa, LigaCedilha, TMaiusculas and LigaTeclas find the buttons again with
 * findChild, so a key built under another name is skipped by them. TMaiusculas keeps one form's
 * Shift and Caps Lock state and repaints the letter captions each time that state changes.
 */
#include "common/TecladoTouch.h"

#include "platform/Forms.h"
#include "runtime/TouchControls.h"

#include <QWidget>
#include <utility>

namespace TecladoTouch {

QString NomeTecla(QChar ch)
{
    // Digits and letters are named by their capital, so 'q' and 'Q' both give "sbtQ" and one
    // button serves both cases.
    if (ch.isDigit() || (ch.toUpper() >= u'A' && ch.toUpper() <= u'Z'))
        return QStringLiteral("sbt") + ch.toUpper();
    switch (ch.unicode()) {
    case 0xE7:
    case 0xC7: return QStringLiteral("sbtCCdil");
    case ' ': return QStringLiteral("sbtEspaco");
    case ',': return QStringLiteral("sbtVirgula");
    case '.': return QStringLiteral("sbtPonto");
    case '/': return QStringLiteral("sbtBarra");
    case '\\': return QStringLiteral("sbtBarraInv");
    case '_': return QStringLiteral("sbtSublinhado");
    case '-': return QStringLiteral("sbtHifen");
    // Any other character is named by its decimal code, e.g. ';' (code 59) gives "sbtU59".
    default: return QStringLiteral("sbtU%1").arg(ch.unicode());
    }
}

TTecla Char(QChar ch, double largura)
{
    TTecla t;
    t.nome = NomeTecla(ch);
    // Only A-Z count as letters here; ç fails this test and is handled below.
    const bool letra = ch.toUpper() >= u'A' && ch.toUpper() <= u'Z';
    t.caption = letra ? QString(ch.toLower()) : (ch == u' ' ? QString() : QString(ch));
    // Letters send the capital's code whatever case they came in, e.g. 'q' gives tag 81.
    t.tag = letra ? ch.toUpper().unicode() : ch.unicode();
    // Both ç and Ç end up with caption "ç" and tag 231, so this key starts in small letters like
    // the letter keys.
    if (ch.toLower() == QChar(0xE7)) {
        t.caption = QString(QChar(0xE7));
        t.tag = 0xE7;
    }
    t.largura = largura;
    t.enviaTag = true;
    return t;
}

TTecla Funcao(const QString &nome, const QString &caption, double largura)
{
    TTecla t;
    t.nome = nome;
    t.caption = caption;
    t.largura = largura;
    return t;
}

QList<TBlendedButton *> MontaLinhas(QWidget *parent, const QList<QList<TTecla>> &linhas, int x,
                                    int y, int w, int h, int espaco, const QColor &face)
{
    QList<TBlendedButton *> teclas;
    int top = y;
    for (const QList<TTecla> &linha : linhas) {
        int left = x;
        for (const TTecla &t : linha) {
            // A key wider than one also covers the gaps it spans: with w 50, espaco 4 and largura
            // 2 the button is 2*50 + 1*4 = 104 pixels, rounded to the nearest pixel.
            const int largura = int(t.largura * w + (t.largura - 1) * espaco + 0.5);
            // Each button is a child of parent, which owns it; the returned list only points to
            // the buttons.
            auto *b = new TBlendedButton(parent, t.nome);
            b->SetCaption(t.caption);
            b->setGeometry(left, top, largura, h);
            b->SetBrushColor(face);
            b->SetTag(t.tag);
            b->SetSendTagAsKey(t.enviaTag);
            teclas << b;
            left += largura + espaco;
        }
        top += h + espaco;
    }
    return teclas;
}

void LigaCedilha(QWidget *form)
{
    // Nothing is done unless the form has an "sbtCCdil" key and is a TForm, because PostChar
    // belongs to TForm.
    auto *b = form->findChild<TBlendedButton *>(QStringLiteral("sbtCCdil"));
    auto *f = qobject_cast<TForm *>(form);
    if (!b || !f)
        return;
    // Tag sending is turned off so the key does not also type its fixed tag 231; the click posts
    // the first character of the caption shown instead.
    b->SetSendTagAsKey(false);
    QObject::connect(b, &QAbstractButton::clicked, f, [b, f] {
        const QString c = b->Caption();
        if (!c.isEmpty())
            f->PostChar(c.at(0));
    });
}

void MostraCaixa(QWidget *form, bool maiusculas, bool cedilhaMaiuscula)
{
    // Captions follow the case asked for; a letter key missing from the form is skipped.
    for (char c = 'A'; c <= 'Z'; ++c) {
        auto *b = form->findChild<TBlendedButton *>(QStringLiteral("sbt") + QLatin1Char(c));
        if (b)
            b->SetCaption(QString(maiusculas ? QChar(c) : QChar(c).toLower()));
    }
    if (auto *b = form->findChild<TBlendedButton *>(QStringLiteral("sbtCCdil")))
        b->SetCaption(QString(cedilhaMaiuscula ? QChar(0xC7) : QChar(0xE7)));
}

bool Aceita(QChar c, const QString &sinais)
{
    // Only ASCII letters and digits count, plus ç, Ç and the characters in sinais; other accented
    // letters are refused unless sinais lists them.
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
           c == QChar(0xC7) || c == QChar(0xE7) || sinais.contains(c);
}

void Liga(QWidget *form, const char *nome, std::function<void()> acao)
{
    // The form is the connection's context object, so the action stops running once the form is
    // destroyed.
    QObject::connect(form->findChild<TBlendedButton *>(QString::fromLatin1(nome)), &QAbstractButton::clicked,
                     form, std::move(acao));
}

void TeclaDeFuncao(int &key, Qt::KeyboardModifiers modifiers, const TAcoesTeclas &acoes)
{
    // A handled key is zeroed so it goes no further; keys not listed leave with key unchanged.
    switch (key) {
    case Qt::Key_F4:
        // Alt+F4 is swallowed without running any action; F4 alone passes through.
        if (modifiers & Qt::AltModifier)
            key = 0;
        return;
    case Qt::Key_Shift: acoes.Shift(); break;
    case Qt::Key_CapsLock: acoes.CapsLock(); break;
    case Qt::Key_Backspace: acoes.BackSpace(); break;
    case Qt::Key_Delete: acoes.Limpar(); break;
    case Qt::Key_Escape: acoes.Sair(); break;
    case Qt::Key_Return:
    case Qt::Key_Enter: acoes.Enter(); break;
    default: return;
    }
    key = 0;
}

void LigaTeclas(QWidget *form, const TAcoesTeclas &acoes)
{
    Liga(form, "sbtShift", acoes.Shift);
    Liga(form, "sbtCapsLock", acoes.CapsLock);
    Liga(form, "sbtBackSpace", acoes.BackSpace);
    Liga(form, "sbtLimpar", acoes.Limpar);
    Liga(form, "sbtSair", acoes.Sair);
    Liga(form, "sbtEnter", acoes.Enter);
}

void TMaiusculas::AlternaShift()
{
    m_shift = !m_shift;
    Mostra();
}

void TMaiusculas::AlternaCapsLock()
{
    m_caps = !m_caps;
    // Toggling Caps Lock either way also drops a pending Shift.
    m_shift = false;
    Mostra();
}

void TMaiusculas::Mostra() const
{
    // Maiusculas is Caps Lock XOR Shift, so Shift with Caps Lock on shows small letters; the ç key
    // follows the same case.
    TecladoTouch::MostraCaixa(m_form, Maiusculas(), Maiusculas());
    if (auto *b = m_form->findChild<TBlendedButton *>(QStringLiteral("sbtShift")))
        b->SetDown(m_shift);
    if (auto *b = m_form->findChild<TBlendedButton *>(QStringLiteral("sbtCapsLock")))
        b->SetDown(m_caps);
}

QChar TMaiusculas::Digita(QChar c)
{
    // Only ASCII letters are recased; ç and Ç come back exactly as given.
    const bool letra = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
    if (letra)
        c = Maiusculas() ? c.toUpper() : c.toLower();
    // Shift lasts for one letter: after a letter or ç it drops and the keys are repainted, while
    // digits and signs keep it on.
    if (m_shift && (letra || c == QChar(0xC7) || c == QChar(0xE7))) {
        m_shift = false;
        Mostra();
    }
    return c;
}

namespace {
QList<TTecla> Linha(const char *chars)
{
    QList<TTecla> l;
    // One key of width 1 per byte, each byte read as a Latin-1 character.
    for (const char *p = chars; *p; ++p)
        l << Char(QLatin1Char(*p));
    return l;
}
} // namespace

QList<TTecla> LinhaDigitos() { return Linha("1234567890"); }
QList<TTecla> LinhaQ() { return Linha("qwertyuiop"); }
QList<TTecla> LinhaA()
{
    // ç is added as the tenth key of the row.
    QList<TTecla> l = Linha("asdfghjkl");
    l << Char(QChar(0xE7));
    return l;
}
QList<TTecla> LinhaZ() { return Linha("zxcvbnm"); }

}  // namespace TecladoTouch
