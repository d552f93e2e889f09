// ZARVEK.EXE in a real terminal (tmux), side by side with dialog --menu
// drawing a menu of the same size: the time from start to the screen being on
// the terminal, the peak memory, and the processor time while each waits for
// a key. Usage: bench_startup [dist directory] (default: ZARVEK_DIST, or
// ../dist beside this program).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "BenchMachine.h"
#include "shell/MenuFile.h"
#include "shell/OperatorFile.h"
#include "tests/support/Timing.h"
#include "tests/support/Tmux.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using harness::shellWord;

constexpr int menuItems = 12;
constexpr int startRounds = 7;
constexpr int idleSeconds = 5;

bool onPath(const std::string& program) {
  return harness::run({"sh", "-c", "command -v " + shellWord(program) + " >/dev/null"}).status == 0;
}

// A tmux server of its own for each start (a dying one may hold the old
// socket), with one 80 by 25 pane whose process is the program measured.
struct Pane {
  harness::Tmux tmux{"bench", std::chrono::seconds(10), std::chrono::milliseconds(2)};
  pid_t pid = 0;

  explicit Pane(const std::string& command) {
    if (std::getenv("BENCH_TRACE")) std::fprintf(stderr, "run: exec %s\n", command.c_str());
    tmux.start("exec " + command);
    pid = tmux.panePid();
  }
};

double idleCpuShare(pid_t pid) {
  double before = harness::processorMs(pid);
  std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
  return (harness::processorMs(pid) - before) / (idleSeconds * 10.0);  // percent of one core
}

// Peak resident memory of a running process, in KiB.
long peakKiB(pid_t pid) {
  return harness::processStatus(pid, "VmHWM");
}

struct Figures {
  double startMs = -1;    // start to the first screen on the terminal (median)
  double menuMs = -1;     // password typed to the menu on the terminal
  long peak = -1;         // KiB
  double idleFirst = -1;  // % of a core while the first screen waits
  double idleMenu = -1;   // % of a core while the menu waits
};


// Starts `command` `startRounds` times, each in a server of its own, and times
// each start until the screen shows `shown`; `last` measures the last one
// further, false when it could not.
Figures measure(const std::string& command, const std::string& shown,
                const std::function<bool(Pane&, Figures&)>& last) {
  Figures f;
  std::vector<double> starts;
  for (int round = 0; round < startRounds; ++round) {
    auto t0 = Clock::now();
    Pane pane(command);
    if (!pane.tmux.waitForText(shown)) return f;
    starts.push_back(harness::millisecondsSince(t0));
    if (round + 1 == startRounds && !last(pane, f)) return f;
  }
  f.startMs = harness::spreadOf(starts).median;
  return f;
}

Figures measureZarvek(const std::string& exe, const std::string& root) {
  const std::string command = "env ZARVEK_ROOT=" + shellWord(root) + " ZARVEK_SESSION=bench " +
                              shellWord(exe) + " 'C:\\MENUDIR\\' '/A99'";
  return measure(command, "Please enter your password for access", [](Pane& pane, Figures& f) {
    f.idleFirst = idleCpuShare(pane.pid);
    auto t1 = Clock::now();
    pane.tmux.keys("BENCH");
    pane.tmux.keys("Enter");
    if (!pane.tmux.waitForText("Menu item number 12")) return false;
    f.menuMs = harness::millisecondsSince(t1);
    f.idleMenu = idleCpuShare(pane.pid);
    f.peak = peakKiB(pane.pid);
    return true;
  });
}

Figures measureDialog() {
  std::string command = "dialog --menu 'Choose an item' 25 80 " + std::to_string(menuItems);
  for (int i = 0; i < menuItems; ++i)
    command += " " + std::string(1, static_cast<char>('A' + i)) + " " +
               shellWord("Menu item number " + std::to_string(i + 1));
  return measure(command, "Menu item number 12", [](Pane& pane, Figures& f) {
    f.idleMenu = idleCpuShare(pane.pid);
    f.peak = peakKiB(pane.pid);
    return true;
  });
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
  std::printf("%-44s %12s %12s  %s\n", what, cell(zarvek).c_str(),
              haveDialog ? cell(dialog).c_str() : "(none)", unit);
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
  const std::string root = bench::makeBenchMachine(menuItems);
  Figures z = measureZarvek(exe, root);
  fs::remove_all(root);
  const bool haveDialog = onPath("dialog");
  Figures d = haveDialog ? measureDialog() : Figures{};

  std::printf("startup: %d-item menu, 80x25 tmux pane, median of %d starts, idle over %d s\n",
              menuItems, startRounds, idleSeconds);
  std::printf("%-44s %12s %12s\n", "", "ZARVEK.EXE", "dialog");
  row("start to first screen on the terminal", z.startMs, d.startMs, "ms", haveDialog);
  row("password typed to menu on the terminal", z.menuMs, -1, "ms", haveDialog);
  row("peak memory (VmHWM)", z.peak < 0 ? -1 : z.peak / 1024.0, d.peak < 0 ? -1 : d.peak / 1024.0,
      "MiB", haveDialog);
  row("processor while the log-in screen waits", z.idleFirst, -1, "% of a core", haveDialog);
  row("processor while the menu waits", z.idleMenu, d.idleMenu, "% of a core", haveDialog);
  return 0;
}
