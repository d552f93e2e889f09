#pragma once
// A shell on a headless machine with a data directory C:\MENUDIR\, operators
// set in memory, message files put in place and read back as bytes, and
// snapshots of the screen at chosen moments of a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "messages/LeaveMessage.h"
#include "messages/MessageFile.h"
#include "platform/Cp437.h"
#include "platform/Headless.h"
#include "screen/Colours.h"
#include "screen/Toolkit.h"
#include "shell/OperatorFile.h"
#include "shell/Shell.h"
#include "shell/Startup.h"

namespace msgtest {

using platform::HeadlessMachine;
using platform::HeadlessStop;
namespace scan = platform::scan;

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
  std::string row(int r) const { return platform::cp437ToUtf8(page.rowText(r - 1)); }
  uint8_t attr(int row, int column) const { return page.cell(row - 1, column - 1).attr; }
  uint8_t ch(int row, int column) const { return page.cell(row - 1, column - 1).ch; }
  bool rowHas(int r, const std::string& text) const { return row(r).find(text) != std::string::npos; }
  bool pageHas(const std::string& text) const {
    for (int r = 1; r <= 25; ++r)
      if (rowHas(r, text)) return true;
    return false;
  }
};

class MessagingTest : public ::testing::Test {
 public:
  HeadlessMachine hm;
  screen::Toolkit ui{hm.machine()};
  shell::Shell s{ui};
  const std::string everyone = std::string(64, 'X');
  const std::string nobody = std::string(64, ' ');
  // The header of every copy written at the machine's start time.
  const std::string header = " 6-15-1993  9:30:00 am";

  MessagingTest() {
    std::filesystem::create_directories(dataDir());
    ui.colours = screen::shellColours(true);
    shell::installErrorHandlers(s);
  }

  std::string dataDir() const { return hm.hostPathOfDrive('C') + "/MENUDIR"; }
  std::string hostFile(const std::string& name) const { return dataDir() + "/" + name; }

  void put(const std::string& name, const std::string& bytes) {
    std::ofstream(hostFile(name), std::ios::binary | std::ios::trunc) << bytes;
  }
  std::optional<std::string> bytesOf(const std::string& name) const {
    std::ifstream in(hostFile(name), std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(hostFile(name)); }
  // The message files of the data directory, sorted.
  std::vector<std::string> messageFiles() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dataDir())) {
      std::string n = e.path().filename().string();
      if (n.rfind("MESS", 0) == 0) names.push_back(n);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Operators by number and name; each gets a password so that he exists.
  void setOperators(const std::vector<std::pair<int, std::string>>& ops) {
    for (auto& r : s.operators.records) r = shell::OperatorRecord{};
    for (const auto& [k, name] : ops) {
      s.operators.records[k].name = name;
      s.operators.records[k].password = "PW" + std::to_string(k);
    }
    shell::rebuildOperatorList(s);
  }
  void logIn(int op) { s.session.operatorNumber = op; }

  // The bytes of a message file: header, recipient line, text lines.
  static std::string messageBytes(int sender, const std::string& recipients,
                                  const std::vector<std::string>& lines,
                                  const std::string& when = " 6-15-1993  9:30:00 am") {
    char number[8];
    std::snprintf(number, sizeof number, "%02d", sender);
    std::string b = number + when + "\r\n" + recipients + "\r\n";
    for (const auto& l : lines) b += l + "\r\n";
    return b;
  }
  void putMessage(const std::string& name, int sender, const std::vector<std::string>& lines,
                  const std::string& recipients = std::string(64, ' ')) {
    put(name, messageBytes(sender, recipients, lines));
  }
  static std::string marks(std::initializer_list<int> ops) {
    std::string line(64, ' ');
    for (int k : ops) line[k] = 'X';
    return line;
  }

  // Runs a piece of the program; true when it returned by itself.
  bool run(const std::function<void()>& program) {
    std::optional<HeadlessStop> stop = hm.run(program);
    return !stop.has_value();
  }
  std::function<void(HeadlessMachine&)> take(Snap& into) {
    return [&into](HeadlessMachine& m) {
      into.page = m.screen();
      into.taken = true;
    };
  }
  HeadlessMachine& esc() { return hm.key(scan::esc, 27); }
  HeadlessMachine& enter() { return hm.key(scan::enter, 13); }
  HeadlessMachine& space() { return hm.key(scan::space, ' '); }
  HeadlessMachine& down(int times = 1) {
    for (int i = 0; i < times; ++i) hm.key(scan::down, 0);
    return hm;
  }

  static uint8_t attrOf(screen::ColourPair c) { return screen::attributeOf(c.fg, c.bg); }
  const screen::ColourScheme& colours() const { return ui.colours; }
  static constexpr uint8_t markedAttr = 0x70;  // black on light grey
};

}  // namespace msgtest
