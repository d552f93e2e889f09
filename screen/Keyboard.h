#pragma once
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

}  // namespace screen
