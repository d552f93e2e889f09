/*
 * Lets one operator be included in or excluded from the items of the menus, starting at the start
 * menu and walking down through sub-menus. The screen works directly on the shell's current page:
 * keys change the items' masks in memory, and the page is written before a sub-menu is entered and
 * on Esc. Because the session's menu names and page are shared with the rest of the shell, the
 * entry function notes the names first and afterwards restores them and loads the page again. The
 * mask helpers tolerate masks shorter than full width and operator numbers out of range.
 */
#include "admin/OperatorAccess.h"

#include <cstdio>

#include "admin/BarList.h"
#include "admin/GroupFile.h"
#include "platform/DosText.h"
#include "platform/KeyPress.h"
#include "screen/Draw.h"
#include "screen/TextHelpers.h"
#include "screen/Keyboard.h"
#include "shell/MenuFile.h"
#include "shell/RunItem.h"

namespace admin {

using platform::KeyPress;

namespace {

constexpr const char* addKeysText =
    "A-All  C-Clear  [Space Bar]-Include/Exclude  [Enter]-Change Menu  [Esc]-Done";
constexpr int enter = platform::character::enter, esc = platform::character::esc,
              space = platform::character::space;
constexpr int itemCount = 16;

// A mask may be shorter than full width. It grows in one step to groupMaskWidth, padded with
// blanks, so k must have passed validPosition for the write that follows to stay inside.
void fillUpTo(std::string& mask, int k) {
  if (mask.size() <= static_cast<size_t>(k)) mask.resize(groupMaskWidth, ' ');
}

bool validPosition(int k) {
  return k >= 0 && static_cast<size_t>(k) < groupMaskWidth;
}


// An empty slot counts as not included, whatever marks its mask still holds.
bool includes(const shell::MenuItem& item, int k) {
  return !item.description.empty() && item.allows(k);
}

// The screen of one menu with operator k's inclusion shown on the letters.
class AddOperatorScreen {
 public:
  // The row callback captures this, so the object must stay where it is while the window is in
  // use; a copy's window would still draw through the first object.
  AddOperatorScreen(shell::Shell& s, int k) : s_(s), k_(k) {
    window_ = editorListWindow(s.ui.colours, 79, false,
                               [this](int entry, int row, bool underBar) { drawRow(entry, row, underBar); });
  }

  void run();

 private:
  void drawScreen();
  void drawRow(int entry, int row, bool underBar);
  void redrawCurrentRow() { drawCurrentRow(list_, window_); }

  shell::Shell& s_;
  int k_;
  BarList list_{itemCount, 16, 0, 1};
  BarWindow window_;
};

// Two things show independently: the letter's colour tells whether the operator is included, the
// description's colour where the bar stands. An entry outside the list leaves just the blanked
// row.
void AddOperatorScreen::drawRow(int entry, int row, bool underBar) {
  const screen::ColourScheme& c = s_.ui.colours;
  screen::repeatCharAt(s_.ui, ' ', 77, row, 3, c.listRow.fg, c.listRow.bg);
  if (entry < 0 || entry >= itemCount) return;
  const shell::MenuItem& item = s_.page.items[entry];
  const std::string letter = screen::formatted("%c ) ", item.letter == '\0' ? ' ' : item.letter);
  screen::writeAt(s_.ui, letter, row, 3, includes(item, k_) ? c.highlightBar : c.listRow);
  const screen::ColourPair text = underBar ? c.highlightBar : c.listRow;
  screen::writeAt(s_.ui, std::string(24, ' '), row, 7, text);
  screen::writeAt(s_.ui, item.description.substr(0, 25), row, 7, text);
  // Drawn last on purpose: a description of 25 characters starting at column 7 reaches column 31,
  // where this mark begins and covers its last character.
  if (followedSubmenu(item)) screen::writeAt(s_.ui, "{ Menu }", row, 31, c.listRow);
}

void AddOperatorScreen::drawScreen() {
  const screen::ColourScheme& c = s_.ui.colours;
  screen::clearScreen(s_.ui, c.screenBackground);
  screen::drawFrame(s_.ui, {1, 1, 24, 80}, c.screenFrame.fg, c.screenFrame.bg);
  screen::writeCentred(s_.ui, " ADD OPERATOR TO MENU: " + s_.page.heading + " ", 1, c.screenTitle);
  std::string name;
  // A number with no record leaves the name empty instead of reading past the list.
  if (k_ >= 0 && k_ < static_cast<int>(s_.operators.records.size()))
    name = screen::nameBeforeAt(screen::untilZero(s_.operators.records[k_].name));
  screen::writeAt(
      s_.ui, "Operator Name: " + name + "   Current Menu: " + s_.session.currentMenu + "       ", 2,
      3, c.plainText);
  screen::writeAt(s_.ui, "L", 4, 3, c.columnHeading);
  screen::writeAt(s_.ui, "DESCRIPTION", 4, 7, c.columnHeading);
  drawBarWindow(s_.ui, list_, window_);
  screen::writeAt(s_.ui, addKeysText, 22, 3, c.messageBox);
}

void AddOperatorScreen::run() {
  drawScreen();
  for (;;) {
    const KeyPress key = screen::readKey(s_.ui);
    const char ch = static_cast<char>(platform::dostext::asciiUpper(key.ch));
    // Fetched anew for each key, since following a sub-menu replaces the whole page.
    shell::MenuItem& item = s_.page.items[list_.current()];
    if (ch == enter) {
      if (auto name = followedSubmenu(item)) {
        // A menu that could not be written is told, and shown as its file holds it.
        if (!shell::isSaved(shell::saveMenuPage(s_, s_.session.currentMenu, s_.page))) {
          drawScreen();
          continue;
        }
        // The order matters: the old name must move to previousMenu before currentMenu is
        // overwritten, and the load needs both. The bar then starts afresh, as its old position
        // belonged to the other menu.
        s_.session.previousMenu = s_.session.currentMenu;
        s_.session.currentMenu = *name;
        s_.page = shell::loadMenuPage(s_, s_.session.currentMenu, s_.session.previousMenu);
        list_ = BarList{itemCount, 16, 0, 1};
        drawScreen();
      } else {
        redrawCurrentRow();
      }
      continue;
    }
    if (ch == 'A' || ch == 'C') {
      // Reaches only the menu on screen, not its sub-menus, and passes over empty slots.
      for (shell::MenuItem& each : s_.page.items) {
        if (each.description.empty()) continue;
        if (ch == 'A')
          allowOperator(each.allowedMask, k_);
        else
          denyOperator(each.allowedMask, k_);
      }
      drawBarWindow(s_.ui, list_, window_);
      continue;
    }
    if (ch == space) {
      // Whatever the description: a mark left in an empty slot's mask would
      // come back, unseen, when the slot gets a description again.
      flipOperator(item.allowedMask, k_);
      redrawCurrentRow();
      continue;
    }
    if (ch == esc) {
      shell::saveMenuPage(s_, s_.session.currentMenu, s_.page);
      return;
    }
    if (!moveBar(s_.ui, list_, window_, barMoveOf(key))) redrawCurrentRow();
  }
}

}  // namespace

void allowOperator(std::string& mask, int k) {
  if (!validPosition(k)) return;
  fillUpTo(mask, k);
  mask[k] = 'X';
}

// A position past the mask's end is left alone, so the mask does not grow merely to hold a blank.
void denyOperator(std::string& mask, int k) {
  if (!validPosition(k) || static_cast<size_t>(k) >= mask.size()) return;
  mask[k] = ' ';
}

// Filling up first makes a missing position a blank, which then flips to "X". Any character other
// than a blank counts as a mark and is cleared.
void flipOperator(std::string& mask, int k) {
  if (!validPosition(k)) return;
  fillUpTo(mask, k);
  mask[k] = mask[k] == ' ' ? 'X' : ' ';
}

// Only the first command line decides. The name is cut at a zero byte, and a sub-menu line that
// names nothing gives nullopt, so Enter does not follow it. The name is returned as a copy and
// stays good after the page is replaced.
std::optional<std::string> followedSubmenu(const shell::MenuItem& item) {
  const std::string& first = item.commands[0];
  if (!shell::isSubmenuLine(first)) return std::nullopt;
  std::string name = std::string(screen::untilZero(shell::submenuName(first)));
  if (name.empty()) return std::nullopt;
  return name;
}

void runAddOperatorToMenus(shell::Shell& s, int operatorNumber) {
  const auto saved = screen::saveRect(s.ui, {1, 1, 25, 80});
  const std::string currentMenu = s.session.currentMenu;
  const std::string previousMenu = s.session.previousMenu;
  s.session.currentMenu = s.settings.startMenu;
  s.page = shell::loadMenuPage(s, s.session.currentMenu, s.session.previousMenu);

  AddOperatorScreen(s, operatorNumber).run();

  s.session.currentMenu = currentMenu;
  s.session.previousMenu = previousMenu;
  // The walk leaves another menu's page in the shell. Loading from the file, rather than putting
  // back a kept copy, also picks up marks just changed in this very menu.
  s.page = shell::loadMenuPage(s, currentMenu, previousMenu);
  screen::restoreRect(s.ui, saved);
}

}  // namespace admin
