#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Clock.h"
#include "shell/Shell.h"

namespace shell {

// MENU.DAT: 64 records of 65 bytes, no header and no line ends.
inline constexpr int operatorCount = 64;
inline constexpr int operatorRecordSize = 65;
inline constexpr int operatorFileSize = operatorCount * operatorRecordSize;  // 4160

// The scramble: the character at position i is stored as its code + i + a
// constant, one for even and one for odd positions, wrapping at 256.
inline constexpr int scrambleEven = 19;
inline constexpr int scrambleOdd = 37;
void scramblePassword(std::string& password);
// Undoes scramblePassword; the text ends at a zero byte that unscrambling makes.
void unscramblePassword(std::string& password);

// Fills the records and the sorted list from the bytes of a MENU.DAT; bytes
// the file does not reach leave their fields cleared. Reads nothing else.
void parseOperatorTable(std::string_view bytes, OperatorTable& table);
// The 65 bytes of one record, with `today` as its last-change date.
std::string encodeOperatorRecord(const OperatorRecord& record, const platform::DateTime& today);
// The sorted-list entry of operator k with this name.
OperatorListEntry operatorListEntry(std::string_view name, int operatorNumber);

// Loads MENU.DAT of the data directory into s.operators, creating it (owner
// read and write only) behind "PLEASE WAIT" when it does not exist; the table
// stays empty and s.operators.state says why when the file cannot be made
// (notCreated) or the data directory is not there (noDataDirectory: nothing
// is created, the directory least of all). A missing MENU.DAT is made only
// beside INSTALL.EXE: a folder without either is an empty mount point. A file that exists but cannot be
// opened for reading and writing is never created anew: it is loaded
// read-only (readOnly), or the table stays empty (unreadable).
void loadOperatorTable(Shell& s);
// The same load into any table; `beforeMaking` is called before MENU.DAT is
// made (the screens show "PLEASE WAIT" there).
void loadOperatorTable(const DataFiles& files, OperatorTable& table,
                       const std::function<void()>& beforeMaking = {});
// loadOperatorTable again, as the file holds the table now (another terminal
// may have changed it since the log-in); when the file cannot be read now,
// the table as last read stays.
void reloadOperatorTable(Shell& s);
// Builds the sorted operator list again from the names in memory.
void rebuildOperatorList(Shell& s);
// The record that holds both terminals' changes to `base`, field by field
// (own-password flag, password, name); nothing when both changed the same
// field differently.
std::optional<OperatorRecord> mergeOperatorRecords(const OperatorRecord& base,
                                                   const OperatorRecord& mine,
                                                   const OperatorRecord& theirs);
// Writes record k with today's date, under a lock on the record. When another
// terminal wrote the record since the table was loaded, the changes are
// merged (memory takes the other's fields too); when both changed the same
// field, nothing is written and memory takes the file's record (refused).
// When the record cannot be written (a read-only or failing disk), memory
// takes the record as the file holds it (failed). Nothing is shown.
SaveOutcome writeOperatorRecord(Shell& s, int operatorNumber);
SaveOutcome writeOperatorRecord(const DataFiles& files, OperatorTable& table, int operatorNumber);
// The highest operator number whose non-empty password equals the text, or -1.
int findOperatorByPassword(const Shell& s, std::string_view password);

}  // namespace shell
