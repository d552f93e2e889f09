// INSTALL's main menu wakes only for its animation's steps (a row sweep step
// every 125 ms): looking for a key between the rows of a step takes no sleep
// of its own. Counted on the virtual clock.
#include "InstallerFixture.h"
#include "installer/MainMenu.h"

namespace installer {
namespace {

TEST(MainMenuWakeUps, AnIdleMinuteIsTheAnimationsStepsAndNoMore) {
  platform::HeadlessMachine m;
  screen::Toolkit ui{m.machine()};
  Installer in{ui};
  startInstaller(in, "A:\\INSTALL.EXE", {});
  constexpr int minuteMs = 60 * 1000;
  constexpr int stepMs = 125;
  int64_t wakeUps = -1;
  m.after(1000).call([&](platform::HeadlessMachine& h) { wakeUps = -h.wakeUps(); });
  m.after(minuteMs).call([&](platform::HeadlessMachine& h) { wakeUps += h.wakeUps(); });
  m.key(1, 27);
  int choice = 0;
  ASSERT_FALSE(m.run([&] { choice = mainMenu(in); }));
  EXPECT_EQ(choice, 27);
  ASSERT_GE(wakeUps, 0);
  EXPECT_GE(wakeUps, minuteMs / stepMs - 2);  // the animation still runs
  EXPECT_LE(wakeUps, minuteMs / stepMs + 2);
}

}  // namespace
}  // namespace installer
