#pragma once
// A shell on a headless machine with a data directory C:\MENUDIR\ that holds
// INSTALL.EXE, and helpers to put files in place and read them back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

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

class ShellTest : public ::testing::Test {
 public:
  HeadlessMachine hm;
  screen::Toolkit ui{hm.machine()};
  shell::Shell s{ui};
  shell::SessionScreens screens;

  ShellTest() {
    std::filesystem::create_directories(dataDir());
    writeHost("INSTALL.EXE", "installer");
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

  // A menu file MAIN.MNU with items of these letters and descriptions, open to everyone.
  static shell::MenuPage pageOf(const std::vector<std::pair<char, std::string>>& items,
                                const std::string& mask = std::string(64, 'X')) {
    shell::MenuPage page;
    for (size_t i = 0; i < items.size() && i < 16; ++i) {
      page.items[i].letter = items[i].first;
      page.items[i].description = items[i].second;
      page.items[i].allowedMask = mask;
      page.items[i].commands[0] = "PROG" + std::to_string(i + 1);
    }
    return page;
  }
  void writeMenu(const std::string& name, const shell::MenuPage& page) {
    writeHost(name + ".MNU", shell::encodeMenuPage(page));
  }

  // Runs the whole shell with a start path and options until it ends or the script runs out.
  std::optional<HeadlessStop> runShell(std::vector<std::string> args = {"C:\\MENUDIR\\", ""}) {
    return hm.run([&] { status = shell::startShell(s, args, screens); });
  }
  int status = -1;

  // Text of a screen row between two columns (1-based, inclusive).
  std::string text(int row, int column, int length) const { return hm.textAt(row, column, length); }
  uint8_t attr(int row, int column) const { return hm.attrAt(row, column); }
  static uint8_t attrOf(screen::ColourPair c) { return screen::attributeOf(c.fg, c.bg); }
  const screen::ColourScheme& colours() const { return ui.colours; }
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
};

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
