#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "shell/Shell.h"

namespace shell {

// Running an item and handing over to DOS.

enum class RunOutcome { menuChanged, ended };

// Runs the item at visible position p (1-based): a "CM" item changes the
// current menu; any other writes MENU.LOG and MTMP.BAT and the shell must end.
// When MTMP.BAT cannot be written the operator is told and stays at the menu
// (menuChanged), MENU.LOG as it was.
RunOutcome runSelectedItem(Shell& s, int position);
// F8 of the key operator: writes the way out to DOS and asks the booted command
// processor for its prompt (the caller deletes MENU.LOG and ends). False, after
// a message box, when MTMP.BAT could not be written: the shell stays.
bool exitToDos(Shell& s);
// "?" of the key operator; returns only when INSTALL.EXE could not be started.
void handOverToInstaller(Shell& s);
// Runs "%c:%sMENU%02d.BAT" of the operator as a child when it exists.
void runLoginBatch(Shell& s, int operatorNumber);
// The bracket prompt: asks for the first [prompt] of a command line and puts the
// answer in its place (the item run asks again while the line holds a "[").
std::string askBracketParameter(Shell& s, std::string_view commandLine);

// The item run's rules on command lines, without screen or disk (the editors
// use the sub-menu test and name rule too).

inline constexpr size_t commandLineWidth = 127;  // the longest DOS command line

// A keyword counts only at the very start of a line, in either case.
bool beginsWithKeyword(std::string_view line, std::string_view keyword);
// A first command line beginning with "CM" makes the item a sub-menu item.
bool isSubmenuLine(std::string_view firstLine);
// The sub-menu name: the 8 characters after the first "\" (when there is one
// past position 0), else the 8 from position 3; cut before a "." and before a
// blank unless it is the first character. "CM SALES" gives SALES.
std::string submenuName(std::string_view firstLine);
// The first "U#" (either case) replaced by the operator number as two digits.
std::string withOperatorNumber(std::string_view line, int operatorNumber);

// A line split at its first "[": the text before it, the prompt up to the first
// "]" after it (or to the end), and the text after that "]".
struct BracketParts {
  std::string prefix, prompt, rest;
};
std::optional<BracketParts> splitBracket(std::string_view line);
// The most characters the answer may have: 70 less the prompt's length, and
// no more than keeps the rebuilt line within commandLineWidth.
int bracketAnswerLimit(const BracketParts& parts);
// prefix + answer + rest. The answer is one word of the line, whatever the
// line is (IF, FOR, GOTO, CALL, SET, a program's arguments): control
// characters and double quotes are dropped, a "%" is written "%%" (no batch
// variable is read from it), and an answer holding a blank, "=", ",", ";",
// a parenthesis, "%", "+", "/" or a redirection, or that is one of IF's
// words NOT, EXIST and ERRORLEVEL, is put in double quotes (unless the line
// already quotes it). Cut to commandLineWidth.
std::string joinBracketAnswer(const BracketParts& parts, std::string_view answer);

// The session log (MENU.LOG) and usage records.

// Writes MENU.LOG whole; false when it could not be written (the old one stays).
bool writeSessionLog(Shell& s, std::string_view description, std::string_view projectName);
// At the start of a log-in cycle: restores menu, item and password from MENU.LOG,
// records the finished item's usage and rewrites the log. False when there is none.
bool resumeFromSessionLog(Shell& s);
void deleteSessionLog(Shell& s);
void recordUsage(Shell& s);
// A usage record that could not be written (or an item's MENU.LOG, which its
// record is made from) is remembered in the data directory, so that the key
// operator is told at his next menu on any terminal: an empty file
// USAGE.ERR, which nothing can tear and whose making needs no room for data.
void noteUsageNotRecorded(Shell& s);
// At the key operator's menu: a message box when usage records went
// unwritten since he was last told; then they are forgotten.
void tellUnrecordedUsage(Shell& s);
inline constexpr std::string_view usageNotRecordedText =
    "A usage record could not be written..Disk error...Press Enter";

}  // namespace shell
