#pragma once
#include <string>
#include <string_view>
#include <vector>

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

// What the editor lets a password and a name hold (codes as typed; the
// password in capitals), and their widths in MENU.DAT.
inline constexpr int passwordLowest = 32, passwordHighest = 90, passwordWidth = 20;
inline constexpr int nameLowest = 32, nameHighest = 122, nameWidth = 29;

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
// its page are as before. A menu left as it was (refused, or not written) is
// told in a message box.
void removeOperatorFromAllMenus(shell::Shell& s, int operatorNumber);
// The withdrawal itself, telling nobody: the menus whose files it changed,
// and those it left as they were because another terminal had changed the
// same operators meanwhile (refused) or the file could not be written.
struct MenuWithdrawal {
  std::vector<std::string> written, refused, failed;
};
MenuWithdrawal withdrawFromAllMenus(const shell::DataFiles& files, int operatorNumber);

// Removes every waiting message copy of operator k (MESSkk.000 to .999), so
// that none passes to the next operator given his number. Returns how many
// copies could not be removed (nothing is shown).
[[nodiscard]] int removeWaitingMessages(shell::Shell& s, int operatorNumber);
[[nodiscard]] int removeWaitingMessages(const shell::DataFiles& files, int operatorNumber);

}  // namespace admin
