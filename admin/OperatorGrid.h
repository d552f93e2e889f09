#pragma once
#include <string>
#include <string_view>

#include "platform/KeyPress.h"
#include "screen/CellGrid.h"
#include "shell/Shell.h"

namespace admin {

// The operator grid: all 64 operators in 5 columns of 13 cells, in number
// order, with the ALL cell after operator 63, in a framed window from column 2
// to 79 and from a top row a to a + 14. An arrow left of the current cell
// marks the cursor; Space or Enter marks and unmarks.

using screen::gridColumns;
using screen::gridRows;
inline constexpr int allCell = 64;  // the cell after operator 63

// The cursor: grid column (0..4) and grid row (0..12). Up and Down run
// through the cells in number order (wrapping from the ALL cell to 00), Left
// and Right move a column with the row kept, Home is 00, End the ALL cell.
using screen::GridCursor;
using screen::moveGridCursor;

// "%02d)%-11.11s": the operator's number and shown name (before the at sign),
// 14 characters; "64) ALL       " for the ALL cell.
std::string gridCellText(const shell::OperatorTable& operators, int cell);

// Whether the first 64 positions of the mask are all "X".
inline bool allMarked(std::string_view mask) {
  return shell::maskMarksAll(mask);
}
// Whether operator n's position in the mask is "X".
inline bool isMarked(std::string_view mask, int n) {
  return shell::maskMarks(mask, n);
}

// Draws the window, its title, the 64 operators (marked where the mask has
// "X") and the ALL cell (marked when all 64 are).
void drawOperatorGrid(shell::Shell& s, int top, std::string_view mask);
// Runs the cursor on the grid already drawn until Esc, changing the mask in
// place: Space or Enter flips an operator or sets all or none on the ALL cell;
// L loads an operator group; S saves the mask as a group (key operator only).
void selectOperators(shell::Shell& s, int top, std::string& mask);

}  // namespace admin
