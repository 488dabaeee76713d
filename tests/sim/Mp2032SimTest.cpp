// The non-fiscal printer library prints each port on its own roll.
#include "SimFixture.h"

namespace {

// Drives the non-fiscal library through its exported entries and checks the paper file it writes
// for each port. The first test opens COM3 and sends two formatted lines and two raw commands. It
// then closes COM3, reopens on LPT1 and prints one line, and expects each port's roll to hold only
// its own output. The second test turns the printer off and expects the open to fail.
const char kLib[] = "Mp2032.dll";
using Start = int (*)(const char *);
using Format = int (*)(const char *, int, int, int, int, int);
using Raw = int (*)(const char *, int);
using Stop = int (*)();

class Mp2032Sim : public SimFixture
{
};

TEST_F(Mp2032Sim, LinesCutAndDrawerReachTheRollOfThePort)
{
    ASSERT_EQ(Fn<Start>(kLib, "IniciaPorta")("COM3"), 1);
    // The second argument picks the print style: on the expected roll, 2 gives spaced letters ("M
    // E S A   1 2 ") while 3 prints the text plainly, and "\r\n" ends up as a single "\n".
    EXPECT_EQ(Fn<Format>(kLib, "FormataTX")("MESA 12\r\n", 2, 0, 0, 1, 0), 1);
    EXPECT_EQ(Fn<Format>(kLib, "FormataTX")("1 X FEIJOADA\r\n", 3, 0, 0, 0, 0), 1);
    // Raw commands carry their byte length; after these two, the expected roll shows a cut line
    // followed by a drawer marker.
    EXPECT_EQ(Fn<Raw>(kLib, "ComandoTX")("\x1bm", 2), 1);
    EXPECT_EQ(Fn<Raw>(kLib, "ComandoTX")("\x1bv\x8c", 3), 1);
    EXPECT_EQ(Fn<Stop>(kLib, "FechaPorta")(), 1);
    // The paper file is named after the open port, so after reopening, LPT1 output lands in its
    // own file and none of it reaches the COM3 roll.
    ASSERT_EQ(Fn<Start>(kLib, "IniciaPorta")("LPT1"), 1);
    EXPECT_EQ(Fn<Format>(kLib, "FormataTX")("BAR\n", 3, 0, 0, 0, 0), 1);
    Fn<Stop>(kLib, "FechaPorta")();

    EXPECT_EQ(ReadFile(QStringLiteral("Mp2032-COM3.paper.txt")),
              QStringLiteral("M E S A   1 2 \n1 X FEIJOADA\n- - - - - - - - - - corte - - - - - - - - - - -\n[gaveta]\n"));
    EXPECT_EQ(ReadFile(QStringLiteral("Mp2032-LPT1.paper.txt")), QStringLiteral("BAR\n"));
    // Once the port is closed, formatting returns 0 and prints nothing.
    EXPECT_EQ(Fn<Format>(kLib, "FormataTX")("LOST\n", 3, 0, 0, 0, 0), 0) << "port closed";
}

TEST_F(Mp2032Sim, SwitchedOffPrinterDoesNotOpen)
{
    // While powered off, both opening the port and printing return 0; power is switched back on
    // before the test ends.
    Control(kLib, QStringLiteral("power off"));
    EXPECT_EQ(Fn<Start>(kLib, "IniciaPorta")("COM3"), 0);
    EXPECT_EQ(Fn<Format>(kLib, "FormataTX")("X\n", 3, 0, 0, 0, 0), 0);
    Control(kLib, QStringLiteral("power on"));
}

} // namespace
