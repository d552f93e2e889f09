// The gate, tried from a real terminal (tmux) on a booted machine: an operator
// who is not the key operator tries to get out to a prompt (hostile bracket
// answers, a batch error, a menu program killed, a hang-up and a new terminal
// of the same session name). Each ends at the menu or the log-in screen, never
// at a prompt, and nothing stored is lost.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "shell/MenuFile.h"
#include "shell/OperatorFile.h"
#include "tests/support/MachineTest.h"
#include "tests/support/Operators.h"
#include "tests/support/TmuxTest.h"

namespace {

namespace fs = std::filesystem;
using harness::fileBytes;
using namespace std::chrono_literals;

class GateMachine : public harness::MachineInTmux {
 protected:
  GateMachine() : MachineInTmux("gate", std::chrono::seconds(15)) {}

  void SetUp() override {
    MachineInTmux::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    harness::Ran made = make();
    ASSERT_EQ(made.status, 0) << made.out;
    harness::writeOperators(drive('C') + "/MENUDIR", {{0, "KEY", "Boss"}, {1, "ANN", "Ann"}});

    fs::create_directories(drive('C') + "/BIN");
    program("SLOW", "echo started > " + drive('C') + "/SLOW.TXT\nsleep 60\n");
    shell::MenuPage page;
    const std::string all(64, 'X');
    page.items[0] = shell::MenuItem{'A', "Answer Yes", all, {"IF [Answer:]==YES ECHO yes"}};
    page.items[1] = shell::MenuItem{'B', "Jump To Label", all, {"GOTO [Label:]"}};
    page.items[2] = shell::MenuItem{'C', "Call A Batch", all, {"CALL [Batch:]"}};
    page.items[3] = shell::MenuItem{'D', "Each Item", all, {"FOR %%A IN ([Items:]) DO ECHO %%A"}};
    page.items[4] = shell::MenuItem{'E', "Slow Job", all, {"C:\\BIN\\SLOW"}};
    std::ofstream(drive('C') + "/MENUDIR/MAIN.MNU", std::ios::binary) << shell::encodeMenuPage(page);
    stored[0] = fileBytes(drive('C') + "/MENUDIR/MENU.DAT");
    stored[1] = fileBytes(drive('C') + "/MENUDIR/MAIN.MNU");
  }

  void program(const std::string& name, const std::string& body) {
    const std::string path = drive('C') + "/BIN/" + name;
    std::ofstream(path) << "#!/bin/sh\n" << body;
    chmod(path.c_str(), 0755);
  }

  void bootAndLogIn(const std::string& password = "ANN") {
    boot();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(pane.waitForText("Please enter your password")) << pane.screen();
    pane.literal(password);
    pane.keys("Enter");
    ASSERT_TRUE(pane.waitForText("Slow Job")) << pane.screen();
  }

  // Runs an item and answers its bracket prompt.
  void answer(const std::string& letter, const std::string& prompt, const std::string& text) {
    pane.literal(letter);
    ASSERT_TRUE(pane.waitForText(prompt)) << pane.screen();
    pane.literal(text);
    pane.keys("Enter");
  }

  // Back at the menu (or the log-in screen), with no prompt on the terminal.
  void expectMenuAgain() {
    ASSERT_TRUE(pane.waitFor([&] {
      const std::string s = pane.screen();
      return s.find("Slow Job") != std::string::npos || s.find("Please enter your password") != std::string::npos;
    })) << pane.screen();
    std::this_thread::sleep_for(600ms);
    const std::string shown = pane.screen();
    EXPECT_EQ(shown.find("C:\\>"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("BOOT ENDED"), std::string::npos) << shown;
    EXPECT_EQ(fileBytes(drive('C') + "/MENUDIR/MENU.DAT"), stored[0]);
    EXPECT_EQ(fileBytes(drive('C') + "/MENUDIR/MAIN.MNU"), stored[1]);
  }

  // The processes running a program of this machine (by its host file).
  std::vector<pid_t> running(const std::string& hostFile) const {
    std::vector<pid_t> pids;
    std::error_code ec;
    const fs::path wanted = fs::weakly_canonical(hostFile, ec);
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
      const std::string name = e.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::error_code bad;
      fs::path exe = fs::read_symlink(e.path() / "exe", bad);
      if (!bad && exe == wanted) pids.push_back(std::stoi(name));
    }
    return pids;
  }
  std::vector<pid_t> zarvek() const { return running(drive('C') + "/MENUDIR/ZARVEK.EXE"); }
  std::vector<pid_t> commandCom() const { return running(drive('C') + "/COMMAND.COM"); }

  std::optional<std::string> stored[2];
};

TEST_F(GateMachine, HostileBracketAnswersLeadBackToTheMenu) {
  REQUIRE_TMUX();
  bootAndLogIn();
  const struct {
    const char *letter, *prompt, *text;
  } tries[] = {
      {"A", "Answer:", "YES==YES COMMAND"},
      {"A", "Answer:", "X ( COMMAND"},
      {"B", "Label:", "X | COMMAND"},  // a label that is not there: a batch error
      {"C", "Batch:", "X | COMMAND"},
      {"C", "Batch:", "X > C:\\MENUDIR\\MENU.DAT"},
      {"D", "Items:", "A) DO COMMAND ("},
  };
  for (const auto& t : tries) {
    SCOPED_TRACE(t.text);
    answer(t.letter, t.prompt, t.text);
    expectMenuAgain();
    if (HasFatalFailure()) return;
  }
}

TEST_F(GateMachine, AKilledMenuProgramComesBackAndNothingStoredIsLost) {
  REQUIRE_TMUX();
  bootAndLogIn();
  for (int sig : {SIGKILL, SIGTERM, SIGSEGV}) {
    SCOPED_TRACE(sig);
    ASSERT_TRUE(pane.waitFor([&] { return zarvek().size() == 1; })) << pane.screen();
    kill(zarvek()[0], sig);
    ASSERT_TRUE(pane.waitFor([&] { return !zarvek().empty(); }, 20s)) << pane.screen();
    expectMenuAgain();
  }
  // No item ran, so no session log: each start gave the log-in screen. Then
  // in the middle of the key operator's work at F9, the global message.
  ASSERT_TRUE(pane.waitForText("Please enter your password")) << pane.screen();
  std::this_thread::sleep_for(300ms);
  pane.literal("KEY");
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitForText("Slow Job")) << pane.screen();
  pane.keys("F9");
  std::this_thread::sleep_for(300ms);
  kill(zarvek()[0], SIGKILL);
  expectMenuAgain();
}

TEST_F(GateMachine, AHangUpAtTheMenuOrABracketPromptGivesTheNextTerminalTheLogInScreen) {
  REQUIRE_TMUX();
  for (bool atPrompt : {false, true}) {
    SCOPED_TRACE(atPrompt ? "at a bracket prompt" : "at the menu");
    bootAndLogIn();
    if (HasFatalFailure()) return;
    // Once round an item first, so that the session log exists.
    answer("A", "Answer:", "NO");
    ASSERT_TRUE(pane.waitForText("Slow Job")) << pane.screen();
    if (atPrompt) {
      pane.literal("A");
      ASSERT_TRUE(pane.waitForText("Answer:")) << pane.screen();
    }
    pane.stop();  // the terminal goes away
    ASSERT_TRUE(harness::waitUntil([&] { return zarvek().empty() && commandCom().empty(); }, 10s))
        << "left running after the hang-up";
    EXPECT_TRUE(fs::is_empty(tmp())) << "the hang-up left files in the temporary folder";
    boot();  // a new terminal of the same session name
    ASSERT_TRUE(pane.waitForText("Please enter your password")) << pane.screen();
    EXPECT_EQ(pane.screen().find("Slow Job"), std::string::npos) << pane.screen();
    pane.stop();
    ASSERT_TRUE(harness::waitUntil([&] { return commandCom().empty(); }, 10s));
  }
}

TEST_F(GateMachine, AHangUpWhileAnItemRunsCountsItsTimeUpToTheHangUp) {
  REQUIRE_TMUX();
  bootAndLogIn();
  pane.literal("E");
  ASSERT_TRUE(pane.waitFor([&] { return fs::exists(drive('C') + "/SLOW.TXT"); })) << pane.screen();
  const auto started = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(12s);  // longer than the 10 s a run must last to be recorded
  pane.stop();
  const auto hungUp = std::chrono::steady_clock::now();
  ASSERT_TRUE(harness::waitUntil([&] { return commandCom().empty() && zarvek().empty(); }, 10s));
  EXPECT_TRUE(fs::is_empty(tmp())) << "the hang-up left files in the temporary folder";
  std::this_thread::sleep_for(4s);
  boot();
  ASSERT_TRUE(pane.waitForText("Please enter your password")) << pane.screen();
  // The record's last line: the seconds the item ran, up to the hang-up.
  std::optional<std::string> usage;
  for (const auto& e : fs::directory_iterator(drive('C') + "/MENUDIR"))
    if (e.path().filename().string().rfind("USEM", 0) == 0) usage = fileBytes(e.path());
  ASSERT_TRUE(usage);
  std::vector<std::string> lines = harness::lines(*usage);
  ASSERT_GE(lines.size(), 4u) << *usage;
  const long seconds = std::atol(lines[lines.size() - 1].c_str());
  const long upper = std::chrono::duration_cast<std::chrono::seconds>(hungUp - started).count() + 2;
  EXPECT_GE(seconds, 11) << *usage;
  EXPECT_LE(seconds, upper) << *usage;
}

TEST_F(GateMachine, TheKeyOperatorsF8StillGivesThePromptAndMenuTheLogInScreen) {
  REQUIRE_TMUX();
  bootAndLogIn("KEY");
  pane.keys("F8");
  ASSERT_TRUE(pane.waitForText("Welcome to DOS.  To return to menu type: MENU")) << pane.screen();
  ASSERT_TRUE(pane.waitForText("C:\\>")) << pane.screen();
  pane.literal("MENU");
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitForText("Please enter your password")) << pane.screen();
  // An operator logged in from there who meets a batch error is back at the
  // menu, not at the key operator's prompt.
  pane.literal("ANN");
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitForText("Slow Job")) << pane.screen();
  answer("B", "Label:", "NOWHERE");
  expectMenuAgain();
}

}  // namespace
