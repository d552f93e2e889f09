// The boot of a whole machine in a real terminal (tmux), and how it ends.
// SIGTERM, SIGHUP and SIGINT sent to the `zarvek` process (the booted
// COMMAND.COM), as systemd, sshd and an administrator send them, end the
// session as a hang-up does, whatever runs: the terminal is handed back as
// it was found and no program of the machine runs on. A terminal the menu
// cannot draw on ends the boot after a few tries with its line.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "shell/MenuFile.h"
#include "tests/support/MachineTest.h"
#include "tests/support/Operators.h"
#include "tests/support/TmuxTest.h"

namespace {

namespace fs = std::filesystem;
using harness::fileBytes;
using harness::shellWord;
using namespace std::chrono_literals;

// Ended, or a zombie nobody has reaped yet: not running.
bool ended(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  const std::string stat((std::istreambuf_iterator<char>(in)), {});
  const size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z';
}

const char* signalName(int sig) {
  return sig == SIGTERM ? "SIGTERM" : sig == SIGHUP ? "SIGHUP" : sig == SIGINT ? "SIGINT" : "?";
}

class BootChainMachine : public harness::MachineInTmux {
 protected:
  BootChainMachine() : MachineInTmux("bootchain", std::chrono::seconds(15)) {}

  void SetUp() override {
    MachineInTmux::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    harness::Ran made = make();
    ASSERT_EQ(made.status, 0) << made.out;
    harness::writeOperators(drive('C') + "/MENUDIR", {{0, "KEY", "Boss"}, {1, "ANN", "Ann"}});
    fs::create_directories(drive('C') + "/BIN");
    // An item that runs a program of its own, as a script does.
    program("SLOW", "sleep 60 &\necho $! > " + drive('C') + "/SLEEP.PID\nwait\n");
    program("QUICK", "true\n");
    shell::MenuPage page;
    const std::string all(64, 'X');
    page.items[0] = shell::MenuItem{'A', "Slow Job", all, {"C:\\BIN\\SLOW"}};
    page.items[1] = shell::MenuItem{'B', "Quick Job", all, {"C:\\BIN\\QUICK"}};
    std::ofstream(drive('C') + "/MENUDIR/MAIN.MNU", std::ios::binary) << shell::encodeMenuPage(page);
  }

  void program(const std::string& name, const std::string& body) {
    const std::string path = drive('C') + "/BIN/" + name;
    std::ofstream(path) << "#!/bin/sh\n" << body;
    chmod(path.c_str(), 0755);
  }

  // Boots through `zarvek` as a login would; the pane's shell keeps the
  // terminal's modes from before and after, and tells the status.
  void bootZarvek() {
    harness::Environment env = environment();
    env.emplace_back("ZARVEK_SESSION", session);
    const harness::Ran started = pane.start(
        "stty -g > " + shellWord(root + "/before.stty") + "; " +
        harness::withEnvironment(env, shellWord(harness::makeMachine) + " --boot") +
        "; s=$?; echo $s > " + shellWord(root + "/status") + "; echo \"BOOT ENDED $s\"; stty -g > " +
        shellWord(root + "/after.stty") + "; sleep 60");
    ASSERT_EQ(started.status, 0) << started.out;
  }

  void logIn(const std::string& password) {
    ASSERT_TRUE(pane.waitForText("Please enter your password")) << pane.screen();
    pane.literal(password);
    pane.keys("Enter");
    ASSERT_TRUE(pane.waitForText("Slow Job")) << pane.screen();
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
      const fs::path exe = fs::read_symlink(e.path() / "exe", bad);
      if (!bad && exe == wanted && !ended(std::stoi(name))) pids.push_back(std::stoi(name));
    }
    return pids;
  }
  std::vector<pid_t> machinePrograms() const {
    std::vector<pid_t> all;
    for (const std::string& p : {drive('C') + "/COMMAND.COM", drive('C') + "/MENUDIR/ZARVEK.EXE",
                                 drive('C') + "/MENUDIR/USAGE.EXE", drive('C') + "/MENUDIR/INSTALL.EXE"})
      for (pid_t pid : running(p)) all.push_back(pid);
    return all;
  }
  std::string sessionFile(const std::string& name) const {
    return drive('C') + "/MENUDIR/.session/" + session + "/" + name;
  }

  // The session ended as at a hang-up: its status, nothing of it running,
  // the terminal as the shell had it.
  void expectEndedAsAHangUp(int sig) {
    ASSERT_TRUE(harness::waitUntil([&] { return fs::exists(root + "/after.stty"); }, 10s))
        << signalName(sig) << "\n" << pane.screen();
    EXPECT_EQ(fileBytes(root + "/status"), "129\n") << pane.screen();
    EXPECT_TRUE(harness::waitUntil([&] { return machinePrograms().empty(); }, 5s))
        << "a program of the machine runs on";
    EXPECT_EQ(fileBytes(root + "/after.stty"), fileBytes(root + "/before.stty"));
    EXPECT_EQ(pane.format("#{alternate_on}"), "0");
    EXPECT_EQ(pane.format("#{cursor_flag}"), "1");
    EXPECT_EQ(pane.format("#{mouse_any_flag}"), "0");
    EXPECT_EQ(pane.format("#{keypad_flag}"), "0");
  }

  // The terminal goes away; the next boot starts once the last has ended.
  void endPane() {
    pane.stop();
    EXPECT_TRUE(harness::waitUntil([&] { return machinePrograms().empty(); }, 10s));
    fs::remove(root + "/after.stty");
    fs::remove(root + "/status");
  }

  pid_t commandCom() const {
    const std::vector<pid_t> found = running(drive('C') + "/COMMAND.COM");
    return found.size() == 1 ? found[0] : -1;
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

// At the menu, after an item ran (so that the session has its log): the
// menu program ends as at a hang-up, and takes the log with it.
TEST_F(BootChainMachine, ASignalAtTheMenuEndsTheSessionAsAHangUp) {
  REQUIRE_TMUX();
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(signalName(sig));
    bootZarvek();
    logIn("ANN");
    pane.literal("B");
    ASSERT_TRUE(harness::waitUntil([&] { return fs::exists(sessionFile("MENU.LOG")); }, 5s));
    ASSERT_TRUE(pane.waitForText("Slow Job")) << pane.screen();
    ASSERT_TRUE(harness::waitUntil([&] { return running(drive('C') + "/MENUDIR/ZARVEK.EXE").size() == 1; }, 5s));
    std::this_thread::sleep_for(300ms);  // the menu waits for a key again
    const pid_t processor = commandCom();
    ASSERT_GT(processor, 0);
    kill(processor, sig);
    expectEndedAsAHangUp(sig);
    EXPECT_FALSE(fs::exists(sessionFile("MENU.LOG")));
    endPane();
  }
}

// While an item runs: the item and what it started end; the session is
// stamped, so that the next start on this terminal gives the log-in screen.
TEST_F(BootChainMachine, ASignalWhileAnItemRunsEndsItAndAllItStarted) {
  REQUIRE_TMUX();
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(signalName(sig));
    fs::remove(drive('C') + "/SLEEP.PID");
    bootZarvek();
    logIn("ANN");
    const long long before = static_cast<long long>(std::time(nullptr));
    pane.literal("A");
    ASSERT_TRUE(harness::waitUntil([&] {
      std::error_code missing;
      return fs::file_size(drive('C') + "/SLEEP.PID", missing) > 0 && !missing;
    }, 5s));
    const pid_t sleeper = std::atoi(fileBytes(drive('C') + "/SLEEP.PID").value_or("").c_str());
    ASSERT_GT(sleeper, 0);
    const pid_t processor = commandCom();
    ASSERT_GT(processor, 0);
    kill(processor, sig);
    expectEndedAsAHangUp(sig);
    EXPECT_TRUE(harness::waitUntil([&] { return ended(sleeper); }, 5s)) << "the item's own program runs on";
    const long long stamp = std::atoll(fileBytes(sessionFile("MENU.HUP")).value_or("0").c_str());
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, static_cast<long long>(std::time(nullptr)));
    endPane();
    // The next start on this terminal ends that session.
    bootZarvek();
    ASSERT_TRUE(pane.waitForText("Please enter your password")) << pane.screen();
    endPane();
  }
}

// While the menu program waits for a program it started (the key operator's
// F7): both end, the one it started first.
TEST_F(BootChainMachine, ASignalWhileTheMenuRunsAProgramEndsBoth) {
  REQUIRE_TMUX();
  bootZarvek();
  logIn("KEY");
  pane.keys("F7");
  ASSERT_TRUE(pane.waitForText(1, "USAGE TRACKING")) << pane.screen();
  ASSERT_EQ(running(drive('C') + "/MENUDIR/USAGE.EXE").size(), 1u);
  const pid_t processor = commandCom();
  ASSERT_GT(processor, 0);
  kill(processor, SIGTERM);
  expectEndedAsAHangUp(SIGTERM);
}

// COMMAND.COM killed outright passes nothing on: the menu program must not
// run on without it, drawing over the shell and reading its keys.
TEST_F(BootChainMachine, TheMenuProgramNeverOutlivesTheCommandProcessor) {
  REQUIRE_TMUX();
  bootZarvek();
  logIn("ANN");
  pane.literal("B");
  ASSERT_TRUE(harness::waitUntil([&] { return fs::exists(sessionFile("MENU.LOG")); }, 5s));
  ASSERT_TRUE(pane.waitForText("Slow Job")) << pane.screen();
  ASSERT_TRUE(harness::waitUntil([&] { return running(drive('C') + "/MENUDIR/ZARVEK.EXE").size() == 1; }, 5s));
  const pid_t processor = commandCom();
  ASSERT_GT(processor, 0);
  kill(processor, SIGKILL);
  EXPECT_TRUE(harness::waitUntil([&] { return machinePrograms().empty(); }, 5s)) << "the menu runs on";
  // (The shell may tell the status while the menu still holds the screen.)
  ASSERT_TRUE(harness::waitUntil([&] { return fs::exists(root + "/after.stty"); }, 5s));
  EXPECT_EQ(fileBytes(root + "/status"), "137\n");
  EXPECT_FALSE(fs::exists(sessionFile("MENU.LOG")));  // ended as at a hang-up
  EXPECT_EQ(pane.format("#{alternate_on}"), "0");
  EXPECT_EQ(pane.format("#{cursor_flag}"), "1");
}

}  // namespace
