#pragma once
// Several "hosts" on one folder: forked children, each in a UTS namespace of
// its own with a host name of its own (root only), all on the same terminal
// name (none) and account. A child reports by its exit code, never by gtest.
#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace platformtest {

constexpr int kNoHostName = 77;

// Starts `work` in a child whose host name is `host`; its result is the
// child's exit code (kNoHostName when no host name of its own can be had).
inline pid_t startOnHost(const std::string& host, const std::function<int()>& work) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  if (unshare(CLONE_NEWUTS) != 0 || sethostname(host.data(), host.size()) != 0) _exit(kNoHostName);
  // Every host on the same terminal name: none, the console.
  int null = open("/dev/null", O_RDWR);
  for (int fd : {0, 1, 2})
    if (isatty(fd)) dup2(null, fd);
  _exit(work());
}

// The child's exit code; 128 + the signal when it was killed.
inline int resultOf(pid_t pid) {
  int status = 0;
  if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Empty when this process may give children host names of their own, else why not.
inline std::string whyNoHostNames() {
  if (geteuid() != 0) return "needs root to give a process a host name of its own";
  if (resultOf(startOnHost("zarvek-probe", [] { return 0; })) != 0) return "no UTS namespaces here";
  return "";
}

// Children started together: each waits at go() until the parent calls open().
class StartLine {
 public:
  StartLine() {
    if (pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
  }
  ~StartLine() { open(); if (fds_[0] >= 0) close(fds_[0]); }
  StartLine(const StartLine&) = delete;
  StartLine& operator=(const StartLine&) = delete;
  void go() {  // in a child
    close(fds_[1]);
    char c;
    while (read(fds_[0], &c, 1) < 0) {
    }
  }
  void open() {  // in the parent, once every child is started
    if (fds_[1] >= 0) close(fds_[1]);
    fds_[1] = -1;
  }

 private:
  int fds_[2];
};

}  // namespace platformtest
