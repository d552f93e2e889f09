// ZARVEK.EXE: the menu shell. MENU.BAT starts it with the start path and the
// option string, and again after every menu item has run.
#include <string>
#include <vector>

#include "admin/MenuItemEditor.h"
#include "messages/MessageFile.h"
#include "platform/Terminal.h"
#include "screen/Toolkit.h"
#include "shell/SessionLoop.h"
#include "shell/Startup.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  // The terminal reports the mouse only when the shell is to use it.
  platform::RealMachine::Options options;
  options.mouse = arguments.size() > 1 && shell::wantsMouse(arguments[1]);
  platform::RealMachine real(options);
  platform::Machine& machine = real.machine();

  screen::Toolkit ui{machine};
  shell::Shell s{ui};
  // The screens of the editors and of messaging are added here as they come.
  shell::SessionScreens screens;
  // The item clipboard lives for the whole run, across openings of the editor.
  admin::MenuItemEditorState itemEditor;
  screens.menuItemEditor = [&itemEditor](shell::Shell& sh) { admin::runMenuItemEditor(sh, itemEditor); };
  screens.countWaitingMessages = [](shell::Shell& sh) { return messages::countWaitingMessages(sh); };
  int status = shell::startShell(s, arguments, screens);
  machine.processes.exit(status);
}
