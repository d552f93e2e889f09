#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The 80 by 25 text page: code page 437 characters with attribute bytes, the
// cursor, the video mode number and the border colour. Both ways of writing
// (the BIOS path and direct video) end in these cells; back ends show them.
class TextScreen {
 public:
  static constexpr int rows = 25;
  static constexpr int columns = 80;

  struct Cell {
    uint8_t ch = ' ';
    uint8_t attr = 0x07;
    bool operator==(const Cell&) const = default;
  };

  // A saved rectangle (0-based, inclusive bounds), as the text-save service keeps it.
  struct Saved {
    int top = 0, left = 0, bottom = -1, right = -1;
    std::vector<Cell> cells;
  };

  TextScreen();

  // Cells are addressed 0-based; writes outside the page are dropped.
  const Cell& cell(int row, int column) const;
  void put(int row, int column, uint8_t ch, uint8_t attr);

  // BIOS video functions 6 and 7 on a 0-based inclusive rectangle; lines == 0
  // blanks the whole rectangle. Incoming lines are blanks in `fillAttr`.
  void scrollUp(int lines, int top, int left, int bottom, int right, uint8_t fillAttr);
  void scrollDown(int lines, int top, int left, int bottom, int right, uint8_t fillAttr);

  Saved save(int top, int left, int bottom, int right) const;
  void restore(const Saved& saved);

  // Cursor: 0-based position, shape as start and end scan line. Bit 0x20 of
  // the start line switches the cursor off, as on the adapter.
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }
  void setCursor(int row, int column);
  uint8_t cursorStart() const { return cursorStart_; }
  uint8_t cursorEnd() const { return cursorEnd_; }
  void setCursorShape(uint8_t start, uint8_t end);
  bool cursorVisible() const { return (cursorStart_ & 0x20) == 0; }

  // Video mode number (3 colour, 7 monochrome, 2 black-and-white); setting a mode clears the page.
  int mode() const { return mode_; }
  void setMode(int mode);
  int border() const { return border_; }
  void setBorder(int colour);

  // Text of one row (characters as code page 437 bytes) and the whole page, for tests and dumps.
  std::string rowText(int row) const;
  std::string text() const;

  // Bumped on every change; back ends compare it to skip work when nothing changed.
  uint64_t generation() const { return generation_; }

 private:
  std::array<Cell, rows * columns> cells_{};
  int cursorRow_ = 0, cursorColumn_ = 0;
  uint8_t cursorStart_ = 6, cursorEnd_ = 7;
  int mode_ = 3;
  int border_ = 0;
  uint64_t generation_ = 0;
};

}  // namespace platform
