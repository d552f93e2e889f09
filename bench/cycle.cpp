// One whole run cycle in a real terminal (a tmux pane): Enter on a menu item
// whose command is a trivial host program ("true"), through the end of the
// shell, MENU.BAT, MTMP.BAT, the program and the new start of the shell, until
// the menu is drawn again. Beside it, the same program run from a shell in a
// pane of the same terminal server.
//
// The distribution folder is ZARVEK_DIST_DIR, else ../dist beside this program.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

int runQuiet(const std::vector<std::string>& argv) {
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string shellQuoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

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
double waitForOutput(const std::string& log, size_t offset, const std::string& text, Clock::time_point from) {
  auto until = from + std::chrono::seconds(15);
  while (Clock::now() < until) {
    if (fileSize(log) > offset && bytesFrom(log, offset).find(text) != std::string::npos)
      return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return -1;
}

struct Figures {
  double min = 0, median = 0, mean = 0;
};
Figures figuresOf(std::vector<double> v) {
  Figures f;
  if (v.empty()) return f;
  std::sort(v.begin(), v.end());
  f.min = v.front();
  f.median = v[v.size() / 2];
  for (double x : v) f.mean += x;
  f.mean /= static_cast<double>(v.size());
  return f;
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
  if (runQuiet({"tmux", "-V"}) != 0) {
    std::printf("cycle: tmux is not installed; nothing measured\n");
    return 0;
  }

  char pattern[] = "/tmp/zarvek-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  std::string root = pattern;
  std::string c = root + "/C";
  fs::create_directories(c + "/MENUDIR");
  fs::copy_file(dist + "/COMMAND.COM", c + "/COMMAND.COM");
  for (const char* p : {"ZARVEK.EXE", "INSTALL.EXE"}) fs::copy_file(dist + "/" + p, c + "/MENUDIR/" + p);
  std::ofstream(c + "/MENU.BAT", std::ios::binary) << "ECHO OFF\r\nC:\\MENUDIR\\ZARVEK C:\\MENUDIR\\ \r\nC:\\MENUDIR\\MTMP\r\n";
  std::ofstream(c + "/AUTOEXEC.BAT", std::ios::binary) << "C:\\MENU\r\n";
  std::ofstream(c + "/MENUDIR/MENU.DAT", std::ios::binary) << std::string(shell::operatorFileSize, '\0');
  shell::MenuPage page;
  page.items[0] = shell::MenuItem{'A', "Trivial Program", std::string(64, 'X'), {"true"}};
  std::ofstream(c + "/MENUDIR/MAIN.MNU", std::ios::binary) << shell::encodeMenuPage(page);

  std::string socket = "zarvek-bench-" + std::to_string(getpid());
  std::string menuLog = root + "/menu.out", shellLog = root + "/shell.out";
  std::string boot = "cd " + shellQuoted(c) + " && exec env ZARVEK_ROOT=" + shellQuoted(root) + " ZARVEK_DRIVE_A=" +
                     shellQuoted(dist) + " ZARVEK_SESSION=bench TERM=xterm-256color ./COMMAND.COM --boot";
  runQuiet({"tmux", "-L", socket, "-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "25", "-s", "menu",
            "sh", "-c", "sleep 0.3; " + boot});
  runQuiet({"tmux", "-L", socket, "pipe-pane", "-t", "menu", "cat >> " + shellQuoted(menuLog)});
  runQuiet({"tmux", "-L", socket, "new-window", "-d", "-t", "menu", "-n", "shell", "sh"});
  runQuiet({"tmux", "-L", socket, "pipe-pane", "-t", "menu:shell", "cat >> " + shellQuoted(shellLog)});

  const int runs = 20;
  std::vector<double> cycles, plain;
  bool ok = waitForOutput(menuLog, 0, "Trivial Program", Clock::now()) >= 0;
  if (!ok) std::printf("cycle: the menu did not come up\n");
  for (int i = 0; ok && i < runs; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    size_t offset = fileSize(menuLog);
    auto t0 = Clock::now();
    runQuiet({"tmux", "-L", socket, "send-keys", "-t", "menu:0", "Enter"});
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
    runQuiet({"tmux", "-L", socket, "send-keys", "-t", "menu:shell", "-l",
              "true; echo DONE-$((" + std::to_string(i) + "+1000))\n"});
    double ms = waitForOutput(shellLog, offset, mark, t0);
    if (ms < 0) break;
    plain.push_back(ms);
  }
  runQuiet({"tmux", "-L", socket, "kill-server"});
  fs::remove_all(root);

  if (!cycles.empty()) {
    Figures f = figuresOf(cycles);
    std::printf("cycle: menu item running 'true', Enter to menu drawn again: min %.1f ms, median %.1f ms, mean %.1f ms (%zu runs)\n",
                f.min, f.median, f.mean, cycles.size());
  }
  if (!plain.empty()) {
    Figures f = figuresOf(plain);
    std::printf("cycle: 'true' typed into a shell in the same terminal:           min %.1f ms, median %.1f ms, mean %.1f ms (%zu runs)\n",
                f.min, f.median, f.mean, plain.size());
  }
  return 0;
}
