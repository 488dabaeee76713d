/*
 * Turns a space-separated step script into taps, typed text and key presses on an open dialog
 * through ScreenHarness, and adds helpers that read a label and save a screenshot. Roda maps
 * one-character steps to button names through the caller's NomeTecla, so each test chooses the
 * naming; TeclaPadrao gives the shared keyboards' names. Cores swaps the five global colours and
 * the scheme code for its lifetime and puts the saved values back when destroyed.
 */
#include "dialogs/DialogDriver.h"

#include "common/TecladoTouch.h"
#include "support/ScreenHarness.h"

#include <QDir>
#include <QLabel>
#include <QPointer>
#include <gtest/gtest.h>

namespace dialogs {

void Roda(QWidget *dlg, const QString &script, const NomeTecla &nome)
{
    // The QPointer becomes null if a step deletes the dialog, so the check before each step never
    // touches a freed widget. The check runs before a step, not after, so a script may close the
    // dialog with its last step.
    QPointer<QWidget> guarda(dlg);
    const QStringList passos = script.split(u' ', Qt::SkipEmptyParts);
    for (const QString &p : passos) {
        if (!guarda || !guarda->isVisible()) {
            ADD_FAILURE() << "dialog closed before step " << p.toStdString() << " of: "
                          << script.toStdString();
            return;
        }
        if (p.startsWith(QLatin1String("b:"))) {
            ScreenHarness::Click(dlg, p.mid(2));
        } else if (p.startsWith(QLatin1String("t:"))) {
            ScreenHarness::Type(dlg, p.mid(2));
        } else if (p.startsWith(QLatin1String("k:"))) {
            static const QHash<QString, int> teclas = {
                {"Backspace", Qt::Key_Backspace}, {"Delete", Qt::Key_Delete},
                {"Escape", Qt::Key_Escape},       {"Return", Qt::Key_Return},
                {"Shift", Qt::Key_Shift},         {"CapsLock", Qt::Key_CapsLock},
                {"Left", Qt::Key_Left},           {"Right", Qt::Key_Right}};
            const QString k = p.mid(2);
            if (!teclas.contains(k)) {
                ADD_FAILURE() << "unknown key " << k.toStdString();
                return;
            }
            ScreenHarness::Key(dlg, teclas.value(k));
        } else if (p == QLatin1String("sp")) {
            ScreenHarness::Click(dlg, nome(u' '));
        } else if (p.size() == 1) {
            ScreenHarness::Click(dlg, nome(p.at(0)));
        } else {
            ADD_FAILURE() << "bad script step " << p.toStdString();
            return;
        }
    }
}

QString TeclaPadrao(QChar ch)
{
    return TecladoTouch::NomeTecla(ch);
}

void Foto(QWidget *dlg, const QString &nome)
{
    QDir().mkpath(QStringLiteral("/tmp/dialogs"));
    ScreenHarness::Screenshot(dlg, QStringLiteral("/tmp/dialogs/") + nome + QStringLiteral(".png"));
}

QString Texto(QWidget *dlg, const char *label)
{
    auto *l = ScreenHarness::Find<QLabel>(dlg, QString::fromLatin1(label));
    // A missing label also gives an empty string, the same as an empty label.
    return l ? l->text() : QString();
}

Cores::Cores()
{
    TColor *g[5] = {&inCor1, &inCor2, &inCor3, &inCor4, &inCor5};
    for (int i = 0; i < 5; ++i)
        m_salvas[i] = *g[i];
    m_esquema = stIdEsquema;
    inCor1 = RGBToColor(193, 218, 255);
    inCor2 = RGBToColor(223, 236, 255);
    inCor3 = RGBToColor(117, 172, 255);
    inCor4 = RGBToColor(0, 0, 128);
    inCor5 = RGBToColor(244, 249, 255);
    stIdEsquema.clear();
}

Cores::~Cores()
{
    TColor *g[5] = {&inCor1, &inCor2, &inCor3, &inCor4, &inCor5};
    for (int i = 0; i < 5; ++i)
        *g[i] = m_salvas[i];
    stIdEsquema = m_esquema;
}

}  // namespace dialogs
