// The audit trail as syslog receives it: the test runs in a mount namespace
// of its own whose /dev is a tmpfs (holding the device nodes the programs
// need, bound from the real /dev) with a datagram socket at /dev/log, drives
// the real programs through every event of the trail, and reads each line
// the C library's syslog(3) sent, with its facility. No typed password, no
// bracket answer and no message text may stand in any line.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "shell/LoginDelay.h"
#include "tests/support/MachineTest.h"
#include "tests/support/Operators.h"
#include "tests/support/SyslogReceiver.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string zarvek = std::string(ZARVEK_BINARY_DIR) + "/bin/zarvek";

using harness::authpriv;
using harness::SyslogNamespace;
using harness::user;

class AuditTrail : public harness::MachineInTmux {
 protected:
  AuditTrail() : MachineInTmux("audit", std::chrono::seconds(10)) {}
  void SetUp() override {
    MachineInTmux::SetUp();
    if (IsSkipped()) return;
    if (!harness::haveTmux()) GTEST_SKIP() << "tmux is not installed";
    if (!fs::exists(zarvek)) GTEST_SKIP() << zarvek << " is not built yet";
    if (!syslog.problem().empty()) GTEST_SKIP() << syslog.problem();
    ASSERT_EQ(make().status, 0);
  }

  std::string data() const { return drive('C') + "/MENUDIR"; }
  // The subcommand on this machine, `input` on its standard input.
  int admin(const std::vector<std::string>& args, const std::string& input) {
    const std::string in = root + "/input";
    std::ofstream(in) << input;
    std::string line = "env ZARVEK_DIST_DIR=" + harness::shellWord(harness::dist) + " " + harness::shellWord(zarvek) +
                       " --root " + harness::shellWord(root + "/machine");
    for (const std::string& a : args) line += " " + harness::shellWord(a);
    line += " < " + harness::shellWord(in) + " > /dev/null 2>&1";
    return WEXITSTATUS(std::system(line.c_str()));
  }

  // Waits for a line of this facility that holds every one of `parts`.
  bool sawLine(int facility, const std::vector<std::string>& parts) {
    return pane.waitFor([&] { return harness::holdsLine(syslog.received(), facility, parts); });
  }
  std::string everything() { return syslog.everything(); }

  SyslogNamespace syslog;
};

TEST_F(AuditTrail, EveryEventIsOneLineWithItsFacilityAndNoTypedSecret) {
  const std::string machine = root + "/machine";
  // The key operator's changes from the command line.
  ASSERT_EQ(admin({"operator", "set", "00", "--name", "Boss"}, "keyword7\n"), 0);
  ASSERT_EQ(admin({"operator", "set", "01", "--name", "Clerk"}, "counter9\n"), 0);
  ASSERT_EQ(admin({"menu", "import", "MAIN"},
                  "Heading: Desk\nItem 1\nLetter: A\nDescription: Greet\nOperators: ALL\n"
                  "Command: ECHO [Your name:]\nCommand: PAUSE\n"),
            0);
  EXPECT_TRUE(sawLine(user, {"zarvek[", "operator set: root=" + machine, "by=root", "operator=00",
                             "operator-name=Boss", "password=changed"}))
      << everything();
  EXPECT_TRUE(sawLine(user, {"menu saved: root=" + machine, "menu=MAIN"})) << everything();

  boot();
  const std::string here = "session=" + session;
  ASSERT_TRUE(pane.waitForText("Please enter your password for access")) << pane.screen();
  pane.literal("guess5x");
  pane.keys("Enter");
  EXPECT_TRUE(sawLine(authpriv, {"password refused: root=" + machine, here, "in-a-row=1"})) << everything();
  std::this_thread::sleep_for(std::chrono::milliseconds(shell::refusalDelayMs(1) + 300));
  pane.literal("counter9");
  pane.keys("Enter");
  EXPECT_TRUE(sawLine(authpriv, {"login: ", here, "operator=01", "operator-name=Clerk", "how=typed"}))
      << everything();

  // An item with a bracket answer; the menu comes back and resumes him.
  ASSERT_TRUE(pane.waitForText("Greet")) << pane.screen();
  pane.literal("a");
  ASSERT_TRUE(pane.waitForText("Your name:")) << pane.screen();
  pane.literal("bracketword");
  pane.keys("Enter");
  EXPECT_TRUE(sawLine(user, {"item started: ", here, "operator=01", "menu=MAIN", "letter=A", "description=Greet"}))
      << everything();
  ASSERT_TRUE(pane.waitForText("Press any key")) << pane.screen();
  pane.keys("Enter");
  EXPECT_TRUE(sawLine(authpriv, {"login: ", here, "operator=01", "how=resumed"})) << everything();
  ASSERT_TRUE(pane.waitForText("Greet")) << pane.screen();
  pane.keys("Escape");
  EXPECT_TRUE(sawLine(authpriv, {"logoff: ", here, "operator=01", "cause=Esc"})) << everything();

  // The key operator: a global message, a menu saved in F2, F8.
  ASSERT_TRUE(pane.waitForText("Please enter your password for access")) << pane.screen();
  pane.literal("keyword7");
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitForText("Greet")) << pane.screen();
  pane.keys("F9");
  ASSERT_TRUE(pane.waitForText("Message:")) << pane.screen();
  pane.literal("globaltext");
  pane.keys("Enter");
  EXPECT_TRUE(sawLine(user, {"global message set: ", here, "operator=00", "operator-name=Boss"})) << everything();
  pane.keys("F2");
  ASSERT_TRUE(pane.waitForText("Current Menu: MAIN")) << pane.screen();
  pane.literal("h");
  pane.literal("Front");
  pane.keys("Enter");
  pane.keys("Escape");
  EXPECT_TRUE(sawLine(user, {"menu saved: ", here, "operator=00", "menu=MAIN"})) << everything();
  ASSERT_TRUE(pane.waitForText("Greet")) << pane.screen();
  pane.keys("F8");
  EXPECT_TRUE(sawLine(user, {"exit to DOS: ", here, "operator=00"})) << everything();
  ASSERT_TRUE(pane.waitForText("Welcome to DOS")) << pane.screen();

  // Back to the menu; "?" hands over to the installer.
  pane.literal("MENU");
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitForText("Please enter your password for access")) << pane.screen();
  pane.literal("keyword7");
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitForText("Greet")) << pane.screen();
  pane.literal("?");
  EXPECT_TRUE(sawLine(user, {"installer started: ", here, "operator=00"})) << everything();
  pane.stop();

  // A hang-up at the menu ends the session.
  boot();
  ASSERT_TRUE(pane.waitForText("Please enter your password for access")) << pane.screen();
  pane.literal("counter9");
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitForText("Greet")) << pane.screen();
  pane.tmux({"kill-session", "-t", pane.session()});
  EXPECT_TRUE(sawLine(authpriv, {"logoff: ", here, "operator=01", "cause=hang-up"})) << everything();
  pane.stop();

  // The refusals: a command handed over SSH, a session folder open to others,
  // a data directory that is not there.
  harness::run({"env", "SSH_ORIGINAL_COMMAND=cat /etc/shadow", "ZARVEK_ROOT=" + machine, zarvek}, {},
               harness::Stderr::Dropped);
  EXPECT_TRUE(sawLine(user, {"command over SSH refused: root=" + machine})) << everything();
  fs::permissions(data() + "/.session/" + session, fs::perms::all);
  boot();
  EXPECT_TRUE(sawLine(user, {"session folder refused: root=" + machine, here, "is open to other accounts"}))
      << everything();
  pane.stop();
  fs::permissions(data() + "/.session/" + session, fs::perms::owner_all);
  std::ofstream(drive('C') + "/MENU.BAT", std::ios::binary)
      << "ECHO OFF\r\nC:\\MENUDIR\\ZARVEK D:\\SHARE\\ \r\nC:\\MENUDIR\\MTMP\r\n";
  boot();
  EXPECT_TRUE(sawLine(user, {"data directory missing: root=" + machine, here, "data-directory=\"D:\\\\SHARE\\\\\""}))
      << everything();
  pane.stop();

  const std::string all = everything();
  for (const char* secret : {"guess5x", "GUESS5X", "counter9", "COUNTER9", "keyword7", "KEYWORD7", "bracketword",
                             "BRACKETWORD", "globaltext", "GLOBALTEXT", "shadow"})
    EXPECT_EQ(all.find(secret), std::string::npos) << secret << " in\n" << all;
  for (const std::string& d : syslog.received()) EXPECT_EQ(d.find('\n'), std::string::npos) << d;
}

}  // namespace
