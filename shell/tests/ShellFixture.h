#pragma once
// A shell on a headless machine with a data directory C:\MENUDIR\, helpers to
// put files in place and read them back, and snapshots of the screen. The
// admin and messaging tests build on it too.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/Cp437.h"
#include "platform/Headless.h"
#include "screen/Colours.h"
#include "screen/Toolkit.h"
#include "shell/MenuFile.h"
#include "shell/OperatorFile.h"
#include "shell/SessionLoop.h"
#include "shell/Shell.h"
#include "shell/Startup.h"

namespace shelltest {

using platform::HeadlessMachine;
using platform::HeadlessStop;
using platform::KeyPress;
namespace scan = platform::scan;

struct OperatorSpec {
  int number;
  std::string password;
  std::string name;
  char ownPassword = 'N';
};

// The shell in colour with an empty data directory C:\MENUDIR\.
class MenuDirTest : public ::testing::Test {
 public:
  HeadlessMachine hm;
  screen::Toolkit ui{hm.machine()};
  shell::Shell s{ui};

  MenuDirTest() {
    std::filesystem::create_directories(dataDir());
    ui.colours = screen::shellColours(true);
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
  // The names in the data directory that start with `prefix`, sorted.
  std::vector<std::string> dataFiles(const std::string& prefix = "") const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dataDir())) {
      std::string n = e.path().filename().string();
      if (n.rfind(prefix, 0) == 0) names.push_back(n);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Operator `k` in memory, with a password so that he exists.
  void nameOperator(int k, const std::string& name) {
    s.operators.records[k].name = name;
    s.operators.records[k].password = "PW" + std::to_string(k);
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

  static uint8_t attrOf(screen::ColourPair c) { return screen::attributeOf(c.fg, c.bg); }
  const screen::ColourScheme& colours() const { return ui.colours; }
};

// The shell with INSTALL.EXE in its data directory, run whole or in pieces.
class ShellTest : public MenuDirTest {
 public:
  shell::SessionScreens screens;

  ShellTest() { writeHost("INSTALL.EXE", "installer"); }

  // MENU.DAT with these operators; every other record zero bytes.
  void writeOperators(const std::vector<OperatorSpec>& ops) {
    std::string bytes(shell::operatorFileSize, '\0');
    for (const auto& o : ops) {
      shell::OperatorRecord r;
      r.password = o.password;
      r.name = o.name;
      r.ownPassword = o.ownPassword;
      bytes.replace(o.number * shell::operatorRecordSize, shell::operatorRecordSize,
                    shell::encodeOperatorRecord(r, platform::DateTime{1993, 1, 2}));
    }
    writeHost("MENU.DAT", bytes);
  }

  // A menu page with items of these letters and descriptions, open to
  // everyone; item n runs PROGn.
  static shell::MenuPage pageOf(const std::vector<std::pair<char, std::string>>& items,
                                const std::string& mask = std::string(64, 'X')) {
    std::vector<std::tuple<char, std::string, std::string>> withCommands;
    for (size_t i = 0; i < items.size(); ++i)
      withCommands.emplace_back(items[i].first, items[i].second, "PROG" + std::to_string(i + 1));
    return MenuDirTest::pageOf(withCommands, mask);
  }

  // Runs the whole shell with a start path and options until it ends or the script runs out.
  std::optional<HeadlessStop> runShell(std::vector<std::string> args = {"C:\\MENUDIR\\", ""}) {
    return hm.run([&] { status = shell::startShell(s, args, screens); });
  }
  int status = -1;

  // Text of a screen row between two columns (1-based, inclusive).
  std::string text(int row, int column, int length) const { return hm.textAt(row, column, length); }
  uint8_t attr(int row, int column) const { return hm.attrAt(row, column); }
};

// The page at one moment of a run, read as the machine's screen helpers read it.
struct Snap {
  platform::TextScreen page;
  bool taken = false;
  std::string textAt(int row, int column, int length) const {
    std::string bytes;
    for (int c = column; c < column + length && c <= 80; ++c)
      bytes.push_back(static_cast<char>(page.cell(row - 1, c - 1).ch));
    return platform::cp437ToUtf8(bytes);
  }
  std::string row(int r) const { return platform::cp437ToUtf8(page.rowText(r - 1)); }
  uint8_t attr(int row, int column) const { return page.cell(row - 1, column - 1).attr; }
  uint8_t ch(int row, int column) const { return page.cell(row - 1, column - 1).ch; }
  bool rowHas(int r, const std::string& text) const {
    return row(r).find(text) != std::string::npos;
  }
  bool pageHas(const std::string& text) const {
    for (int r = 1; r <= 25; ++r)
      if (rowHas(r, text)) return true;
    return false;
  }
};

// The two screens most runs wait for.
inline bool isLoginScreen(const Snap& s) { return s.pageHas("Please enter your password for access"); }
inline bool isMenu(const Snap& s) { return s.rowHas(24, "Press F10 key for Help-Menu"); }

// Every name under a host folder, as "sub/name", sorted.
inline std::vector<std::string> treeOf(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
    names.push_back(std::filesystem::relative(it->path(), folder).string());
  std::sort(names.begin(), names.end());
  return names;
}

// Takes the page into `into` when the script reaches it.
inline std::function<void(HeadlessMachine&)> take(Snap& into) {
  return [&into](HeadlessMachine& m) {
    into.page = m.screen();
    into.taken = true;
  };
}

// Takes a snapshot of the screen into `into` when the script reaches it.
inline std::function<void(HeadlessMachine&)> snapshot(std::string& into) {
  return [&into](HeadlessMachine& m) { into = m.dump(); };
}

// Row r (1-based) of a dump.
inline std::string dumpRow(const std::string& dump, int r) {
  std::istringstream in(dump);
  std::string line;
  for (int i = 1; std::getline(in, line); ++i)
    if (i == r) return line;
  return {};
}

}  // namespace shelltest
