// Folders of the till. Windows-style paths ("\Dados\TefDisc\Pendente",
// "C:\MenuFiscal\", the system folder) are turned into Linux paths by one
// function, MapPath, which every file access of the system goes through.
//
//  - "\Dados\X" or "Dados\X"          -> program folder + "Dados/X"
//  - "C:\MenuFiscal\" (any drive)     -> drive root + "c/MenuFiscal/"
//  - "C:\Windows\..."                 -> WindowsFolder() + ...
//  - "C:\Windows\System32\..."        -> SystemFolder() + ...
//  - folders given to SetMappedFolder -> their Linux folder
//  - "/abs/linux/path" (mixed "\" allowed, e.g. DsDirCad() + "\Dados")
//                                     -> itself, backslashes as separators
// Windows ignores case in names and Linux does not, so every existing
// component is matched regardless of case ("\DADOS\JUP" finds "Dados/").
// ".." never climbs above the root it is mapped under, and a trailing
// separator is kept.
#pragma once

#include <QString>

// Program folder, with a trailing "/". The host's folder unless
// POS_PROGRAM_DIR or SetProgramFolder says otherwise.
QString DsDirCad();
// DsDirCad() + "Dados/TefDisc/" and DsDirCad() + "Dados/TefDisc/Pendente".
QString dsDirBkpTef();
QString dsDirPenTef();

// Linux folders standing for the Windows ones, each with a trailing "/".
// Drive root: POS_DRIVE_ROOT, else program folder + "drive/"; drive C is
// its sub-folder "c/". Windows folder: POS_WINDOWS_DIR, else drive C +
// "Windows/". System folder: POS_SYSTEM_DIR, else Windows folder +
// "System32/".
QString DriveRoot();
QString WindowsFolder();
QString SystemFolder();
// The drive of the Windows folder as Windows code expects it: "C:".
QString WindowsDrive();

// Maps a Windows-style (or Linux) path as described above.
QString MapPath(const QString &path);

// Maps the Windows folder `windowsPrefix` (e.g. "C:\Sweda") onto `linuxFolder`;
// the longest matching prefix wins. An empty Linux folder removes the entry.
void SetMappedFolder(const QString &windowsPrefix, const QString &linuxFolder);

// Overrides, for start-up configuration and tests. Empty means the default.
struct TPathOverrides
{
    QString programFolder;
    QString driveRoot;
    QString windowsFolder;
    QString systemFolder;
    bool operator==(const TPathOverrides &) const = default;
};
TPathOverrides PathOverrides();
void SetPathOverrides(const TPathOverrides &overrides); // also clears SetMappedFolder entries
void SetProgramFolder(const QString &folder);

// File routines taking Windows-style paths (mapped first).
bool ForceDirectories(const QString &path); // creates every missing level; true when it exists afterwards
bool FileExists(const QString &path);       // a file, not a folder
bool DirectoryExists(const QString &path);
bool DeleteFile(const QString &path);       // true when a file was removed
