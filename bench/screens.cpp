// Every waiting screen in a pseudo-terminal of its own, side by side with
// dialog --menu: start to the first full screen, peak memory at the menu,
// and what each costs while it waits for a key (wake-ups a second, share of
// a core, bytes written to the terminal a second).
//   bench_screens [seconds idle a screen]   (default 10)
// The distribution folder is ZARVEK_DIST, else ../dist beside this program.
// Lines that start with "figure:" are read by bench/run's summary.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PtyProgram.h"
#include "BenchMachine.h"
#include "shell/MenuFile.h"
#include "shell/OperatorFile.h"
#include "tests/support/Timing.h"

namespace {

namespace fs = std::filesystem;
using bench::PtyProgram;

constexpr int menuItems = 12;
constexpr int startRounds = 60;


std::vector<std::string> dialogMenu() {
  std::vector<std::string> argv = {"dialog", "--menu", "Choose an item", "25", "80",
                                   std::to_string(menuItems)};
  for (int i = 0; i < menuItems; ++i) {
    argv.push_back(std::string(1, static_cast<char>('A' + i)));
    argv.push_back("Menu item number " + std::to_string(i + 1));
  }
  return argv;
}

bool onPath(const std::string& program) {
  for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"})
    if (access((std::string(dir) + "/" + program).c_str(), X_OK) == 0) return true;
  return false;
}

struct Case {
  std::string name;
  std::vector<std::string> argv;
  PtyProgram::Environment env;
  std::string shown;
};

// The time from one start to `shown` on the terminal, -1 when it never showed.
double oneStartMs(const Case& c) {
  PtyProgram p(c.argv, c.env);
  const auto at = p.waitFor(c.shown);
  return at ? bench::msBetween(p.started(), *at) : -1;
}

void figure(const char* key, double value, double peer) {
  std::printf("figure: %s %.4f %.4f\n", key, value, peer);
}

void idleLine(const char* what, const bench::Idle& i) {
  std::printf("  %-36s %8.1f wake-ups/s %9.3f%% of a core %10.0f B/s\n", what, i.wakeUpsPerSecond,
              i.corePercent, i.bytesPerSecond);
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  std::string dist;
  if (const char* d = std::getenv("ZARVEK_DIST"); d && *d)
    dist = d;
  else
    dist = (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "dist").string();
  const std::string exe = dist + "/ZARVEK.EXE";
  if (access(exe.c_str(), X_OK) != 0) {
    std::printf("screens: %s is missing; nothing measured\n", exe.c_str());
    return 1;
  }
  const bool haveDialog = onPath("dialog");
  const std::string root = bench::makeBenchMachine(menuItems, dist + "/INSTALL.EXE");
  const PtyProgram::Environment env = {{"ZARVEK_ROOT", root}, {"ZARVEK_SESSION", "bench"}};
  const Case zarvek{"ZARVEK.EXE", {exe, "C:\\MENUDIR\\", "/A99"}, env,
                    "Please enter your password for access"};
  const Case dialog{"dialog", dialogMenu(), {}, "Menu item number 12"};
  // The least a start in a terminal costs here: a program that writes the
  // text at once.
  const Case floor{"echo", {"/bin/echo", "Menu item number 12"}, {}, "Menu item number 12"};

  // Starts, interleaved one by one so that each program meets the same load.
  std::vector<double> z, d, f;
  for (int round = 0; round < startRounds; ++round) {
    if (const double ms = oneStartMs(zarvek); ms >= 0) z.push_back(ms);
    if (haveDialog)
      if (const double ms = oneStartMs(dialog); ms >= 0) d.push_back(ms);
    if (const double ms = oneStartMs(floor); ms >= 0) f.push_back(ms);
  }
  const auto zsp = harness::spreadOf(z), dsp = harness::spreadOf(d), fsp = harness::spreadOf(f);
  const double zs = z.empty() ? -1 : zsp.median, fs0 = fsp.median;
  const double ds = d.empty() ? -1 : dsp.median;
  std::printf("screens: start to the first full screen, %d starts each, interleaved (80x25 pty)\n",
              startRounds);
  std::printf("  %-36s %8.2f ms median %8.2f ms least\n", "ZARVEK.EXE to its log-in screen", zs,
              zsp.min);
  std::printf("  %-36s %8.2f ms median %8.2f ms least\n", "dialog --menu to its menu", ds, dsp.min);
  std::printf("  %-36s %8.2f ms median %8.2f ms least\n", "echo (a start that does nothing)", fs0,
              fsp.min);
  figure("start", zs, ds);
  figure("start_least", zsp.min, dsp.min);
  figure("start_own", zsp.min - fsp.min, dsp.min - fsp.min);

  std::printf("screens: idle over %.0f s each\n", seconds);
  // The log-in screen, the menu, the help box and the editors, in one run.
  PtyProgram p(zarvek.argv, zarvek.env);
  bench::Idle login, menu, help, operators, items, install, dialogIdle;
  double peak = -1, dialogPeak = -1;
  if (p.waitFor(zarvek.shown)) {
    login = bench::measureIdle(p, seconds);
    size_t from = p.bytes();
    p.type("BENCH\r");
    if (p.waitFor("Menu item number 12", from)) {
      menu = bench::measureIdle(p, seconds);
      peak = p.peakKiB();
      from = p.bytes();
      p.type("\x1b[21~");  // F10
      if (p.waitFor("Help Menu", from)) help = bench::measureIdle(p, seconds);
      p.type("\x1b");  // closes the help box; the key goes to the menu: Esc logs off
      from = p.bytes();
      if (p.waitFor("password", from)) {
        from = p.bytes();
        p.type("BENCH\r");
        p.waitFor("Menu item number 12", from);
        p.drain(0.3);
        from = p.bytes();
        p.type("\x1bOP");  // F1: the operators and passwords
        if (p.waitFor("OPERATORS NAME", from)) operators = bench::measureIdle(p, seconds);
        p.type("\x1b");
        p.drain(0.5);
        from = p.bytes();
        p.type("\x1bOQ");  // F2: the menu items
        if (p.waitFor(" EDIT: ", from)) items = bench::measureIdle(p, seconds);
      }
    }
  }
  p.stop();
  idleLine("ZARVEK.EXE log-in screen", login);
  idleLine("ZARVEK.EXE menu", menu);
  idleLine("ZARVEK.EXE help box", help);
  idleLine("ZARVEK.EXE operator editor (F1)", operators);
  idleLine("ZARVEK.EXE menu item editor (F2)", items);

  {
    PtyProgram in({dist + "/INSTALL.EXE"}, {{"ZARVEK_ROOT", root}, {"ZARVEK_DRIVE_A", dist}},
                  dist);
    in.drain(0.5);
    in.type(" ");  // ends the title screen
    if (in.waitFor("SELECT ONE")) install = bench::measureIdle(in, seconds);
  }
  idleLine("INSTALL.EXE main menu", install);
  if (haveDialog) {
    PtyProgram dp(dialog.argv, {});
    if (dp.waitFor(dialog.shown)) {
      dialogIdle = bench::measureIdle(dp, seconds);
      dialogPeak = dp.peakKiB();
    }
  }
  idleLine("dialog --menu", dialogIdle);
  std::printf("  %-36s %8.2f MiB\n", "peak memory at the menu, ZARVEK.EXE", peak / 1024);
  std::printf("  %-36s %8.2f MiB\n", "peak memory at the menu, dialog", dialogPeak / 1024);

  const double dw = dialogIdle.wakeUpsPerSecond;
  figure("wake_login", login.wakeUpsPerSecond, dw);
  figure("wake_menu", menu.wakeUpsPerSecond, dw);
  figure("wake_help", help.wakeUpsPerSecond, dw);
  figure("wake_operators", operators.wakeUpsPerSecond, dw);
  figure("wake_items", items.wakeUpsPerSecond, dw);
  figure("wake_install", install.wakeUpsPerSecond, dw);
  figure("cpu_login", login.corePercent, dialogIdle.corePercent);
  figure("cpu_menu", menu.corePercent, dialogIdle.corePercent);
  figure("cpu_install", install.corePercent, dialogIdle.corePercent);
  figure("peak", peak / 1024, dialogPeak / 1024);
  figure("bytes_login", login.bytesPerSecond, dialogIdle.bytesPerSecond);
  figure("bytes_menu", menu.bytesPerSecond, dialogIdle.bytesPerSecond);
  figure("bytes_install", install.bytesPerSecond, dialogIdle.bytesPerSecond);
  fs::remove_all(root);
  return 0;
}
