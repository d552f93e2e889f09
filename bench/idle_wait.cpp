// What a program costs while it waits for a key on a real terminal: the
// toolkit demo in a detached tmux session polls keyWaiting for 10 seconds
// (or the seconds given as the first argument); its processor time comes from
// /proc/<pid>/stat. The goal is well under 1% of one core.
//   bench_idle_wait [seconds]
// The demo is found in $ZARVEK_BINARY_DIR/programs, else beside this program's build folder.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string run(const std::vector<std::string>& argv) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 2);
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(fds[1]);
  std::string out;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return out;
}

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

// utime + stime of a process in clock ticks, -1 when it is gone.
long processorTicks(const std::string& pid) {
  std::ifstream in("/proc/" + pid + "/stat");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = all.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(all.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  // Fields from the state (the third) on; utime and stime are the 14th and 15th.
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::atol(field.c_str());
    if (i == 15) stime = std::atol(field.c_str());
  }
  return utime + stime;
}

long wakeUps(const std::string& pid) {
  std::ifstream in("/proc/" + pid + "/status");
  std::string line;
  long total = 0;
  while (std::getline(in, line))
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
        line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
      total += std::atol(line.substr(line.find(':') + 1).c_str());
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
  if (run({"tmux", "-V"}).empty()) {
    std::printf("idle_wait: tmux is not installed; skipped\n");
    return 0;
  }
  const std::string socket = "zarvek-bench-idle-" + std::to_string(getpid());
  const auto tmux = [&](std::vector<std::string> args) {
    std::vector<std::string> argv = {"tmux", "-u", "-L", socket, "-f", "/dev/null"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv);
  };
  char root[] = "/tmp/zarvek-bench-idle-XXXXXX";
  if (!mkdtemp(root)) return 1;
  tmux({"new-session", "-d", "-s", "idle", "-x", "80", "-y", "25",
        "exec env TERM=xterm-256color LANG=C.UTF-8 ZARVEK_ROOT=" + std::string(root) + " '" +
            demo + "'"});
  bool drawn = false;
  for (int i = 0; i < 250 && !drawn; ++i) {
    drawn = tmux({"capture-pane", "-p", "-t", "idle"}).find("TOOLKIT DEMO") != std::string::npos;
    if (!drawn) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::string pid = tmux({"display-message", "-p", "-t", "idle", "#{pane_pid}"});
  while (!pid.empty() && pid.back() == '\n') pid.pop_back();
  if (!drawn || pid.empty()) {
    std::printf("idle_wait: the demo did not start\n");
    tmux({"kill-server"});
    return 1;
  }

  const long ticksPerSecond = sysconf(_SC_CLK_TCK);
  const long ticksBefore = processorTicks(pid);
  const long wakeUpsBefore = wakeUps(pid);
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const long ticksAfter = processorTicks(pid);
  const long wakeUpsAfter = wakeUps(pid);
  const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - start;
  tmux({"send-keys", "-t", "idle", "Escape"});
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  tmux({"kill-server"});
  rmdir(root);

  if (ticksBefore < 0 || ticksAfter < 0) {
    std::printf("idle_wait: the demo ended while it was measured\n");
    return 1;
  }
  const double used = static_cast<double>(ticksAfter - ticksBefore) / ticksPerSecond;
  const double percent = 100.0 * used / waited.count();
  std::printf("idle_wait: waited %.1f s for a key: %.3f s of processor time, %.2f%% of one core"
              " (goal under 1%%), %.0f wake-ups a second\n",
              waited.count(), used, percent,
              static_cast<double>(wakeUpsAfter - wakeUpsBefore) / waited.count());
  return percent < 1.0 ? 0 : 2;
}
