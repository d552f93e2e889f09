// The internal commands that steer a batch file or a line: IF, GOTO and FOR
// (and, in the command table, CALL and SHIFT).
#include "command/CommandProcessor.h"

#include <cstdlib>

#include "platform/Dos.h"

namespace command {

using namespace platform;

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

}  // namespace command
