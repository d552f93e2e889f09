#include "platform/ProcessTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform::host {

namespace {

struct ProcessState {
  char state = 0;
  pid_t parent = 0;
  unsigned long long started = 0;
};

// /proc/PID/stat: "pid (name) state ppid ... starttime ...", the name free
// text (it may hold blanks and parentheses), so read from its last ')'.
std::optional<ProcessState> stateOf(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char buffer[1024];
  const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
  ::close(fd);
  if (n <= 0) return std::nullopt;
  std::string_view text(buffer, static_cast<size_t>(n));
  const size_t close = text.rfind(')');
  if (close == std::string_view::npos || close + 2 >= text.size()) return std::nullopt;
  text.remove_prefix(close + 2);
  ProcessState s;
  s.state = text[0];
  // The fields after the name, counted from the state (0): ppid is 1, starttime 19.
  int field = 0;
  for (size_t i = 0; i < text.size() && field <= 19;) {
    const size_t end = std::min(text.find(' ', i), text.size());
    const std::string word(text.substr(i, end - i));
    if (field == 1) s.parent = static_cast<pid_t>(std::strtol(word.c_str(), nullptr, 10));
    if (field == 19) s.started = std::strtoull(word.c_str(), nullptr, 10);
    ++field;
    i = end + 1;
  }
  if (field <= 19) return std::nullopt;
  return s;
}

}  // namespace

std::vector<ProcessId> descendantsOf(pid_t ancestor) {
  std::multimap<pid_t, ProcessId> children;
  if (DIR* proc = ::opendir("/proc")) {
    while (const dirent* e = ::readdir(proc)) {
      char* end = nullptr;
      const long pid = std::strtol(e->d_name, &end, 10);
      if (pid <= 0 || !end || *end != 0) continue;
      if (std::optional<ProcessState> s = stateOf(static_cast<pid_t>(pid)))
        children.emplace(s->parent, ProcessId{static_cast<pid_t>(pid), s->started});
    }
    ::closedir(proc);
  }
  std::vector<ProcessId> out;
  std::vector<pid_t> parents{ancestor};
  // Breadth first: parents before children. A cycle cannot occur in /proc,
  // but a table read while processes come and go is bounded anyway.
  for (size_t i = 0; i < parents.size() && out.size() < children.size(); ++i) {
    auto [from, to] = children.equal_range(parents[i]);
    for (auto it = from; it != to; ++it) {
      out.push_back(it->second);
      parents.push_back(it->second.pid);
    }
  }
  return out;
}

bool running(const ProcessId& process) {
  std::optional<ProcessState> s = stateOf(process.pid);
  return s && s->started == process.started && s->state != 'Z' && s->state != 'X';
}

void signalEach(const std::vector<ProcessId>& processes, int sig) {
  for (const ProcessId& p : processes)
    if (running(p)) ::kill(p.pid, sig);
}

}  // namespace platform::host
