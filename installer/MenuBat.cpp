/*
 * Makes the text of MENU.BAT and works out the new AUTOEXEC.BAT from the old one, all in memory.
 * editAutoexec splits the old bytes into lines, drops those that start the menu, and writes the
 * rest back with one fresh start line at the end. It refuses, through its outcome, where that
 * would lose something, so a caller must look at the outcome before using the bytes.
 * holdsStartLine answers the separate question of whether the old file would do unchanged.
 */
#include "installer/MenuBat.h"

#include "platform/DosText.h"
#include "platform/TextFile.h"

namespace installer {

namespace {

// Index of the first "MENU" in the line, without regard to case; npos when none.
size_t findMenuNoCase(std::string_view line) {
  static constexpr std::string_view word = "MENU";
  if (line.size() < word.size()) return std::string_view::npos;
  for (size_t i = 0; i + word.size() <= line.size(); ++i) {
    size_t k = 0;
    while (k < word.size() && platform::dostext::asciiUpper(line[i + k]) == word[k]) ++k;
    if (k == word.size()) return i;
  }
  return std::string_view::npos;
}

}  // namespace

std::string shellOptionText(bool colourMonitor, bool usageTracking) {
  std::string options;
  // Options stand for the No answers, so two Yes answers give an empty text and two No answers
  // "/T/M".
  if (!usageTracking) options += "/T";
  if (!colourMonitor) options += "/M";
  return options;
}

std::string installDirectoryOf(char drive) {
  return std::string(1, platform::dostext::asciiUpper(drive)) + ":\\MENUDIR\\";
}

std::array<std::string, 3> menuBatLines(std::string_view installDirectory,
                                        std::string_view optionText) {
  std::string dir(installDirectory);
  // The directory is joined to the program names as it is, so it must end in a backslash; without
  // one the name would run into the folder's.
  return {"ECHO OFF", dir + "ZARVEK " + dir + " " + std::string(optionText), dir + "MTMP"};
}

std::string menuBatBytes(std::string_view installDirectory, std::string_view optionText) {
  platform::TextWriter file;
  for (const std::string& line : menuBatLines(installDirectory, optionText)) file.putLine(line);
  return file.bytes();
}

std::string menuBatPath(char drive) {
  return std::string(1, platform::dostext::asciiUpper(drive)) + ":\\MENU.BAT";
}

std::string autoexecStartLine(char targetDrive) {
  return std::string(1, platform::dostext::asciiUpper(targetDrive)) + ":\\MENU";
}

std::vector<std::string> bootFileLines(std::string_view bytes) {
  std::vector<std::string> lines;
  platform::TextReader file(bytes);
  std::string line;
  // No length limit is set, so a long line is not split in two and written back that way.
  while (file.getLine(line, std::string::npos)) {
    // The last line of a file may have no LF, hence the test. Blank lines stay in the list as
    // empty strings.
    if (!line.empty() && line.back() == '\n') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Stricter than isMenuStartLine: the whole trimmed line must match, drive included. "C:\MENU GO"
// does not count here, though editAutoexec drops it, and "C:\MENU" does not count for drive D.
bool holdsStartLine(std::string_view bytes, char targetDrive) {
  const std::string start = autoexecStartLine(targetDrive);
  auto sameText = [](std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (platform::dostext::asciiUpper(a[i]) != platform::dostext::asciiUpper(b[i])) return false;
    return true;
  };
  for (const std::string& whole : bootFileLines(bytes)) {
    std::string_view line = whole;
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
      line.remove_suffix(1);
    if (sameText(line, start) || sameText(line, start + ".BAT")) return true;
  }
  return false;
}

bool isMenuStartLine(std::string_view line) {
  size_t at = findMenuNoCase(line);
  // Only the position of the first match decides: "C:\MENU" has it at 3 and is dropped, "REM MENU"
  // at 4 and stays.
  return at == 0 || at == 3;
}

AutoexecEdit editAutoexec(std::optional<std::string_view> oldBytes, char targetDrive) {
  AutoexecEdit edit;
  if (oldBytes) {
    // Further Ctrl-Z marks after the first are accepted as padding; any other byte there stops the
    // edit, since the line reader ends at the first mark and would leave it out.
    size_t z = oldBytes->find(platform::endOfFileMark);
    if (z != std::string_view::npos &&
        oldBytes->find_first_not_of(platform::endOfFileMark, z) != std::string_view::npos) {
      edit.outcome = AutoexecEdit::Outcome::trailingData;
      return edit;
    }
    for (std::string& line : bootFileLines(*oldBytes)) {
      // Dropping old start lines before adding the new one keeps repeated installs from piling
      // them up.
      if (!isMenuStartLine(line)) edit.keptLines.push_back(std::move(line));
    }
    // Counted after the drop: 64 old lines of which one starts the menu leave 63 and pass.
    if (edit.keptLines.size() > maxKeptBootLines) {
      edit.outcome = AutoexecEdit::Outcome::tooManyLines;
      return edit;
    }
  }
  // Without an old file nothing was kept, and the new one holds the start line alone.
  platform::TextWriter file;
  for (const std::string& line : edit.keptLines) file.putLine(line);
  file.putLine(autoexecStartLine(targetDrive));
  edit.bytes = file.bytes();
  return edit;
}

}  // namespace installer
