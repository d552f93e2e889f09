// ZARVEK.EXE in a real terminal (tmux): first use on a fresh machine, worked
// from the keyboard, and the way out to DOS.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/TmuxTest.h"

namespace {

namespace fs = std::filesystem;
using harness::shellWord;

// A machine root with C:\MENUDIR\INSTALL.EXE and ZARVEK.EXE running in an
// 80 by 25 tmux pane of its own server.
class ZarvekInTmux : public ::testing::Test {
 protected:
  harness::TempFolder temp{"zarvek-e2e"};
  const std::string root = temp.path(), exe = std::string(ZARVEK_DIST_DIR) + "/ZARVEK.EXE";
  harness::Tmux pane{"e2e", std::chrono::seconds(8), std::chrono::milliseconds(50)};

  void SetUp() override {
    REQUIRE_TMUX();
    ASSERT_FALSE(root.empty());
    fs::create_directories(root + "/C/MENUDIR");
    std::ofstream(root + "/C/MENUDIR/INSTALL.EXE") << "any file";
  }

  // ZARVEK.EXE with `arguments`, its status shown when it ends.
  void startWith(const std::string& arguments) {
    const std::string command =
        harness::withEnvironment({{"ZARVEK_ROOT", root}, {"ZARVEK_SESSION", "e2e"}},
                                 shellWord(exe) + arguments) +
        "; echo \"ENDED WITH $?\"; sleep 60";
    const harness::Ran started = pane.start(command);
    ASSERT_EQ(started.status, 0) << started.out;
  }
  void start(const std::string& options) {
    ASSERT_TRUE(fs::exists(exe)) << exe;
    startWith(" 'C:\\MENUDIR\\' " + shellWord(options));
  }
};

bool helpBoxShown(const std::string& screen) {
  return screen.find("Help Menu") != std::string::npos;
}

TEST_F(ZarvekInTmux, FirstUseMenuWorksFromTheKeyboard) {
  start("");
  ASSERT_TRUE(pane.waitForText(8, "Add Passwords first ---->")) << pane.screen();
  // The clock is drawn by the wait for a key, just after the rest: the rows are
  // read once it is there (or the time is up, and the check below says so).
  pane.waitForText(3, "m │");
  auto rows = pane.rows();
  EXPECT_NE(rows[0].find("░▒▓ VANDRELLOCK ▓▒░"), std::string::npos) << pane.screen();
  EXPECT_NE(rows[5].find("Help Menu"), std::string::npos) << pane.screen();
  EXPECT_NE(rows[7].find("F1 = Edit Passwords"), std::string::npos) << pane.screen();
  EXPECT_NE(rows[23].find("Press F10 key for Help-Menu    [Esc] = LOG OFF"), std::string::npos);
  EXPECT_NE(rows[2].find("m │"), std::string::npos) << pane.screen();  // the clock in its box

  // A key closes the help box and the arrow text; Down does nothing on an empty menu.
  pane.keys("Down");
  ASSERT_TRUE(pane.waitFor([&] { return !helpBoxShown(pane.screen()); })) << pane.screen();
  EXPECT_EQ(pane.rows()[7].find("Add Passwords"), std::string::npos) << pane.screen();

  // F10 shows the help box again until the next key, which is dispatched: Esc logs
  // off, and with no key password the key operator is in again at once.
  pane.keys("F10");
  ASSERT_TRUE(pane.waitFor([&] { return helpBoxShown(pane.screen()); })) << pane.screen();
  pane.keys("Escape");
  ASSERT_TRUE(pane.waitForText(8, "Add Passwords first ---->")) << pane.screen();
  EXPECT_TRUE(helpBoxShown(pane.screen()));

  // MENU.DAT was made on first use, for its owner only.
  struct stat st {};
  ASSERT_EQ(stat((root + "/C/MENUDIR/MENU.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 4160);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // F8 leaves for DOS: the shell ends with the screen handed back.
  pane.keys("Up");
  ASSERT_TRUE(pane.waitFor([&] { return !helpBoxShown(pane.screen()); })) << pane.screen();
  pane.keys("F8");
  ASSERT_TRUE(pane.waitForText("ENDED WITH 0")) << pane.screen();
  bool welcome = false;
  for (const auto& entry : fs::recursive_directory_iterator(root + "/C/MENUDIR")) {
    if (!entry.is_regular_file()) continue;
    welcome |=
        harness::fileBytes(entry.path())
            .value_or("")
            .find("ECHO Welcome to DOS.  To return to menu type: MENU\r\n") != std::string::npos;
  }
  EXPECT_TRUE(welcome);
}

TEST_F(ZarvekInTmux, MissingStartPathAsksForMenuAndEndsWithStatusOne) {
  startWith("");
  ASSERT_TRUE(pane.waitForText(12, "PLEASE TYPE [MENU] OR TRY REINSTALLING BY TYPING [INSTALL]"))
      << pane.screen();
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitForText("ENDED WITH 1")) << pane.screen();
}

}  // namespace
