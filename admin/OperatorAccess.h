#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "shell/Shell.h"

namespace admin {

// Which operators may use a menu item: its allowed mask, position k "X" when
// operator k may. These helpers change one position; a mask shorter than the
// position is first filled up with blanks to 64 (the missing positions meant
// "not allowed" already).

// Position k becomes "X".
void allowOperator(std::string& mask, int k);
// Position k becomes a blank; a mask that does not reach it stays as it is.
void denyOperator(std::string& mask, int k);
// A blank at k (or no position k at all) becomes "X", anything else a blank.
void flipOperator(std::string& mask, int k);

// The sub-menu an item leads to: the name from its first command line when
// that line begins with "CM" (in either case) and gives a name. An item whose
// line is "CM" alone names no menu and so is followed nowhere.
std::optional<std::string> followedSubmenu(const shell::MenuItem& item);

// The add-operator-to-menus screen for operator k: starts on the start menu,
// walks into sub-menus with Enter, and includes or excludes operator k in the
// items with Space, A (all items) and C (none). Each menu is written when it
// is left; afterwards the menu that was current (and the previous menu name)
// and the screen are as they were.
void runAddOperatorToMenus(shell::Shell& s, int operatorNumber);

}  // namespace admin
