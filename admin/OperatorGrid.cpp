/*
 * Paints the 64 operators and the ALL cell from a mask string, then lets the keyboard change that
 * same string in place. The caller draws the grid first and then hands over the same top row and
 * mask, since the key loop starts by adding only the hint and the arrow. Single flips repaint one
 * cell, while ALL and group loads repaint everything. Groups go to and from files by name, and the
 * loop remembers the last one read or written so that saving it again can take account of another
 * terminal's save.
 */
#include "admin/OperatorGrid.h"

#include <cstdio>
#include <optional>
#include <utility>

#include "admin/GroupFile.h"
#include "platform/KeyPress.h"
#include "screen/Draw.h"
#include "screen/TextHelpers.h"
#include "screen/Keyboard.h"
#include "screen/Prompt.h"

namespace admin {

using platform::KeyPress;

namespace {

constexpr const char* gridTitle = " OPERATORS ";
constexpr const char* gridHint =
    "Use Arrow key to move and space bar to select.  Press [ESC] to enter";
constexpr int enter = platform::character::enter, esc = platform::character::esc,
              space = platform::character::space;
constexpr const char* groupChangedText = "Group changed at another terminal..Not saved...Press Enter";
constexpr const char* groupNotWrittenText = "Group not saved..Disk error...Press Enter";

void tell(shell::Shell& s, const char* text) {
  screen::beep(s.ui);
  screen::showMessageBox(s.ui, text);
}

// The mark is passed in because the ALL cell has no mask position of its own to read it from.
void drawCell(shell::Shell& s, int top, int cell, bool marked) {
  screen::drawGridCell(s.ui, top, cell, gridCellText(s.operators, cell), marked);
}

// Asks for a group name; Enter and Esc both end the entry with what was typed.
std::string askGroupName(shell::Shell& s, std::string_view prompt) {
  std::string name;
  screen::promptBox(s.ui, prompt, name, static_cast<int>(groupNameWidth), false, 32, 90);
  return name;
}

}  // namespace

std::string gridCellText(const shell::OperatorTable& operators, int cell) {
  if (cell == allCell) return "64) ALL       ";
  std::string name;
  // A cell number outside the table gets a blank name instead of reading past the records.
  if (cell >= 0 && cell < static_cast<int>(operators.records.size()))
    name = screen::nameBeforeAt(screen::untilZero(operators.records[cell].name));
  // Padding and cutting to 11 keeps the cells equally wide: "Eve@Sales" at 3 gives "03)Eve" and
  // eight blanks, "Alexander Longname" at 17 gives "17)Alexander L".
  return screen::formatted("%02d)%-11.11s", cell, name.c_str());
}

void drawOperatorGrid(shell::Shell& s, int top, std::string_view mask) {
  screen::drawGridWindow(s.ui, top, gridTitle);
  for (int n = 0; n < allCell; ++n) drawCell(s, top, n, isMarked(mask, n));
  drawCell(s, top, allCell, allMarked(mask));
}

void selectOperators(shell::Shell& s, int top, std::string& mask) {
  GridCursor cursor;
  // Captures by reference, so each call shows the mask and cursor as they are at that moment.
  auto redrawAll = [&] {
    drawOperatorGrid(s, top, mask);
    screen::drawGridHint(s.ui, top, gridHint);
    screen::drawGridArrow(s.ui, top, cursor, true);
  };
  screen::drawGridHint(s.ui, top, gridHint);
  screen::drawGridArrow(s.ui, top, cursor, true);
  // The group file and its text as this grid last read or wrote it.
  std::optional<std::pair<std::string, std::string>> seen;
  for (;;) {
    KeyPress k = screen::readKey(s.ui);
    if (k.ch == esc) break;
    if (k.ch == space || k.ch == enter) {
      // On an empty mask an operator cell does nothing; only the ALL cell gives such a mask its 64
      // positions.
      const int cell = cursor.cell();
      if (cell == allCell) {
        // A partly marked mask counts as not all: with 63 marks the first press sets all 64, and
        // the next clears them.
        mask.assign(groupMaskWidth, allMarked(mask) ? ' ' : 'X');
        redrawAll();
      } else if (!mask.empty()) {
        // Positions past the end of a short mask are "not allowed"; they are
        // written out as blanks so that the flipped position exists.
        if (mask.size() <= static_cast<size_t>(cell)) mask.resize(groupMaskWidth, ' ');
        // With a mask of 10 characters and cell 17, the mask has just grown to 64 and its blank at
        // 17 becomes "X".
        mask[cell] = mask[cell] == 'X' ? ' ' : 'X';
        drawCell(s, top, cell, mask[cell] == 'X');
      }
      continue;
    }
    if (k.ch == 'L' || k.ch == 'l') {
      std::string name = askGroupName(s, "Group name to load:");
      std::string text;
      // A load that fails leaves the remembered group as it was. The dereference relies on a
      // loaded name having a path.
      if (loadOperatorGroup(s, name, mask, &text)) seen = {*groupFilePath(s.settings, name), text};
      redrawAll();
      continue;
    }
    if (k.ch == 'S' || k.ch == 's') {
      if (s.session.operatorNumber == 0) {
        std::string name = askGroupName(s, "Group name to save:");
        auto path = groupFilePath(s.settings, name);
        if (path && seen && seen->first == *path) {
          // Saving back a group loaded here: another terminal's save of it
          // since then is kept, not undone.
          const shell::SaveOutcome outcome = saveChangedOperatorGroup(s, name, mask, seen->second);
          if (outcome == shell::SaveOutcome::refused) tell(s, groupChangedText);
          // After a failed write the remembered text stays, so another try compares with the same
          // starting point.
          if (outcome == shell::SaveOutcome::failed) tell(s, groupNotWrittenText);
          if (outcome == shell::SaveOutcome::refused)
            seen->second = mask;
          else if (outcome != shell::SaveOutcome::failed)
            seen->second = encodeGroupFile(mask);
          if (outcome == shell::SaveOutcome::written)
            screen::drawGridArrow(s.ui, top, cursor, true);
          else
            redrawAll();
        } else if (path && saveOperatorGroup(s, name, mask)) {
          // From here on this is the remembered group, so a second save under the same name takes
          // the branch above.
          seen = {*path, encodeGroupFile(mask)};
          screen::drawGridArrow(s.ui, top, cursor, true);
        } else if (path) {
          tell(s, groupNotWrittenText);
          redrawAll();
        } else {
          screen::drawGridArrow(s.ui, top, cursor, true);
        }
      }
      continue;
    }
    screen::moveGridArrow(s.ui, top, cursor, k);
  }
  // Esc only takes the arrow away; changes already made to the mask stay, as there is no cancel.
  screen::drawGridArrow(s.ui, top, cursor, false);
}

}  // namespace admin
