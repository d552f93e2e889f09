#pragma once
// A syslog receiver for the tests of the audit trail: the test process in a
// mount namespace of its own whose /dev is a tmpfs (holding the device nodes
// the programs need, bound from the real /dev) with a datagram socket at
// /dev/log. Whatever the test starts afterwards (the programs, tmux, an sshd)
// logs into it; the C library's syslog(3) sends each line whole.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace harness {

// This process in a mount namespace of its own with a syslog receiver at
// /dev/log; the namespace it came from is entered again at the end.
class SyslogNamespace {
 public:
  SyslogNamespace() { enter(); }
  void enter() {
    if (geteuid() != 0) {
      problem_ = "needs root for a mount namespace";
      return;
    }
    home_ = open("/proc/self/ns/mnt", O_RDONLY | O_CLOEXEC);
    cwd_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    char pattern[] = "/tmp/zarvek-devlog-XXXXXX";
    if (home_ < 0 || cwd_ < 0 || !mkdtemp(pattern)) {
      problem_ = "cannot keep the way back";
      return;
    }
    keep_ = pattern;
    if (unshare(CLONE_NEWNS) != 0) {
      problem_ = std::string("unshare: ") + std::strerror(errno);
      return;
    }
    entered_ = true;
    // Nothing mounted here reaches the host's namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      return fail("make / private");
    const std::string old = keep_ + "/dev";
    std::filesystem::create_directories(old);
    if (mount("/dev", old.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0)
      return fail("keep /dev");
    if (mount("tmpfs", "/dev", "tmpfs", 0, "mode=0755,size=1m") != 0)
      return fail("mount a tmpfs on /dev");
    for (const char* node : {"null", "zero", "full", "random", "urandom", "tty"}) {
      const std::string at = std::string("/dev/") + node;
      std::ofstream{at};
      if (mount((old + "/" + node).c_str(), at.c_str(), nullptr, MS_BIND, nullptr) != 0)
        return fail("bind " + at);
    }
    for (const char* folder : {"pts", "shm"}) {
      const std::string at = std::string("/dev/") + folder;
      std::filesystem::create_directories(at);
      if (mount((old + "/" + folder).c_str(), at.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0)
        return fail("bind " + at);
    }
    for (const auto& [name, target] :
         std::vector<std::pair<const char*, const char*>>{{"fd", "/proc/self/fd"},
                                                          {"stdin", "/proc/self/fd/0"},
                                                          {"stdout", "/proc/self/fd/1"},
                                                          {"stderr", "/proc/self/fd/2"},
                                                          {"ptmx", "pts/ptmx"}})
      std::filesystem::create_symlink(target, std::string("/dev/") + name);

    socket_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, "/dev/log");
    if (socket_ < 0 || bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
      return fail("bind a socket at /dev/log");
    chmod("/dev/log", 0666);
  }
  ~SyslogNamespace() {
    if (socket_ >= 0) close(socket_);
    if (entered_ && home_ >= 0) (void)setns(home_, CLONE_NEWNS);
    if (cwd_ >= 0) (void)!fchdir(cwd_);
    for (int fd : {home_, cwd_})
      if (fd >= 0) close(fd);
    if (!keep_.empty()) {
      std::error_code ignored;
      std::filesystem::remove(keep_ + "/dev", ignored);
      std::filesystem::remove(keep_, ignored);
    }
  }
  const std::string& problem() const { return problem_; }

  // The datagrams come so far, each whole ("<PRI>date zarvek[pid]: line").
  std::vector<std::string> received() {
    char buffer[8192];
    for (;;) {
      const ssize_t n = recv(socket_, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      lines_.emplace_back(buffer, static_cast<size_t>(n));
    }
    return lines_;
  }
  // Every datagram so far, a line each: what a failed check shows.
  std::string everything() {
    std::string all;
    for (const std::string& d : received()) all += d + "\n";
    return all;
  }

 private:
  void fail(const std::string& what) { problem_ = what + ": " + std::strerror(errno); }
  std::string problem_, keep_;
  int home_ = -1, cwd_ = -1, socket_ = -1;
  bool entered_ = false;
  std::vector<std::string> lines_;
};

// The facilities of a datagram's priority ("<PRI>...").
constexpr int authpriv = 10 << 3, user = 1 << 3;

// Whether one of the datagrams is of `facility` and holds every one of `parts`.
inline bool holdsLine(const std::vector<std::string>& datagrams, int facility,
                      const std::vector<std::string>& parts) {
  for (const std::string& d : datagrams) {
    if (d.size() < 3 || d[0] != '<') continue;
    if ((std::atoi(d.c_str() + 1) & ~7) != facility) continue;
    bool all = true;
    for (const std::string& p : parts) all = all && d.find(p) != std::string::npos;
    if (all) return true;
  }
  return false;
}

}  // namespace harness
