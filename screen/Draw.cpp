#include "screen/Draw.h"

#include <algorithm>

#include "screen/TextHelpers.h"

namespace screen {

namespace {

platform::TextScreen& page(Toolkit& t) {
  return t.machine.console.screen();
}

// The line characters of a frame in code page 437.
struct FrameChars {
  uint8_t topLeft, horizontal, topRight, vertical, bottomLeft, bottomRight;
};
constexpr FrameChars singleLine{218, 196, 191, 179, 192, 217};  // ┌ ─ ┐ │ └ ┘
constexpr FrameChars doubleLine{201, 205, 187, 186, 200, 188};  // ╔ ═ ╗ ║ ╚ ╝

const FrameChars& frameOf(const Toolkit& t) {
  return t.doubleFrames ? doubleLine : singleLine;
}

constexpr uint8_t shade = 176;  // ░

void frameTopRow(Toolkit& t, const FrameChars& f, int left, int right, int top, int fg, int bg) {
  repeatCharAt(t, f.topLeft, 1, top, left, fg, bg);
  repeatCharAt(t, f.horizontal, right - left, top, left + 1, fg, bg);
  repeatCharAt(t, f.topRight, 1, top, right, fg, bg);
}

void frameBottomRow(Toolkit& t, const FrameChars& f, int left, int right, int bottom, int fg,
                    int bg) {
  repeatCharAt(t, f.bottomLeft, 1, bottom, left, fg, bg);
  repeatCharAt(t, f.horizontal, right - left, bottom, left + 1, fg, bg);
  repeatCharAt(t, f.bottomRight, 1, bottom, right, fg, bg);
}

}  // namespace

void clearScreen(Toolkit& t, int background) {
  page(t).scrollUp(0, 0, 0, platform::TextScreen::rows - 1, platform::TextScreen::columns - 1,
                   static_cast<uint8_t>((background << 4) | 7));
}

void scrollArea(Toolkit& t, bool down, int lines, Rect area, int background) {
  const auto fill = static_cast<uint8_t>((background << 4) | 15);
  const int top = area.top - 1, left = area.left - 1, bottom = area.bottom - 1,
            right = area.right - 1;
  if (down)
    page(t).scrollDown(lines, top, left, bottom, right, fill);
  else
    page(t).scrollUp(lines, top, left, bottom, right, fill);
}

void putCharAttr(Toolkit& t, uint8_t ch, int count, int fg, int bg) {
  // Video function 9 fills consecutive cells of the page from the cursor on;
  // the cursor stays where it is.
  platform::TextScreen& s = page(t);
  const int row = s.cursorRow(), column = s.cursorColumn();
  if (row < 0 || row >= platform::TextScreen::rows || column < 0 ||
      column >= platform::TextScreen::columns)
    return;
  const uint8_t attribute = attributeOf(fg, bg);
  const int start = row * platform::TextScreen::columns + column;
  const int end = std::min(start + std::max(count, 0),
                           platform::TextScreen::rows * platform::TextScreen::columns);
  for (int i = start; i < end; ++i)
    s.put(i / platform::TextScreen::columns, i % platform::TextScreen::columns, ch, attribute);
}

void placeCursor(Toolkit& t, int row, int column, bool visible) {
  page(t).setCursor(row - 1, column - 1);
  showCursor(t, visible);
}

void showCursor(Toolkit& t, bool visible) {
  if (visible)
    page(t).setCursorShape(0, 13);
  else
    page(t).setCursorShape(0x20, 0);
}

void setCursorShape(Toolkit& t, uint8_t start, uint8_t end) {
  page(t).setCursorShape(start, end);
}

void readCursorShape(Toolkit& t, uint8_t& start, uint8_t& end) {
  start = page(t).cursorStart();
  end = page(t).cursorEnd();
}

void repeatCharAt(Toolkit& t, uint8_t ch, int count, int row, int column, int fg, int bg) {
  placeCursor(t, row, column, false);
  putCharAttr(t, ch, count, fg, bg);
}

void echoCharAt(Toolkit& t, uint8_t ch, int row, int column, int fg, int bg) {
  placeCursor(t, row, column, true);
  putCharAttr(t, ch, 1, fg, bg);
}

void writeAt(Toolkit& t, std::string_view text, int row, int column, int fg, int bg) {
  text = untilZero(text);
  if (t.directVideo) {
    directWrite(t, text, row, column, attributeOf(fg, bg));
    return;
  }
  for (size_t i = 0; i < text.size(); ++i) {
    // A newline keeps the cell it falls on; the text goes on one column further.
    if (text[i] == '\n') continue;
    repeatCharAt(t, static_cast<uint8_t>(text[i]), 1, row, column + static_cast<int>(i), fg, bg);
  }
}

void writeCentred(Toolkit& t, std::string_view text, int row, int fg, int bg) {
  text = untilZero(text);
  writeAt(t, text, row, t.centreColumn - static_cast<int>(text.size() / 2), fg, bg);
}

void directWrite(Toolkit& t, std::string_view text, int row, int column, uint8_t attribute) {
  // The page is addressed as video memory is: cell (row * 80 + column), the row
  // taken as 8 bits, running on into the next row past column 79. On the
  // adapters the colour page (mode other than 7) needed a wait for horizontal
  // retrace before each store to avoid snow and the monochrome page did not;
  // the cells here show no snow, so both pages take the stores at full speed.
  platform::TextScreen& s = page(t);
  text = untilZero(text);
  const int cells = platform::TextScreen::rows * platform::TextScreen::columns;
  int offset = static_cast<uint8_t>(row - 1) * platform::TextScreen::columns + (column - 1);
  for (char c : text) {
    if (offset >= 0 && offset < cells)
      s.put(offset / platform::TextScreen::columns, offset % platform::TextScreen::columns,
            static_cast<uint8_t>(c), attribute);
    ++offset;
  }
}

void drawFrame(Toolkit& t, Rect r, int fg, int bg) {
  const auto [top, left, bottom, right] = r;
  const FrameChars& f = frameOf(t);
  frameTopRow(t, f, left, right, top, fg, bg);
  for (int row = top + 1; row <= bottom - 1; ++row) {
    repeatCharAt(t, f.vertical, 1, row, left, fg, bg);
    repeatCharAt(t, f.vertical, 1, row, right, fg, bg);
  }
  frameBottomRow(t, f, left, right, bottom, fg, bg);
}

void drawPanel(Toolkit& t, Rect r, int fg, int bg) {
  drawFrame(t, r, fg, bg);
  for (int row = r.top + 1; row <= r.bottom - 1; ++row)
    repeatCharAt(t, ' ', r.right - r.left - 1, row, r.left + 1, fg, bg);
}

void drawShadowPanel(Toolkit& t, Rect r, int fg, int bg, int shadowFg, int shadowBg) {
  drawPanel(t, r, fg, bg);
  const auto [top, left, bottom, right] = r;
  // The shadow lies wholly outside the panel: two columns on its right from
  // the row below the top, and the row under it.
  for (int row = top + 1; row <= bottom - 1; ++row)
    repeatCharAt(t, shade, 2, row, right + 1, shadowFg, shadowBg);
  repeatCharAt(t, shade, 2, bottom, right + 1, shadowFg, shadowBg);
  repeatCharAt(t, shade, right - left + 1, bottom + 1, left + 2, shadowFg, shadowBg);
}

platform::TextScreen::Saved saveRect(Toolkit& t, Rect r) {
  return page(t).save(r.top - 1, r.left - 1, r.bottom - 1, r.right - 1);
}

void restoreRect(Toolkit& t, const platform::TextScreen::Saved& saved) {
  page(t).restore(saved);
}

}  // namespace screen
