/*
 * Runs the screens on which a menu's sixteen items are listed and changed. The list loop and the
 * item form both work directly on the shell's current page, so a change shows at once but reaches
 * the menu file only when the page is saved. That happens on leaving the list, before entering a
 * submenu, and at the end of the form unless the user answers N. The caller's state object holds
 * the copied item and an optional command builder, so both outlast a single list or form.
 */
#include "admin/MenuItemEditor.h"

#include <cstdio>

#include "admin/BarList.h"
#include "admin/CommandBuilder.h"
#include "admin/GroupFile.h"
#include "admin/OperatorAccess.h"
#include "admin/OperatorGrid.h"
#include "platform/DosText.h"
#include "platform/KeyPress.h"
#include "screen/Draw.h"
#include "screen/TextHelpers.h"
#include "screen/Keyboard.h"
#include "screen/Prompt.h"
#include "shell/MenuFile.h"

namespace admin {

using platform::KeyPress;

namespace {

constexpr int itemCount = 16;
constexpr int noticeMs = 700;
constexpr int enter = platform::character::enter, esc = platform::character::esc, ctrlR = 18,
              ctrlW = 23;

constexpr const char* listKeysText = "D-Delete   E-Edit/Add   H-Heading   O-Operator  [Esc]-Done";
constexpr const char* listPromptText =
    "Use cursor keys to move bar over item and press (D/E/H/O or [Esc])";
constexpr const char* saveQuestion = "R)e-edit  N)o Save  S)ave (R/N/S [Enter]=S)";

// The command forms the item run knows, shown under the command lines.
constexpr const char* exampleLines[] = {
    "EXAMPLE :    CM FILENAME  =  Change Menu to FILENAME",
    "OF OTHER:    DOS          =  Exit to DOS            ",
    "COMMANDS:    LOG OFF      =  Force Log-off          ",
    "        :    []           =  Input Parameters       ",
};

// The fields of an item and the heading as the text editor takes them.
constexpr size_t letterField = 1, descriptionField = 31, headingField = 39;
// Each frame's bounds lie one cell outside its text, so they must change together with the field
// widths: columns 24 and 56 leave 31 for the description, 19 and 59 leave 39 for the heading. Rows
// 8 and 19 leave ten for the command lines.
constexpr screen::EditorFrame letterFrame{18, 20, 3, 5};
constexpr screen::EditorFrame descriptionFrame{24, 56, 3, 5};
constexpr screen::EditorFrame headingFrame{19, 59, 11, 13};
constexpr screen::EditorFrame commandsFrame{4, 77, 8, 19};
constexpr int commandLines = 10, commandStride = 128;


void blankCells(shell::Shell& s, int count, int row, int column) {
  screen::repeatCharAt(s.ui, ' ', count, row, column, s.ui.colours.plainText.fg,
                       s.ui.colours.screenBackground);
}

void drawTitledFrame(shell::Shell& s, int bottom, std::string_view title) {
  const screen::ColourScheme& c = s.ui.colours;
  screen::drawFrame(s.ui, {1, 1, bottom, 80}, c.screenFrame.fg, c.screenFrame.bg);
  screen::writeCentred(s.ui, " EDIT: " + std::string(title) + " ", 1, c.screenTitle);
}

// The item list of one menu.
class ItemList {
 public:
  // The row callback captures this object, so an ItemList must stay where it was built: a copy's
  // window would still draw from the original.
  ItemList(shell::Shell& s, MenuItemEditorState& state) : s_(s), state_(state) {
    // End: t = 0, b = 16 with 16 items.
    window_ = editorListWindow(s.ui.colours, 79, false,
                               [this](int entry, int row, bool underBar) { drawRow(entry, row, underBar); });
  }

  void run();

 private:
  void drawScreen();
  void drawList() {
    drawBarWindow(s_.ui, list_, window_);
    showPromptLine(s_.ui, listPromptText);
  }
  void drawRow(int entry, int row, bool underBar);
  void redrawCurrentRow() { drawCurrentRow(list_, window_); }
  void enterSubmenu(const std::string& name);
  void deleteItem(shell::MenuItem& item);
  void editHeading();

  shell::Shell& s_;
  MenuItemEditorState& state_;
  // As many rows as items, so the whole menu is in view with the top entry at 0.
  BarList list_{itemCount, 16, 0, 1};
  BarWindow window_;
};

// Blanks the row first, so a shorter text leaves nothing of the old one, and an entry outside the
// list ends up as an empty row. The letter, " ) " and 25 dots fill columns 3 to 31. The
// description then overwrites the dots from column 7, and those it does not reach lead the eye to
// the operators.
void ItemList::drawRow(int entry, int row, bool underBar) {
  const screen::ColourScheme& c = s_.ui.colours;
  screen::repeatCharAt(s_.ui, ' ', 77, row, 3, c.listRow.fg, c.listRow.bg);
  if (entry < 0 || entry >= itemCount) return;
  const shell::MenuItem& item = s_.page.items[entry];
  const screen::ColourPair colours = underBar ? c.highlightBar : c.listRow;
  std::string dots =
      std::string(1, item.letter == '\0' ? ' ' : item.letter) + " ) " + std::string(25, '.');
  screen::writeAt(s_.ui, dots, row, 3, colours);
  // Cut at 25 of the field's 31 characters, since the operators start at column 32.
  screen::writeAt(s_.ui, item.description.substr(0, 25), row, 7, colours);
  screen::writeAt(s_.ui, operatorsText(item.allowedMask), row, 32, colours);
}

void ItemList::drawScreen() {
  const screen::ColourScheme& c = s_.ui.colours;
  screen::clearScreen(s_.ui, c.screenBackground);
  drawTitledFrame(s_, 24, s_.page.heading);
  screen::writeAt(s_.ui, "Current Menu: " + s_.session.currentMenu + "       ", 2, 3, c.plainText);
  screen::writeAt(s_.ui, "L", 4, 3, c.columnHeading);
  screen::writeAt(s_.ui, "DESCRIPTION", 4, 7, c.columnHeading);
  screen::writeAt(s_.ui, "OPERATORS ALLOWED", 4, 32, c.columnHeading);
  screen::writeAt(s_.ui, listKeysText, 22, 3, c.messageBox);
  drawList();
}

void ItemList::enterSubmenu(const std::string& name) {
  // Each menu is written before another one is loaded. One that could not be
  // is told, and the list stays on it as its file holds it.
  if (!shell::isSaved(shell::saveMenuPage(s_, s_.session.currentMenu, s_.page))) {
    drawScreen();
    return;
  }
  // Must come before currentMenu is overwritten: the load below takes both names.
  s_.session.previousMenu = s_.session.currentMenu;
  s_.session.currentMenu = name;
  s_.page = shell::loadMenuPage(s_, s_.session.currentMenu, s_.session.previousMenu);
  list_ = BarList{itemCount, 16, 0, 1};
  drawScreen();
}

// The item is cleared only in the page, but a submenu file is removed at once. Any answer but Y to
// the second question keeps that file and still deletes the item.
void ItemList::deleteItem(shell::MenuItem& item) {
  blankPromptLine(s_.ui);
  screen::beep(s_.ui);
  if (screen::showMessageBox(s_.ui, "Delete..Are you sure (Y/N)") != 'Y') return;
  if (auto name = followedSubmenu(item)) {
    if (screen::showMessageBox(s_.ui, "Delete sub menu file..Are you sure (Y/N)") == 'Y')
      // a menu file that is not there is removed already; a disk error was asked about.
      (void)s_.dos().remove(s_.settings.dataPath(*name + ".MNU"));
  }
  item = shell::MenuItem{};
  drawList();
}

void ItemList::editHeading() {
  blankPromptLine(s_.ui);
  std::string& heading = s_.page.heading;
  auto field = screen::TextBlock::oneLine(static_cast<int>(headingField), heading);
  screen::editTextBlock(s_.ui, " Enter New Menu Heading ", field, headingFrame,
                        screen::keepCaseMode, headingLowest, headingHighest);
  // A heading longer than the field (written by other means) keeps its end
  // unless the part shown was changed.
  std::string edited = field.line(0);
  // With a heading of 45 characters the field covers the first 39. Left alone, all 45 stay; once
  // those 39 are changed, the edited text replaces the whole heading and the last six are gone.
  if (edited != heading.substr(0, headingField)) heading = edited;
  screen::trimTrailingSpaces(heading);
  drawTitledFrame(s_, 24, heading);
  drawList();
}

void ItemList::run() {
  s_.page = shell::loadMenuPage(s_, s_.session.currentMenu, s_.session.previousMenu);
  drawScreen();
  for (;;) {
    const KeyPress key = screen::readKey(s_.ui);
    // Taken afresh for each key, because the bar may have moved and entering a submenu replaces
    // the page.
    shell::MenuItem& item = s_.page.items[list_.current()];
    const char ch = static_cast<char>(platform::dostext::asciiUpper(key.ch));
    // Enter goes down into a submenu when the item calls one; otherwise it falls through to the
    // edit branch below, where it acts like E.
    if (key.ch == enter) {
      if (auto name = followedSubmenu(item)) {
        enterSubmenu(*name);
        continue;
      }
    }
    if (key.ch == ctrlR) {
      showTimedNotice(s_.ui, "Reading..Press Ctrl-W to Write", noticeMs);
      // Kept in the caller's state rather than in the list, so an item copied in one menu can be
      // pasted after moving to another.
      state_.clipboard = item;
      continue;
    }
    if (key.ch == ctrlW) {
      // An empty description marks a free slot, so pasting cannot overwrite an item in use. With a
      // filled slot or nothing copied, the key is ignored.
      if (!state_.clipboardEmpty() && item.description.empty()) {
        showTimedNotice(s_.ui, "Information Copied.", noticeMs);
        item = state_.clipboard;
        redrawCurrentRow();
      }
      continue;
    }
    if (ch == 'D') {
      deleteItem(item);
      continue;
    }
    if (ch == 'H') {
      editHeading();
      continue;
    }
    if (ch == 'E' || key.ch == enter) {
      // The form counts items from 1, the list from 0. Answering N there reloads the page, so item
      // must not be relied on after this call.
      editMenuItem(s_, state_, list_.current() + 1);
      drawScreen();
      continue;
    }
    if (ch == 'O' && !item.description.empty()) {
      // An item without a mask gets 64 blanks, nobody marked, so that the grid has a position for
      // each operator.
      if (item.allowedMask.empty()) item.allowedMask.assign(groupMaskWidth, ' ');
      drawOperatorGrid(s_, 3, item.allowedMask);
      selectOperators(s_, 3, item.allowedMask);
      drawScreen();
      continue;
    }
    redrawCurrentRow();
    if (key.ch == esc) break;
    moveBar(s_.ui, list_, window_, barMoveOf(key));
  }
  // Deletions, pastes, headings and operator marks made in the list are written here, unless a
  // save from the form or on entering a submenu has already done so.
  shell::saveMenuPage(s_, s_.session.currentMenu, s_.page);
}

}  // namespace

bool isReservedLetter(char letter) { return letter == '?' || letter == '!'; }

// Lists the marked positions, counted from 0: marks at 0, 3 and 12 give "00,03,12". Each takes
// three characters, so sixteen fill 48, which from column 32 ends at column 79. A seventeenth
// turns the last comma into ">"; with exactly sixteen that comma is dropped.
std::string operatorsText(std::string_view mask) {
  if (mask.empty()) return {};
  if (allMarked(mask)) return "ALL";
  std::string text;
  const size_t positions = std::min(mask.size(), groupMaskWidth);
  for (size_t k = 0; k < positions; ++k) {
    if (mask[k] != 'X') continue;
    if (text.size() < 47) {
      const std::string number = screen::formatted("%02d,", static_cast<int>(k));
      text += number;
    } else if (text.size() >= 48) {
      text[47] = '>';  // more than 16: the comma after the 16th tells so
    }
  }
  if (!text.empty() && text.back() == ',') text.pop_back();
  return text;
}

// The item being edited counts too, so its own present letter is missing from the result.
std::string availableLetters(const shell::MenuPage& page) {
  std::string letters;
  for (char c = 'A'; c <= 'Z'; ++c) {
    bool taken = false;
    for (const shell::MenuItem& item : page.items) taken = taken || item.letter == c;
    if (!taken) letters += c;
  }
  return letters;
}

// The 19 characters of "Information Copied." give h = 9: the panel spans columns 28 to 50 and the
// text starts at 30. The saved area reaches two columns and one row further to take in the shadow.
// A text over 73 characters would push the panel past the left edge.
void showTimedNotice(screen::Toolkit& t, std::string_view text, int milliseconds) {
  const int h = static_cast<int>(text.size()) / 2;
  const auto saved = screen::saveRect(t, {11, 37 - h, 14, 43 + h});
  const screen::ColourScheme& c = t.colours;
  screen::drawShadowPanel(t, {11, 37 - h, 13, 41 + h}, c.messageBox.fg, c.messageBox.bg,
                          c.shadow.fg, c.shadow.bg);
  screen::writeAt(t, text, 12, 39 - h, c.messageBox);
  t.machine.console.pause(milliseconds);
  screen::restoreRect(t, saved);
}

void runMenuItemEditor(shell::Shell& s, MenuItemEditorState& state) {
  ItemList(s, state).run();
}

// Each step stores its result in the page's item before the next begins, so the later steps, and a
// second round after R, start from what was just entered. An n outside 1 to 16 does nothing.
void editMenuItem(shell::Shell& s, MenuItemEditorState& state, int n) {
  if (n < 1 || n > itemCount) return;
  const screen::ColourScheme& c = s.ui.colours;
  shell::MenuItem& item = s.page.items[n - 1];
  // The default builder holds the shell by reference, which is enough because it is used only
  // during this call.
  const screen::DosCommandBuilder builder =
      state.builder ? state.builder
                    : screen::DosCommandBuilder([&s] { return runCommandBuilder(s.ui); });
  for (;;) {
    screen::clearScreen(s.ui, c.screenBackground);
    drawTitledFrame(s, 25, item.description);
    screen::writeAt(s.ui, "Current Menu: " + s.session.currentMenu, 2, 3, c.plainText);

    screen::drawShadowPanel(s.ui, {11, 26, 13, 54}, c.messageBox.fg, c.messageBox.bg, c.shadow.fg,
                            c.shadow.bg);
    screen::writeCentred(s.ui, " AVAILABLE LETTERS ", 11, c.messageBox);
    screen::writeCentred(s.ui, availableLetters(s.page), 12, c.messageBox);
    for (;;) {
      screen::writeAt(s.ui, " MENU LETTER", 4, 6, c.editText);
      auto letter =
          screen::TextBlock::oneLine(static_cast<int>(letterField), std::string(1, item.letter));
      screen::editTextBlock(s.ui, "", letter, letterFrame, screen::upperCaseMode, letterLowest,
                            letterHighest);
      const std::string typed = letter.line(0);
      // A field left empty is stored as a blank, so the item has no letter to press.
      const char chosen = typed.empty() ? ' ' : typed[0];
      if (isReservedLetter(chosen)) {
        screen::beep(s.ui);
        continue;
      }
      item.letter = chosen;
      break;
    }
    // Wipes the letters panel and its shadow, which are needed only while the letter is chosen.
    for (int row = 11; row <= 14; ++row) blankCells(s, 50, row, 25);

    auto description =
        screen::TextBlock::oneLine(static_cast<int>(descriptionField), item.description);
    screen::editTextBlock(s.ui, " DESCRIPTION ", description, descriptionFrame,
                          screen::keepCaseMode, descriptionLowest, descriptionHighest);
    item.description = description.line(0);
    if (item.description.empty()) return;  // the slot stays empty; nothing is written

    // The title is the description, which may just have changed.
    drawTitledFrame(s, 25, item.description);
    for (int i = 0; i < 4; ++i) screen::writeCentred(s.ui, exampleLines[i], 21 + i, c.plainText);
    screen::TextBlock commands(commandLines, commandStride, static_cast<int>(shell::commandWidth));
    for (int k = 0; k < commandLines; ++k) commands.setLine(k, item.commands[k]);
    screen::editTextBlock(s.ui, " DOS COMMANDS ", commands, commandsFrame, screen::dosCommandsMode,
                          commandLowest, commandHighest, builder, s.settings.dataDrive);
    for (int k = 0; k < commandLines; ++k) item.commands[k] = commands.line(k);
    for (int row = 21; row <= 24; ++row) blankCells(s, 70, row, 4);

    if (item.allowedMask.empty()) item.allowedMask.assign(groupMaskWidth, ' ');
    drawOperatorGrid(s, 7, item.allowedMask);
    selectOperators(s, 7, item.allowedMask);

    // Only R and N are singled out; whatever else the box returns saves, which is how Enter comes
    // to mean S.
    const int answer = screen::showMessageBox(s.ui, saveQuestion);
    if (answer == 'R') continue;
    if (answer == 'N')  // drops every change since the menu was last written
      s.page = shell::loadMenuPage(s, s.session.currentMenu, s.session.previousMenu);
    else
      shell::saveMenuPage(s, s.session.currentMenu, s.page);
    return;
  }
}

}  // namespace admin
