#include "startup/Cli_Rev10000.h"

#include <QApplication>
#include <QDialog>
#include <memory>

namespace {
std::unique_ptr<QApplication> ownApp;
}

bool CriaPrincipal()
{
    QDialog main;
    main.setObjectName("frmPrincipal");
    main.setWindowTitle("Vendral");
    main.setFixedSize(800, 600);
    main.exec();
    return true;
}

int IniProc(int argc, char **argv)
{
    // The host gives the process arguments; the application object lives as
    // long as the program, unless a caller (the tests) already made one.
    static int s_argc = argc;
    if (!QApplication::instance())
        ownApp = std::make_unique<QApplication>(s_argc, argv);
    bool ok = CriaPrincipal();
    ownApp.reset();
    return ok ? 0 : 1;
}
