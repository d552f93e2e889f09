/*
 * Checks how mouse movements, buttons and typed keys become the keys a caller reads. Each test
 * queues input on a headless machine first and then calls the reader, which takes the queue in
 * order. Mouse input needs both an installed driver in the machine and a nonzero button count in
 * the toolkit.
 */
#include "screen/Keyboard.h"

#include <gtest/gtest.h>

#include "screen/tests/ToolkitFixture.h"

namespace screen {
namespace {

using platform::scan::down;
using platform::scan::end;
using platform::scan::home;
using platform::scan::left;
using platform::scan::right;
using platform::scan::up;

class MouseTest : public ToolkitTest {
 protected:
  void SetUp() override {
    m.setMouseInstalled(true);
    t.mouseButtons = 3;
  }
};

TEST_F(MouseTest, QuickMovementsBecomeCursorKeys) {
  struct Case {
    int16_t dx, dy;
    KeyPress expected;
  };
  // An axis counts from 9 units; 8 makes no key. When both axes count, the vertical one wins even
  // if it is the smaller: 30 across and -12 down gives Up.
  const Case cases[] = {
      {-9, 0, {left, 0}}, {9, 0, {right, 0}}, {0, -9, {up, 0}}, {0, 9, {down, 0}},
      {-9, 9, {down, 0}}, {30, -12, {up, 0}}, {8, 0, {}},       {-8, 0, {}},
      {0, 8, {}},         {0, -8, {}},        {8, -8, {}},      {9, 8, {right, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
    m.mouseMove(c.dx, c.dy);
    KeyPress k{};
    mouseAsKey(t, k);
    EXPECT_EQ(k, c.expected);
  }
}

TEST_F(MouseTest, LoneButtonsMakeTheirKeyOnRelease) {
  struct Case {
    int buttons;
    KeyPress expected;
  };
  // A combination makes no key, so the reader goes on to the keyboard, and
  // only after the release.
  const KeyPress typed{45, 'x'};
  const Case cases[] = {
      {1, {0, 13}}, {2, {end, 0}}, {4, {home, 0}}, {3, typed}, {7, typed}, {6, typed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buttons);
    const int64_t start = m.elapsedMs();
    m.mouseButtons(c.buttons).after(400).mouseButtons(0).type("x");
    EXPECT_EQ(readKey(t), c.expected);
    // The script holds the button for 400 ms, so an earlier return would mean the key was made on
    // the press.
    EXPECT_GE(m.elapsedMs() - start, 400);
    // A lone button has used up the first read, so the queued x must be taken here or the next
    // case would read it.
    if (c.expected != typed) {
      EXPECT_EQ(readKey(t), typed);
    }
  }
}

TEST_F(MouseTest, AMovementStandsWhenTheButtonsMakeNoKey) {
  m.mouseMove(-20, 0).mouseButtons(3).after(50).mouseButtons(0);
  EXPECT_EQ(readKey(t), (KeyPress{left, 0}));
  m.mouseMove(-20, 0).mouseButtons(1).after(50).mouseButtons(0);
  EXPECT_EQ(readKey(t), (KeyPress{0, 13}));  // a lone button overrides the movement
}

TEST_F(MouseTest, WaitKeyGivesTheCharacterCode) {
  m.key(platform::scan::f1, 0).mouseButtons(1).mouseButtons(0).mouseButtons(2).mouseButtons(0);
  EXPECT_EQ(waitKey(t), 0);   // F1
  EXPECT_EQ(waitKey(t), 13);  // left click
  EXPECT_EQ(waitKey(t), 0);   // right click
}

TEST_F(ToolkitTest, TheDriverIsNeverCalledWhileTheMouseIsOff) {
  m.setMouseInstalled(true);
  t.mouseButtons = 0;
  m.mouseMove(50, 50).mouseButtons(1).after(100).type("q").mouseButtons(0);
  EXPECT_EQ(readKey(t), (KeyPress{16, 'q'}));
  // The odd starting value shows that the key is left untouched, not cleared, while the mouse is
  // off.
  KeyPress k{1, 2};
  mouseAsKey(t, k);
  EXPECT_EQ(k, (KeyPress{1, 2}));
  EXPECT_EQ(m.mouseDriverCalls(), 0);
}

TEST_F(ToolkitTest, InstallerReaderReadsTheKeyboardOnly) {
  m.setMouseInstalled(true);
  t.mouseButtons = 3;
  m.mouseButtons(1).after(20).type("5");
  EXPECT_EQ(readKeyNoMouse(t), (KeyPress{6, '5'}));
  EXPECT_EQ(m.mouseDriverCalls(), 0);
}

TEST_F(ToolkitTest, ReaderWaitsInTheInputWaitAndBeepRingsTheBell) {
  m.after(60000).type("k");
  EXPECT_EQ(readKey(t).ch, 'k');
  EXPECT_GE(m.elapsedMs(), 60000);
  beep(t);
  EXPECT_EQ(m.bells(), 1);
  EXPECT_EQ(mouseReset(t), 0);  // no driver
}

}  // namespace
}  // namespace screen
