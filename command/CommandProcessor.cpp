#include "command/CommandProcessor.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/ChildWatch.h"
#include "platform/Cp437.h"
#include "platform/Dos.h"
#include "platform/DosText.h"
#include "platform/FileFacts.h"
#include "platform/FileSystem.h"
#include "platform/HandOver.h"
#include "platform/HostClock.h"
#include "platform/HostIo.h"
#include "platform/HostProcesses.h"
#include "platform/OwnProcess.h"
#include "platform/Pipeline.h"
#include "platform/ProcessorSignals.h"
#include "platform/Rights.h"
#include "platform/Streams.h"
#include "platform/TerminalCodes.h"
#include "platform/TerminalModes.h"
#include "platform/TerminalType.h"
#include "platform/TerminfoDescription.h"

namespace command {

using namespace platform;

namespace {

constexpr std::string_view badCommand = "Bad command or file name";
constexpr size_t maxBatchNesting = 32;
constexpr size_t maxInputLine = 4096;
constexpr size_t maxBatchFile = 1 << 20;

using platform::dostext::asciiUpper;

// What VER and $V in a prompt show.
std::string versionText() {
  return std::string(platform::dostext::productName) + " command processor 1.0";
}
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool equalNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (asciiUpper(a[i]) != asciiUpper(b[i])) return false;
  return true;
}

bool isMachineVariable(std::string_view key) {
  return key == "ZARVEK_CUR_DRIVE" || key == "ZARVEK_STATE_RETURN" || key == "ZARVEK_ROOT" ||
         key == "ZARVEK_SESSION" || key.rfind("ZARVEK_CWD_", 0) == 0 ||
         key.rfind("ZARVEK_DRIVE_", 0) == 0;
}

bool isExecutableFile(host::FileSystem& fs, const std::string& path) {
  std::optional<host::FileFacts> file = host::look(fs, path);
  return file && file->isRegular() && host::mayExecute(path);
}

bool isRegularFile(host::FileSystem& fs, const std::string& path) {
  std::optional<host::FileFacts> file = host::look(fs, path);
  return file && file->isRegular();
}

// The extension of the last component of a DOS name, in capitals, without the dot.
std::string extensionOf(std::string_view name) {
  size_t cut = name.find_last_of("\\:");
  std::string_view last = cut == std::string_view::npos ? name : name.substr(cut + 1);
  size_t dot = last.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return upperCase(last.substr(dot + 1));
}

constexpr std::string_view mtmpName = "MTMP.BAT";
constexpr std::string_view promptRequestName = "MENU.DOS";
constexpr std::string_view hangUpStampName = "MENU.HUP";
// A boot chain that ends sooner than this after it began counts as failing to start.
constexpr auto quickEnd = std::chrono::seconds(5);
constexpr int longestRetryPause = 60;  // seconds
// Chains that end at once this many times in a row with the same lasting
// failures end the boot: a terminal the menu cannot draw on, a program that
// is not there, a broken MENU.BAT do not pass by waiting.
constexpr int sameFailureLimit = 3;
constexpr size_t failuresKept = 8;

std::string fileNameOf(std::string_view dosPath) {
  size_t cut = dosPath.find_last_of("\\:");
  return upperCase(cut == std::string_view::npos ? dosPath : dosPath.substr(cut + 1));
}

// What the processor writes to the terminal: code page 437 as the terminal
// shows it (UTF-8, else ASCII with "?" for the rest), and no control bytes but
// CR, LF, TAB, BEL and BS, so that no batch line or answer sends the
// terminal an escape sequence.
std::string terminalText(std::string_view text, bool utf8) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x20) {
      if (c == '\r' || c == '\n' || c == '\t' || c == '\a' || c == '\b') out += c;
    } else if (b == 0x7f) {
      continue;
    } else if (b < 0x80) {
      out += c;
    } else if (utf8) {
      appendUtf8(out, cp437ToUnicode(b));
    } else {
      out += '?';
    }
  }
  return out;
}

// The next word of the text and the text after it. Double quotes group
// blanks into the word and stay in it: IF compares "%1"=="" as DOS does.
std::string firstWord(std::string_view& text) {
  text = trimBlanks(text);
  size_t end = 0;
  bool quoted = false;
  while (end < text.size() && (quoted || (text[end] != ' ' && text[end] != '\t'))) {
    if (text[end] == '"') quoted = !quoted;
    ++end;
  }
  std::string word(text.substr(0, end));
  text = trimBlanks(text.substr(end));
  return word;
}

// A word that names a file: its quotes removed.
std::string unquoted(std::string word) {
  std::erase(word, '"');
  return word;
}

// Where "==" stands outside quotes; npos when it does not.
size_t comparisonAt(std::string_view word) {
  bool quoted = false;
  for (size_t i = 0; i + 1 < word.size(); ++i) {
    if (word[i] == '"') quoted = !quoted;
    if (!quoted && word[i] == '=' && word[i + 1] == '=') return i;
  }
  return std::string_view::npos;
}

std::string twoDigits(int n) {
  char b[8];
  std::snprintf(b, sizeof b, "%02d", n % 100);
  return b;
}

}  // namespace

CommandProcessor::CommandProcessor(Dos& dos, Options options) : dos_(dos), options_(std::move(options)) {
  // The menu's hand-over is believed from the machine's own account: the
  // owner of the machine root (this account on a personal machine).
  std::optional<host::FileFacts> root = host::look(dos_.fileSystem(), dos_.options().root);
  machineOwner_ = root ? root->owner : rights::effectiveUid();
  lastChildStart_ = host::fileClockNow();
  if (options_.terminal) savedTerminal_ = terminalModes::Saved::of(options_.inputFd);
  // A menu shell that Ctrl-C could leave at a prompt would be no protection:
  // the command processor itself never ends or stops on the keys; a hang-up
  // (or SIGTERM, or SIGINT from outside) ends everything, whatever started
  // the processor: noted, and acted on between lines and while a program runs.
  if (options_.signals) processorSignals::install();
  consoleIsTerminal_ = options_.terminal && terminalModes::isTerminal(options_.outputFd);
  if (consoleIsTerminal_) utf8Terminal_ = terminalModes::takesUtf8();
}

CommandProcessor::~CommandProcessor() { dos_.tidySessionFiles(); }

// --------------------------------------------------------------- environment

void CommandProcessor::loadEnvironment(const std::vector<std::string>& hostEnvironment) {
  env_.clear();
  std::string dosPath;
  for (const std::string& entry : hostEnvironment) {
    size_t eq = entry.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    std::string key = entry.substr(0, eq), value = entry.substr(eq + 1);
    if (key == "PATH") {
      hostSearchPath_ = value;
    } else if (key == "ZARVEK_DOS_PATH") {
      dosPath = value;
    } else if (!isMachineVariable(key)) {
      env_.emplace_back(key, value);
    }
  }
  if (!dosPath.empty()) setVariable("PATH", dosPath);
  if (!variable("COMSPEC") && !options_.selfFile.empty()) {
    std::optional<std::string> dosName = dos_.dosPathOfHost(options_.selfFile);
    setVariable("COMSPEC", dosName ? *dosName : options_.selfFile);
  }
}

std::optional<std::string> CommandProcessor::variable(std::string_view name) const {
  for (const auto& [k, v] : env_)
    if (k == name) return v;
  for (const auto& [k, v] : env_)
    if (equalNoCase(k, name)) return v;
  return std::nullopt;
}

void CommandProcessor::setVariable(std::string_view name, std::string_view value) {
  std::string key = upperCase(name);
  for (size_t i = 0; i < env_.size(); ++i) {
    if (!equalNoCase(env_[i].first, key)) continue;
    if (value.empty())
      env_.erase(env_.begin() + static_cast<long>(i));
    else
      env_[i] = {key, std::string(value)};
    return;
  }
  if (!value.empty()) env_.emplace_back(key, std::string(value));
}

std::vector<std::string> CommandProcessor::childEnvironment(const std::string& stateFile) const {
  std::vector<std::string> out;
  for (const auto& [k, v] : env_) {
    if (equalNoCase(k, "PATH"))
      out.push_back("ZARVEK_DOS_PATH=" + v);
    else
      out.push_back(k + "=" + v);
  }
  out.push_back("PATH=" + hostSearchPath_);
  for (const auto& [k, v] : dos_.stateForChild()) out.push_back(k + "=" + v);
  if (!stateFile.empty()) out.push_back("ZARVEK_STATE_RETURN=" + stateFile);
  return out;
}

// ------------------------------------------------------------------- output

void CommandProcessor::write(int fd, std::string_view text) {
  // Output nobody takes is dropped, as DOS does.
  if (consoleIsTerminal_ && (fd == options_.outputFd || fd == options_.errorFd))
    host::writeAll(fd, terminalText(text, utf8Terminal_));
  else
    host::writeAll(fd, text);
}

std::string CommandProcessor::currentDirectoryText(char drive) const {
  return std::string(1, drive) + ":" + dos_.currentDirectory(drive);
}

std::string CommandProcessor::promptText() const {
  std::string format = variable("PROMPT").value_or("$P$G");
  std::string out;
  const DateTime now = HostClock().now();
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '$' || i + 1 >= format.size()) {
      out += format[i];
      continue;
    }
    switch (asciiUpper(format[++i])) {
      case 'P': out += currentDirectoryText(dos_.currentDrive()); break;
      case 'N': out += dos_.currentDrive(); break;
      case 'G': out += '>'; break;
      case 'L': out += '<'; break;
      case 'B': out += '|'; break;
      case 'Q': out += '='; break;
      case '$': out += '$'; break;
      case '_': out += '\n'; break;
      case 'E': out += '\x1b'; break;
      case 'H': out += '\b'; break;
      case 'V':
        out += versionText();
        break;
      case 'D':
        out += twoDigits(now.month) + "-" + twoDigits(now.day) + "-" + std::to_string(now.year);
        break;
      case 'T':
        out += twoDigits(now.hour) + ":" + twoDigits(now.minute) + ":" + twoDigits(now.second);
        break;
      default: break;
    }
  }
  return out;
}

// ------------------------------------------------------------------ running

int CommandProcessor::runLine(std::string_view line) {
  size_t floor = batches_.size();
  executeLine(line, false);
  runBatches(floor);
  if (batches_.empty()) echo_ = true;
  return errorLevel_;
}

int CommandProcessor::runBatch(std::string_view dosPath, const std::vector<std::string>& arguments) {
  if (!mayRunBatch(std::string(dosPath), {options_.inputFd, options_.outputFd, options_.errorFd}))
    return errorLevel_;
  size_t floor = batches_.size();
  std::vector<std::string> parameters{std::string(dosPath)};
  parameters.insert(parameters.end(), arguments.begin(), arguments.end());
  startBatch(std::string(dosPath), std::move(parameters), true);
  runBatches(floor);
  if (batches_.empty()) echo_ = true;
  return errorLevel_;
}

void CommandProcessor::startBatch(const std::string& dosPath, std::vector<std::string> parameters,
                                  bool call) {
  Batch b;
  b.dosPath = dos_.fullDosPath(dosPath);
  b.parameters = std::move(parameters);
  if (!call) ++batchCourse_;
  if (handedFd_ && equalNoCase(b.dosPath, handedPath_)) {
    b.handedFd = std::move(handedFd_);
    handedPath_.clear();
  } else if (fileNameOf(b.dosPath) == mtmpName) {
    // Not handed over: one left by an earlier run (a hang-up during its item,
    // a menu killed before it wrote a new one) never runs again.
    std::optional<std::string> hostFile = dos_.hostPath(b.dosPath);
    std::optional<host::FileFacts> file = hostFile ? host::look(dos_.fileSystem(), *hostFile) : std::nullopt;
    b.stale = !file || file->changed < lastChildStart_;
  }
  if (fileNameOf(b.dosPath) == mtmpName) {
    menuDirectory_ = directoryPartOf(b.dosPath);
    ++menuRuns_;
  }
  if (!call && !batches_.empty()) {
    batchEnded(batches_.back());
    batches_.back() = std::move(b);  // a batch file started from a batch file does not return
  } else if (batches_.size() < maxBatchNesting) {
    batches_.push_back(std::move(b));
  } else {
    complain({options_.inputFd, options_.outputFd, options_.errorFd}, "Batch files nested too deep");
  }
}

std::optional<std::string> CommandProcessor::readBatchLine(Batch& batch) {
  // Read afresh for every line, as DOS does: a batch file may be rewritten while
  // it runs (INSTALL rewrites MENU.BAT), and MTMP.BAT is new on every pass. An
  // unchanged file is not read again.
  if (batch.stale) return std::nullopt;
  std::string stamp;
  std::optional<host::FileFacts> file;
  if (batch.handedFd) {
    file = host::lookAt(dos_.fileSystem(), *batch.handedFd);
  } else if (std::optional<std::string> hostFile = dos_.hostPath(batch.dosPath)) {
    file = host::look(dos_.fileSystem(), *hostFile);
  }
  if (file)
    stamp = std::to_string(file->device) + ":" + std::to_string(file->inode) + ":" + std::to_string(file->size) +
            ":" + std::to_string(file->modified.seconds) + "." + std::to_string(file->modified.nanoseconds);
  if (stamp.empty() || stamp != batch.stamp) {
    std::optional<std::string> bytes =
        batch.handedFd ? host::readWholeDescriptor(*batch.handedFd, maxBatchFile) : dos_.readFile(batch.dosPath, maxBatchFile);
    if (!bytes) {
      complain({options_.inputFd, options_.outputFd, options_.errorFd}, "Batch file missing");
      return std::nullopt;
    }
    batch.bytes = std::move(*bytes);
    batch.stamp = stamp;
    batch.nextOffset = std::string::npos;
    if (size_t eof = batch.bytes.find('\x1a'); eof != std::string::npos) batch.bytes.resize(eof);
  }
  if (batch.nextOffset == std::string::npos) {
    // Where line nextLine begins in the bytes read.
    size_t pos = 0;
    for (size_t i = 0; i < batch.nextLine && pos != std::string::npos; ++i) {
      size_t lf = batch.bytes.find('\n', pos);
      pos = lf == std::string::npos ? std::string::npos : lf + 1;
    }
    batch.nextOffset = pos;
  }
  if (batch.nextOffset == std::string::npos || batch.nextOffset >= batch.bytes.size()) return std::nullopt;
  std::optional<std::string> line = batchLineAt(std::string_view(batch.bytes).substr(batch.nextOffset), 0);
  size_t lf = batch.bytes.find('\n', batch.nextOffset);
  batch.nextOffset = lf == std::string::npos ? batch.bytes.size() : lf + 1;
  ++batch.nextLine;
  return line;
}

void CommandProcessor::runBatches(size_t floor) {
  while (batches_.size() > floor && !exitRequested_ && !terminalGone()) {
    std::optional<std::string> line = readBatchLine(batches_.back());
    if (!line) {
      batchEnded(batches_.back());
      batches_.pop_back();
      continue;
    }
    if (options_.batchLineLimit != 0 && ++batchLinesRun_ > options_.batchLineLimit) {
      exitRequested_ = true;
      break;
    }
    executeLine(*line, true);
  }
}

void CommandProcessor::batchEnded(const Batch& batch) {
  // A stale MTMP.BAT is only tidied; a disk error was asked about. It is gone
  // as a name at once; the file itself is freed while the next child runs.
  if (fileNameOf(batch.dosPath) == mtmpName && dos_.exists(batch.dosPath))
    (void)dos_.removeSoon(batch.dosPath);
}

void CommandProcessor::executeLine(std::string_view line, bool fromBatch) {
  std::string text(line);
  if (fromBatch && !batches_.empty()) {
    text = expandBatchLine(text, batches_.back().parameters,
                           [this](std::string_view name) { return variable(name); });
  }
  Streams io{options_.inputFd, options_.outputFd, options_.errorFd};
  // FOR takes the whole rest of its line, pipes and redirections included:
  // they belong to the command of each pass.
  std::string_view body = trimBlanks(text);
  bool quiet = false;
  while (!body.empty() && body.front() == '@') {
    quiet = true;
    body = trimBlanks(body.substr(1));
  }
  if (CommandWord w = splitCommandWord(body); upperCase(w.name) == "FOR") {
    if (fromBatch && echo_ && !quiet) say(io, promptText() + std::string(trimBlanks(text)));
    forCommand(w.tail, io, quiet);
    return;
  }
  CommandLine parsed = parseCommandLine(text);
  if (parsed.label) return;
  if (fromBatch && echo_ && !parsed.quiet && !parsed.stages.empty())
    say(io, promptText() + std::string(trimBlanks(text)));
  if (parsed.stages.empty()) return;
  if (parsed.syntaxError) {
    complain(io, "Syntax error");
    return;
  }
  if (parsed.stages.size() == 1)
    executeStage(parsed.stages[0], io, false);
  else
    runPipeline(parsed.stages);
}

void CommandProcessor::executeCommand(std::string_view command, const Streams& io, bool inChild) {
  CommandWord word = splitCommandWord(command);
  if (word.name.empty()) return;
  std::string upper = upperCase(word.name);

  if (upper.size() == 2 && upper[1] == ':' && isLetter(upper[0]) && trimBlanks(word.tail).empty()) {
    if (!dos_.setCurrentDrive(upper[0])) complain(io, "Invalid drive specification");
    return;
  }
  if (internalCommand(upper, word.tail, io)) return;

  std::optional<Program> program = findProgram(word.name);
  if (program && !mayRun(*program, io)) return;
  if (!program && (upper == "COMMAND" || upper == "COMMAND.COM") && !options_.selfFile.empty())
    program = Program{Program::Kind::system, variable("COMSPEC").value_or(""), options_.selfFile};
  if (!program) {
    complain(io, badCommand, word.name);
    return;
  }
  if (program->kind == Program::Kind::batch) {
    std::vector<std::string> parameters{word.name};
    for (std::string& a : splitBatchParameters(word.tail)) parameters.push_back(std::move(a));
    startBatch(program->dosPath, std::move(parameters), inChild && batches_.empty());
    return;
  }
  errorLevel_ = runProgram(*program, word.name, word.tail, io);
}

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

bool CommandProcessor::hungUp() const { return processorSignals::hungUp(); }

bool CommandProcessor::terminalGone() {
  if (hungUp()) return true;
  if (!options_.terminal) return false;
  if (terminalModes::reportsHangUp(options_.inputFd)) processorSignals::noteHangUp();
  return hungUp();
}

void CommandProcessor::stampHangUp() {
  if (menuDirectory_.empty()) return;
  if (std::string request = menuDirectory_ + std::string(promptRequestName); dos_.exists(request))
    // the prompt request is withdrawn; a disk error was asked about.
    (void)dos_.remove(request);
  (void)dos_.replaceFile(menuDirectory_ + std::string(hangUpStampName),
                         std::to_string(processorSignals::hangUpTime()) + "\r\n");
}

bool CommandProcessor::takePromptRequest() {
  if (menuDirectory_.empty()) return false;
  std::string path = menuDirectory_ + std::string(promptRequestName);
  if (promptHanded_) {
    promptHanded_ = false;
    // The file beside it is tidied where this account may; the hand-over is what counts.
    if (dos_.exists(path)) (void)dos_.remove(path);
    return true;
  }
  if (!dos_.exists(path)) return false;
  // A request is honoured once: one that cannot be taken away (a read-only or
  // failing disk) gives no prompt, or it would give one at every end of the
  // chain, an operator's killed menu included.
  return dos_.remove(path);
}

void CommandProcessor::complain(const Streams& io, std::string_view line, std::string_view what) {
  write(io.err, std::string(line) + "\n");
  noteFailure(what.empty() ? std::string(line) : std::string(line) + ": " + std::string(what));
}

void CommandProcessor::noteFailure(std::string line, bool passing) {
  if (passing) chainFailures_.passing = true;
  if (chainFailures_.lines.size() < failuresKept) chainFailures_.lines.push_back(std::move(line));
}

bool CommandProcessor::pauseUnlessHungUp(int seconds) {
  for (int tenths = 0; tenths < seconds * 10; ++tenths) {
    if (terminalGone()) return false;
    host::pauseFor(100);
  }
  return !terminalGone();
}

int CommandProcessor::runBoot(const std::string& autoexecPath) {
  Streams io{options_.inputFd, options_.outputFd, options_.errorFd};
  int failures = 0;
  int sameFailures = 0;  // quick ends in a row with the failures of the last
  ChainFailures lastFailures;
  size_t restarts = 0;
  for (;;) {
    const auto started = std::chrono::steady_clock::now();
    chainFailures_ = {};
    // A start after the first shows none of AUTOEXEC.BAT's lines: with ECHO
    // on they would read like a prompt on the way back to the menu.
    if (restarts++ > 0) echo_ = false;
    if (dos_.exists(autoexecPath))
      runBatch(autoexecPath, {});
    else
      complain(io, autoexecPath + " is missing: the menu cannot start.");
    if (terminalGone()) return 129;
    if (exitRequested_) return exitStatus_;
    if (takePromptRequest()) {
      // The prompt the menu asked for; a menu started from it that ends
      // without asking again is started anew instead.
      bootPrompt_ = true;
      int status = runPrompt();
      bootPrompt_ = false;
      if (terminalGone()) return 129;
      if (!menuChainEnded_) return status;  // EXIT, or the end of the input
      menuChainEnded_ = false;
      failures = sameFailures = 0;
      continue;
    }
    failures = std::chrono::steady_clock::now() - started < quickEnd ? failures + 1 : 0;
    if (failures == 0) {
      sameFailures = 0;
      continue;
    }
    const bool same = sameFailures > 0 && chainFailures_ == lastFailures;
    sameFailures = chainFailures_.passing ? 0 : same ? sameFailures + 1 : 1;
    lastFailures = chainFailures_;
    if (sameFailures >= sameFailureLimit) {
      const std::string cause =
          chainFailures_.lines.empty() ? "it ends at once" : chainFailures_.lines.front();
      write(io.err, "The menu cannot start (the same failure " + std::to_string(sameFailures) +
                        " times): " + cause + "\n");
      return 1;
    }
    int pause = std::min(longestRetryPause, 1 << std::min(failures - 1, 6));
    complain(io, "The menu ended. It starts again in " + std::to_string(pause) + " second" +
                     (pause == 1 ? "." : "s."));
    if (!pauseUnlessHungUp(pause)) return 129;
  }
}

void CommandProcessor::restoreTerminal() {
  if (savedTerminal_) savedTerminal_->restore();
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

// ------------------------------------------------------------------ lookup

std::optional<CommandProcessor::Program> CommandProcessor::tryProgramName(const std::string& dosName) {
  // The batch file the menu handed over is there even where this account
  // cannot see it (a shared machine's session folder).
  if (handedFd_) {
    std::string full = dos_.fullDosPath(dosName);
    if (equalNoCase(full, handedPath_) || equalNoCase(full + ".BAT", handedPath_))
      return Program{Program::Kind::batch, handedPath_, {}};
  }
  auto hostFileOf = [this](const std::string& name) -> std::optional<std::string> {
    std::optional<std::string> host = dos_.hostPath(name);
    if (!host || !isRegularFile(dos_.fileSystem(), *host)) return std::nullopt;
    return host;
  };
  std::string ext = extensionOf(dosName);
  // One listing of the folder tells which of NAME.COM, NAME.EXE, NAME.BAT and
  // NAME are there; looking each up in turn lists the folder again for every
  // miss. Only for a plain 8.3 name: an alias or a long name is looked up as ever.
  std::optional<std::vector<std::string>> present;
  const std::string base = fileNameOf(dosName);
  if (ext.empty() && !base.empty() && dostext::isValid83(base) &&
      base.find_first_of("~?*") == std::string::npos)
    present = dos_.findNames(dosName + ".*");
  auto mayBeThere = [&](const std::string& name) {
    return !present || std::find(present->begin(), present->end(), name) != present->end();
  };
  if (ext.empty()) {
    for (std::string_view e : {".COM", ".EXE", ".BAT"}) {
      std::string candidate = dosName + std::string(e);
      if (!mayBeThere(base + std::string(e))) continue;
      if (std::optional<std::string> host = hostFileOf(candidate)) {
        Program p{e == ".BAT" ? Program::Kind::batch : Program::Kind::system,
                  dos_.fullDosPath(candidate), *host};
        return p;
      }
    }
  }
  if (ext.empty() && !mayBeThere(base)) return std::nullopt;
  std::optional<std::string> host = hostFileOf(dosName);
  if (!host) return std::nullopt;
  if (ext == "BAT") return Program{Program::Kind::batch, dos_.fullDosPath(dosName), *host};
  if (ext == "COM" || ext == "EXE") return Program{Program::Kind::system, dos_.fullDosPath(dosName), *host};
  if (isExecutableFile(dos_.fileSystem(), *host)) return Program{Program::Kind::host, dos_.fullDosPath(dosName), *host};
  return std::nullopt;
}

std::optional<CommandProcessor::Program> CommandProcessor::findProgram(std::string_view name) {
  std::string n(name);
  if (n.empty() || n.find('\0') != std::string::npos) return std::nullopt;
  bool hasPlace = n.find_first_of(":\\") != std::string::npos;
  if (std::optional<Program> p = tryProgramName(n)) return p;
  if (hasPlace) return std::nullopt;
  std::string dosPath = variable("PATH").value_or("");
  size_t i = 0;
  while (i < dosPath.size()) {
    size_t j = dosPath.find(';', i);
    if (j == std::string::npos) j = dosPath.size();
    std::string dir(trimBlanks(std::string_view(dosPath).substr(i, j - i)));
    i = j + 1;
    if (dir.empty()) continue;
    if (dir.back() != '\\' && dir.back() != ':') dir += '\\';
    if (std::optional<Program> p = tryProgramName(dir + n)) return p;
  }
  // The host's PATH last: programs of the host (an editor, a monitor) by their
  // host names, as typed or in small letters.
  if (n.find('/') != std::string::npos) return std::nullopt;
  std::string lower = n;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  i = 0;
  while (i <= hostSearchPath_.size()) {
    size_t j = hostSearchPath_.find(':', i);
    if (j == std::string::npos) j = hostSearchPath_.size();
    std::string dir = hostSearchPath_.substr(i, j - i);
    i = j + 1;
    if (dir.empty() || dir[0] != '/') continue;  // never the working directory by accident
    if (isExecutableFile(dos_.fileSystem(), dir + "/" + n)) return Program{Program::Kind::host, {}, dir + "/" + n};
    if (lower != n && isExecutableFile(dos_.fileSystem(), dir + "/" + lower)) return Program{Program::Kind::host, {}, dir + "/" + lower};
  }
  return std::nullopt;
}

// -------------------------------------------------------- internal commands

bool CommandProcessor::internalCommand(const std::string& upper, std::string_view tail,
                                       const Streams& io) {
  std::string_view argument = commandArgument(tail);
  if (upper == "REM") return true;
  if (upper == "ECHO") {
    echoCommand(tail, io);
  } else if (upper == "CLS") {
    clearScreen(io);
  } else if (upper == "PAUSE") {
    pauseCommand(io);
  } else if (upper == "CD" || upper == "CHDIR") {
    changeDirectoryCommand(argument, io);
  } else if (upper == "SET") {
    setCommand(argument, io);
  } else if (upper == "PATH") {
    // "PATH ;" clears the path; the separators CD and SET skip are its argument here.
    pathCommand(trimBlanks(tail) == ";" ? std::string_view(";") : argument, io);
  } else if (upper == "PROMPT") {
    setVariable("PROMPT", argument);
  } else if (upper == "EXIT") {
    exitRequested_ = true;
    std::string_view rest = argument;
    std::string number = firstWord(rest);
    exitStatus_ = number.empty() ? errorLevel_ : std::atoi(number.c_str());
  } else if (upper == "VER") {
    say(io, "");
    say(io, versionText());
    say(io, "");
  } else if (upper == "CALL") {
    CommandWord inner = splitCommandWord(argument);
    std::optional<Program> p = inner.name.empty() ? std::nullopt : findProgram(inner.name);
    if (p && p->kind == Program::Kind::batch) {
      if (!mayRun(*p, io)) return true;
      std::vector<std::string> parameters{inner.name};
      for (std::string& a : splitBatchParameters(inner.tail)) parameters.push_back(std::move(a));
      startBatch(p->dosPath, std::move(parameters), true);
    } else {
      executeCommand(argument, io, false);
    }
  } else if (upper == "IF") {
    ifCommand(argument, io);
  } else if (upper == "GOTO") {
    gotoCommand(argument, io);
  } else if (upper == "SHIFT") {
    if (!batches_.empty() && !batches_.back().parameters.empty())
      batches_.back().parameters.erase(batches_.back().parameters.begin());
  } else if (upper == "TYPE") {
    typeCommand(argument, io);
  } else if (upper == "DIR") {
    dirCommand(argument, io);
  } else if (upper == "DEL" || upper == "ERASE") {
    deleteCommand(argument, io);
  } else if (upper == "MD" || upper == "MKDIR") {
    if (argument.empty() || !dos_.makeDirectory(argument)) complain(io, "Unable to create directory");
  } else if (upper == "RD" || upper == "RMDIR") {
    if (argument.empty() || !dos_.removeDirectory(argument))
      complain(io, "Invalid path, not directory,\nor directory not empty");
  } else if (upper == "REN" || upper == "RENAME") {
    renameCommand(argument, io);
  } else if (upper == "COPY") {
    copyCommand(tail, io);
  } else if (upper == "FOR") {
    forCommand(tail, io, false);
  } else {
    return false;
  }
  return true;
}

void CommandProcessor::clearScreen(const Streams& io) {
  // A file or a pipe gets nothing: only a terminal has a screen to clear.
  if (!terminalModes::isTerminal(io.out)) return;
  const std::string type = variable("TERM").value_or("");
  if (!clearing_ || clearing_->first != type) {
    TerminfoDescription d = terminalType::describedAs(type, io.out);
    // Line feeds, where it comes to them, as many as the terminal has rows.
    if (std::optional<int> rows = terminalModes::rows(io.out); rows && d.number("lines") < 0) d.numbers["lines"] = *rows;
    clearing_.emplace(type, screenClearing(d));
  }
  host::writeAll(io.out, clearing_->second);
}

void CommandProcessor::echoCommand(std::string_view tail, const Streams& io) {
  std::string_view trimmed = trimBlanks(tail);
  bool plain = tail.empty() || tail.front() == ' ' || tail.front() == '\t';
  if (plain && trimmed.empty()) {
    say(io, echo_ ? "ECHO is on" : "ECHO is off");
  } else if (plain && equalNoCase(trimmed, "ON")) {
    echo_ = true;
  } else if (plain && equalNoCase(trimmed, "OFF")) {
    echo_ = false;
  } else {
    say(io, echoText(tail));
  }
}

void CommandProcessor::changeDirectoryCommand(std::string_view argument, const Streams& io) {
  if (argument.empty()) {
    say(io, currentDirectoryText(dos_.currentDrive()));
    return;
  }
  if (argument.size() == 2 && argument[1] == ':' && isLetter(argument[0])) {
    char d = asciiUpper(argument[0]);
    if (!dos_.driveExists(d))
      complain(io, "Invalid drive specification");
    else
      say(io, currentDirectoryText(d));
    return;
  }
  if (argument.size() >= 2 && argument[1] == ':' && isLetter(argument[0]) &&
      !dos_.driveExists(asciiUpper(argument[0]))) {
    complain(io, "Invalid drive specification");
    return;
  }
  if (!dos_.changeDirectory(argument)) complain(io, "Invalid directory");
}

void CommandProcessor::setCommand(std::string_view argument, const Streams& io) {
  if (argument.empty()) {
    for (const auto& [k, v] : env_) say(io, k + "=" + v);
    return;
  }
  size_t eq = argument.find('=');
  if (eq == std::string_view::npos || eq == 0) {
    complain(io, "Syntax error");
    return;
  }
  setVariable(argument.substr(0, eq), argument.substr(eq + 1));
}

void CommandProcessor::pathCommand(std::string_view argument, const Streams& io) {
  if (argument.empty()) {
    std::optional<std::string> path = variable("PATH");
    say(io, path ? "PATH=" + *path : "No Path");
  } else if (argument == ";") {
    setVariable("PATH", "");
  } else {
    setVariable("PATH", upperCase(argument));
  }
}

void CommandProcessor::pauseCommand(const Streams& io) {
  write(io.out, "Press any key to continue . . .");
  terminalModes::waitForKey(io.in, options_.terminal, [this] { return hungUp(); });
  say(io, "");
}

void CommandProcessor::ifCommand(std::string_view argument, const Streams& io) {
  std::string_view rest = argument;
  std::string word = firstWord(rest);
  bool negate = false;
  if (equalNoCase(word, "NOT")) {
    negate = true;
    word = firstWord(rest);
  }
  bool condition = false;
  if (equalNoCase(word, "ERRORLEVEL")) {
    std::string number = firstWord(rest);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
      complain(io, "Syntax error");
      return;
    }
    condition = errorLevel_ >= std::atoi(number.substr(0, 9).c_str());
  } else if (equalNoCase(word, "EXIST")) {
    std::string file = unquoted(firstWord(rest));
    FindState state;
    FindData found;
    condition = !file.empty() && dos_.findFirst(file, 0, state, found);
  } else {
    // string1==string2: the first word may hold the "==" or be followed by it.
    std::string left = word;
    std::string right;
    size_t eq = comparisonAt(left);
    if (eq != std::string::npos) {
      right = left.substr(eq + 2);
      left.resize(eq);
      if (right.empty()) right = firstWord(rest);
    } else {
      if (rest.substr(0, 2) != "==") {
        complain(io, "Syntax error");
        return;
      }
      rest.remove_prefix(2);
      right = firstWord(rest);
    }
    condition = left == right;
  }
  if (rest.empty()) {
    complain(io, "Syntax error");
    return;
  }
  if (condition != negate) executeCommand(rest, io, false);
}

void CommandProcessor::gotoCommand(std::string_view argument, const Streams& io) {
  if (batches_.empty()) return;
  ++batchCourse_;
  std::string_view rest = argument;
  std::string label = firstWord(rest);
  if (!label.empty() && label[0] == ':') label.erase(0, 1);
  label = upperCase(label.substr(0, 8));
  Batch& b = batches_.back();
  std::optional<std::string> bytes = dos_.readFile(b.dosPath, maxBatchFile);
  for (size_t i = 0; bytes; ++i) {
    std::optional<std::string> line = batchLineAt(*bytes, i);
    if (!line) break;
    std::string_view t = trimBlanks(*line);
    if (t.empty() || t[0] != ':') continue;
    t.remove_prefix(1);
    std::string name = firstWord(t);
    if (upperCase(name.substr(0, 8)) == label) {
      b.nextLine = i + 1;
      b.nextOffset = std::string::npos;
      return;
    }
  }
  complain(io, "Label not found");
  batchEnded(b);
  batches_.pop_back();
}

void CommandProcessor::typeCommand(std::string_view argument, const Streams& io) {
  std::string_view rest = argument;
  std::string file = unquoted(firstWord(rest));
  if (!file.empty() && typeDevice(file, io)) return;
  std::optional<std::string> bytes = file.empty() ? std::nullopt : dos_.readFile(file);
  if (!bytes) {
    complain(io, "File not found");
    return;
  }
  std::string_view text = *bytes;
  if (size_t eof = text.find('\x1a'); eof != std::string_view::npos) text = text.substr(0, eof);
  write(io.out, text);
}

void CommandProcessor::dirCommand(std::string_view argument, const Streams& io) {
  std::string_view rest = argument;
  std::string pattern = unquoted(firstWord(rest));
  if (pattern.empty()) pattern = "*.*";
  FindState probe;
  FindData entry;
  bool isDirectory = pattern.find_first_of("*?") == std::string::npos &&
                     dos_.findFirst(pattern, attr::directory | attr::hidden | attr::system, probe, entry) &&
                     (entry.attributes & attr::directory) && probe.matches.size() == 1;
  if (isDirectory || pattern.back() == '\\' || pattern.back() == ':')
    pattern += (pattern.back() == '\\' || pattern.back() == ':') ? "*.*" : "\\*.*";
  std::string where = dos_.fullDosPath(directoryPartOf(pattern).empty() ? "." : directoryPartOf(pattern));
  if (where.size() > 3 && where.back() == '\\') where.pop_back();
  say(io, "");
  say(io, " Directory of " + where);
  say(io, "");
  FindState state;
  size_t files = 0;
  uint64_t bytes = 0;
  for (bool more = dos_.findFirst(pattern, attr::directory, state, entry); more;
       more = dos_.findNext(state, entry)) {
    std::string name = entry.name, ext;
    if (size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0 && name != "..") {
      ext = name.substr(dot + 1);
      name.resize(dot);
    }
    char line[96];
    int month = (entry.dosDate >> 5) & 15, day = entry.dosDate & 31,
        year = ((entry.dosDate >> 9) + 1980) % 100;
    int hour = entry.dosTime >> 11, minute = (entry.dosTime >> 5) & 63;
    char half = hour >= 12 ? 'p' : 'a';
    int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    if (entry.attributes & attr::directory) {
      std::snprintf(line, sizeof line, "%-8.8s %-3.3s   <DIR>    %2d-%02d-%02d %2d:%02d%c",
                    name.c_str(), ext.c_str(), month, day, year, hour12, minute, half);
    } else {
      std::snprintf(line, sizeof line, "%-8.8s %-3.3s %9lu  %2d-%02d-%02d %2d:%02d%c", name.c_str(),
                    ext.c_str(), static_cast<unsigned long>(entry.size), month, day, year, hour12,
                    minute, half);
      bytes += entry.fullSize;
    }
    say(io, line);
    ++files;
  }
  if (files == 0) {
    complain(io, "File not found");
    return;
  }
  say(io, "       " + std::to_string(files) + " File(s)  " + std::to_string(bytes) + " bytes");
}

void CommandProcessor::deleteCommand(std::string_view argument, const Streams& io) {
  std::string_view rest = argument;
  std::string pattern = unquoted(firstWord(rest));
  if (pattern.empty()) {
    complain(io, "Required parameter missing");
    return;
  }
  std::string directory = directoryPartOf(pattern);
  std::string last = upperCase(pattern.substr(directory.size()));
  if (last == "*.*" || last == "*") {
    write(io.out, "All files in directory will be deleted!\nAre you sure (Y/N)?");
    std::string answer;
    char c;
    while (host::readSome(io.in, &c, 1) == 1 && c != '\n') answer += c;
    if (upperCase(trimBlanks(answer)) != "Y") return;
  }
  FindState state;
  FindData entry;
  std::vector<FindData> found;
  for (bool more = dos_.findFirst(pattern, 0, state, entry); more; more = dos_.findNext(state, entry))
    found.push_back(entry);
  if (found.empty()) {
    complain(io, "File not found");
    return;
  }
  // A read-only file stays, as on DOS: this account may not write it.
  for (const FindData& f : found)
    if ((f.attributes & attr::readOnly) || !dos_.remove(directory + f.name)) complain(io, "Access denied");
}

void CommandProcessor::renameCommand(std::string_view argument, const Streams& io) {
  std::string_view rest = argument;
  std::string from = unquoted(firstWord(rest));
  std::string to = unquoted(firstWord(rest));
  if (from.empty() || to.empty() || to.find_first_of(":\\") != std::string::npos) {
    complain(io, "Invalid parameter");
    return;
  }
  if (!dos_.rename(from, directoryPartOf(from) + to)) complain(io, "Duplicate file name or File not found");
}

void CommandProcessor::forCommand(std::string_view afterFor, const Streams& io, bool quiet) {
  std::optional<ForCommand> f = parseForCommand(afterFor);
  if (forRunning_ || (f && upperCase(splitCommandWord(trimBlanks(f->command)).name) == "FOR")) {
    complain(io, "FOR cannot be nested");
    return;
  }
  if (!f) {
    complain(io, "Syntax error");
    return;
  }
  // Pipes and redirections are read off the command before any item goes in,
  // so an item is only ever a name or a word.
  CommandLine parsed = parseCommandLine(f->command);
  if (parsed.syntaxError || parsed.label || parsed.stages.empty()) {
    complain(io, "Syntax error");
    return;
  }
  forRunning_ = true;
  const size_t floor = batches_.size();
  size_t course = batchCourse_;
  auto pass = [&](const std::string& item) {
    CommandLine line = parsed;
    for (PipelineStage& stage : line.stages) {
      stage.command = substituteForVariable(stage.command, f->variable, item);
      for (Redirection& r : stage.redirections) r.target = substituteForVariable(r.target, f->variable, item);
    }
    if (echo_ && !quiet && !line.quiet)
      say(io, promptText() + substituteForVariable(trimBlanks(f->command), f->variable, item));
    if (line.stages.size() == 1)
      executeStage(line.stages[0], io, false);
    else
      runPipeline(line.stages);
    // A GOTO or a batch file started without CALL ends the FOR; a CALLed
    // batch file runs to its end before the next pass.
    if (exitRequested_ || batchCourse_ != course) return false;
    if (batches_.size() > floor) {
      forRunning_ = false;
      runBatches(floor);
      forRunning_ = true;
      course = batchCourse_;
    }
    return !exitRequested_;
  };
  bool going = true;
  for (size_t i = 0; going && i < f->set.size(); ++i) {
    const std::string& item = f->set[i];
    if (!hasWildcards(item)) {
      going = pass(item);
      continue;
    }
    // The matches as the search finds them when the item's turn comes.
    std::string directory = directoryPartOf(item);
    FindState state;
    FindData entry;
    std::vector<std::string> names;
    for (bool more = dos_.findFirst(item, 0, state, entry); more; more = dos_.findNext(state, entry))
      names.push_back(directory + entry.name);
    for (size_t k = 0; going && k < names.size(); ++k) going = pass(names[k]);
  }
  forRunning_ = false;
}

// ------------------------------------------------------------------ prompt

std::optional<std::string> CommandProcessor::readInputLine(bool& interrupted) {
  interrupted = false;
  std::string line;
  if (options_.signals) (void)processorSignals::takeInterrupt();  // one typed before the prompt drops nothing
  bool gotAny = false;
  for (;;) {
    char c;
    long n = host::readSome(options_.inputFd, &c, 1);
    if (n < 0 && errno == EINTR) {
      if (hungUp()) return std::nullopt;  // nothing half typed is run
      if (options_.signals && processorSignals::takeInterrupt()) {
        interrupted = true;
        break;
      }
      continue;
    }
    if (n <= 0) break;
    gotAny = true;
    if (c == '\n') break;
    if (line.size() < maxInputLine) line += c;
  }
  if (interrupted) return std::string();
  if (!gotAny) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

int CommandProcessor::runPrompt() {
  Streams io{options_.inputFd, options_.outputFd, options_.errorFd};
  while (!exitRequested_ && !terminalGone()) {
    write(io.out, promptText());
    bool interrupted = false;
    std::optional<std::string> line = readInputLine(interrupted);
    if (interrupted) {
      say(io, "");
      continue;
    }
    if (!line) {
      say(io, "");
      break;
    }
    size_t menus = menuRuns_;
    runLine(*line);
    if (bootPrompt_ && menuRuns_ != menus && !takePromptRequest()) {
      menuChainEnded_ = true;
      break;
    }
    if (!exitRequested_) say(io, "");
  }
  return exitRequested_ ? exitStatus_ : errorLevel_;
}

}  // namespace command

// ------------------------------------------------------------------- main

namespace command {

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
