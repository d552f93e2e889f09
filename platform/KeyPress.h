#pragma once
#include <cstdint>

namespace platform {

// One key as the PC BIOS keyboard read delivers it: scan code (high byte) and
// character code (low byte, 0 for keys without a character).
struct KeyPress {
  uint8_t scan = 0;
  uint8_t ch = 0;
  bool operator==(const KeyPress&) const = default;
};

// Scan codes the system acts on.
namespace scan {
inline constexpr uint8_t esc = 1, backspace = 14, tab = 15, enter = 28, space = 57;
inline constexpr uint8_t ctrlD = 32, ctrlI = 23;
inline constexpr uint8_t f1 = 59, f2 = 60, f3 = 61, f4 = 62, f5 = 63, f6 = 64, f7 = 65, f8 = 66,
                         f9 = 67, f10 = 68;
inline constexpr uint8_t altF1 = 104, altF10 = 113;
inline constexpr uint8_t home = 71, up = 72, pgUp = 73, left = 75, right = 77, end = 79,
                         down = 80, pgDn = 81, ins = 82, del = 83;
// The digit row, the 1 key to the = key; with Alt the BIOS gives those keys
// scan codes of their own, Alt+1 to Alt+= in the same order.
inline constexpr uint8_t digitRow1 = 2, digitRowEquals = 13;
inline constexpr uint8_t alt1 = 120, altEquals = 131;
// Tab with Ctrl or Alt (Shift+Tab is tab without a character).
inline constexpr uint8_t ctrlTab = 148, altTab = 165;
// Keys of the main block a control character is typed with.
inline constexpr uint8_t key2 = 3, keyLeftBracket = 26, keyH = 35, keyJ = 36, keyM = 50;
// The keypad's keys that type the same whatever NumLock says (its Enter is
// enter, its = the = key's).
inline constexpr uint8_t keypadSlash = 53, keypadStar = 55, keypadMinus = 74, keypadPlus = 78,
                         keypadEquals = 13;
}  // namespace scan

// Character codes of the keys the system acts on by their character.
namespace character {
inline constexpr uint8_t ctrlD = 4, backspace = 8, tab = 9, lineFeed = 10, enter = 13, esc = 27, space = 32,
                         del = 127;
}  // namespace character

// BIOS keyboard shift flags (interrupt 0x16 function 2).
namespace shiftFlag {
inline constexpr uint8_t scrollLock = 0x10, numLock = 0x20, capsLock = 0x40;
}

}  // namespace platform
