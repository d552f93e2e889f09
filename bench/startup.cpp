// ZARVEK.EXE in a real terminal (tmux), side by side with dialog --menu
// drawing a menu of the same size: the time from start to the screen being on
// the terminal, the peak memory, and the processor time while each waits for
// a key. Usage: bench_startup [dist directory] (default: ZARVEK_DIST, or
// ../dist beside this program).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "shell/MenuFile.h"
#include "shell/OperatorFile.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int menuItems = 12;
constexpr int startRounds = 7;
constexpr int idleSeconds = 5;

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
    if (std::getenv("BENCH_TRACE")) std::fprintf(stderr, "run: %s\n", argv.back().c_str());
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

bool onPath(const std::string& program) {
  return capture({"sh", "-c", "command -v " + shellWord(program) + " >/dev/null"}).status == 0;
}

// One tmux server with one 80 by 25 pane whose process is the program measured.
class Pane {
 public:
  explicit Pane(const std::string& command)
      : socket_("zarvek-bench-" + std::to_string(getpid()) + "-" + std::to_string(++panes_)) {
    capture({"tmux", "-L", socket_, "-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "25",
             "exec " + command});
    pid_ = std::atoi(capture({"tmux", "-L", socket_, "display-message", "-p", "#{pane_pid}"}).text.c_str());
  }
  ~Pane() { capture({"tmux", "-L", socket_, "kill-server"}); }
  std::string screen() { return capture({"tmux", "-L", socket_, "capture-pane", "-p"}).text; }
  void keys(const std::string& k) { capture({"tmux", "-L", socket_, "send-keys", k}); }
  bool waitFor(const std::string& text, int ms = 10000) {
    for (auto until = Clock::now() + std::chrono::milliseconds(ms); Clock::now() < until;
         std::this_thread::sleep_for(std::chrono::milliseconds(2)))
      if (screen().find(text) != std::string::npos) return true;
    return false;
  }
  int pid() const { return pid_; }

 private:
  static inline int panes_ = 0;  // a server of its own each: a dying one may hold the old socket
  std::string socket_;
  int pid_ = 0;
};

// Processor time (user + system) of a running process, in milliseconds.
double cpuMs(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  size_t close = line.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(line.substr(close + 2));
  std::string f;
  long utime = 0, stime = 0;
  for (int i = 3; fields >> f; ++i) {
    if (i == 14) utime = std::atol(f.c_str());
    if (i == 15) {
      stime = std::atol(f.c_str());
      break;
    }
  }
  return (utime + stime) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Peak resident memory of a running process, in KiB.
long peakKiB(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

double idleCpuShare(int pid) {
  double before = cpuMs(pid);
  std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
  return (cpuMs(pid) - before) / (idleSeconds * 10.0);  // percent of one core
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

struct Figures {
  double startMs = -1;   // start to the first screen on the terminal (median)
  double menuMs = -1;    // password typed to the menu on the terminal
  long peak = -1;        // KiB
  double idleFirst = -1;  // % of a core while the first screen waits
  double idleMenu = -1;   // % of a core while the menu waits
};

// A machine root with a key password and a menu of `menuItems` items.
std::string makeMachine() {
  std::string root = (fs::temp_directory_path() / ("zarvek-bench-" + std::to_string(getpid()))).string();
  fs::create_directories(root + "/C/MENUDIR");
  std::ofstream(root + "/C/MENUDIR/INSTALL.EXE") << "installer";
  std::string operators(shell::operatorFileSize, '\0');
  operators.replace(0, shell::operatorRecordSize,
                    shell::encodeOperatorRecord({'N', "BENCH", "Bench", ""}, {2000, 1, 1}));
  std::ofstream(root + "/C/MENUDIR/MENU.DAT", std::ios::binary) << operators;
  shell::MenuPage page;
  page.heading = "Benchmark";
  for (int i = 0; i < menuItems; ++i) {
    auto& item = page.items[i];
    item.letter = static_cast<char>('A' + i);
    item.description = "Menu item number " + std::to_string(i + 1);
    item.allowedMask = std::string(64, 'X');
    item.commands[0] = "ECHO " + std::to_string(i + 1);
  }
  std::ofstream(root + "/C/MENUDIR/MAIN.MNU", std::ios::binary) << shell::encodeMenuPage(page);
  return root;
}

Figures measureZarvek(const std::string& exe, const std::string& root) {
  Figures f;
  const std::string command = "env ZARVEK_ROOT=" + shellWord(root) + " ZARVEK_SESSION=bench " +
                              shellWord(exe) + " 'C:\\MENUDIR\\' '/A99'";
  std::vector<double> starts;
  for (int round = 0; round < startRounds; ++round) {
    auto t0 = Clock::now();
    Pane pane(command);
    if (!pane.waitFor("Please enter your password for access")) return f;
    starts.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    if (round + 1 < startRounds) continue;
    f.idleFirst = idleCpuShare(pane.pid());
    auto t1 = Clock::now();
    pane.keys("BENCH");
    pane.keys("Enter");
    if (!pane.waitFor("Menu item number 12")) return f;
    f.menuMs = std::chrono::duration<double, std::milli>(Clock::now() - t1).count();
    f.idleMenu = idleCpuShare(pane.pid());
    f.peak = peakKiB(pane.pid());
  }
  f.startMs = median(starts);
  return f;
}

Figures measureDialog() {
  Figures f;
  std::string command = "dialog --menu 'Choose an item' 25 80 " + std::to_string(menuItems);
  for (int i = 0; i < menuItems; ++i)
    command += " " + std::string(1, static_cast<char>('A' + i)) + " " +
               shellWord("Menu item number " + std::to_string(i + 1));
  std::vector<double> starts;
  for (int round = 0; round < startRounds; ++round) {
    auto t0 = Clock::now();
    Pane pane(command);
    if (!pane.waitFor("Menu item number 12")) return f;
    starts.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    if (round + 1 < startRounds) continue;
    f.idleMenu = idleCpuShare(pane.pid());
    f.peak = peakKiB(pane.pid());
  }
  f.startMs = median(starts);
  return f;
}

std::string distDirectory(int argc, char** argv) {
  if (argc > 1) return argv[1];
  if (const char* d = std::getenv("ZARVEK_DIST")) return d;
  return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "dist").string();
}

void row(const char* what, double zarvek, double dialog, const char* unit, bool haveDialog) {
  auto cell = [](double v) {
    char b[32];
    if (v < 0) return std::string("-");
    std::snprintf(b, sizeof b, "%.2f", v);
    return std::string(b);
  };
  std::printf("%-44s %12s %12s  %s\n", what, cell(zarvek).c_str(), haveDialog ? cell(dialog).c_str() : "(none)", unit);
}

}  // namespace

int main(int argc, char** argv) {
  if (!onPath("tmux")) {
    std::printf("startup: tmux is not installed; nothing measured\n");
    return 0;
  }
  const std::string exe = distDirectory(argc, argv) + "/ZARVEK.EXE";
  if (!fs::exists(exe)) {
    std::fprintf(stderr, "startup: %s not found\n", exe.c_str());
    return 1;
  }
  const std::string root = makeMachine();
  Figures z = measureZarvek(exe, root);
  fs::remove_all(root);
  const bool haveDialog = onPath("dialog");
  Figures d = haveDialog ? measureDialog() : Figures{};

  std::printf("startup: %d-item menu, 80x25 tmux pane, median of %d starts, idle over %d s\n", menuItems,
              startRounds, idleSeconds);
  std::printf("%-44s %12s %12s\n", "", "ZARVEK.EXE", "dialog");
  row("start to first screen on the terminal", z.startMs, d.startMs, "ms", haveDialog);
  row("password typed to menu on the terminal", z.menuMs, -1, "ms", haveDialog);
  row("peak memory (VmHWM)", z.peak < 0 ? -1 : z.peak / 1024.0, d.peak < 0 ? -1 : d.peak / 1024.0, "MiB",
      haveDialog);
  row("processor while the log-in screen waits", z.idleFirst, -1, "% of a core", haveDialog);
  row("processor while the menu waits", z.idleMenu, d.idleMenu, "% of a core", haveDialog);
  return 0;
}
