#pragma once
#include <functional>

#include "platform/KeyPress.h"
#include "shell/Shell.h"

namespace shell {

// The screens the menu reaches that live outside the shell library (the
// administration editors and messaging). An empty hook takes its key and
// does nothing.
struct SessionScreens {
  std::function<void(Shell&)> operatorEditor;  // F1 of the key operator
  std::function<void(Shell&)> menuItemEditor;  // F2 of the key operator
  std::function<void(Shell&)> leaveMessage;    // F3
  std::function<void(Shell&)> messageStatus;   // F5
  std::function<void(Shell&, bool printAll)> readMessages;  // F4, F6
  std::function<int(Shell&)> countWaitingMessages;          // the menu's "F4-MESSAGES"
};

// Runs log-in cycles (identify an operator, then his menu) until an item
// run or F8 ends the shell. Returns with the screen as the last action left it.
void runSessionLoop(Shell& s, const SessionScreens& screens);

// What one dispatched key asks of the menu cycle.
enum class KeyOutcome { stay, redraw, logOff, end };
// Dispatches one key of the menu's key cycle.
KeyOutcome dispatchMenuKey(Shell& s, const SessionScreens& screens, platform::KeyPress k);

// F1 of an operator who may change his own password.
void changeOwnPassword(Shell& s);

}  // namespace shell
