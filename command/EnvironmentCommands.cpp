// The internal commands of the console and the environment: CLS, ECHO, SET,
// PATH, PAUSE (and, in the command table, PROMPT, VER and EXIT).
#include "command/CommandProcessor.h"

#include "platform/HostIo.h"
#include "platform/TerminalCodes.h"
#include "platform/TerminalModes.h"
#include "platform/TerminalType.h"
#include "platform/TerminfoDescription.h"

namespace command {

using namespace platform;

void CommandProcessor::clearScreen(const Streams& io) {
  // A file or a pipe gets nothing: only a terminal has a screen to clear.
  if (!terminalModes::isTerminal(io.out)) return;
  const std::string type = variable("TERM").value_or("");
  if (!description_ || description_->first != type) description_.emplace(type, terminalType::describedAs(type, io.out));
  TerminfoDescription d = description_->second;
  // Line feeds, where it comes to them, as many as the terminal has rows now.
  if (std::optional<int> rows = terminalModes::rows(io.out)) d.numbers["lines"] = *rows;
  host::writeAll(io.out, screenClearing(d));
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

}  // namespace command
