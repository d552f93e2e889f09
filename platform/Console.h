#pragma once
#include <cstdint>
#include <functional>

#include "platform/KeyPress.h"
#include "platform/TextScreen.h"

namespace platform {

// The BIOS of the machine as programs see it: the text page, the keyboard, the
// mouse driver and the bell. The terminal and the headless machine implement it.
class Console {
 public:
  virtual ~Console() = default;

  virtual TextScreen& screen() = 0;

  // DOS "is a key waiting" (int 0x21 fn 0x0B). Never consumes the key. Before
  // it looks it brings the display up to date. It does not wait: a screen that
  // waits calls waitInput. Only a loop that polls and never waits (many calls
  // in a row finding nothing) is slowed to a short sleep a call, so that even
  // it costs no processor time.
  virtual bool keyWaiting() = 0;

  // Sleeps until something the program may answer arrives: a key, a mouse
  // report (motion gathered over a short window, so that a brisk movement
  // still adds up), or until `maxMilliseconds` have passed (negative: no
  // limit). Resizes are drawn and a hang-up ends the program meanwhile. Brings
  // the display up to date first. True when a key is waiting; the key stays
  // queued. A waiting screen passes the time of its next own change (the
  // clock's next second, its next animation step) so that idle costs one
  // wake-up an event.
  virtual bool waitInput(int maxMilliseconds) = 0;

  // BIOS keyboard read (int 0x16 fn 0): waits for and removes the next key.
  virtual KeyPress readKey() = 0;

  // BIOS shift and lock flags (int 0x16 fn 2); see platform::shiftFlag.
  virtual uint8_t shiftFlags() = 0;

  // Mouse driver (int 0x33). reset: the number of buttons, 0 without a mouse;
  // discards pending motion. buttonState: bit 0 left, bit 1 right, bit 2
  // middle. motion: mickeys since the last call (8 a column, 16 a row), then cleared.
  virtual int mouseReset() = 0;
  virtual int mouseButtonState() = 0;
  virtual void mouseMotion(int16_t& dx, int16_t& dy) = 0;

  // The bell character; tones are the bell too.
  virtual void bell() = 0;

  // Waits the given time with the display up to date (keys stay queued).
  virtual void pause(int milliseconds) = 0;

  // Brings the display up to date now.
  virtual void present() = 0;

  // What the program does when its terminal hangs up, before it ends (with
  // status 129): a logged-in session must not outlive its terminal. The
  // headless machine never hangs up.
  virtual void setHangUpAction(std::function<void()> action) { (void)action; }
};

}  // namespace platform
