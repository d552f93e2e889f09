// The reader and the editor built on it sleep until input comes: an idle
// minute is a handful of wake-ups on the virtual clock, with or without the
// mouse, however long the operator thinks.
#include <gtest/gtest.h>

#include "platform/Headless.h"
#include "screen/Keyboard.h"
#include "screen/TextEditor.h"
#include "screen/Toolkit.h"

namespace screen {
namespace {

constexpr int minuteMs = 60 * 1000;

class ReaderWakeUps : public ::testing::Test {
 protected:
  platform::HeadlessMachine m;
  Toolkit t{m.machine(), shellColours(true)};

  ReaderWakeUps() { m.setIdleLimit(10 * minuteMs); }
};

TEST_F(ReaderWakeUps, AMinuteWithoutInputIsAFewWakeUps) {
  for (int buttons : {0, 3}) {
    SCOPED_TRACE(buttons);
    m.setMouseInstalled(buttons != 0);
    t.mouseButtons = buttons;
    const int64_t before = m.wakeUps();
    m.after(minuteMs).type("k");
    EXPECT_EQ(readKey(t).ch, 'k');
    EXPECT_LE(m.wakeUps() - before, 2);
  }
}

TEST_F(ReaderWakeUps, MouseInputEndsTheSleepAndStillMakesItsKeys) {
  m.setMouseInstalled(true);
  t.mouseButtons = 3;
  const int64_t before = m.wakeUps();
  m.after(minuteMs).mouseMove(0, 20);
  m.after(minuteMs).mouseButtons(1).after(100).mouseButtons(0);
  EXPECT_EQ(readKey(t), (KeyPress{platform::scan::down, 0}));
  EXPECT_EQ(readKey(t), (KeyPress{0, 13}));
  // The two sleeps, and the release polls while the button was held.
  EXPECT_LE(m.wakeUps() - before, 2 + 100 / 10 + 2);
}

TEST_F(ReaderWakeUps, TheEditorIdlesAMinuteAsleep) {
  TextBlock message(10, 80, 72);
  int64_t wakeUps = -1;
  m.after(500).call([&](platform::HeadlessMachine& h) { wakeUps = -h.wakeUps(); });
  m.after(minuteMs).call([&](platform::HeadlessMachine& h) { wakeUps += h.wakeUps(); });
  m.type("hi").key(platform::scan::esc, 27);
  editTextBlock(t, "TITLE", message, EditorFrame{4, 77, 3, 14}, keepCaseMode, 32, 126);
  EXPECT_EQ(message.line(0), "hi");
  EXPECT_GE(wakeUps, 0);
  EXPECT_LE(wakeUps, 2);
}

}  // namespace
}  // namespace screen
