// Faults in the bar list that the step table lets through: the first scroll
// back, the last prompt-line cell and the bar over an empty list.
#include <gtest/gtest.h>

#include <vector>

#include "admin/BarList.h"
#include "platform/Headless.h"
#include "screen/Draw.h"

namespace admin {
namespace {

// From any place in the list, Up reaches entry 0 and Down the last entry,
// each one entry per step while the list allows (scrolling included).
TEST(BarListWalk, UpAndDownReachBothEndsOneEntryAtATime) {
  struct {
    int n, h;
  } sizes[] = {{64, 16}, {59, 10}, {17, 16}, {11, 10}, {16, 16}, {3, 10}};
  for (const auto& s : sizes) {
    BarList l{s.n, s.h, 0, 1};
    for (int want = 1; want < s.n; ++want) {
      stepDown(l);
      ASSERT_EQ(l.current(), want) << s.n << "/" << s.h;
    }
    stepDown(l);
    EXPECT_EQ(l.current(), s.n - 1) << s.n << "/" << s.h;
    for (int want = s.n - 2; want >= 0; --want) {
      stepUp(l);
      ASSERT_EQ(l.current(), want) << s.n << "/" << s.h << " top " << l.top << " bar " << l.bar;
    }
    EXPECT_EQ(l.top, 0);
    EXPECT_EQ(l.bar, 1);
  }
}

TEST(BarListWalk, UpOnRowTwoWithOneEntryAboveScrollsItIn) {
  int scrolled = 0;
  BarList l{64, 16, 1, 2};
  stepUp(l, {nullptr, [&] { ++scrolled; }});
  EXPECT_EQ(l.top, 0);
  EXPECT_EQ(l.bar, 2);
  EXPECT_EQ(scrolled, 1);
}

TEST(BarListWindow, AnEmptyListDrawsNoRowUnderTheBar) {
  platform::HeadlessMachine hm;
  screen::Toolkit ui{hm.machine()};
  std::vector<bool> underBar;
  BarWindow w;
  w.drawRow = [&](int, int, bool bar) { underBar.push_back(bar); };
  BarList l{0, 10, 0, 1};
  drawBarWindow(ui, l, w);
  ASSERT_EQ(underBar.size(), 10u);
  for (bool b : underBar) EXPECT_FALSE(b);
}

TEST(PromptLine, BlankingCoversAllEightyColumns) {
  platform::HeadlessMachine hm;
  screen::Toolkit ui{hm.machine()};
  screen::writeAt(ui, "XY", 25, 79, 7, 0);
  blankPromptLine(ui);
  EXPECT_EQ(hm.textAt(25, 79, 2), "  ");
  EXPECT_EQ(hm.attrAt(25, 80), screen::attributeOf(ui.colours.plainText.fg, ui.colours.screenBackground));
  screen::writeAt(ui, "XY", 25, 1, 7, 0);
  screen::writeAt(ui, "XY", 25, 79, 7, 0);
  showPromptLine(ui, "keys");
  EXPECT_EQ(hm.textAt(25, 1, 2), "  ");
  EXPECT_EQ(hm.textAt(25, 79, 2), "  ");
}

}  // namespace
}  // namespace admin
