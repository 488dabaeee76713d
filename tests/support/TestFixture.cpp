/*
 * Gives each test a till of its own inside a temporary folder. The constructor first records every
 * global override it will touch (paths, settings and lock folders, host name, power-off), then
 * points them into the sandbox; the destructor writes the recorded values back.
 */
#include "support/TestFixture.h"

#include "platform/HostName.h"
#include "platform/Settings.h"
#include "platform/WinServices.h"

#include <QDir>

// The initializers run before the body, so they capture the overrides as they were before this
// sandbox changed them.
TTillSandbox::TTillSandbox()
    : m_dir(QDir::tempPath() + QLatin1String("/till-XXXXXX")),
      m_savedPaths(PathOverrides()),
      m_savedSettings(SettingsFolderOverride()),
      m_savedLocks(LockFolderOverride()),
      m_savedHost(HostProgramNameOverride()),
      m_savedPowerOffCommand(PowerOffCommandOverride()),
      m_savedPowerOffDisabled(PowerOffDisabled())
{
    // Without a temporary folder nothing is overridden, and the destructor just rewrites the
    // unchanged values.
    if (!m_dir.isValid())
        return;
    QDir root(m_dir.path());
    root.mkpath(QStringLiteral("bin"));
    root.mkpath(QStringLiteral("config"));
    root.mkpath(QStringLiteral("locks"));

    TPathOverrides paths;
    paths.programFolder = ProgramDir();
    paths.driveRoot = Root() + QLatin1String("drive/");
    SetPathOverrides(paths);
    SetSettingsFolder(ConfigDir());
    SetLockFolder(Root() + QLatin1String("locks/"));
    SetPowerOffDisabled(true);
    ResetPowerOffRequests();
}

TTillSandbox::~TTillSandbox()
{
    SetPathOverrides(m_savedPaths);
    SetSettingsFolder(m_savedSettings);
    SetLockFolder(m_savedLocks);
    SetHostProgramNameOverride(m_savedHost);
    SetPowerOffCommand(m_savedPowerOffCommand);
    SetPowerOffDisabled(m_savedPowerOffDisabled);
    // Input blocking was never recorded, so it is switched off rather than restored.
    BlockInput(false);
}

QString TTillSandbox::Root() const { return m_dir.path() + QLatin1Char('/'); }
QString TTillSandbox::ProgramDir() const { return Root() + QLatin1String("bin/"); }
QString TTillSandbox::ConfigDir() const { return Root() + QLatin1String("config/"); }
