// The processes below a process, as the command processor ends them at a
// hang-up: children and grandchildren, parents first, and a process that
// has ended (or whose number went to another) is no longer running.
#include "platform/ProcessTree.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace platform::host {
namespace {

TEST(ProcessTree, FindsChildrenAndTheirChildrenParentsFirst) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const pid_t child = fork();
  if (child == 0) {
    const pid_t grandchild = fork();
    if (grandchild == 0) {
      pause();
      _exit(0);
    }
    [[maybe_unused]] ssize_t n = ::write(pipeFds[1], &grandchild, sizeof grandchild);
    pause();
    _exit(0);
  }
  pid_t grandchild = -1;
  ASSERT_EQ(::read(pipeFds[0], &grandchild, sizeof grandchild), static_cast<ssize_t>(sizeof grandchild));
  close(pipeFds[0]);
  close(pipeFds[1]);

  const std::vector<ProcessId> below = descendantsOf(getpid());
  auto at = [&](pid_t pid) {
    return std::find_if(below.begin(), below.end(), [pid](const ProcessId& p) { return p.pid == pid; });
  };
  ASSERT_NE(at(child), below.end());
  ASSERT_NE(at(grandchild), below.end());
  EXPECT_LT(at(child), at(grandchild));
  EXPECT_TRUE(running(*at(child)));
  EXPECT_TRUE(running(*at(grandchild)));

  // A number whose process started at another time is another process.
  ProcessId other = *at(child);
  ++other.started;
  EXPECT_FALSE(running(other));

  signalEach({*at(grandchild)}, SIGKILL);
  const ProcessId gone = *at(grandchild);
  bool ended = false;
  for (int i = 0; i < 300 && !ended; ++i) {
    ended = !running(gone);  // a zombie its parent has not reaped counts as ended
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(ended);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_FALSE(running(*at(child)));
}

}  // namespace
}  // namespace platform::host
