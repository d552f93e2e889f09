/*
 * Exercises the drawing calls against the fixture's machine and reads back the characters,
 * attributes and cursor they leave. Most tests first lay down a known background, by fillPattern
 * or clearScreen, so that a stray write shows up as well as a missing one. The machine's readers
 * count rows and columns from 1, while the page's own cursor and put calls count from 0.
 */
#include "screen/Draw.h"

#include <gtest/gtest.h>

#include "screen/tests/ToolkitFixture.h"

namespace screen {
namespace {

using DrawTest = ToolkitTest;

std::string repeated(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

TEST_F(DrawTest, CentringColumnIsFortyInTheShellAndFortyOneInTheInstaller) {
  struct Case {
    const char* name;
    int centreColumn;
    std::string_view text;
    int startColumn;
  };
  // The start is the centre column less half the length, rounded down: 40 - 9 / 2 = 36, 40 - 10 /
  // 2 = 35, and a single character stays on 40.
  const Case cases[] = {
      {"shell, 9 characters", 40, "ABCDEFGHI", 36},
      {"installer, 9 characters", 41, "ABCDEFGHI", 37},
      {"shell, 10 characters", 40, "ABCDEFGHIJ", 35},
      {"shell, 1 character", 40, "X", 40},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    clearScreen(t, 0);
    t.centreColumn = k.centreColumn;
    writeCentred(t, k.text, 1, 15, 1);
    EXPECT_EQ(m.textAt(1, k.startColumn, static_cast<int>(k.text.size())), k.text);
    EXPECT_EQ(m.charAt(1, k.startColumn - 1), ' ');
    EXPECT_EQ(m.charAt(1, k.startColumn + static_cast<int>(k.text.size())), ' ');
  }
}

TEST_F(DrawTest, CentringAnEmptyTextWritesNothing) {
  fillPattern();
  const std::string before = m.dump();
  for (bool direct : {true, false}) {
    t.directVideo = direct;
    writeCentred(t, "", 12, 15, 4);
    writeCentred(t, std::string_view("\0abc", 4), 12, 15, 4);  // a field that is empty
  }
  EXPECT_EQ(m.dump(), before);
  EXPECT_EQ(m.attrAt(12, 40), 0x2A);
}

TEST_F(DrawTest, WriteAtPathsAndTheCursor) {
  page().setCursor(5, 6);
  page().setCursorShape(0, 13);
  writeAt(t, "AB\nC", 3, 10, 14, 1);
  // The direct path writes every character, a newline too, and leaves the cursor alone.
  EXPECT_EQ(m.charAt(3, 12), '\n');
  // An attribute holds the background in the high four bits and the foreground in the low four, so
  // 14 on 1 is 0x1E.
  EXPECT_EQ(m.attrAt(3, 10), 0x1E);
  EXPECT_EQ(page().cursorRow(), 5);
  EXPECT_EQ(page().cursorColumn(), 6);
  EXPECT_TRUE(page().cursorVisible());

  fillPattern();
  t.directVideo = false;
  writeAt(t, "AB\nC", 3, 10, 14, 1);
  EXPECT_EQ(m.textAt(3, 10, 2), "AB");
  // The pattern's letter is worked out from the zero-based position: row 3, column 12 gives 2 + 11
  // = 13, the letter n.
  EXPECT_EQ(m.charAt(3, 12), 'a' + (2 + 11) % 26);  // the newline's cell keeps what it showed
  EXPECT_EQ(m.attrAt(3, 12), 0x2A);
  EXPECT_EQ(m.charAt(3, 13), 'C');
  EXPECT_EQ(m.attrAt(3, 13), 0x1E);
  EXPECT_FALSE(page().cursorVisible());
}

TEST_F(DrawTest, DirectWriteAddressesThePageAsVideoMemory) {
  for (int mode : {3, 7}) {
    SCOPED_TRACE(mode);
    page().setMode(mode);
    directWrite(t, "XYZ", 1, 79, 0x70);  // runs on into the next row
    EXPECT_EQ(m.textAt(1, 79, 2), "XY");
    EXPECT_EQ(m.charAt(2, 1), 'Z');
    // 256 + 5 is 261, whose low eight bits are 5.
    directWrite(t, "R", 256 + 5, 1, 0x07);  // the row is taken as 8 bits
    EXPECT_EQ(m.charAt(5, 1), 'R');
    // Only E fits, in the last cell; N and D are dropped.
    directWrite(t, "END", 25, 80, 0x07);  // past the last cell nothing is stored
    EXPECT_EQ(m.charAt(25, 80), 'E');
    EXPECT_EQ(page().cursorRow(), 0);
  }
}

TEST_F(DrawTest, AlertEntriesBlinkInBothColourSets) {
  for (bool colour : {true, false}) {
    const ColourScheme c = shellColours(colour);
    // A background of 8 or more sets bit 7, the blink bit: 15 gives 0xF0. The message box's
    // backgrounds stay below 8.
    EXPECT_EQ(attributeOf(c.alert.fg, c.alert.bg) & 0x80, 0x80) << colour;
    EXPECT_EQ(attributeOf(c.selectionArrow.fg, c.selectionArrow.bg) & 0x80, 0x80) << colour;
    EXPECT_EQ(attributeOf(c.messageBox.fg, c.messageBox.bg) & 0x80, 0) << colour;
  }
  EXPECT_EQ(attributeOf(15, 12), 0xCF);
  EXPECT_EQ(attributeOf(0, 15), 0xF0);
  EXPECT_EQ(attributeOf(0x8F, 1), 0x1F);  // the foreground never reaches the blink bit
}

TEST_F(DrawTest, FramesAreSingleLineOrDoubleLineForTheInstaller) {
  struct Case {
    bool doubleFrames;
    const char* top;
    const char* side;
    const char* bottom;
  };
  const Case cases[] = {
      {false, "┌───┐", "│ab │", "└───┘"},
      {true, "╔═══╗", "║ab ║", "╚═══╝"},
  };
  for (const Case& k : cases) {
    clearScreen(t, 0);
    t.doubleFrames = k.doubleFrames;
    // The text is written first so that a frame call that blanked its interior would fail the side
    // check.
    writeAt(t, "ab ", 6, 11, 7, 0);
    drawFrame(t, {5, 10, 7, 14}, 13, 0);
    EXPECT_EQ(m.textAt(5, 10, 5), k.top);
    EXPECT_EQ(m.textAt(6, 10, 5), k.side);  // the interior is not touched
    EXPECT_EQ(m.textAt(7, 10, 5), k.bottom);
    EXPECT_EQ(m.attrAt(5, 14), 0x0D);
  }
}

TEST_F(DrawTest, PanelBlanksItsInteriorAndNothingBeyondItsColumns) {
  fillPattern();
  drawPanel(t, {3, 2, 6, 79}, 15, 4);
  for (int r = 4; r <= 5; ++r) {
    // The frame occupies columns 2 and 79, which leaves columns 3 to 78, 76 cells, for the
    // interior.
    EXPECT_EQ(m.textAt(r, 3, 76), std::string(76, ' '));
    EXPECT_EQ(m.attrAt(r, 3), 0x4F);
    EXPECT_EQ(m.attrAt(r, 1), 0x2A);
    EXPECT_EQ(m.attrAt(r, 80), 0x2A);
  }
  EXPECT_EQ(m.charAt(3, 2), 218);
  EXPECT_EQ(m.charAt(6, 79), 217);
}

TEST_F(DrawTest, ShadowPanelCoversExactlyItsPanelAndShadowCells) {
  fillPattern();
  drawShadowPanel(t, {11, 30, 13, 50}, 15, 4, 0, 0);
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      const bool panel = r >= 11 && r <= 13 && c >= 30 && c <= 50;
      // The shadow lies two columns to the right and one row below, and starts one row down and
      // two columns in, as if the panel had been shifted. For columns 30 to 50 it covers 51 and 52
      // beside the panel and 32 to 52 under it.
      const bool shadow =
          (r >= 12 && r <= 13 && (c == 51 || c == 52)) || (r == 14 && c >= 32 && c <= 52);
      SCOPED_TRACE(testing::Message() << "row " << r << " column " << c);
      if (shadow) {
        EXPECT_EQ(m.charAt(r, c), 176);
        EXPECT_EQ(m.attrAt(r, c), 0x00);
      } else if (panel) {
        EXPECT_EQ(m.attrAt(r, c), 0x4F);
      } else {
        // ASSERT ends the test at the first stray cell, rather than reporting up to two thousand
        // of them.
        ASSERT_EQ(m.attrAt(r, c), 0x2A);
      }
    }
  }
  EXPECT_EQ(m.textAt(11, 30, 21), "┌" + repeated("─", 19) + "┐");
  EXPECT_EQ(m.textAt(12, 31, 19), std::string(19, ' '));
  EXPECT_EQ(m.charAt(12, 30), 179);
  EXPECT_EQ(m.charAt(12, 50), 179);
  EXPECT_EQ(m.charAt(13, 30), 192);
}

TEST_F(DrawTest, ClearAndScrollFillWithTheirAttributes) {
  fillPattern();
  clearScreen(t, 1);
  EXPECT_EQ(m.row(1), std::string(80, ' '));
  EXPECT_EQ(m.attrAt(25, 80), 0x17);

  // put counts from 0, so column 5 here is column 6 in the checks, and screen row r holds the r-th
  // letter: row 3 has C, row 4 has D.
  for (int r = 0; r < 25; ++r) page().put(r, 5, static_cast<uint8_t>('A' + r), 0x07);
  scrollArea(t, false, 1, {3, 1, 11, 80}, 4);
  EXPECT_EQ(m.charAt(3, 6), 'D');
  EXPECT_EQ(m.charAt(11, 6), ' ');
  EXPECT_EQ(m.attrAt(11, 6), 0x4F);
  // This works on the result of the scroll before it: the D now in row 3 moves down two rows to
  // row 5, and the freed rows take the new background. Row 12 lies outside the area and keeps its
  // L.
  scrollArea(t, true, 2, {3, 1, 11, 80}, 2);
  EXPECT_EQ(m.charAt(5, 6), 'D');
  EXPECT_EQ(m.attrAt(3, 6), 0x2F);
  EXPECT_EQ(m.charAt(12, 6), 'L');
}

TEST_F(DrawTest, CursorShapeAndCharacterRuns) {
  showCursor(t, true);
  uint8_t start = 0, end = 0;
  readCursorShape(t, start, end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 13);
  showCursor(t, false);
  readCursorShape(t, start, end);
  // Bit 5 of the start line, 0x20, is what hides a text cursor.
  EXPECT_EQ(start, 0x20);
  EXPECT_EQ(end, 0);
  setCursorShape(t, 6, 7);
  EXPECT_TRUE(page().cursorVisible());

  placeCursor(t, 4, 8, true);
  putCharAttr(t, '*', 3, 12, 0);
  EXPECT_EQ(m.textAt(4, 8, 4), "*** ");
  // Column 8 as placed is column 7 as the page counts it.
  EXPECT_EQ(page().cursorColumn(), 7);   // the cursor does not move
  repeatCharAt(t, '=', 2, 4, 80, 7, 0);  // a run off the row's end goes on to the next row
  EXPECT_EQ(m.charAt(5, 1), '=');
  EXPECT_FALSE(page().cursorVisible());
  echoCharAt(t, 'k', 9, 9, 15, 5);
  EXPECT_EQ(m.attrAt(9, 9), 0x5F);
  EXPECT_TRUE(page().cursorVisible());
  EXPECT_EQ(page().cursorRow(), 8);
}

TEST_F(DrawTest, SavedRectangleIsOneBased) {
  fillPattern();
  // The saved rectangle holds zero-based edges, one less than those passed in: column 18 becomes
  // 17 and row 14 becomes 13.
  const auto saved = saveRect(t, {11, 18, 14, 62});
  EXPECT_EQ(saved.left, 17);
  EXPECT_EQ(saved.bottom, 13);
  clearScreen(t, 0);
  restoreRect(t, saved);
  EXPECT_EQ(m.attrAt(11, 18), 0x2A);
  EXPECT_EQ(m.attrAt(14, 62), 0x2A);
  // The cells just outside keep the cleared 0x07, so the restore did not spill over its edges.
  EXPECT_EQ(m.attrAt(10, 18), 0x07);
  EXPECT_EQ(m.attrAt(11, 63), 0x07);
}

}  // namespace
}  // namespace screen
