// Which database the program uses.
#pragma once

#include <QString>

// "SQLITE" or "POSTGRES": the engine of the live connection, or of the
// configured one when nothing is connected yet.
QString UsedDatabase();
