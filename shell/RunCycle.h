#pragma once
#include <string>
#include <string_view>

#include "shell/Shell.h"

namespace shell {

// Running an item and handing over to DOS.

enum class RunOutcome { menuChanged, ended };

// Runs the item at visible position p (1-based): a "CM" item changes the
// current menu; any other writes MENU.LOG and MTMP.BAT and the shell must end.
RunOutcome runSelectedItem(Shell& s, int position);
// F8 of the key operator: writes the way out to DOS (the caller deletes MENU.LOG and ends).
void exitToDos(Shell& s);
// "?" of the key operator; returns only when INSTALL.EXE could not be started.
void handOverToInstaller(Shell& s);
// Runs "%c:%sMENU%02d.BAT" of the operator as a child when it exists.
void runLoginBatch(Shell& s, int operatorNumber);
// The bracket prompt: asks for each [prompt] of a command line and puts the answer in its place.
std::string askBracketParameter(Shell& s, std::string_view commandLine);

// The session log (MENU.LOG) and usage records.

void writeSessionLog(Shell& s, std::string_view description, std::string_view projectName);
// At the start of a log-in cycle: restores menu, item and password from MENU.LOG,
// records the finished item's usage and rewrites the log. False when there is none.
bool resumeFromSessionLog(Shell& s);
void deleteSessionLog(Shell& s);
void recordUsage(Shell& s);

}  // namespace shell
