/*
 * Feeds tables to the functions that split a start path, read the options and choose a text mode,
 * then runs the start, the error handlers and the waiting panel on a simulated machine. The tests
 * that need a key or a picture of the screen queue them first, because the call that follows runs
 * until that input lets it end. Snapshots hold what was on the screen during the run; status,
 * mode, cursor and screen rows are compared afterwards.
 */
#include "shell/Startup.h"

#include "ShellFixture.h"
#include "screen/Draw.h"

namespace shelltest {
namespace {

TEST(StartPath, SplitsAsDosSplitsAPath) {
  struct Case {
    const char* path;
    char drive;
    const char* directory;
    const char* menu;
  } cases[] = {
      {"C:\\MENUDIR\\", 'C', "\\MENUDIR\\", "MAIN"},
      {"D:", 'D', "\\MENUDIR\\", "MAIN"},
      {"C:\\MENUDIR\\OFFICE.MNU", 'C', "\\MENUDIR\\", "OFFICE"},
      {"c:menus\\", 'C', "menus\\", "MAIN"},
      {"e:\\a\\b\\Sales", 'E', "\\a\\b\\", "Sales"},
      {"1:\\X\\", 'C', "\\X\\", "MAIN"},          // no letter: drive C
      {"OFFICE", 'C', "\\MENUDIR\\", "OFFICE"},   // a name alone
      {"C:\\M\\VERYLONGNAME.MNU", 'C', "\\M\\", "VERYLONG"},
      {"", 'C', "\\MENUDIR\\", "MAIN"},
  };
  for (const auto& c : cases) {
    shell::ShellSettings st;
    // No row expects Z, so a path that left the drive unset would fail.
    st.dataDrive = 'Z';
    shell::splitStartPath(c.path, st);
    EXPECT_EQ(st.dataDrive, c.drive) << c.path;
    EXPECT_EQ(st.dataDirectory, c.directory) << c.path;
    EXPECT_EQ(st.startMenu, c.menu) << c.path;
  }
}

// The empty string shows the defaults: direct video, 3 minutes, usage tracking and colour. /A
// reads two characters at most, and a sign or blank uses one of them: "/A123" gives 12, "/A-5"
// gives -5, and "/A5X" stops at the X.
TEST(Options, AreFoundAnywhereInAnyCase) {
  struct Case {
    const char* options;
    bool directVideo;
    int logoff;
    bool usage;
    bool colour;
  } cases[] = {
      {"", true, 3, true, true},
      {"/a10/t", true, 10, false, true},
      {"/A5X", true, 5, true, true},
      {"/T/A", true, 0, false, true},  // nothing after /A: 0
      {"/GM", true, 3, true, true},    // "/M" is not in "/GM"
      {"/n/m", false, 3, true, false},
      {"/A-5", true, -5, true, true},
      {"/A 7", true, 7, true, true},
      {"/A123", true, 12, true, true},  // two characters at most
      {"xx/Txx", true, 3, false, true},
  };
  for (const auto& c : cases) {
    shell::ShellSettings st;
    shell::readOptions(c.options, st);
    EXPECT_EQ(st.directVideo, c.directVideo) << c.options;
    EXPECT_EQ(st.logoffMinutes, c.logoff) << c.options;
    EXPECT_EQ(st.usageTracking, c.usage) << c.options;
    EXPECT_EQ(st.colourDisplay, c.colour) << c.options;
  }
  // The G and the M must stand together behind one slash, in either case.
  EXPECT_TRUE(shell::wantsMouse("/t/gm"));
  EXPECT_FALSE(shell::wantsMouse("/G/M"));
}

// Modes 0 and 1, with forty columns, move to 2 and 3 with eighty; the other modes stay as they
// are.
TEST(TextMode, FollowsTheModeFound) {
  EXPECT_EQ(shell::chosenTextMode(7), 7);
  EXPECT_EQ(shell::chosenTextMode(0), 2);
  EXPECT_EQ(shell::chosenTextMode(2), 2);
  EXPECT_EQ(shell::chosenTextMode(1), 3);
  EXPECT_EQ(shell::chosenTextMode(3), 3);
  EXPECT_FALSE(shell::isColourMode(7));
  EXPECT_FALSE(shell::isColourMode(2));
}

using Startup = ShellTest;

TEST_F(Startup, WithoutAStartPathAsksForMenuAndEndsWithStatusOne) {
  Snap shown;
  // The picture must come before Enter, since row 12 is blank again once runShell returns.
  hm.after(200).call(take(shown)).after(100).key(scan::enter, 13);
  auto stop = runShell({});
  EXPECT_FALSE(stop.has_value());
  EXPECT_EQ(status, 1);
  ASSERT_TRUE(shown.taken);
  const std::string msg = "PLEASE TYPE [MENU] OR TRY REINSTALLING BY TYPING [INSTALL]";
  // The message has 58 characters, half of that is 29, so it starts in column 11.
  int column = 40 - static_cast<int>(msg.size()) / 2;
  EXPECT_EQ(shown.textAt(12, column, static_cast<int>(msg.size())), msg);
  EXPECT_EQ(shown.attr(12, column), attrOf(colours().alert));
  EXPECT_EQ(hm.row(12), std::string(80, ' '));
  EXPECT_EQ(hm.attrAt(12, column), 0x07);  // cleared to black
}

TEST_F(Startup, WithoutTheInstallerSaysSoAndEndsWithStatusOne) {
  std::filesystem::remove(hostFile("INSTALL.EXE"));
  Snap shown;
  hm.after(200).call(take(shown)).after(100).key(scan::enter, 13);
  auto stop = runShell();
  EXPECT_EQ(status, 1);
  const std::string msg = "INSTALL.EXE FILE MISSING...PLEASE REINSTALL";
  // An odd length rounds down: 43 characters give 21, so column 19.
  int column = 40 - static_cast<int>(msg.size()) / 2;
  EXPECT_EQ(shown.textAt(12, column, static_cast<int>(msg.size())), msg);
  EXPECT_EQ(shown.attr(12, column), attrOf(colours().alert));
  EXPECT_EQ(shown.attr(1, 1), screen::attributeOf(7, 1));  // cleared to screenBackground
  EXPECT_FALSE(hostExists("MENU.DAT"));                   // nothing else happened
}

TEST_F(Startup, ColourModeOneIsWorkedInModeThreeAndGivenBack) {
  // Mode and cursor shape are set before the start, as these are the values the shell must find
  // and give back.
  hm.screen().setMode(1);
  hm.screen().setCursorShape(4, 9);
  // -1 is no mode, so a callback that never ran would fail the check for 3.
  int modeDuring = -1;
  hm.after(500).call([&](HeadlessMachine& m) { modeDuring = m.screen().mode(); })
      .key(scan::f8, 0);  // first use: the key operator leaves for DOS
  auto stop = runShell();
  EXPECT_FALSE(stop.has_value());
  EXPECT_EQ(status, 0);
  EXPECT_EQ(modeDuring, 3);
  EXPECT_EQ(hm.screen().mode(), 1);
  EXPECT_EQ(hm.screen().cursorStart(), 4);
  EXPECT_EQ(hm.screen().cursorEnd(), 9);
  EXPECT_EQ(hm.screen().cursorRow(), 0);
  EXPECT_EQ(hm.screen().cursorColumn(), 0);
  EXPECT_EQ(hm.row(1), std::string(80, ' '));
  EXPECT_TRUE(s.settings.colourDisplay);
}

// Mode 7 alone, or colour mode 3 with /M, must both lead to the monochrome colours. Each pass
// builds its own machine, toolkit and shell, so nothing carries over from the pass before.
TEST_F(Startup, MonochromeModeAndSlashMUseTheMonochromeColours) {
  for (auto [mode, slashM] : {std::pair{7, ""}, std::pair{3, "/M"}}) {
    const char* options = slashM;  // a lambda cannot capture a structured binding everywhere
    HeadlessMachine m;
    // The start ends with status one when INSTALL.EXE is absent, so this new machine needs the
    // file before a menu can appear. One byte of content is enough.
    std::filesystem::create_directories(m.hostPathOfDrive('C') + "/MENUDIR");
    std::ofstream(m.hostPathOfDrive('C') + "/MENUDIR/INSTALL.EXE") << "x";
    m.screen().setMode(mode);
    screen::Toolkit t{m.machine()};
    shell::Shell sh{t};
    Snap menu;
    m.after(500).call(take(menu)).key(scan::f8, 0);
    m.run([&] { shell::startShell(sh, {"C:\\MENUDIR\\", options}, shell::SessionScreens{}); });
    EXPECT_FALSE(sh.settings.colourDisplay) << mode;
    EXPECT_EQ(menu.attr(24, 1), screen::attributeOf(0, 7)) << mode;  // helpLine in monochrome
    EXPECT_EQ(menu.attr(2, 2), screen::attributeOf(7, 0)) << mode;   // the frame's inside
    EXPECT_EQ(m.screen().mode(), mode);
  }
}

TEST_F(Startup, DiskErrorShowsItsLineOnRowTwentyFiveAndGoesOn) {
  shell::installErrorHandlers(s);
  // No key is queued: the handler writes its line and returns without waiting.
  hm.machine().criticalErrors.raise({platform::CriticalError::Kind::disk, 'D', true, "gone"});
  const std::string msg = "DISK ERROR ON DRIVE D (PLEASE REBOOT)";
  EXPECT_EQ(text(25, 2, static_cast<int>(msg.size())), msg);
  EXPECT_EQ(attr(25, 2), attrOf(colours().alert));
  // A real failing call: a file on a drive that does not exist.
  hm.removeDrive('A');
  // The caller gets a file that is not open, besides the line on the screen, and the line now
  // names drive A instead of D.
  EXPECT_FALSE(s.dos().create("A:\\X.DAT").isOpen());
  EXPECT_EQ(text(25, 2, static_cast<int>(msg.size())), "DISK ERROR ON DRIVE A (PLEASE REBOOT)");
}

TEST_F(Startup, PrinterErrorAsksInAMessageBox) {
  shell::installErrorHandlers(s);
  hm.setPrinterReady(false);
  Snap box;
  // The write waits in the message box, so Enter has to be queued before it starts.
  hm.after(100).call(take(box)).key(scan::enter, 13);
  bool written = true;
  hm.run([&] { written = hm.machine().printer.write("text"); });
  EXPECT_FALSE(written);
  const std::string msg = "PRINTER ERROR..PLEASE TURN ON PRINTER AND PRESS ENTER.";
  // Half of 54 characters is 27, which puts the text in column 12.
  int h = static_cast<int>(msg.size()) / 2;
  EXPECT_EQ(box.textAt(12, 39 - h, static_cast<int>(msg.size())), msg);
  EXPECT_EQ(box.attr(12, 39 - h), attrOf(colours().messageBox));
  EXPECT_EQ(hm.row(12), std::string(80, ' '));  // the box is gone again
}

TEST_F(Startup, PleaseWaitIsAShadowedPanelInTheMiddle) {
  shell::showPleaseWait(s);
  // The frame is 15 wide and covers columns 33 to 47, so the shadow at its right begins in column
  // 48. Row 14 lies just below the panel, and its shadow is checked at column 35.
  EXPECT_EQ(text(11, 33, 15), "┌─────────────┐");
  EXPECT_EQ(text(12, 35, 11), "PLEASE WAIT");
  EXPECT_EQ(attr(12, 35), attrOf(colours().alert));
  EXPECT_EQ(attr(12, 34), attrOf(colours().helpLine));
  EXPECT_EQ(hm.charAt(14, 35), 176);  // the shadow below, two columns to the right
  EXPECT_EQ(hm.charAt(12, 48), 176);
}

}  // namespace
}  // namespace shelltest
