// Main window unit: the package entry and the main window of the till.
#pragma once

class QWidget;

extern "C" {
// Runs the program until the main window closes; returns the process exit code.
__attribute__((visibility("default"))) int IniProc(int argc, char **argv);
}

// Creates the main window once and shows it modally; false when it ended in error.
bool CriaPrincipal();
