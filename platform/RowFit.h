#pragma once
#include "platform/TextScreen.h"

namespace platform {

// How the 25-row page sits on a terminal of fewer rows: one page row left
// out, the rows below it moved up by one. Pure, so that the choice can be
// tested on cells alone.
struct RowFit {
  int leftOut = -1;  // the page row not shown; -1 when every row is shown

  // The terminal row of a page row; -1 for the row left out.
  int terminalRow(int pageRow) const {
    if (leftOut < 0 || pageRow < leftOut) return pageRow;
    return pageRow == leftOut ? -1 : pageRow - 1;
  }
  // The page row shown on a terminal row (0-based both).
  int pageRow(int terminalRow) const {
    return leftOut < 0 || terminalRow < leftOut ? terminalRow : terminalRow + 1;
  }
};

// True when a cell's character is text (letters, digits, punctuation, field
// fillers): anything other than a blank, a line, block or shade character.
bool isTextCharacter(uint8_t ch);

// The fit of `page` on `terminalRows` rows (only 24 leaves a row out; 25
// and more show all, fewer cannot show the page). The row left out holds no
// text and no empty field (its blanks are all of one attribute) and is not
// the visible cursor's row; it repeats the row above it in every cell, or
// else it is a blank row inside a frame (side lines, shades). Among several,
// `previous` (the last frame's choice) is kept, else the plainest row
// (fewest attribute changes), then the one farthest from the cursor. With no
// such row the top or the bottom row is left out: the one farther from the
// cursor (the bottom one when the cursor is hidden), unless it holds text
// and the other, not the cursor's, holds none.
RowFit fitRows(const TextScreen& page, int terminalRows, int previous = -1);

}  // namespace platform
