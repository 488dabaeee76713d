// Shared set-up of the simulator tests: a fresh printer folder per test and
// typed access to the simulated libraries through the vendor-library loader,
// exactly as a driver reaches them.
#pragma once

#include "platform/VendorLibrary.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class SimFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_oldDir = qgetenv("POS_ECF_DIR");
        m_oldFaults = qgetenv("POS_ECF_FAULTS");
        qputenv("POS_ECF_DIR", m_dir.path().toLocal8Bit());
        qunsetenv("POS_ECF_FAULTS");
    }
    void TearDown() override
    {
        qputenv("POS_ECF_DIR", m_oldDir);
        if (m_oldFaults.isEmpty())
            qunsetenv("POS_ECF_FAULTS");
        else
            qputenv("POS_ECF_FAULTS", m_oldFaults);
    }

    TVendorLibrary *Lib(const char *windowsName)
    {
        QString error;
        TVendorLibrary *lib = TVendorLibrary::Load(QString::fromLatin1(windowsName), &error);
        EXPECT_NE(lib, nullptr) << error.toStdString();
        return lib;
    }

    template <typename F> F Fn(const char *windowsName, const char *entry)
    {
        TVendorLibrary *lib = Lib(windowsName);
        F f = lib ? lib->Entry<F>(entry) : nullptr;
        EXPECT_NE(f, nullptr) << entry;
        return f;
    }

    // Support command on a library's printer ("paper out", "clock ...").
    QString Control(const char *windowsName, const QString &command)
    {
        using ControlFn = int (*)(const char *, char *, int);
        QByteArray answer(65536, '\0');
        auto f = Fn<ControlFn>(windowsName, "EcfSim_Control");
        EXPECT_EQ(f(command.toLatin1().constData(), answer.data(), answer.size()), 1) << command.toStdString();
        return QString::fromUtf8(answer.constData());
    }

    QString ReadFile(const QString &name)
    {
        QFile f(m_dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QString Dir() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldDir, m_oldFaults;
};
