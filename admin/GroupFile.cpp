#include "admin/GroupFile.h"

#include <cstring>

#include "platform/TextFile.h"

namespace admin {

namespace {

char upperChar(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

// The characters DOS takes in a file name, after upper-casing.
bool isNameChar(char c) {
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= '0' && c <= '9') return true;
  return c != '\0' && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

// The typed name as a file name: capitals, trailing blanks dropped.
std::string fileNameOf(std::string_view name) {
  std::string out;
  for (char c : name) out += upperChar(c);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace

bool isGroupName(std::string_view name) {
  std::string n = fileNameOf(name);
  if (n.empty() || n.size() > groupNameWidth) return false;
  for (char c : n)
    if (!isNameChar(c)) return false;
  return true;
}

std::optional<std::string> groupFilePath(const shell::ShellSettings& settings,
                                         std::string_view name) {
  if (!isGroupName(name)) return std::nullopt;
  return settings.dataPath(fileNameOf(name) + ".GRP");
}

std::optional<std::string> parseGroupFile(std::string_view bytes) {
  platform::TextReader in(bytes);
  std::string line;
  // One fgets into the 65-byte mask: at most 64 characters.
  if (!in.getLine(line, groupMaskWidth + 1)) return std::nullopt;
  line.resize(std::min(line.size(), line.find('\0')));
  if (!line.empty() && line.back() == '\n') line.pop_back();
  return line;
}

std::string encodeGroupFile(std::string_view mask) {
  // Always 64 positions: a short mask (from a menu file written by other
  // means) is not allowed past its end, which blanks say in the file.
  std::string out(mask.substr(0, groupMaskWidth));
  out.resize(groupMaskWidth, ' ');
  for (char& c : out)
    if (c == '\0' || c == '\n' || c == '\r' || c == '\x1a') c = ' ';
  return out;
}

bool loadOperatorGroup(shell::Shell& s, std::string_view name, std::string& mask) {
  auto path = groupFilePath(s.settings, name);
  if (!path) return false;
  // A group file is 64 bytes; a larger one is read only as far as its first line can reach.
  auto bytes = s.dos().readFile(*path, 4096);
  if (!bytes) return false;
  auto text = parseGroupFile(*bytes);
  if (!text) return false;
  mask = *text;
  if (mask.size() < groupMaskWidth) mask.resize(groupMaskWidth, ' ');
  return true;
}

bool saveOperatorGroup(shell::Shell& s, std::string_view name, std::string_view mask) {
  auto path = groupFilePath(s.settings, name);
  if (!path) return false;
  return s.dos().replaceFile(*path, encodeGroupFile(mask));
}

}  // namespace admin
