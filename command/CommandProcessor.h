#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "command/BatchFile.h"
#include "platform/Dos.h"
#include "platform/FileFacts.h"
#include "platform/TerminalModes.h"
#include "platform/TerminfoDescription.h"

namespace platform {
namespace host {
class ChildStateFile;
}
}

namespace command {

using platform::Dos;

// COMMAND.COM, the command processor of the machine. It runs batch files
// (MENU.BAT, MTMP.BAT, AUTOEXEC.BAT) and command lines as DOS's does: the
// internal commands, programs looked up as .COM, .EXE, .BAT or executable in
// the current directory, then along the DOS PATH, then along the host's PATH;
// a batch file started from a batch file replaces it; "<", ">", ">>" and "|"
// redirect, to files and to the devices NUL, CON and PRN (LPT1). No line is
// ever handed to a host shell.
//
// PRN is the printer of ZARVEK_PRN in the DOS environment (a file, or
// "|program args"), else PRN.TXT in the machine root: what a command sends it
// is held until the command ends and then printed as one job, its lines ended
// as DOS's text mode ends them (CR LF).
//
// Programs under a .COM or .EXE name are programs of the system and get their
// arguments as written (DOS paths); every other program is a host program, and
// an argument of the form X:\... reaches it as the host path of that file.
class CommandProcessor {
 public:
  struct Options {
    int inputFd = 0, outputFd = 1, errorFd = 2;
    // The input is the operator's terminal: its modes are put back after every
    // child (a crashed full-screen program leaves none behind) and PAUSE reads
    // a single key.
    bool terminal = false;
    // The real program: Ctrl-C, Ctrl-\ and Ctrl-Z are ignored (at the prompt
    // Ctrl-C drops the line typed so far); children get default dispositions.
    bool signals = false;
    // The host file of COMMAND.COM itself, run for "COMMAND" when no other is found.
    std::string selfFile;
    // At most this many batch lines run, then the processor ends as on EXIT
    // (0: no limit). For fuzzing, where a GOTO may loop for ever.
    size_t batchLineLimit = 0;
  };

  CommandProcessor(Dos& dos, Options options);
  ~CommandProcessor();
  CommandProcessor(const CommandProcessor&) = delete;
  CommandProcessor& operator=(const CommandProcessor&) = delete;

  // The DOS environment from the host's ("KEY=VALUE"): PATH there is the host's
  // search path, kept apart; the DOS PATH comes from ZARVEK_DOS_PATH. The
  // machine's own variables (drive map, current directories) are not kept:
  // children get them fresh.
  void loadEnvironment(const std::vector<std::string>& hostEnvironment);
  std::optional<std::string> variable(std::string_view name) const;
  // Sets a variable, the name in capitals; an empty value removes it.
  void setVariable(std::string_view name, std::string_view value);
  const std::vector<std::pair<std::string, std::string>>& environment() const { return env_; }
  // The environment a child gets.
  std::vector<std::string> childEnvironment(const std::string& stateFile) const;

  // One command line as typed at the prompt; a batch file it starts runs to
  // its end (and whatever it chains to). Returns the error level.
  int runLine(std::string_view line);
  // Runs a batch file to its end; %0 is its name, %1.. the arguments.
  int runBatch(std::string_view dosPath, const std::vector<std::string>& arguments);
  // The DOS prompt: reads lines from the input until its end or EXIT.
  int runPrompt();
  // The machine's boot (--boot, or a login shell): runs AUTOEXEC.BAT into the
  // menu and, whenever that chain ends, runs it again, so that no end of
  // MENU.BAT or MTMP.BAT (a batch error, a missing file, a menu program that
  // was killed or could not start) leaves anyone at a prompt. The prompt comes
  // only where the menu asked for it (the key operator's F8, an item without
  // the way back): MENU.DOS beside the MTMP.BAT that ran last. Chains that end
  // at once are retried with a growing pause. Ends on a hang-up (129) or EXIT.
  int runBoot(const std::string& autoexecPath);
  // The terminal hung up (SIGHUP, or the input reports a hang-up): no further
  // line runs, and a running program is stopped.
  bool hungUp() const;
  // Writes the hang-up stamp (MENU.HUP, the time of the hang-up) beside the
  // MTMP.BAT that ran last, so that the menu's next start on this session
  // ends the session instead of resuming it.
  void stampHangUp();
  // The prompt text, "C:\MENUDIR>" by default ($P$G).
  std::string promptText() const;

  bool exitRequested() const { return exitRequested_; }
  int errorLevel() const { return errorLevel_; }

  // Program lookup.
  struct Program {
    enum class Kind { batch, system, host };
    Kind kind = Kind::host;
    std::string dosPath;   // empty for a program of the host's PATH
    std::string hostFile;  // the file to execute (not for a batch file)
  };
  std::optional<Program> findProgram(std::string_view name);

 private:
  static constexpr std::string_view badCommand = "Bad command or file name";
  static constexpr size_t maxBatchFile = 1 << 20;
  static constexpr std::string_view mtmpName = "MTMP.BAT";
  // What VER and $V in a prompt show.
  static std::string versionText();

  struct Batch {
    std::string dosPath;
    std::vector<std::string> parameters;  // %0, %1, ...
    size_t nextLine = 0;
    // The file as last read, while it has not changed: where line nextLine starts.
    std::string bytes;
    std::string stamp;  // identity, size and time of the host file when read
    size_t nextOffset = std::string::npos;
    // Handed over by the menu program that wrote it: read from this file,
    // never by its name (which this account may not be able to open).
    std::shared_ptr<const int> handedFd;
    bool stale = false;  // an MTMP.BAT that no program of this run wrote
  };
  struct Streams {
    int in, out, err;
    // Output goes to a file or a device: DOS text, lines ended by CR LF.
    bool dosText = false;
  };

  // Lines and the command table (CommandProcessor.cpp).
  void executeLine(std::string_view line, bool fromBatch);
  void executeStage(const PipelineStage& stage, const Streams& io, bool inChild);
  void executeCommand(std::string_view command, const Streams& io, bool inChild);
  bool internalCommand(const std::string& upperName, std::string_view tail, const Streams& io);
  // Batch files (BatchRun.cpp).
  void runBatches(size_t floor);
  void startBatch(const std::string& dosPath, std::vector<std::string> parameters, bool call);
  // Programs and pipelines (ProgramRun.cpp).
  void runPipeline(const std::vector<PipelineStage>& stages);
  int runProgram(const Program& program, std::string_view typedName, std::string_view tail,
                 const Streams& io);
  std::vector<std::string> hostArguments(const std::vector<std::string>& words);
  int waitChild(int pid);
  // Redirections (Redirection.cpp). What a stage's redirections opened: the
  // descriptors to close once it has run, and the spools that hold output
  // for a device until the command ends.
  struct OpenedRedirections {
    std::vector<int> descriptors;
    // The files of ">": each written whole under a hidden name and put in
    // its place when the command has ended, so that a kill or a full disk
    // never leaves half of it.
    std::vector<platform::Replacement> replaced;
    int printerSpool = -1;  // printed by printSpool
    int absentSpool = -1;   // a device that is not there: any byte is a write fault
    std::string absentDevice;
  };
  // Opens the stage's redirections: files (never through a link, only
  // regular ones, new ones made by the data directory's rules) and devices.
  bool openRedirections(const std::vector<Redirection>& redirections, Streams& io,
                        OpenedRedirections& opened);
  // Whether the file a DOS path names (no wildcards) has DOS's read-only
  // mark: this account may not write it (root included where it has no
  // write permission at all).
  bool isReadOnly(const std::string& dosPath);
  // An unnamed file that holds a command's output for a device until the
  // command ends; -1 when none can be made.
  int openSpool();
  void printSpool(int spoolFd, const Streams& io);
  std::string printerTarget() const;

  // Program trust (ProgramTrust.cpp): whether a program or batch file found
  // may run; says "Access denied" when not.
  bool mayRun(const Program& program, const Streams& io);
  bool mayRunBatch(const std::string& dosPath, const Streams& io);
  // Program lookup (ProgramLookup.cpp).
  std::optional<Program> tryProgramName(const std::string& dosName);

  // Internal commands of the console and the environment (EnvironmentCommands.cpp).
  void echoCommand(std::string_view tail, const Streams& io);
  // CLS: the clear code of the terminal's description (TERM), else line feeds.
  void clearScreen(const Streams& io);
  void setCommand(std::string_view argument, const Streams& io);
  void pathCommand(std::string_view argument, const Streams& io);
  void pauseCommand(const Streams& io);
  // Of drives and directories (DirectoryCommands.cpp).
  void changeDirectoryCommand(std::string_view argument, const Streams& io);
  void dirCommand(std::string_view argument, const Streams& io);
  void makeDirectoryCommand(std::string_view argument, const Streams& io);
  void removeDirectoryCommand(std::string_view argument, const Streams& io);
  // Of files (FileCommands.cpp; COPY in CommandCopy.cpp).
  void typeCommand(std::string_view argument, const Streams& io);
  void deleteCommand(std::string_view argument, const Streams& io);
  void renameCommand(std::string_view argument, const Streams& io);
  void copyCommand(std::string_view tail, const Streams& io);
  // That steer a batch file or a line (BatchCommands.cpp).
  void ifCommand(std::string_view argument, const Streams& io);
  void gotoCommand(std::string_view argument, const Streams& io);
  void forCommand(std::string_view afterFor, const Streams& io, bool quiet);

  // COPY (CommandCopy.cpp).
  struct CopySource;
  enum class CopyResult { copied, readFailed, readRefused, writeFailed };
  CopyResult readCopySource(const CopySource& source, bool ascii, const Streams& io,
                            const std::function<bool(std::string_view)>& take);
  bool copyIntoFile(const std::vector<CopySource>& parts, const std::string& target, bool ascii,
                    bool showNames, const Streams& io);
  size_t copyToDevice(const std::vector<CopySource>& parts, DeviceName device,
                      const std::string& deviceName, bool ascii, bool showNames, const Streams& io);
  bool namesDirectory(const std::string& dosPath);
  // TYPE of a device: CON gives the keyboard's text up to Ctrl-Z, the others
  // nothing. False when the name is no device.
  bool typeDevice(const std::string& name, const Streams& io);

  // Whether the host refused the call that failed for lack of rights
  // (EACCES, EPERM), and so what a command says of it: "Access denied",
  // else `otherwise`. Pre: errno was cleared before the call, so that no
  // earlier one counts.
  static bool refusedByHost();
  static std::string_view deniedOr(std::string_view otherwise);

  void write(int fd, std::string_view text);
  void say(const Streams& io, std::string_view line) {
    write(io.out, std::string(line) + (io.dosText ? "\r\n" : "\n"));
  }
  // An error line, also noted among the failures of the boot chain that runs;
  // `what` is what the line is about (the command not found), for that note.
  void complain(const Streams& io, std::string_view line, std::string_view what = {});
  // The failures of one run of the boot chain, in order: runs that end at
  // once with the same lasting failures will not start the menu.
  struct ChainFailures {
    std::vector<std::string> lines;  // the first few
    bool passing = false;            // a program was ended by a signal: it may not happen again
    bool operator==(const ChainFailures&) const = default;
  };
  void noteFailure(std::string line, bool passing = false);  // BootChain.cpp
  std::optional<std::string> readBatchLine(Batch& batch);
  std::optional<std::string> readInputLine(bool& interrupted);  // Prompt.cpp
  void restoreTerminal();
  bool terminalGone();
  // A batch file has run to its end or was replaced: an MTMP.BAT is removed,
  // so that it never runs a second time unasked.
  void batchEnded(const Batch& batch);
  bool takePromptRequest();
  bool pauseUnlessHungUp(int seconds);
  std::string currentDirectoryText(char drive) const;

  Dos& dos_;
  Options options_;
  std::vector<std::pair<std::string, std::string>> env_;  // DOS environment, PATH included
  std::string hostSearchPath_;                            // the host's PATH
  std::vector<Batch> batches_;                            // the running batch file last
  bool echo_ = true;
  bool exitRequested_ = false;
  // Counts GOTOs and batch files started without CALL: a FOR whose pass
  // changes the batch file's course ends there, as DOS's does.
  size_t batchCourse_ = 0;
  bool forRunning_ = false;  // FOR cannot be nested
  int exitStatus_ = 0;
  int errorLevel_ = 0;
  size_t batchLinesRun_ = 0;
  // Where children leave their drive and directories: two files, each child
  // the other one, so that the last child's is emptied while the next one runs.
  std::unique_ptr<platform::host::ChildStateFile> stateFiles_[2];
  int nextStateFile_ = 0;
  // The batch file the last child handed over (its MTMP.BAT), until it runs.
  std::string handedPath_;
  std::shared_ptr<const int> handedFd_;
  bool promptHanded_ = false;
  // When the last child started (the coarse clock file times come from): an
  // MTMP.BAT not handed over runs only when it changed since.
  platform::host::FileTime lastChildStart_;
  unsigned machineOwner_ = 0;  // the account whose hand-over is believed
  std::string menuDirectory_;  // where the last MTMP.BAT ran from ("C:\MENUDIR\")
  size_t menuRuns_ = 0;        // MTMP.BAT files started
  bool bootPrompt_ = false;    // the prompt of a boot: a menu chain that ends unasked leaves it
  bool menuChainEnded_ = false;
  ChainFailures chainFailures_;  // of the boot chain now running
  bool consoleIsTerminal_ = false;  // output and error go to the terminal: text is translated
  bool utf8Terminal_ = false;
  // The description CLS clears with, and the terminal type it is of.
  std::optional<std::pair<std::string, platform::TerminfoDescription>> description_;
  std::optional<platform::terminalModes::Saved> savedTerminal_;  // the modes it found
};

// The program COMMAND.COM: no arguments gives the DOS prompt; "--boot" first
// runs AUTOEXEC.BAT of the drive COMMAND.COM lies on (C when it lies on none);
// "/C line" runs the line and ends; "/K line" runs it and gives the prompt.
int commandProcessorMain(int argc, char** argv);  // CommandProcessorMain.cpp

}  // namespace command
