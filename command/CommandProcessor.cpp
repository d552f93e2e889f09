#include "command/CommandProcessor.h"

#include <cstdlib>

#include "platform/ChildWatch.h"
#include "platform/Cp437.h"
#include "platform/Dos.h"
#include "platform/DosText.h"
#include "platform/FileFacts.h"
#include "platform/FileSystem.h"
#include "platform/HostIo.h"
#include "platform/HostProcesses.h"
#include "platform/ProcessorSignals.h"
#include "platform/Rights.h"
#include "platform/TerminalModes.h"

namespace command {

using namespace platform;

namespace {

using platform::dostext::asciiUpper;

// What the processor writes to the terminal: code page 437 as the terminal
// shows it (UTF-8, else ASCII with "?" for the rest), and no control bytes but
// CR, LF, TAB, BEL and BS, so that no batch line or answer sends the
// terminal an escape sequence.
std::string terminalText(std::string_view text, bool utf8) {
  // Walks the bytes one by one. With UTF-8 a single byte from 0x80 up may become several bytes, so
  // the result can be longer than the text reserved for.
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // char may be signed: without the cast, bytes from 0x80 up would be negative, pass the test
    // for control bytes and vanish.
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

// ------------------------------------------------------------------- output

void CommandProcessor::write(int fd, std::string_view text) {
  // Output nobody takes is dropped, as DOS does.
  if (consoleIsTerminal_ && (fd == options_.outputFd || fd == options_.errorFd))
    host::writeAll(fd, terminalText(text, utf8Terminal_));
  else
    host::writeAll(fd, text);
}

void CommandProcessor::complain(const Streams& io, std::string_view line, std::string_view what) {
  write(io.err, std::string(line) + "\n");
  noteFailure(what.empty() ? std::string(line) : std::string(line) + ": " + std::string(what));
}

// ------------------------------------------------------------------ running

int CommandProcessor::runLine(std::string_view line) {
  // Batch files already on the stack belong to a loop further out. Remembering the depth makes
  // runBatches stop there, so it runs just what this line started.
  size_t floor = batches_.size();
  executeLine(line, false);
  runBatches(floor);
  // An ECHO OFF in a batch file must not outlast it: once the stack is empty, echo is on again.
  // While an outer batch file is still running, its own setting stays.
  if (batches_.empty()) echo_ = true;
  return errorLevel_;
}

void CommandProcessor::executeLine(std::string_view line, bool fromBatch) {
  std::string text(line);
  // Parameters and variables are filled in for batch lines only, and before parsing. A "|" or ">"
  // that comes in through a parameter therefore acts as if it had been written in the line.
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
  // The order of the tests decides what is shown: a label leaves before the echo, while a line
  // with a syntax error is echoed first, so the message below it can be matched to it.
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

// ----------------------------------------------------------------- terminal

bool CommandProcessor::hungUp() const { return processorSignals::hungUp(); }

bool CommandProcessor::terminalGone() {
  if (hungUp()) return true;
  if (!options_.terminal) return false;
  if (terminalModes::reportsHangUp(options_.inputFd)) processorSignals::noteHangUp();
  return hungUp();
}

bool CommandProcessor::pauseUnlessHungUp(int seconds) {
  for (int tenths = 0; tenths < seconds * 10; ++tenths) {
    if (terminalGone()) return false;
    host::pauseFor(100);
  }
  return !terminalGone();
}

void CommandProcessor::restoreTerminal() {
  if (savedTerminal_) savedTerminal_->restore();
}

}  // namespace command
