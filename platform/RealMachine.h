#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Dos.h"
#include "platform/Machine.h"

namespace platform {

// The real machine: this terminal (drawn with the codes of its terminfo
// description), the host clock, PRN on ZARVEK_PRN, child processes on the
// host. One per program run. Sets up the terminal on construction
// (alternate screen, keypad, mouse when asked) and hands it back as found on
// destruction, on exit() and on fatal signals.
// Ctrl-C, Ctrl-\ and Ctrl-Z never end or stop the program.
//
// Without a terminal it can use (see TerminalConsole), nothing is set up:
// failure() says why and machine() must not be used; the program's main
// says so and ends.
class RealMachine {
 public:
  struct Options {
    bool mouse = true;  // ask the terminal for mouse reports
    // How the program ends once its terminal has hung up (TerminalConsole).
    std::function<void()> afterHangUp;
    // The DOS the program works on; Dos::optionsFromEnvironment() when not given.
    std::optional<Dos::Options> dos;
  };
  explicit RealMachine(Options options);
  ~RealMachine();
  Machine& machine();
  // Nothing when the machine is up; else a phrase that follows the program's name.
  const std::optional<std::string>& failure() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
