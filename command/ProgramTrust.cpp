// Which programs and batch files the command processor runs: only those that
// nobody but this account, root and the machine's own account could have put
// or changed where they were found (the rule of sshd's StrictModes), so that a
// file another account planted in a shared folder, or under a host program's
// name in the current directory, never runs with this account's rights.
#include "command/CommandProcessor.h"
#include "platform/Dos.h"

namespace command {

bool CommandProcessor::mayRun(const Program& program, const Streams& io) {
  // The batch file the menu that has just ended handed over is an open file
  // from the machine's own program (its sender checked when it was taken),
  // found in no folder.
  if (handedFd_ && program.hostFile.empty() && program.dosPath == handedPath_) return true;
  if (dos_.mayRun(program.hostFile)) return true;
  // The file is named among the boot's failures, not on the screen, as DOS says it.
  complain(io, "Access denied", program.dosPath.empty() ? program.hostFile : program.dosPath);
  return false;
}

bool CommandProcessor::mayRunBatch(const std::string& dosPath, const Streams& io) {
  std::optional<std::string> host = dos_.hostPath(dosPath);
  if (!host) return true;  // missing: reading it says so
  return mayRun(Program{Program::Kind::batch, dosPath, *host}, io);
}

}  // namespace command
