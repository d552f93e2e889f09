#pragma once
#include <functional>
#include <memory>
#include <optional>

struct termios;

namespace platform::terminalModes {

// The operator's terminal as the command processor, which hands it to one
// program after another, sees it: whether a descriptor is one, its modes
// saved and put back, a key read without waiting for a line, and whether it
// has gone.

bool isTerminal(int fd);

// Whether the terminal takes UTF-8, as the locale of the environment
// (LC_ALL, LC_CTYPE, LANG) says.
bool takesUtf8();

// How many rows the terminal on fd has, where it says.
std::optional<int> rows(int fd);

// The terminal reports now, without a wait, that it has gone (a hang-up, an
// error on it, or a descriptor no longer open).
bool reportsHangUp(int fd);

// The modes of a terminal as they were when saved.
class Saved {
 public:
  // The modes the terminal on fd has now; nothing when fd is no terminal.
  static std::optional<Saved> of(int fd);
  // Puts them back once what was written to it has gone out.
  void restore() const;

 private:
  Saved(int fd, std::shared_ptr<const struct termios> modes) : fd_(fd), modes_(std::move(modes)) {}
  int fd_;
  std::shared_ptr<const struct termios> modes_;
};

// Waits for a key on fd and takes it (the next byte; the end of the input
// ends the wait too). With `raw` a terminal gives it as soon as it is typed,
// without showing it, and gets its modes back after. A signal that
// interrupts the wait ends it only when `stop()` says so.
void waitForKey(int fd, bool raw, const std::function<bool()>& stop);

}  // namespace platform::terminalModes
