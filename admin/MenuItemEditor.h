#pragma once
#include <string>
#include <string_view>

#include "screen/TextEditor.h"
#include "screen/Toolkit.h"
#include "shell/Shell.h"

namespace admin {

// What the menu item editor keeps beyond one run: the item clipboard, which
// Ctrl-R fills and Ctrl-W pastes from for the rest of the program's run, and
// the DOS command builder that F1 in the command lines opens (empty: the
// real one, runCommandBuilder).
struct MenuItemEditorState {
  shell::MenuItem clipboard;  // empty while its description is empty
  screen::DosCommandBuilder builder;
  bool clipboardEmpty() const { return clipboard.description.empty(); }
};

// What the editor lets a menu's fields hold (codes as typed, the letter in
// capitals); a menu given as text is checked against the same.
inline constexpr int letterLowest = 32, letterHighest = 90;
inline constexpr int descriptionLowest = 32, descriptionHighest = 126;
inline constexpr int commandLowest = 32, commandHighest = 126;
inline constexpr int headingLowest = 1, headingHighest = 255;
// "?" and "!" are the menu's own keys (installer, log-off message): no item takes them.
bool isReservedLetter(char letter);

// The operators column of the item list: the numbers of the operators the
// mask allows as "%02d," up to 16 of them, ">" in place of the comma after
// the 16th when more follow, the last comma dropped; "ALL" for 64 "X"; empty
// for an empty mask.
std::string operatorsText(std::string_view mask);

// The letters A to Z that no item of the page has, in order.
std::string availableLetters(const shell::MenuPage& page);

// A one-line notice in a shadowed box in the middle of the screen for the
// given time; the screen under it is put back.
void showTimedNotice(screen::Toolkit& t, std::string_view text, int milliseconds);

// F2 of the key operator: the item list of the current menu, with its item
// edit, delete, heading, operators, copy and paste, and sub-menus followed by
// Enter. The menu is written when an item edit is saved, before a sub-menu is
// entered and when the editor is left; the current menu name stays on the
// menu last shown.
void runMenuItemEditor(shell::Shell& s, MenuItemEditorState& state);

// Edits item n (1 to 16) of the page: letter, description, command lines and
// operators, then asks whether to edit again, drop the changes (the menu is
// loaded again from its file) or save.
void editMenuItem(shell::Shell& s, MenuItemEditorState& state, int n);

}  // namespace admin
