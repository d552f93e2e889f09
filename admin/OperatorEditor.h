#pragma once
#include <string_view>

#include "shell/Shell.h"

namespace admin {

// F1 of the key operator: the " EDIT PASSWORDS " list of the 64 operator
// numbers with their passwords (shown in clear: keeping them is this screen's
// job), own-password flags, last-change dates and names. D deletes an
// operator, E edits his password and name, A (or Enter) adds one and leads
// into the add-operator-to-menus screen, P flips the own-password flag. The
// list shows the table as MENU.DAT holds it when the editor opens. Each
// change is written to MENU.DAT at once; one that is not (another terminal
// changed the same operator, a disk error) is told in a message box, and the
// list then shows the operator as the file holds him. Opened while the key password is
// empty, it starts in the key-password field. Esc is refused while leaving
// would let one password log in as two operators or leave operators without
// a key operator; afterwards the sorted operator list is built again.
void runOperatorEditor(shell::Shell& s);

// Why leaving the editor is refused, if it is.
enum class LeaveRefusal {
  none,
  duplicateKeyPassword,  // an operator 1..63 has the key operator's password
  keyPasswordNeeded,     // operators 1..63 have passwords but 00 has none
  duplicatePassword,     // two operators 1..63 share a password
};
LeaveRefusal leaveRefusal(const shell::OperatorTable& operators);
// The message box text of a refusal; empty for none.
std::string_view leaveRefusalText(LeaveRefusal refusal);

// Takes operator k out of every item of the page, except items open to all
// 64 operators, which stay so. Returns whether any mask changed.
bool withdrawOperator(shell::MenuPage& page, int operatorNumber);

// Withdraws operator k from every menu file of the data directory, behind the
// "PLEASE WAIT" notice; a menu file is written back only when it changed, and
// one that cannot be read is left alone. Afterwards the current menu name and
// its page are as before. Returns how many menus that needed it could not be
// written (nothing is shown).
[[nodiscard]] int removeOperatorFromAllMenus(shell::Shell& s, int operatorNumber);

// Removes every waiting message copy of operator k (MESSkk.000 to .999), so
// that none passes to the next operator given his number. Returns how many
// copies could not be removed (nothing is shown).
[[nodiscard]] int removeWaitingMessages(shell::Shell& s, int operatorNumber);

}  // namespace admin
