#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/KeyPress.h"
#include "screen/Toolkit.h"

namespace screen {

using platform::KeyPress;

// The reader of both programs: waits for the next key from the mouse (when
// mouseButtons is not 0) or the keyboard.
KeyPress readKey(Toolkit& t);
// Polls the mouse once; a poll that makes a key press overwrites `k`.
void mouseAsKey(Toolkit& t, KeyPress& k);
// One readKey; its character code.
uint8_t waitKey(Toolkit& t);
void beep(Toolkit& t);
int mouseReset(Toolkit& t);
int mouseButtonState(Toolkit& t);
void mouseMotion(Toolkit& t, int16_t& dx, int16_t& dy);
// The installer's reader: one BIOS keyboard read, no mouse.
KeyPress readKeyNoMouse(Toolkit& t);

// A movement key of a list or grid: its navigation scan code, and the digit
// the keypad gives for it with NumLock on (so the main keyboard's digits move
// too).
template <typename Move>
struct MoveKey {
  uint8_t scan;
  char digit;
  Move move;
};
// The movement a key stands for, its digit first, then its scan code; `none`
// for any other key.
template <typename Move, size_t N>
Move moveOfKey(const MoveKey<Move> (&keys)[N], KeyPress k, Move none) {
  for (const MoveKey<Move>& m : keys)
    if (k.ch == static_cast<uint8_t>(m.digit)) return m.move;
  for (const MoveKey<Move>& m : keys)
    if (k.scan == m.scan) return m.move;
  return none;
}

}  // namespace screen
