// The choice of the page row left out on a terminal of 24 rows.
#include "platform/RowFit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

// Builds 25-row text pages by hand and checks which row fitRows drops when the terminal has only
// 24. Each table case starts from the same framed, blank page, lets a small builder overwrite rows
// and place the cursor, then compares leftOut with the expected row. The remaining tests check the
// mapping between page rows and terminal rows, and the character test that separates text from
// blanks and line drawing.
constexpr uint8_t frameAttr = 0x1B, insideAttr = 0x17, fieldAttr = 0x70;

// A page framed in single lines, blank inside, the cursor hidden.
TextScreen framedPage() {
  // Rows 1 to 23 come out identical, so on an untouched page every row from 2 to 23 repeats the
  // one above.
  TextScreen page;
  for (int r = 0; r < TextScreen::rows; ++r)
    for (int c = 0; c < TextScreen::columns; ++c) page.put(r, c, ' ', insideAttr);
  for (int c = 1; c < 79; ++c) {
    page.put(0, c, 196, frameAttr);
    page.put(24, c, 196, frameAttr);
  }
  for (int r = 1; r < 24; ++r) {
    page.put(r, 0, 179, frameAttr);
    page.put(r, 79, 179, frameAttr);
  }
  page.put(0, 0, 218, frameAttr);
  page.put(0, 79, 191, frameAttr);
  page.put(24, 0, 192, frameAttr);
  page.put(24, 79, 217, frameAttr);
  // A case that never calls cursorAt therefore has no cursor row to protect or keep away from.
  page.setCursorShape(0x20, 0);
  return page;
}

// Nothing is clipped, so column plus length must stay within the 80 columns. On row 0 or 24 the
// text overwrites the frame line but leaves its corners.
void text(TextScreen& page, int row, const std::string& s, int column = 2) {
  for (size_t i = 0; i < s.size(); ++i)
    page.put(row, column + static_cast<int>(i), static_cast<uint8_t>(s[i]), insideAttr);
}

// Columns 0 and 79 are left alone, so the row keeps its frame sides.
void blankRow(TextScreen& page, int row) {
  for (int c = 1; c < 79; ++c) page.put(row, c, ' ', insideAttr);
}

// The cells are blanks too; only the attribute tells an empty field from empty space.
void field(TextScreen& page, int row, int column, int width) {
  for (int i = 0; i < width; ++i) page.put(row, column + i, ' ', fieldAttr);
}

// The shape must be set as well, because framedPage leaves the cursor hidden.
void cursorAt(TextScreen& page, int row) {
  page.setCursorShape(6, 7);
  page.setCursor(row, 10);
}

// Every row from `from` to `to` holds a line of text.
void textRows(TextScreen& page, int from, int to) {
  // The row number makes each line different, so no text row counts as a repeat of the one above.
  for (int r = from; r <= to; ++r) text(page, r, "Line " + std::to_string(r));
}

TEST(RowFit, EnoughRowsShowEverythingAndFewerThan24CannotFit) {
  const TextScreen page = framedPage();
  // Leaving out one row of 25 gives 24, so with 23 or 0 rows no single choice helps and the answer
  // is -1, as when all fits.
  for (int rows : {25, 26, 60, 23, 0}) EXPECT_EQ(fitRows(page, rows).leftOut, -1) << rows;
}

TEST(RowFit, ChoosesASpareRowOf24) {
  struct Case {
    const char* name;
    void (*build)(TextScreen&);
    // The row left out of the frame before, or -1 for none.
    int previous;
    int leftOut;
  };
  const Case cases[] = {
      {"the first blank row that repeats the one above, the cursor hidden",
       [](TextScreen& p) { textRows(p, 1, 10); }, -1, 12},
      {"the repeated blank row farthest from the cursor",
       [](TextScreen& p) {
         // Row 11 is the first blank one, so rows 12 to 23 are repeats; from cursor row 4, row 23
         // is farthest.
         textRows(p, 1, 10);
         cursorAt(p, 4);
       },
       -1, 23},
      {"never the cursor's row, though it repeats the one above",
       [](TextScreen& p) {
         textRows(p, 1, 21);
         textRows(p, 23, 23);
         cursorAt(p, 22);  // row 22 is the only blank one
       },
       -1, 0},
      {"never a repeated row that holds text or field fillers",
       [](TextScreen& p) {
         for (int r = 1; r < 24; ++r) text(p, r, "  ) .........................");
         blankRow(p, 12);
       },
       -1, 12},
      {"a plain frame row before a repeated empty field",
       [](TextScreen& p) {
         // Rows 21 and 22 repeat row 20 but hold field cells; row 23 is blank between the frame
         // sides and is taken instead.
         textRows(p, 1, 19);
         field(p, 20, 10, 30);
         field(p, 21, 10, 30);
         field(p, 22, 10, 30);
       },
       -1, 23},
      {"the last frame's row while it is still spare", [](TextScreen& p) { textRows(p, 1, 10); },
       17, 17},
      {"a new row once the last frame's holds text",
       [](TextScreen& p) {
         // Row 17 would have been kept over row 12 had it stayed blank.
         textRows(p, 1, 10);
         text(p, 17, "typed");
       },
       17, 12},
      {"a blank row inside the frame when no row repeats the one above",
       [](TextScreen& p) {
         textRows(p, 1, 23);
         blankRow(p, 9);
       },
       -1, 9},
      {"not a blank row whose blanks are an empty field",
       [](TextScreen& p) {
         textRows(p, 1, 23);
         blankRow(p, 9);
         field(p, 9, 20, 10);
         blankRow(p, 14);
       },
       -1, 14},
      {"a full page, the cursor low: the top row, away from it",
       [](TextScreen& p) {
         textRows(p, 1, 23);
         cursorAt(p, 20);
       },
       -1, 0},
      {"a full page, the cursor high: the bottom frame row",
       [](TextScreen& p) {
         textRows(p, 1, 23);
         cursorAt(p, 3);
       },
       -1, 24},
      {"a full page with text on the bottom row: the top frame row",
       [](TextScreen& p) {
         // Row 24 now holds text, so row 0 goes even though it is nearer the cursor.
         textRows(p, 1, 24);
         cursorAt(p, 3);
       },
       -1, 0},
      {"text on both edges: the one away from the cursor",
       [](TextScreen& p) {
         textRows(p, 0, 24);
         cursorAt(p, 3);
       },
       -1, 24},
      {"a full page, the cursor hidden: the bottom row", [](TextScreen& p) { textRows(p, 1, 23); },
       -1, 24},
      {"a cursor placed off the page counts as hidden",
       [](TextScreen& p) {
         textRows(p, 1, 10);
         cursorAt(p, 4);
         // Rows end at 24. Were the cursor still counted at row 4, the answer would be 23 and not
         // 12.
         p.setCursor(25, 0);
       },
       -1, 12},
  };
  for (const Case& c : cases) {
    TextScreen page = framedPage();
    c.build(page);
    EXPECT_EQ(fitRows(page, 24, c.previous).leftOut, c.leftOut) << c.name;
  }
}

TEST(RowFit, RowsBelowTheOneLeftOutMoveUp) {
  const RowFit fit{7};
  EXPECT_EQ(fit.terminalRow(0), 0);
  EXPECT_EQ(fit.terminalRow(6), 6);
  EXPECT_EQ(fit.terminalRow(7), -1);
  EXPECT_EQ(fit.terminalRow(8), 7);
  EXPECT_EQ(fit.terminalRow(24), 23);
  // The round trip must skip the gap: terminal row 7 shows page row 8, which maps back to 7.
  for (int t = 0; t < 24; ++t) EXPECT_EQ(fit.terminalRow(fit.pageRow(t)), t) << t;
  // A default RowFit leaves nothing out, so both mappings are the identity over all 25 rows.
  const RowFit none;
  for (int r = 0; r < 25; ++r) {
    EXPECT_EQ(none.terminalRow(r), r);
    EXPECT_EQ(none.pageRow(r), r);
  }
}

TEST(RowFit, TextCharactersAreAllButBlanksLinesBlocksAndShades) {
  for (int ch : {32, 0, 255, 176, 178, 179, 196, 205, 219, 223})
    EXPECT_FALSE(isTextCharacter(static_cast<uint8_t>(ch))) << ch;
  // Codes 1 and 16 count as text despite being below the space, and 224 does although 223 just
  // under it is a block.
  for (int ch :
       {int{'A'}, int{'z'}, int{'0'}, int{'.'}, int{'_'}, int{')'}, 128, 165, 224, 254, 1, 16})
    EXPECT_TRUE(isTextCharacter(static_cast<uint8_t>(ch))) << ch;
}

}  // namespace
}  // namespace platform
