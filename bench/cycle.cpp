// One whole run cycle in a real terminal (a tmux pane): Enter on a menu item
// whose command is a trivial host program ("true"), through the end of the
// shell, MENU.BAT, MTMP.BAT, the program and the new start of the shell, until
// the menu is drawn again. Beside it, the same program run from a shell in a
// pane of the same terminal server.
//
// The distribution folder is ZARVEK_DIST_DIR, else ../dist beside this program.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "shell/MenuFile.h"
#include "shell/OperatorFile.h"
#include "tests/support/Timing.h"
#include "tests/support/Tmux.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using harness::shellWord;

size_t fileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
}

std::string bytesFrom(const std::string& path, size_t offset) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Waits until the pane's output after `offset` holds the text; the time taken, or -1.
double waitForOutput(const std::string& log, size_t offset, const std::string& text,
                     Clock::time_point from) {
  auto until = from + std::chrono::seconds(15);
  while (Clock::now() < until) {
    if (fileSize(log) > offset && bytesFrom(log, offset).find(text) != std::string::npos)
      return harness::millisecondsSince(from);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return -1;
}

// One line of figures: `what`, then the spread of the times.
void printTimes(const char* what, const std::vector<double>& times) {
  if (times.empty()) return;
  const harness::Spread f = harness::spreadOf(times);
  std::printf("cycle: %s min %.1f ms, median %.1f ms, mean %.1f ms (%zu runs)\n", what, f.min,
              f.median, f.mean, times.size());
}

}  // namespace

int main() {
  std::string dist;
  if (const char* d = std::getenv("ZARVEK_DIST_DIR"); d && *d) {
    dist = d;
  } else {
    dist = (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "dist").string();
  }
  for (const char* p : {"COMMAND.COM", "ZARVEK.EXE", "INSTALL.EXE"}) {
    if (access((dist + "/" + p).c_str(), X_OK) != 0) {
      std::printf("cycle: %s/%s is missing; nothing measured\n", dist.c_str(), p);
      return 0;
    }
  }
  if (!harness::haveTmux()) {
    std::printf("cycle: tmux is not installed; nothing measured\n");
    return 0;
  }

  harness::TempFolder temp("zarvek-bench");
  if (temp.path().empty()) return 1;
  const std::string root = temp.path();
  std::string c = root + "/C";
  fs::create_directories(c + "/MENUDIR");
  fs::copy_file(dist + "/COMMAND.COM", c + "/COMMAND.COM");
  for (const char* p : {"ZARVEK.EXE", "INSTALL.EXE"})
    fs::copy_file(dist + "/" + p, c + "/MENUDIR/" + p);
  std::ofstream(c + "/MENU.BAT", std::ios::binary)
      << "ECHO OFF\r\nC:\\MENUDIR\\ZARVEK C:\\MENUDIR\\ \r\nC:\\MENUDIR\\MTMP\r\n";
  std::ofstream(c + "/AUTOEXEC.BAT", std::ios::binary) << "C:\\MENU\r\n";
  std::ofstream(c + "/MENUDIR/MENU.DAT", std::ios::binary)
      << std::string(shell::operatorFileSize, '\0');
  shell::MenuPage page;
  page.items[0] = shell::MenuItem{'A', "Trivial Program", std::string(64, 'X'), {"true"}};
  std::ofstream(c + "/MENUDIR/MAIN.MNU", std::ios::binary) << shell::encodeMenuPage(page);

  harness::Tmux tmux("bench");
  std::string menuLog = root + "/menu.out", shellLog = root + "/shell.out";
  std::string boot = "cd " + shellWord(c) + " && exec env ZARVEK_ROOT=" + shellWord(root) +
                     " ZARVEK_DRIVE_A=" + shellWord(dist) +
                     " ZARVEK_SESSION=bench TERM=xterm-256color ./COMMAND.COM --boot";
  // The session's own window shows the menu; a second one, "shell", a shell.
  tmux.start({"sh", "-c", "sleep 0.3; " + boot});
  tmux.tmux({"pipe-pane", "-t", tmux.session(), "cat >> " + shellWord(menuLog)});
  tmux.tmux({"new-window", "-d", "-t", tmux.session(), "-n", "shell", "sh"});
  const std::string shellWindow = tmux.session() + ":shell";
  tmux.tmux({"pipe-pane", "-t", shellWindow, "cat >> " + shellWord(shellLog)});
  const int runs = 20;
  std::vector<double> cycles, plain;
  bool ok = waitForOutput(menuLog, 0, "Trivial Program", Clock::now()) >= 0;
  if (!ok) std::printf("cycle: the menu did not come up\n");
  for (int i = 0; ok && i < runs; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    size_t offset = fileSize(menuLog);
    auto t0 = Clock::now();
    tmux.keys("Enter");
    double ms = waitForOutput(menuLog, offset, "Trivial Program", t0);
    if (ms < 0) {
      std::printf("cycle: the menu did not come back\n");
      ok = false;
      break;
    }
    cycles.push_back(ms);
  }
  for (int i = 0; ok && i < runs; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    size_t offset = fileSize(shellLog);
    std::string mark = "DONE-" + std::to_string(i + 1000);
    auto t0 = Clock::now();
    // The typed line shows "$((...))"; only the output shows the number.
    tmux.tmux({"send-keys", "-t", shellWindow, "-l",
               "true; echo DONE-$((" + std::to_string(i) + "+1000))\n"});
    double ms = waitForOutput(shellLog, offset, mark, t0);
    if (ms < 0) break;
    plain.push_back(ms);
  }
  tmux.stop();

  printTimes("menu item running 'true', Enter to menu drawn again:", cycles);
  printTimes("'true' typed into a shell in the same terminal:          ", plain);
  if (!cycles.empty() && !plain.empty())
    std::printf("figure: cycle %.4f %.4f\n", harness::spreadOf(cycles).median,
                harness::spreadOf(plain).median);
  return 0;
}
