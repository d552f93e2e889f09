/*
 * Checks how a highlight bar moves through a list that may be longer than its window, first as
 * plain numbers and then as cells on a headless screen. The current entry follows from two values,
 * the entry on the first row and the bar's row counted from 1, so it is top + bar - 1. The step
 * tests change only those two values, while the screen tests pass a window whose callback paints
 * one row at a time. The prompt line at the bottom of the screen is checked for its centring and
 * its blanking.
 */
#include "admin/BarList.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "platform/Headless.h"
#include "screen/Draw.h"
#include <vector>

namespace admin {
namespace {

using platform::KeyPress;
namespace scan = platform::scan;

// One move with its start and its expected result: n entries in a window of h rows. Rows count
// from 1 and entries from 0, so top 48 with bar 16 is entry 63.
struct StepCase {
  const char* name;
  int n, h, top, bar;
  BarMove move;
  int wantTop, wantBar;
};

// The movement rules on their own: the bar stops one row short of the edge
// while the list can still scroll.
TEST(BarListSteps, MovesAsTheRulesSay) {
  // A page is the window height less 3, taken as single steps. With 16 rows, PgDn from row 10
  // moves the bar 5 rows to row 15 and then scrolls 8 times, which gives top 8, bar 15: entry 9
  // has become entry 22.
  const StepCase cases[] = {
      {"N64 H16 Down from row 15 scrolls", 64, 16, 0, 15, BarMove::down, 1, 15},
      {"N64 H16 Down at t48 b15 reaches row 16", 64, 16, 48, 15, BarMove::down, 48, 16},
      {"N64 H16 Down on entry 63 does nothing", 64, 16, 48, 16, BarMove::down, 48, 16},
      {"N64 H16 Down from row 1 moves the bar", 64, 16, 0, 1, BarMove::down, 0, 2},
      {"N16 H16 Down from row 15 moves to 16", 16, 16, 0, 15, BarMove::down, 0, 16},
      {"N16 H16 Down on row 16 does nothing", 16, 16, 0, 16, BarMove::down, 0, 16},
      {"N3 H10 Down stops on the last entry", 3, 10, 0, 3, BarMove::down, 0, 3},
      {"N0 H10 Down does nothing", 0, 10, 0, 1, BarMove::down, 0, 1},
      {"N64 H16 Up on row 2 scrolls back", 64, 16, 5, 2, BarMove::up, 4, 2},
      {"N64 H16 Up on row 2 at the top moves to 1", 64, 16, 0, 2, BarMove::up, 0, 1},
      {"N64 H16 Up on row 1 at the top does nothing", 64, 16, 0, 1, BarMove::up, 0, 1},
      {"N64 H16 Up from row 16 moves the bar", 64, 16, 48, 16, BarMove::up, 48, 15},
      {"N64 H16 PgDn moves 13 on", 64, 16, 0, 1, BarMove::pageDown, 0, 14},
      {"N64 H16 PgDn from row 10 scrolls the rest", 64, 16, 0, 10, BarMove::pageDown, 8, 15},
      {"N64 H16 PgDn near the end stops on 63", 64, 16, 48, 10, BarMove::pageDown, 48, 16},
      {"N59 H10 PgDn moves 7 on", 59, 10, 0, 1, BarMove::pageDown, 0, 8},
      {"N59 H10 PgDn from row 5 scrolls", 59, 10, 0, 5, BarMove::pageDown, 3, 9},
      {"N59 H10 PgUp moves the bar then scrolls", 59, 10, 20, 5, BarMove::pageUp, 16, 2},
      {"N16 H16 PgUp from row 16 to 3", 16, 16, 0, 16, BarMove::pageUp, 0, 3},
  };
  // The list and the machine are built anew for each case, so no case starts from the position
  // another one left. The window keeps its defaults, as only the numbers are compared.
  for (const StepCase& c : cases) {
    BarList l{c.n, c.h, c.top, c.bar};
    platform::HeadlessMachine hm;
    screen::Toolkit ui{hm.machine()};
    BarWindow w;
    moveBar(ui, l, w, c.move);
    EXPECT_EQ(l.top, c.wantTop) << c.name;
    EXPECT_EQ(l.bar, c.wantBar) << c.name;
  }
}

// Thirteen single steps must add up to 13 entries from any start, whether they move the bar or
// scroll. Near the end they stop on entry 63: from 50 it is just reached, and from 55 the last
// five steps do nothing.
TEST(BarListSteps, PgDnWithH16MovesTheCurrentEntry13PlacesOn) {
  for (int start = 0; start < 64; ++start) {
    BarList l{64, 16, 0, 1};
    while (l.current() < start) stepDown(l);
    ASSERT_EQ(l.current(), start);
    for (int i = 0; i < 13; ++i) stepDown(l);
    EXPECT_EQ(l.current(), std::min(start + 13, 63)) << "from " << start;
  }
}

// The character decides when it is a digit, so the 2 of the top key row (scan code 3) acts like
// keypad Down. A 4 and the Left key give no move, since a list has no sideways movement.
TEST(BarListKeys, DigitsActAsTheKeypadKeys) {
  struct {
    KeyPress k;
    BarMove want;
  } cases[] = {
      {{scan::down, 0}, BarMove::down},     {{scan::down, '2'}, BarMove::down},
      {{3, '2'}, BarMove::down},            {{scan::up, 0}, BarMove::up},
      {{9, '8'}, BarMove::up},              {{scan::pgDn, 0}, BarMove::pageDown},
      {{4, '3'}, BarMove::pageDown},        {{scan::pgUp, 0}, BarMove::pageUp},
      {{10, '9'}, BarMove::pageUp},         {{scan::home, 0}, BarMove::home},
      {{8, '7'}, BarMove::home},            {{scan::end, 0}, BarMove::end},
      {{2, '1'}, BarMove::end},             {{5, '4'}, BarMove::none},
      {{30, 'a'}, BarMove::none},           {{scan::left, 0}, BarMove::none},
  };
  for (const auto& c : cases)
    EXPECT_EQ(barMoveOf(c.k), c.want) << int(c.k.scan) << "/" << int(c.k.ch);
}

// A list of 64 numbered entries on rows 5..20, drawn as the editors draw.
class BarListScreen : public ::testing::Test {
 protected:
  // The row callback reads the list through the fixture each time it runs, so a test can replace
  // the list after this constructor and still get the right rows. An entry number at or past the
  // count is drawn as three blanks, which wipes what the row showed before.
  BarListScreen() {
    w.firstRow = 5;
    w.firstColumn = 3;
    w.lastColumn = 78;
    w.scrollBackground = ui.colours.listRow.bg;
    w.drawRow = [this](int entry, int row, bool bar) {
      screen::ColourPair c = bar ? ui.colours.highlightBar : ui.colours.listRow;
      char text[16];
      std::snprintf(text, sizeof text, "%02d)", entry);
      if (entry < l.count)
        screen::writeAt(ui, text, row, 3, c);
      else
        screen::repeatCharAt(ui, ' ', 3, row, 3, c.fg, c.bg);
    };
  }
  // The order of these members matters: the toolkit is built from the machine, so the machine has
  // to be constructed first.
  platform::HeadlessMachine hm;
  screen::Toolkit ui{hm.machine()};
  BarList l{64, 16, 0, 1};
  BarWindow w;
};

TEST_F(BarListScreen, ScrollingShowsTheNextEntryAndMovesTheBar) {
  drawBarWindow(ui, l, w);
  // The first 14 steps take the bar from row 1 to row 15 and the last one scrolls. The bar then
  // stands on screen row 5 + 15 - 1 = 19, with entry 16 visible below it.
  for (int i = 0; i < 15; ++i) moveBar(ui, l, w, BarMove::down);  // t 1, b 15
  EXPECT_EQ(l.top, 1);
  EXPECT_EQ(l.bar, 15);
  EXPECT_EQ(hm.textAt(5, 3, 3), "01)");
  EXPECT_EQ(hm.textAt(19, 3, 3), "15)");
  EXPECT_EQ(hm.textAt(20, 3, 3), "16)");
  uint8_t bar = screen::attributeOf(ui.colours.highlightBar.fg, ui.colours.highlightBar.bg);
  uint8_t row = screen::attributeOf(ui.colours.listRow.fg, ui.colours.listRow.bg);
  EXPECT_EQ(hm.attrAt(19, 3), bar);
  EXPECT_EQ(hm.attrAt(18, 3), row);
  EXPECT_EQ(hm.attrAt(20, 3), row);
  // Only one row carries the bar.
  int bars = 0;
  for (int r = 5; r <= 20; ++r) bars += hm.attrAt(r, 3) == bar;
  EXPECT_EQ(bars, 1);
}

// End puts the last entry on the last row: top 64 - 16 = 48 and bar 16. Home is given here as the
// digit 7, so the key mapping is covered as well.
TEST_F(BarListScreen, EndShowsTheLastSixteenAndHomeTheFirst) {
  w.jumpsRedrawWindow = true;
  drawBarWindow(ui, l, w);
  moveBar(ui, l, w, barMoveOf({scan::end, 0}));
  EXPECT_EQ(l.top, 48);
  EXPECT_EQ(l.bar, 16);
  EXPECT_EQ(hm.textAt(5, 3, 3), "48)");
  EXPECT_EQ(hm.textAt(20, 3, 3), "63)");
  moveBar(ui, l, w, barMoveOf({8, '7'}));
  EXPECT_EQ(l.current(), 0);
  EXPECT_EQ(hm.textAt(5, 3, 3), "00)");
}

// With the jumps switched off, moveBar reports false and leaves both values alone. The list starts
// in the middle, so a jump made by mistake would show in either one.
TEST_F(BarListScreen, HomeAndEndRefusedWhereTheScreenHasNone) {
  w.homeAndEnd = false;
  l = BarList{20, 10, 5, 4};
  EXPECT_FALSE(moveBar(ui, l, w, BarMove::home));
  EXPECT_FALSE(moveBar(ui, l, w, BarMove::end));
  EXPECT_EQ(l.top, 5);
  EXPECT_EQ(l.bar, 4);
}

// Three entries fill rows 5 to 7, so row 8 is the first that must come out blank.
TEST_F(BarListScreen, ShortListBlanksRowsBelowTheLastEntry) {
  l = BarList{3, 16, 0, 1};
  drawBarWindow(ui, l, w);
  EXPECT_EQ(hm.textAt(7, 3, 3), "02)");
  EXPECT_EQ(hm.textAt(8, 3, 3), "   ");
}

// Centring 15 characters in 80 columns leaves 65, half of which rounds down to 32, so the text
// starts in column 33. Column 1 has a different background, which shows that the colour of the
// text does not spread over the whole line.
TEST(PromptLine, BlanksRow25AndCentresTheText) {
  platform::HeadlessMachine hm;
  screen::Toolkit ui{hm.machine()};
  screen::writeAt(ui, "OLD TEXT", 25, 1, 7, 0);
  showPromptLine(ui, "Use cursor keys");  // 15 characters: from column 33
  EXPECT_EQ(hm.textAt(25, 1, 8), "        ");
  EXPECT_EQ(hm.textAt(25, 33, 15), "Use cursor keys");
  EXPECT_EQ(hm.attrAt(25, 33), screen::attributeOf(15, 4));
  EXPECT_EQ(hm.attrAt(25, 1), screen::attributeOf(15, 1));
  blankPromptLine(ui);
  EXPECT_EQ(hm.textAt(25, 33, 15), std::string(15, ' '));
}

}  // namespace
}  // namespace admin

// The first scroll
// back, the last prompt-line cell and the bar over an empty list.

namespace admin {
namespace {

// From any place in the list, Up reaches entry 0 and Down the last entry,
// each one entry per step while the list allows (scrolling included).
TEST(BarListWalk, UpAndDownReachBothEndsOneEntryAtATime) {
  struct {
    int n, h;
  } sizes[] = {{64, 16}, {59, 10}, {17, 16}, {11, 10}, {16, 16}, {3, 10}};
  for (const auto& s : sizes) {
    // With 17 entries in 16 rows, entry 14 is on row 15, the next step scrolls to top 1, and the
    // one after moves the bar to row 16. On the way back the scroll happens on row 2, before the
    // bar can reach row 1.
    BarList l{s.n, s.h, 0, 1};
    for (int want = 1; want < s.n; ++want) {
      stepDown(l);
      ASSERT_EQ(l.current(), want) << s.n << "/" << s.h;
    }
    // One step more than there are entries must leave the bar on the last one.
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
  // The second callback counts scrolls; the first is left null, so a step has to work without it.
  // The bar stays on row 2 while the entry under it goes from 2 to 1.
  stepUp(l, {nullptr, [&] { ++scrolled; }});
  EXPECT_EQ(l.top, 0);
  EXPECT_EQ(l.bar, 2);
  EXPECT_EQ(scrolled, 1);
}

// The bar value is 1 even for an empty list, so drawing must compare it with the count as well.
// All ten rows are still drawn, none of them highlighted.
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

// Two characters written at column 79 fill the last two cells, so a blanking that stops one column
// short leaves the Y behind. The text "keys" is centred far from both edges and cannot hide a
// leftover there.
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
