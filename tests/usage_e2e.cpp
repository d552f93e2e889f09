// USAGE.EXE in a real terminal (tmux), started by ZARVEK.EXE with F7 on the
// usage file that ZARVEK.EXE itself has just written.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Runs one end-to-end test against real programs, using tmux as both keyboard and display. The
// fixture builds a temporary machine root, starts the menu in a detached 80 by 25 pane and removes
// both afterwards. Every tmux command goes through one fork-and-exec helper that collects standard
// output and returns the exit status. The test seeds a session log, lets the menu turn it into a
// usage record, then steps through the viewer's screens. Each key press is followed by polling for
// text peculiar to the next screen, since tmux returns before the program has redrawn.
int runQuietly(const std::vector<std::string>& argv, std::string* output = nullptr) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only if exec fails, so a missing tmux yields 127, which SetUp takes as a reason to
    // skip.
    _exit(127);
  }
  // The parent must drop its write end, or the read loop would never see end of file.
  close(fds[1]);
  char buffer[4096];
  ssize_t n;
  std::string text;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  // Reaped only after the pipe is drained, so a child with more output than the pipe holds cannot
  // block forever.
  waitpid(pid, &status, 0);
  if (output) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Makes one shell word: it's becomes 'it'\''s', closing the quotes around an escaped apostrophe.
std::string shellQuoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class UsageViewerInTmux : public ::testing::Test {
 protected:
  std::string root, socket, menudir;

  void SetUp() override {
    // Skipping here leaves root and socket empty, which TearDown checks before cleaning up.
    if (runQuietly({"tmux", "-V"}) != 0) GTEST_SKIP() << "tmux is not installed";
    char pattern[] = "/tmp/zarvek-usage-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    menudir = root + "/C/MENUDIR";
    fs::create_directories(menudir + "/.session/e2e");
    std::ofstream(menudir + "/INSTALL.EXE") << "any file";
    const std::string usage = std::string(ZARVEK_DIST_DIR) + "/USAGE.EXE";
    ASSERT_TRUE(fs::exists(usage)) << usage;
    fs::copy_file(usage, menudir + "/USAGE.EXE");
    fs::permissions(menudir + "/USAGE.EXE", fs::perms::owner_all | fs::perms::group_read |
                                                fs::perms::group_exec);
    // The process id gives concurrent test runs separate tmux servers.
    socket = "zarvek-usage-e2e-" + std::to_string(getpid());
  }

  void TearDown() override {
    if (!socket.empty()) runQuietly({"tmux", "-L", socket, "kill-server"});
    if (!root.empty()) fs::remove_all(root);
  }

  void start() {
    const std::string exe = std::string(ZARVEK_DIST_DIR) + "/ZARVEK.EXE";
    ASSERT_TRUE(fs::exists(exe)) << exe;
    // UTC matches the gmtime_r call that predicts the file name and month. The trailing sleep
    // keeps the pane open after the menu exits, so its last screen can still be captured.
    std::string command = "env TZ=UTC ZARVEK_ROOT=" + shellQuoted(root) + " ZARVEK_SESSION=e2e " +
                          shellQuoted(exe) + " 'C:\\MENUDIR\\' ''; sleep 60";
    ASSERT_EQ(runQuietly({"tmux", "-L", socket, "-f", "/dev/null", "new-session", "-d", "-x", "80",
                          "-y", "25", command}),
              0);
  }

  std::vector<std::string> screen() {
    std::string text;
    runQuietly({"tmux", "-L", socket, "capture-pane", "-p"}, &text);
    std::vector<std::string> rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    // Always 25 rows, padded with empty ones, so fixed indexes stay valid even when the capture
    // fails.
    rows.resize(25);
    return rows;
  }

  // Rows count from 1 here but from 0 in screen(): row 24 is index 23. Polls about every 50 ms and
  // returns false on timeout.
  bool waitForText(int row, const std::string& text, int ms = 8000) {
    for (auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
         std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(std::chrono::milliseconds(50))) {
      if (screen()[static_cast<size_t>(row - 1)].find(text) != std::string::npos) return true;
    }
    return false;
  }

  void keys(const std::string& key) { runQuietly({"tmux", "-L", socket, "send-keys", key}); }

  std::string dump() {
    std::string out;
    for (const auto& r : screen()) out += r + "\n";
    return out;
  }
};

TEST_F(UsageViewerInTmux, F7ShowsTheRunThatZarvekRecorded) {
  // The key operator (no key password yet) started Word Processor 100
  // seconds ago: the next start of the menu records the run.
  const long started = static_cast<long>(std::time(nullptr)) - 100;
  // The s suffix keeps the embedded NUL bytes; a plain literal would be cut at the first one.
  std::ofstream(menudir + "/.session/e2e/MENU.LOG", std::ios::binary)
      << "MAIN\0\r\n1\0\r\n\0\r\n00-\r\nKEY\0\r\nWord Processor\0\r\n"s << started << "\0\r\n"s;
  std::time_t t = started;
  std::tm utc{};
  gmtime_r(&t, &utc);
  char name[32];
  // Built from the start time, not the present: a start in March 2025 gives USEM03.Y25.
  std::snprintf(name, sizeof name, "USEM%02d.Y%02d", utc.tm_mon + 1, utc.tm_year % 100);
  static const char* const months[] = {"January", "February", "March",     "April",
                                       "May",     "June",     "July",      "August",
                                       "September", "October", "November", "December"};
  const std::string monthText = months[utc.tm_mon] + " "s + std::to_string(utc.tm_year + 1900);

  start();
  ASSERT_TRUE(waitForText(24, "Press F10 key for Help-Menu")) << dump();
  std::string record = readAll(menudir + "/" + name);
  // A prefix test: what follows the start time is not compared.
  ASSERT_EQ(record.rfind("00-\r\nWord Processor\r\n" + std::to_string(started) + "\0\r\n"s, 0), 0u)
      << name << ": " << record;

  keys("F7");  // also closes the help box that an empty menu shows
  ASSERT_TRUE(waitForText(1, "USAGE TRACKING")) << dump();
  auto rows = screen();
  EXPECT_NE(rows[5].find(monthText), std::string::npos) << dump();
  EXPECT_NE(rows[5].find(" 1 "), std::string::npos) << dump();

  keys("Enter");
  ASSERT_TRUE(waitForText(1, "USAGE: ")) << dump();
  EXPECT_NE(screen()[4].find("00)"), std::string::npos) << dump();
  keys("F2");
  // The new heading shows that F2 has taken effect before the row below it is read.
  ASSERT_TRUE(waitForText(4, "ITEM DESCRIPTION")) << dump();
  EXPECT_NE(screen()[4].find("Word Processor"), std::string::npos) << dump();

  keys("Escape");
  ASSERT_TRUE(waitForText(1, "USAGE TRACKING")) << dump();
  keys("Escape");
  // Back in the menu, which draws itself again.
  ASSERT_TRUE(waitForText(24, "Press F10 key for Help-Menu")) << dump();
}

}  // namespace
