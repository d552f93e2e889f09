// The booted COMMAND.COM on a pseudo-terminal of its own: every end of the boot
// chain other than the menu's own request brings the menu back, never a
// prompt; a hang-up ends everything, whatever started the processor.
#include <sys/mount.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Dos.h"
#include "platform/Headless.h"

namespace command {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

class BootChain : public ::testing::Test {
 public:
  platform::HeadlessMachine hm;
  std::string exe = std::string(ZARVEK_BINARY_DIR) + "/dist/COMMAND.COM";
  int master = -1;
  pid_t pid = -1;
  std::string seen;  // everything the terminal got

  void SetUp() override {
    if (access(exe.c_str(), X_OK) != 0) GTEST_SKIP() << "COMMAND.COM is not built";
    fs::create_directories(host("BIN"));
    fs::create_directories(host("MENUDIR"));
    fs::copy_file(exe, host("COMMAND.COM"));
    file("AUTOEXEC.BAT", "@ECHO OFF\r\nMENU\r\n");
    // The session's folder, into which the batch files below write MTMP.BAT.
    ASSERT_TRUE(hm.dos().replaceFile("C:\\MENUDIR\\MTMP.BAT", ""));
    ASSERT_TRUE(hm.dos().remove("C:\\MENUDIR\\MTMP.BAT"));
  }
  void TearDown() override {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (master >= 0) close(master);
  }

  std::string host(const std::string& rel) { return hm.hostPathOfDrive('C') + "/" + rel; }
  void file(const std::string& rel, const std::string& bytes) {
    std::ofstream(host(rel), std::ios::binary) << bytes;
  }
  void program(const std::string& rel, const std::string& body) {
    file(rel, "#!/bin/sh\n" + body);
    fs::permissions(host(rel), fs::perms::owner_all);
  }
  std::string read(const std::string& rel) {
    std::ifstream in(host(rel), std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  // Starts C:\COMMAND.COM on a new terminal. With `underLeader` another
  // process leads the terminal's session and COMMAND.COM runs in a group of
  // its own, as under su: the hang-up signal then reaches the leader only.
  void start(std::vector<std::string> args, std::string argv0 = "", bool underLeader = false) {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    std::string slave = ptsname(master);
    std::string program = host("COMMAND.COM");
    if (argv0.empty()) argv0 = program;
    pid = fork();
    if (pid == 0) {
      close(master);  // only the test holds the terminal's other end
      setsid();
      int fd = ::open(slave.c_str(), O_RDWR);  // the first terminal opened: the controlling one
      if (fd < 0) _exit(125);
      dup2(fd, 0);
      dup2(fd, 1);
      dup2(fd, 2);
      if (fd > 2) close(fd);
      setenv("ZARVEK_ROOT", hm.root().c_str(), 1);
      setenv("ZARVEK_SESSION", hm.dos().options().session.c_str(), 1);
      setenv("TERM", "dumb", 1);
      setenv("LC_ALL", "C.UTF-8", 1);
      unsetenv("ZARVEK_CUR_DRIVE");
      unsetenv("ZARVEK_BOOT");
      unsetenv("ZARVEK_DOS_PATH");
      if (chdir(hm.hostPathOfDrive('C').c_str()) != 0) _exit(126);
      if (underLeader) {
        pid_t inner = fork();
        if (inner > 0) {
          signal(SIGHUP, SIG_DFL);
          int st = 0;
          waitpid(inner, &st, 0);
          _exit(WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st));
        }
        setpgid(0, 0);
        signal(SIGTTOU, SIG_IGN);
      }
      std::vector<char*> argv{argv0.data()};
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    ASSERT_GT(pid, 0);
  }

  void pump(int ms) {
    struct pollfd p {master, POLLIN, 0};
    if (master < 0 || poll(&p, 1, ms) != 1) return;
    char buf[4096];
    ssize_t n = ::read(master, buf, sizeof buf);
    if (n > 0) seen.append(buf, static_cast<size_t>(n));
  }
  bool waitFor(const std::string& text, std::chrono::milliseconds limit = 10s, size_t times = 1) {
    auto end = Clock::now() + limit;
    while (count(seen, text) < times) {
      if (Clock::now() > end) return false;
      pump(50);
    }
    return true;
  }
  void type(const std::string& keys) { ASSERT_EQ(::write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size())); }
  // The terminal goes away, as a closed window or a dropped connection.
  void hangUp() {
    close(master);
    master = -1;
  }
  // The exit status, or -1 when it is still running after `limit`.
  int waitExit(std::chrono::milliseconds limit = 10s) {
    auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      int st = 0;
      if (waitpid(pid, &st, WNOHANG) == pid) {
        pid = -1;
        return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      }
      pump(20);
    }
    return -1;
  }
  static std::string statOf(pid_t p) {
    std::ifstream in("/proc/" + std::to_string(p) + "/stat");
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
  // Running, and not a zombie waiting for a parent that is not there to reap it.
  static bool alive(pid_t p) {
    std::string stat = statOf(p);
    size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
  }
  static pid_t parentOf(pid_t p) {
    std::string stat = statOf(p);
    size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(stat.substr(close + 2));
    std::string state;
    pid_t parent = -1;
    rest >> state >> parent;
    return parent;
  }
  // Processor time a process has used, in clock ticks.
  static long cpuTicks(pid_t p) {
    std::ifstream in("/proc/" + std::to_string(p) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(stat.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
      if (i == 14) utime = std::atol(field.c_str());
      if (i == 15) stime = std::atol(field.c_str());
    }
    return utime + stime;
  }
};

// A stand-in for the menu: each start is counted; what it leaves in MTMP.BAT
// and whether it asks for the prompt is up to the test.
constexpr const char* countedMenu = "@ECHO OFF\r\nECHO run >> C:\\RUNS.TXT\r\n";

TEST_F(BootChain, ABatchErrorInMtmpBringsTheMenuBackAndOnlyItsRequestGivesThePrompt) {
  file("MENU.BAT", std::string(countedMenu) +
                       "IF EXIST C:\\MENUDIR\\MTMP.BAT ECHO stale MTMP.BAT\r\n"
                       "IF EXIST C:\\SECOND GOTO SECOND\r\n"
                       "ECHO x > C:\\SECOND\r\n"
                       "ECHO GOTO NOWHERE > C:\\MENUDIR\\MTMP.BAT\r\n"
                       "GOTO RUN\r\n"
                       ":SECOND\r\n"
                       "ECHO ECHO Welcome to DOS > C:\\MENUDIR\\MTMP.BAT\r\n"
                       "ECHO. > C:\\MENUDIR\\MENU.DOS\r\n"
                       ":RUN\r\n"
                       "C:\\MENUDIR\\MTMP\r\n");
  start({"--boot"});
  ASSERT_TRUE(waitFor("Label not found")) << seen;
  ASSERT_TRUE(waitFor("Welcome to DOS")) << seen;
  ASSERT_TRUE(waitFor("C:\\>")) << seen;
  const std::string beforePrompt = seen.substr(0, seen.find("Welcome to DOS"));
  EXPECT_EQ(beforePrompt.find("C:\\>"), std::string::npos) << seen;  // no prompt after the error
  EXPECT_NE(seen.find("It starts again in 1 second."), std::string::npos) << seen;
  EXPECT_EQ(read("RUNS.TXT"), "run \r\nrun \r\n");
  EXPECT_FALSE(hm.dos().exists("C:\\MENUDIR\\MTMP.BAT"));  // each ran once and is gone
  EXPECT_FALSE(hm.dos().exists("C:\\MENUDIR\\MENU.DOS"));

  // MENU at that prompt starts the menu again; EXIT there ends the session.
  type("MENU\r");
  ASSERT_TRUE(waitFor("Welcome to DOS", 10s, 2)) << seen;
  ASSERT_TRUE(waitFor("C:\\>", 10s, 2)) << seen;
  type("EXIT\r");
  EXPECT_EQ(waitExit(), 0) << seen;
  EXPECT_EQ(seen.find("stale MTMP.BAT"), std::string::npos) << seen;
}

// A prompt request that cannot be taken away (a read-only session folder)
// gives no prompt: otherwise it would give one at every end of the chain,
// an operator's killed menu included.
TEST_F(BootChain, APromptRequestThatCannotBeTakenAwayGivesNoPrompt) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make the session folder read-only by a bind mount";
  // The menu's batch file ends the chain at once, with the request still there.
  // (The MTMP.BAT left from before the start never runs.)
  file("MENU.BAT", std::string(countedMenu) + "ECHO the menu ends\r\nC:\\MENUDIR\\MTMP\r\n");
  ASSERT_TRUE(hm.dos().replaceFile("C:\\MENUDIR\\MTMP.BAT", "ECHO stale item\r\n"));
  ASSERT_TRUE(hm.dos().replaceFile("C:\\MENUDIR\\MENU.DOS", "\r\n"));
  std::this_thread::sleep_for(20ms);  // past the file-time clock's tick
  const std::string folder =
      host("MENUDIR/.session/" + hm.dos().options().session);
  ASSERT_EQ(mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr), 0);
  ASSERT_EQ(mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0);
  start({"--boot"});
  const bool again = waitFor("the menu ends", 10s, 2);  // the chain started again, not the prompt
  hangUp();
  waitExit();
  umount2(folder.c_str(), MNT_DETACH);
  EXPECT_TRUE(again) << seen;
  EXPECT_EQ(seen.find("C:\\>"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("stale item"), std::string::npos) << seen;
}

TEST_F(BootChain, AMenuStartedFromThePromptThatEndsUnaskedLeavesThePrompt) {
  file("MENU.BAT", std::string(countedMenu) +
                       "IF EXIST C:\\SECOND GOTO SECOND\r\n"
                       "ECHO x > C:\\SECOND\r\n"
                       "ECHO ECHO Welcome to DOS > C:\\MENUDIR\\MTMP.BAT\r\n"
                       "ECHO. > C:\\MENUDIR\\MENU.DOS\r\n"
                       "C:\\MENUDIR\\MTMP\r\n"
                       ":SECOND\r\n"
                       "IF EXIST C:\\THIRD GOTO THIRD\r\n"
                       "ECHO x > C:\\THIRD\r\n"
                       "ECHO GOTO NOWHERE > C:\\MENUDIR\\MTMP.BAT\r\n"
                       "C:\\MENUDIR\\MTMP\r\n"
                       ":THIRD\r\n"
                       "ECHO the menu again\r\n"
                       "C:\\BIN\\WAIT\r\n");
  program("BIN/WAIT", "sleep 30\n");
  start({"--boot"});
  ASSERT_TRUE(waitFor("C:\\>")) << seen;
  type("MENU\r");  // the key operator hands the terminal back to the menu...
  ASSERT_TRUE(waitFor("Label not found")) << seen;
  // ... whose next end, unasked, brings the menu again instead of his prompt.
  ASSERT_TRUE(waitFor("the menu again")) << seen;
  const std::string afterMenu = seen.substr(seen.find("Label not found"));
  EXPECT_EQ(afterMenu.find("C:\\>"), std::string::npos) << seen;
  hangUp();
  EXPECT_EQ(waitExit(), 129);
}

TEST_F(BootChain, AKilledOrMissingMenuRestartsWithAGrowingPauseAndNoPrompt) {
  file("AUTOEXEC.BAT", "PROMPT $P$G\r\nC:\\MENU\r\n");  // as INSTALL writes it: ECHO on
  program("BIN/DIE", "kill -9 $$\n");
  file("MENU.BAT", std::string(countedMenu) + "C:\\BIN\\DIE\r\nC:\\MENUDIR\\MTMP\r\n");
  start({"--boot"});
  // A menu killed each time may not be killed the next: it is never given up.
  ASSERT_TRUE(waitFor("It starts again in 4 seconds.", 15s)) << seen;
  EXPECT_EQ(seen.find("The menu cannot start"), std::string::npos) << seen;
  const long ticks = cpuTicks(pid);
  EXPECT_GE(count(read("RUNS.TXT"), "run"), 3u);
  EXPECT_NE(seen.find("Bad command or file name"), std::string::npos) << seen;  // no MTMP.BAT
  // The first boot shows AUTOEXEC.BAT's lines as DOS does; no restart does.
  EXPECT_EQ(count(seen, "C:\\>"), 2u) << seen;
  EXPECT_EQ(seen.find("C:\\>", seen.find("starts again")), std::string::npos) << seen;
  // Waiting to retry costs next to nothing (ticks are hundredths of a second).
  EXPECT_LT(ticks, 50) << ticks;
  hangUp();
  EXPECT_EQ(waitExit(5s), 129);
}

TEST_F(BootChain, AFailureThatRepeatsEndsTheBootWithItsLine) {
  struct Case {
    const char* name;
    std::string menu;  // the line of MENU.BAT that starts the menu program
    std::string line;  // the processor's last line
  };
  const Case cases[] = {
      {"a menu program that cannot draw on the terminal", "C:\\BIN\\NODRAW",
       "The menu cannot start (the same failure 3 times): C:\\BIN\\NODRAW ended with status 1"},
      {"a menu program that is not there", "C:\\MENUDIR\\ZARVEK C:\\MENUDIR\\",
       "The menu cannot start (the same failure 3 times): Bad command or file name: C:\\MENUDIR\\ZARVEK"},
  };
  program("BIN/NODRAW", "echo 'NODRAW needs to know the terminal type.' >&2\nexit 1\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(host("RUNS.TXT"));
    seen.clear();
    file("MENU.BAT", std::string(countedMenu) + c.menu + "\r\nC:\\MENUDIR\\MTMP\r\n");
    start({"--boot"});
    EXPECT_EQ(waitExit(15s), 1) << seen;
    EXPECT_EQ(read("RUNS.TXT"), "run \r\nrun \r\nrun \r\n");  // a few tries, with the pause between
    EXPECT_NE(seen.find("It starts again in 2 seconds."), std::string::npos) << seen;
    EXPECT_EQ(seen.find("It starts again in 4 seconds."), std::string::npos) << seen;
    // Its line is the last the terminal shows.
    std::string tail = seen.substr(0, seen.find_last_not_of("\r\n") + 1);
    tail = tail.substr(tail.find_last_of('\n') + 1);
    EXPECT_EQ(tail, c.line) << seen;
    close(master);
    master = -1;
  }
}

TEST_F(BootChain, FailuresThatDifferKeepTheGrowingPause) {
  // Each run fails in its own way: it may yet pass, so the boot goes on.
  program("BIN/VARIES", "n=$(wc -l < " + host("RUNS.TXT") + ")\nexit $((n + 1))\n");
  file("MENU.BAT", std::string(countedMenu) + "C:\\BIN\\VARIES\r\nC:\\MENUDIR\\MTMP\r\n");
  start({"--boot"});
  ASSERT_TRUE(waitFor("It starts again in 4 seconds.", 15s)) << seen;
  EXPECT_EQ(seen.find("The menu cannot start"), std::string::npos) << seen;
  hangUp();
  EXPECT_EQ(waitExit(5s), 129);
}

TEST_F(BootChain, AHangUpStopsTheItemAndStampsTheSessionForTheMenu) {
  // The item ignores the hang-up signal: it is ended all the same.
  program("BIN/LONG", "trap '' HUP\necho $$ > " + host("LONG.PID") + "\necho long started\nexec sleep 60\n");
  file("MENU.BAT", std::string(countedMenu) +
                       "IF EXIST C:\\SECOND GOTO SECOND\r\n"
                       "ECHO x > C:\\SECOND\r\n"
                       "ECHO C:\\BIN\\LONG > C:\\MENUDIR\\MTMP.BAT\r\n"
                       "ECHO ECHO after the item >> C:\\MENUDIR\\MTMP.BAT\r\n"
                       "C:\\MENUDIR\\MTMP\r\n"
                       ":SECOND\r\n"
                       "ECHO the menu again\r\n");
  const auto before = std::chrono::system_clock::now();
  start({"--boot"});
  ASSERT_TRUE(waitFor("long started")) << seen;
  hangUp();
  EXPECT_EQ(waitExit(6s), 129);
  const auto after = std::chrono::system_clock::now();
  pid_t item = std::atoi(read("LONG.PID").c_str());
  ASSERT_GT(item, 0);
  EXPECT_NE(kill(item, 0), 0) << "the item is still running";
  EXPECT_EQ(read("RUNS.TXT"), "run \r\n");  // no further line ran
  std::optional<std::string> stamp = hm.dos().readFile("C:\\MENUDIR\\MENU.HUP");
  ASSERT_TRUE(stamp);
  long long at = std::atoll(stamp->c_str());
  EXPECT_GE(at, std::chrono::duration_cast<std::chrono::seconds>(before.time_since_epoch()).count());
  EXPECT_LE(at, std::chrono::duration_cast<std::chrono::seconds>(after.time_since_epoch()).count());
}

TEST_F(BootChain, UnderAnotherSessionLeaderAHangUpStillEndsEverything) {
  // As under su or runuser: the processor gets no hang-up signal of its own
  // and must see that its terminal has gone.
  program("BIN/LONG", "trap '' HUP\necho $$ > " + host("LONG.PID") + "\necho long started\nexec sleep 60\n");
  file("MENU.BAT", std::string(countedMenu) + "C:\\BIN\\LONG\r\nC:\\MENUDIR\\MTMP\r\n");
  start({"--boot"}, "", true);
  ASSERT_TRUE(waitFor("long started")) << seen;
  pid_t item = std::atoi(read("LONG.PID").c_str());
  ASSERT_GT(item, 0);
  pid_t processor = parentOf(item);
  ASSERT_GT(processor, 0);
  ASSERT_NE(processor, pid);
  hangUp();
  EXPECT_NE(waitExit(8s), -1);  // the leader, ended by the signal
  auto end = Clock::now() + 8s;
  while ((alive(processor) || alive(item)) && Clock::now() < end) std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(alive(processor)) << "COMMAND.COM still running after the hang-up";
  EXPECT_FALSE(alive(item)) << "the item is left running";
  EXPECT_EQ(count(read("RUNS.TXT"), "run"), 1u);  // no restart on a terminal that has gone
}

TEST_F(BootChain, ALoginShellBootsAndDashCIsRefused) {
  file("MENU.BAT", "@ECHO the menu starts\r\n@CD\r\n@C:\\BIN\\WAIT\r\n");
  program("BIN/WAIT", "sleep 30\n");
  file("AUTOEXEC.BAT", "@ECHO OFF\r\nCD \\BIN\r\nMENU\r\n");  // MENU.BAT found from any directory
  start({}, "-COMMAND.COM");
  ASSERT_TRUE(waitFor("the menu starts")) << seen;
  ASSERT_TRUE(waitFor("C:\\BIN")) << seen;
  hangUp();
  EXPECT_EQ(waitExit(), 129);

  // How sshd runs "ssh host id": refused, with a message and a status.
  start({"-c", "id"});
  int status = waitExit();
  EXPECT_EQ(status, 1);
  EXPECT_NE(seen.find("COMMAND.COM runs no command given with -c"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("uid="), std::string::npos) << seen;
}

TEST_F(BootChain, WhatTheProcessorWritesReachesTheTerminalAsText) {
  // ESC and CSI (0x9B) from a batch line never reach the terminal raw; code
  // page 437 shows as its glyphs.
  file("MENU.BAT", "@ECHO OFF\r\nECHO A\x1b]0;title\x07" "B\x9b" "2J\xc9\xcd\xbb\r\nC:\\BIN\\WAIT\r\n");
  program("BIN/WAIT", "sleep 30\n");
  start({"--boot"});
  ASSERT_TRUE(waitFor("\xe2\x95\x97")) << seen;  // the last glyph: U+2557
  const std::string line = seen.substr(seen.find('A'));
  EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
  EXPECT_NE(line.find("A]0;title\aB\xc2\xa2" "2J\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97"), std::string::npos) << line;
  hangUp();
  EXPECT_EQ(waitExit(), 129);
}

}  // namespace
}  // namespace command
