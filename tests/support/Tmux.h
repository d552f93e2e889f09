// What the end-to-end tests and the benchmarks need to drive a built program in
// a real terminal: a tmux server of their own with one detached session, keys
// sent to it, its screen read back (with or without attributes), waits for a
// text with a time limit, the program's process and what it has cost. Free of
// any test framework, so that the benchmarks can use it too.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace harness {

// Variables for a program, in the order given.
using Environment = std::vector<std::pair<std::string, std::string>>;

// Where a program's standard error goes.
enum class Stderr { Shown, Merged, Dropped };

struct Ran {
  int status = -1;  // the exit status, -1 when it did not exit normally
  std::string out;  // its standard output (and error, when merged)
};

// Runs a program without a shell, with the variables of `env` added to ours.
inline Ran run(const std::vector<std::string>& argv, const Environment& env = {},
               Stderr errors = Stderr::Shown) {
  Ran ran;
  int fds[2];
  if (argv.empty() || pipe(fds) != 0) return ran;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    if (errors == Stderr::Merged) dup2(fds[1], 2);
    if (errors == Stderr::Dropped) {
      const int null = open("/dev/null", O_WRONLY);
      if (null >= 0) dup2(null, 2);
    }
    close(fds[0]);
    close(fds[1]);
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(fds[1]);
  char buffer[4096];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
    ran.out.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  if (pid > 0) waitpid(pid, &status, 0);
  ran.status = pid > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return ran;
}

// Starts a program without a shell, its input from /dev/null and its output
// and errors into `log` (appended to when `append`); the pid, not waited for.
inline pid_t startInBackground(const std::vector<std::string>& argv, const std::string& log,
                               bool append = false) {
  const pid_t pid = argv.empty() ? -1 : fork();
  if (pid == 0) {
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC), 0600);
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(fd, 1);
    dup2(fd, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  return pid;
}

// `s` as one word of a command line for sh.
inline std::string shellWord(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// A command line for sh that runs `command` with the variables set.
inline std::string withEnvironment(const Environment& env, const std::string& command) {
  std::string line = "env";
  for (const auto& [name, value] : env) line += " " + name + "=" + shellWord(value);
  return line + " " + command;
}

// The whole of a file, or nothing when it cannot be read.
inline std::optional<std::string> fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The lines of a text, as many as it has.
inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

inline bool haveTmux() {
  return run({"tmux", "-V"}, {}, Stderr::Dropped).status == 0;
}

// Asks `done` every `poll` until it holds (true) or `timeout` has passed (false).
inline bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout,
                      std::chrono::milliseconds poll = std::chrono::milliseconds(20)) {
  for (auto until = std::chrono::steady_clock::now() + timeout;
       std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(poll))
    if (done()) return true;
  return false;
}

// A new folder under /tmp, removed with all it holds on destruction; its path
// is empty when it could not be made.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix) {
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A tmux server on a socket of its own (-L) with one session; the server is
// ended on destruction, whatever the test did.
class Tmux {
 public:
  // `name` goes into the socket's name; waits give up after `timeout` and
  // look every `poll`.
  explicit Tmux(std::string name, std::chrono::milliseconds timeout = std::chrono::seconds(5),
                std::chrono::milliseconds poll = std::chrono::milliseconds(20))
      : name_(std::move(name)), timeout_(timeout), poll_(poll) {
    nameSocket();
  }
  ~Tmux() { stop(); }
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  // Any tmux command on this server.
  Ran tmux(const std::vector<std::string>& args, Stderr errors = Stderr::Dropped) const {
    std::vector<std::string> argv = {"tmux", "-u", "-L", socket_, "-f", "/dev/null"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv, {}, errors);
  }

  // Starts the session: `command` run by sh (or, given as more than one word,
  // that program with its arguments) in a detached pane of the given size, in
  // `folder` when one is given. Its output tells what went wrong.
  Ran start(const std::vector<std::string>& command, int width = 80, int height = 25,
            const std::string& folder = "") {
    height_ = height;
    started_ = true;
    std::vector<std::string> args = {
        "new-session",         "-d", "-s", session(), "-x", std::to_string(width), "-y",
        std::to_string(height)};
    if (!folder.empty()) args.insert(args.end(), {"-c", folder});
    args.insert(args.end(), command.begin(), command.end());
    return tmux(args, Stderr::Merged);
  }
  Ran start(const std::string& command, int width = 80, int height = 25,
            const std::string& folder = "") {
    return start(std::vector<std::string>{command}, width, height, folder);
  }

  // Ends the server and removes its socket, which tmux leaves behind; a later
  // start gets a server of its own, since a dying one may still hold the old socket.
  void stop() {
    if (!started_) return;
    const std::string socketFile = format("#{socket_path}");
    tmux({"kill-server"});
    if (!socketFile.empty()) unlink(socketFile.c_str());
    started_ = false;
    nameSocket();
  }

  // The session, for targets of tmux commands ("-t").
  const std::string& session() const { return session_; }

  void keys(const std::string& key) { tmux({"send-keys", "-t", session(), key}); }
  void keys(const std::vector<std::string>& keys) {
    std::vector<std::string> args = {"send-keys", "-t", session()};
    args.insert(args.end(), keys.begin(), keys.end());
    tmux(args);
  }
  // Text typed as it is, no key names.
  void literal(const std::string& text) { tmux({"send-keys", "-t", session(), "-l", text}); }

  // The screen's text, a line for each row.
  std::string screen() const { return tmux({"capture-pane", "-p", "-t", session()}).out; }
  // The screen's rows, as many as the pane has at the start (blank ones empty).
  std::vector<std::string> rows() const {
    std::vector<std::string> out = lines(screen());
    if (out.size() < static_cast<size_t>(height_)) out.resize(static_cast<size_t>(height_));
    return out;
  }
  // The screen with its attributes as SGR escapes.
  std::string screenWithAttributes() const {
    return tmux({"capture-pane", "-e", "-p", "-t", session()}).out;
  }

  // A tmux format of the pane, such as "#{cursor_flag}".
  std::string format(const std::string& f) const {
    std::string s = tmux({"display-message", "-p", "-t", session(), f}).out;
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
  // The process the pane started; 0 when there is none.
  pid_t panePid() const { return static_cast<pid_t>(std::atol(format("#{pane_pid}").c_str())); }

  // Waits until `done` holds, as long as the server's waits last.
  bool waitFor(const std::function<bool()>& done) const { return waitUntil(done, timeout_, poll_); }
  bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) const {
    return waitUntil(done, timeout, poll_);
  }
  // Waits until the screen shows `text` anywhere, or on the 1-based row.
  bool waitForText(const std::string& text) const { return waitForText(text, timeout_); }
  bool waitForText(const std::string& text, std::chrono::milliseconds timeout) const {
    return waitFor([&] { return screen().find(text) != std::string::npos; }, timeout);
  }
  bool waitForText(int row, const std::string& text) const {
    return waitFor([&] {
      const std::vector<std::string> r = rows();
      return row >= 1 && static_cast<size_t>(row) <= r.size() &&
             r[static_cast<size_t>(row - 1)].find(text) != std::string::npos;
    });
  }

 private:
  void nameSocket() {
    static int servers = 0;
    socket_ = "zarvek-" + name_ + "-" + std::to_string(getpid()) + "-" + std::to_string(++servers);
  }

  std::string name_, socket_, session_ = "main";
  std::chrono::milliseconds timeout_, poll_;
  int height_ = 25;
  bool started_ = false;
};

// What /proc tells of a running process.
struct ProcessStat {
  char state = '?';  // R, S, T, ...
  long ticks = 0;    // processor time, user and system, in clock ticks
};

inline std::optional<ProcessStat> processStat(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The name in parentheses may hold spaces; the fields after it do not.
  const size_t close = all.rfind(')');
  if (close == std::string::npos || close + 2 >= all.size()) return std::nullopt;
  ProcessStat stat;
  stat.state = all[close + 2];
  std::istringstream fields(all.substr(close + 2));
  std::string field;
  // From the state, the third field, on; utime and stime are the 14th and 15th.
  for (int i = 3; i <= 15 && fields >> field; ++i)
    if (i == 14 || i == 15) stat.ticks += std::atol(field.c_str());
  return stat;
}

// Processor time in milliseconds, -1 when the process is gone.
inline double processorMs(pid_t pid) {
  const auto stat = processStat(pid);
  return stat ? stat->ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK)) : -1;
}

// A number from /proc/<pid>/status, such as "VmHWM" (in KiB); -1 when it is not there.
inline long processStatus(pid_t pid, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key + ":", 0) == 0) return std::atol(line.c_str() + key.size() + 1);
  return -1;
}

}  // namespace harness
