#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "shell/Shell.h"

namespace shell {

struct SessionScreens;

// The start path split as DOS splits a path: drive, directory, file name.
// A missing or non-letter drive gives C, a missing directory "\MENUDIR\",
// a missing name "MAIN"; the extension is dropped.
void splitStartPath(std::string_view startPath, ShellSettings& settings);

// The options of the option string that need no machine: "/N", "/A", "/T"
// and "/M". "/GM" asks the mouse driver and is read by startShell.
void readOptions(std::string_view options, ShellSettings& settings);
bool wantsMouse(std::string_view options);

// The text mode the shell works in for the mode found at start: 7 stays 7,
// 0 and 2 become 2 (both monochrome), any other mode becomes colour mode 3.
int chosenTextMode(int foundMode);
bool isColourMode(int textMode);

// The whole start-up: the command line (without the program name), the
// installer check (of a data directory that is there), the text mode and colours, the handlers, then the session
// loop. Returns the exit status: 1 after a start-up failure, else 0.
int startShell(Shell& s, const std::vector<std::string>& arguments,
               const SessionScreens& screens);

// Ctrl-Break stays ignored (the host layer never lets it end the program);
// disk errors show their line on row 25, printer errors a message box.
void installErrorHandlers(Shell& s);

// The "PLEASE WAIT" notice in the middle of the screen; returns at once.
void showPleaseWait(Shell& s);

// Gives the screen back as it was found: the saved video mode, a black
// screen, the cursor at the top left with its saved shape.
void restoreScreen(Shell& s);

// Sets the shell's own text mode again (after restoreScreen, when a
// hand-over failed and the shell goes on).
void applyTextMode(Shell& s);

}  // namespace shell
