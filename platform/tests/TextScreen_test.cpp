/*
 * Checks a page of 25 rows by 80 columns held in memory: writing, scrolling, saving and restoring
 * windows, the cursor and the mode. The tests that move cells first give each row its own letter,
 * so a letter found afterwards tells which row it came from. Coordinates start at 0 and windows
 * include both their edges. The generation counter ties the tests together: it must move on a real
 * change and stay put otherwise.
 */
#include "platform/TextScreen.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

// Fills row r with the letter 'A' + r so scrolls show where each row went.
void letterRows(TextScreen& s) {
  for (int r = 0; r < TextScreen::rows; ++r)
    for (int c = 0; c < TextScreen::columns; ++c) s.put(r, c, static_cast<uint8_t>('A' + r), 0x07);
}

// Both ends are included: rows 2 to 6 of a freshly lettered page give "CDEFG".
std::string column(const TextScreen& s, int c, int top, int bottom) {
  std::string out;
  for (int r = top; r <= bottom; ++r) out.push_back(static_cast<char>(s.cell(r, c).ch));
  return out;
}

TEST(TextScreen, WritesOffThePageAreDroppedAndReadAsBlanks) {
  TextScreen s;
  const uint64_t before = s.generation();
  // One step beyond each of the four edges, then far outside. A write there must not even count as
  // a change.
  for (auto [r, c] : {std::pair{-1, 0}, {0, -1}, {25, 0}, {0, 80}, {1000, 1000}}) {
    s.put(r, c, 'X', 0x4F);
    EXPECT_EQ(s.cell(r, c), (TextScreen::Cell{' ', 0x07}));
  }
  EXPECT_EQ(s.generation(), before);
  std::string blankPage;
  for (int r = 0; r < TextScreen::rows; ++r) blankPage += std::string(80, ' ') + "\n";
  EXPECT_EQ(s.text(), blankPage);
  EXPECT_EQ(s.rowText(25), "");
}

TEST(TextScreen, ScrollsMoveRowsAndBringInBlankLines) {
  struct Case {
    const char* name;
    bool down;
    int lines;
    std::string expected;  // column 5 of rows 2..6 after scrolling that window
    uint8_t blankAttr;     // attribute of an incoming blank at row 2 or 6
  };
  // The window starts as C, D, E, F, G. Up by one drops the C and adds a blank below; down by one
  // drops the G and adds a blank above. Zero lines clear the whole window.
  const Case cases[] = {
      {"up one", false, 1, "DEFG ", 0x1F},
      {"up two", false, 2, "EFG  ", 0x1F},
      {"down one", true, 1, " CDEF", 0x1F},
      {"zero blanks the window", false, 0, "     ", 0x1F},
      {"more lines than the window blanks it", true, 9, "     ", 0x1F},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TextScreen s;
    letterRows(s);
    if (k.down)
      s.scrollDown(k.lines, 2, 3, 6, 10, 0x1F);
    else
      s.scrollUp(k.lines, 2, 3, 6, 10, 0x1F);
    EXPECT_EQ(column(s, 5, 2, 6), k.expected);
    // The window covers columns 3 to 10, so columns 2 and 11 are its nearest neighbours and must
    // keep their letters.
    EXPECT_EQ(column(s, 2, 2, 6), "CDEFG");   // left of the window
    EXPECT_EQ(column(s, 11, 2, 6), "CDEFG");  // right of the window
    EXPECT_EQ(s.cell(1, 5).ch, 'B');          // above
    EXPECT_EQ(s.cell(7, 5).ch, 'H');          // below
    // Blanks enter at the top when scrolling down and at the bottom when scrolling up. They carry
    // the attribute passed to the scroll, not the 0x07 of the old text.
    const int blankRow = k.down ? 2 : 6;
    EXPECT_EQ(s.cell(blankRow, 5).attr, k.blankAttr);
  }
}

TEST(TextScreen, ScrollOfAWindowReachingOffThePageStaysOnIt) {
  TextScreen s;
  letterRows(s);
  // The window is cut to rows 20 to 24 and columns 70 to 79. Row 20 takes the V of row 21, row 24
  // turns blank, and column 69 just outside keeps its U.
  s.scrollUp(1, 20, 70, 40, 120, 0x07);
  EXPECT_EQ(s.cell(20, 79).ch, 'V');
  EXPECT_EQ(s.cell(24, 79).ch, ' ');
  EXPECT_EQ(s.cell(20, 69).ch, 'U');
}

TEST(TextScreen, SaveAndRestoreGiveBackCellsAndAttributes) {
  TextScreen s;
  letterRows(s);
  s.put(11, 20, 'Z', 0x4E);
  const TextScreen::Saved saved = s.save(10, 17, 13, 61);
  for (int r = 10; r <= 13; ++r)
    for (int c = 17; c <= 61; ++c) s.put(r, c, '#', 0x70);
  s.restore(saved);
  EXPECT_EQ(s.cell(11, 20), (TextScreen::Cell{'Z', 0x4E}));
  // Rows 9 and 14 lie outside the saved window and were never overwritten; the four between them
  // come from the save.
  EXPECT_EQ(column(s, 17, 9, 14), "JKLMNO");
  EXPECT_EQ(column(s, 61, 10, 13), "KLMN");
}

TEST(TextScreen, SaveClipsToThePageAndADamagedSaveIsRefused) {
  TextScreen s;
  letterRows(s);
  TextScreen::Saved saved = s.save(23, 78, 30, 90);
  EXPECT_EQ(saved.top, 23);
  EXPECT_EQ(saved.bottom, 24);
  EXPECT_EQ(saved.right, 79);
  // Rows 23 and 24 by columns 78 and 79 remain after clipping, which makes 2 times 2 cells.
  EXPECT_EQ(saved.cells.size(), 4u);

  saved.cells.pop_back();  // no longer matches its bounds
  s.put(23, 78, '!', 0x07);
  s.restore(saved);
  // The mark written after the save is still there, so the restore wrote nothing at this cell.
  EXPECT_EQ(s.cell(23, 78).ch, '!');
  s.restore(TextScreen::Saved{});  // empty: nothing to do
}

TEST(TextScreen, CursorShapeBitTwentySwitchesItOff) {
  TextScreen s;
  s.setCursorShape(0, 13);
  EXPECT_TRUE(s.cursorVisible());
  s.setCursorShape(0x20, 0);
  EXPECT_FALSE(s.cursorVisible());
}

TEST(TextScreen, ModeSetClearsThePageAndHomesTheCursor) {
  TextScreen s;
  s.put(3, 3, 'X', 0x1E);
  s.setCursor(10, 10);
  // Switches the cursor off beforehand, so that its being visible later shows that the mode set
  // did it.
  s.setCursorShape(0x20, 0);
  s.setMode(7);
  EXPECT_EQ(s.mode(), 7);
  EXPECT_EQ(s.cell(3, 3), (TextScreen::Cell{' ', 0x07}));
  EXPECT_EQ(s.cursorRow(), 0);
  EXPECT_EQ(s.cursorColumn(), 0);
  EXPECT_TRUE(s.cursorVisible());
}

TEST(TextScreen, GenerationMovesOnlyWhenSomethingChanges) {
  TextScreen s;
  uint64_t g = s.generation();
  s.put(0, 0, ' ', 0x07);  // same as before
  EXPECT_EQ(s.generation(), g);
  s.put(0, 0, 'a', 0x07);
  EXPECT_GT(s.generation(), g);
  g = s.generation();
  // Setting a value to what it already is must not look like a change.
  s.setCursor(s.cursorRow(), s.cursorColumn());
  s.setBorder(s.border());
  EXPECT_EQ(s.generation(), g);
  s.setCursor(4, 4);
  EXPECT_GT(s.generation(), g);
  g = s.generation();
  s.setBorder(3);
  EXPECT_GT(s.generation(), g);
}

}  // namespace
}  // namespace platform
