// The terminal check of the machine's start.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/MachineRoot.h"
#include "platform/Terminfo.h"

namespace platform::machine {

std::string terminalProblem() {
  if (isatty(0) != 1) return "standard input is not a terminal";
  if (isatty(1) != 1) return "standard output is not a terminal";
  const char* type = std::getenv("TERM");
  if (!type || !*type) return "TERM is not set";
  if (!terminfo::load(type, 1)) {
    // The name may come from the far end of a connection: shown only as plain text.
    std::string shown;
    for (const char* c = type; *c && shown.size() < 64; ++c) shown += *c > ' ' && *c < 127 ? *c : '?';
    return "the terminal type " + shown + " (TERM) is not known here";
  }
  terminfo::unload();
  return "";
}

}  // namespace platform::machine
