#pragma once
// The key operator's work without the screens, for administrators and their
// scripts: `operator list|set|delete` and `menu list|export|import`. Each does
// what its screen does (F1, F2) with the same checks, locks and merges, and
// needs no terminal unless a password is asked. The same entry point serves
// the host command `zarvek` and a machine's own ZARVEK.EXE, so nothing here
// assumes which process it runs in.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AuditLog.h"
#include "platform/Clock.h"
#include "platform/Dos.h"

namespace admin {

// How a command talks to whoever started it.
struct CommandIo {
  std::function<void(std::string_view)> out;  // standard output: listings, a menu's text
  std::function<void(std::string_view)> err;  // standard error: a line a problem or note
  // A password: on a terminal without echo after the prompt, else one line
  // of standard input; nothing at the end of the input.
  std::function<std::optional<std::string>(std::string_view prompt)> readPassword;
  bool passwordsFromTerminal = false;  // a new password is then asked twice
  // The text to import: the host file named, read with the caller's own
  // rights; "" for standard input. Nothing when it cannot be read (the
  // reason in `problem`).
  std::function<std::optional<std::string>(const std::string& file, std::string& problem)> readText;
  // Waits, as the log-in screen does after a refused password.
  std::function<void(int64_t milliseconds)> pause;
};

// The machine a command works on: the DOS over its root (drive C holds the
// boot files and the data directory), the clock that dates what is written,
// and the audit trail.
struct CommandMachine {
  platform::Dos& dos;
  platform::Clock& clock;
  platform::AuditLog& audit;
};

// Exit statuses, as zarvek(1) lists them; the host command's own use 2 to 6 alike.
enum class CommandStatus : int {
  done = 0,
  usage = 2,             // a wrong subcommand, option or argument (an operator number 64, a name too long)
  noMachine = 4,         // no machine root, no data directory, or one that cannot be read or written
  refused = 6,           // the caller may not, or the change is one the screen refuses
  badInput = 7,          // a password MENU.DAT cannot hold, a menu text or menu file that does not pass
  changedElsewhere = 8,  // another terminal changed the same thing meanwhile: nothing written
  notFound = 9,          // no such menu
};

// The subcommand words this library runs ("operator", "menu").
bool isAdminCommand(std::string_view word);
// Runs one subcommand; args[0] is its word ("operator", then "set", ...).
CommandStatus runAdminCommand(const std::vector<std::string>& args, const CommandIo& io,
                              const CommandMachine& machine);
// Lets the caller in as every subcommand does: root and the machine's owner,
// anyone else with the key password (a refusal costs the log-in screen's
// delay and is on the audit trail). `done` when let in.
CommandStatus letCallerIn(const CommandIo& io, const CommandMachine& machine);
// The lines `zarvek --help` gives the subcommands.
std::string_view adminCommandsHelp();

}  // namespace admin
