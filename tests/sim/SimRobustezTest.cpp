// Faults at the edges of the simulated libraries: a caller's buffer that is
// too small, and a printer state that cannot be saved.
#include "SimFixture.h"

#include <QDir>
#include <cstring>

namespace {

using ControlFn = int (*)(const char *, char *, int);
using V0 = int (*)();

class SimRobustez : public SimFixture
{
};

// The control answer ("state" is a long JSON text) is cut to fit and always
// ends with a NUL inside the buffer, whichever library answers.
TEST_F(SimRobustez, ControlAnswerStaysInsideTheCallersBuffer)
{
    for (const char *lib : {"BemaFI32.dll", "Mp2032.dll", "Mp20fi32.dll"}) {
        SCOPED_TRACE(lib);
        auto control = Fn<ControlFn>(lib, "EcfSim_Control");
        ASSERT_NE(control, nullptr);
        QByteArray buffer(32, 'x');
        ASSERT_EQ(control("state", buffer.data(), 16), 1);
        EXPECT_EQ(buffer.at(15), '\0');
        EXPECT_EQ(std::strlen(buffer.constData()), 15u);
        EXPECT_EQ(buffer.at(16), 'x'); // nothing written past the size given
    }
}

// A command whose new state could not be written is undone at the next call,
// so it must not be reported as done.
TEST_F(SimRobustez, UnsavedStateIsNotReportedAsDone)
{
    const char lib[] = "BemaFI32.dll";
    ASSERT_EQ(Fn<V0>(lib, "Bematech_FI_AbrePortaSerial")(), 1);
    // A folder in place of the state file makes every save fail.
    QFile::remove(Dir() + QStringLiteral("/BemaFI32.json"));
    ASSERT_TRUE(QDir(Dir()).mkdir(QStringLiteral("BemaFI32.json")));
    EXPECT_EQ(Fn<V0>(lib, "Bematech_FI_LeituraX")(), 0);

    auto control = Fn<ControlFn>(lib, "EcfSim_Control");
    char answer[8] = {};
    EXPECT_EQ(control("clock 2025-03-10T10:00:00", answer, sizeof answer), 0);

    QDir(Dir()).rmdir(QStringLiteral("BemaFI32.json"));
    Fn<V0>(lib, "Bematech_FI_FechaPortaSerial")();
}

} // namespace
