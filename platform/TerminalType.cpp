/*
 * Decides from a type name and the terminfo database whether a terminal can be drawn on, and with
 * which description. judge() leaves the description loaded on success, while drawnWith() and
 * describedAs() take what they need and unload it. Falling back to xterm-256color is open only to
 * names that xtermFamily() accepts.
 */
#include "platform/TerminalType.h"

#include "platform/Terminfo.h"

namespace platform::terminalType {

namespace {

constexpr std::string_view xtermLikeNames[] = {
    "xterm", "screen", "tmux", "rxvt", "alacritty", "kitty", "foot", "wezterm", "st",
    "konsole", "gnome", "vte", "putty", "mintty", "contour", "iterm", "ghostty",
};

constexpr std::string_view familyDescription = "xterm-256color";

}  // namespace

// Matches by prefix: "tmux-256color" passes through "tmux", while "my-xterm" does not.
bool xtermLike(std::string_view name) {
  for (std::string_view t : xtermLikeNames)
    if (name.rfind(t, 0) == 0) return true;
  return false;
}

bool xtermFamily(std::string_view name) {
  return xtermLike(name) || name.find("256color") != std::string_view::npos;
}

Judgement judge(std::string_view name, int fd) {
  Judgement j;
  // An empty name keeps the default verdict, unset.
  if (name.empty()) return j;
  if (name == "dumb" || name == "unknown") {
    j.verdict = Verdict::unnamed;
    return j;
  }
  std::string description(name);
  bool loaded = terminfo::load(description, fd);
  // A member of the xterm family whose description is not installed here
  // speaks xterm's codes; any other unknown type is not guessed at.
  if (!loaded && xtermFamily(name)) {
    description = familyDescription;
    loaded = terminfo::load(description, fd);
  }
  if (!loaded) {
    j.verdict = Verdict::unknown;
    return j;
  }
  // "cup" is terminfo's cursor-addressing capability; without it the load is undone, since only a
  // drawn verdict leaves a description loaded.
  if (terminfo::text("cup").empty()) {
    terminfo::unload();
    j.verdict = Verdict::cannotPlaceCursor;
    return j;
  }
  j.verdict = Verdict::drawn;
  j.description = description;
  return j;
}

std::string drawnWith(std::string_view name, int fd) {
  Judgement j = judge(name, fd);
  if (j.verdict == Verdict::drawn) terminfo::unload();
  return j.description;
}

TerminfoDescription describedAs(std::string_view name, int fd) {
  if (name.empty()) return {};
  const bool loaded =
      terminfo::load(std::string(name), fd) || (xtermFamily(name) && terminfo::load(std::string(familyDescription), fd));
  if (!loaded) return {};
  // The value has to be taken while the description is still loaded.
  TerminfoDescription d = terminfo::description();
  terminfo::unload();
  return d;
}

std::string shown(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (out.size() >= 64) break;
    out += c > ' ' && c < 127 ? c : '?';
  }
  return out;
}

}  // namespace platform::terminalType
