#pragma once
#include <cstdint>
#include <string_view>

#include "platform/TextScreen.h"
#include "screen/Toolkit.h"

namespace screen {

// Screen primitives. Rows and columns are 1-based (row 1..25, column 1..80)
// except where a name says 0-based.

void clearScreen(Toolkit& t, int background);
// 0-based inclusive rectangle; lines 0 blanks it. Incoming lines: (background << 4) | 15.
void scrollArea(Toolkit& t, bool down, int lines, int top, int left, int bottom, int right,
                int background);
void putCharAttr(Toolkit& t, uint8_t ch, int count, int fg, int bg);
void placeCursor(Toolkit& t, int row, int column, bool visible);
void showCursor(Toolkit& t, bool visible);
void setCursorShape(Toolkit& t, uint8_t start, uint8_t end);
void readCursorShape(Toolkit& t, uint8_t& start, uint8_t& end);
void repeatCharAt(Toolkit& t, uint8_t ch, int count, int row, int column, int fg, int bg);
void echoCharAt(Toolkit& t, uint8_t ch, int row, int column, int fg, int bg);
void writeAt(Toolkit& t, std::string_view text, int row, int column, int fg, int bg);
void writeCentred(Toolkit& t, std::string_view text, int row, int fg, int bg);
// 0-based row and column; no wrapping, clipping or cursor movement.
void directWrite(Toolkit& t, std::string_view text, int row, int column, uint8_t attribute);
void drawFrame(Toolkit& t, int left, int right, int top, int bottom, int fg, int bg);
void drawPanel(Toolkit& t, int left, int right, int top, int bottom, int fg, int bg);
void drawShadowPanel(Toolkit& t, int left, int right, int top, int bottom, int fg, int bg,
                     int shadowFg, int shadowBg);

// Colour-pair conveniences.
inline void writeAt(Toolkit& t, std::string_view text, int row, int column, ColourPair c) {
  writeAt(t, text, row, column, c.fg, c.bg);
}
inline void writeCentred(Toolkit& t, std::string_view text, int row, ColourPair c) {
  writeCentred(t, text, row, c.fg, c.bg);
}

// Text save and restore of a 1-based inclusive rectangle.
platform::TextScreen::Saved saveRect(Toolkit& t, int left, int right, int top, int bottom);
void restoreRect(Toolkit& t, const platform::TextScreen::Saved& saved);

}  // namespace screen
