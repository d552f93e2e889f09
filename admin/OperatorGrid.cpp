#include "admin/OperatorGrid.h"

#include <cstdio>

#include "admin/GroupFile.h"
#include "screen/Draw.h"
#include "screen/Helpers.h"
#include "screen/Keyboard.h"
#include "screen/Prompt.h"

namespace admin {

using platform::KeyPress;

namespace {

constexpr const char* gridTitle = " OPERATORS ";
constexpr const char* gridHint =
    "Use Arrow key to move and space bar to select.  Press [ESC] to enter";
constexpr uint8_t arrowChar = 26;
constexpr screen::ColourPair markedColours{0, 7};
constexpr int enter = 13, esc = 27, space = 32;

enum class GridMove { none, up, down, left, right, home, end };

struct GridKey {
  uint8_t scan;
  char digit;
  GridMove move;
};

// The cursor keys and the keypad digits that stand for them.
constexpr GridKey gridKeys[] = {
    {platform::scan::up, '8', GridMove::up},     {platform::scan::down, '2', GridMove::down},
    {platform::scan::left, '4', GridMove::left}, {platform::scan::right, '6', GridMove::right},
    {platform::scan::home, '7', GridMove::home}, {platform::scan::end, '1', GridMove::end},
};

GridMove gridMoveOf(KeyPress k) {
  for (const GridKey& g : gridKeys)
    if (k.ch == static_cast<uint8_t>(g.digit)) return g.move;
  for (const GridKey& g : gridKeys)
    if (k.scan == g.scan) return g.move;
  return GridMove::none;
}

screen::ColourPair cellColours(const shell::Shell& s, bool marked) {
  return marked ? markedColours : s.ui.colours.operatorGrid;
}

void drawCell(shell::Shell& s, int top, int cell, bool marked) {
  screen::writeAt(s.ui, gridCellText(s.operators, cell), gridCellRow(top, cell),
                  gridCellColumn(cell), cellColours(s, marked));
}

void drawArrow(shell::Shell& s, int top, const GridCursor& c, bool shown) {
  const int row = gridCellRow(top, c.cell()), column = gridCellColumn(c.cell()) - 1;
  if (shown)
    screen::repeatCharAt(s.ui, arrowChar, 1, row, column, s.ui.colours.selectionArrow.fg,
                         s.ui.colours.selectionArrow.bg);
  else
    screen::repeatCharAt(s.ui, ' ', 1, row, column, s.ui.colours.windowFrame.fg,
                         s.ui.colours.windowFrame.bg);
}

void drawHint(shell::Shell& s, int top) {
  screen::writeAt(s.ui, gridHint, top + 14, 4, s.ui.colours.messageBox);
}

// Asks for a group name; Enter and Esc both end the entry with what was typed.
std::string askGroupName(shell::Shell& s, std::string_view prompt) {
  std::string name;
  screen::promptBox(s.ui, prompt, name, static_cast<int>(groupNameWidth), false, 32, 90);
  return name;
}

}  // namespace

bool moveGridCursor(GridCursor& c, KeyPress k) {
  switch (gridMoveOf(k)) {
    case GridMove::none:
      return false;
    case GridMove::up:
      if (--c.y < 0) {
        c.y = gridRows - 1;
        c.x = c.x == 0 ? gridColumns - 1 : c.x - 1;
      }
      break;
    case GridMove::down:
      if (++c.y >= gridRows) {
        c.y = 0;
        c.x = c.x == gridColumns - 1 ? 0 : c.x + 1;
      }
      break;
    case GridMove::left:
      c.x = c.x == 0 ? gridColumns - 1 : c.x - 1;
      break;
    case GridMove::right:
      c.x = c.x == gridColumns - 1 ? 0 : c.x + 1;
      break;
    case GridMove::home:
      c = {0, 0};
      break;
    case GridMove::end:
      c = {gridColumns - 1, gridRows - 1};
      break;
  }
  return true;
}

int gridCellRow(int top, int cell) {
  return top + 1 + cell % gridRows;
}
int gridCellColumn(int cell) {
  return 4 + 15 * (cell / gridRows);
}

std::string gridCellText(const shell::OperatorTable& operators, int cell) {
  if (cell == allCell) return "64) ALL       ";
  std::string name;
  if (cell >= 0 && cell < static_cast<int>(operators.records.size()))
    name = screen::nameBeforeAt(screen::untilZero(operators.records[cell].name));
  char text[16];
  std::snprintf(text, sizeof text, "%02d)%-11.11s", cell, name.c_str());
  return text;
}

bool allMarked(std::string_view mask) {
  if (mask.size() < groupMaskWidth) return false;
  for (size_t k = 0; k < groupMaskWidth; ++k)
    if (mask[k] != 'X') return false;
  return true;
}

bool isMarked(std::string_view mask, int n) {
  return n >= 0 && static_cast<size_t>(n) < mask.size() && mask[n] == 'X';
}

void drawOperatorGrid(shell::Shell& s, int top, std::string_view mask) {
  const screen::ColourScheme& c = s.ui.colours;
  screen::drawPanel(s.ui, 2, 79, top, top + 14, c.windowFrame.fg, c.windowFrame.bg);
  screen::writeCentred(s.ui, gridTitle, top, c.screenTitle);
  for (int n = 0; n < allCell; ++n) drawCell(s, top, n, isMarked(mask, n));
  drawCell(s, top, allCell, allMarked(mask));
}

void selectOperators(shell::Shell& s, int top, std::string& mask) {
  GridCursor cursor;
  auto redrawAll = [&] {
    drawOperatorGrid(s, top, mask);
    drawHint(s, top);
    drawArrow(s, top, cursor, true);
  };
  drawHint(s, top);
  drawArrow(s, top, cursor, true);
  for (;;) {
    KeyPress k = screen::readKey(s.ui);
    if (k.ch == esc) break;
    if (k.ch == space || k.ch == enter) {
      const int cell = cursor.cell();
      if (cell == allCell) {
        mask.assign(groupMaskWidth, allMarked(mask) ? ' ' : 'X');
        redrawAll();
      } else if (!mask.empty()) {
        // Positions past the end of a short mask are "not allowed"; they are
        // written out as blanks so that the flipped position exists.
        if (mask.size() <= static_cast<size_t>(cell)) mask.resize(groupMaskWidth, ' ');
        mask[cell] = mask[cell] == 'X' ? ' ' : 'X';
        drawCell(s, top, cell, mask[cell] == 'X');
      }
      continue;
    }
    if (k.ch == 'L' || k.ch == 'l') {
      std::string name = askGroupName(s, "Group name to load:");
      loadOperatorGroup(s, name, mask);
      redrawAll();
      continue;
    }
    if (k.ch == 'S' || k.ch == 's') {
      if (s.session.operatorNumber == 0) {
        std::string name = askGroupName(s, "Group name to save:");
        saveOperatorGroup(s, name, mask);
        drawArrow(s, top, cursor, true);
      }
      continue;
    }
    GridCursor moved = cursor;
    if (moveGridCursor(moved, k)) {
      drawArrow(s, top, cursor, false);
      cursor = moved;
      drawArrow(s, top, cursor, true);
    }
  }
  drawArrow(s, top, cursor, false);
}

}  // namespace admin
