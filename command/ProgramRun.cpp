// Programs and pipelines as the command processor runs them: the program's
// arguments and environment, its start through the host layer, the wait
// that watches the terminal, what the child hands back.
#include "command/CommandProcessor.h"

#include "platform/ChildWatch.h"
#include "platform/Dos.h"
#include "platform/FileFacts.h"
#include "platform/HandOver.h"
#include "platform/HostProcesses.h"
#include "platform/Pipeline.h"
#include "platform/Streams.h"

namespace command {

using namespace platform;

void CommandProcessor::runPipeline(const std::vector<PipelineStage>& stages) {
  std::vector<host::PipelineStep> steps;
  for (const PipelineStage& stage : stages) {
    // A copy of the command processor runs each stage, so that internal
    // commands and batch files can feed a pipe too.
    steps.push_back([this, &stage](int in, int out) {
      batches_.clear();
      executeStage(stage, Streams{in, out, options_.errorFd}, true);
      runBatches(0);
      return errorLevel_;
    });
  }
  errorLevel_ = host::runPipeline(steps, options_.inputFd, options_.outputFd, [this](pid_t pid) { return waitChild(pid); });
  restoreTerminal();
}

int CommandProcessor::waitChild(int pid) {
  // On the operator's terminal the wait also watches for a hang-up, which
  // ends the program (it may not notice a terminal that has gone).
  const bool watch = options_.terminal && options_.signals;
  return host::waitWatching(pid, [this, watch] { return hungUp() || (watch && terminalGone()); },
                            watch ? options_.inputFd : -1);
}

std::vector<std::string> CommandProcessor::hostArguments(const std::vector<std::string>& words) {
  std::vector<std::string> out;
  for (const std::string& w : words) {
    if (w.size() >= 3 && isLetter(w[0]) && w[1] == ':' && w[2] == '\\') {
      if (std::optional<std::string> host = dos_.hostPath(w)) {
        out.push_back(*host);
        continue;
      }
    }
    out.push_back(w);
  }
  return out;
}

int CommandProcessor::runProgram(const Program& program, std::string_view typedName,
                                 std::string_view tail, const Streams& io) {
  if (terminalGone()) return host::hungUpStatus;
  std::vector<std::string> argv;
  if (program.kind == Program::Kind::system) {
    argv.push_back(program.dosPath.empty() ? program.hostFile : program.dosPath);
    std::string upper = upperCase(typedName);
    bool isCommandProcessor = upper == "COMMAND" || upper == "COMMAND.COM" ||
                              (upper.size() > 8 && upper.substr(upper.size() - 8) == "\\COMMAND") ||
                              (upper.size() > 12 && upper.substr(upper.size() - 12) == "\\COMMAND.COM");
    std::string_view rest = tail;
    std::string sw = firstWord(rest);
    if (isCommandProcessor && (upperCase(sw) == "/C" || upperCase(sw) == "/K")) {
      argv.push_back(upperCase(sw));  // the command line after /C goes on exactly as written
      if (!rest.empty()) argv.emplace_back(rest);
    } else {
      for (std::string& a : splitArguments(tail)) argv.push_back(std::move(a));
    }
  } else {
    argv.emplace_back(typedName);
    for (std::string& a : hostArguments(splitArguments(tail))) argv.push_back(std::move(a));
  }

  std::unique_ptr<host::ChildStateFile>& stateFile = stateFiles_[nextStateFile_];
  std::unique_ptr<host::ChildStateFile>& lastStateFile = stateFiles_[1 - nextStateFile_];
  nextStateFile_ = 1 - nextStateFile_;
  if (!stateFile) {
    stateFile = std::make_unique<host::ChildStateFile>(dos_);
  } else {
    stateFile->prepare(dos_);
  }
  host::SpawnOptions spawn;
  spawn.environment = childEnvironment(stateFile->path());
  // A program of the machine (the menu) hands its MTMP.BAT over on this.
  std::optional<host::HandOverChannel> channel;
  if (program.kind == Program::Kind::system) {
    channel.emplace();
    if (channel->childEnd() >= 0) {
      spawn.environment.push_back(channel->environmentEntry());
      spawn.keepFd = channel->childEnd();
    }
  }
  lastChildStart_ = host::fileClockNow();
  char drive = dos_.currentDrive();
  if (std::optional<std::string> dir = dos_.hostPath(currentDirectoryText(drive)))
    spawn.workingDirectory = *dir;
  spawn.stdinFd = io.in;
  spawn.stdoutFd = io.out;
  spawn.stderrFd = io.err;
  pid_t pid = host::spawn(program.hostFile, argv, spawn);
  if (channel) channel->childStarted();
  int status;
  if (pid < 0) {
    complain(io, badCommand, typedName);
    status = errorLevel_;
  } else {
    // While the child runs: it uses the other state file, and what is freed
    // here was this processor's alone.
    if (lastStateFile) lastStateFile->empty();
    dos_.tidySessionFiles();
    status = waitChild(pid);
    restoreTerminal();
    // 128 and above: ended by a signal (or says so), which need not happen again.
    if (status != 0)
      noteFailure((program.dosPath.empty() ? std::string(typedName) : program.dosPath) +
                      " ended with status " + std::to_string(status),
                  status < 0 || status >= 128);
  }
  stateFile->takeBack(dos_);
  if (channel) {
    if (std::optional<host::HandedBatch> handed = channel->take(machineOwner_)) {
      handedPath_ = handed->dosPath;
      handedFd_ = std::shared_ptr<const int>(new int(handed->fd), [](const int* fd) {
        host::closeDescriptor(*fd);
        delete fd;
      });
      promptHanded_ = handed->prompt;
    }
  }
  return status;
}

}  // namespace command
