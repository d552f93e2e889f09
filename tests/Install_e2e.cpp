// INSTALL.EXE in a real terminal (tmux): run from the distribution folder as
// drive A, it installs to drive C; the installed MENU.BAT then starts the menu
// through COMMAND.COM.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/TmuxTest.h"

namespace {

namespace fs = std::filesystem;
using harness::fileBytes;
using harness::shellWord;

const char* const packageFiles[] = {"INSTALL.EXE", "ZARVEK.EXE", "ZARVEK.DOC", "ZARVEK.PRO",
                                    "PACKING.LST", "USAGE.EXE",  "ZARVEK.TIP"};

class InstallInTmux : public ::testing::Test {
 protected:
  harness::TempFolder temp{"install-e2e"};
  const std::string root = temp.path(), dist = ZARVEK_DIST_DIR;
  std::string driveA;
  harness::Tmux pane{"install-e2e", std::chrono::seconds(15), std::chrono::milliseconds(50)};

  void SetUp() override {
    REQUIRE_TMUX();
    ASSERT_TRUE(fs::exists(dist + "/INSTALL.EXE")) << "build INSTALL.EXE first";
    ASSERT_FALSE(root.empty());
    fs::create_directories(root + "/C");
    // A bootable drive C with a boot file that already holds lines of its own.
    if (fs::exists(dist + "/COMMAND.COM"))
      fs::copy_file(dist + "/COMMAND.COM", root + "/C/COMMAND.COM");
    else
      std::ofstream(root + "/C/COMMAND.COM") << "boot";
    std::ofstream(root + "/C/AUTOEXEC.BAT", std::ios::binary) << "PROMPT $P$G\r\nC:\\MENU\r\n";
    // Drive A is the distribution folder itself while it holds the whole
    // package; otherwise a copy of it with stand-ins for the missing files.
    driveA = dist;
    for (const char* name : packageFiles) {
      if (fs::exists(dist + "/" + name)) continue;
      driveA = root + "/A";
      break;
    }
    if (driveA != dist) {
      fs::create_directories(driveA);
      for (const char* name : packageFiles) {
        if (fs::exists(dist + "/" + name))
          fs::copy_file(dist + "/" + name, driveA + "/" + name);
        else
          std::ofstream(driveA + "/" + name) << "stand-in for " << name << "\r\n";
      }
    }
  }

  // `program` from the folder of the machine, its status shown when it ends.
  void start(const std::string& program) {
    const std::string line = harness::withEnvironment({{"ZARVEK_ROOT", root},
                                                       {"ZARVEK_DRIVE_A", driveA},
                                                       {"ZARVEK_SESSION", "e2e"},
                                                       {"ZARVEK_PRN", root + "/PRN.TXT"}},
                                                      program) +
                             "; echo \"ENDED WITH $?\"; sleep 60";
    const harness::Ran started = pane.start(line, 80, 25, root);
    ASSERT_EQ(started.status, 0) << started.out;
  }
};

TEST_F(InstallInTmux, InstallsFromDriveAToCAndMenuBatStartsTheMenu) {
  start(shellWord(driveA + "/INSTALL.EXE"));
  // Any key ends the title screen.
  ASSERT_TRUE(pane.waitForText("Press any key to continue.")) << pane.screen();
  pane.keys("x");
  ASSERT_TRUE(pane.waitForText("SELECT ONE:")) << pane.screen();
  EXPECT_TRUE(pane.waitForText("6) Quit Installation Program")) << pane.screen();
  pane.keys("5");
  ASSERT_TRUE(pane.waitForText("Install / Configure program onto drive (A-Z):")) << pane.screen();
  pane.keys("c");
  ASSERT_TRUE(pane.waitForText("Is this a color monitor? (Yes/No):")) << pane.screen();
  EXPECT_TRUE(pane.waitForText("Install program files to drive: C:\\MENUDIR\\")) << pane.screen();
  pane.keys("y");
  ASSERT_TRUE(pane.waitForText("Would you like to enable usage tracking?")) << pane.screen();
  pane.keys("n");
  ASSERT_TRUE(pane.waitForText("Add MENU command to AUTOEXEC.BAT file")) << pane.screen();
  pane.keys("y");
  ASSERT_TRUE(pane.waitForText("Is this OK (Y/N):")) << pane.screen();
  pane.keys("y");
  ASSERT_TRUE(pane.waitForText("Installation Complete...Continue from the installed drive (Y/N)"))
      << pane.screen();
  EXPECT_TRUE(pane.waitForText("Copying file: ZARVEK.TIP  to  C:\\MENUDIR\\ZARVEK.TIP"))
      << pane.screen();
  pane.keys("n");
  ASSERT_TRUE(pane.waitForText("SELECT ONE:")) << pane.screen();
  pane.keys("6");
  ASSERT_TRUE(pane.waitForText("ENDED WITH 0")) << pane.screen();
  // The hint stays on the terminal the user is handed back.
  EXPECT_TRUE(pane.waitForText("To start the menu type MENU [Enter]", std::chrono::seconds(1)))
      << pane.screen();

  for (const char* name : packageFiles)
    EXPECT_EQ(fileBytes(root + "/C/MENUDIR/" + name), fileBytes(driveA + "/" + name)) << name;
  EXPECT_EQ(fileBytes(root + "/C/MENU.BAT"),
            "ECHO OFF\r\nC:\\MENUDIR\\ZARVEK C:\\MENUDIR\\ /T\r\nC:\\MENUDIR\\MTMP\r\n");
  EXPECT_EQ(fileBytes(root + "/C/AUTOEXEC.BAT"), "PROMPT $P$G\r\nC:\\MENU\r\n");
  EXPECT_EQ(fs::status(root + "/C/MENUDIR/ZARVEK.EXE").permissions() & fs::perms::owner_exec,
            fs::perms::owner_exec);

  // The second half needs the menu shell and the command processor of the package.
  if (!fs::exists(dist + "/COMMAND.COM") || !fs::exists(dist + "/ZARVEK.EXE"))
    GTEST_SKIP() << "build/dist lacks COMMAND.COM or ZARVEK.EXE: MENU.BAT not run";
  pane.stop();  // the next start gets a server of its own, not the one just ended
  start(shellWord(root + "/C/COMMAND.COM") + " /C C:\\MENU");
  ASSERT_TRUE(pane.waitForText("Add Passwords first ---->")) << pane.screen();
  // A key closes the first-use help; F8 then leaves for DOS: MENU.BAT runs
  // MTMP.BAT, and COMMAND.COM /C ends.
  pane.keys("Up");
  ASSERT_TRUE(pane.waitFor([&] { return pane.screen().find("Help Menu") == std::string::npos; }))
      << pane.screen();
  pane.keys("F8");
  ASSERT_TRUE(pane.waitForText("ENDED WITH")) << pane.screen();
  EXPECT_TRUE(fs::exists(root + "/C/MENUDIR/MENU.DAT"));
}

}  // namespace
