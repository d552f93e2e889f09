#pragma once
#include <string_view>

#include "platform/KeyPress.h"
#include "screen/Toolkit.h"

namespace screen {

// The operator grids of the editors and of messaging: 5 columns of 13 cells,
// 15 screen columns apart, in a framed window from column 2 to 79 and from a
// top row t to t + 14. Cell c = 13 * column + row; the last one (64) is ALL.
// An arrow left of the current cell is the cursor.
inline constexpr int gridColumns = 5, gridRows = 13;

struct GridCursor {
  int column = 0, row = 0;
  int cell() const { return gridRows * column + row; }
  bool operator==(const GridCursor&) const = default;
};

// The cursor after one key, by scan code or by the keypad digit: Up and Down
// run through the cells in number order (wrapping from the last cell to the
// first and back), Left and Right move a column with the row kept, Home is
// the first cell, End the last. False, and the cursor kept, for any other key.
bool moveGridCursor(GridCursor& cursor, platform::KeyPress k);

// Screen place of a cell (1-based): the cell's first column; the arrow stands
// one column to its left.
int gridCellRow(int top, int cell);
int gridCellColumn(int cell);

// The framed window with its title centred on the top row.
void drawGridWindow(Toolkit& t, int top, std::string_view title);
// A cell's text, black on light grey when marked, else in the grid colours.
void drawGridCell(Toolkit& t, int top, int cell, std::string_view text, bool marked);
// The arrow left of the cursor's cell, or a blank there in the frame colours.
void drawGridArrow(Toolkit& t, int top, const GridCursor& cursor, bool shown);
// moveGridCursor with the arrow taken from the old cell to the new one.
bool moveGridArrow(Toolkit& t, int top, GridCursor& cursor, platform::KeyPress k);
// A hint on the window's bottom row.
void drawGridHint(Toolkit& t, int top, std::string_view hint);

}  // namespace screen
