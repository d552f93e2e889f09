#include "platform/RowFit.h"

#include <cstdlib>

namespace platform {

namespace {

constexpr int pageRows = TextScreen::rows;
constexpr int pageColumns = TextScreen::columns;

bool repeatsRowAbove(const TextScreen& page, int row) {
  for (int c = 0; c < pageColumns; ++c)
    if (!(page.cell(row, c) == page.cell(row - 1, c))) return false;
  return true;
}

bool isBlank(uint8_t ch) {
  return ch == 0 || ch == ' ' || ch == 255;
}

bool holdsText(const TextScreen& page, int row) {
  for (int c = 0; c < pageColumns; ++c)
    if (isTextCharacter(page.cell(row, c).ch)) return true;
  return false;
}

// No text, and its blanks all of one attribute: an empty field (blanks of
// their own colour) is something the screen needs.
bool plain(const TextScreen& page, int row) {
  int blankAttr = -1;
  for (int c = 0; c < pageColumns; ++c) {
    const TextScreen::Cell& cell = page.cell(row, c);
    if (isTextCharacter(cell.ch)) return false;
    if (!isBlank(cell.ch)) continue;
    if (blankAttr >= 0 && cell.attr != blankAttr) return false;
    blankAttr = cell.attr;
  }
  return true;
}

// Blanks between side lines, shades (a shadow) at most.
bool blankInsideFrame(const TextScreen& page, int row) {
  for (int c = 0; c < pageColumns; ++c) {
    const uint8_t ch = page.cell(row, c).ch;
    const bool side = ch == 179 || ch == 186;  // │ ║
    const bool shade = ch >= 176 && ch <= 178;
    if (!isBlank(ch) && !side && !shade) return false;
  }
  return true;
}

int attributeChanges(const TextScreen& page, int row) {
  int changes = 0;
  for (int c = 1; c < pageColumns; ++c)
    if (page.cell(row, c).attr != page.cell(row, c - 1).attr) ++changes;
  return changes;
}

}  // namespace

bool isTextCharacter(uint8_t ch) {
  if (isBlank(ch)) return false;
  return ch < 176 || ch > 223;  // 176..223: shades, lines, corners, blocks
}

RowFit fitRows(const TextScreen& page, int terminalRows, int previous) {
  if (terminalRows != pageRows - 1) return {};
  const int cursor = page.cursorVisible() && page.cursorRow() >= 0 && page.cursorRow() < pageRows
                         ? page.cursorRow()
                         : -1;
  auto spare = [&](int row) {
    return row >= 1 && row < pageRows && row != cursor && plain(page, row);
  };
  // The best spare row for which `fits` holds: the last frame's, else the
  // plainest, then the farthest from the cursor.
  auto choose = [&](auto fits) {
    if (spare(previous) && fits(previous)) return previous;
    int best = -1, bestChanges = 0, bestDistance = 0;
    for (int row = 1; row < pageRows; ++row) {
      if (!spare(row) || !fits(row)) continue;
      const int changes = attributeChanges(page, row);
      const int distance = cursor < 0 ? 0 : std::abs(row - cursor);
      if (best < 0 || changes < bestChanges ||
          (changes == bestChanges && distance > bestDistance)) {
        best = row;
        bestChanges = changes;
        bestDistance = distance;
      }
    }
    return best;
  };
  // A row that repeats the one above it loses nothing; next, a blank row
  // inside a frame.
  int row = choose([&](int r) { return repeatsRowAbove(page, r); });
  if (row < 0) row = choose([&](int r) { return blankInsideFrame(page, r); });
  if (row >= 0) return {row};
  // Nothing to spare inside: an edge row, the one away from the cursor
  // (so that the cursor's part of the page stays in view) unless only the
  // other edge holds no text.
  const int top = 0, bottom = pageRows - 1;
  const int away = cursor >= pageRows / 2 ? top : bottom;
  const int near = away == top ? bottom : top;
  if (holdsText(page, away) && near != cursor && !holdsText(page, near)) return {near};
  return {away};
}

}  // namespace platform
