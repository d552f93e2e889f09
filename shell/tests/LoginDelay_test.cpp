// The delay after refused passwords on the log-in screen, on the virtual
// clock: keys typed while it runs are dropped, it doubles up to 30 s, a
// restart of the shell on the terminal keeps it, and a log-in clears it.
#include "ShellFixture.h"
#include "shell/LoginDelay.h"

namespace shelltest {
namespace {

TEST(RefusalCount, DelaysDoubleFromOneSecondUpToThirty) {
  const std::pair<int, int64_t> cases[] = {{0, 0},     {1, 1000},  {2, 2000},  {3, 4000},   {4, 8000},
                                           {5, 16000}, {6, 30000}, {7, 30000}, {9999, 30000}};
  for (const auto& [count, delay] : cases) EXPECT_EQ(shell::refusalDelayMs(count), delay) << count;
}

TEST(RefusalCount, AnyBytesGiveACountAndATime) {
  struct Case {
    std::string bytes;
    int count;
    int64_t last;
  };
  const Case cases[] = {
      {"3 1700000000000\r\n", 3, 1700000000000},
      {"", 0, 0},
      {"garbage", 0, 0},
      {"-4 12", 0, 0},
      {"7", 7, 0},
      {"123456789012 99999999999999999999999", 9999, INT64_MAX / 10},
      {std::string("2\0 5", 4), 2, 0},
  };
  for (const Case& c : cases) {
    const shell::RefusalCount r = shell::parseRefusalCount(c.bytes);
    EXPECT_EQ(r.count, c.count) << c.bytes;
    EXPECT_EQ(r.lastMs, c.last) << c.bytes;
  }
  EXPECT_EQ(shell::encodeRefusalCount({4, 1234}), "4 1234\r\n");
  // A clock set back never lengthens the delay; one gone past it leaves none.
  EXPECT_EQ(shell::remainingRefusalDelayMs({3, 10000}, 5000), 4000);
  EXPECT_EQ(shell::remainingRefusalDelayMs({3, 10000}, 11500), 2500);
  EXPECT_EQ(shell::remainingRefusalDelayMs({3, 10000}, 99000), 0);
}

class LoginDelay : public ShellTest {
 public:
  LoginDelay() {
    writeOperators({{0, "KEY", "Boss"}, {5, "FIVE", "Eve"}});
    writeMenu("MAIN", pageOf({{'A', "Accounts"}}));
  }
  std::string countFile() const { return ".session/test/MENU.TRY"; }
  int operatorAtMenu = -1;
  std::function<void(HeadlessMachine&)> noteOperator() {
    return [this](HeadlessMachine&) { operatorAtMenu = s.session.operatorNumber; };
  }
};

TEST_F(LoginDelay, KeysTypedWhileTheDelayRunsAreDroppedAndALogInClearsTheCount) {
  Snap during, after;
  // Refused at about 300 ms; the right password typed 900 ms later is dropped whole.
  hm.after(300).type("nope\r");
  hm.after(900).type("five\r").after(50).call(take(during));
  // Past the second: taken.
  hm.after(400).type("five\r").after(300).call(take(after)).call(noteOperator());
  runShell();
  EXPECT_TRUE(isLoginScreen(during));
  EXPECT_EQ(during.textAt(12, 22, 37), std::string(37, '.')) << "no mark of a dropped key";
  EXPECT_EQ(hm.bells(), 1) << "the dropped password was not tried";
  EXPECT_TRUE(isMenu(after));
  EXPECT_EQ(operatorAtMenu, 5);
  EXPECT_FALSE(hostExists(countFile()));
}

TEST_F(LoginDelay, EachRefusalInARowDoublesTheDelayUpToThirtySeconds) {
  // Six refusals, each typed once the delay before it has run: 1, 2, 4, 8, 16 s.
  int64_t wait = 0;
  for (int i = 0; i < 6; ++i) {
    hm.after(static_cast<int>(wait) + 100).type("wrong\r");
    wait = shell::refusalDelayMs(i + 1);
  }
  EXPECT_EQ(wait, 30000);
  Snap dropped, taken;
  hm.after(29800).type("five\r").after(50).call(take(dropped));
  hm.after(400).type("five\r").after(300).call(take(taken)).call(noteOperator());
  runShell();
  EXPECT_EQ(hm.bells(), 6);
  EXPECT_TRUE(isLoginScreen(dropped));
  EXPECT_TRUE(isMenu(taken));
  EXPECT_EQ(operatorAtMenu, 5);
}

TEST_F(LoginDelay, ARestartOfTheShellOnTheTerminalKeepsTheCount) {
  hm.setIdleLimit(200);  // the first run ends soon after the second refusal
  hm.after(300).type("wrong\r").after(1200).type("wrong\r").after(100);
  runShell();  // ends when the script runs out: killed at the log-in screen, say
  EXPECT_EQ(hm.bells(), 2);
  const shell::RefusalCount kept = shell::parseRefusalCount(readHost(countFile()).value_or(""));
  EXPECT_EQ(kept.count, 2);

  // The next start on this terminal takes no key until the 2 s of the second refusal have run.
  Snap during, after;
  hm.after(1000).type("five\r").after(50).call(take(during));
  hm.after(1200).type("five\r").after(300).call(take(after)).call(noteOperator());
  shell::Shell again{ui};
  s.session = shell::SessionState{};
  hm.run([&] { status = shell::startShell(again, {"C:\\MENUDIR\\", ""}, screens); });
  EXPECT_TRUE(isLoginScreen(during));
  EXPECT_TRUE(isMenu(after));
  EXPECT_EQ(again.session.operatorNumber, 5);
  EXPECT_FALSE(hostExists(countFile()));
}

TEST_F(LoginDelay, RefusalsAndTheLogInAreOnTheAuditTrailWithoutThePasswordsTyped) {
  hm.after(300).type("guess one\r").after(1200).type("five\r").after(300).key(scan::esc, 27).after(300);
  runShell();
  const std::vector<std::string> lines = hm.auditLines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "password refused: root=" + hm.root() + " session=test in-a-row=1");
  EXPECT_EQ(lines[1], "login: root=" + hm.root() + " session=test operator=05 operator-name=Eve how=typed");
  EXPECT_EQ(lines[2], "logoff: root=" + hm.root() + " session=test operator=05 operator-name=Eve cause=Esc");
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find("GUESS"), std::string::npos) << line;
    EXPECT_EQ(line.find("guess"), std::string::npos) << line;
    EXPECT_EQ(line.find("FIVE"), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace shelltest
