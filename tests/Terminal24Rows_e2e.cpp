// The programs on terminals smaller than the page, in tmux (which refuses
// xterm's request to grow, so 24 rows show the page with one row left out).
// Each screen is opened twice, on 80x25 and on 80x24, with the same keys on
// machines made alike: the 24 rows must be the 25 with one row that holds no
// text taken out, and the cursor in the same place. On 80x23 the request to
// enlarge shows and keys typed meanwhile do nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "shell/MenuFile.h"
#include "shell/OperatorFile.h"
#include "tests/support/Machine.h"
#include "tests/support/Operators.h"
#include "tests/support/TmuxTest.h"

namespace {

namespace fs = std::filesystem;
using harness::shellWord;
using namespace std::chrono_literals;

// A row as compared: digits masked, so that two clocks a second apart agree.
std::string masked(std::string row) {
  for (char& c : row)
    if (c >= '0' && c <= '9') c = '#';
  return row;
}

// True when a captured row holds nothing but blanks, lines, blocks and
// shades (U+2500..U+259F): nothing a reader would miss.
bool holdsNoText(const std::string& row) {
  for (size_t i = 0; i < row.size();) {
    const unsigned char b = static_cast<unsigned char>(row[i]);
    if (b < 0x80) {
      if (b != ' ') return false;
      ++i;
      continue;
    }
    if (b != 0xE2 || i + 2 >= row.size()) return false;
    const unsigned code = ((b & 0x0Fu) << 12) |
                          ((static_cast<unsigned char>(row[i + 1]) & 0x3Fu) << 6) |
                          (static_cast<unsigned char>(row[i + 2]) & 0x3Fu);
    if (code < 0x2500 || code > 0x259F) return false;
    i += 3;
  }
  return true;
}

// A machine of its own in a tmux pane of its own, of the given height.
struct SizedMachine {
  SizedMachine(const std::string& name, int height)
      : temp{"zarvek-rows-" + name},
        root{temp.path() + "/machine"},
        height{height},
        pane{"rows-" + name + std::to_string(height), 10s, 30ms} {}

  harness::Environment environment() const {
    return {{"ZARVEK_ROOT", root},
            {"ZARVEK_DIST_DIR", harness::dist},
            {"ZARVEK_BIN", harness::hostCommand},
            {"ZARVEK_DRIVE_A", harness::dist},
            {"ZARVEK_SESSION", "rows"},
            {"ZARVEK_PRN", temp.path() + "/PRN.TXT"},
            {"TERM", "tmux-256color"},
            {"TZ", "UTC"},
            {"LANG", "C.UTF-8"}};
  }
  std::string drive(char d) const { return root + "/" + d; }

  harness::TempFolder temp;
  std::string root;
  int height;
  harness::Tmux pane;
};

class TwoSizes : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_TMUX();
    if (std::string missing = harness::missingProgram(); !missing.empty())
      GTEST_SKIP() << missing << " is not in " << harness::dist << " yet";
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (int height : {25, 24}) {
      machines.push_back(std::make_unique<SizedMachine>(name.substr(0, 12), height));
      SizedMachine& m = *machines.back();
      ASSERT_FALSE(m.temp.path().empty());
      const harness::Ran made =
          harness::run({harness::makeMachine}, m.environment(), harness::Stderr::Merged);
      ASSERT_EQ(made.status, 0) << made.out;
    }
  }

  // `program` (a command line for sh, `$ROOT` standing for the machine's
  // root) on each machine, in the folder of C:\MENUDIR (or C:\ without it).
  void start(const std::string& program) {
    for (auto& m : machines) {
      std::string line = program;
      for (size_t at; (at = line.find("$ROOT")) != std::string::npos;)
        line.replace(at, 5, shellWord(m->root));
      const harness::Ran started = m->pane.start(
          harness::withEnvironment(m->environment(), line) + "; echo \"ENDED WITH $?\"; sleep 60",
          80, m->height,
          fs::exists(m->drive('C') + "/MENUDIR") ? m->drive('C') + "/MENUDIR" : m->drive('C'));
      ASSERT_EQ(started.status, 0) << started.out;
    }
  }

  // A key password, so that the log-in screen comes first.
  void passwords() {
    for (auto& m : machines) harness::writeOperators(m->drive('C') + "/MENUDIR", {{0, "KEY", "Boss"}});
  }

  void keys(const std::vector<std::string>& k) {
    for (auto& m : machines) m->pane.keys(k);
  }
  void literal(const std::string& text) {
    for (auto& m : machines) m->pane.literal(text);
  }

  // Waits for `text` on both, then for both screens to agree as they should
  // (a clock or an animation may need a moment); false with both screens
  // told when they never do.
  ::testing::AssertionResult shows(const std::string& text) {
    for (auto& m : machines)
      if (!m->pane.waitForText(text))
        return ::testing::AssertionFailure()
               << "no \"" << text << "\" on " << m->height << " rows:\n"
               << m->pane.screen();
    std::string why;
    for (int attempt = 0; attempt < 40; ++attempt) {
      why = compare();
      if (why.empty()) return ::testing::AssertionSuccess();
      std::this_thread::sleep_for(50ms);
    }
    return ::testing::AssertionFailure() << "at \"" << text << "\": " << why << "\n25 rows:\n"
                                         << machines[0]->pane.screen() << "24 rows:\n"
                                         << machines[1]->pane.screen();
  }

  // Empty when the 24 rows are the 25 less one row without text, and the
  // cursor is shown alike in the same cell of the page; else what differs.
  std::string compare() {
    const harness::Tmux& full = machines[0]->pane;
    const harness::Tmux& fitted = machines[1]->pane;
    const std::vector<std::string> page = full.rows(), shown = fitted.rows();
    if (page.size() < 25 || shown.size() < 24) return "short capture";
    int leftOut = -1;
    for (int k = 0; k < 25 && leftOut < 0; ++k) {
      bool same = true;
      for (int r = 0, s = 0; r < 25 && same; ++r) {
        if (r == k) continue;
        same = masked(page[static_cast<size_t>(r)]) == masked(shown[static_cast<size_t>(s++)]);
      }
      if (same) leftOut = k;
    }
    if (leftOut < 0) return "the 24 rows are not the 25 with one left out";
    if (!holdsNoText(page[static_cast<size_t>(leftOut)]))
      return "row " + std::to_string(leftOut + 1) +
             " left out holds text: " + page[static_cast<size_t>(leftOut)];
    const std::string cursor = full.format("#{cursor_flag}");
    if (fitted.format("#{cursor_flag}") != cursor) return "cursor shown on one only";
    if (cursor == "1") {
      const int y = std::atoi(full.format("#{cursor_y}").c_str());
      const int fittedY = std::atoi(fitted.format("#{cursor_y}").c_str());
      if (y == leftOut) return "the row left out holds the cursor";
      if (fittedY != (y > leftOut ? y - 1 : y) ||
          fitted.format("#{cursor_x}") != full.format("#{cursor_x}"))
        return "cursor at " + fitted.format("#{cursor_x},#{cursor_y}") + " for " +
               full.format("#{cursor_x},#{cursor_y}");
    }
    return "";
  }

  // Waits until neither screen shows `text`.
  ::testing::AssertionResult gone(const std::string& text) {
    for (auto& m : machines)
      if (!m->pane.waitFor([&] { return m->pane.screen().find(text) == std::string::npos; }))
        return ::testing::AssertionFailure()
               << "\"" << text << "\" stays on " << m->height << " rows:\n"
               << m->pane.screen();
    return ::testing::AssertionSuccess();
  }

  // The second terminal, made `height` rows high.
  void resizeFitted(int height) {
    harness::Tmux& pane = machines[1]->pane;
    pane.tmux({"resize-window", "-t", pane.session(), "-x", "80", "-y", std::to_string(height)});
  }

  // The second terminal, of 25 rows or more, shows the page as the first does.
  ::testing::AssertionResult showsWholePage() {
    std::string why;
    for (int attempt = 0; attempt < 40; ++attempt) {
      const std::vector<std::string> page = machines[0]->pane.rows(),
                                     shown = machines[1]->pane.rows();
      why.clear();
      for (size_t r = 0; r < 25 && why.empty(); ++r)
        if (r >= shown.size() || masked(page[r]) != masked(shown[r]))
          why = "row " + std::to_string(r + 1) + " differs";
      if (why.empty()) return ::testing::AssertionSuccess();
      std::this_thread::sleep_for(50ms);
    }
    return ::testing::AssertionFailure() << why << "\n" << machines[1]->pane.screen();
  }

  std::vector<std::unique_ptr<SizedMachine>> machines;
};

// As MENU.BAT starts it for a colour monitor with usage tracking.
const std::string zarvek = "$ROOT/C/MENUDIR/ZARVEK.EXE 'C:\\MENUDIR\\' ''";

TEST_F(TwoSizes, MenuShellScreensOfTheKeyOperator) {
  start(zarvek);
  EXPECT_TRUE(shows("Add Passwords first ---->"));
  keys({"Up"});  // closes the first-use help box
  ASSERT_TRUE(gone("Help Menu"));
  EXPECT_TRUE(shows("[Esc] = LOG OFF"));
  keys({"F10"});
  EXPECT_TRUE(shows("Help Menu"));
  keys({"Up"});
  ASSERT_TRUE(gone("Help Menu"));

  // Each screen the key operator opens, by the keys that lead there, and the
  // text that tells it is shown; the last of each group is the menu again.
  struct Step {
    std::vector<std::string> keys;
    std::string text;
  };
  const Step steps[] = {
      {{"F1"}, "Enter Key Password"},  // the operator editor asks first
      {{"Escape"}, "Edit Operators Name"},
      {{"Escape"}, "Use cursor keys to move bar over item and press (D/E/A/P"},
      {{"Down", "Down"}, "Use cursor keys to move bar over item and press (D/E/A/P"},
      {{"Escape"}, "[Esc] = LOG OFF"},
      {{"F2"}, "Current Menu: MAIN"},  // the menu item editor
      {{"e"}, "AVAILABLE LETTERS"},
      {{"Escape"}, "DESCRIPTION"},
      {{"Escape"}, "Use cursor keys to move bar over item and press (D/E/H/O"},
      {{"Escape"}, "[Esc] = LOG OFF"},
      {{"F3"}, "ENTER YOUR MESSAGE HERE"},  // leaving a message
      {{"h", "i", "Enter", "t", "h", "e", "r", "e"}, "Line 002  Col 006"},
      {{"Escape"}, "space bar to select"},
      {{"Escape"}, "[Esc] = LOG OFF"},
      {{"F5"}, "MESSAGE STATUS"},
      {{"Escape"}, "[Esc] = LOG OFF"},
      {{"F9"}, "Message:"},  // the global message
      {{"Escape"}, "[Esc] = LOG OFF"},
  };
  for (const Step& step : steps) {
    keys(step.keys);
    EXPECT_TRUE(shows(step.text)) << step.keys[0];
  }
}

TEST_F(TwoSizes, MenuItemEditorCommandBuilderAndOperatorAccess) {
  start(zarvek);
  EXPECT_TRUE(shows("Add Passwords first ---->"));
  keys({"Up"});
  ASSERT_TRUE(gone("Help Menu"));
  struct Step {
    std::vector<std::string> keys;
    std::string text;
  };
  const Step steps[] = {
      {{"F2"}, "Current Menu: MAIN"},
      {{"e"}, "AVAILABLE LETTERS"},
      {{"a", "Enter"}, "DESCRIPTION"},
      {{"W", "o", "r", "d", "Enter"}, "EXAMPLE :    CM FILENAME"},        // the item's commands
      {{"F1"}, "F1-Abort   F2-ReRead   F3-Swap Drive   [Enter]-Select"},  // the builder
      {{"Down", "Down"}, "Current Directory:"},
      {{"F1"}, "EXAMPLE :    CM FILENAME"},
      {{"E", "C", "H", "O", "Space", "H", "I"}, "ECHO HI"},
      {{"Escape"}, "Press [ESC] to enter"},  // the operators it is open to
      {{"Space"}, "Press [ESC] to enter"},
      {{"Escape"}, "R)e-edit  N)o Save  S)ave"},
      {{"s"}, "Use cursor keys to move bar over item and press (D/E/H/O"},
      {{"o"}, "Press [ESC] to enter"},  // the item's operators again
      {{"Down", "Space"}, "Press [ESC] to enter"},
      {{"Escape"}, "D-Delete   E-Edit/Add"},
      {{"Escape"}, "[Esc] = LOG OFF"},
  };
  for (const Step& step : steps) {
    keys(step.keys);
    EXPECT_TRUE(shows(step.text)) << step.keys[0];
  }
  EXPECT_TRUE(shows("Word"));  // the new item on the menu
}

TEST_F(TwoSizes, OperatorEditorAndOperatorAccess) {
  start(zarvek);
  EXPECT_TRUE(shows("Add Passwords first ---->"));
  keys({"Up"});
  ASSERT_TRUE(gone("Help Menu"));
  struct Step {
    std::vector<std::string> keys;
    std::string text;
  };
  const Step steps[] = {
      {{"F1"}, "Enter Key Password"},
      {{"K", "E", "Y", "Enter"}, "Edit Operators Name"},
      {{"B", "o", "s", "s", "Enter"}, "Use cursor keys to move bar over item and press (D/E/A/P"},
      {{"Down", "a"}, "Edit Password"},  // a new operator: his password first
      {{"P", "W", "Enter"}, "Edit Operators Name"},
      {{"A", "n", "n", "Enter"}, "A-All  C-Clear  [Space Bar]-Include/Exclude"},
      {{"Space"}, "A-All  C-Clear  [Space Bar]-Include/Exclude"},
      {{"Escape"}, "Use cursor keys to move bar over item and press (D/E/A/P"},
      {{"Escape"}, "[Esc] = LOG OFF"},
  };
  for (const Step& step : steps) {
    keys(step.keys);
    EXPECT_TRUE(shows(step.text)) << step.keys[0];
  }
}

TEST_F(TwoSizes, FullMenuItsBarAndABracketPrompt) {
  // Sixteen items, the second asking for a word before it runs.
  shell::MenuPage page;
  page.heading = "Sixteen Items";
  for (int i = 0; i < 16; ++i)
    page.items[static_cast<size_t>(i)] =
        shell::MenuItem{static_cast<char>('A' + i),
                        "Item " + std::string(1, static_cast<char>('A' + i)),
                        std::string(64, 'X'),
                        {"ECHO item"}};
  page.items[1].commands = {"ECHO [Word:]"};
  for (auto& m : machines) {
    std::ofstream(m->drive('C') + "/MENUDIR/MAIN.MNU", std::ios::binary)
        << shell::encodeMenuPage(page);
    harness::writeOperators(m->drive('C') + "/MENUDIR", {});  // first use all the same
  }
  start(zarvek);
  EXPECT_TRUE(shows("Item P"));
  for (const char* key : {"Down", "Down", "Right", "End", "Home"}) {
    keys({key});
    EXPECT_TRUE(shows("Item P")) << key;
  }
  keys({"B"});
  EXPECT_TRUE(shows("Word:"));
  literal("some");
  EXPECT_TRUE(shows("some"));  // the answer in its field, the cursor after it
  keys({"Enter"});             // the item runs: the shell ends for MTMP.BAT
  for (auto& m : machines) {
    EXPECT_TRUE(m->pane.waitForText("ENDED WITH 0")) << m->pane.screen();
    EXPECT_NE(harness::fileBytes(m->drive('C') + "/MENUDIR/.session/rows/MTMP.BAT")
                  .value_or("")
                  .find("ECHO some\r\n"),
              std::string::npos)
        << m->height;
  }
}

TEST_F(TwoSizes, LogInScreenTakesThePasswordAndTheMenuFollows) {
  passwords();
  start(zarvek);
  EXPECT_TRUE(shows("Please enter your password for access"));
  literal("KE");
  EXPECT_TRUE(shows("Please enter your password for access"));  // the cursor in the field
  literal("Y");
  keys({"Enter"});
  EXPECT_TRUE(shows("[Esc] = LOG OFF"));
  keys({"Escape"});  // logs off: the log-in screen again
  EXPECT_TRUE(shows("Please enter your password for access"));
}

TEST_F(TwoSizes, UsageViewerScreens) {
  // The key operator started Word Processor 100 seconds ago: the menu's start
  // records the run, and F7 shows it.
  const long started = static_cast<long>(std::time(nullptr)) - 100;
  using namespace std::string_literals;
  for (auto& m : machines) {
    fs::create_directories(m->drive('C') + "/MENUDIR/.session/rows");
    // A session folder is used only when it is its owner's alone.
    fs::permissions(m->drive('C') + "/MENUDIR/.session/rows", fs::perms::owner_all);
    std::ofstream(m->drive('C') + "/MENUDIR/.session/rows/MENU.LOG", std::ios::binary)
        << "MAIN\0\r\n1\0\r\n\0\r\n00-\r\nKEY\0\r\nWord Processor\0\r\n"s << started << "\0\r\n"s;
  }
  start(zarvek);
  EXPECT_TRUE(shows("[Esc] = LOG OFF"));
  keys({"F7"});
  EXPECT_TRUE(shows("USAGE TRACKING"));
  keys({"Enter"});
  EXPECT_TRUE(shows("USAGE: "));
  keys({"F2"});
  EXPECT_TRUE(shows("ITEM DESCRIPTION"));
  // The charts of the view and of the months, whole on 24 rows too.
  keys({"g"});
  EXPECT_TRUE(shows("TIME, THE LONGEST BAR FULL"));
  keys({"g"});
  EXPECT_TRUE(shows("ITEM DESCRIPTION"));
  keys({"Escape"});
  EXPECT_TRUE(shows("USAGE TRACKING"));
  keys({"g"});
  EXPECT_TRUE(shows("TIME PER MONTH, THE LONGEST BAR FULL"));
  keys({"Escape"});
  EXPECT_TRUE(shows("Enter-Show Month"));
  keys({"Escape"});
  EXPECT_TRUE(shows("[Esc] = LOG OFF"));
}

TEST_F(TwoSizes, InstallerScreens) {
  start("$ROOT/C/MENUDIR/INSTALL.EXE");
  // The title with its animations: compared once they have settled.
  EXPECT_TRUE(shows("Press any key to continue."));
  keys({"x"});
  EXPECT_TRUE(shows("6) Quit Installation Program"));
  // The manual in the pager, a page on.
  keys({"4"});
  EXPECT_TRUE(shows("Esc-Stop   PgUp-Page Up"));
  for (int page = 0; page < 3; ++page) {
    keys({"NPage"});
    EXPECT_TRUE(shows("Esc-Stop   PgUp-Page Up")) << "page " << page + 2;
  }
  keys({"Escape"});
  EXPECT_TRUE(shows("6) Quit Installation Program"));
  keys({"5"});
  EXPECT_TRUE(shows("Install / Configure program onto drive (A-Z):"));
  // The whole dialogue on drive C, which holds the package already: configured.
  const std::pair<const char*, const char*> answers[] = {
      {"c", "Is this a color monitor? (Yes/No):"},
      {"y", "Would you like to enable usage tracking?"},
      {"n", "Add MENU command to AUTOEXEC.BAT file"},
      {"y", "Is this OK (Y/N):"},
      {"y", "Configuration Complete...Press [Enter] for menu"},
      {"Enter", "6) Quit Installation Program"},
  };
  for (const auto& [key, text] : answers) {
    keys({key});
    EXPECT_TRUE(shows(text)) << "after " << key;
  }
  keys({"6"});
  for (auto& m : machines) EXPECT_TRUE(m->pane.waitForText("ENDED WITH 0")) << m->pane.screen();
}

TEST_F(TwoSizes, KeysTypedWhileTheTerminalIsTooSmallDoNothing) {
  passwords();
  start(zarvek);
  ASSERT_TRUE(shows("Please enter your password for access"));
  SizedMachine& small = *machines[1];
  resizeFitted(23);
  ASSERT_TRUE(small.pane.waitForText("Please enlarge the terminal")) << small.pane.screen();
  EXPECT_NE(small.pane.screen().find("80 columns by 23 rows"), std::string::npos);
  EXPECT_EQ(small.pane.screen().find("password"), std::string::npos);  // nothing of the page
  // The password typed blind, and Enter: not taken.
  small.pane.literal("KEY");
  small.pane.keys("Enter");
  std::this_thread::sleep_for(300ms);
  resizeFitted(24);
  EXPECT_TRUE(shows("Please enter your password for access"));  // the field as empty as the other's

  // Logged in on both; at the menu F8 (to DOS) and Esc (log off) typed
  // while too small do nothing either.
  literal("KEY");
  keys({"Enter"});
  ASSERT_TRUE(shows("[Esc] = LOG OFF"));
  resizeFitted(23);
  ASSERT_TRUE(small.pane.waitForText("Please enlarge the terminal")) << small.pane.screen();
  small.pane.keys("F8");
  small.pane.keys("Escape");
  std::this_thread::sleep_for(300ms);
  resizeFitted(24);
  EXPECT_TRUE(shows("[Esc] = LOG OFF"));
  EXPECT_EQ(small.pane.screen().find("ENDED WITH"), std::string::npos);
}

TEST_F(TwoSizes, PageDrawnAgainAsTheTerminalChangesSize) {
  start(zarvek);
  ASSERT_TRUE(shows("Add Passwords first ---->"));
  keys({"F1"});  // a screen with the cursor in a field
  ASSERT_TRUE(shows("Enter Key Password"));
  for (int height : {25, 22, 24, 40, 24, 23, 24}) {
    resizeFitted(height);
    if (height == 24) {
      EXPECT_TRUE(shows("Enter Key Password")) << "back to 24";
    } else if (height > 24) {
      EXPECT_TRUE(showsWholePage()) << height;
    } else {
      EXPECT_TRUE(machines[1]->pane.waitForText(std::to_string(height) + " rows")) << height;
    }
  }
  // Keys work on the page drawn again: a key password typed in the field.
  literal("NEWKEY");
  EXPECT_TRUE(shows("Enter Key Password"));
}

TEST(NoTerminal, EachProgramSaysSoInOneLineAndEndsWithAStatus) {
  for (const char* program : {"ZARVEK.EXE", "INSTALL.EXE", "USAGE.EXE"}) {
    const std::string path = harness::dist + "/" + program;
    if (!fs::exists(path)) GTEST_SKIP() << program << " is not built yet";
    harness::TempFolder root{"zarvek-noterm"};
    const harness::Environment env = {{"ZARVEK_ROOT", root.path()}, {"TERM", "xterm-256color"}};
    // Standard output a pipe, standard input the test's (a pipe or /dev/null under ctest).
    const harness::Ran quiet =
        harness::run({path, "C:\\MENUDIR\\", ""}, env, harness::Stderr::Dropped);
    EXPECT_EQ(quiet.status, 1) << program;
    EXPECT_EQ(quiet.out, "") << program;
    const harness::Ran told =
        harness::run({path, "C:\\MENUDIR\\", ""}, env, harness::Stderr::Merged);
    EXPECT_EQ(told.out,
              std::string(program) + " needs a terminal: its input or output is not one.\n")
        << program;
    EXPECT_TRUE(fs::is_empty(root.path())) << program << " made files without a terminal";
  }
}

TEST_F(TwoSizes, InstallationCopiesThePackage) {
  for (auto& m : machines) fs::remove_all(m->drive('C') + "/MENUDIR");
  start(shellWord(harness::dist + "/INSTALL.EXE"));
  EXPECT_TRUE(shows("Press any key to continue."));
  keys({"x"});
  EXPECT_TRUE(shows("6) Quit Installation Program"));
  const std::pair<const char*, const char*> answers[] = {
      {"5", "Install / Configure program onto drive (A-Z):"},
      {"c", "Is this a color monitor? (Yes/No):"},
      {"y", "Would you like to enable usage tracking?"},
      {"y", "Add MENU command to AUTOEXEC.BAT file"},
      {"n", "Is this OK (Y/N):"},
      {"y", "Installation Complete...Continue from the installed drive (Y/N)"},
      {"n", "6) Quit Installation Program"},
  };
  for (const auto& [key, text] : answers) {
    keys({key});
    EXPECT_TRUE(shows(text)) << "after " << key;
  }
  keys({"6"});
  for (auto& m : machines) {
    EXPECT_TRUE(m->pane.waitForText("ENDED WITH 0")) << m->pane.screen();
    EXPECT_TRUE(fs::exists(m->drive('C') + "/MENUDIR/ZARVEK.EXE")) << m->height;
  }
}

}  // namespace
