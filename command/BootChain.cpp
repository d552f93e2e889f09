// The machine's boot: AUTOEXEC.BAT into the menu, run again whenever that
// chain ends, the prompt only where the menu asked for it, and the hang-up
// stamp for the menu's next start.
#include "command/CommandProcessor.h"

#include <algorithm>
#include <chrono>

#include "platform/Dos.h"
#include "platform/ProcessorSignals.h"

namespace command {

using namespace platform;

namespace {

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

}  // namespace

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

void CommandProcessor::noteFailure(std::string line, bool passing) {
  if (passing) chainFailures_.passing = true;
  if (chainFailures_.lines.size() < failuresKept) chainFailures_.lines.push_back(std::move(line));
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

}  // namespace command
