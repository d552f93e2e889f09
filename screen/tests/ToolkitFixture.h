#pragma once
#include <gtest/gtest.h>

#include "platform/Headless.h"
#include "screen/Toolkit.h"

namespace screen {

// A toolkit on a headless machine, as the shell sets it up in colour.
class ToolkitTest : public ::testing::Test {
 protected:
  platform::HeadlessMachine m;
  Toolkit t{m.machine(), shellColours(true)};

  platform::TextScreen& page() { return m.screen(); }
  // Covers the page with a pattern, so that untouched cells can be told apart.
  void fillPattern() {
    for (int r = 0; r < platform::TextScreen::rows; ++r)
      for (int c = 0; c < platform::TextScreen::columns; ++c)
        page().put(r, c, static_cast<uint8_t>('a' + (r + c) % 26), 0x2A);
  }
};

}  // namespace screen
