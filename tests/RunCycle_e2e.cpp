// The run cycle in a real terminal (tmux): the machine that scripts/run boots,
// an item whose host program runs through MENU.BAT and MTMP.BAT, the menu
// coming back without a password, and F8 to the DOS prompt.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "installer/MenuBat.h"
#include "platform/Clock.h"
#include "shell/MenuFile.h"
#include "shell/OperatorFile.h"
#include "tests/support/MachineTest.h"
#include "tests/support/Operators.h"
#include "tests/support/TmuxTest.h"

namespace {

namespace fs = std::filesystem;
using harness::fileBytes;
using harness::shellWord;

using harness::dist;
using harness::makeMachine;

class RunCycleMachine : public harness::MachineInTmux {
 protected:
  RunCycleMachine() : MachineInTmux("cycle", std::chrono::seconds(10)) {}

  // A key password, so that a password is asked once at the start.
  void keyPassword() { harness::writeOperators(drive('C') + "/MENUDIR", {{0, "KEY", "Boss"}}); }
};

TEST_F(RunCycleMachine, TheMachineHoldsWhatInstallWrites) {
  harness::Ran r = make();
  ASSERT_EQ(r.status, 0) << r.out;
  std::string dir = installer::installDirectoryOf('C');
  EXPECT_EQ(fileBytes(drive('C') + "/MENU.BAT"),
            installer::menuBatBytes(dir, installer::shellOptionText(true, true)));
  EXPECT_EQ(fileBytes(drive('C') + "/AUTOEXEC.BAT"),
            installer::editAutoexec(std::nullopt, 'C').bytes);
  EXPECT_EQ(fileBytes(drive('C') + "/COMMAND.COM"), fileBytes(dist + "/COMMAND.COM"));
  for (const char* f : {"INSTALL.EXE", "ZARVEK.EXE"})
    EXPECT_EQ(fileBytes(drive('C') + "/MENUDIR/" + f), fileBytes(dist + "/" + f)) << f;

  // Made once: a second run leaves the operators' files alone.
  std::ofstream(drive('C') + "/MENUDIR/MENU.DAT") << "kept";
  ASSERT_EQ(make().status, 0);
  EXPECT_EQ(fileBytes(drive('C') + "/MENUDIR/MENU.DAT"), "kept");
}

TEST_F(RunCycleMachine, BootsIntoTheFirstUseMenu) {
  REQUIRE_TMUX();
  boot();
  ASSERT_TRUE(pane.waitForText("Add Passwords first")) << pane.screen();
}

TEST_F(RunCycleMachine, AnItemRunsAHostProgramAndTheMenuComesBack) {
  REQUIRE_TMUX();
  ASSERT_EQ(make().status, 0);
  keyPassword();
  // Two items
  // whose commands are host programs: a script on drive C and the host's touch.
  shell::MenuPage page;
  page.items[0] = shell::MenuItem{
      'A', "Touch A File", std::string(64, 'X'), {"touch C:\\MENUDIR\\TOUCHED.TXT"}};
  page.items[1] = shell::MenuItem{'B',
                                  "Mark The Run",
                                  std::string(64, 'X'),
                                  {"C:\\BIN\\MARK C:\\MARKS.TXT [Word:]", "ECHO ; done"}};
  std::ofstream(drive('C') + "/MENUDIR/MAIN.MNU", std::ios::binary) << shell::encodeMenuPage(page);
  fs::create_directories(drive('C') + "/BIN");
  std::ofstream(drive('C') + "/BIN/MARK")
      << "#!/bin/sh\nf=\"$1\"; shift; printf '%s\\n' \"$*\" >> \"$f\"\n";
  chmod((drive('C') + "/BIN/MARK").c_str(), 0755);
  // The key operator's log-in batch file, run through COMMAND.COM at his log-in.
  std::ofstream(drive('C') + "/MENUDIR/MENU00.BAT", std::ios::binary)
      << "@ECHO OFF\r\nC:\\BIN\\MARK C:\\LOGIN.TXT in\r\n";

  boot();
  ASSERT_TRUE(pane.waitForText("Please enter your password")) << pane.screen();
  pane.literal("KEY");
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitForText("Mark The Run")) << pane.screen();
  EXPECT_EQ(fileBytes(drive('C') + "/LOGIN.TXT"), "in\n");

  // B runs the second item; its bracket answer tries to start a command.
  pane.keys("B");
  ASSERT_TRUE(pane.waitForText("Word:")) << pane.screen();
  pane.literal("one;touch /tmp/zarvek-cycle-pwned $(id)");
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitFor([&] { return fileBytes(drive('C') + "/MARKS.TXT").has_value(); }))
      << pane.screen();
  ASSERT_TRUE(pane.waitForText("Mark The Run")) << pane.screen();
  EXPECT_EQ(pane.screen().find("Please enter your password"), std::string::npos) << pane.screen();

  // The bar came back on the same item: Enter runs it again.
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitForText("Word:")) << pane.screen();
  pane.literal("two");
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitFor([&] {
    auto m = fileBytes(drive('C') + "/MARKS.TXT");
    return m && m->find("two") != std::string::npos;
  })) << pane.screen();
  EXPECT_EQ(fileBytes(drive('C') + "/MARKS.TXT"), "one;touch /tmp/zarvek-cycle-pwned $(id)\ntwo\n");
  EXPECT_FALSE(fs::exists("/tmp/zarvek-cycle-pwned"));

  // The host's own program, given a host path for its DOS path.
  ASSERT_TRUE(pane.waitForText("Touch A File")) << pane.screen();
  pane.keys("A");
  ASSERT_TRUE(pane.waitFor([&] { return fs::exists(drive('C') + "/MENUDIR/TOUCHED.TXT"); }))
      << pane.screen();
  ASSERT_TRUE(pane.waitForText("Touch A File")) << pane.screen();

  // F8: the DOS prompt, where MENU asks for the password again.
  pane.keys("F8");
  ASSERT_TRUE(pane.waitForText("Welcome to DOS.  To return to menu type: MENU")) << pane.screen();
  ASSERT_TRUE(pane.waitForText("C:\\>")) << pane.screen();
  pane.literal("MENU");
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitForText("Please enter your password")) << pane.screen();
}

TEST_F(RunCycleMachine, TheInstallerLeadsBackToTheLogInScreen) {
  REQUIRE_TMUX();
  ASSERT_EQ(make().status, 0);
  keyPassword();
  boot();
  ASSERT_TRUE(pane.waitForText("Please enter your password")) << pane.screen();
  pane.literal("KEY");
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitForText("Add Menu Items Next")) << pane.screen();
  pane.literal("?");
  ASSERT_TRUE(pane.waitForText("Press any key to continue.")) << pane.screen();
  pane.keys("x");
  ASSERT_TRUE(pane.waitForText("SELECT ONE:")) << pane.screen();
  pane.keys("6");
  // INSTALL ends, MENU.BAT goes on with MTMP.BAT, whose way back starts the
  // menu again: the hand-over logged the key operator off.
  ASSERT_TRUE(pane.waitForText("Please enter your password")) << pane.screen();
}

}  // namespace
