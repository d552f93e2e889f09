#pragma once
#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Processes.h"

namespace platform {

class Dos;
namespace host {
class ChildStateFile;
}

// Child programs on the host: fork and execve of the host file that a DOS
// path names, never through /bin/sh. The child gets the machine (ZARVEK_ROOT,
// ZARVEK_DRIVE_X, ZARVEK_SESSION), the current drive and directories
// (ZARVEK_CUR_DRIVE, ZARVEK_CWD_X), starts in the host folder of the current
// directory, and is told in ZARVEK_STATE_RETURN where to leave its drive and
// directories when it ends; run takes them over after the wait. The child
// inherits standard input, output and error, and every signal disposition is
// reset to the default before exec.
class HostProcesses : public Processes {
 public:
  explicit HostProcesses(Dos& dos);
  // Hands the state to a parent program, as exit does.
  ~HostProcesses() override;

  // A program name beginning with '/' is a host path (a program the command
  // processor found on the host's PATH); every other is a DOS path.
  int run(const std::string& dosProgram, const std::vector<std::string>& args) override;
  bool replace(const std::string& dosProgram, const std::vector<std::string>& args) override;
  [[noreturn]] void exit(int status) override;
  [[nodiscard]] bool handOverBatch(const std::string& dosPath, bool prompt) override;

  // Set by the terminal: run calls beforeRun before the child starts and
  // afterRun once it has ended; replace calls beforeExec just before the exec
  // and afterExecFailed when it returns; exit calls beforeExit last of all.
  // inChild runs in the child between fork and exec, after the signals are reset.
  std::function<void()> beforeRun, afterRun, beforeExec, afterExecFailed, beforeExit, inChild;

  // The host file of a program name, when it is an executable file.
  std::optional<std::string> programFile(const std::string& dosProgram);
  // Writes the current drive and directories to the file ZARVEK_STATE_RETURN names, if any.
  void returnStateToParent();

 private:
  std::vector<std::string> childEnvironment(const std::string& stateFile, bool withRights = true) const;
  std::string hostWorkingDirectory();
  // Sends what handOverBatch opened; the line to say when it failed.
  std::optional<std::string> sendHandOver();
  Dos& dos_;
  // The batch to hand over: its DOS path, open descriptor and the prompt request.
  struct PendingHandOver {
    std::string dosPath;
    int fd = -1;
    bool prompt = false;
  };
  std::optional<PendingHandOver> handOver_;
  std::unique_ptr<host::ChildStateFile> stateFile_;  // made with the first child
};

// Process helpers shared with the printer.
namespace host {

struct SpawnOptions {
  std::vector<std::string> environment;  // "KEY=VALUE"; empty: this process's own
  std::string workingDirectory;          // empty: this process's own
  int stdinFd = -1, stdoutFd = -1, stderrFd = -1;  // -1: inherited
  std::function<void()> inChild;
  // The child gives this process's set-id rights up for good before anything
  // else (its working directory is entered with the caller's rights).
  bool dropRights = false;
  // A descriptor the child keeps across its exec (the hand-over channel), or -1.
  int keepFd = -1;
};

// Starts the host file with argv (argv[0] included); the pid, or -1 with errno
// set when it could not be started (the exec's own failure included).
pid_t spawn(const std::string& file, const std::vector<std::string>& argv, const SpawnOptions& options);
// Waits for a child: its exit status, 128 + signal when a signal ended it, -1 on error.
int waitFor(pid_t pid);
// Every signal to its default disposition and none blocked (in a child before exec).
void resetSignals();
// An executable file of that name along the host's PATH (a name holding '/' as it is).
std::optional<std::string> findProgram(const std::string& name);
// Splits "program args" at blanks, without any shell syntax.
std::vector<std::string> splitWords(const std::string& line);
// This program's own host file; empty when the host does not tell.
std::string ownExecutable();

// The file a child program leaves its drive and directories in (its
// ZARVEK_STATE_RETURN): made empty and owner-only in this session's own folder
// (Dos::privateFolder), where it cannot pile up: it is removed with this
// object, at exit (a hang-up's included), and files of runs that ended
// otherwise are removed by the next one. One object serves child after child
// (the command processor starts two in each item cycle), so that a run makes
// and removes no file: takeBack reads it, empty makes it empty again, and
// prepare makes sure before a child starts that it is there, empty and ours.
// Emptying a file just written costs a local file system as much as removing
// it, so the command processor keeps two and empties the one the last child
// used while the next child runs. path() is empty when the folder cannot be
// used; the child still runs then, and its drive changes are lost.
class ChildStateFile {
 public:
  explicit ChildStateFile(Dos& dos);
  ~ChildStateFile();
  ChildStateFile(const ChildStateFile&) = delete;
  ChildStateFile& operator=(const ChildStateFile&) = delete;

  const std::string& path() const { return path_; }
  // Before a child starts: made again when it is gone (a child may remove it
  // or put something else there), emptied when it holds anything.
  void prepare(Dos& dos);
  // Hands what the child left (the first 64 KiB) to the machine. A file that
  // is no longer this one (a link put in its place) is not read but dropped.
  void takeBack(Dos& dos);
  // Empties the file when takeBack found something in it; one that cannot be
  // emptied is removed (path() then empty), so that no later child is taken
  // to have left the same.
  void empty();
  // Whether a host file name in a session folder is a state file.
  static bool isStateFileName(std::string_view name);

 private:
  void make(Dos& dos);
  void drop();
  std::string path_;
  bool holdsReport_ = false;
};

}  // namespace host

}  // namespace platform
