#pragma once
#include <string>
#include <string_view>

#include "platform/TerminfoDescription.h"

namespace platform::terminalType {

// Whether the terminal type in TERM can be drawn on, judged the same way by
// every program of the system and by the `zarvek` command, so that nothing
// starts a machine whose menu cannot show.
enum class Verdict {
  drawn,              // its description (or xterm-256color's) places the cursor
  unset,              // TERM unset or empty
  unnamed,            // "dumb" or "unknown": TERM names no type
  unknown,            // no description here, and not of the xterm family
  cannotPlaceCursor,  // described, but the description cannot place the cursor
};

struct Judgement {
  Verdict verdict = Verdict::unset;
  // The description drawn with: TERM itself, or xterm-256color for a member
  // of the xterm family this host has no description of. Empty unless drawn.
  std::string description;
};

// Judges `name` for the terminal on `fd` (the descriptor the description's
// sizes are taken from). On `drawn` the description stays loaded for the
// caller (terminfo::unload frees it); otherwise nothing is loaded.
Judgement judge(std::string_view name, int fd);

// The description `name` is drawn with, "" when it cannot be drawn on;
// nothing stays loaded.
std::string drawnWith(std::string_view name, int fd);

// The host's description of `name` for the terminal on `fd` (the one its
// sizes are taken from) as a plain value: xterm-256color's for a member of
// the xterm family this host does not describe, an empty one where there is
// none. Nothing stays loaded.
TerminfoDescription describedAs(std::string_view name, int fd);

// The types that report the mouse and take window operations as xterm does,
// by their names.
bool xtermLike(std::string_view name);
// Types whose codes are xterm's, whether or not this host describes them.
bool xtermFamily(std::string_view name);

// A type name as a message may show it: it may come from the far end of a
// connection, so printable ASCII only, at most 64 characters.
std::string shown(std::string_view name);

}  // namespace platform::terminalType
