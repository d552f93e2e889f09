#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "screen/Toolkit.h"

namespace shell {

// The operator masks (a menu item's allowed operators, an operator group, a
// message's recipient line): "X" at position k marks operator k; the first
// 64 positions count.
inline constexpr size_t operatorMaskWidth = 64;
inline bool maskMarks(std::string_view mask, int op) {
  return op >= 0 && static_cast<size_t>(op) < mask.size() && mask[op] == 'X';
}
inline bool maskMarksAll(std::string_view mask) {
  return mask.size() >= operatorMaskWidth &&
         mask.substr(0, operatorMaskWidth).find_first_not_of('X') == std::string_view::npos;
}

// Settings from the command line; fixed after start-up.
struct ShellSettings {
  char dataDrive = 'C';
  std::string dataDirectory = "\\MENUDIR\\";  // leading and trailing backslash
  std::string startMenu = "MAIN";
  bool colourDisplay = true;
  bool directVideo = true;
  int16_t logoffMinutes = 3;
  bool usageTracking = true;
  int16_t mouseButtons = 0;
  int savedVideoMode = 3;
  uint8_t savedCursorStart = 6, savedCursorEnd = 7;

  // "%c:%s%s": a file of the data directory, e.g. C:\MENUDIR\MENU.DAT.
  std::string dataPath(std::string_view fileName) const {
    std::string p;
    p += dataDrive;
    p += ':';
    p += dataDirectory;
    p += fileName;
    return p;
  }
};

enum class EntryMode { typedPassword, resumed, firstUse, keyPasswordSet };

// The refused passwords in a row on this terminal, and when the last was
// refused (milliseconds since 1970 by the clock's local time); see LoginDelay.h.
struct RefusalCount {
  int count = 0;
  int64_t lastMs = 0;
};

struct SessionState {
  int operatorNumber = 0;
  std::string enteredPassword;  // up to 38 characters, upper case
  EntryMode entryMode = EntryMode::typedPassword;
  std::string previousPassword;
  std::string currentMenu;   // up to 8 characters
  std::string previousMenu;  // up to 8 characters
  int currentItem = 1;       // 1 .. the items the menu shows (view.count)
  int waitingCount = 0;
  std::string logoffMessage;  // up to 50 characters
  int logoffMinute = 0;
  // What is wrong with this terminal's session folder of the data directory
  // (another account's, open to others, a link); nothing when it may be used.
  std::optional<std::string> sessionFolderProblem;
  RefusalCount refusals;       // as this terminal's session file holds them
  bool loggedIn = false;       // an operator is logged in (for the log-off's audit line)
  std::string refusalAudited;  // the refusal of everyone last put on the audit trail
};

struct OperatorRecord {
  char ownPassword = 'N';  // 'Y': may change his own password
  std::string password;    // up to 20 characters; empty: no operator
  std::string name;        // up to 29 characters
  std::string lastChange;  // "%02d-%02d" month and day, as read
};

// One entry of the sorted operator list: up to 13 name bytes (or "~"), then
// the operator number + 1, then zeros; 15 bytes compared as plain bytes.
using OperatorListEntry = std::array<uint8_t, 15>;

// How the last load reached MENU.DAT. Only a table reached for reading and
// writing can be a first use; in every other state nobody is let in without
// a password, and the log-in screen says why.
enum class OperatorFileState {
  readWrite,        // loaded, or made anew in the data directory
  readOnly,         // loaded read-only: record writes fail
  unreadable,       // exists but opens neither way: the table stays empty
  notCreated,       // missing, and it could not be made: the table stays empty
  noDataDirectory,  // the data directory (or its drive) is not there, or is an empty
                    // folder without MENU.DAT and INSTALL.EXE: nothing is made
  missing,          // missing or empty where menus, groups, messages or usage files
                    // show the data directory in use: nothing is made, nobody let in
  noKeyPassword,    // a shared machine without a key password: nobody is let in
};

struct OperatorTable {
  std::array<OperatorRecord, 64> records{};
  std::array<OperatorListEntry, 64> sorted{};
  OperatorFileState state = OperatorFileState::readWrite;
  // Each record's bytes as last read from MENU.DAT or written to it, so that a
  // record write can tell a change another terminal made meanwhile. Only a
  // table that loadOperatorTable filled has them.
  bool recordsKnown = false;
  std::array<std::string, 64> recordBytes{};
  const std::string& keyPassword() const { return records[0].password; }
  bool anyPassword() const {
    for (const auto& r : records)
      if (!r.password.empty()) return true;
    return false;
  }
  // First use: nobody has a password in a table that could be read and written.
  bool firstUse() const { return state == OperatorFileState::readWrite && !anyPassword(); }
};

struct MenuItem {
  char letter = ' ';
  std::string description;  // up to 31; empty: an empty slot
  std::string allowedMask;  // up to 64; 'X' at k: operator k may use it
  std::array<std::string, 10> commands{};  // up to 127 each
  bool allows(int op) const { return maskMarks(allowedMask, op); }
  bool operator==(const MenuItem&) const = default;
};

// Where a page came from, so that its save can tell another terminal's
// change to the file made since.
struct MenuPageOrigin {
  std::string path;                  // the menu file; empty: not loaded from a file's place
  std::optional<std::string> bytes;  // the file as loaded or last written; none: there was none
  std::string pageBytes;             // when there was none: the default page as loaded, encoded
};

struct MenuPage {
  std::string heading;  // up to 50; empty: the product name is shown
  std::array<MenuItem, 16> items{};
  MenuPageOrigin origin{};
  // The same heading and items, wherever each page was loaded from.
  bool sameContent(const MenuPage& other) const { return heading == other.heading && items == other.items; }
};

// What a save of a shared file did.
enum class SaveOutcome {
  written,  // the file holds what was in memory
  merged,   // another terminal had changed other fields: the file and memory hold both changes
  refused,  // another terminal had changed the same field: nothing written, memory reloaded
  failed,   // the file could not be written
};
// Whether the file now holds the change (alone, or with another terminal's).
inline bool isSaved(SaveOutcome outcome) {
  return outcome == SaveOutcome::written || outcome == SaveOutcome::merged;
}

struct MenuViewEntry {
  int slot = 1;  // 1..16
  char letter = ' ';
  std::string description;
};

struct MenuView {
  int count = 0;
  std::array<MenuViewEntry, 17> entries{};  // positions 1..count
  std::string letters;                      // the letters of positions 1..count
  int itemColumn = 1;
};

// The data directory's files as their readers and writers reach them: the
// DOS, the clock that dates what is written, the settings that place them.
// The screens pass the shell's; a command without a screen passes its own.
struct DataFiles {
  platform::Dos& dos;
  platform::Clock& clock;
  const ShellSettings& settings;
};

// The shell of one run: every record it keeps, with the toolkit it draws with.
struct Shell {
  screen::Toolkit& ui;
  ShellSettings settings{};
  SessionState session{};
  OperatorTable operators{};
  MenuPage page{};
  MenuView view{};

  platform::Machine& machine() { return ui.machine; }
  platform::Dos& dos() { return ui.machine.dos; }
  DataFiles files() { return DataFiles{ui.machine.dos, ui.machine.clock, settings}; }
};

}  // namespace shell
