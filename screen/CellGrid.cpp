/*
 * Turns keys into moves on a grid of numbered cells and draws the grid's window, cell texts and
 * arrow. A key is looked up as a GridMove, which changes the cursor; moveGridArrow then redraws
 * the arrow at the old and new cells. No state is kept here: the caller holds the cursor and must
 * pass the same top row to each call, or texts and arrow no longer line up.
 */
#include "screen/CellGrid.h"

#include "screen/Draw.h"
#include "screen/Keyboard.h"

namespace screen {

namespace {

constexpr uint8_t arrowChar = 26;
constexpr ColourPair markedColours{0, 7};  // black on light grey

enum class GridMove { none, up, down, left, right, home, end };

// The cursor keys and the digits the keypad gives for them with NumLock on.
constexpr MoveKey<GridMove> gridKeys[] = {
    {platform::scan::up, '8', GridMove::up},     {platform::scan::down, '2', GridMove::down},
    {platform::scan::left, '4', GridMove::left}, {platform::scan::right, '6', GridMove::right},
    {platform::scan::home, '7', GridMove::home}, {platform::scan::end, '1', GridMove::end},
};

int nextColumn(int column) {
  return column == gridColumns - 1 ? 0 : column + 1;
}
int previousColumn(int column) {
  return column == 0 ? gridColumns - 1 : column - 1;
}

}  // namespace

bool moveGridCursor(GridCursor& c, platform::KeyPress k) {
  switch (moveOfKey(gridKeys, k, GridMove::none)) {
    case GridMove::none:
      return false;
    case GridMove::up:
      // Leaving the top enters the previous column at its bottom: from cell 13 (column 1, row 0)
      // Up gives column 0, row 12, which is cell 12; from cell 0 it gives 64.
      if (--c.row < 0) {
        c.row = gridRows - 1;
        c.column = previousColumn(c.column);
      }
      break;
    case GridMove::down:
      if (++c.row >= gridRows) {
        c.row = 0;
        c.column = nextColumn(c.column);
      }
      break;
    case GridMove::left:
      c.column = previousColumn(c.column);
      break;
    case GridMove::right:
      c.column = nextColumn(c.column);
      break;
    case GridMove::home:
      c = {0, 0};
      break;
    case GridMove::end:
      c = {gridColumns - 1, gridRows - 1};
      break;
  }
  return true;
}

int gridCellRow(int top, int cell) {
  return top + 1 + cell % gridRows;
}
// Cell 30 lies in grid column 30 / 13 = 2, so its text starts at screen column 4 + 15 * 2 = 34.
int gridCellColumn(int cell) {
  return 4 + 15 * (cell / gridRows);
}

void drawGridWindow(Toolkit& t, int top, std::string_view title) {
  drawPanel(t, {top, 2, top + 14, 79}, t.colours.windowFrame.fg, t.colours.windowFrame.bg);
  writeCentred(t, title, top, t.colours.screenTitle);
}

void drawGridCell(Toolkit& t, int top, int cell, std::string_view text, bool marked) {
  writeAt(t, text, gridCellRow(top, cell), gridCellColumn(cell),
          marked ? markedColours : t.colours.operatorGrid);
}

void drawGridArrow(Toolkit& t, int top, const GridCursor& c, bool shown) {
  const ColourPair colours = shown ? t.colours.selectionArrow : t.colours.windowFrame;
  repeatCharAt(t, shown ? arrowChar : ' ', 1, gridCellRow(top, c.cell()),
               gridCellColumn(c.cell()) - 1, colours.fg, colours.bg);
}

bool moveGridArrow(Toolkit& t, int top, GridCursor& cursor, platform::KeyPress k) {
  // The move is tried on a copy because the old cell is still needed to blank its arrow; an
  // unknown key draws nothing.
  GridCursor moved = cursor;
  if (!moveGridCursor(moved, k)) return false;
  drawGridArrow(t, top, cursor, false);
  cursor = moved;
  drawGridArrow(t, top, cursor, true);
  return true;
}

void drawGridHint(Toolkit& t, int top, std::string_view hint) {
  writeAt(t, hint, top + 14, 4, t.colours.messageBox);
}

}  // namespace screen
