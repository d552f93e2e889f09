// The command processor's view of the operator's terminal: modes saved and
// put back whole, a key taken as soon as it is typed without being shown (the
// modes back after), a signal that ends the wait only when the processor
// says so, a terminal that has gone, and the locale's UTF-8.
#include "platform/TerminalModes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/tests/ScopedEnv.h"

namespace platform::terminalModes {
namespace {

// A pseudo-terminal: the test types on the master side.
struct Pty {
  int master = -1, slave = -1;
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(master, 0);
    EXPECT_EQ(grantpt(master), 0);
    EXPECT_EQ(unlockpt(master), 0);
    slave = ::open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(slave, 0);
  }
  ~Pty() {
    if (slave >= 0) ::close(slave);
    if (master >= 0) ::close(master);
  }
  // What the terminal has sent back (its echo) so far.
  std::string shown() {
    std::string out;
    char b[256];
    struct pollfd p {master, POLLIN, 0};
    while (poll(&p, 1, 100) == 1 && (p.revents & POLLIN)) {
      const ssize_t n = ::read(master, b, sizeof b);
      if (n <= 0) break;
      out.append(b, static_cast<size_t>(n));
    }
    return out;
  }
};

bool canonical(int fd) {
  struct termios t;
  return tcgetattr(fd, &t) == 0 && (t.c_lflag & ICANON) && (t.c_lflag & ECHO);
}

TEST(TerminalModes, SavedModesComeBackWhole) {
  Pty pty;
  std::optional<Saved> saved = Saved::of(pty.slave);
  ASSERT_TRUE(saved);
  struct termios before, changed;
  ASSERT_EQ(tcgetattr(pty.slave, &before), 0);
  changed = before;
  cfmakeraw(&changed);  // as a crashed full-screen program leaves it
  ASSERT_EQ(tcsetattr(pty.slave, TCSANOW, &changed), 0);
  ASSERT_FALSE(canonical(pty.slave));
  saved->restore();
  struct termios after;
  ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);

  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  EXPECT_FALSE(Saved::of(ends[0])) << "a pipe has no modes";
  EXPECT_FALSE(isTerminal(ends[0]));
  EXPECT_TRUE(isTerminal(pty.slave));
  ::close(ends[0]);
  ::close(ends[1]);
}

TEST(TerminalModes, ARawKeyIsTakenAtOnceUnshownAndTheModesComeBack) {
  Pty pty;
  ASSERT_TRUE(canonical(pty.slave));
  const int slave = pty.slave;
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(10);
    waitForKey(slave, true, {});
    _exit(canonical(slave) ? 0 : 1);
  }
  // Typed once the wait has set its modes, and without Enter: a terminal in
  // its line mode would wait for one.
  int status = 0;
  bool ended = false;
  while (!ended && canonical(pty.slave)) {
    usleep(1000);
    ended = waitpid(pid, &status, WNOHANG) == pid;
  }
  ASSERT_FALSE(ended) << "the wait ended before a key came";
  ASSERT_EQ(::write(pty.master, "k", 1), 1);
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the modes are back when the wait ends";
  EXPECT_EQ(pty.shown(), "") << "the key is not shown";
  EXPECT_TRUE(canonical(pty.slave));
}

extern "C" void onSignal(int) {}

// A child waiting for a key on a pipe that nobody writes to, interrupted by
// SIGUSR1; `stop` is its answer when asked whether to stop. After two
// interruptions the pipe's end is closed. The child's status: 0 when the
// wait lasted to that end, 2 when it ended before.
int interruptedWait(bool stop) {
  int key[2], asked[2];
  EXPECT_EQ(pipe(key), 0);
  EXPECT_EQ(pipe2(asked, O_NONBLOCK), 0);
  // Held until the child has its handler: the signal's default would end it.
  sigset_t usr1, before;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  sigprocmask(SIG_BLOCK, &usr1, &before);
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(10);
    ::close(key[1]);
    struct sigaction sa {};
    sa.sa_handler = onSignal;  // no SA_RESTART: the read is interrupted
    sigaction(SIGUSR1, &sa, nullptr);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    waitForKey(key[0], false, [&] {
      [[maybe_unused]] ssize_t n = ::write(asked[1], "?", 1);
      return stop;
    });
    fcntl(key[0], F_SETFL, O_NONBLOCK);
    char c;
    _exit(::read(key[0], &c, 1) == 0 ? 0 : 2);
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  char c;
  int status = 0, asks = 0;
  bool ended = false;
  while (!ended && asks < 2) {
    if (::read(asked[0], &c, 1) == 1) {
      ++asks;
      continue;
    }
    kill(pid, SIGUSR1);
    usleep(10000);
    ended = waitpid(pid, &status, WNOHANG) == pid;
  }
  ::close(key[1]);
  if (!ended) waitpid(pid, &status, 0);
  for (int fd : {key[0], asked[0], asked[1]}) ::close(fd);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(TerminalModes, ASignalEndsTheWaitForAKeyOnlyWhenAskedTo) {
  EXPECT_EQ(interruptedWait(false), 0) << "waits on";
  EXPECT_EQ(interruptedWait(true), 2) << "ends without it";
}

TEST(TerminalModes, ATerminalThatHasGoneSaysSoAndOneThatIsThereDoesNot) {
  Pty pty;
  EXPECT_FALSE(reportsHangUp(pty.slave));
  ::close(pty.master);
  pty.master = -1;
  EXPECT_TRUE(reportsHangUp(pty.slave));
  const int closed = pty.slave;
  ::close(pty.slave);
  pty.slave = -1;
  EXPECT_TRUE(reportsHangUp(closed)) << "a descriptor no longer open";
}

TEST(TerminalModes, ATerminalsRowsAreItsOwnAndAPipeHasNone) {
  Pty pty;
  struct winsize size {};
  size.ws_row = 37;
  size.ws_col = 90;
  ASSERT_EQ(ioctl(pty.master, TIOCSWINSZ, &size), 0);
  EXPECT_EQ(rows(pty.slave), 37);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  EXPECT_EQ(rows(ends[1]), std::nullopt);
  ::close(ends[0]);
  ::close(ends[1]);
}

TEST(TerminalModes, UnicodeOnlyWhereTheLocaleTakesIt) {
  platformtest::ScopedEnv all("LC_ALL", std::string("C.UTF-8"));
  EXPECT_TRUE(takesUtf8());
  all.set(std::string("C"));
  EXPECT_FALSE(takesUtf8());
}

}  // namespace
}  // namespace platform::terminalModes
