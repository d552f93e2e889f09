// The DOS prompt: lines read from the input until its end or EXIT.
#include "command/CommandProcessor.h"

#include <cerrno>

#include "platform/ProcessorSignals.h"
#include "platform/Streams.h"

namespace command {

using namespace platform;

namespace {

// Bytes past this limit are still read up to the newline but dropped, so the tail of an overlong
// line never runs as a command.
constexpr size_t maxInputLine = 4096;

}  // namespace

std::optional<std::string> CommandProcessor::readInputLine(bool& interrupted) {
  interrupted = false;
  std::string line;
  if (options_.signals) (void)processorSignals::takeInterrupt();  // one typed before the prompt drops nothing
  bool gotAny = false;
  for (;;) {
    char c;
    // One byte at a time, so that what follows the newline stays unread for a program this line
    // starts.
    long n = host::readSome(options_.inputFd, &c, 1);
    if (n < 0 && errno == EINTR) {
      if (hungUp()) return std::nullopt;  // nothing half typed is run
      if (options_.signals && processorSignals::takeInterrupt()) {
        interrupted = true;
        break;
      }
      // Any other signal only restarts the read; what was typed so far is kept.
      continue;
    }
    if (n <= 0) break;
    gotAny = true;
    if (c == '\n') break;
    if (line.size() < maxInputLine) line += c;
  }
  if (interrupted) return std::string();
  // Input ending without a newline still yields its last line; the next call then finds nothing
  // and returns nullopt.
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
    // The request is taken only if menuRuns_ changed during this line, so ordinary commands leave
    // it alone.
    if (bootPrompt_ && menuRuns_ != menus && !takePromptRequest()) {
      menuChainEnded_ = true;
      break;
    }
    if (!exitRequested_) say(io, "");
  }
  return exitRequested_ ? exitStatus_ : errorLevel_;
}

}  // namespace command
