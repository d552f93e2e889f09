#pragma once
#include <cstdint>
#include <optional>

#include "platform/KeyPress.h"

namespace platform {

// The PC key that types a character on the US layout, as the BIOS reports it:
// 'a' 30/97, 'A' 30/65, '1' 2/49, Enter 28/13, Esc 1/27, Backspace 14/8, Tab 15/9,
// Space 57/32; a control code is Ctrl with its letter (Ctrl+D 32/4). Bytes of
// the upper half of code page 437 have no key of their own (Alt+keypad) and
// come with scan code 0. Every byte has a key on this layout.
std::optional<KeyPress> pcKeyOfCharacter(uint8_t ch);

}  // namespace platform
