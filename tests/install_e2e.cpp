// INSTALL.EXE in a real terminal (tmux): run from the distribution folder as
// drive A, it installs to drive C; the installed MENU.BAT then starts the menu
// through COMMAND.COM.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Works the installer by sending keys to a private tmux server and reading its screen, then checks
// the installed files and runs the menu from them. capture() runs every tmux command; start()
// opens the session, and waitFor() polls screen() until its condition holds. SetUp fills root,
// driveA and socket, on which the other helpers rely. keys() itself waits for nothing, so the test
// first waits for the prompt that a key answers.
struct Output {
  int status = -1;
  std::string text;
};

// Runs a program without a shell and gives its standard output.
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
    // execvp returns if the program could not be run. _exit then ends the child without running
    // the parent's exit handlers or flushing its copied buffers, and status 127 makes the tmux
    // check in SetUp skip the test.
    execvp(args[0], args.data());
    _exit(127);
  }
  // The parent must drop its write end, or read would never see the end of the output. The pipe is
  // drained before waitpid because a child with more output than the pipe holds would block and
  // not exit.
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
  // A single quote cannot stand inside single quotes, so it closes them, adds an escaped quote and
  // opens them again: it's becomes 'it'\''s'.
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// nullopt means that the file could not be opened; an empty file gives an empty string, so the two
// compare as different.
std::optional<std::string> fileBytes(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return std::nullopt;
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

const char* const packageFiles[] = {"INSTALL.EXE", "ZARVEK.EXE", "ZARVEK.DOC", "ZARVEK.PRO",
                                    "PACKING.LST", "USAGE.EXE",  "ZARVEK.TIP"};

class InstallInTmux : public ::testing::Test {
 protected:
  std::string root, socket, dist = ZARVEK_DIST_DIR, driveA;

  void SetUp() override {
    if (capture({"tmux", "-V"}).status != 0) GTEST_SKIP() << "tmux is not installed";
    ASSERT_TRUE(fs::exists(dist + "/INSTALL.EXE")) << "build INSTALL.EXE first";
    char pattern[] = "/tmp/install-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    fs::create_directories(root + "/C");
    // A bootable drive C with a boot file that already holds lines of its own.
    if (fs::exists(dist + "/COMMAND.COM"))
      fs::copy_file(dist + "/COMMAND.COM", root + "/C/COMMAND.COM");
    else
      std::ofstream(root + "/C/COMMAND.COM") << "boot";
    // The MENU line is already there, so the later check can tell that answering Y does not add it
    // a second time.
    std::ofstream(root + "/C/AUTOEXEC.BAT", std::ios::binary) << "PROMPT $P$G\r\nC:\\MENU\r\n";
    // Drive A is the distribution folder itself while it holds the whole
    // package; otherwise a copy of it with stand-ins for the missing files.
    driveA = dist;
    for (const char* name : packageFiles) {
      if (fs::exists(dist + "/" + name)) continue;
      driveA = root + "/A";
      break;
    }
    if (driveA != dist) {
      fs::create_directories(driveA);
      for (const char* name : packageFiles) {
        if (fs::exists(dist + "/" + name))
          fs::copy_file(dist + "/" + name, driveA + "/" + name);
        else
          std::ofstream(driveA + "/" + name) << "stand-in for " << name << "\r\n";
      }
    }
    // The process id keeps test runs at the same time off each other's server.
    socket = "install-e2e-" + std::to_string(getpid());
  }

  void TearDown() override {
    // TearDown also runs after a skipped or failed SetUp, so either name may still be empty. The
    // server is ended first, since its shell works inside root.
    if (!socket.empty()) capture({"tmux", "-L", socket, "kill-server"});
    if (!root.empty()) fs::remove_all(root);
  }

  std::string environment() const {
    return "env ZARVEK_ROOT=" + shellWord(root) + " ZARVEK_DRIVE_A=" + shellWord(driveA) +
           " ZARVEK_SESSION=e2e ZARVEK_PRN=" + shellWord(root + "/PRN.TXT") + " ";
  }

  void start(const std::string& command) {
    // The shell outlives the program: it prints the status for the test to find, and the sleep
    // keeps the window from closing before the screen is read.
    const std::string line = command + "; echo \"ENDED WITH $?\"; sleep 60";
    // The empty configuration keeps the user's own tmux settings out. With -d tmux returns at
    // once, so status 0 says that the session began, not that the command worked.
    ASSERT_EQ(capture({"tmux", "-L", socket, "-f", "/dev/null", "new-session", "-d", "-x", "80", "-y",
                       "25", "-c", root, line})
                  .status,
              0);
  }

  std::vector<std::string> screen() {
    std::vector<std::string> rows;
    std::istringstream in(capture({"tmux", "-L", socket, "capture-pane", "-p"}).text);
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    // Pads to 25 rows, so a failed capture gives blank rows rather than none.
    rows.resize(25);
    return rows;
  }

  bool waitFor(const std::function<bool(const std::vector<std::string>&)>& shown, int ms = 15000) {
    for (auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
         std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(std::chrono::milliseconds(50)))
      if (shown(screen())) return true;
    return false;
  }
  bool waitForText(const std::string& text, int ms = 15000) {
    return waitFor(
        [&](const auto& rows) {
          for (const auto& r : rows)
            if (r.find(text) != std::string::npos) return true;
          return false;
        },
        ms);
  }
  void keys(const std::string& key) { capture({"tmux", "-L", socket, "send-keys", key}); }
  std::string dump() {
    std::string out;
    for (const auto& r : screen()) out += r + "\n";
    return out;
  }
};

TEST_F(InstallInTmux, InstallsFromDriveAToCAndMenuBatStartsTheMenu) {
  start(environment() + shellWord(driveA + "/INSTALL.EXE"));
  // Any key ends the title screen.
  ASSERT_TRUE(waitForText("Press any key to continue.")) << dump();
  keys("x");
  ASSERT_TRUE(waitForText("SELECT ONE:")) << dump();
  // Texts that must show before the next key use ASSERT, since later keys would land on the wrong
  // screen; EXPECT covers further text on the same screen.
  EXPECT_TRUE(waitForText("6) Quit Installation Program")) << dump();
  keys("5");
  ASSERT_TRUE(waitForText("Install / Configure program onto drive (A-Z):")) << dump();
  keys("c");
  ASSERT_TRUE(waitForText("Is this a color monitor? (Yes/No):")) << dump();
  EXPECT_TRUE(waitForText("Install program files to drive: C:\\MENUDIR\\")) << dump();
  keys("y");
  ASSERT_TRUE(waitForText("Would you like to enable usage tracking?")) << dump();
  keys("n");
  ASSERT_TRUE(waitForText("Add MENU command to AUTOEXEC.BAT file")) << dump();
  keys("y");
  ASSERT_TRUE(waitForText("Is this OK (Y/N):")) << dump();
  keys("y");
  ASSERT_TRUE(waitForText("Installation Complete...Continue from the installed drive (Y/N)")) << dump();
  EXPECT_TRUE(waitForText("Copying file: ZARVEK.TIP  to  C:\\MENUDIR\\ZARVEK.TIP")) << dump();
  keys("n");
  ASSERT_TRUE(waitForText("SELECT ONE:")) << dump();
  keys("6");
  ASSERT_TRUE(waitForText("ENDED WITH 0")) << dump();
  // The hint stays on the terminal the user is handed back.
  EXPECT_TRUE(waitForText("To start the menu type MENU [Enter]", 1000)) << dump();

  for (const char* name : packageFiles)
    EXPECT_EQ(fileBytes(root + "/C/MENUDIR/" + name), fileBytes(driveA + "/" + name)) << name;
  EXPECT_EQ(fileBytes(root + "/C/MENU.BAT"),
            "ECHO OFF\r\nC:\\MENUDIR\\ZARVEK C:\\MENUDIR\\ /T\r\nC:\\MENUDIR\\MTMP\r\n");
  EXPECT_EQ(fileBytes(root + "/C/AUTOEXEC.BAT"), "PROMPT $P$G\r\nC:\\MENU\r\n");
  EXPECT_EQ(fs::status(root + "/C/MENUDIR/ZARVEK.EXE").permissions() & fs::perms::owner_exec,
            fs::perms::owner_exec);

  // The second half needs the menu shell and the command processor of the package.
  if (!fs::exists(dist + "/COMMAND.COM") || !fs::exists(dist + "/ZARVEK.EXE"))
    GTEST_SKIP() << "build/dist lacks COMMAND.COM or ZARVEK.EXE: MENU.BAT not run";
  // The first shell may still be in its sleep. Once socket is renamed TearDown no longer reaches
  // this server, so it is ended here.
  capture({"tmux", "-L", socket, "kill-server"});
  socket += "-menu";  // a server of its own, not the one just ended
  start(environment() + shellWord(root + "/C/COMMAND.COM") + " /C C:\\MENU");
  ASSERT_TRUE(waitForText("Add Passwords first ---->")) << dump();
  // A key closes the first-use help; F8 then leaves for DOS: MENU.BAT runs
  // MTMP.BAT, and COMMAND.COM /C ends.
  keys("Up");
  ASSERT_TRUE(waitFor([](const auto& rows) {
    for (const auto& r : rows)
      if (r.find("Help Menu") != std::string::npos) return false;
    return true;
  })) << dump();
  keys("F8");
  // Any exit status is accepted here; MENU.DAT in the installed folder is the sign that the menu
  // ran from there.
  ASSERT_TRUE(waitForText("ENDED WITH")) << dump();
  EXPECT_TRUE(fs::exists(root + "/C/MENUDIR/MENU.DAT"));
}

}  // namespace
