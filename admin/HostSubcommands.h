#pragma once
// The administration subcommands (`operator`, `menu`, `usage`) run in a host
// process: its standard streams and terminal are the command's talk, and the
// machine is the one its DOS options name. The host command `zarvek` runs
// them with the caller's rights; a shared machine's own ZARVEK.EXE runs them
// with the machine's (`ZARVEK.EXE --admin ...`), the way in for an
// administrator who is not root.
#include <string>
#include <vector>

#include "admin/AdminCommands.h"
#include "platform/Dos.h"

namespace admin {

// The words that start a subcommand ("operator", "menu", "usage").
bool isHostSubcommand(std::string_view word);

// The command's talk with this process: standard output and error, a
// password from the terminal without echo or one line of standard input, an
// imported text read with the caller's own rights, waits by the host's clock.
CommandIo hostCommandIo();

// Runs `words` (words[0] the subcommand's word) on the machine of `options`
// and gives the exit status. Holding the machine's rights (a set-id start),
// `usage` too lets in only whom the other subcommands let in: the records are
// the machine's, not the caller's.
int runHostSubcommand(const std::vector<std::string>& words, platform::Dos::Options options);

}  // namespace admin
