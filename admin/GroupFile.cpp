#include "admin/GroupFile.h"

#include "platform/DosText.h"
#include "platform/FileLock.h"
#include "platform/TextFile.h"
#include "shell/Audit.h"
#include "shell/MenuFile.h"

namespace admin {

namespace {

// The typed name as a file name: capitals, trailing blanks dropped.
std::string fileNameOf(std::string_view name) {
  std::string out = platform::dostext::upperCased(name);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace

bool isGroupName(std::string_view name) {
  // The very check that guards every other DOS file name, so the two cannot drift.
  return platform::dostext::isPlainName(fileNameOf(name), groupNameWidth);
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
    if (c == '\0' || c == '\n' || c == '\r' || c == platform::endOfFileMark) c = ' ';
  return out;
}

namespace {

// The group's text as a load reads it; nothing when it has none.
std::optional<std::string> readGroupText(shell::Shell& s, const std::string& path) {
  // A group file is 64 bytes; a larger one is read only as far as its first line can reach.
  auto bytes = s.dos().readFile(path, 4096);
  if (!bytes) return std::nullopt;
  return parseGroupFile(*bytes);
}

std::string padded(std::string_view text) {
  std::string out(text);
  if (out.size() < groupMaskWidth) out.resize(groupMaskWidth, ' ');
  return out;
}

}  // namespace

bool loadOperatorGroup(shell::Shell& s, std::string_view name, std::string& mask,
                       std::string* seen) {
  auto path = groupFilePath(s.settings, name);
  if (!path) return false;
  auto text = readGroupText(s, *path);
  if (!text) return false;
  if (seen) *seen = *text;
  mask = *text;
  if (mask.size() < groupMaskWidth) mask.resize(groupMaskWidth, ' ');
  return true;
}

bool saveOperatorGroup(shell::Shell& s, std::string_view name, std::string_view mask) {
  auto path = groupFilePath(s.settings, name);
  if (!path) return false;
  if (!s.dos().replaceFile(*path, encodeGroupFile(mask))) return false;
  shell::audit(s, platform::AuditFacility::user, "group saved", {{"group", platform::dostext::upperCased(name)}});
  return true;
}

shell::SaveOutcome saveChangedOperatorGroup(shell::Shell& s, std::string_view name,
                                            std::string& mask, std::string_view seen) {
  auto path = groupFilePath(s.settings, name);
  if (!path) return shell::SaveOutcome::failed;
  platform::FileLock lock = platform::FileLock::forReplacing(s.dos(), *path);
  auto now = readGroupText(s, *path);
  shell::SaveOutcome outcome = shell::SaveOutcome::written;
  if (now && *now != seen) {
    auto merged = shell::mergeMask(padded(seen), padded(mask), padded(*now));
    if (!merged) {
      mask = padded(*now);
      return shell::SaveOutcome::refused;
    }
    mask = *merged;
    outcome = shell::SaveOutcome::merged;
  }
  // A group deleted meanwhile (by hand: the program never deletes one) is made again.
  if (!s.dos().replaceFile(*path, encodeGroupFile(mask))) return shell::SaveOutcome::failed;
  shell::audit(s, platform::AuditFacility::user, "group saved", {{"group", platform::dostext::upperCased(name)}});
  return outcome;
}

}  // namespace admin
