/*
 * Signal handlers here set flags, write prepared bytes and wake a pipe, leaving the rest to
 * ordinary code. install() sets the dispositions; arm() and armSizeBack() prepare what handBack()
 * sends, whether it is called directly or from onFatal. Noted signals set their flag before
 * writing to the pipe, so a caller that waits on wakeFd() should drain() first and take the flags
 * after, or a signal in between loses its wake-up. All the state is static, shared by handlers and
 * callers.
 */
#include "platform/TerminalSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::terminalSignals {

namespace {

// Everything the handlers touch is plain static data set up before they are armed.
struct Armed {
  volatile sig_atomic_t active = 0;
  int fd = -1;
  char bytes[1024] = {};
  size_t length = 0;
  struct termios shellMode {};
  bool haveShellMode = false;
  volatile sig_atomic_t sizeBack = 0;
  int askedRows = 0, askedColumns = 0;
  char sizeBytes[64] = {};
  size_t sizeLength = 0;
};
Armed armed;

int wakePipe[2] = {-1, -1};
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t continued = 0;
volatile sig_atomic_t hangUp = 0;
volatile sig_atomic_t forwardTo = 0;  // a pid
bool installed = false;

constexpr int fatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP,
                                SIGSYS, SIGXCPU, SIGXFSZ, SIGALRM, SIGUSR1, SIGUSR2};
constexpr int ignoredSignals[] = {SIGINT, SIGQUIT, SIGTSTP, SIGPIPE};

// Async-signal-safe: write(2) only.
void writeAll(int fd, const char* bytes, size_t length) {
  size_t done = 0;
  while (done < length) {
    const ssize_t n = write(fd, bytes + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
}

void wake() {
  if (wakePipe[1] < 0) return;
  const int saved = errno;
  const char b = 0;
  [[maybe_unused]] ssize_t n = write(wakePipe[1], &b, 1);
  errno = saved;
}

void onFatal(int sig) {
  handBack();
  // End as the signal would, so that the parent sees the real cause.
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  // A signal still blocked would only stay pending after raise(), so it is unblocked first.
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  // Reached only if the signal did not end the process; SIGABRT, 6 on Linux, would give status
  // 134.
  _exit(128 + sig);
}

void onNote(int sig) {
  if (sig == SIGWINCH) resized = 1;
  if (sig == SIGCONT) continued = 1;
  if (sig == SIGHUP || sig == SIGTERM) {
    hangUp = 1;
    const int saved = errno;
    if (const pid_t child = static_cast<pid_t>(forwardTo); child > 0) {
      kill(child, SIGHUP);
      // A stopped child acts on the SIGHUP only once it is continued.
      kill(child, SIGCONT);
    }
    errno = saved;
  }
  wake();
}

void setHandler(int sig, void (*handler)(int), int flags) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  sigaction(sig, &sa, nullptr);
}

}  // namespace

void install() {
  // The pipe is made once, but the dispositions below are set on each call, which undoes
  // releaseForExec().
  if (!installed) {
    installed = true;
    if (pipe(wakePipe) == 0) {
      for (int fd : wakePipe) {
        // Without O_NONBLOCK a full pipe would block the handler, and drain() would hang on the
        // read after the last byte.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);
      }
    } else {
      wakePipe[0] = wakePipe[1] = -1;
    }
  }
  for (int sig : ignoredSignals) setHandler(sig, SIG_IGN, 0);
  for (int sig : fatalSignals) setHandler(sig, onFatal, SA_RESETHAND | SA_NODEFER);
  setHandler(SIGWINCH, onNote, SA_RESTART);
  setHandler(SIGCONT, onNote, SA_RESTART);
  setHandler(SIGHUP, onNote, SA_RESTART);
  setHandler(SIGTERM, onNote, SA_RESTART);
  // The parent's end is a hang-up too (a parent killed outright cannot pass one on).
  prctl(PR_SET_PDEATHSIG, SIGHUP);
}

void arm(int fd, std::string_view bytes, const struct termios* shellMode) {
  // Off while the fields change, so that a fatal signal in between finds nothing armed rather than
  // half-copied bytes.
  armed.active = 0;
  armed.fd = fd;
  armed.length = bytes.size() < sizeof armed.bytes ? bytes.size() : sizeof armed.bytes;
  std::memcpy(armed.bytes, bytes.data(), armed.length);
  armed.haveShellMode = shellMode != nullptr;
  if (shellMode) armed.shellMode = *shellMode;
  armed.active = 1;
}

void disarm() {
  armed.active = 0;
  armed.sizeBack = 0;
}

// Has effect only together with arm(), as handBack() returns early when nothing is armed.
void armSizeBack(int rows, int columns, std::string_view bytes) {
  armed.sizeBack = 0;
  armed.askedRows = rows;
  armed.askedColumns = columns;
  armed.sizeLength = bytes.size() < sizeof armed.sizeBytes ? bytes.size() : sizeof armed.sizeBytes;
  std::memcpy(armed.sizeBytes, bytes.data(), armed.sizeLength);
  armed.sizeBack = 1;
}

void handBack() {
  if (!armed.active) return;
  // Cleared before writing, so that a second fatal signal during the hand-back does not start it
  // over.
  armed.active = 0;
  writeAll(armed.fd, armed.bytes, armed.length);
  if (armed.sizeBack) {
    armed.sizeBack = 0;
    struct winsize ws {};
    if (ioctl(armed.fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row == armed.askedRows &&
        ws.ws_col == armed.askedColumns)
      writeAll(armed.fd, armed.sizeBytes, armed.sizeLength);
  }
  if (armed.haveShellMode) tcsetattr(armed.fd, TCSANOW, &armed.shellMode);
}

int wakeFd() { return wakePipe[0]; }

void drain() {
  if (wakePipe[0] < 0) return;
  char buffer[64];
  while (read(wakePipe[0], buffer, sizeof buffer) > 0) {
  }
}

// Several resizes between two calls count as one: the flag does not count them.
bool takeResized() {
  if (!resized) return false;
  resized = 0;
  return true;
}

bool takeContinued() {
  if (!continued) return false;
  continued = 0;
  return true;
}

// The flag is not cleared anywhere, so a hang-up stays true for the life of the process.
bool hungUp() { return hangUp != 0; }

void forwardHangUpTo(pid_t child) {
  forwardTo = static_cast<sig_atomic_t>(child);
  // A hang-up that came before the child was registered had no pid to go to, so it is passed on
  // here.
  if (child > 0 && hangUp) {
    kill(child, SIGHUP);
    kill(child, SIGCONT);
  }
}

void releaseForExec() {
  // Ignored dispositions survive an exec, so the next program would otherwise start deaf to
  // Ctrl-C.
  for (int sig : ignoredSignals) setHandler(sig, SIG_DFL, 0);
}

}  // namespace platform::terminalSignals
