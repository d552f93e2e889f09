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

bool holdsText(const TextScreen& page, int row) {
  for (int c = 0; c < pageColumns; ++c)
    if (isTextCharacter(page.cell(row, c).ch)) return true;
  return false;
}

int attributeChanges(const TextScreen& page, int row) {
  int changes = 0;
  for (int c = 1; c < pageColumns; ++c)
    if (page.cell(row, c).attr != page.cell(row, c - 1).attr) ++changes;
  return changes;
}

}  // namespace

bool isTextCharacter(uint8_t ch) {
  if (ch == 0 || ch == ' ' || ch == 255) return false;
  return ch < 176 || ch > 223;  // 176..223: shades, lines, corners, blocks
}

RowFit fitRows(const TextScreen& page, int terminalRows, int previous) {
  if (terminalRows != pageRows - 1) return {};
  const int cursor = page.cursorVisible() && page.cursorRow() >= 0 && page.cursorRow() < pageRows
                         ? page.cursorRow()
                         : -1;
  auto candidate = [&](int row) {
    return row >= 1 && row < pageRows && row != cursor && repeatsRowAbove(page, row) &&
           !holdsText(page, row);
  };
  if (candidate(previous)) return {previous};
  int best = -1, bestChanges = 0, bestDistance = 0;
  for (int row = 1; row < pageRows; ++row) {
    if (!candidate(row)) continue;
    const int changes = attributeChanges(page, row);
    const int distance = cursor < 0 ? 0 : std::abs(row - cursor);
    if (best < 0 || changes < bestChanges || (changes == bestChanges && distance > bestDistance)) {
      best = row;
      bestChanges = changes;
      bestDistance = distance;
    }
  }
  if (best >= 0) return {best};
  // Nothing to spare: keep the cursor's half of the page in view. A hidden
  // cursor leaves the bottom row out unless only the top row is free of text.
  if (cursor >= 0) return {cursor >= pageRows / 2 ? 0 : pageRows - 1};
  if (holdsText(page, pageRows - 1) && !holdsText(page, 0)) return {0};
  return {pageRows - 1};
}

}  // namespace platform
