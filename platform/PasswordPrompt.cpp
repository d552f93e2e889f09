/*
 * Reads a password from descriptor 0. Both paths end in readLine, which takes one byte per read so
 * that nothing after the newline is consumed. A terminal is asked twice, and the second prompt
 * appears only when the first gave a line.
 */
#include "platform/PasswordPrompt.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/HostIo.h"

namespace platform::host {

namespace {

std::optional<std::string> readLine(int fd) {
  std::string line;
  for (;;) {
    char c;
    ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    // At end of input or on an error, an unfinished line still counts; nullopt means that nothing
    // was read, while a bare newline gives an empty string.
    if (n <= 0) return line.empty() ? std::nullopt : std::optional<std::string>(line);
    if (c == '\n') break;
    if (line.size() < 4096) line += c;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// Reads a line with the terminal's echo off, and puts it back whatever happens.
std::optional<std::string> readHidden(const std::string& prompt) {
  termios before{};
  if (tcgetattr(0, &before) != 0) return readLine(0);
  termios quiet = before;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  // With ECHO off, ECHONL still shows the newline typed, so later output starts on a fresh line.
  quiet.c_lflag |= ECHONL;
  (void)writeAll(2, prompt);
  tcsetattr(0, TCSAFLUSH, &quiet);
  std::optional<std::string> line = readLine(0);
  tcsetattr(0, TCSAFLUSH, &before);
  return line;
}

}  // namespace

PasswordRead readNewPassword(const std::string& what) {
  PasswordRead r;
  if (isatty(0) != 1) {
    r.password = readLine(0);
    if (!r.password) r.problem = "no " + what + " on standard input";
    return r;
  }
  std::optional<std::string> first = readHidden("New " + what + ": ");
  std::optional<std::string> second = first ? readHidden("The same again: ") : std::nullopt;
  if (!first || !second) {
    r.problem = "no " + what + " typed";
  } else if (*first != *second) {
    r.problem = "the two " + what + "s differ";
  } else {
    r.password = first;
  }
  return r;
}

}  // namespace platform::host
