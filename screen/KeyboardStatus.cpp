#include "screen/KeyboardStatus.h"

#include <cstdint>
#include <cstring>

namespace screen {

namespace {

// The lock indicator's pieces: the flag, its text when set; clear, as many blanks.
struct LockPiece {
  uint8_t flag;
  const char* text;
};
constexpr LockPiece lockPieces[] = {
    {platform::shiftFlag::numLock, "NUM"},
    {platform::shiftFlag::capsLock, " CAPS"},
    {platform::shiftFlag::scrollLock, " SCROLL"},
};

}  // namespace

std::string keyboardStatusText(Toolkit& t) {
  const uint8_t flags = t.machine.console.shiftFlags();
  std::string out;
  for (const LockPiece& p : lockPieces) {
    if (flags & p.flag)
      out += p.text;
    else
      out.append(std::strlen(p.text), ' ');
  }
  return out;
}

}  // namespace screen
