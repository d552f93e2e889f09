// The terminal check of the machine's start.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/MachineRoot.h"
#include "platform/TerminalType.h"
#include "platform/Terminfo.h"

namespace platform::machine {

// Tests standard input, then standard output, then TERM, and stops at the first failure, so
// problem names a single cause. A missing TERM is judged as an empty name. Success is an empty
// problem, and drawnAs is filled on that path alone.
TerminalCheck checkTerminal() {
  TerminalCheck check;
  if (isatty(0) != 1) {
    check.problem = "standard input is not a terminal";
    return check;
  }
  if (isatty(1) != 1) {
    check.problem = "standard output is not a terminal";
    return check;
  }
  const char* type = std::getenv("TERM");
  const std::string name = type ? type : "";
  // The programs of the machine judge it the same way: what passes here can be drawn on.
  const terminalType::Judgement j = terminalType::judge(name, 1);
  const std::string shown = terminalType::shown(name);
  const std::string hint = "; set TERM to the terminal's own type";
  switch (j.verdict) {
    case terminalType::Verdict::drawn:
      terminfo::unload();
      // Set only when the names differ: TERM xterm-foo drawn with the description xterm gives
      // drawnAs xterm, while TERM xterm with its own description leaves it empty and TERM can
      // stand.
      if (j.description != name) check.drawnAs = j.description;
      break;
    case terminalType::Verdict::unset:
      check.problem = "TERM is not set" + hint;
      break;
    case terminalType::Verdict::unnamed:
    case terminalType::Verdict::unknown:
      check.problem = "the terminal type " + shown + " (TERM) is not known here" + hint;
      break;
    case terminalType::Verdict::cannotPlaceCursor:
      check.problem = "the terminal type " + shown + " (TERM) cannot place the cursor" + hint;
      break;
  }
  return check;
}

}  // namespace platform::machine
