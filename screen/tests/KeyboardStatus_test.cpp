/*
 * Checks that the lock-key text stays fifteen characters wide: each word keeps its own columns and
 * blanks fill the place of a lock that is off, while the extra 0x0F bits add nothing.
 */
#include "screen/KeyboardStatus.h"

#include <gtest/gtest.h>

#include "screen/tests/ToolkitFixture.h"

namespace screen {
namespace {

namespace flag = platform::shiftFlag;

TEST_F(ToolkitTest, LockIndicatorIsAlwaysFifteenCharacters) {
  struct Case {
    uint8_t flags;
    const char* text;
  };
  const Case cases[] = {
      {0, "               "},
      {flag::numLock | flag::scrollLock, "NUM      SCROLL"},
      {flag::capsLock, "    CAPS       "},
      {flag::numLock | flag::capsLock | flag::scrollLock | 0x0F, "NUM CAPS SCROLL"},
  };
  for (const Case& c : cases) {
    m.setShiftFlags(c.flags);
    EXPECT_EQ(keyboardStatusText(t), c.text) << int(c.flags);
  }
}

}  // namespace
}  // namespace screen
