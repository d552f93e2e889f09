#include "shell/MenuFile.h"

#include <algorithm>
#include <vector>

#include "platform/FileLock.h"
#include "shell/Audit.h"
#include "platform/KeyPress.h"
#include "platform/TextFile.h"
#include "screen/Keyboard.h"
#include "screen/Prompt.h"

namespace shell {

namespace {

// One fgets of at most `readLimit` characters: the text up to a zero byte,
// without its line end, cut to `keep` characters. False at the end of the file.
bool readField(platform::TextReader& in, size_t readLimit, size_t keep, std::string& out) {
  std::string line;
  if (!in.getLine(line, readLimit + 1)) return false;
  line.resize(std::min(line.size(), line.find('\0')));
  if (!line.empty() && line.back() == '\n') line.pop_back();
  if (line.size() > keep) line.resize(keep);
  out = std::move(line);
  return true;
}

// A field as it may stand on its line: within its width and without line ends,
// so that the next load finds every line where it belongs.
std::string fieldForFile(std::string_view text, size_t width) {
  std::string out(text.substr(0, width));
  for (char& c : out)
    if (c == '\n' || c == '\r' || c == '\0' || c == platform::endOfFileMark) c = ' ';
  return out;
}

constexpr const char* changedElsewhereText = "Menu changed at another terminal..Not saved...Press Enter";
constexpr const char* notWrittenText = "Menu not saved..Disk error...Press Enter";
constexpr const char* globalNotWrittenText = "Message not saved..Disk error...Press Enter";

// One field of a three-way merge: the side that changed it, or false when both did.
template <typename T>
bool mergeField(const T& base, const T& mine, const T& theirs, T& out) {
  if (mine == base || mine == theirs) {
    out = theirs;
    return true;
  }
  if (theirs == base) {
    out = mine;
    return true;
  }
  return false;
}

// The page a file's bytes give, remembering them as what it was loaded from.
MenuPage pageOfFile(const std::string& path, std::string bytes) {
  MenuPage page = parseMenuPage(bytes);
  page.origin.path = path;
  page.origin.bytes = std::move(bytes);
  return page;
}

}  // namespace

namespace {

// Writes the page whole; when that fails the old file stays, and the page
// becomes what the file holds, so that no screen shows a change as made.
SaveOutcome writePage(const DataFiles& files, std::string_view menu, std::string_view previousMenu,
                      const std::string& path, MenuPage& page, SaveOutcome written) {
  const std::string bytes = encodeMenuPage(page);
  if (!files.dos.replaceFile(path, bytes)) {
    page = loadMenuPage(files, menu, previousMenu);
    return SaveOutcome::failed;
  }
  page.origin.path = path;
  page.origin.bytes = bytes;
  page.origin.pageBytes.clear();
  return written;
}

}  // namespace

std::optional<std::string> mergeMask(std::string_view base, std::string_view mine,
                                     std::string_view theirs) {
  if (mine == base || mine == theirs) return std::string(theirs);
  if (theirs == base) return std::string(mine);
  // Position by position; a position past a mask's end is "absent", which
  // like every character but "X" means not allowed.
  constexpr int absent = -1;
  auto at = [](std::string_view m, size_t k) {
    return k < m.size() ? static_cast<int>(static_cast<unsigned char>(m[k])) : absent;
  };
  const size_t width = std::max({base.size(), mine.size(), theirs.size()});
  std::vector<int> merged(width, absent);
  for (size_t k = 0; k < width; ++k) {
    const int b = at(base, k), m = at(mine, k), t = at(theirs, k);
    if (m == b || m == t)
      merged[k] = t;
    else if (t == b)
      merged[k] = m;
    else if (m != 'X' && t != 'X')
      merged[k] = m;  // both took the operator out, in different characters
    else
      return std::nullopt;  // one let him in, the other took him out
  }
  while (!merged.empty() && merged.back() == absent) merged.pop_back();
  std::string out;
  for (int c : merged) out += c == absent ? ' ' : static_cast<char>(c);
  return out;
}

std::optional<MenuPage> mergeMenuPages(const MenuPage& base, const MenuPage& mine,
                                       const MenuPage& theirs) {
  MenuPage out;
  if (!mergeField(base.heading, mine.heading, theirs.heading, out.heading)) return std::nullopt;
  for (size_t i = 0; i < out.items.size(); ++i) {
    const MenuItem &b = base.items[i], &m = mine.items[i], &t = theirs.items[i];
    MenuItem& o = out.items[i];
    if (!mergeField(b.letter, m.letter, t.letter, o.letter)) return std::nullopt;
    if (!mergeField(b.description, m.description, t.description, o.description))
      return std::nullopt;
    auto mask = mergeMask(b.allowedMask, m.allowedMask, t.allowedMask);
    if (!mask) return std::nullopt;
    o.allowedMask = std::move(*mask);
    for (size_t k = 0; k < o.commands.size(); ++k)
      if (!mergeField(b.commands[k], m.commands[k], t.commands[k], o.commands[k]))
        return std::nullopt;
  }
  return out;
}

MenuPage parseMenuPage(std::string_view bytes) {
  MenuPage page;
  platform::TextReader in(bytes);
  if (!readField(in, headingWidth + 1, headingWidth, page.heading)) return page;
  for (auto& item : page.items) {
    int letter = in.getChar();
    if (letter < 0) return page;
    item.letter = letter < 32 ? ' ' : static_cast<char>(letter);
    // A line that ends right after its letter has an empty description.
    if (letter != '\n' && !readField(in, descriptionWidth + 1, descriptionWidth, item.description))
      return page;
    if (!readField(in, maskWidth + 1, maskWidth, item.allowedMask)) return page;
    for (auto& command : item.commands)
      if (!readField(in, commandWidth + 2, commandWidth, command)) return page;
  }
  return page;
}

std::optional<std::string> menuFileDamage(std::string_view bytes) {
  if (size_t eof = bytes.find(platform::endOfFileMark); eof != std::string_view::npos) bytes = bytes.substr(0, eof);
  if (bytes.find('\0') != std::string_view::npos) return "it holds zero bytes";
  int line = 0;
  platform::TextReader in(bytes);
  std::string read;
  while (in.getLine(read, std::string::npos)) {
    // Only CR LF ends a line: a CR at the very end of the file stays in its field.
    std::string_view text = read;
    if (text.back() == '\n') text.remove_suffix(1);
    ++line;
    // The writer turns a line end within a field into a blank.
    if (text.find('\r') != std::string_view::npos)
      return "line " + std::to_string(line) + " holds a carriage return of its own";
    if (line > menuFileLines) {
      if (text.find_first_not_of(" \t\r") != std::string_view::npos)
        return "it holds more than the 193 lines of a menu file";
      continue;
    }
    // Line 1 the heading; then each slot's letter line, mask line and 10 commands.
    const int inSlot = (line - 2) % 12;
    const size_t width = line == 1      ? headingWidth
                         : inSlot == 0 ? 1 + descriptionWidth
                         : inSlot == 1 ? maskWidth
                                       : commandWidth;
    if (text.size() > width)
      return "line " + std::to_string(line) + " is longer than its field (" + std::to_string(text.size()) +
             " characters, at most " + std::to_string(width) + ")";
  }
  if (line < menuFileLines)
    return "it has " + std::to_string(line) + " of the 193 lines of a menu file";
  return std::nullopt;
}

std::string encodeMenuPage(const MenuPage& page) {
  platform::TextWriter out;
  out.putLine(fieldForFile(page.heading, headingWidth));
  for (const auto& item : page.items) {
    char letter = item.letter;
    if (static_cast<unsigned char>(letter) < 32) letter = ' ';
    out.putLine(std::string(1, letter) + fieldForFile(item.description, descriptionWidth));
    out.putLine(fieldForFile(item.allowedMask, maskWidth));
    for (const auto& command : item.commands) out.putLine(fieldForFile(command, commandWidth));
  }
  return out.bytes();
}

MenuPage previousMenuPage(std::string_view previousMenu) {
  MenuPage page;
  MenuItem& first = page.items[0];
  first.letter = 'A';
  first.description = "Previous Menu";
  first.allowedMask = std::string(64, 'X');
  first.commands[0] = "CM " + std::string(previousMenu);
  return page;
}

std::string parseGlobalMessage(std::string_view bytes) {
  platform::TextReader in(bytes);
  std::string message;
  readField(in, globalMessageRead, globalMessageRead, message);
  return message;
}

std::string menuFilePath(const ShellSettings& settings, std::string_view menu) {
  return settings.dataPath(std::string(menu) + ".MNU");
}

std::optional<MenuPage> readMenuFile(Shell& s, std::string_view menu) {
  return readMenuFile(s.files(), menu);
}

std::optional<MenuPage> readMenuFile(const DataFiles& files, std::string_view menu) {
  const std::string path = menuFilePath(files.settings, menu);
  auto bytes = files.dos.readFile(path);
  if (!bytes) return std::nullopt;
  return pageOfFile(path, std::move(*bytes));
}

MenuPage loadMenuPage(Shell& s, std::string_view menu, std::string_view previousMenu) {
  return loadMenuPage(s.files(), menu, previousMenu);
}

MenuPage loadMenuPage(const DataFiles& files, std::string_view menu, std::string_view previousMenu) {
  if (auto page = readMenuFile(files, menu)) return std::move(*page);
  MenuPage page = menu != files.settings.startMenu ? previousMenuPage(previousMenu) : MenuPage{};
  page.origin.path = menuFilePath(files.settings, menu);
  // The default page of a missing file is what a merge starts from.
  page.origin.pageBytes = encodeMenuPage(page);
  return page;
}

SaveOutcome saveMenuPage(Shell& s, std::string_view menu, MenuPage& page) {
  const std::string_view previous =
      menu == s.session.currentMenu ? std::string_view(s.session.previousMenu) : "";
  const bool changed = !page.origin.bytes || encodeMenuPage(page) != *page.origin.bytes;
  const SaveOutcome outcome = storeMenuPage(s.files(), menu, page, previous);
  if (changed && (outcome == SaveOutcome::written || outcome == SaveOutcome::merged))
    audit(s, platform::AuditFacility::user, "menu saved", {{"menu", std::string(menu)}});
  // What is on disk stays, and this terminal is shown it.
  if (std::string_view text = menuNotSavedText(outcome); !text.empty()) {
    screen::beep(s.ui);
    screen::showMessageBox(s.ui, text);
  }
  return outcome;
}

void tellMenuChangedElsewhere(Shell& s) {
  screen::beep(s.ui);
  screen::showMessageBox(s.ui, changedElsewhereText);
}

std::string_view menuNotSavedText(SaveOutcome outcome) {
  switch (outcome) {
    case SaveOutcome::refused: return changedElsewhereText;
    case SaveOutcome::failed: return notWrittenText;
    case SaveOutcome::written:
    case SaveOutcome::merged: break;
  }
  return {};
}

SaveOutcome storeMenuPage(const DataFiles& files, std::string_view menu, MenuPage& page,
                          std::string_view previousMenu) {
  const std::string path = menuFilePath(files.settings, menu);
  platform::Dos& dos = files.dos;
  // A page that was not loaded from this file's place has nothing to compare with.
  if (page.origin.path != path) return writePage(files, menu, previousMenu, path, page, SaveOutcome::written);

  // Read, compare and write under the lock, so that no other terminal's save
  // falls between our read and our write.
  platform::FileLock lock = platform::FileLock::forReplacing(dos, path);
  std::optional<std::string> now = dos.readFile(path);
  const bool gone = !now && dos.exists(path);  // there, but unreadable: not ours to replace blind
  if (!gone && now == page.origin.bytes)
    return writePage(files, menu, previousMenu, path, page, SaveOutcome::written);

  std::optional<MenuPage> merged;
  if (now) {
    const MenuPageOrigin& origin = page.origin;
    const MenuPage base = parseMenuPage(origin.bytes ? *origin.bytes : origin.pageBytes);
    merged = mergeMenuPages(base, page, parseMenuPage(*now));
  }
  if (!merged) {
    // The same field changed on both sides, or the file went: what is on
    // disk stays, and the page becomes it.
    lock.release();
    page = now ? pageOfFile(path, std::move(*now)) : loadMenuPage(files, menu, previousMenu);
    return SaveOutcome::refused;
  }
  page.heading = merged->heading;
  page.items = merged->items;
  return writePage(files, menu, previousMenu, path, page, SaveOutcome::merged);
}

std::string readGlobalMessage(Shell& s) {
  auto bytes = s.dos().readFile(s.settings.dataPath("MENU.GLO"));
  return bytes ? parseGlobalMessage(*bytes) : std::string();
}

void editGlobalMessage(Shell& s) {
  std::string text;
  if (screen::promptBox(s.ui, "Message:", text, globalMessageWidth, true, 1, 255) ==
      platform::character::esc)
    return;
  platform::TextWriter out;
  out.put(text);
  // Written whole or not at all: a failure leaves the old message, which the menu shows again.
  if (!s.dos().replaceFile(s.settings.dataPath("MENU.GLO"), out.bytes())) {
    screen::beep(s.ui);
    screen::showMessageBox(s.ui, globalNotWrittenText);
    return;
  }
  audit(s, platform::AuditFacility::user, "global message set");
}

}  // namespace shell
