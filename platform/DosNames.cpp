#include "platform/DosNames.h"

#include <cstring>

#include "platform/DosText.h"

namespace platform::dosnames {

bool isSeparator(char c) {
  return c == '\\' || c == '/';
}

// The name a new file or directory gets, or nothing when the component is no
// valid DOS name. "NAME." is NAME, as in DOS.
std::optional<std::string> creationName(std::string_view component) {
  std::string name = dostext::upperCased(component);
  if (name.size() > 1 && name.back() == '.' && name != "..") name.pop_back();
  if (!dostext::isValid83(name)) return std::nullopt;
  return name;
}

AliasStem aliasStem(std::string_view host) {
  size_t start = host.find_first_not_of('.');
  std::string_view s = start == std::string_view::npos ? std::string_view{} : host.substr(start);
  size_t dot = s.rfind('.');
  std::string_view base = dot == std::string_view::npos ? s : s.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : s.substr(dot + 1);
  auto clean = [](std::string_view in, size_t max) {
    std::string out;
    for (size_t i = 0; i < in.size() && out.size() < max; ++i) {
      char c = in[i];
      if (c == ' ' || c == '.') continue;
      if (static_cast<unsigned char>(c) >= 0x80) {
        // One underscore per UTF-8 character, not per byte.
        while (i + 1 < in.size() && (static_cast<unsigned char>(in[i + 1]) & 0xC0) == 0x80) ++i;
        out += '_';
        continue;
      }
      char u = dostext::asciiUpper(c);
      out += dostext::isDosNameChar(u) ? u : '_';
    }
    return out;
  };
  AliasStem stem{clean(base, 8), clean(ext, 3)};
  if (stem.base.empty())
    stem.base.push_back('_');  // not = "_": the compiler warns of a false overlap there
  return stem;
}

// The DOS path's components after the drive, with "." dropped and ".."
// taken back (never past the root).
std::vector<std::string> normalizeComponents(std::vector<std::string> base, std::string_view rest) {
  std::vector<std::string> out = std::move(base);
  size_t i = 0;
  while (i <= rest.size()) {
    size_t j = i;
    while (j < rest.size() && !isSeparator(rest[j])) ++j;
    std::string_view part = rest.substr(i, j - i);
    if (part.empty() || part == ".") {
    } else if (part == "..") {
      if (!out.empty()) out.pop_back();
    } else {
      out.emplace_back(part);
    }
    i = j + 1;
  }
  return out;
}

std::vector<std::string> splitDosDirectory(const std::string& dir) {
  return normalizeComponents({}, dir);
}

bool hasExtension(std::string_view dosName, std::string_view ext) {
  size_t dot = dosName.rfind('.');
  return dot != std::string_view::npos && dostext::upperCased(dosName.substr(dot + 1)) == ext;
}

// The 11-character FCB form of a name or search pattern: name padded to 8,
// extension padded to 3; "*" fills the rest of its field with "?".
std::string fcbForm(std::string_view name) {
  std::string out(11, ' ');
  if (name == "." || name == "..") {
    for (size_t i = 0; i < name.size(); ++i) out[i] = '.';
    return out;
  }
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  auto fill = [&](std::string_view part, size_t at, size_t width) {
    for (size_t i = 0; i < part.size() && i < width; ++i) {
      if (part[i] == '*') {
        for (size_t k = i; k < width; ++k) out[at + k] = '?';
        return;
      }
      out[at + i] = dostext::asciiUpper(part[i]);
    }
  };
  fill(base, 0, 8);
  fill(ext, 8, 3);
  return out;
}

bool fcbMatches(const std::string& pattern, const std::string& name) {
  for (size_t i = 0; i < 11; ++i)
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  return true;
}

std::optional<std::string> deviceName(std::string_view path) {
  size_t cut = path.size();
  while (cut > 0 && !isSeparator(path[cut - 1]) && path[cut - 1] != ':') --cut;
  std::string_view last = path.substr(cut);
  if (last.empty() && !path.empty() && path.back() == ':') {
    // "PRN:": the colon ends the device name, it names no drive.
    std::string_view before = path.substr(0, path.size() - 1);
    size_t start = before.size();
    while (start > 0 && !isSeparator(before[start - 1]) && before[start - 1] != ':') --start;
    last = before.substr(start);
  }
  std::string base = dostext::upperCased(last.substr(0, last.find('.')));
  while (!base.empty() && (base.back() == ' ' || base.back() == '\t')) base.pop_back();
  static constexpr std::string_view devices[] = {"AUX",  "CON",  "NUL",  "PRN",  "COM1", "COM2",
                                                 "COM3", "COM4", "LPT1", "LPT2", "LPT3"};
  for (std::string_view d : devices)
    if (base == d) return base;
  return std::nullopt;
}

// Splits a search pattern into its folder part ("C:\X\", "C:" or empty) and its name part.
void splitPattern(std::string_view pattern, std::string_view& dirPart, std::string_view& namePart) {
  size_t sep = std::string_view::npos;
  for (size_t i = 0; i < pattern.size(); ++i)
    if (isSeparator(pattern[i])) sep = i;
  if (sep != std::string_view::npos) {
    dirPart = pattern.substr(0, sep + 1);
    namePart = pattern.substr(sep + 1);
  } else if (pattern.size() >= 2 && pattern[1] == ':') {
    dirPart = pattern.substr(0, 2);
    namePart = pattern.substr(2);
  } else {
    dirPart = {};
    namePart = pattern;
  }
}

// fcbMatches(want, fcbForm(name)) for a name of at most 12 characters,
// without building the form: this runs once per entry of a big folder.
bool plainNameMatches(const std::string& want, std::string_view name) {
  char form[11];
  std::memset(form, ' ', sizeof form);
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  for (size_t i = 0; i < base.size() && i < 8; ++i) form[i] = dostext::asciiUpper(base[i]);
  for (size_t i = 0; i < ext.size() && i < 3; ++i) form[8 + i] = dostext::asciiUpper(ext[i]);
  for (size_t i = 0; i < 11; ++i)
    if (want[i] != '?' && want[i] != form[i]) return false;
  return true;
}

}  // namespace platform::dosnames
