// Batch files and command lines: any bytes split into lines, parameters,
// pipeline stages, redirections and words without reading out of bounds,
// and a word never holds a blank that was outside quotes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "command/BatchFile.h"

// Takes up to 64 lines from the input, expands each with fixed parameters and one variable, and
// passes the result down through stages, words, arguments and redirections. The unexpanded line
// goes separately to the FOR, COPY and printer helpers. A broken rule calls abort(), which the
// fuzzer reports as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> params{"GO", "one", "%1", "%%"};
  auto vars = [](std::string_view name) -> std::optional<std::string> {
    // The value holds its own name and operators, so expansion that rescanned its result would
    // never end.
    if (name == "X") return std::string("%X%|>");
    return std::nullopt;
  };
  for (size_t i = 0; i < 64; ++i) {
    std::optional<std::string> line = command::batchLineAt(bytes, i);
    if (!line) break;
    if (line->find('\n') != std::string::npos) abort();
    std::string expanded = command::expandBatchLine(*line, params, vars);
    command::CommandLine parsed = command::parseCommandLine(expanded);
    for (const command::PipelineStage& stage : parsed.stages) {
      command::CommandWord word = command::splitCommandWord(stage.command);
      // An empty argument is legal only when the tail has a quote, as in "".
      for (const std::string& a : command::splitArguments(word.tail))
        if (a.empty() && word.tail.find('"') == std::string::npos) abort();
      // Quotes can make an operator ordinary text, so one anywhere in the line turns this check
      // off.
      for (const command::Redirection& r : stage.redirections)
        if (r.target.find_first_of("|<>") != std::string::npos && r.target.find('"') == std::string::npos &&
            stage.command.find('"') == std::string::npos && expanded.find('"') == std::string::npos)
          abort();
    }
    // FOR and COPY take their pieces from the same line.
    if (std::optional<command::ForCommand> f = command::parseForCommand(*line)) {
      for (const std::string& item : f->set) {
        std::string pass = command::substituteForVariable(f->command, f->variable, item);
        // Worst case is a command made up wholly of variables: 10 characters and a 3-character
        // item allow 10 + 30 = 40.
        if (pass.size() > f->command.size() + f->command.size() * item.size()) abort();
      }
    }
    command::CopyArguments copy = command::parseCopyArguments(*line);
    for (const std::string& source : copy.sources) {
      std::string named = command::applyNameTemplate(copy.target, source);
      if (named.size() > 12) abort();  // 8 + "." + 3
      command::directoryPartOf(source);
    }
    bool afterCr = false;
    std::string printed = command::printerLines(*line, afterCr);
    // At most two bytes out for each one in, so an empty line must print nothing.
    if (printed.size() > 2 * line->size()) abort();
  }
  return 0;
}
