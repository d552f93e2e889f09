#pragma once
#include <cstdint>
#include <string_view>

#include "platform/TextScreen.h"
#include "screen/Toolkit.h"

namespace screen {

// Screen primitives. Rows and columns are 1-based (row 1..25, column 1..80).

// An inclusive rectangle of cells, 1-based: written {top, left, bottom, right}.
struct Rect {
  int top, left, bottom, right;
};

void clearScreen(Toolkit& t, int background);
// Lines 0 blanks the rectangle. Incoming lines: (background << 4) | 15.
void scrollArea(Toolkit& t, bool down, int lines, Rect area, int background);
void putCharAttr(Toolkit& t, uint8_t ch, int count, int fg, int bg);
void placeCursor(Toolkit& t, int row, int column, bool visible);
void showCursor(Toolkit& t, bool visible);
void setCursorShape(Toolkit& t, uint8_t start, uint8_t end);
void readCursorShape(Toolkit& t, uint8_t& start, uint8_t& end);
void repeatCharAt(Toolkit& t, uint8_t ch, int count, int row, int column, int fg, int bg);
void echoCharAt(Toolkit& t, uint8_t ch, int row, int column, int fg, int bg);
void writeAt(Toolkit& t, std::string_view text, int row, int column, int fg, int bg);
void writeCentred(Toolkit& t, std::string_view text, int row, int fg, int bg);
// No wrapping, clipping or cursor movement: the text runs on into the next row.
void directWrite(Toolkit& t, std::string_view text, int row, int column, uint8_t attribute);
void drawFrame(Toolkit& t, Rect r, int fg, int bg);
void drawPanel(Toolkit& t, Rect r, int fg, int bg);
void drawShadowPanel(Toolkit& t, Rect r, int fg, int bg, int shadowFg, int shadowBg);

// Colour-pair conveniences.
inline void writeAt(Toolkit& t, std::string_view text, int row, int column, ColourPair c) {
  writeAt(t, text, row, column, c.fg, c.bg);
}
inline void writeCentred(Toolkit& t, std::string_view text, int row, ColourPair c) {
  writeCentred(t, text, row, c.fg, c.bg);
}

// Text save and restore of a rectangle.
platform::TextScreen::Saved saveRect(Toolkit& t, Rect r);
void restoreRect(Toolkit& t, const platform::TextScreen::Saved& saved);

}  // namespace screen
