#include "shell/MenuFile.h"

#include "platform/TextFile.h"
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
    if (c == '\n' || c == '\r' || c == '\0' || c == '\x1a') c = ' ';  // 1A ends a text file
  return out;
}

}  // namespace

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
  auto bytes = s.dos().readFile(menuFilePath(s.settings, menu));
  if (!bytes) return std::nullopt;
  return parseMenuPage(*bytes);
}

MenuPage loadMenuPage(Shell& s, std::string_view menu, std::string_view previousMenu) {
  if (auto page = readMenuFile(s, menu)) return *page;
  if (menu != s.settings.startMenu) return previousMenuPage(previousMenu);
  return MenuPage{};
}

bool saveMenuPage(Shell& s, std::string_view menu, const MenuPage& page) {
  return s.dos().replaceFile(menuFilePath(s.settings, menu), encodeMenuPage(page));
}

std::string readGlobalMessage(Shell& s) {
  auto bytes = s.dos().readFile(s.settings.dataPath("MENU.GLO"));
  return bytes ? parseGlobalMessage(*bytes) : std::string();
}

void editGlobalMessage(Shell& s) {
  std::string text;
  if (screen::promptBox(s.ui, "Message:", text, globalMessageWidth, true, 1, 255) == 27) return;
  platform::TextWriter out;
  out.put(text);
  s.dos().replaceFile(s.settings.dataPath("MENU.GLO"), out.bytes());
}

}  // namespace shell
