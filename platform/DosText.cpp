/*
 * Helpers for DOS text that work on bytes and ignore the host's locale. isValid83 and isPlainName
 * upper-case each character before isDosNameChar sees it, so they accept either case.
 */
#include "platform/DosText.h"

#include <cstring>

namespace platform::dostext {

std::string upperCased(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = asciiUpper(c);
  return out;
}

// The result is a view into the caller's text, so it lives no longer than that; blank text gives
// an empty view.
std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  return trimTrailingBlanks(text);
}

std::string_view trimTrailingBlanks(std::string_view text) {
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool isDosNameChar(char c) {
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= '0' && c <= '9') return true;
  // strchr also matches the closing NUL, so a zero byte would pass without the first test.
  return c != 0 && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

bool isValid83(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // Only the first dot splits: "A.B.C" gives the extension "B.C", refused below for its dot.
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  if (base.empty() || base.size() > 8) return false;
  if (dot != std::string_view::npos && (ext.empty() || ext.size() > 3)) return false;
  for (char c : base)
    if (!isDosNameChar(asciiUpper(c))) return false;
  for (char c : ext)
    if (!isDosNameChar(asciiUpper(c))) return false;
  return true;
}

bool isPlainName(std::string_view name, size_t maxLength) {
  if (name.empty() || name.size() > maxLength) return false;
  for (char c : name)
    if (!isDosNameChar(asciiUpper(c))) return false;
  return true;
}

}  // namespace platform::dostext
