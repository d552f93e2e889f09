// How often an idle screen of the shell wakes: counted on the virtual clock
// (a count of sleeps, not a time). The clock's second is the only thing that
// changes these screens without input, so a minute costs about 60 wake-ups;
// a screen that polled would cost thousands.
#include "ShellFixture.h"

namespace shelltest {
namespace {

constexpr int64_t minuteMs = 60 * 1000;
// One wake a second for the clock, and at most as many again for what the
// screen's own timers add (the wandering box) or a wake that lands just
// before the second.
constexpr int64_t mostWakeUpsAMinute = 2 * 60;

class IdleWakeUps : public ShellTest {
 public:
  IdleWakeUps() {
    hm.setIdleLimit(2000);
    writeOperators({{0, "KEY", "Boss"}, {7, "SEVEN", "Sam"}});
  }

  struct Minute {
    int64_t wakeUps = -1;
    Snap first, last;
  };
  // Logs in, idles a minute at the menu, then leaves with Esc.
  void expectAMinuteAtTheMenu(const std::string& options, const std::string& shows) {
    hm.type("seven\r");
    Minute m;
    measureAMinute(m);
    hm.key(platform::scan::esc, 27);
    runShell({"C:\\MENUDIR\\", options});
    ASSERT_GE(m.wakeUps, 0);
    EXPECT_GT(m.wakeUps, 50);  // the clock still moves every second
    EXPECT_LE(m.wakeUps, mostWakeUpsAMinute);
    EXPECT_TRUE(m.last.pageHas(shows));
    // The clock box shows a minute later, to the second.
    EXPECT_EQ(m.first.textAt(3, 65, 11), " 9:30:03 am");
    EXPECT_EQ(m.last.textAt(3, 65, 11), " 9:31:03 am");
  }

  // Schedules the measured minute after the keys scripted so far and the
  // time the screen takes to come up.
  void measureAMinute(Minute& m, int settleMs = 3500) {
    hm.after(settleMs).call([&m](HeadlessMachine& h) {
      m.wakeUps = -h.wakeUps();
      m.first.page = h.screen();
    });
    hm.after(static_cast<int>(minuteMs)).call([&m](HeadlessMachine& h) {
      m.wakeUps += h.wakeUps();
      m.last.page = h.screen();
    });
  }
};

TEST_F(IdleWakeUps, TheLogInScreenWakesForItsClockAndItsWanderingBoxOnly) {
  Minute m;
  measureAMinute(m);
  runShell({"C:\\MENUDIR\\", "/A99"});
  ASSERT_GE(m.wakeUps, 0);
  EXPECT_GT(m.wakeUps, 50);  // the clock still moves every second
  EXPECT_LE(m.wakeUps, mostWakeUpsAMinute);
  EXPECT_TRUE(m.last.pageHas("Please enter your password for access"));
  // The box has wandered (30 s, then every 10 s) and its clock shows the later time.
  int firstRow = 0, lastRow = 0;
  for (int r = 1; r <= 25; ++r) {
    if (m.first.rowHas(r, "Please enter your password")) firstRow = r;
    if (m.last.rowHas(r, "Please enter your password")) lastRow = r;
  }
  EXPECT_GT(lastRow, firstRow);
}

TEST_F(IdleWakeUps, TheMenuWakesOnceASecond) {
  writeMenu("MAIN", pageOf({{'A', "Accounts"}}));
  expectAMinuteAtTheMenu("/A99", "A) Accounts");
}

TEST_F(IdleWakeUps, TheMenuWithTheMouseWakesOnceASecond) {
  writeMenu("MAIN", pageOf({{'A', "Accounts"}}));
  hm.setMouseInstalled(true);
  expectAMinuteAtTheMenu("/A99/GM", "A) Accounts");
}

TEST_F(IdleWakeUps, TheHelpBoxWakesOnceASecond) {
  // Without a menu file the empty menu shows the help box at once.
  expectAMinuteAtTheMenu("/A99", " Help Menu ");
}

TEST_F(IdleWakeUps, MouseInputTheShellDoesNotReadLeavesItAsleep) {
  // A driver is there but the shell was started without /GM: the reports
  // pile up unread and must not turn the wait into a spin.
  writeMenu("MAIN", pageOf({{'A', "Accounts"}}));
  hm.setMouseInstalled(true);
  hm.type("seven\r").mouseMove(40, 0).mouseButtons(1);
  Minute m;
  measureAMinute(m);
  hm.key(platform::scan::esc, 27);
  runShell({"C:\\MENUDIR\\", "/A99"});
  ASSERT_GE(m.wakeUps, 0);
  EXPECT_LE(m.wakeUps, mostWakeUpsAMinute);
  EXPECT_TRUE(m.last.pageHas("A) Accounts"));
  EXPECT_EQ(hm.mouseDriverCalls(), 0);
}

TEST_F(IdleWakeUps, TheMenuStillLogsOffAtItsMinuteWithoutPolling) {
  writeMenu("MAIN", pageOf({{'A', "Accounts"}}));
  Snap after;
  int64_t wakeUps = -1;
  hm.type("seven\r").after(3 * 60 * 1000 + 5000).call([&](HeadlessMachine& h) {
    wakeUps = h.wakeUps();
    after.page = h.screen();
  });
  runShell({"C:\\MENUDIR\\", "/A2"});
  EXPECT_TRUE(after.pageHas("Please enter your password for access"));
  EXPECT_GT(wakeUps, 0);
  EXPECT_LE(wakeUps, 2 * (3 * 60 + 5));
}

}  // namespace
}  // namespace shelltest
