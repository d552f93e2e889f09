// Batch files and command lines: any bytes split into lines, parameters,
// pipeline stages, redirections and words without reading out of bounds,
// and a word never holds a blank that was outside quotes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/BatchFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> params{"GO", "one", "%1", "%%"};
  auto vars = [](std::string_view name) -> std::optional<std::string> {
    if (name == "X") return std::string("%X%|>");
    return std::nullopt;
  };
  for (size_t i = 0; i < 64; ++i) {
    std::optional<std::string> line = platform::batchLineAt(bytes, i);
    if (!line) break;
    if (line->find('\n') != std::string::npos) abort();
    std::string expanded = platform::expandBatchLine(*line, params, vars);
    platform::CommandLine parsed = platform::parseCommandLine(expanded);
    for (const platform::PipelineStage& stage : parsed.stages) {
      platform::CommandWord word = platform::splitCommandWord(stage.command);
      for (const std::string& a : platform::splitArguments(word.tail))
        if (a.empty() && word.tail.find('"') == std::string::npos) abort();
      for (const platform::Redirection& r : stage.redirections)
        if (r.target.find_first_of("|<>") != std::string::npos && r.target.find('"') == std::string::npos &&
            stage.command.find('"') == std::string::npos && expanded.find('"') == std::string::npos)
          abort();
    }
    // FOR and COPY take their pieces from the same line.
    if (std::optional<platform::ForCommand> f = platform::parseForCommand(*line)) {
      for (const std::string& item : f->set) {
        std::string pass = platform::substituteForVariable(f->command, f->variable, item);
        if (pass.size() > f->command.size() + f->command.size() * item.size()) abort();
      }
    }
    platform::CopyArguments copy = platform::parseCopyArguments(*line);
    for (const std::string& source : copy.sources) {
      std::string named = platform::applyNameTemplate(copy.target, source);
      if (named.size() > 12) abort();  // 8 + "." + 3
      platform::directoryPartOf(source);
    }
    bool afterCr = false;
    std::string printed = platform::printerLines(*line, afterCr);
    if (printed.size() > 2 * line->size()) abort();
  }
  return 0;
}
