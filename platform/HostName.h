// The name of the host program decides the edition: "QIX.EXE" is the second
// edition, "ZUD.EXE" and "WYV.EXE" connect with their own tag. On Linux the
// host's file name has no extension, so it is compared as if it were a
// Windows program: upper-cased base name with ".EXE" implied.
#pragma once

#include <QString>

// Pure mapping of a program path (Linux or Windows style) to the name the
// editions are compared with: "/opt/pdv/qix" -> "QIX.EXE",
// "C:\\PDV\\Zud.exe" -> "ZUD.EXE". An empty path gives an empty name.
QString HostFileName(const QString &programPath);

// Name of the running host. POS_HOST_NAME (or SetHostProgramNameOverride)
// wins, mapped by HostFileName, so "zud" and "ZUD.EXE" both work. Otherwise
// the name the program was started under (argv[0]), so a link named "zud"
// to the host runs that edition.
QString HostProgramName();

// True when the running host is `name` ("QIX.EXE", ...), regardless of case.
bool HostIs(const QString &name);

// Folder of the running executable (links resolved), with a trailing "/".
QString HostProgramFolder();

// Test hook; an empty text removes the override.
void SetHostProgramNameOverride(const QString &name);
QString HostProgramNameOverride();
