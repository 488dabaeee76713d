/*
 * Checks how program paths become upper-case Windows-style executable names, and how the running
 * program's name can be replaced. HostFileName is tested on a table of paths. HostProgramName and
 * HostIs are then checked against the test executable, the POS_HOST_NAME environment variable and
 * the setter, in rising order of precedence. The override test puts back what it changes.
 */
#include "platform/HostName.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace {

struct HostCase
{
    const char *path;
    const char *name;
};

TEST(HostName, MapsProgramPathsToWindowsNames)
{
    // The table pins the rules. The last path part after either kind of slash is taken once spaces
    // are trimmed. ".exe" is added only when absent in any case, and a dot in a folder name does
    // not count. A path ending in a separator, or an empty path, yields an empty name.
    const HostCase cases[] = {
        {"/opt/pdv/bin/qix", "QIX.EXE"},
        {"qix", "QIX.EXE"},
        {"./zud", "ZUD.EXE"},
        {"C:\\Quorvia\\Bin\\Zud.exe", "ZUD.EXE"},
        {"wyv.EXE", "WYV.EXE"},
        {"/opt/pdv/bin/zov.exe", "ZOV.EXE"},
        {"/opt/my.app/bin/pos_tests", "POS_TESTS.EXE"},
        {"  /opt/pdv/qix  ", "QIX.EXE"},
        {"/opt/pdv/", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HostFileName(QString::fromUtf8(c.path)), QString::fromUtf8(c.name)) << c.path;
}

TEST(HostName, RunningProgramAndOverrides)
{
    // Both the override and the variable are saved first, so the test can clear them and restore
    // them at the end whatever another test left.
    const QString saved = HostProgramNameOverride();
    const QByteArray savedEnv = qgetenv("POS_HOST_NAME");
    qunsetenv("POS_HOST_NAME");
    SetHostProgramNameOverride({});

    // The test executable itself.
    EXPECT_EQ(HostProgramName(), HostFileName(QCoreApplication::applicationFilePath()));

    qputenv("POS_HOST_NAME", "zud");
    EXPECT_EQ(HostProgramName(), QStringLiteral("ZUD.EXE"));
    EXPECT_TRUE(HostIs(QStringLiteral("zud.exe")));
    EXPECT_FALSE(HostIs(QStringLiteral("QIX.EXE")));

    SetHostProgramNameOverride(QStringLiteral("QIX.EXE")); // the setter wins over the environment
    EXPECT_TRUE(HostIs(QStringLiteral("QIX.EXE")));

    // isNull tells an unset variable from one set to an empty value, so an unset variable is unset
    // again rather than left empty.
    SetHostProgramNameOverride(saved);
    if (savedEnv.isNull())
        qunsetenv("POS_HOST_NAME");
    else
        qputenv("POS_HOST_NAME", savedEnv);
}

TEST(HostName, ProgramFolderIsTheExecutablesFolder)
{
    EXPECT_EQ(HostProgramFolder(), QCoreApplication::applicationDirPath() + QLatin1Char('/'));
}

} // namespace
