#include "platform/SecretInput.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/HostIo.h"

namespace platform::host {

namespace {

// The signal that interrupted a read without echo; the handler only notes it.
volatile sig_atomic_t interruptedBy = 0;
void noteSignal(int signal) { interruptedBy = signal; }

constexpr int endingSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP};

// One line read a byte at a time from a descriptor. Nothing at the end of
// the input before any byte, on a read error, or when a signal was noted.
std::optional<std::string> readLine(int fd) {
  std::string line;
  bool any = false;
  for (;;) {
    char c;
    const ssize_t n = read(fd, &c, 1);
    if (n < 0) {
      if (errno == EINTR && interruptedBy == 0) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    any = true;
    if (c == '\n') break;
    line += c;
    if (line.size() > 4096) return std::nullopt;  // no password is that long: not one
  }
  if (!any) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

bool inputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

std::optional<std::string> readSecretLine(std::string_view prompt) {
  if (!inputIsTerminal()) return readLine(STDIN_FILENO);

  termios found{};
  if (tcgetattr(STDIN_FILENO, &found) != 0) return std::nullopt;
  // Each signal that could end or stop the program while echo is off
  // interrupts the read instead; the modes go back before it takes effect.
  interruptedBy = 0;
  struct sigaction quiet {}, before[sizeof endingSignals / sizeof *endingSignals];
  quiet.sa_handler = noteSignal;
  sigemptyset(&quiet.sa_mask);
  quiet.sa_flags = 0;  // no SA_RESTART: the read returns
  for (size_t i = 0; i < sizeof endingSignals / sizeof *endingSignals; ++i)
    sigaction(endingSignals[i], &quiet, &before[i]);

  termios silent = found;
  silent.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
  silent.c_lflag |= ICANON;
  (void)writeAll(STDERR_FILENO, prompt);  // a prompt that cannot be shown changes nothing
  std::optional<std::string> line;
  if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent) == 0) {
    line = readLine(STDIN_FILENO);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &found);
  }
  (void)writeAll(STDERR_FILENO, "\n");  // the Enter typed was not echoed

  for (size_t i = 0; i < sizeof endingSignals / sizeof *endingSignals; ++i)
    sigaction(endingSignals[i], &before[i], nullptr);
  if (const int signal = interruptedBy; signal != 0) {
    interruptedBy = 0;
    raise(signal);  // as the program would have taken it, now that the terminal echoes again
    return std::nullopt;
  }
  return line;
}

std::optional<std::string> readStandardInput(size_t limit) {
  std::string bytes;
  char buffer[65536];
  while (bytes.size() < limit) {
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  if (bytes.size() > limit) bytes.resize(limit);
  return bytes;
}

}  // namespace platform::host
