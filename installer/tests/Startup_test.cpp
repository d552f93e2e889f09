/*
 * Checks the installer from its options through the state it starts with to whole scripted runs on
 * a headless machine. Keys, waits and callbacks are queued on m first and consumed while run()
 * executes the code, so a script has to be complete before its run call. The Startup tests call
 * startInstaller or finishInstaller directly and look at the Installer, ui and machine they leave
 * behind. The Program tests go through runInstaller and read a screen that later steps replace
 * from a callback queued at the right moment.
 */
#include "installer/Installer.h"
#include "installer/MainMenu.h"
#include "installer/TitleScreen.h"
#include "installer/tests/InstallerFixture.h"

namespace installer {
namespace {

TEST(Options, FoundAnywhereInAnyArgumentWithoutRegardToCase) {
  struct Case {
    std::vector<std::string> args;
    bool monochrome, demo;
  };
  // The slash is what makes an option: "X/DX" holds /D and turns demo on, "/d/M" turns on both,
  // while "M", "D" and "-m" turn on nothing.
  const Case cases[] = {
      {{}, false, false},
      {{"/m"}, true, false},
      {{"X/DX"}, false, true},
      {{"/d/M"}, true, true},
      {{"M", "D", "-m"}, false, false},
      {{"foo", "a/Mb"}, true, false},
  };
  for (const Case& c : cases) {
    const StartOptions o = parseOptions(c.args);
    EXPECT_EQ(o.monochrome, c.monochrome) << ::testing::PrintToString(c.args);
    EXPECT_EQ(o.demo, c.demo) << ::testing::PrintToString(c.args);
  }
}

class Startup : public InstallerTest {};

TEST_F(Startup, VideoModeAndColoursFromTheModeFound) {
  struct Case {
    int found, mode;
    bool colour;
  };
  // Modes 0 and 1 are the 40-column text modes and are raised to their 80-column partners 2 and 3;
  // 2, 3 and 7 stay. Colour goes with mode 3 alone, so a machine found in mode 1 ends in 3 with
  // colour and one found in 0 ends in 2 without.
  const Case cases[] = {{3, 3, true}, {7, 7, false}, {0, 2, false}, {2, 2, false}, {1, 3, true}};
  for (const Case& c : cases) {
    m.screen().setMode(c.found);
    // The Installer is new for each case but ui is shared, so the 0 expected for mode 7, right
    // after the 4 of mode 3, shows that startInstaller sets promptBackground each time and does
    // not merely leave it.
    Installer fresh(ui);
    startInstaller(fresh, "A:\\INSTALL.EXE", {});
    EXPECT_EQ(m.screen().mode(), c.mode) << c.found;
    EXPECT_EQ(fresh.colourDisplay, c.colour) << c.found;
    EXPECT_EQ(fresh.videoSegment, c.found == 7 ? 0xB000 : 0xB800) << c.found;
    EXPECT_EQ(ui.installer.promptBackground, c.colour ? 4 : 0) << c.found;
    EXPECT_EQ(fresh.foundMode, c.found);
  }
}

TEST_F(Startup, MonochromeOptionKeepsTheVideoMode) {
  Installer fresh(ui);
  startInstaller(fresh, "A:\\INSTALL.EXE", parseOptions({"/m"}));
  // The option changes the colours chosen, not the mode: the screen stays in mode 3 while
  // colourDisplay is false.
  EXPECT_EQ(m.screen().mode(), 3);
  EXPECT_FALSE(fresh.colourDisplay);
  EXPECT_EQ(ui.installer.menuFrame, 7);
  EXPECT_EQ(ui.centreColumn, 41);
  EXPECT_TRUE(ui.doubleFrames);
  EXPECT_EQ(ui.mouseButtons, 0);
}

TEST_F(Startup, TheProgramsPathSelectsTheDrive) {
  m.addDrive('B');
  EXPECT_TRUE(m.dos().setCurrentDrive('A'));
  Installer fresh(ui);
  startInstaller(fresh, "B:INSTALL", {});
  EXPECT_EQ(m.dos().currentDrive(), 'B');
  // The drive is B from the call before, so a path without a colon must neither go back to A nor
  // fail.
  startInstaller(fresh, "INSTALL", {});  // no colon: stays
  EXPECT_EQ(m.dos().currentDrive(), 'B');
}

TEST_F(Startup, CriticalErrorsBeepAndTheCallFails) {
  // The count is taken first because only a rise is asked for, not a fixed number of bells.
  const int bells = m.bells();
  m.removeDrive('C');
  EXPECT_FALSE(m.dos().replaceFile("C:\\X.TXT", "x"));
  EXPECT_GT(m.bells(), bells);
}

TEST_F(Startup, FinishLeavesTheInstalledDriveCurrentWithTheHint) {
  EXPECT_TRUE(m.dos().changeDirectory("C:\\"));
  put('C', "MENUDIR/X", "");
  EXPECT_TRUE(m.dos().changeDirectory("C:\\MENUDIR"));
  m.screen().setCursorShape(6, 7);
  in.foundCursorStart = 6;
  in.foundCursorEnd = 7;
  // Drives count from 0 for A, so 2 is C. The current directory there was made MENUDIR above, and
  // finishing has to bring it back to the root.
  in.installedDrive = 2;
  std::string hint;
  ASSERT_FALSE(run([&] { hint = finishInstaller(in); }));
  EXPECT_EQ(hint, "To start the menu type MENU [Enter]\n\n");
  EXPECT_EQ(m.dos().currentDrive(), 'C');
  EXPECT_EQ(m.dos().currentDirectory('C'), "\\");
  expectAt(1, 1, "To start the menu type MENU [Enter]");
  // cursorRow() counts from 0 while expectAt counts from 1: the hint stands in the first row and
  // its two line ends leave the cursor in row 2, the third.
  EXPECT_EQ(m.screen().cursorRow(), 2);
  EXPECT_EQ(m.screen().cursorStart(), 6);
  EXPECT_EQ(m.screen().cursorEnd(), 7);
  EXPECT_EQ(m.attrAt(1, 1), 0x07);
}

TEST_F(Startup, FinishWithoutAnInstallPrintsNothing) {
  m.screen().setMode(7);
  in.foundMode = 7;
  // Starts as "x" so that the empty hint below can only come from the call.
  std::string hint = "x";
  ASSERT_FALSE(run([&] { hint = finishInstaller(in); }));
  EXPECT_EQ(hint, "");
  EXPECT_EQ(m.dos().currentDrive(), 'A');
  EXPECT_EQ(m.screen().mode(), 7);
  EXPECT_EQ(m.row(1), std::string(80, ' '));
  EXPECT_TRUE(m.screen().cursorVisible());
}

// Whole runs of the program.
class Program : public InstallerTest {
 protected:
  std::string hint;
  InstallerEnd::How how = InstallerEnd::How::finished;
  // The optional is empty when the program came to its own end; callers assert that before they
  // trust hint and how, which are set only after runInstaller returns.
  std::optional<platform::HeadlessStop> runProgram(std::vector<std::string> args) {
    return run([&] {
      const InstallerEnd end = runInstaller(ui, "A:\\INSTALL.EXE", args);
      hint = end.hint;
      how = end.how;
    });
  }
};

TEST_F(Program, EscInTheMainMenuQuitsThroughTheFarewellBanner) {
  std::string farewell;
  // A key ends the title screen, Esc the menu; the banner runs its course.
  m.after(50).key(30, 'a').after(500).key(1, 27).after(500).call([&](platform::HeadlessMachine& h) {
    farewell = h.row(13);
  });
  // The banner is gone when the run ends, as the blank row 13 below shows, so its text has to come
  // from the callback.
  ASSERT_FALSE(runProgram({}));
  EXPECT_EQ(how, InstallerEnd::How::finished);
  EXPECT_NE(farewell.find("TOLLIMAR-ONWARD!!"), std::string::npos);
  EXPECT_EQ(hint, "");
  EXPECT_EQ(m.row(13), std::string(80, ' '));
}

TEST_F(Program, WithoutDemoTheMenuFollowsTheTitleAndInDemoTheTitleRepeats) {
  // The title screen lasts well under 30 s of its own time.
  std::string at30s;
  m.after(30000).call([&](platform::HeadlessMachine& h) { at30s = h.row(25); });
  m.after(100).key(1, 27).after(100).key(1, 27);
  ASSERT_FALSE(runProgram({}));
  EXPECT_NE(at30s.find(menuBanner), std::string::npos);

  std::string demoAt30s, demoAfterKey;
  m.after(30000).call([&](platform::HeadlessMachine& h) { demoAt30s = h.row(24); });
  m.after(100).key(30, 'a').after(500).call([&](platform::HeadlessMachine& h) { demoAfterKey = h.row(25); });
  m.key(1, 27).after(100).key(1, 27);
  ASSERT_FALSE(runProgram({"x/dx"}));
  EXPECT_NE(demoAt30s.find(titleBanner24), std::string::npos);
  EXPECT_NE(demoAfterKey.find(menuBanner), std::string::npos);
}

TEST_F(Program, InstallThenQuitLeavesDosOnTheInstalledDrive) {
  putPackage('A');
  put('C', "COMMAND.COM", "boot");
  m.after(50).key(30, 'a').after(300).type("5").type("CYYNY").type("N");
  m.after(300).type("6").after(100).key(1, 27);
  ASSERT_FALSE(runProgram({}));
  EXPECT_TRUE(hostExists('C', "MENU.BAT"));
  EXPECT_EQ(hint, "To start the menu type MENU [Enter]\n\n");
  EXPECT_EQ(m.dos().currentDrive(), 'C');
  EXPECT_EQ(m.dos().currentDirectory('C'), "\\");
}

// Esc at the boot-drive question abandons the program: no farewell banner,
// nothing more on the screen, and the end told to the main, which ends it.
TEST_F(Program, EscAtTheBootDriveQuestionAbandonsTheProgram) {
  putPackage('A');
  std::string farewell = "not looked at";
  m.after(50).key(30, 'a').after(300).type("5").type("CYYY\x1b");
  // This call lies beyond the end of the program and must not be reached; the starting text of
  // farewell surviving is the proof.
  m.after(2000).call([&](platform::HeadlessMachine& h) { farewell = h.row(13); });
  ASSERT_FALSE(runProgram({}));
  EXPECT_EQ(how, InstallerEnd::How::abandoned);
  EXPECT_EQ(hint, "");
  EXPECT_EQ(farewell, "not looked at");  // the program had ended before
  EXPECT_FALSE(hostExists('C', "MENUDIR"));
}

TEST_F(Program, CopyToADriveLeavesNoHint) {
  putPackage('C');
  EXPECT_TRUE(m.dos().setCurrentDrive('C'));
  m.after(50).key(30, 'a').after(300).type("5").type("AY").key(28, 13);
  m.after(300).type("6").after(100).key(1, 27);
  // runProgram always passes a path on A, so this run calls runInstaller itself with a path on C,
  // where the package lies. A plain copy goes to the root of A and sets up no menu to start, hence
  // no hint.
  ASSERT_FALSE(run([&] { hint = runInstaller(ui, "C:\\INSTALL.EXE", {}).hint; }));
  EXPECT_TRUE(hostExists('A', "ZARVEK.EXE"));
  EXPECT_EQ(hint, "");
  EXPECT_EQ(m.row(1), std::string(80, ' '));
}

TEST_F(Program, ManualFromTheMainMenu) {
  put('A', "ZARVEK.DOC", "Welcome\r\n");
  std::string page;
  m.after(50).key(30, 'a').after(300).type("4").after(100).call([&](platform::HeadlessMachine& h) {
    page = h.row(2);
  });
  m.type("\x1b").after(300).key(1, 27).after(100).key(1, 27);
  ASSERT_FALSE(runProgram({}));
  EXPECT_NE(page.find("Welcome"), std::string::npos);
}

}  // namespace
}  // namespace installer
