#pragma once
// A shell on a headless machine with the data directory C:\MENUDIR\, a few
// named operators, and helpers to put menu and group files in place and read
// them back as bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/Headless.h"
#include "screen/Colours.h"
#include "screen/Toolkit.h"
#include "shell/MenuFile.h"
#include "shell/Shell.h"

namespace accesstest {

using platform::HeadlessMachine;
using platform::HeadlessStop;
using platform::KeyPress;
namespace scan = platform::scan;

inline constexpr KeyPress escKey{scan::esc, 27}, enterKey{scan::enter, 13},
    spaceKey{scan::space, 32};
inline constexpr KeyPress downKey{scan::down, 0}, upKey{scan::up, 0}, leftKey{scan::left, 0},
    rightKey{scan::right, 0}, homeKey{scan::home, 0}, endKey{scan::end, 0};
inline constexpr KeyPress ctrlR{19, 18}, ctrlW{17, 23}, ctrlD{32, 4}, f1Key{scan::f1, 0};

// The page at one moment of a run.
struct Snap {
  platform::TextScreen page;
  bool taken = false;
  std::string textAt(int row, int column, int length) const {
    std::string bytes;
    for (int c = column; c < column + length && c <= 80; ++c)
      bytes.push_back(static_cast<char>(page.cell(row - 1, c - 1).ch));
    return platform::cp437ToUtf8(bytes);
  }
  uint8_t attr(int row, int column) const { return page.cell(row - 1, column - 1).attr; }
  uint8_t ch(int row, int column) const { return page.cell(row - 1, column - 1).ch; }
};

inline std::function<void(HeadlessMachine&)> take(Snap& into) {
  return [&into](HeadlessMachine& m) {
    into.page = m.screen();
    into.taken = true;
  };
}

class AccessTest : public ::testing::Test {
 public:
  HeadlessMachine hm;
  screen::Toolkit ui{hm.machine()};
  shell::Shell s{ui};

  AccessTest() {
    std::filesystem::create_directories(dataDir());
    ui.colours = screen::shellColours(true);
    s.settings.startMenu = "MAIN";
    s.session.currentMenu = "MAIN";
    s.session.operatorNumber = 0;
    nameOperator(0, "Boss");
    nameOperator(3, "Eve@Sales");
    nameOperator(17, "Alexander Longname");
  }

  void nameOperator(int k, const std::string& name) {
    s.operators.records[k].name = name;
    s.operators.records[k].password = "PW" + std::to_string(k);
  }

  std::string dataDir() const { return hm.hostPathOfDrive('C') + "/MENUDIR"; }
  std::string hostFile(const std::string& name) const { return dataDir() + "/" + name; }
  void writeHost(const std::string& name, const std::string& bytes) {
    std::ofstream out(hostFile(name), std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  std::optional<std::string> readHost(const std::string& name) const {
    std::ifstream in(hostFile(name), std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  bool hostExists(const std::string& name) const { return std::filesystem::exists(hostFile(name)); }
  std::vector<std::string> dataFiles() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dataDir()))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // A page with these items (letter, description, first command line).
  static shell::MenuPage pageOf(
      const std::vector<std::tuple<char, std::string, std::string>>& items,
      const std::string& mask = std::string(64, 'X')) {
    shell::MenuPage page;
    for (size_t i = 0; i < items.size() && i < 16; ++i) {
      auto& item = page.items[i];
      item.letter = std::get<0>(items[i]);
      item.description = std::get<1>(items[i]);
      item.allowedMask = mask;
      item.commands[0] = std::get<2>(items[i]);
    }
    return page;
  }
  void writeMenu(const std::string& name, const shell::MenuPage& page) {
    writeHost(name + ".MNU", shell::encodeMenuPage(page));
  }
  shell::MenuPage readMenu(const std::string& name) const {
    return shell::parseMenuPage(readHost(name + ".MNU").value_or(""));
  }

  std::optional<HeadlessStop> run(const std::function<void()>& program) { return hm.run(program); }

  static uint8_t attrOf(screen::ColourPair c) { return screen::attributeOf(c.fg, c.bg); }
  const screen::ColourScheme& colours() const { return ui.colours; }
};

// A mask with "X" at these positions and blanks elsewhere, 64 long.
inline std::string maskWith(std::initializer_list<int> marked) {
  std::string m(64, ' ');
  for (int k : marked) m[k] = 'X';
  return m;
}

}  // namespace accesstest
