// A bracket answer put into a command line: whatever was typed, the line stays
// within the command line width (unless the item's own text is longer), and
// the answer starts no pipe or redirection, ends no line, reads no batch
// variable and leaves the quotes of the rest of the line as they were.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shell/RunItem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  size_t split = data[0] % (size);
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  split = split < bytes.size() ? split : bytes.size();
  std::string line(bytes.substr(0, split));
  std::string answer(bytes.substr(split));
  std::optional<shell::BracketParts> parts = shell::splitBracket(line);
  if (!parts) return 0;
  std::string result = shell::joinBracketAnswer(*parts, answer);
  size_t fixed = parts->prefix.size() + parts->rest.size();
  if (result.size() > (fixed > shell::commandLineWidth ? fixed : shell::commandLineWidth)) abort();
  if (result.compare(0, parts->prefix.size(), parts->prefix) != 0) abort();
  if (result.size() < fixed || result.compare(result.size() - parts->rest.size(), std::string::npos, parts->rest) != 0)
    abort();
  std::string_view value = std::string_view(result).substr(parts->prefix.size(), result.size() - fixed);
  bool quoted = false;
  for (char c : parts->prefix)
    if (c == '"') quoted = !quoted;
  bool before = quoted;
  size_t percents = 0;
  for (char c : value) {
    if (static_cast<unsigned char>(c) < 32) abort();
    if (c == '"') quoted = !quoted;
    if (!quoted && (c == '|' || c == '<' || c == '>')) abort();
    if (c == '%') {
      ++percents;
    } else {
      if (percents % 2) abort();
      percents = 0;
    }
  }
  if (percents % 2) abort();
  if (quoted != before) abort();
  return 0;
}
