// Test entry: every test runs inside one TApplication on the offscreen
// platform, so screens can be created and driven without a display, and an
// exception escaping an event handler behaves as it does in the program.
#include "platform/Application.h"
#include "support/ScreenHarness.h"

#include <gtest/gtest.h>

namespace {
QtMessageHandler s_previousHandler = nullptr;

// The offscreen platform cannot cut windows or pass size hints; saying so
// for every rounded form would bury the real warnings.
void FilterPlatformNoise(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith(QLatin1String("This plugin does not support")))
        return;
    if (s_previousHandler)
        s_previousHandler(type, context, message);
}
} // namespace

int main(int argc, char **argv)
{
    s_previousHandler = qInstallMessageHandler(FilterPlatformNoise);
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                   : qgetenv("QT_QPA_PLATFORM"));
    TApplication app(argc, argv);
    // A modal window that no test answers must not hang the run.
    InstallModalWatchdog(10000);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
