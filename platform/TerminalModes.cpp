/*
 * Asks the system about a terminal through isatty, ioctl, poll and termios, and changes its modes
 * only for the length of one key wait. A Saved shares one constant copy of the modes with its own
 * copies, so restore() can be repeated. A failed query comes back as false or an empty optional.
 */
#include "platform/TerminalModes.h"

#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::terminalModes {

bool isTerminal(int fd) { return isatty(fd) == 1; }

bool takesUtf8() {
  locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (loc == static_cast<locale_t>(0)) return false;
  const char* codeset = nl_langinfo_l(CODESET, loc);
  const bool utf8 = codeset && std::strcmp(codeset, "UTF-8") == 0;
  freelocale(loc);
  return utf8;
}

std::optional<int> rows(int fd) {
  struct winsize size {};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0) return std::nullopt;
  return size.ws_row;
}

bool reportsHangUp(int fd) {
  // No events are asked for: poll reports POLLHUP, POLLERR and POLLNVAL regardless, so waiting
  // input alone does not count.
  struct pollfd p {fd, 0, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
}

std::optional<Saved> Saved::of(int fd) {
  if (!isTerminal(fd)) return std::nullopt;
  auto modes = std::make_shared<struct termios>();
  if (tcgetattr(fd, modes.get()) != 0) return std::nullopt;
  return Saved(fd, std::move(modes));
}

void Saved::restore() const { tcsetattr(fd_, TCSADRAIN, modes_.get()); }

void waitForKey(int fd, bool raw, const std::function<bool()>& stop) {
  struct termios saved;
  // Raw holds only if the old modes could be read, so nothing is changed that cannot be put back.
  raw = raw && isTerminal(fd) && tcgetattr(fd, &saved) == 0;
  if (raw) {
    struct termios t = saved;
    t.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &t);
  }
  char c;
  for (;;) {
    const ssize_t n = ::read(fd, &c, 1);
    // With an empty `stop` an interrupted read is retried.
    if (n < 0 && errno == EINTR && !(stop && stop())) continue;
    break;
  }
  if (raw) tcsetattr(fd, TCSANOW, &saved);
}

}  // namespace platform::terminalModes
