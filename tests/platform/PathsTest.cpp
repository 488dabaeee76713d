/*
 * Tests MapPath, which turns Windows-style paths into local ones, and the file helpers built on
 * it. Paths without a drive resolve below the program folder, and drive letters resolve below
 * DriveRoot() in a lower-case folder. The Windows and System32 folders map to their own places,
 * and ".." never climbs above the program folder or the drive. Existing folders and files are
 * found whatever their case. Folders registered with SetMappedFolder win by longest prefix.
 */
#include "platform/Paths.h"
#include "support/TestFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

class Paths : public TillFixture
{
};

TEST_F(Paths, ProgramFolderAndTefFolders)
{
    // DsDirCad is the program folder itself. The Pendente folder comes back without a trailing
    // slash, unlike TefDisc.
    EXPECT_EQ(DsDirCad(), ProgramDir());
    EXPECT_EQ(dsDirBkpTef(), ProgramDir() + "Dados/TefDisc/");
    EXPECT_EQ(dsDirPenTef(), ProgramDir() + "Dados/TefDisc/Pendente");
    EXPECT_EQ(SystemFolder(), DriveRoot() + "c/Windows/System32/");
}

TEST_F(Paths, MapsWindowsStylePaths)
{
    const QString p = ProgramDir();
    const QString c = DriveRoot() + "c/";
    // A leading backslash or none both mean the program folder, and a trailing separator is kept.
    // Backslashes and doubled slashes become single slashes, so a local absolute path only has its
    // separators cleaned. The Windows folder matches only as a whole folder name, in any case, so
    // "WindowsOld" stays an ordinary drive path. An empty input stays empty.
    const struct
    {
        QString in;
        QString out;
    } cases[] = {
        {"\\Dados\\TefDisc\\Pendente", p + "Dados/TefDisc/Pendente"},
        {"Dados\\Tabelas_Zov\\", p + "Dados/Tabelas_Zov/"},
        {"ultTef.cds", p + "ultTef.cds"},
        {DsDirCad() + "\\Dados\\TefDisc\\", p + "Dados/TefDisc/"}, // folder with "\" pasted after it
        {"C:\\MenuFiscal\\", c + "MenuFiscal/"},
        {"C:\\MenuFiscal\\Espelho_MFD_", c + "MenuFiscal/Espelho_MFD_"},
        {"c:\\sweda\\rfd\\SW", c + "sweda/rfd/SW"},
        {"C:\\Sweda", c + "Sweda"},
        {"C:\\", c},
        {"c:/tef_dial/resp/", c + "tef_dial/resp/"},
        {"D:\\Backup\\x.bak", DriveRoot() + "d/Backup/x.bak"},
        {"C:\\Windows\\System32\\Bemafi32.ini", SystemFolder() + "Bemafi32.ini"},
        {"c:\\WINDOWS\\system32\\", SystemFolder()},
        {"C:\\Windows\\Ppvisa.ini", WindowsFolder() + "Ppvisa.ini"},
        {"C:\\WindowsOld\\x", c + "WindowsOld/x"}, // not the Windows folder
        {"\\..\\..\\etc\\passwd", p + "etc/passwd"},  // never above the program folder
        {"C:\\..\\..\\x", c + "x"},                   // nor above the drive
        {"\\Dados\\.\\Img\\..\\Img\\fundo.jpg", p + "Dados/Img/fundo.jpg"},
        {"/var/tmp//pdv\\x", "/var/tmp/pdv/x"},
        {"", ""},
    };
    for (const auto &t : cases)
        EXPECT_EQ(MapPath(t.in), t.out) << t.in.toStdString();
}

TEST_F(Paths, ExistingFoldersAreFoundWhateverTheCase)
{
    ASSERT_TRUE(QDir().mkpath(ProgramDir() + "Dados/TefDisc"));
    // mkpath created "Dados/TefDisc" in that case, so "\\DADOS\\tefdisc\\" resolves to the folder
    // as it exists on disk. "Backup" does not exist, so it keeps the case it was given.
    EXPECT_EQ(MapPath("\\DADOS\\tefdisc\\Novo.txt"), ProgramDir() + "Dados/TefDisc/Novo.txt");
    EXPECT_EQ(MapPath("\\dados\\Backup\\"), ProgramDir() + "Dados/Backup/");

    QFile f(ProgramDir() + "Dados/Zov.Exe");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // File names are matched ignoring case as well, and FileExists uses the same lookup.
    EXPECT_EQ(MapPath("\\Dados\\ZOV.exe"), ProgramDir() + "Dados/Zov.Exe");
    EXPECT_TRUE(FileExists("\\dados\\zov.exe"));
}

TEST_F(Paths, ConfiguredFoldersLongestPrefixWins)
{
    const QString a = Sandbox().Root() + "sweda/";
    const QString b = Sandbox().Root() + "rfd/";
    // The second mapping is longer, so paths under c:\sweda\rfd go to b even though they also
    // start with c:\sweda. "swedax" shares the letters but not the folder boundary, so it maps as
    // an ordinary drive path.
    SetMappedFolder("C:\\Sweda", a);
    SetMappedFolder("c:\\sweda\\RFD\\", b);
    EXPECT_EQ(MapPath("C:\\Sweda\\x.txt"), a + "x.txt");
    EXPECT_EQ(MapPath("c:\\SWEDA\\rfd\\SW1.txt"), b + "SW1.txt");
    EXPECT_EQ(MapPath("c:\\swedax\\y"), DriveRoot() + "c/swedax/y");

    // An empty target removes the mapping, and the path falls back to the drive mapping.
    SetMappedFolder("C:\\Sweda", {});
    EXPECT_EQ(MapPath("C:\\Sweda\\x.txt"), DriveRoot() + "c/Sweda/x.txt");
}

TEST_F(Paths, EnvironmentGivesTheProgramFolderWhenNoSetter)
{
    // The overrides are saved and cleared so that only POS_PROGRAM_DIR decides. With that variable
    // unset as well, the executable's folder is used. Both are restored afterwards.
    const TPathOverrides saved = PathOverrides();
    SetPathOverrides({});
    const QByteArray before = qgetenv("POS_PROGRAM_DIR");
    qputenv("POS_PROGRAM_DIR", (Sandbox().Root() + "outra").toUtf8());
    EXPECT_EQ(DsDirCad(), Sandbox().Root() + "outra/");
    qunsetenv("POS_PROGRAM_DIR");
    EXPECT_EQ(DsDirCad(), QCoreApplication::applicationDirPath() + "/");
    if (!before.isNull())
        qputenv("POS_PROGRAM_DIR", before);
    SetPathOverrides(saved);
}

TEST_F(Paths, FileRoutinesTakeWindowsPaths)
{
    EXPECT_FALSE(DirectoryExists("\\Dados\\TefDisc\\Pendente"));
    // ForceDirectories creates every missing level and also returns true when the folder already
    // exists. DirectoryExists matches in any case.
    EXPECT_TRUE(ForceDirectories("\\Dados\\TefDisc\\Pendente"));
    EXPECT_TRUE(QFileInfo(ProgramDir() + "Dados/TefDisc/Pendente").isDir());
    EXPECT_TRUE(DirectoryExists("\\dados\\tefdisc\\pendente"));
    EXPECT_TRUE(ForceDirectories("\\Dados\\TefDisc\\Pendente")); // already there
    EXPECT_FALSE(FileExists("\\Dados\\TefDisc")); // a folder is not a file

    QFile f(ProgramDir() + "Dados/TefDisc/intpos.001");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_TRUE(FileExists("\\Dados\\TefDisc\\intpos.001"));
    EXPECT_TRUE(DeleteFile("\\Dados\\TefDisc\\intpos.001"));
    // DeleteFile returns false both for a file already gone and for a folder.
    EXPECT_FALSE(DeleteFile("\\Dados\\TefDisc\\intpos.001")); // nothing left to delete
    EXPECT_FALSE(DeleteFile("\\Dados\\TefDisc"));            // never a folder

    // A level that is a file cannot become a folder.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // intpos.001 exists again as a file, so no sub-folder can be made under it and
    // ForceDirectories reports false.
    EXPECT_FALSE(ForceDirectories("\\Dados\\TefDisc\\intpos.001\\sub"));
}

} // namespace
