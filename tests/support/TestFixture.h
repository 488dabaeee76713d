// Each test gets a till of its own: a fresh temporary program folder (with
// "drive/" for the Windows drives below it), its own settings file, its own
// lock folder and no powering off. Everything is put back afterwards.
//
//   class MyTest : public TillFixture {};
//   TEST_F(MyTest, Something) { ... ProgramDir() ... }
//
// Fixtures that must derive from something else (parameterised tests) hold a
// TTillSandbox member instead.
#pragma once

#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>

class TTillSandbox
{
public:
    TTillSandbox();
    ~TTillSandbox();
    TTillSandbox(const TTillSandbox &) = delete;
    TTillSandbox &operator=(const TTillSandbox &) = delete;

    bool IsValid() const { return m_dir.isValid(); }
    QString ProgramDir() const; // with a trailing "/"; DsDirCad() points here
    QString ConfigDir() const;  // with a trailing "/"; the settings file lives here
    QString Root() const;       // the temporary folder holding both
    QString FilePath(const QString &relative) const { return ProgramDir() + relative; }

private:
    QTemporaryDir m_dir;
    TPathOverrides m_savedPaths;
    QString m_savedSettings;
    QString m_savedLocks;
    QString m_savedHost;
    QString m_savedPowerOffCommand;
    bool m_savedPowerOffDisabled = false;
};

class TillFixture : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_sandbox.IsValid()); }

    QString ProgramDir() const { return m_sandbox.ProgramDir(); }
    QString ConfigDir() const { return m_sandbox.ConfigDir(); }
    QString FilePath(const QString &relative) const { return m_sandbox.FilePath(relative); }
    const TTillSandbox &Sandbox() const { return m_sandbox; }

private:
    TTillSandbox m_sandbox;
};

// The same for value-parameterised tests.
template <typename T>
class TillFixtureWithParam : public ::testing::TestWithParam<T>
{
protected:
    void SetUp() override { ASSERT_TRUE(m_sandbox.IsValid()); }

    QString ProgramDir() const { return m_sandbox.ProgramDir(); }
    QString ConfigDir() const { return m_sandbox.ConfigDir(); }
    QString FilePath(const QString &relative) const { return m_sandbox.FilePath(relative); }
    const TTillSandbox &Sandbox() const { return m_sandbox; }

private:
    TTillSandbox m_sandbox;
};
