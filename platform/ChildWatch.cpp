#include "platform/ChildWatch.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/ProcessTree.h"
#include "platform/ProcessorSignals.h"

namespace platform::host {

int waitWatching(pid_t child, const std::function<bool()>& giveUp, int watchFd) {
  int status = 0;
  const bool watch = watchFd >= 0;
  for (;;) {
    if (giveUp && giveUp()) return stopWithDescendants(child);
    // The child's change is looked at before it is reaped: a signal it sent
    // just before its end (an item's "kill -INT 0") is handled while its
    // number still names it, so that the handler can tell whose group the
    // signal came from. Reaped first, it would look like one from outside.
    siginfo_t info{};
    const int r = waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WSTOPPED | WNOWAIT | (watch ? WNOHANG : 0));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (info.si_pid == 0) {
      // A change on the terminal, the child's end or a second, whichever comes first.
      const int wake = processorSignals::childWakeFd();
      struct pollfd p[2] = {{watchFd, 0, 0}, {wake, POLLIN, 0}};
      if (poll(p, wake >= 0 ? 2 : 1, 1000) > 0 && (p[1].revents & POLLIN)) processorSignals::drainChildWake();
      continue;
    }
    pid_t reaped;
    while ((reaped = waitpid(child, &status, WUNTRACED | WNOHANG)) < 0 && errno == EINTR) {
    }
    if (reaped < 0) return -1;
    if (reaped == 0) continue;  // continued meanwhile
    if (WIFSTOPPED(status)) {
      kill(child, SIGCONT);
      kill(0, SIGCONT);
      continue;
    }
    break;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

int stopWithDescendants(pid_t child) {
  const std::vector<ProcessId> started = descendantsOf(getpid());
  kill(child, SIGHUP);
  kill(child, SIGCONT);
  signalEach(started, SIGHUP);
  signalEach(started, SIGCONT);
  int status = 0;
  bool ended = false;
  for (int i = 0; i < 20; ++i) {
    if (!ended) {
      const pid_t r = waitpid(child, &status, WNOHANG);
      ended = r == child || (r < 0 && errno != EINTR);
    }
    bool others = false;
    for (const ProcessId& p : started) others = others || (p.pid != child && running(p));
    if (ended && !others) return hungUpStatus;
    pauseFor(100);
  }
  // What did not end, and what was started meanwhile, is killed.
  std::vector<ProcessId> left = descendantsOf(getpid());
  left.insert(left.end(), started.begin(), started.end());
  if (!ended) kill(child, SIGKILL);
  signalEach(left, SIGKILL);
  while (!ended && waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return killedStatus;
}

void pauseFor(int milliseconds) {
  struct timespec t {milliseconds / 1000, (milliseconds % 1000) * 1000L * 1000L};
  nanosleep(&t, nullptr);
}

}  // namespace platform::host
