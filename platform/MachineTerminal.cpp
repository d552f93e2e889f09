// The terminal check of the machine's start, apart from the rest: <term.h>
// defines many short macros.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/MachineRoot.h"

#include <curses.h>
#include <term.h>

namespace platform::machine {

std::string terminalProblem() {
  if (isatty(0) != 1) return "standard input is not a terminal";
  if (isatty(1) != 1) return "standard output is not a terminal";
  const char* type = std::getenv("TERM");
  if (!type || !*type) return "TERM is not set";
  int error = 0;
  if (setupterm(type, 1, &error) != OK) {
    // The name may come from the far end of a connection: shown only as plain text.
    std::string shown;
    for (const char* c = type; *c && shown.size() < 64; ++c) shown += *c > ' ' && *c < 127 ? *c : '?';
    return "the terminal type " + shown + " (TERM) is not known here";
  }
  del_curterm(cur_term);
  return "";
}

}  // namespace platform::machine
