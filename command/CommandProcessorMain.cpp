// The program COMMAND.COM: its arguments, the machine it runs on, the boot.
#include "command/CommandProcessor.h"

#include "platform/CriticalError.h"
#include "platform/Dos.h"
#include "platform/HostIo.h"
#include "platform/HostProcesses.h"
#include "platform/OwnProcess.h"
#include "platform/TerminalModes.h"
#include "platform/TerminalType.h"

namespace command {

using namespace platform;

int commandProcessorMain(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  // "-c COMMAND" is how sshd and su run a command through a login shell: a
  // way past the menu, so none is run.
  if (!args.empty() && args[0] == "-c") {
    host::writeAll(2, "COMMAND.COM runs no command given with -c: log in on a terminal for the menu.\n");
    return 1;
  }
  // Started as a login shell (argument zero "-COMMAND.COM"), it boots.
  const bool loginShell = argc > 0 && argv[0] && argv[0][0] == '-';
  const bool boot = loginShell || (!args.empty() && args[0] == "--boot");
  if (boot && (!terminalModes::isTerminal(0) || !terminalModes::isTerminal(1))) {
    host::writeAll(2, "COMMAND.COM needs a terminal to start the menu.\n");
    return 1;
  }

  CriticalErrorHook hook;
  Dos dos(Dos::optionsFromEnvironment(), hook);
  // Its destructor hands the current drive and directories back to a parent program.
  HostProcesses processes(dos);

  CommandProcessor::Options options;
  options.terminal = terminalModes::isTerminal(0);
  options.signals = true;
  options.selfFile = host::ownExecutable();
  CommandProcessor processor(dos, options);
  processor.loadEnvironment(host::ownEnvironment());

  auto joined = [&](size_t from) {
    std::string line;
    for (size_t i = from; i < args.size(); ++i) line += (i > from ? " " : "") + args[i];
    return line;
  };
  int status = 0;
  if (boot) {
    char bootDrive = 'C';
    if (std::optional<std::string> own = dos.dosPathOfHost(options.selfFile)) bootDrive = (*own)[0];
    // MENU.BAT lies in the root of the boot drive: without a PATH of its own
    // the machine finds it from any directory, as the welcome to DOS promises.
    if (!processor.variable("PATH")) processor.setVariable("PATH", std::string(1, bootDrive) + ":\\");
    // The menu's programs draw a member of the xterm family that this host has
    // no description of as xterm-256color: the host programs of its items are
    // told so too, or they could not draw at all.
    if (std::optional<std::string> term = processor.variable("TERM")) {
      const std::string drawnWith = terminalType::drawnWith(*term, 1);
      if (!drawnWith.empty() && drawnWith != *term) processor.setVariable("TERM", drawnWith);
    }
    // This boot of the terminal, for the menu's session log: a log left by
    // another boot (a terminal number given to someone else) is never resumed.
    processor.setVariable("ZARVEK_BOOT", host::runIdentity());
    status = processor.runBoot(std::string(1, bootDrive) + ":\\AUTOEXEC.BAT");
  } else if (args.empty()) {
    status = processor.runPrompt();
  } else if (upperCase(args[0]) == "/C") {
    status = processor.runLine(joined(1));
  } else if (upperCase(args[0]) == "/K") {
    processor.runLine(joined(1));
    status = processor.exitRequested() ? processor.errorLevel() : processor.runPrompt();
  } else {
    status = processor.runLine(joined(0));
  }
  if (processor.hungUp()) {
    processor.stampHangUp();
    return 129;
  }
  return status & 0xFF;
}

}  // namespace command
