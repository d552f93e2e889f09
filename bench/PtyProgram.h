// A program run in an 80 by 25 pseudo-terminal for the benchmarks: started
// with fork and exec straight from here (no terminal server between, so the
// times are the program's own), its output read and counted, keys written,
// and its figures taken from /proc: processor time to the nanosecond
// (/proc/PID/sched), wake-ups (context switches) and peak memory.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace bench {

using SteadyClock = std::chrono::steady_clock;

inline double msBetween(SteadyClock::time_point a, SteadyClock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// A number after "key" and a colon in a /proc file of the process, -1 when missing.
inline double procNumber(pid_t pid, const char* file, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(key, 0) != 0) continue;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    return std::atof(line.c_str() + colon + 1);
  }
  return -1;
}

class PtyProgram {
 public:
  using Environment = std::vector<std::pair<std::string, std::string>>;

  PtyProgram(const std::vector<std::string>& argv, const Environment& env,
             const std::string& directory = {}) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) return;
    grantpt(master_);
    unlockpt(master_);
    const std::string slave = ptsname(master_);
    struct winsize ws {};
    ws.ws_col = 80;
    ws.ws_row = 25;
    ioctl(master_, TIOCSWINSZ, &ws);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    started_ = SteadyClock::now();
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      const int fd = ::open(slave.c_str(), O_RDWR);
      if (fd < 0) _exit(127);
      ioctl(fd, TIOCSCTTY, 0);
      dup2(fd, 0);
      dup2(fd, 1);
      dup2(fd, 2);
      if (fd > 2) close(fd);
      setenv("TERM", "xterm-256color", 1);
      setenv("LANG", "C.UTF-8", 1);
      for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
      if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(127);
      execvp(args[0], args.data());
      _exit(127);
    }
  }

  ~PtyProgram() { stop(); }
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  pid_t pid() const { return pid_; }
  SteadyClock::time_point started() const { return started_; }
  // Everything read so far, and its size (all bytes the program wrote).
  const std::string& output() const { return output_; }
  size_t bytes() const { return output_.size(); }

  // Reads what the program writes until `text` shows after offset `from` (or
  // `seconds` pass); the moment it showed, or nothing.
  std::optional<SteadyClock::time_point> waitFor(const std::string& text, size_t from = 0,
                                                 double seconds = 10) {
    const SteadyClock::time_point until = SteadyClock::now() + toDuration(seconds);
    for (;;) {
      if (output_.size() > from &&
          output_.find(text, from > text.size() ? from - text.size() : 0) != std::string::npos)
        return SteadyClock::now();
      const auto now = SteadyClock::now();
      if (now >= until || !readSome(static_cast<int>(msBetween(now, until)) + 1)) return {};
    }
  }
  // Reads (and counts) what the program writes for this long.
  void drain(double seconds) {
    const SteadyClock::time_point until = SteadyClock::now() + toDuration(seconds);
    for (auto now = SteadyClock::now(); now < until; now = SteadyClock::now())
      if (!readSome(static_cast<int>(msBetween(now, until)) + 1)) break;
  }
  void type(const std::string& bytes) {
    [[maybe_unused]] ssize_t n = ::write(master_, bytes.data(), bytes.size());
  }

  // Processor time in milliseconds, to the nanosecond; -1 once it is gone.
  double processorMs() const { return procNumber(pid_, "sched", "se.sum_exec_runtime"); }
  // Times the process went to sleep of its own (a preemption under load is
  // no wake-up of the program's).
  double switches() const { return procNumber(pid_, "status", "voluntary_ctxt_switches"); }
  double peakKiB() const { return procNumber(pid_, "status", "VmHWM"); }

  void stop() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

 private:
  static SteadyClock::duration toDuration(double seconds) {
    return std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(seconds));
  }
  bool readSome(int timeoutMs) {
    struct pollfd p = {master_, POLLIN, 0};
    const int n = ::poll(&p, 1, timeoutMs);
    if (n < 0) return false;
    if (n == 0) return true;
    char buffer[65536];
    const ssize_t got = ::read(master_, buffer, sizeof buffer);
    if (got <= 0) return false;
    output_.append(buffer, static_cast<size_t>(got));
    return true;
  }

  int master_ = -1;
  pid_t pid_ = -1;
  SteadyClock::time_point started_;
  std::string output_;
};

// What a program costs over a while of waiting: wake-ups a second, percent
// of a core, bytes written a second.
struct Idle {
  double wakeUpsPerSecond = -1, corePercent = -1, bytesPerSecond = -1;
};

inline Idle measureIdle(PtyProgram& p, double seconds) {
  p.drain(0.3);  // what the last key started settles
  const double cpu0 = p.processorMs(), sw0 = p.switches();
  const size_t bytes0 = p.bytes();
  const auto t0 = SteadyClock::now();
  p.drain(seconds);
  const double elapsed = msBetween(t0, SteadyClock::now()) / 1000.0;
  Idle r;
  const double cpu1 = p.processorMs(), sw1 = p.switches();
  if (cpu0 < 0 || cpu1 < 0) return r;
  r.wakeUpsPerSecond = (sw1 - sw0) / elapsed;
  r.corePercent = (cpu1 - cpu0) / (elapsed * 1000.0) * 100.0;
  r.bytesPerSecond = static_cast<double>(p.bytes() - bytes0) / elapsed;
  return r;
}

}  // namespace bench
