// A session that a terminal's hang-up ended is never resumed: a MENU.LOG left
// by another boot of the same session name (a terminal number given to the
// next person) or stamped by the command processor at a hang-up ends as a
// log-off would, its item's time counted up to the hang-up when that is known.
#include "RunCycleFixture.h"
#include "platform/tests/ScopedEnv.h"
#include "shell/RunItem.h"
#include "shell/SessionLog.h"

using namespace std::string_literals;

namespace shelltest {
namespace {

using platform::DateTime;

// 1989-03-14 10:00:00 EST.
constexpr int64_t march14at10 = 605890800;

class HangUpTest : public ItemAtTheMenuTest {
 public:
  HangUpTest() : ItemAtTheMenuTest({{0, "KEY", "Boss"}, {7, "SECRET", "Ann@Accounts"}}) {
    s.page.items[0].commands[0] = "WP";
    hm.dos().setBootId("101-1.5");
  }

  // Operator 7 runs his item at 10:00 under this boot.
  void runItemAtTen() {
    hm.setTime(DateTime{1989, 3, 14, 10, 0, 0});
    auto stop = hm.run([&] { shell::runSelectedItem(s, 1); });
    ASSERT_FALSE(stop.has_value());
    ASSERT_TRUE(dos("MENU.LOG"));
  }
  // The next start of the shell on this session name, at `when`, under `boot`.
  bool nextStartResumes(const DateTime& when, const std::string& boot) {
    hm.setTime(when);
    hm.dos().setBootId(boot);
    shell::Shell next{ui};
    next.settings = s.settings;
    shell::loadOperatorTable(next);
    return shell::resumeFromSessionLog(next);
  }
  std::optional<std::string> dos(const std::string& name) {
    return hm.dos().readFile("C:\\MENUDIR\\" + name);
  }
  void stampHangUpAt(int64_t seconds) {
    ASSERT_TRUE(hm.dos().replaceFile("C:\\MENUDIR\\MENU.HUP", std::to_string(seconds) + "\r\n"));
  }

 private:
  platformtest::ScopedEnv tz_{"TZ", "EST5EDT"};
};

TEST_F(HangUpTest, TheSameBootResumesAfterAnItem) {
  runItemAtTen();
  EXPECT_EQ(dos("MENU.BID"), "101-1.5\r\n");
  EXPECT_TRUE(nextStartResumes(DateTime{1989, 3, 14, 10, 30, 0}, "101-1.5"));
  EXPECT_EQ(dos("USEM03.Y89"), "07-\r\nWord Processor\r\n605890800\0\r\n1800\0\r\n"s);
  EXPECT_TRUE(dos("MENU.LOG"));
}

TEST_F(HangUpTest, AnotherBootOfTheSessionNameGetsTheLogInScreen) {
  runItemAtTen();
  // Days later someone else's terminal gets the same number.
  EXPECT_FALSE(nextStartResumes(DateTime{1989, 3, 16, 9, 0, 0}, "202-9.1"));
  EXPECT_FALSE(dos("MENU.LOG"));
  EXPECT_FALSE(dos("MENU.BID"));
  EXPECT_FALSE(dos("USEM03.Y89"));  // when it ended is not known: no record of days
  // A start without any boot (from a plain prompt) is another boot too.
  runItemAtTen();
  EXPECT_FALSE(nextStartResumes(DateTime{1989, 3, 14, 10, 5, 0}, ""));
}

TEST_F(HangUpTest, AStampedHangUpEndsTheSessionWithTheItemsTimeUpToIt) {
  runItemAtTen();
  stampHangUpAt(march14at10 + 42);
  // The same session name, even under the same boot id, the next morning.
  EXPECT_FALSE(nextStartResumes(DateTime{1989, 3, 15, 8, 0, 0}, "101-1.5"));
  EXPECT_EQ(dos("USEM03.Y89"), "07-\r\nWord Processor\r\n605890800\0\r\n42\0\r\n"s);
  EXPECT_FALSE(dos("MENU.LOG"));
  EXPECT_FALSE(dos("MENU.HUP"));
}

TEST_F(HangUpTest, AStampWithoutALogEndsNoLaterSession) {
  stampHangUpAt(march14at10);  // a hang-up at the log-in screen, say
  EXPECT_FALSE(nextStartResumes(DateTime{1989, 3, 14, 9, 59, 0}, "101-1.5"));
  EXPECT_FALSE(dos("MENU.HUP"));
  hm.dos().setBootId("101-1.5");
  runItemAtTen();
  stampHangUpAt(march14at10 - 100);  // written before this log: the log removes it
  runItemAtTen();
  EXPECT_FALSE(dos("MENU.HUP"));
  EXPECT_TRUE(nextStartResumes(DateTime{1989, 3, 14, 10, 30, 0}, "101-1.5"));
}

TEST_F(HangUpTest, EscAndTheWayToDosLeaveNoSessionFiles) {
  runItemAtTen();
  shell::deleteSessionLog(s);
  EXPECT_FALSE(dos("MENU.LOG"));
  EXPECT_FALSE(dos("MENU.BID"));
  auto stop = hm.run([&] { EXPECT_TRUE(shell::exitToDos(s)); });
  ASSERT_FALSE(stop.has_value());
  EXPECT_TRUE(dos("MENU.DOS"));  // the booted processor's prompt was asked for
  EXPECT_EQ(dos("MTMP.BAT"), "ECHO OFF\r\nCLS\r\nECHO Welcome to DOS.  To return to menu type: MENU\r\n");
  // An item with its way back does not ask for the prompt.
  runItemAtTen();
  EXPECT_FALSE(dos("MENU.DOS"));
}

TEST_F(HangUpTest, APromptRequestLeftBehindIsWithdrawnWhenTheMenuStarts) {
  ASSERT_TRUE(hm.dos().replaceFile("C:\\MENUDIR\\MENU.DOS", "\r\n"));
  EXPECT_FALSE(nextStartResumes(DateTime{1989, 3, 14, 10, 0, 0}, "101-1.5"));
  EXPECT_FALSE(dos("MENU.DOS"));
}

}  // namespace
}  // namespace shelltest
