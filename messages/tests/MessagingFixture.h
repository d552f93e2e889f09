#pragma once
// A shell on a headless machine with a data directory C:\MENUDIR\, operators
// set in memory, message files put in place and read back as bytes, and
// snapshots of the screen at chosen moments of a run.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "messages/LeaveMessage.h"
#include "messages/MessageFile.h"
#include "shell/tests/ShellFixture.h"

namespace msgtest {

using platform::HeadlessMachine;
using platform::HeadlessStop;
using shelltest::Snap;
using shelltest::take;
namespace scan = platform::scan;

class MessagingTest : public shelltest::MenuDirTest {
 public:
  const std::string everyone = std::string(64, 'X');
  const std::string nobody = std::string(64, ' ');
  // The header of every copy written at the machine's start time.
  const std::string header = " 6-15-1993  9:30:00 am";

  MessagingTest() { shell::installErrorHandlers(s); }

  // The message files of the data directory, sorted.
  std::vector<std::string> messageFiles() const { return dataFiles("MESS"); }

  // Operators by number and name; each gets a password so that he exists.
  void setOperators(const std::vector<std::pair<int, std::string>>& ops) {
    for (auto& r : s.operators.records) r = shell::OperatorRecord{};
    for (const auto& [k, name] : ops) nameOperator(k, name);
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
    writeHost(name, messageBytes(sender, recipients, lines));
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
  HeadlessMachine& esc() { return hm.key(scan::esc, 27); }
  HeadlessMachine& enter() { return hm.key(scan::enter, 13); }
  HeadlessMachine& space() { return hm.key(scan::space, ' '); }
  HeadlessMachine& down(int times = 1) {
    for (int i = 0; i < times; ++i) hm.key(scan::down, 0);
    return hm;
  }

  static constexpr uint8_t markedAttr = 0x70;  // black on light grey
};

}  // namespace msgtest
