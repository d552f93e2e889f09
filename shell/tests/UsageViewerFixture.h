#pragma once
// USAGE.EXE on a headless machine whose usage files the shell itself wrote,
// and snapshots of its screens.
#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "platform/Headless.h"
#include "platform/tests/ScopedEnv.h"
#include "screen/Colours.h"
#include "shell/OperatorFile.h"
#include "shell/RunItem.h"
#include "shell/SessionLog.h"
#include "shell/Shell.h"
#include "shell/UsageViewer.h"

namespace shell::usagetest {

using platform::DateTime;
using platform::HeadlessMachine;

inline constexpr uint8_t f2 = 60, f3 = 61, downKey = 80, pgDnKey = 81, endKey = 79;

inline std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// A data directory whose usage files the shell itself wrote: each item run
// goes through writeSessionLog and recordUsage as in the run cycle.
class UsageViewerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(h.dos().makeDirectory("C:\\MENUDIR")); }

  void nameOperators(std::initializer_list<std::pair<int, std::string>> names) {
    std::string bytes(operatorFileSize, '\0');
    for (const auto& [op, name] : names) {
      OperatorRecord r;
      r.password = "PW" + std::to_string(op);
      r.name = name;
      s.operators.records[static_cast<size_t>(op)] = r;
      bytes.replace(static_cast<size_t>(op) * operatorRecordSize, operatorRecordSize,
                    encodeOperatorRecord(r, DateTime{}));
    }
    ASSERT_TRUE(h.dos().replaceFile("C:\\MENUDIR\\MENU.DAT", bytes));
  }

  // Operator `op` runs an item for `seconds`, as the shell records it.
  void runItem(int op, const std::string& project, const std::string& description,
               const DateTime& start, int64_t seconds) {
    s.session.operatorNumber = op;
    s.session.currentMenu = "MAIN";
    s.session.currentItem = 1;
    s.session.enteredPassword = "PW" + std::to_string(op);
    h.setTime(start);
    writeSessionLog(s, description, project);
    h.setTime(platform::fromSecondsSinceEpochLocal(secondsSinceEpochOfLocal(start) + seconds));
    recordUsage(s);
  }

  // A month of three operators, three projects and two items, and two more months.
  void recordSampleMonths() {
    nameOperators({{3, "CAROL@ACCOUNTS"}, {7, "ANN"}, {12, "BOB"}});
    runItem(7, "", "Word Processor", {1989, 3, 14, 10, 0, 0}, 1800);
    runItem(7, "", "Word Processor", {1989, 3, 15, 9, 0, 0}, 600);
    runItem(12, "ALPHA", "Ledger", {1989, 3, 20, 14, 0, 0}, 11);
    runItem(12, "ALPHA", "Ledger", {1989, 3, 21, 14, 0, 0}, 10);  // too short: no record
    runItem(3, "BETA", "Word Processor", {1989, 3, 31, 23, 59, 0}, 3600);  // ends in April
    runItem(3, "", "Draw", {1989, 4, 3, 8, 0, 0}, 120);
    runItem(5, "", "Calc", {2000, 1, 15, 12, 0, 0}, 100);
  }

  // Runs the viewer to its end; false when it stopped otherwise.
  bool runViewer(const UsageViewerSettings& settings) {
    int status = -1;
    std::optional<platform::HeadlessStop> stop =
        h.run([&] { status = runUsageViewer(ui, settings); });
    return !stop && status == 0;
  }

  static uint8_t attr(screen::ColourPair c) { return screen::attributeOf(c.fg, c.bg); }

  HeadlessMachine h;
  screen::Toolkit ui{h.machine()};
  Shell s{ui};
  UsageViewerSettings settings{'C', "\\MENUDIR\\", true};

 private:
  platformtest::ScopedEnv tz_{"TZ", "EST5EDT"};
};

// The rows of a screen: whole (for searching) and the plain text of columns 3 to 78.
struct Snapshot {
  std::array<std::string, 26> full, inner;
  static Snapshot of(HeadlessMachine& m) {
    Snapshot s;
    for (int r = 1; r <= 25; ++r) {
      s.full[static_cast<size_t>(r)] = m.row(r);
      s.inner[static_cast<size_t>(r)] = trimmed(m.textAt(r, 3, 76));
    }
    return s;
  }
  bool has(int row, const std::string& text) const {
    return full[static_cast<size_t>(row)].find(text) != std::string::npos;
  }
  const std::string& at(int row) const { return inner[static_cast<size_t>(row)]; }
};

}  // namespace shell::usagetest
