#pragma once
// The console options of a test's terminal program: a hang-up ends the child
// as the programs end (TerminalConsole::hangUpStatus).
#include <cstdlib>

#include "platform/TerminalConsole.h"

namespace platform {

inline TerminalConsole::Options consoleOptions(bool mouse = true) {
  TerminalConsole::Options options;
  options.mouse = mouse;
  options.afterHangUp = [] { std::exit(TerminalConsole::hangUpStatus); };
  return options;
}

}  // namespace platform
