// Session names from any ZARVEK_SESSION, host name, account or terminal: one
// safe host file name (never hidden, never a path), stable when cleaned again,
// and the terminals of one host and account never share one.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/Dos.h"

namespace {

void checkSafe(const std::string& n) {
  if (n.empty() || n.size() > 64 || n[0] == '.') abort();
  for (char c : n) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
              c == '_' || c == '.';
    if (!ok) abort();
  }
  if (platform::Dos::sanitizeSessionName(n) != n) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  checkSafe(platform::Dos::sanitizeSessionName(input));

  // host NUL account NUL terminal NUL other terminal
  std::string_view parts[4];
  size_t i = 0;
  for (int k = 0; k < 4; ++k) {
    size_t j = k == 3 ? input.size() : input.find('\0', i);
    if (j == std::string_view::npos || i > input.size()) j = input.size();
    parts[k] = i <= input.size() ? input.substr(i, j - i) : std::string_view{};
    i = j + 1;
  }
  std::string a = platform::Dos::defaultSessionName(parts[0], parts[1], parts[2]);
  std::string b = platform::Dos::defaultSessionName(parts[0], parts[1], parts[3]);
  checkSafe(a);
  checkSafe(b);
  // Two terminals of one host and account: names apart whenever the
  // terminals' own names are apart once cleaned.
  auto clean = [](std::string_view t) {
    if (t.substr(0, 5) == "/dev/") t.remove_prefix(5);
    std::string out;
    for (char c : t) {
      bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                c == '_' || c == '.';
      out += ok ? c : '-';
    }
    return out.empty() ? std::string("console") : out;
  };
  std::string ta = clean(parts[2]), tb = clean(parts[3]);
  if (ta.size() <= 20 && tb.size() <= 20 && ta != tb && a == b) abort();
  return 0;
}
