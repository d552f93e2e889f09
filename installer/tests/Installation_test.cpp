/*
 * Drives the installation dialogue with scripted keys on a headless machine, then checks what it
 * left: files in the host directories that stand for drives, screen rows, bells, the current drive
 * and in.installedDrive. Keys are queued before ran(), because the whole dialogue runs inside that
 * call; ran() is also true after a reported error, as long as the dialogue went back to the main
 * menu. A string such as CYNYY answers drive, colour, tracking, boot file and "Is this OK" in that
 * order, and one more key answers the closing prompt. What shows only in mid-run is caught by a
 * call() queued between keys. The last test needs no machine and checks the directory text alone.
 */
#include <sys/stat.h>

#include <clocale>

#include "installer/FileCopy.h"
#include "installer/Installation.h"
#include "installer/MenuBat.h"
#include "installer/tests/InstallerFixture.h"

namespace installer {
namespace {

using platform::scan::up;

// Two lines that only start the menu, one in lower case and one with a path, and one that merely
// mentions MENU. The first two must give way to a single new line at the end, while the ECHO line
// must stay.
constexpr const char* autoexecWithOldLines = "PROMPT $P$G\r\nmenu\r\nC:\\MENU\r\nECHO MENU\r\n";

class Installation : public InstallationRun {};

TEST_F(Installation, InstallFromAToC) {
  put('C', "AUTOEXEC.BAT", autoexecWithOldLines);
  // Drive C, colour, no tracking, boot file, OK; stay on A.
  m.type("CYNYY").type("N");
  ASSERT_TRUE(ran());

  for (const PackageFile& f : packageFiles)
    EXPECT_EQ(get('C', std::string("MENUDIR/") + f.name), contentOf(f.name)) << f.name;
  // No tracking gives /T. The program path and its argument both carry the full install directory,
  // so the batch file works from any current directory.
  EXPECT_EQ(get('C', "MENU.BAT"),
            "ECHO OFF\r\nC:\\MENUDIR\\ZARVEK C:\\MENUDIR\\ /T\r\nC:\\MENUDIR\\MTMP\r\n");
  EXPECT_EQ(get('C', "AUTOEXEC.BAT"), "PROMPT $P$G\r\nECHO MENU\r\nC:\\MENU\r\n");
  // Drives count from A as 0, so 2 is C.
  EXPECT_EQ(in.installedDrive, 2);
  // Programs are copied as programs.
  struct stat st{};
  // Host permission bits are checked because comparing contents alone would not notice a lost
  // execute bit.
  ASSERT_EQ(stat(host('C', "MENUDIR/ZARVEK.EXE").c_str(), &st), 0);
  EXPECT_NE(st.st_mode & S_IXUSR, 0u);

  expectAt(5, 3, "Install program files to drive: C:\\MENUDIR\\");
  expectAt(15, 3, "Copying file: INSTALL.EXE  to  C:\\MENUDIR\\INSTALL.EXE");
  expectAt(19, 3, "Copying file: PACKING.LST  to  C:\\MENUDIR\\PACKING.LST");
  expectAt(20, 3, "Copying file: ZARVEK.TIP  to  C:\\MENUDIR\\ZARVEK.TIP");
  EXPECT_NE(m.row(22).find("Installation Complete...Continue from the installed drive (Y/N)"),
            std::string::npos);
  EXPECT_EQ(m.attrAt(22, 41), 0x4F);  // white on the prompt background
  EXPECT_EQ(m.dos().currentDrive(), 'A');
  EXPECT_TRUE(m.scriptDone());
  EXPECT_EQ(m.bells(), 0);  // nothing went wrong, so no critical error either
}

TEST_F(Installation, ContinueFromTheInstalledDriveThenConfigureInPlace) {
  // Here the closing Y makes the installed drive and its MENUDIR current, which is what turns the
  // second run below into configuring instead of installing.
  m.type("CYYNY").type("Y");
  ASSERT_TRUE(ran());
  EXPECT_EQ(m.dos().currentDrive(), 'C');
  EXPECT_EQ(m.dos().currentDirectory('C'), "\\MENUDIR");

  // The copy in place is changed by hand; configuring must not copy over it.
  put('C', "MENUDIR/ZARVEK.DOC", "edited");
  // With the source gone from A as well, an attempt to copy the package again could not pass
  // unnoticed.
  std::filesystem::remove(host('A', "ZARVEK.DOC"));
  // C is now the current drive, so choosing it means configure in place. Colour is answered N this
  // time, which gives /M, and Enter (scan code 28, character 13) leaves the final prompt.
  m.type("CNYNY").key(28, 13);
  ASSERT_TRUE(ran());
  expectAt(5, 3, "Configure VANDRELLOCK on drive: C:");
  EXPECT_EQ(get('C', "MENUDIR/ZARVEK.DOC"), "edited");
  EXPECT_EQ(get('C', "MENU.BAT"),
            "ECHO OFF\r\nC:\\MENUDIR\\ZARVEK C:\\MENUDIR\\ /M\r\nC:\\MENUDIR\\MTMP\r\n");
  EXPECT_NE(m.row(22).find("Configuration Complete...Press [Enter] for menu"), std::string::npos);
  // Row 15 is where the first "Copying file" line stands during an install; blank here means no
  // copying was shown.
  EXPECT_EQ(m.textAt(15, 3, 20), std::string(20, ' '));
}

// The first letter answers colour and the second tracking. N to colour adds /M and N to tracking
// adds /T, with /T written first when both apply; YY leaves just the blank after the directory.
TEST_F(Installation, LineTwoForTheFourAnswers) {
  struct Case {
    const char* answers;
    const char* line2;
  };
  const Case cases[] = {
      {"YY", "C:\\MENUDIR\\ZARVEK C:\\MENUDIR\\ "},
      {"YN", "C:\\MENUDIR\\ZARVEK C:\\MENUDIR\\ /T"},
      {"NY", "C:\\MENUDIR\\ZARVEK C:\\MENUDIR\\ /M"},
      {"NN", "C:\\MENUDIR\\ZARVEK C:\\MENUDIR\\ /T/M"},
  };
  // put() also creates MENUDIR on the host, so there is a directory for changeDirectory to enter.
  // With C current, each round below configures and does not copy.
  put('C', "MENUDIR/ZARVEK.EXE", "x");
  EXPECT_TRUE(m.dos().setCurrentDrive('C'));
  EXPECT_TRUE(m.dos().changeDirectory("C:\\MENUDIR"));
  for (const Case& c : cases) {
    m.type("C").type(c.answers).type("NY").key(28, 13);
    ASSERT_TRUE(ran());
    const auto bat = get('C', "MENU.BAT");
    // Must stop the test here, since the next line dereferences the optional.
    ASSERT_TRUE(bat);
    EXPECT_EQ(*bat, std::string("ECHO OFF\r\n") + c.line2 + "\r\nC:\\MENUDIR\\MTMP\r\n") << c.answers;
  }
}

TEST_F(Installation, ConfigureAtTheRootOfADrive) {
  m.addDrive('D');
  EXPECT_TRUE(m.dos().setCurrentDrive('D'));
  m.type("DYYNY").key(28, 13);
  ASSERT_TRUE(ran());
  EXPECT_EQ(get('D', "MENU.BAT"), "ECHO OFF\r\nD:\\ZARVEK D:\\ \r\nD:\\MTMP\r\n");
  EXPECT_EQ(in.installedDrive, std::nullopt);  // no boot file change: nothing to leave current

  // With the boot file the configured drive is left current at the end.
  m.type("DYYYY").key(28, 13);
  ASSERT_TRUE(ran());
  // The boot file is on C although D was configured: C holds COMMAND.COM from the fixture. No
  // AUTOEXEC.BAT was there before, so it is created with the one line.
  EXPECT_EQ(get('C', "AUTOEXEC.BAT"), "D:\\MENU\r\n");
  EXPECT_EQ(in.installedDrive, 3);
}

TEST_F(Installation, CopyToBGoesToTheRootAndWritesNoMenuBat) {
  m.addDrive('B');
  // A value left from an earlier install, set so that the nullopt checked below proves the copy
  // run cleared it.
  in.installedDrive = 2;
  // Copying to B takes only the drive and the OK; colour, tracking and boot file are not asked.
  m.type("BY").key(28, 13);
  ASSERT_TRUE(ran());
  expectAt(5, 3, "Copy program files to drive: B:\\");
  for (const PackageFile& f : packageFiles) EXPECT_EQ(get('B', f.name), contentOf(f.name)) << f.name;
  EXPECT_FALSE(hostExists('B', "MENU.BAT"));
  EXPECT_FALSE(hostExists('B', "MENUDIR"));
  EXPECT_EQ(in.installedDrive, std::nullopt);
  expectAt(15, 3, "Copying file: INSTALL.EXE  to  B:\\INSTALL.EXE");
  EXPECT_NE(m.row(22).find("Copy Complete...Press [Enter] for menu"), std::string::npos);
  // No question was asked.
  EXPECT_EQ(m.textAt(7, 3, 10), std::string(10, ' '));
}

// Files are copied in the order of packageFiles and the first failure ends the run. The five
// before USAGE.EXE stay on the disk, but nothing after it is copied, MENU.BAT is not written and
// no installed drive is recorded.
TEST_F(Installation, MissingUsageExeStopsAfterFiveFiles) {
  std::filesystem::remove(host('A', "USAGE.EXE"));
  m.type("CYYNY").key(28, 13);
  ASSERT_TRUE(ran());
  for (int i = 0; i < 5; ++i)
    EXPECT_TRUE(hostExists('C', std::string("MENUDIR/") + packageFiles[i].name)) << i;
  EXPECT_FALSE(hostExists('C', "MENUDIR/USAGE.EXE"));
  EXPECT_FALSE(hostExists('C', "MENUDIR/ZARVEK.TIP"));
  EXPECT_FALSE(hostExists('C', "MENU.BAT"));
  EXPECT_NE(m.row(23).find("Error...File Not Found"), std::string::npos);
  EXPECT_NE(m.row(25).find("Press [Enter] to abort Installation"), std::string::npos);
  EXPECT_EQ(in.installedDrive, std::nullopt);
  EXPECT_GE(m.bells(), 1);
}

TEST_F(Installation, WithoutDriveCTheBootDriveIsAskedAtOnce) {
  m.removeDrive('C');
  m.addDrive('D');
  put('D', "COMMAND.COM", "boot");
  put('D', "AUTOEXEC.BAT", "PATH D:\\\r\n");
  std::string row11, row13;
  uint8_t alertAttr = 0;
  // Y to the boot file brings up the boot drive question before "Is this OK". Enter takes the
  // default C, which was removed, so the call sees the alert while the question still stands. The
  // next keys give D, then the OK, then N to stay.
  m.type("DYYY").key(28, 13).call([&](platform::HeadlessMachine& h) {
    row11 = h.row(11);
    row13 = h.row(13);
    alertAttr = h.attrAt(13, 31);
  });
  m.type("D").type("Y").type("N");
  ASSERT_TRUE(ran());
  EXPECT_NE(row11.find("What letter is your BOOT drive (AUTOEXEC.BAT file)? (`C' is default): C"),
            std::string::npos);
  EXPECT_NE(row13.find("DRIVE DOES NOT EXIST"), std::string::npos);
  EXPECT_EQ(alertAttr, 0x8F);  // white on background 8: blinking
  EXPECT_EQ(get('D', "AUTOEXEC.BAT"), "PATH D:\\\r\nD:\\MENU\r\n");
  EXPECT_EQ(get('D', "MENU.BAT"),
            "ECHO OFF\r\nD:\\MENUDIR\\ZARVEK D:\\MENUDIR\\ \r\nD:\\MENUDIR\\MTMP\r\n");
}

// Drive C exists but has lost its COMMAND.COM, so Enter on the default is refused. A lower case e
// is taken as drive E. The boot file is then written on E, yet its line names C, where the menu
// was installed.
TEST_F(Installation, BootDriveMustHoldCommandCom) {
  std::filesystem::remove(host('C', "COMMAND.COM"));
  m.addDrive('E');
  put('E', "COMMAND.COM", "boot");
  std::string row13;
  m.type("CYYY").key(28, 13).call([&](platform::HeadlessMachine& h) { row13 = h.row(13); });
  m.type("e").type("Y").type("N");
  ASSERT_TRUE(ran());
  EXPECT_NE(row13.find("MUST BE BOOTABLE DRIVE WITH COMMAND.COM"), std::string::npos);
  EXPECT_EQ(get('E', "AUTOEXEC.BAT"), "C:\\MENU\r\n");
  EXPECT_FALSE(hostExists('C', "AUTOEXEC.BAT"));
}

TEST_F(Installation, BackFromTheBootDriveQuestionAsksAboutTrackingAgain) {
  std::filesystem::remove(host('C', "COMMAND.COM"));
  // Up goes back; this time no tracking and no boot file.
  m.type("CYYY").key(up, 0).type("NN").type("Y").type("N");
  ASSERT_TRUE(ran());
  EXPECT_EQ(get('C', "MENU.BAT"),
            "ECHO OFF\r\nC:\\MENUDIR\\ZARVEK C:\\MENUDIR\\ /T\r\nC:\\MENUDIR\\MTMP\r\n");
  EXPECT_FALSE(hostExists('C', "AUTOEXEC.BAT"));
  EXPECT_EQ(m.row(11).find("BOOT"), std::string::npos);
}

TEST_F(Installation, EscAtTheBootDriveQuestionEndsTheProgram) {
  std::filesystem::remove(host('C', "COMMAND.COM"));
  m.type("CYYY\x1b");
  // Starts with the other value, so the check below can pass only if runInstallation itself
  // returned programAbandoned.
  InstallationEnd end = InstallationEnd::toMainMenu;
  // The library ends no program: it tells, and the main ends it.
  EXPECT_FALSE(run([&] { end = runInstallation(in); }));
  EXPECT_EQ(end, InstallationEnd::programAbandoned);
  // The boot drive is asked before any copying, so leaving here has not even created the
  // directory.
  EXPECT_FALSE(hostExists('C', "MENUDIR"));
}

// Esc and Enter at the drive question each go straight back to the main menu, which is why both
// get a run of their own.
TEST_F(Installation, EscAndEnterAndUnknownDrivesAtTheFirstQuestion) {
  m.type("\x1b");
  ASSERT_TRUE(ran());
  m.type("\r");
  ASSERT_TRUE(ran());
  // Q does not exist: a beep and the question again; N at "Is this OK" writes nothing.
  const int bells = m.bells();
  // The digit 1 is passed over without a sound, Q beeps because it is a letter without a drive,
  // and C is accepted: one bell in all. YYN answers colour, tracking and boot file.
  m.type("1QC").type("YYN").type("N");
  ASSERT_TRUE(ran());
  EXPECT_EQ(m.bells(), bells + 1);
  EXPECT_FALSE(hostExists('C', "MENUDIR"));
  EXPECT_FALSE(hostExists('C', "MENU.BAT"));
  EXPECT_TRUE(m.scriptDone());
}

// Only the letters of ASCII are drive letters, whatever letters the locale
// has: a key of a byte past them is passed over as any key that is no letter.
TEST_F(Installation, AKeyPastAsciiIsNoDriveLetter) {
  std::setlocale(LC_CTYPE, "C.UTF-8");
  const int bells = m.bells();
  // The literal is split before C because a hex escape takes in every hex digit that follows, and
  // C is one: \xC9C would be read as a single escape.
  m.type("1\xE9\x84\xC9"
         "C")
      .type("YYN")
      .type("N");
  ASSERT_TRUE(ran());
  // The locale belongs to the whole process, so it is set back for the tests that run after this
  // one.
  std::setlocale(LC_CTYPE, "C");
  EXPECT_EQ(m.bells(), bells);
  EXPECT_FALSE(hostExists('C', "MENUDIR"));
  EXPECT_TRUE(m.scriptDone());
}

TEST_F(Installation, TooManyBootLinesLeaveAutoexecAloneAndSaySo) {
  std::string old;
  // 64 lines, none of which starts the menu, so nothing could be dropped to make room for the new
  // line.
  for (int i = 0; i < 64; ++i) old += "REM line " + std::to_string(i) + "\r\n";
  put('C', "AUTOEXEC.BAT", old);
  // The closing N is still asked for: a boot file that could not be changed does not abort the
  // installation.
  m.type("CYYYY").type("N");
  ASSERT_TRUE(ran());
  EXPECT_EQ(get('C', "AUTOEXEC.BAT"), old);
  EXPECT_TRUE(hostExists('C', "MENU.BAT"));
  EXPECT_NE(m.row(23).find("C:\\AUTOEXEC.BAT not changed...add the line C:\\MENU by hand"),
            std::string::npos);
  EXPECT_EQ(in.installedDrive, 2);  // the files and MENU.BAT are in place
}

TEST_F(Installation, BinaryAndLongBootLinesAreKept) {
  // The second line starts with a zero byte, so its length of 5 is given; without it the string
  // would end up empty. The lower case c:\menu is an old menu line and is replaced.
  std::string old = std::string(400, 'L') + "\r\n" + std::string("\x00\x01\xfe\r\n", 5) + "c:\\menu\r\n";
  put('C', "AUTOEXEC.BAT", old);
  m.type("CYYYY").type("N");
  ASSERT_TRUE(ran());
  EXPECT_EQ(get('C', "AUTOEXEC.BAT"),
            std::string(400, 'L') + "\r\n" + std::string("\x00\x01\xfe\r\n", 5) + "C:\\MENU\r\n");
}

TEST_F(Installation, AutoexecThatCannotBeReadIsLeftAlone) {
  // A directory where the file should be: there, but not readable as a file.
  std::filesystem::create_directories(host('C', "AUTOEXEC.BAT"));
  m.type("CYYYY").type("N");
  ASSERT_TRUE(ran());
  EXPECT_TRUE(std::filesystem::is_directory(host('C', "AUTOEXEC.BAT")));
  EXPECT_NE(m.row(23).find("not changed"), std::string::npos);
}

TEST_F(Installation, MenuBatThatCannotBeWrittenIsNoSuccess) {
  // A directory of that name makes writing the file fail.
  std::filesystem::create_directories(host('C', "MENU.BAT"));
  put('C', "AUTOEXEC.BAT", "PATH C:\\\r\n");
  m.type("CYYYY").key(28, 13);
  ASSERT_TRUE(ran());
  EXPECT_NE(m.row(23).find("Error Writing C:\\MENU.BAT"), std::string::npos);
  EXPECT_NE(m.row(25).find("Press [Enter] to abort Installation"), std::string::npos);
  EXPECT_EQ(m.row(22).find("Complete"), std::string::npos);
  // Y was given to the boot file, yet it is unchanged: without a MENU.BAT its new line would start
  // nothing.
  EXPECT_EQ(get('C', "AUTOEXEC.BAT"), "PATH C:\\\r\n");
  EXPECT_EQ(in.installedDrive, std::nullopt);
}

TEST_F(Installation, FailedCopiesKeepTheFilesThatWereThere) {
  put('C', "MENUDIR/ZARVEK.PRO", "the old sheet");
  // A source whose every read fails.
  std::filesystem::remove(host('A', "ZARVEK.PRO"));
  // On Linux this opens like a file, but reading from its start fails because address 0 is not
  // mapped. The fixture's own file had to be removed first, as create_symlink does not replace
  // one.
  std::filesystem::create_symlink("/proc/self/mem", host('A', "ZARVEK.PRO"));
  m.type("CYYNY").key(28, 13);
  ASSERT_TRUE(ran());
  EXPECT_NE(m.row(23).find("Error Reading File"), std::string::npos);
  EXPECT_EQ(get('C', "MENUDIR/ZARVEK.PRO"), "the old sheet");
  EXPECT_FALSE(hostExists('C', "MENU.BAT"));
  // No temporary file is left behind.
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(host('C', "MENUDIR"))) {
    (void)e;
    ++files;
  }
  // Three files copied before ZARVEK.PRO plus the old ZARVEK.PRO itself; a leftover temporary file
  // would make five.
  EXPECT_EQ(files, 4);
}

TEST_F(Installation, ReadOnlyTargetFileIsNotReplaced) {
  put('C', "MENUDIR/INSTALL.EXE", "old");
  std::filesystem::permissions(host('C', "MENUDIR/INSTALL.EXE"), std::filesystem::perms::owner_read);
  m.type("CYYNY").key(28, 13);
  ASSERT_TRUE(ran());
  EXPECT_NE(m.row(23).find("Error Creating File"), std::string::npos);
  EXPECT_EQ(get('C', "MENUDIR/INSTALL.EXE"), "old");
}

// MENUDIR cannot be created or entered when a file has that name. It is reported like a file that
// cannot be created, and the file in the way survives.
TEST_F(Installation, InstallDirectoryThatIsAFile) {
  put('C', "MENUDIR", "not a directory");
  m.type("CYYNY").key(28, 13);
  ASSERT_TRUE(ran());
  EXPECT_NE(m.row(23).find("Error Creating File"), std::string::npos);
  EXPECT_EQ(get('C', "MENUDIR"), "not a directory");
}

// A boot file too large to be read whole is never rewritten from its head:
// that would cut off everything past the read limit.
TEST_F(Installation, AnAutoexecTooLargeToReadWholeIsLeftAlone) {
  // Only three lines, so it is the size of over 3 MB and not the line count that stops the change.
  // The PATH line after the long one is what a partial read would lose.
  std::string old = "PROMPT $P$G\r\nREM " + std::string(3 << 20, 'x') + "\r\nPATH C:\\DOS\r\n";
  put('C', "AUTOEXEC.BAT", old);
  m.type("CYYYY").type("N");
  ASSERT_TRUE(ran());
  EXPECT_EQ(get('C', "AUTOEXEC.BAT"), old);
  EXPECT_NE(m.row(23).find("C:\\AUTOEXEC.BAT not changed...add the line C:\\MENU by hand"),
            std::string::npos);
  EXPECT_TRUE(hostExists('C', "MENU.BAT"));
}

TEST(InstallationDirectory, ConfiguringUsesTheCurrentDirectoryWithOneBackslashEachSide) {
  struct {
    const char* current;
    const char* want;
  } cases[] = {
      {"\\", "D:\\"},           {"", "D:\\"},
      {"\\TOOLS", "D:\\TOOLS\\"}, {"\\TOOLS\\", "D:\\TOOLS\\"},
      {"\\A\\MENUS", "D:\\A\\MENUS\\"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(installationDirectory(InstallMode::configure, 'd', c.current), c.want) << c.current;
  EXPECT_EQ(installationDirectory(InstallMode::install, 'e', "\\X"), "E:\\MENUDIR\\");
  EXPECT_EQ(installationDirectory(InstallMode::copy, 'b', "\\X"), "B:\\");
}

}  // namespace
}  // namespace installer
