// The boot of a whole machine in a real terminal (tmux), and how it ends:
// a terminal the menu cannot draw on ends it after a few tries with its line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/MachineTest.h"
#include "tests/support/TmuxTest.h"

namespace {

using harness::shellWord;
using namespace std::chrono_literals;

class BootChainMachine : public harness::MachineInTmux {
 protected:
  BootChainMachine() : MachineInTmux("bootchain", std::chrono::seconds(15)) {}

  void SetUp() override {
    MachineInTmux::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    harness::Ran made = make();
    ASSERT_EQ(made.status, 0) << made.out;
  }

  // The machine's own COMMAND.COM booted in the pane (as a login shell that is
  // COMMAND.COM, or a TERM that AUTOEXEC.BAT's programs never get past) with
  // `more` variables; the pane's shell tells its status.
  void bootCommandCom(const harness::Environment& more) {
    harness::Environment env = environment();
    env.emplace_back("ZARVEK_SESSION", session);
    env.emplace_back("ZARVEK_DRIVE_A", harness::dist);
    for (const auto& v : more) env.push_back(v);
    const harness::Ran started = pane.start(
        harness::withEnvironment(env, shellWord(drive('C') + "/COMMAND.COM") + " --boot") +
            "; echo \"BOOT ENDED $?\"; sleep 60",
        80, 25, drive('C'));
    ASSERT_EQ(started.status, 0) << started.out;
  }

  // The lines the pane shows, wrapped ones joined.
  std::vector<std::string> lines() const {
    return harness::lines(pane.tmux({"capture-pane", "-p", "-J", "-t", pane.session()}).out);
  }
};

TEST_F(BootChainMachine, ATerminalTheMenuCannotDrawOnEndsTheBootWithItsLine) {
  REQUIRE_TMUX();
  bootCommandCom({{"TERM", "dumb"}});
  ASSERT_TRUE(pane.waitForText("BOOT ENDED", 15s)) << pane.screen();
  const std::vector<std::string> shown = lines();
  size_t tries = 0;
  for (const std::string& l : shown)
    if (l == "ZARVEK.EXE needs to know the terminal type: set TERM (such as TERM=xterm-256color).") ++tries;
  EXPECT_EQ(tries, 3u) << pane.screen();
  // Its line last, then the end: no prompt, no endless restarts.
  size_t last = shown.size();
  while (last > 0 && shown[last - 1].empty()) --last;
  ASSERT_GE(last, 2u) << pane.screen();
  EXPECT_EQ(shown[last - 2],
            "The menu cannot start (the same failure 3 times): C:\\MENUDIR\\ZARVEK.EXE ended with status 1")
      << pane.screen();
  EXPECT_EQ(shown[last - 1], "BOOT ENDED 1") << pane.screen();
  for (const std::string& l : shown) EXPECT_EQ(l.find("C:\\MENUDIR>"), std::string::npos) << l;
}

}  // namespace
