// ZARVEK.EXE: the menu shell. MENU.BAT starts it with the start path and the
// option string, and again after every menu item has run.
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "admin/GroupFile.h"
#include "admin/HostSubcommands.h"
#include "admin/MenuItemEditor.h"
#include "admin/OperatorEditor.h"
#include "messages/LeaveMessage.h"
#include "messages/MessageFile.h"
#include "messages/MessageReader.h"
#include "messages/MessageStatus.h"
#include "platform/HostAccount.h"
#include "platform/MachineRoot.h"
#include "platform/RealMachine.h"
#include "platform/TerminalConsole.h"
#include "screen/Toolkit.h"
#include "shell/SessionLoop.h"
#include "shell/Startup.h"
#include "platform/Rights.h"

namespace {

// A shared machine's files are its account's alone: started without that
// account's rights (a nosuid mount, a start under no_new_privs), the program
// could read none of them and says so rather than showing a broken screen.
std::optional<std::string> withoutItsRights(const platform::Dos::Options& options) {
  if (options.machineRights) return std::nullopt;
  const uid_t self = platform::rights::effectiveUid();
  // A machine of this account's own (every personal one) needs no look at the account database.
  if (platform::host::ownerOf(options.root) == self || !platform::machine::isSharedMachine(options.root))
    return std::nullopt;
  if (self == 0 || self == platform::rights::machineAccountUid()) return std::nullopt;
  return "ZARVEK.EXE of the shared machine in " + options.root +
         " runs without the machine's rights (a nosuid mount, or a start that may not take them)";
}

// `ZARVEK.EXE --admin WORDS...`: an administration subcommand on the machine
// this program belongs to, with its rights; how `zarvek` reaches a shared
// machine for anyone but root. No terminal is needed unless a password is asked.
int runAdministration(const std::vector<std::string>& words) {
  constexpr int noMachine = static_cast<int>(admin::CommandStatus::noMachine);
  if (words.empty() || !admin::isHostSubcommand(words[0])) {
    std::fprintf(stderr, "zarvek: ZARVEK.EXE --admin runs operator, menu or usage (see zarvek --help)\n");
    return static_cast<int>(admin::CommandStatus::usage);
  }
  platform::Dos::Options options = platform::Dos::optionsFromEnvironment();
  // Never the caller's home: a machine named to it, else the one it lies in.
  if (!std::getenv("ZARVEK_ROOT")) options.root = platform::Dos::rootOfOwnProgram();
  if (options.root.empty()) {
    std::fprintf(stderr, "zarvek: ZARVEK.EXE --admin lies in no machine and none is named (ZARVEK_ROOT)\n");
    return noMachine;
  }
  if (std::optional<std::string> problem = withoutItsRights(options)) {
    std::fprintf(stderr, "zarvek: %s: nothing is done\n", problem->c_str());
    return noMachine;
  }
  if (platform::machine::isSharedMachine(options.root)) {
    // Changed by hand (an owner, a mode, a link put in): never used.
    if (std::optional<std::string> problem = platform::machine::sharedMachineProblem(options.root)) {
      std::fprintf(stderr, "zarvek: the shared machine in %s is refused: %s\n", options.root.c_str(),
                   problem->c_str());
      return noMachine;
    }
  }
  return admin::runHostSubcommand(words, options);
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything else: what a set-id start keeps, and what it gives up.
  platform::rights::secureStart(true);
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (!arguments.empty() && arguments[0] == "--admin")
    return runAdministration({arguments.begin() + 1, arguments.end()});
  platform::Dos::Options where = platform::Dos::optionsFromEnvironment();
  if (std::optional<std::string> problem = withoutItsRights(where)) {
    std::fprintf(stderr, "ZARVEK.EXE: %s\n", problem->c_str());
    return 1;
  }
  // The terminal reports the mouse only when the shell is to use it.
  platform::RealMachine::Options options;
  options.dos = std::move(where);
  options.mouse = arguments.size() > 1 && shell::wantsMouse(arguments[1]);
  // A hang-up ends the run at once (the session log has been dealt with).
  options.afterHangUp = [] { std::exit(platform::TerminalConsole::hangUpStatus); };
  platform::RealMachine real(options);
  if (real.failure()) {
    std::fprintf(stderr, "ZARVEK.EXE %s\n", real.failure()->c_str());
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
