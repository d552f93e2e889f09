/*
 * Holds the text page as one row-by-row array of cells, with cursor, mode and border beside it.
 * Rectangles pass through clipped() before scrolling or saving, while restore() checks cell by
 * cell. Changes raise the generation counter; put() and the cursor and border setters leave it
 * alone when the value is already there, but scrolling, restore() and setMode() raise it without
 * comparing.
 */
#include "platform/TextScreen.h"

#include <algorithm>

namespace platform {

namespace {

// Static, because cell() returns a reference and needs something lasting to refer to for positions
// off the page.
constexpr TextScreen::Cell blankCell{};

bool onPage(int row, int column) {
  return row >= 0 && row < TextScreen::rows && column >= 0 && column < TextScreen::columns;
}

// A rectangle cut to the page; empty when nothing of it lies on the page.
struct Box {
  int top, left, bottom, right;
  bool empty() const { return top > bottom || left > right; }
};

// Bounds are cut separately: rows -3 to 4 become 0 to 4, while rows 30 to 40 become 30 to 24,
// which empty() recognises.
Box clipped(int top, int left, int bottom, int right) {
  return Box{std::max(top, 0), std::max(left, 0), std::min(bottom, TextScreen::rows - 1),
             std::min(right, TextScreen::columns - 1)};
}

}  // namespace

TextScreen::TextScreen() = default;

const TextScreen::Cell& TextScreen::cell(int row, int column) const {
  if (!onPage(row, column)) return blankCell;
  // Row 2, column 5 is index 2 * 80 + 5 = 165.
  return cells_[row * columns + column];
}

void TextScreen::put(int row, int column, uint8_t ch, uint8_t attr) {
  if (!onPage(row, column)) return;
  Cell& c = cells_[row * columns + column];
  if (c.ch == ch && c.attr == attr) return;
  c = Cell{ch, attr};
  ++generation_;
}

void TextScreen::scrollUp(int lines, int top, int left, int bottom, int right, uint8_t fillAttr) {
  const Box b = clipped(top, left, bottom, right);
  if (b.empty() || lines < 0) return;
  // Counted after clipping, so only rows on the page decide when a scroll blanks the whole window.
  const int height = b.bottom - b.top + 1;
  // As the BIOS does, a count of 0 or one that reaches past the window blanks it.
  if (lines == 0 || lines > height) lines = height;
  // Top to bottom, so each source row is read before it is overwritten. Scrolling rows 0 to 4 up
  // by 2 copies rows 2, 3 and 4 to 0, 1 and 2, then fills rows 3 and 4.
  for (int r = b.top; r <= b.bottom; ++r) {
    const int from = r + lines;
    for (int c = b.left; c <= b.right; ++c)
      cells_[r * columns + c] = from <= b.bottom ? cells_[from * columns + c] : Cell{' ', fillAttr};
  }
  ++generation_;
}

void TextScreen::scrollDown(int lines, int top, int left, int bottom, int right, uint8_t fillAttr) {
  const Box b = clipped(top, left, bottom, right);
  if (b.empty() || lines < 0) return;
  const int height = b.bottom - b.top + 1;
  if (lines == 0 || lines > height) lines = height;
  // Bottom to top, the mirror of scrollUp(): the sources lie above, and the other order would copy
  // rows already replaced. Rows 0 to 4 down by 2 fill rows 0 and 1.
  for (int r = b.bottom; r >= b.top; --r) {
    const int from = r - lines;
    for (int c = b.left; c <= b.right; ++c)
      cells_[r * columns + c] = from >= b.top ? cells_[from * columns + c] : Cell{' ', fillAttr};
  }
  ++generation_;
}

TextScreen::Saved TextScreen::save(int top, int left, int bottom, int right) const {
  const Box b = clipped(top, left, bottom, right);
  Saved saved;
  // The default bounds (0 to -1) have no width or height, so restore() ignores this result.
  if (b.empty()) return saved;
  saved.top = b.top;
  saved.left = b.left;
  saved.bottom = b.bottom;
  saved.right = b.right;
  saved.cells.reserve(static_cast<size_t>((b.bottom - b.top + 1) * (b.right - b.left + 1)));
  for (int r = b.top; r <= b.bottom; ++r)
    for (int c = b.left; c <= b.right; ++c) saved.cells.push_back(cells_[r * columns + c]);
  return saved;
}

void TextScreen::restore(const Saved& saved) {
  const int width = saved.right - saved.left + 1;
  const int height = saved.bottom - saved.top + 1;
  // A Saved that does not match its own bounds (hand-made or damaged) is refused.
  if (width <= 0 || height <= 0 || saved.cells.size() != static_cast<size_t>(width * height))
    return;
  // Advances for cells off the page as well, which keeps the remaining saved cells at their own
  // positions.
  size_t i = 0;
  for (int r = saved.top; r <= saved.bottom; ++r)
    for (int c = saved.left; c <= saved.right; ++c, ++i)
      if (onPage(r, c)) cells_[r * columns + c] = saved.cells[i];
  ++generation_;
}

// The position is stored without a range check, so a cursor may stand off the page.
void TextScreen::setCursor(int row, int column) {
  if (row == cursorRow_ && column == cursorColumn_) return;
  cursorRow_ = row;
  cursorColumn_ = column;
  ++generation_;
}

void TextScreen::setCursorShape(uint8_t start, uint8_t end) {
  if (start == cursorStart_ && end == cursorEnd_) return;
  cursorStart_ = start;
  cursorEnd_ = end;
  ++generation_;
}

void TextScreen::setMode(int mode) {
  // A mode set clears the page, homes the cursor and gives the mode's default shape.
  mode_ = mode;
  // Blank cells here carry the default attribute 0x07; the border colour is left as it was.
  cells_.fill(Cell{});
  cursorRow_ = 0;
  cursorColumn_ = 0;
  cursorStart_ = mode == 7 ? 11 : 6;
  cursorEnd_ = mode == 7 ? 12 : 7;
  ++generation_;
}

void TextScreen::setBorder(int colour) {
  if (colour == border_) return;
  border_ = colour;
  ++generation_;
}

std::string TextScreen::rowText(int row) const {
  std::string out;
  if (row < 0 || row >= rows) return out;
  out.reserve(columns);
  for (int c = 0; c < columns; ++c) out.push_back(static_cast<char>(cells_[row * columns + c].ch));
  return out;
}

std::string TextScreen::text() const {
  std::string out;
  // 25 rows of 80 characters and a line feed each: 2025 bytes.
  out.reserve(rows * (columns + 1));
  for (int r = 0; r < rows; ++r) {
    out += rowText(r);
    out.push_back('\n');
  }
  return out;
}

}  // namespace platform
