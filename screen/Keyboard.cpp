#include "screen/Keyboard.h"

namespace screen {

namespace {

// A movement must pass this many mickeys between two polls to count.
constexpr int motionThreshold = 8;
// Poll step while a button is held.
constexpr int releasePollMs = 10;

// The key each lone button makes when it is let go (bits: left 1, right 2, middle 4).
struct ButtonKey {
  int state;
  KeyPress key;
};
constexpr ButtonKey buttonKeys[] = {
    {1, {0, 13}},                    // left: Enter
    {2, {platform::scan::end, 0}},   // right: End
    {4, {platform::scan::home, 0}},  // middle: Home
};

}  // namespace

int mouseReset(Toolkit& t) {
  return t.machine.console.mouseReset();
}

int mouseButtonState(Toolkit& t) {
  return t.machine.console.mouseButtonState();
}

void mouseMotion(Toolkit& t, int16_t& dx, int16_t& dy) {
  t.machine.console.mouseMotion(dx, dy);
}

void mouseAsKey(Toolkit& t, KeyPress& k) {
  if (t.mouseButtons == 0) return;
  int16_t dx = 0, dy = 0;
  mouseMotion(t, dx, dy);
  // Each test overwrites the one before, so the vertical direction wins.
  if (dx < -motionThreshold) k = {platform::scan::left, 0};
  if (dx > motionThreshold) k = {platform::scan::right, 0};
  if (dy < -motionThreshold) k = {platform::scan::up, 0};
  if (dy > motionThreshold) k = {platform::scan::down, 0};

  const int pressed = mouseButtonState(t);
  if (pressed == 0) return;
  // The key is made on release. The wait between polls takes in the input
  // (where the driver learns of the release) and keeps typed keys queued.
  while (mouseButtonState(t) != 0) t.machine.console.pause(releasePollMs);
  for (const ButtonKey& b : buttonKeys)
    if (b.state == pressed) k = b.key;
}

KeyPress readKey(Toolkit& t) {
  platform::Console& console = t.machine.console;
  for (;;) {
    KeyPress k{};
    mouseAsKey(t, k);
    if (k.scan != 0 || k.ch != 0) return k;
    if (t.mouseButtons == 0 || console.keyWaiting()) return console.readKey();
    // Asleep until a key or a mouse report comes: no processor time while
    // the operator thinks.
    console.waitInput(-1);
  }
}

uint8_t waitKey(Toolkit& t) {
  return readKey(t).ch;
}

void beep(Toolkit& t) {
  t.machine.console.bell();
}

KeyPress readKeyNoMouse(Toolkit& t) {
  return t.machine.console.readKey();
}

}  // namespace screen
