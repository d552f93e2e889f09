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
}  // namespace scan

// Character codes of the keys the system acts on by their character.
namespace character {
inline constexpr uint8_t ctrlD = 4, backspace = 8, tab = 9, enter = 13, esc = 27, space = 32;
}  // namespace character

// BIOS keyboard shift flags (interrupt 0x16 function 2).
namespace shiftFlag {
inline constexpr uint8_t scrollLock = 0x10, numLock = 0x20, capsLock = 0x40;
}

}  // namespace platform
