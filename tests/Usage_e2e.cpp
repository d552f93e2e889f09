// USAGE.EXE in a real terminal (tmux), started by ZARVEK.EXE with F7 on the
// usage file that ZARVEK.EXE itself has just written.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/TmuxTest.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using harness::shellWord;

// Each test gets its own machine root, terminal pane and session folder, so nothing it records or
// prints reaches another test. SetUp only lays out the files; the menu runs once a test calls
// start(), which leaves room to plant a session log first.
class UsageViewerInTmux : public ::testing::Test {
 protected:
  harness::TempFolder temp{"zarvek-usage-e2e"};
  // Members are initialised in the order they are declared, so temp must stay above root, and root
  // before menudir.
  const std::string root = temp.path(), menudir = root + "/C/MENUDIR";
  harness::Tmux pane{"usage-e2e", std::chrono::seconds(8), std::chrono::milliseconds(50)};

  void SetUp() override {
    REQUIRE_TMUX();
    ASSERT_FALSE(root.empty());
    fs::create_directories(menudir + "/.session/e2e");
    fs::permissions(menudir + "/.session/e2e", fs::perms::owner_all);  // this account's alone
    std::ofstream(menudir + "/INSTALL.EXE") << "any file";
    const std::string usage = std::string(ZARVEK_DIST_DIR) + "/USAGE.EXE";
    ASSERT_TRUE(fs::exists(usage)) << usage;
    fs::copy_file(usage, menudir + "/USAGE.EXE");
    fs::permissions(menudir + "/USAGE.EXE",
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  }

  void start() {
    const std::string exe = std::string(ZARVEK_DIST_DIR) + "/ZARVEK.EXE";
    ASSERT_TRUE(fs::exists(exe)) << exe;
    // TZ is fixed to UTC so that the program's idea of the month agrees with the gmtime_r call in
    // the test. The trailing sleep keeps the pane open after the program ends, so a failed wait
    // can still print the last screen.
    const std::string command =
        harness::withEnvironment({{"TZ", "UTC"}, {"ZARVEK_ROOT", root}, {"ZARVEK_SESSION", "e2e"},
                                  {"ZARVEK_PRN", root + "/PRINTED.TXT"}},
                                 shellWord(exe) + " 'C:\\MENUDIR\\' ''") +
        "; sleep 60";
    const harness::Ran started = pane.start(command);
    ASSERT_EQ(started.status, 0) << started.out;
  }
};

TEST_F(UsageViewerInTmux, F7ShowsTheRunThatZarvekRecorded) {
  // The key operator (no key password yet) started Word Processor 100
  // seconds ago: the next start of the menu records the run.
  const long started = static_cast<long>(std::time(nullptr)) - 100;
  // The s suffix makes the joined literals a std::string with its length, so the NUL before most
  // line ends is written too; a plain char pointer would stop after MAIN. The log has seven lines,
  // the last being the start time in seconds.
  std::ofstream(menudir + "/.session/e2e/MENU.LOG", std::ios::binary)
      << "MAIN\0\r\n1\0\r\n\0\r\n00-\r\nKEY\0\r\nWord Processor\0\r\n"s << started << "\0\r\n"s;
  std::time_t t = started;
  std::tm utc{};
  gmtime_r(&t, &utc);
  char name[32];
  // A start in March 2025 gives USEM03.Y25: tm_mon counts from 0 and tm_year from 1900, so 125 %
  // 100 is 25.
  std::snprintf(name, sizeof name, "USEM%02d.Y%02d", utc.tm_mon + 1, utc.tm_year % 100);
  static const char* const months[] = {"January",   "February", "March",    "April",
                                       "May",       "June",     "July",     "August",
                                       "September", "October",  "November", "December"};
  const std::string monthText = months[utc.tm_mon] + " "s + std::to_string(utc.tm_year + 1900);

  start();
  ASSERT_TRUE(pane.waitForText(24, "Press F10 key for Help-Menu")) << pane.screen();
  std::string record = harness::fileBytes(menudir + "/" + name).value_or("");
  // rfind with position 0 matches only at the very start, so this is a prefix test; what follows
  // the start time in the record is left open. A missing file reads as empty and fails here.
  ASSERT_EQ(record.rfind("00-\r\nWord Processor\r\n" + std::to_string(started) + "\0\r\n"s, 0), 0u)
      << name << ": " << record;

  pane.keys("F7");  // also closes the help box that an empty menu shows
  ASSERT_TRUE(pane.waitForText(1, "USAGE TRACKING")) << pane.screen();
  auto rows = pane.rows();
  // rows() counts from 0 while waitForText counts from 1, so this is row 6 of the screen.
  EXPECT_NE(rows[5].find(monthText), std::string::npos) << pane.screen();
  EXPECT_NE(rows[5].find(" 1 "), std::string::npos) << pane.screen();

  pane.keys("Enter");
  ASSERT_TRUE(pane.waitForText(1, "USAGE: ")) << pane.screen();
  EXPECT_NE(pane.rows()[4].find("00)"), std::string::npos) << pane.screen();
  pane.keys("F2");
  ASSERT_TRUE(pane.waitForText(4, "ITEM DESCRIPTION")) << pane.screen();
  EXPECT_NE(pane.rows()[4].find("Word Processor"), std::string::npos) << pane.screen();

  // The chart of the items, printed on the printer of ZARVEK_PRN.
  pane.keys("g");
  ASSERT_TRUE(pane.waitForText(4, "TIME, THE LONGEST BAR FULL")) << pane.screen();
  EXPECT_NE(pane.rows()[4].find("Word Processor         \u2588\u2588\u2588"), std::string::npos) << pane.screen();
  pane.keys("p");
  ASSERT_TRUE(pane.waitForText(22, "G-Table")) << pane.screen();
  std::string printed;
  // The printout is written by another process, so it is read again every 20 ms, for about two
  // seconds at most, until the page footer has arrived.
  for (int i = 0; i < 100 && printed.find("PAGE 1") == std::string::npos; ++i) {
    printed = harness::fileBytes(root + "/PRINTED.TXT").value_or("");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(printed.rfind("USAGE TRACKING   C:\\MENUDIR\\   " + std::string(name) + "\r\n" + monthText +
                              "   Items   Sorted by time   Chart\r\n", 0),
            0u)
      << printed;
  // The printer file holds the full block as the single code page 437 byte DB, where the terminal
  // shows U+2588.
  EXPECT_NE(printed.find("Word Processor         " + std::string(34, '\xdb')), std::string::npos) << printed;
  // The footer is 35 blanks, 6 characters of text, CR, LF and a form feed: 44 bytes. The size
  // check keeps the subtraction from wrapping round on a short printout, which would make substr
  // throw.
  EXPECT_EQ(printed.substr(printed.size() >= 44 ? printed.size() - 44 : 0),
            std::string(35, ' ') + "PAGE 1\r\n\f");
  pane.keys("g");
  ASSERT_TRUE(pane.waitForText(4, "ITEM DESCRIPTION")) << pane.screen();

  pane.keys("Escape");
  ASSERT_TRUE(pane.waitForText(1, "USAGE TRACKING")) << pane.screen();
  pane.keys("Escape");
  // Back in the menu, which draws itself again.
  ASSERT_TRUE(pane.waitForText(24, "Press F10 key for Help-Menu")) << pane.screen();
}

}  // namespace
