// The command processor's wait for a program: a program stopped by Ctrl-Z
// goes on and its status comes back; a hang-up stops it with everything it
// started, killing what will not end; and a terminal that goes away while
// the program runs wakes the wait.
#include "platform/ChildWatch.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/ProcessTree.h"
#include "platform/ProcessorSignals.h"
#include "platform/TerminalModes.h"

namespace platform::host {
namespace {

// A forked child running `body`, which ends it with its status.
template <typename Body>
pid_t child(Body body) {
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(30);  // never outlives a test that went wrong
    _exit(body());
  }
  return pid;
}

// Reads a process id a child sent.
pid_t received(int fd) {
  pid_t pid = -1;
  return ::read(fd, &pid, sizeof pid) == static_cast<ssize_t>(sizeof pid) ? pid : -1;
}

TEST(ChildWatch, AStoppedProgramGoesOnAndItsStatusComesBack) {
  for (int watched : {-1, 0}) {
    SCOPED_TRACE(watched < 0 ? "waiting for a signal" : "watching a descriptor");
    int never[2];
    ASSERT_EQ(pipe(never), 0);  // nothing happens on it
    const pid_t pid = child([] {
      raise(SIGSTOP);  // as Ctrl-Z stops it
      return 5;
    });
    EXPECT_EQ(waitWatching(pid, [] { return false; }, watched < 0 ? -1 : never[0]), 5);
    const pid_t signalled = child([] {
      signal(SIGTERM, SIG_DFL);
      raise(SIGTERM);
      return 0;
    });
    EXPECT_EQ(waitWatching(signalled, {}, watched < 0 ? -1 : never[0]), 128 + SIGTERM);
    ::close(never[0]);
    ::close(never[1]);
  }
}

TEST(ChildWatch, AHangUpStopsTheProgramWithWhatItStartedAndKillsWhatWillNotEnd) {
  for (bool stubborn : {false, true}) {
    SCOPED_TRACE(stubborn ? "a grandchild that ignores the hang-up" : "both end at the hang-up");
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const pid_t pid = child([&] {
      const pid_t grandchild = fork();
      if (grandchild == 0) {
        if (stubborn) signal(SIGHUP, SIG_IGN);
        [[maybe_unused]] ssize_t n = ::write(ends[1], "", 0);
        for (;;) pause();
      }
      [[maybe_unused]] ssize_t n = ::write(ends[1], &grandchild, sizeof grandchild);
      for (;;) pause();
      return 0;
    });
    const pid_t grandchild = received(ends[0]);
    ASSERT_GT(grandchild, 0);
    std::vector<ProcessId> below = descendantsOf(getpid());
    ProcessId second{};
    for (const ProcessId& p : below)
      if (p.pid == grandchild) second = p;
    ASSERT_EQ(second.pid, grandchild);
    EXPECT_EQ(waitWatching(pid, [] { return true; }, -1), stubborn ? killedStatus : hungUpStatus);
    // A kill takes effect a moment after it is sent.
    bool ended = false;
    for (int i = 0; i < 500 && !ended; ++i) {
      ended = !running(second);
      if (!ended) usleep(10 * 1000);
    }
    EXPECT_TRUE(ended) << "what the program started has ended too";
    ::close(ends[0]);
    ::close(ends[1]);
  }
}

TEST(ChildWatch, ATerminalThatGoesAwayWakesTheWait) {
  int terminal[2];
  ASSERT_EQ(pipe(terminal), 0);
  const pid_t program = child([&] {
    ::close(terminal[1]);
    for (;;) pause();
    return 0;
  });
  // The far end goes away a moment after the wait has begun.
  const pid_t farEnd = child([&] {
    usleep(200 * 1000);
    return 0;
  });
  ::close(terminal[1]);
  alarm(60);  // a wait that never wakes fails here instead of hanging
  const int status =
      waitWatching(program, [&] { return terminalModes::reportsHangUp(terminal[0]); }, terminal[0]);
  alarm(0);
  EXPECT_EQ(status, hungUpStatus);
  waitpid(farEnd, nullptr, 0);
  ::close(terminal[0]);
}

TEST(ChildWatch, AProgramsOwnInterruptOfItsGroupIsAKeyEvenWhenItEndsAtOnce) {
  // The command processor in a process group of its own, its signals as the
  // real program has them; each program sends SIGINT to the group (an item's
  // "kill -INT 0" for Ctrl-C) and is ended by it at once. The processor must
  // never take that for an interrupt from outside, which ends the session.
  const pid_t processor = child([] {
    setpgid(0, 0);
    processorSignals::install();
    for (int i = 0; i < 1000; ++i) {  // the moment it went wrong at came one time in a few hundred
      const pid_t program = fork();
      if (program == 0) {
        signal(SIGINT, SIG_DFL);
        kill(0, SIGINT);
        _exit(0);
      }
      const int status = waitWatching(program, [] { return processorSignals::hungUp(); }, -1);
      if (processorSignals::hungUp()) return 1;
      if (status != 128 + SIGINT) return 2;
    }
    return processorSignals::takeInterrupt() ? 0 : 3;
  });
  int status = 0;
  ASSERT_EQ(waitpid(processor, &status, 0), processor);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: taken for an outside interrupt; 2: a program's status; 3: no key noted";
}

}  // namespace
}  // namespace platform::host
