// Who the booted machine lets in, in a real terminal (tmux): a data directory
// that is not there (a share gone away, at boot and while an operator works)
// is said on the log-in screen and never made anew, and an empty key password
// among set ones keeps the key operator out while the others log in.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "shell/LoginDelay.h"
#include "shell/MenuFile.h"
#include "shell/OperatorFile.h"
#include "tests/support/MachineTest.h"
#include "tests/support/Operators.h"
#include "tests/support/TmuxTest.h"

namespace {

namespace fs = std::filesystem;
using harness::writeOperators;
using harness::fileBytes;

class LoginMachine : public harness::MachineInTmux {
 protected:
  LoginMachine() : MachineInTmux("login", std::chrono::seconds(10)) {}

  static void writeMenu(const std::string& folder) {
    shell::MenuPage page;
    page.items[0] = shell::MenuItem{'A', "Say Hello", std::string(64, 'X'), {"ECHO hello"}};
    std::ofstream(folder + "/MAIN.MNU", std::ios::binary) << shell::encodeMenuPage(page);
  }
  // Every name under a host folder.
  static std::vector<std::string> treeOf(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(folder))
      names.push_back(fs::relative(e.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
  }
  void logIn(const std::string& password) {
    pane.literal(password);
    pane.keys("Enter");
  }
  // After `refused` passwords in a row the log-in screen drops keys for a
  // while: the next try waits that out first.
  void logInAfterRefusals(int refused, const std::string& password) {
    std::this_thread::sleep_for(std::chrono::milliseconds(shell::refusalDelayMs(refused) + 300));
    logIn(password);
  }
  // A password typed and taken: its marks stand in the field, then go with Enter.
  void tryPassword(const std::string& password) {
    const std::string marks(password.size(), 'X');
    pane.literal(password);
    ASSERT_TRUE(pane.waitForText(marks + "...")) << pane.screen();
    pane.keys("Enter");
    ASSERT_TRUE(pane.waitFor([&] { return pane.screen().find(marks + "...") == std::string::npos; }))
        << pane.screen();
  }
};

// MENU.BAT starts the menu from drive C with its data on drive D, a share
// whose folder is there but empty: the log-in screen names the directory.
TEST_F(LoginMachine, ADataDirectoryMissingAtBootIsSaidAndLoginWorksWhenItIsBack) {
  REQUIRE_TMUX();
  ASSERT_EQ(make().status, 0);
  fs::create_directories(drive('D'));
  std::ofstream(drive('C') + "/MENU.BAT", std::ios::binary)
      << "ECHO OFF\r\nC:\\MENUDIR\\ZARVEK D:\\SHARE\\ \r\nC:\\MENUDIR\\MTMP\r\n";
  boot();
  ASSERT_TRUE(pane.waitForText("DATA DIRECTORY D:\\SHARE\\ CANNOT BE FOUND - NOBODY CAN LOG IN"))
      << pane.screen();
  EXPECT_EQ(pane.screen().find("INSTALL.EXE FILE MISSING"), std::string::npos) << pane.screen();
  tryPassword("ANY");
  ASSERT_TRUE(pane.waitForText("CANNOT BE FOUND - NOBODY CAN LOG IN")) << pane.screen();
  EXPECT_EQ(pane.screen().find("Add Passwords first"), std::string::npos) << pane.screen();
  EXPECT_TRUE(treeOf(drive('D')).empty());

  // The share is back, with its operators.
  fs::create_directories(drive('D') + "/SHARE");
  for (const char* f : {"INSTALL.EXE", "ZARVEK.EXE"})
    fs::copy_file(drive('C') + "/MENUDIR/" + f, drive('D') + "/SHARE/" + f);
  writeOperators(drive('D') + "/SHARE", {{0, "KEY", "Boss"}});
  writeMenu(drive('D') + "/SHARE");
  logInAfterRefusals(1, "KEY");  // the table was loaded while it was gone: this try reloads it
  ASSERT_TRUE(pane.waitFor([&] {
    return pane.screen().find("CANNOT BE FOUND") == std::string::npos;
  })) << pane.screen();
  logInAfterRefusals(2, "KEY");
  ASSERT_TRUE(pane.waitForText("Say Hello")) << pane.screen();
}

// The share goes away under a logged-in operator; his log-off finds no data
// directory and makes none (ZARVEK.EXE itself keeps running).
TEST_F(LoginMachine, AShareThatGoesAwayWhileLoggedInIsNoFirstUseAtLogOff) {
  REQUIRE_TMUX();
  ASSERT_EQ(make().status, 0);
  const std::string data = drive('C') + "/MENUDIR";
  writeOperators(data, {{0, "KEY", "Boss"}, {5, "FIVE", "Eve"}});
  writeMenu(data);
  const std::string table = *fileBytes(data + "/MENU.DAT");
  boot();
  ASSERT_TRUE(pane.waitForText("Please enter your password")) << pane.screen();
  logIn("FIVE");
  ASSERT_TRUE(pane.waitForText("Say Hello")) << pane.screen();

  const std::string away = root + "/away";
  fs::rename(data, away);
  pane.keys("Escape");
  ASSERT_TRUE(pane.waitForText("DATA DIRECTORY C:\\MENUDIR\\ CANNOT BE FOUND - NOBODY CAN LOG IN"))
      << pane.screen();
  EXPECT_EQ(pane.screen().find("Add Passwords first"), std::string::npos) << pane.screen();
  EXPECT_FALSE(fs::exists(data));

  fs::rename(away, data);
  logIn("FIVE");
  ASSERT_TRUE(pane.waitFor([&] {
    return pane.screen().find("CANNOT BE FOUND") == std::string::npos;
  })) << pane.screen();
  logInAfterRefusals(1, "FIVE");
  ASSERT_TRUE(pane.waitForText("Say Hello")) << pane.screen();
  EXPECT_EQ(fileBytes(data + "/MENU.DAT"), table);
}

TEST_F(LoginMachine, AnEmptyKeyPasswordAmongSetOnesKeepsTheKeyOperatorOut) {
  REQUIRE_TMUX();
  ASSERT_EQ(make().status, 0);
  const std::string data = drive('C') + "/MENUDIR";
  writeOperators(data, {{0, "", "Boss"}, {5, "FIVE", "Eve"}});
  writeMenu(data);
  const std::string table = *fileBytes(data + "/MENU.DAT");
  boot();
  ASSERT_TRUE(pane.waitForText("MENU.DAT HAS NO KEY PASSWORD - THE KEY OPERATOR CANNOT LOG IN"))
      << pane.screen();
  EXPECT_EQ(pane.screen().find("Add Passwords first"), std::string::npos) << pane.screen();
  logIn("");
  ASSERT_TRUE(pane.waitForText("Please enter your password")) << pane.screen();
  logInAfterRefusals(1, "FIVE");
  ASSERT_TRUE(pane.waitForText("Say Hello")) << pane.screen();
  ASSERT_TRUE(pane.waitForText("Eve")) << pane.screen();
  // The key operator's F8 is not his: no prompt. The log-off message box
  // after it shows that the menu took F8 and went on.
  pane.keys("F8");
  pane.literal("!");
  ASSERT_TRUE(pane.waitForText("Log off Message:")) << pane.screen();
  EXPECT_EQ(pane.screen().find("Welcome to DOS"), std::string::npos) << pane.screen();
  pane.keys("Escape");
  ASSERT_TRUE(pane.waitForText("Say Hello")) << pane.screen();
  EXPECT_EQ(fileBytes(data + "/MENU.DAT"), table);
}

}  // namespace
