// ZARVEK.EXE in a real terminal (tmux): first use on a fresh machine, worked
// from the keyboard, and the way out to DOS.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs a program without a shell and gives its standard output.
struct Output {
  int status = -1;
  std::string text;
};

Output capture(const std::vector<std::string>& argv) {
  Output out;
  int fds[2];
  if (pipe(fds) != 0) return out;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(fds[1]);
  char buffer[4096];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) out.text.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

std::string shellWord(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// A machine root with C:\MENUDIR\INSTALL.EXE and ZARVEK.EXE running in an
// 80 by 25 tmux pane of its own server.
class ZarvekInTmux : public ::testing::Test {
 protected:
  std::string root, socket;

  void SetUp() override {
    if (capture({"tmux", "-V"}).status != 0) GTEST_SKIP() << "tmux is not installed";
    char pattern[] = "/tmp/zarvek-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    fs::create_directories(root + "/C/MENUDIR");
    std::ofstream(root + "/C/MENUDIR/INSTALL.EXE") << "any file";
    socket = "zarvek-e2e-" + std::to_string(getpid());
  }

  void TearDown() override {
    if (!socket.empty()) capture({"tmux", "-L", socket, "kill-server"});
    if (!root.empty()) fs::remove_all(root);
  }

  void start(const std::string& options) {
    const std::string exe = std::string(ZARVEK_DIST_DIR) + "/ZARVEK.EXE";
    ASSERT_TRUE(fs::exists(exe)) << exe;
    std::string command = "env ZARVEK_ROOT=" + shellWord(root) + " ZARVEK_SESSION=e2e " + shellWord(exe) +
                          " 'C:\\MENUDIR\\' " + shellWord(options) + "; echo \"ENDED WITH $?\"; sleep 60";
    ASSERT_EQ(capture({"tmux", "-L", socket, "-f", "/dev/null", "new-session", "-d", "-x", "80", "-y",
                       "25", command})
                  .status,
              0);
  }

  std::vector<std::string> screen() {
    std::vector<std::string> rows;
    std::istringstream in(capture({"tmux", "-L", socket, "capture-pane", "-p"}).text);
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    rows.resize(25);
    return rows;
  }

  // Waits until the screen shows what the test looks for.
  bool waitFor(const std::function<bool(const std::vector<std::string>&)>& shown, int ms = 8000) {
    for (auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
         std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(std::chrono::milliseconds(50)))
      if (shown(screen())) return true;
    return false;
  }
  bool waitForText(int row, const std::string& text, int ms = 8000) {
    return waitFor([&](const auto& rows) { return rows[row - 1].find(text) != std::string::npos; }, ms);
  }

  void keys(const std::string& key) { capture({"tmux", "-L", socket, "send-keys", key}); }

  std::string dump() {
    std::string out;
    for (const auto& r : screen()) out += r + "\n";
    return out;
  }
};

bool helpBoxShown(const std::vector<std::string>& rows) {
  for (const auto& r : rows)
    if (r.find("Help Menu") != std::string::npos) return true;
  return false;
}

TEST_F(ZarvekInTmux, FirstUseMenuWorksFromTheKeyboard) {
  start("");
  ASSERT_TRUE(waitForText(8, "Add Passwords first ---->")) << dump();
  auto rows = screen();
  EXPECT_NE(rows[0].find("░▒▓ VANDRELLOCK ▓▒░"), std::string::npos) << dump();
  EXPECT_NE(rows[5].find("Help Menu"), std::string::npos) << dump();
  EXPECT_NE(rows[7].find("F1 = Edit Passwords"), std::string::npos) << dump();
  EXPECT_NE(rows[23].find("Press F10 key for Help-Menu    [Esc] = LOG OFF"), std::string::npos);
  EXPECT_NE(rows[2].find("m │"), std::string::npos) << dump();  // the clock in its box

  // A key closes the help box and the arrow text; Down does nothing on an empty menu.
  keys("Down");
  ASSERT_TRUE(waitFor([](const auto& r) { return !helpBoxShown(r); })) << dump();
  EXPECT_EQ(screen()[7].find("Add Passwords"), std::string::npos) << dump();

  // F10 shows the help box again until the next key, which is dispatched: Esc logs
  // off, and with no key password the key operator is in again at once.
  keys("F10");
  ASSERT_TRUE(waitFor(helpBoxShown)) << dump();
  keys("Escape");
  ASSERT_TRUE(waitForText(8, "Add Passwords first ---->")) << dump();
  EXPECT_TRUE(helpBoxShown(screen()));

  // MENU.DAT was made on first use, for its owner only.
  struct stat st {};
  ASSERT_EQ(stat((root + "/C/MENUDIR/MENU.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 4160);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // F8 leaves for DOS: the shell ends with the screen handed back.
  keys("Up");
  ASSERT_TRUE(waitFor([](const auto& r) { return !helpBoxShown(r); })) << dump();
  keys("F8");
  ASSERT_TRUE(waitFor([](const auto& r) {
    for (const auto& line : r)
      if (line.find("ENDED WITH 0") != std::string::npos) return true;
    return false;
  })) << dump();
  bool welcome = false;
  for (const auto& entry : fs::recursive_directory_iterator(root + "/C/MENUDIR")) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    welcome |= bytes.str().find("ECHO Welcome to DOS.  To return to menu type: MENU\r\n") != std::string::npos;
  }
  EXPECT_TRUE(welcome);
}

TEST_F(ZarvekInTmux, MissingStartPathAsksForMenuAndEndsWithStatusOne) {
  const std::string exe = std::string(ZARVEK_DIST_DIR) + "/ZARVEK.EXE";
  std::string command = "env ZARVEK_ROOT=" + shellWord(root) + " ZARVEK_SESSION=e2e " + shellWord(exe) +
                        "; echo \"ENDED WITH $?\"; sleep 60";
  ASSERT_EQ(capture({"tmux", "-L", socket, "-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "25",
                     command}).status, 0);
  ASSERT_TRUE(waitForText(12, "PLEASE TYPE [MENU] OR TRY REINSTALLING BY TYPING [INSTALL]")) << dump();
  keys("Enter");
  ASSERT_TRUE(waitFor([](const auto& r) {
    for (const auto& line : r)
      if (line.find("ENDED WITH 1") != std::string::npos) return true;
    return false;
  })) << dump();
}

}  // namespace
