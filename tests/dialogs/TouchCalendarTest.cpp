// The touch calendar: month layout, the 30-day moves and the answers.
#include "common/Cli_rev00008.h"
#include "dialogs/DialogDriver.h"
#include "runtime/TouchControls.h"
#include "support/ScreenHarness.h"

#include <gtest/gtest.h>

namespace {

// Passed to every TouchCalendar call; the tests expect kCor1 on the button of the shown date and
// kCor2 on the other days.
const TColor kCor1 = RGBToColor(117, 172, 255), kCor2 = RGBToColor(223, 236, 255);

class TouchCalendarTest : public ::testing::Test
{
protected:
    // Fixes the calendar's "today" so layouts and answers are predictable; TearDown sets the hook
    // back to nullptr.
    void Hoje(int y, int m, int d)
    {
        Cli_rev00008::HojeCalendario = [=] { return QDate(y, m, d); };
    }
    void TearDown() override { Cli_rev00008::HojeCalendario = nullptr; }
};

// Day buttons are named with a two-digit number: n = 7 finds "sbtD07".
TTouchButtonBase *Dia(QWidget *dlg, int n)
{
    return ScreenHarness::Find<TTouchButtonBase>(dlg, QStringLiteral("sbtD%1").arg(n, 2, 10, QLatin1Char('0')));
}

TEST_F(TouchCalendarTest, MonthStartingOnSaturdayUsesButtonSevenAndTheSixthRow)
{
    // With Sunday in the first column, a Saturday start leaves buttons 1 to 6 blank, puts the 1st
    // on button 7 and the 31st on button 37, in the sixth row of seven.
    Hoje(2026, 8, 1);  // a Saturday
    ScreenHarness h;
    h.Expect("TfrmTouchCalendar").Inspect([](QWidget *dlg) {
        EXPECT_EQ(dialogs::Texto(dlg, "lblData"), "01/08/2026");
        for (int n = 1; n <= 6; ++n) {
            EXPECT_FALSE(Dia(dlg, n)->isEnabled()) << n;
            EXPECT_EQ(Dia(dlg, n)->Caption(), "") << n;
        }
        EXPECT_EQ(Dia(dlg, 7)->Caption(), "1");
        EXPECT_TRUE(Dia(dlg, 7)->isEnabled());
        EXPECT_EQ(Dia(dlg, 7)->BrushColor(), ToQColor(kCor1));  // today
        EXPECT_EQ(Dia(dlg, 8)->BrushColor(), ToQColor(kCor2));
        EXPECT_EQ(Dia(dlg, 36)->Caption(), "30");  // sixth row
        EXPECT_EQ(Dia(dlg, 37)->Caption(), "31");
        EXPECT_FALSE(Dia(dlg, 38)->isEnabled());
        dialogs::Foto(dlg, "calendario");
    }).Click("sbtD10");  // 4 August
    EXPECT_EQ(TouchCalendar("", kCor1, kCor2), "04/08/2026");
    EXPECT_TRUE(h.Verify(3000));
}

TEST_F(TouchCalendarTest, ThirtyDaysForwardCanSkipAMonthAndBackComesBack)
{
    Hoje(2026, 1, 31);
    ScreenHarness h;
    h.Expect("TfrmTouchCalendar").Inspect([](QWidget *dlg) {
        // 31 January plus 30 days: one day reaches 1 February, 28 more reach 1 March, and the last
        // one gives 2 March. Back 30 days from there returns to 31 January, and 30 more reach 1
        // January.
        ScreenHarness::Click(dlg, "sbtPosterior");
        EXPECT_EQ(dialogs::Texto(dlg, "lblData"), "02/03/2026");  // February skipped
        // March 2026 starts on a Sunday; the 2nd is highlighted.
        EXPECT_EQ(Dia(dlg, 1)->Caption(), "1");
        EXPECT_EQ(Dia(dlg, 2)->BrushColor(), ToQColor(kCor1));
        EXPECT_EQ(Dia(dlg, 31)->Caption(), "31");
        ScreenHarness::Click(dlg, "sbtAnterior");
        EXPECT_EQ(dialogs::Texto(dlg, "lblData"), "31/01/2026");
        EXPECT_EQ(Dia(dlg, 5)->Caption(), "1");  // January 2026 starts on a Thursday
        ScreenHarness::Click(dlg, "sbtAnterior");
        EXPECT_EQ(dialogs::Texto(dlg, "lblData"), "01/01/2026");
    }).Keys({Qt::Key_Return});
    EXPECT_EQ(TouchCalendar("", kCor1, kCor2), "01/01/2026");
    EXPECT_TRUE(h.Verify(3000));
}

TEST_F(TouchCalendarTest, EnterGivesTodayAndEscapeNothing)
{
    Hoje(2026, 12, 12);
    ScreenHarness h;
    h.Expect("TfrmTouchCalendar").Keys({Qt::Key_Return});
    // Moving to another date and then pressing Escape gives "", not the moved-to date.
    h.Expect("TfrmTouchCalendar").Inspect([](QWidget *dlg) {
        ScreenHarness::Click(dlg, "sbtPosterior");
        auto *f = static_cast<TfrmTouchCalendar *>(dlg);
        f->DiaClick(0);  // a button without a date does nothing
        EXPECT_TRUE(dlg->isVisible());
    }).Keys({Qt::Key_Escape});
    EXPECT_EQ(TouchCalendar("", kCor1, kCor2), "12/12/2026");
    EXPECT_EQ(TouchCalendar("", kCor1, kCor2), "");
    EXPECT_TRUE(h.Verify(3000));
    // Expected to be false once both calendars have closed.
    EXPECT_FALSE(Cli_rev00008::boTouchCriado);
}

}  // namespace
