// Access rights of the logged operator, the password-age rules after a login
// and the waiter's password check: the guarded side of the main window's unit.
#pragma once

#include <QDate>
#include <QString>
#include <functional>

// The flag at position n (from 1) of stDSSENHACAIXA, trimmed; "N" when the
// string has nothing there.
QString ControleAcess(int funcao);
// "S" allowed; "C" allowed when a supervisor confirms (function 99 always
// asks one); anything else refused. Empties stCdOpeResp first.
bool VerificaAcesso(int funcao);
// Password-age rules of an operator after a login; true when they may go on.
bool ControleSenha(const QString &operador);
// The operator password of a waiter when tables and tabs are handled for
// them; true when it is not asked or was typed right.
bool ControleSenhOper(const QString &mesa, const QString &garcom);

// What the rules reach outside this unit; tests stand in for them.
struct TServicosAcesso
{
    TServicosAcesso();  // the defaults
    // The password-change dialog; true when the password was changed.
    std::function<bool(const QString &operador)> AlteraSenha;
    std::function<QDate()> Hoje;
};
TServicosAcesso &ServicosAcesso();
void RestauraServicosAcesso();
