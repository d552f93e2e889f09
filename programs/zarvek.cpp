// ZARVEK.EXE: the menu shell. MENU.BAT starts it with the start path and the
// option string, and again after every menu item has run.
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "admin/GroupFile.h"
#include "admin/MenuItemEditor.h"
#include "admin/OperatorEditor.h"
#include "messages/LeaveMessage.h"
#include "messages/MessageFile.h"
#include "messages/MessageReader.h"
#include "messages/MessageStatus.h"
#include "platform/RealMachine.h"
#include "platform/TerminalConsole.h"
#include "screen/Toolkit.h"
#include "shell/SessionLoop.h"
#include "shell/Startup.h"
#include "platform/Rights.h"

int main(int argc, char** argv) {
  // Before anything else: what a set-id start keeps, and what it gives up.
  platform::rights::secureStart(true);
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  // The terminal reports the mouse only when the shell is to use it.
  platform::RealMachine::Options options;
  options.mouse = arguments.size() > 1 && shell::wantsMouse(arguments[1]);
  // A hang-up ends the run at once (the session log has been dealt with).
  options.afterHangUp = [] { std::exit(platform::TerminalConsole::hangUpStatus); };
  platform::RealMachine real(options);
  if (!real.failure().empty()) {
    std::fprintf(stderr, "ZARVEK.EXE %s\n", real.failure().c_str());
    return 1;
  }
  platform::Machine& machine = real.machine();

  screen::Toolkit ui{machine};
  shell::Shell s{ui};
  // The screens of the editors and of messaging are added here as they come.
  shell::SessionScreens screens;
  screens.operatorEditor = [](shell::Shell& sh) { admin::runOperatorEditor(sh); };
  // The item clipboard lives for the whole run, across openings of the editor.
  admin::MenuItemEditorState itemEditor;
  screens.menuItemEditor = [&itemEditor](shell::Shell& sh) { admin::runMenuItemEditor(sh, itemEditor); };
  // Messaging reaches the editors' operator groups only through these two.
  messages::RecipientGroups groups;
  groups.load = [](shell::Shell& sh, std::string_view name) -> std::optional<std::string> {
    std::string mask;
    if (!admin::loadOperatorGroup(sh, name, mask)) return std::nullopt;
    return mask;
  };
  groups.save = [](shell::Shell& sh, std::string_view name, std::string_view mask) {
    return admin::saveOperatorGroup(sh, name, mask);
  };
  screens.leaveMessage = [&groups](shell::Shell& sh) { messages::leaveMessage(sh, groups); };
  screens.readMessages = [&groups](shell::Shell& sh, bool printAll) {
    messages::readMessages(sh, printAll, groups);
  };
  screens.messageStatus = [&groups](shell::Shell& sh) { messages::messageStatus(sh, groups); };
  screens.countWaitingMessages = [](shell::Shell& sh) { return messages::countWaitingMessages(sh); };
  int status = shell::startShell(s, arguments, screens);
  machine.processes.exit(status);
}
