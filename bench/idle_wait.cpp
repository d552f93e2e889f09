// What a program costs while it waits for a key on a real terminal: the
// toolkit demo in a detached tmux session polls keyWaiting for 10 seconds
// (or the seconds given as the first argument); its processor time comes from
// /proc/<pid>/stat. The goal is well under 1% of one core.
//   bench_idle_wait [seconds]
// The demo is found in $ZARVEK_BINARY_DIR/programs, else beside this program's build folder.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/support/Tmux.h"

namespace {

std::string demoPath() {
  if (const char* dir = std::getenv("ZARVEK_BINARY_DIR"); dir && *dir)
    return std::string(dir) + "/programs/toolkit_demo";
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "programs/toolkit_demo";
  std::string path(self, static_cast<size_t>(n));
  path = path.substr(0, path.rfind('/'));  // .../bench
  path = path.substr(0, path.rfind('/'));  // the build folder
  return path + "/programs/toolkit_demo";
}

long wakeUps(pid_t pid) {
  long total = 0;
  for (const char* key : {"voluntary_ctxt_switches", "nonvoluntary_ctxt_switches"})
    total += std::max(0L, harness::processStatus(pid, key));
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  const std::string demo = demoPath();
  if (access(demo.c_str(), X_OK) != 0) {
    std::printf("idle_wait: %s is not built\n", demo.c_str());
    return 1;
  }
  if (!harness::haveTmux()) {
    std::printf("idle_wait: tmux is not installed; skipped\n");
    return 0;
  }
  harness::TempFolder root("zarvek-bench-idle");
  if (root.path().empty()) return 1;
  harness::Tmux tmux("bench-idle");
  tmux.start("exec " +
             harness::withEnvironment(
                 {{"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}, {"ZARVEK_ROOT", root.path()}},
                 harness::shellWord(demo)));
  const bool drawn = tmux.waitForText("TOOLKIT DEMO");
  const pid_t pid = tmux.panePid();
  if (!drawn || pid <= 0) {
    std::printf("idle_wait: the demo did not start\n");
    return 1;
  }

  // Processor time in clock ticks, -1 when the demo is gone.
  const auto ticks = [&] {
    const auto stat = harness::processStat(pid);
    return stat ? stat->ticks : -1;
  };
  const long ticksPerSecond = sysconf(_SC_CLK_TCK);
  const long ticksBefore = ticks();
  const long wakeUpsBefore = wakeUps(pid);
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const long ticksAfter = ticks();
  const long wakeUpsAfter = wakeUps(pid);
  const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - start;
  tmux.keys("Escape");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  tmux.stop();

  if (ticksBefore < 0 || ticksAfter < 0) {
    std::printf("idle_wait: the demo ended while it was measured\n");
    return 1;
  }
  const double used = static_cast<double>(ticksAfter - ticksBefore) / ticksPerSecond;
  const double percent = 100.0 * used / waited.count();
  std::printf(
      "idle_wait: waited %.1f s for a key: %.3f s of processor time, %.2f%% of one core"
      " (goal under 1%%), %.0f wake-ups a second\n",
      waited.count(), used, percent,
      static_cast<double>(wakeUpsAfter - wakeUpsBefore) / waited.count());
  return percent < 1.0 ? 0 : 2;
}
