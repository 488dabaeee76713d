// Drives the touch dialogs as an operator: a script of button taps, real
// keys and typed text, run against an open dialog from a harness step.
//
//   "1 2 b:sbtEnter"   taps the keys of "1" and "2", then the button sbtEnter
//   "t:ab-c"           types the text on the physical keyboard
//   "k:Backspace"      presses a physical key (Backspace, Delete, Escape,
//                      Return, Shift, CapsLock, Left, Right)
//   "sp"               taps the space key
#pragma once

#include "startup/Cli_Rev10000.h"

#include <QString>
#include <QWidget>
#include <functional>

namespace dialogs {

using NomeTecla = std::function<QString(QChar)>;

// Runs the script on the dialog; stops early when the dialog closes.
void Roda(QWidget *dlg, const QString &script, const NomeTecla &nome);
// The key name of the shared keyboards ("sbtA", "sbt1", "sbtCCdil" ...).
QString TeclaPadrao(QChar ch);
// Saves the dialog into /tmp/dialogs/<nome>.png.
void Foto(QWidget *dlg, const QString &nome);
// Text of a label on the dialog.
QString Texto(QWidget *dlg, const char *label);

// The blue scheme of the main window and an empty scheme code, so that the
// dialogs paint as on a till.
class Cores
{
public:
    Cores();
    ~Cores();

private:
    TColor m_salvas[5];
    QString m_esquema;
};

}  // namespace dialogs
