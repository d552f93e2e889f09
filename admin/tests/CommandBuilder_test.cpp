/*
 * Checks the screen on which a user walks through drives and directories and picks a program for a
 * command line. The pure formatting functions are tested on values alone, and the list reader on
 * real files in a temporary host folder that serves as drive C. The screen tests queue keys and
 * snapshots on the headless machine first and then call the builder, which consumes that script in
 * order until it returns. Strings captured by a snapshot are therefore filled only during that
 * call and are checked after it.
 */
#include "admin/CommandBuilder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "platform/Headless.h"
#include "screen/Draw.h"

namespace admin {
namespace {

namespace fs = std::filesystem;
namespace scan = platform::scan;
namespace attr = platform::attr;

// Digits fill the mask from its right end, and a comma appears only when a digit stands to its
// left. Digits that find no place are dropped: 12345 in a mask with four places loses its leading
// 1.
TEST(SizeMask, FormatsDigitsFromTheRight) {
  struct {
    uint64_t n;
    const char* mask;
    const char* want;
  } cases[] = {
      {1234567, "###,###,###", "1,234,567"}, {999, "###,###,###", "999"},
      {1000, "###,###,###", "1,000"},        {0, "###,###,###", "0"},
      {15360, "###,###,###", "15,360"},      {12345, "##.##", "23.45"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatWithMask(c.n, c.mask), c.want) << c.n;
}

// The form changes as the number grows. 99,999,999 is exactly ten characters; one more digit drops
// the commas. Past ten digits the number is divided by 1024, rounding down, until it fits with its
// unit letter: 12345678901 / 1024 gives 12056327K.
TEST(SizeMask, TheSizeFieldNeverOutgrowsItsTenColumns) {
  struct {
    uint64_t n;
    const char* want;
  } cases[] = {
      {15360, "15,360"},
      {99999999, "99,999,999"},
      {100000000, "100000000"},
      {999999999, "999999999"},
      {1000000000, "1000000000"},
      {4294967295ULL, "4294967295"},
      {9999999999ULL, "9999999999"},
      {12345678901ULL, "12056327K"},
      {18446744073709551615ULL, "16777215T"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sizeField(c.n), c.want) << c.n;
    EXPECT_LE(sizeField(c.n).size(), 10u) << c.n;
  }
}

// Builds a search result with the date and time packed as DOS does. The year counts from 1980 and
// the seconds are halved, so 1993-06-15 becomes 13 * 512 + 6 * 32 + 15 = 6863 and an odd second is
// lost.
platform::FindData entry(std::string name, uint8_t attributes, uint64_t size, int year, int month,
                         int day, int hour, int minute, int second) {
  platform::FindData e;
  e.name = std::move(name);
  e.attributes = attributes;
  // The 32-bit size is capped instead of wrapping round, while fullSize keeps the true value. A
  // file of 4500000000 bytes can be shown correctly only from the latter.
  e.size = static_cast<uint32_t>(std::min<uint64_t>(size, 0xFFFFFFFF));
  e.fullSize = size;
  e.dosDate = static_cast<uint16_t>((year - 1980) << 9 | month << 5 | day);
  e.dosTime = static_cast<uint16_t>(hour << 11 | minute << 5 | second / 2);
  return e;
}

// The first character, D or F, is a sort key. After it come 9 characters of name, 3 of extension
// and 10 of size, so the size ends at index 22 whatever the entry. A ten-digit size touches the
// extension without pushing the date along.
TEST(ListLine, FormatsEachFieldInItsColumn) {
  struct {
    platform::FindData e;
    const char* want;
  } cases[] = {
      {entry("EDIT.COM", attr::archive, 15360, 1993, 6, 15, 9, 30, 0),
       "FEDIT     COM    15,360  06-15-93  09:30:00  [    A]"},
      {entry("UTIL", attr::directory, 0, 1991, 12, 1, 23, 59, 58),
       "DUTIL             <DIR>  12-01-91  23:59:58  [   D ]"},
      {entry("..", attr::directory, 0, 1991, 12, 1, 0, 0, 0),
       "D..               <DIR>  12-01-91  00:00:00  [   D ]"},
      {entry("GO.BAT", attr::readOnly | attr::hidden | attr::system | attr::archive, 0, 1980, 1,
             1, 0, 0, 1),
       "FGO       BAT         0  01-01-80  00:00:00  [WHS A]"},
      {entry("NANO", 0, 1234567, 1999, 12, 31, 12, 0, 0),
       "FNANO         1,234,567  12-31-99  12:00:00  [     ]"},
      // A year after 1999 is 80 plus the year field: one character wider.
      {entry("NEW.EXE", 0, 1, 2005, 1, 1, 8, 0, 0),
       "FNEW      EXE         1  01-01-105  08:00:00  [     ]"},
      {entry("HUGE.EXE", 0, 4500000000ULL, 1995, 5, 5, 5, 5, 4),
       "FHUGE     EXE4500000000  05-05-95  05:05:04  [     ]"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatListLine(c.e), c.want) << c.e.name;
}

// The path has 47 characters, so its last 36 are kept behind three dots, 39 in all. The short path
// comes back unchanged.
TEST(ShownDirectory, LongPathsKeepTheirEnd) {
  EXPECT_EQ(shownDirectory("C:\\UTIL"), "C:\\UTIL");
  std::string p = "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE";
  std::string shown = shownDirectory(p);
  EXPECT_EQ(shown.size(), 39u);
  EXPECT_EQ(shown.substr(0, 3), "...");
  EXPECT_EQ(shown.substr(3), p.substr(p.size() - 36));
}

// A machine whose drive C is a real temporary folder.
class Builder : public ::testing::Test {
 public:
  Builder() { ui.colours = screen::shellColours(true); }

  std::string host(const std::string& path) { return hm.hostPathOfDrive('C') + "/" + path; }
  void dir(const std::string& path) { fs::create_directories(host(path)); }
  void file(const std::string& path, size_t size = 10) {
    std::ofstream(host(path), std::ios::binary) << std::string(size, 'x');
  }
  // Sets the modification time from local clock fields. The daylight saving flag is -1 so that
  // mktime works out for itself whether it applies on that date; a fixed value could shift the
  // hour.
  void dated(const std::string& path, int year, int month, int day, int hour, int minute,
             int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    utimbuf times{std::mktime(&tm), std::mktime(&tm)};
    utime(host(path).c_str(), &times);
  }
  // Queues a key behind a pause, so that it arrives after the builder has dealt with the one
  // before. Keys queued without a pause count as typed ahead. Returning the fixture lets calls be
  // chained in the order they will be played.
  Builder& press(uint8_t scanCode, uint8_t ch = 0) {
    hm.after(100).key(scanCode, ch);
    return *this;
  }
  // Holds a reference to the string until the script runs, so the string must outlive the builder
  // call.
  Builder& snapshot(std::string& into) {
    hm.after(50).call([&into](platform::HeadlessMachine& m) { into = m.dump(); });
    return *this;
  }
  // Lists the current directory of the current drive, so a test has to change directory first when
  // it means another one.
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const BuilderEntry& e : readBuilderList(hm.dos())) out.push_back(e.name);
    return out;
  }
  // The ten list rows as shown from column 16.
  Builder& snapshotRows(std::vector<std::string>& into) {
    hm.after(50).call([&into](platform::HeadlessMachine& m) {
      into.clear();
      for (int r = 9; r <= 18; ++r) into.push_back(m.textAt(r, 16, 52));
    });
    return *this;
  }

  // The toolkit is built from the machine and must therefore be declared after it.
  platform::HeadlessMachine hm;
  screen::Toolkit ui{hm.machine()};
};

TEST_F(Builder, ListsDirectoriesAndProgramsOnly) {
  dir("UTIL");
  dir("DOS");
  file("EDIT.COM");
  file("setup.Bat");
  file("RUN.EXE");
  file("README.TXT");
  file("BAT");
  file("EXE.TXT");
  // A file without an extension is listed when its owner may execute it. The permissions are set
  // outright on both files, so the result does not depend on the defaults of the host. A file
  // called just BAT has no extension either and stays out.
  file("tool");
  fs::permissions(host("tool"), fs::perms::owner_all);
  file("data");
  fs::permissions(host("data"), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(names(), (std::vector<std::string>{"DOS", "UTIL", "EDIT.COM", "RUN.EXE", "SETUP.BAT",
                                                "TOOL"}));
  ASSERT_TRUE(hm.dos().changeDirectory("C:\\UTIL"));
  EXPECT_EQ(names(), (std::vector<std::string>{".."}));
}

// Sorting compares whole lines, so the leading D comes before F and every directory precedes the
// files. Within each group the padding counts: A is followed by a blank, which sorts before the B
// of AB. The dots of the parent entry sort before digits and letters.
TEST_F(Builder, SortsByWholeLinesSoDirectoriesComeFirst) {
  dir("SUB");
  ASSERT_TRUE(hm.dos().changeDirectory("SUB"));
  dir("SUB/ZED");
  dir("SUB/1ST");
  file("SUB/A.EXE");
  file("SUB/A.BAT");
  file("SUB/AB.COM");
  EXPECT_EQ(names(), (std::vector<std::string>{"..", "1ST", "ZED", "A.BAT", "A.EXE", "AB.COM"}));
}

// The limit applies to the programs found, before sorting, so the last names of the alphabet are
// not simply cut off. The 30 text files must not use up any of the 59 places.
TEST_F(Builder, KeepsTheFirst59InSearchOrderThenSorts) {
  for (int i = 0; i < 80; ++i) file("P" + std::to_string(i) + ".EXE");
  for (int i = 0; i < 30; ++i) file("D" + std::to_string(i) + ".TXT");
  std::vector<std::string> searchOrder;
  platform::FindState st;
  platform::FindData e;
  // Runs the same kind of search directly to learn the order in which the machine delivers the
  // names, which the test cannot assume.
  for (bool more = hm.dos().findFirst("*.*", 0x16, st, e); more; more = hm.dos().findNext(st, e))
    if (e.name.find(".EXE") != std::string::npos) searchOrder.push_back(e.name);
  searchOrder.resize(59);
  std::vector<std::string> want;
  for (const std::string& n : searchOrder) want.push_back(n);
  std::vector<BuilderEntry> list = readBuilderList(hm.dos());
  ASSERT_EQ(list.size(), 59u);
  std::vector<std::string> got;
  for (const BuilderEntry& b : list) got.push_back(b.name);
  std::vector<std::string> sortedWant = want;
  // Pads the names to 8 characters as a list line does, so that P1 sorts before P10 by its blank.
  // The extensions are all equal and can be left out.
  std::sort(sortedWant.begin(), sortedWant.end(), [](const std::string& a, const std::string& b) {
    return a.substr(0, a.find('.')) + std::string(8 - a.find('.'), ' ') <
           b.substr(0, b.find('.')) + std::string(8 - b.find('.'), ' ');
  });
  EXPECT_EQ(got, sortedWant);
  EXPECT_TRUE(std::is_sorted(list.begin(), list.end(),
                             [](auto& a, auto& b) { return a.line < b.line; }));
}

TEST_F(Builder, ThousandsOfEntriesAndForeignNamesKeepTheColumns) {
  // One file in 50 is a program, 60 in all, which is already more than the list takes. The names
  // added below test that a long, badly encoded or unreadable entry neither stops the search nor
  // shifts a column.
  for (int i = 0; i < 3000; ++i) file("f" + std::to_string(i) + (i % 50 ? ".dat" : ".exe"), 0);
  file("a very long program name.exe");
  file("two.dots.here.com");
  file("sp ace.bat");
  file("\xff\xfe.exe");
  fs::create_symlink(host("missing-target"), host("dangling.exe"));
  fs::create_symlink(host("LOOP.EXE"), host("LOOP.EXE"));
  std::vector<BuilderEntry> list = readBuilderList(hm.dos());
  EXPECT_EQ(list.size(), 59u);
  for (const BuilderEntry& b : list) {
    // 53 characters is the longest line: 52 for a two-digit year and one more for a three-digit
    // year.
    EXPECT_LE(b.line.size(), 53u) << b.line;
    EXPECT_EQ(b.line.substr(23, 2), "  ") << b.line;  // the size field ends at its place
    EXPECT_EQ(b.line[27], '-') << b.line;
    EXPECT_FALSE(b.name.empty());
  }
}

// The file is dated with an odd second, and the line shows 8 instead of 9 because the stored time
// has steps of two seconds. The year 2005 shows as 105, counted from 1900.
TEST_F(Builder, ReadsSizesDatesAndAttributesFromTheFolder) {
  file("EDIT.COM", 15360);
  dated("EDIT.COM", 2005, 1, 1, 13, 7, 9);
  std::vector<BuilderEntry> list = readBuilderList(hm.dos());
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].line, "FEDIT     COM    15,360  01-01-105  13:07:08  [    A]");
}

TEST_F(Builder, DrawsTheWindowAndSelectsAProgramInASubdirectory) {
  dir("UTIL");
  dir("DOS");
  file("UTIL/EDIT.COM", 15360);
  dated("UTIL/EDIT.COM", 1993, 6, 15, 9, 30, 0);
  ASSERT_TRUE(hm.dos().changeDirectory("C:\\DOS"));
  std::string window, inUtil, question;
  std::vector<std::string> rows;
  snapshot(window);
  // Esc goes up from DOS to the root, where the list is DOS, UTIL with the bar on the first. Enter
  // is sent with scan code 0 here, so it has to be recognised by its character.
  press(scan::esc, 27);                       // to the root
  press(scan::down).press(0, 13);             // DOS, UTIL: into UTIL
  snapshot(inUtil).snapshotRows(rows);
  press(scan::down).press(28, 13);            // EDIT.COM
  snapshot(question);
  // Answering no leaves the bar on EDIT.COM, so the next Enter asks about the same file without
  // any movement in between.
  press(49, 'n');                             // stays in the list
  press(28, 13).press(21, 'y');
  std::optional<screen::DosCommandChoice> r = runCommandBuilder(ui);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->drive, "C:");
  EXPECT_EQ(r->directory, "\\UTIL\\");
  EXPECT_EQ(r->fileName, "EDIT.COM");
  // Drive and directory as before; the screen as before.
  EXPECT_EQ(hm.dos().currentDrive(), 'C');
  EXPECT_EQ(hm.dos().currentDirectory('C'), "\\DOS");
  EXPECT_EQ(hm.row(5), std::string(80, ' '));

  EXPECT_NE(window.find("[ Make DOS Commands ]"), std::string::npos);
  EXPECT_NE(window.find("Current Directory: C:\\DOS"), std::string::npos);
  EXPECT_NE(window.find("F1-Abort   F2-ReRead   F3-Swap Drive   [Enter]-Select"), std::string::npos);
  EXPECT_NE(window.find("    Filename Ext      Size    Date      Time   Attribute"),
            std::string::npos);
  EXPECT_EQ(rows[0].substr(0, 24), "..               <DIR>  ");
  // The row is read 52 columns wide, one more than this line needs without its sort character,
  // hence the blank at the end.
  EXPECT_EQ(rows[1], "EDIT     COM    15,360  06-15-93  09:30:00  [    A] ");
  EXPECT_EQ(rows[2], std::string(52, ' '));
  EXPECT_NE(inUtil.find("Current Directory: C:\\UTIL"), std::string::npos);
  EXPECT_NE(question.find("You selected EDIT.COM is this correct (Y/N)"), std::string::npos);
}

// The bar starts on the first list row, screen row 9, so row 10 shows the ordinary colours. Two
// directories are needed for both rows to hold an entry.
TEST_F(Builder, TheBarIsBlackOnGreyAndTheListWhiteOnBlack) {
  dir("A1");
  dir("A2");
  uint8_t barAttr = 0, rowAttr = 0;
  hm.after(100).call([&](platform::HeadlessMachine& m) {
    barAttr = m.attrAt(9, 16);
    rowAttr = m.attrAt(10, 16);
  });
  press(scan::f1, 0);
  EXPECT_FALSE(runCommandBuilder(ui));
  EXPECT_EQ(barAttr, screen::attributeOf(0, 7));
  EXPECT_EQ(rowAttr, screen::attributeOf(15, 0));
}

TEST_F(Builder, F1EndsWithNothingAndPutsDriveDirectoryAndScreenBack) {
  dir("MENUDIR");
  dir("UTIL");
  ASSERT_TRUE(hm.dos().changeDirectory("C:\\MENUDIR"));
  // The text lies where the window will open, so the comparison of the whole screen fails unless
  // the builder puts back what it covered.
  screen::writeAt(ui, "BEFORE", 10, 30, 14, 1);
  std::string before = hm.dump();
  // Both the directory on C and the current drive are changed before the abort, so each of them
  // has to be restored separately.
  press(scan::esc, 27).press(scan::down).press(28, 13);  // root, then into UTIL
  press(scan::f3, 0).press(30, 'a');                      // drive A
  press(scan::f1, 0);
  EXPECT_FALSE(runCommandBuilder(ui));
  EXPECT_EQ(hm.dos().currentDrive(), 'C');
  EXPECT_EQ(hm.dos().currentDirectory('C'), "\\MENUDIR");
  EXPECT_EQ(hm.dump(), before);
  EXPECT_TRUE(hm.screen().cursorVisible());
}

// A digit at the drive question leaves drive C selected. The letter and the final yes are given in
// different cases, as both cases are accepted. The choice names drive D, although the current
// drive is C again afterwards.
TEST_F(Builder, F3SwapsDrivesAndANonLetterLeavesTheDrive) {
  hm.addDrive('D');
  std::ofstream(hm.hostPathOfDrive('D') + "/GAME.EXE") << "x";
  std::string afterDigit, onD;
  press(scan::f3, 0).press(2, '1');
  snapshot(afterDigit);
  press(scan::f3, 0).press(32, 'd');
  snapshot(onD);
  press(28, 13).press(21, 'Y');
  std::optional<screen::DosCommandChoice> r = runCommandBuilder(ui);
  EXPECT_NE(afterDigit.find("Current Directory: C:\\"), std::string::npos);
  EXPECT_NE(onD.find("Current Directory: D:\\"), std::string::npos);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->drive, "D:");
  EXPECT_EQ(r->directory, "\\");
  EXPECT_EQ(r->fileName, "GAME.EXE");
  EXPECT_EQ(hm.dos().currentDrive(), 'C');
}

TEST_F(Builder, EscAtTheRootReadsTheRootAgainAndF2ShowsNewFiles) {
  file("OLD.EXE");
  std::string afterEsc, afterF2;
  press(scan::esc, 27);
  snapshot(afterEsc);
  // The file appears only after Esc has reread the root and the snapshot was taken, so F2 alone
  // can bring it into the list.
  hm.after(10).call([this](platform::HeadlessMachine&) { file("NEW.COM"); });
  press(scan::f2, 0);
  snapshot(afterF2);
  press(scan::f1, 0);
  EXPECT_FALSE(runCommandBuilder(ui));
  // The blank after the backslash is part of the check: it shows that no directory name follows
  // the root.
  EXPECT_NE(afterEsc.find("Current Directory: C:\\ "), std::string::npos);
  EXPECT_NE(afterEsc.find("OLD      EXE"), std::string::npos);
  EXPECT_EQ(afterEsc.find("NEW      COM"), std::string::npos);
  EXPECT_NE(afterF2.find("NEW      COM"), std::string::npos);
}

TEST_F(Builder, TheListScrollsInItsTenRows) {
  for (int i = 0; i < 20; ++i) {
    char n[16];
    std::snprintf(n, sizeof n, "P%02d.EXE", i);
    file(n);
  }
  std::vector<std::string> rows;
  // Entry 12 on bar row 9 means top 4. Six of the seven page steps scroll to top 10, the furthest
  // that 20 entries in 10 rows allow, and the seventh moves the bar to row 10, which is entry 19.
  for (int i = 0; i < 12; ++i) press(scan::down);  // entry 12 on bar row 9
  press(4, '3');                                  // PgDn: 7 more, as far as the list allows
  snapshotRows(rows);
  press(28, 13).press(21, 'y');
  std::optional<screen::DosCommandChoice> r = runCommandBuilder(ui);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->fileName, "P19.EXE");
  EXPECT_EQ(rows[0].substr(0, 8), "P10     ");
  EXPECT_EQ(rows[9].substr(0, 8), "P19     ");
}

// With no entry under the bar, Enter has nothing to open and must be ignored without a bell. F1
// still ends the builder.
TEST_F(Builder, AnEmptyListTakesNoEnterOrMovement) {
  dir("EMPTY");
  ASSERT_TRUE(hm.dos().changeDirectory("EMPTY"));
  dir("EMPTY/X");
  fs::remove(host("EMPTY/X"));
  ASSERT_TRUE(hm.dos().changeDirectory("C:\\"));
  fs::remove(host("EMPTY"));  // the root lists nothing now
  press(scan::down).press(28, 13).press(scan::f1, 0);
  EXPECT_FALSE(runCommandBuilder(ui));
  EXPECT_EQ(hm.bells(), 0);
}

TEST_F(Builder, ADirectoryThatVanishedBeforeEnterLeavesTheDirectoryAndRereads) {
  dir("GONE");
  file("STAY.EXE");
  std::string after;
  // The folder is removed after the list has been read but before Enter arrives, so the list still
  // offers it. Directories sort first, which puts the bar on it without a movement key.
  hm.after(50).call([this](platform::HeadlessMachine&) { fs::remove(host("GONE")); });
  press(28, 13);  // Enter on GONE
  snapshot(after);
  press(scan::f1, 0);
  EXPECT_FALSE(runCommandBuilder(ui));
  EXPECT_NE(after.find("Current Directory: C:\\ "), std::string::npos);
  EXPECT_EQ(after.find("GONE"), std::string::npos);
  EXPECT_NE(after.find("STAY     EXE"), std::string::npos);
}

// The directory is removed after it has become current, so the first read fails. The builder has
// to fall back to the root and list that, not show an empty window.
TEST_F(Builder, ACurrentDirectoryThatNoLongerExistsOpensOnTheRoot) {
  dir("OLD");
  file("ROOT.COM");
  ASSERT_TRUE(hm.dos().changeDirectory("C:\\OLD"));
  fs::remove(host("OLD"));
  std::string shown;
  snapshot(shown);
  press(scan::f1, 0);
  EXPECT_FALSE(runCommandBuilder(ui));
  EXPECT_NE(shown.find("Current Directory: C:\\ "), std::string::npos);
  EXPECT_NE(shown.find("ROOT     COM"), std::string::npos) << shown;
}

// The path is 47 characters long and its last 36 are exactly four backslashes with their names, so
// the cut falls just before \BBBBBBBB.
TEST_F(Builder, ALongDirectoryIsShownWithItsEnd) {
  std::string deep = "AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE";
  dir(deep);
  ASSERT_TRUE(hm.dos().changeDirectory("C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE"));
  std::string shown;
  snapshot(shown);
  press(scan::f1, 0);
  runCommandBuilder(ui);
  EXPECT_NE(shown.find("Current Directory: ...\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE"),
            std::string::npos);
}

// Removing D while it is the current drive makes the first read fail. The question then takes the
// place of the list until a letter leads to a drive that can be read.
TEST_F(Builder, AFailingDriveAsksForAnotherOne) {
  hm.addDrive('D');
  ASSERT_TRUE(hm.dos().setCurrentDrive('D'));
  hm.removeDrive('D');
  file("HERE.EXE");
  std::string asked, onC;
  snapshot(asked);
  press(46, 'c');
  snapshot(onC);
  press(scan::f1, 0);
  EXPECT_FALSE(runCommandBuilder(ui));
  EXPECT_NE(asked.find("Error reading drive...Enter drive letter (A-Z [Enter] = Retry): "),
            std::string::npos);
  EXPECT_NE(onC.find("Current Directory: C:\\"), std::string::npos);
  EXPECT_NE(onC.find("HERE     EXE"), std::string::npos);
  EXPECT_EQ(hm.dos().currentDrive(), 'C');  // the remembered drive has gone
  EXPECT_GE(hm.bells(), 1);
}

TEST_F(Builder, EscWhileADriveFailsIsTakenAsEscNotAsTheEndOfTheProgram) {
  hm.addDrive('D');
  ASSERT_TRUE(hm.dos().setCurrentDrive('D'));
  hm.removeDrive('D');
  // Enter answers the drive question; the Esc typed with it is waiting when
  // the read is tried again. C at the next question picks drive C.
  press(28, 13);
  hm.key(scan::esc, 27);
  press(46, 'c');
  std::string listed;
  snapshot(listed);
  press(scan::f1, 0);
  // Starts out holding a value, so that the empty result checked below can only have come from the
  // builder returning. If the run had been stopped early, the value would still be there.
  std::optional<screen::DosCommandChoice> chosen = screen::DosCommandChoice{};
  std::optional<platform::HeadlessStop> stop = hm.run([&] { chosen = runCommandBuilder(ui); });
  EXPECT_FALSE(stop) << "the builder ended the program";
  EXPECT_FALSE(chosen);
  EXPECT_NE(listed.find("Current Directory: C:\\"), std::string::npos);
}

// The error is raised after the builder has returned, so only a handler that outlives it can show
// the message. The snapshot and the Enter that answers it are queued beforehand, because raise
// does not return until the message is dealt with.
TEST_F(Builder, TheHandlerStaysInstalledAndAnswersPrinterErrors) {
  press(scan::f1, 0);
  runCommandBuilder(ui);
  std::string shown;
  snapshot(shown);
  press(28, 13);
  hm.machine().criticalErrors.raise({platform::CriticalError::Kind::device, 'C', true, "test"});
  EXPECT_NE(shown.find("PRINTER ERROR..PLEASE TURN ON PRINTER AND PRESS ENTER."),
            std::string::npos);
}

}  // namespace
}  // namespace admin

// The builder's search over hidden entries and edge drive letters.

namespace admin {
namespace {

namespace fs = std::filesystem;

// Hidden entries (host names with a leading dot) are searched for too: a
// program or a folder the key operator keeps out of plain sight must still
// be pickable.
TEST(BuilderSearch, HiddenProgramsAndFoldersAreListedWithTheirH) {
  platform::HeadlessMachine hm;
  std::string c = hm.hostPathOfDrive('C');
  fs::create_directories(c + "/.tools");
  std::ofstream(c + "/.run.bat") << "@echo off\r\n";
  std::ofstream(c + "/.notes.txt") << "x";
  // Only two of the three entries come back: being hidden does not make the text file a program.
  // The attributes are compared from the end of the line, because a three-digit year moves them
  // one place to the right.
  std::vector<BuilderEntry> list = readBuilderList(hm.dos());
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].line[0], 'D') << list[0].line;
  EXPECT_EQ(list[0].line.substr(list[0].line.size() - 7), "[ H D ]") << list[0].line;
  EXPECT_EQ(list[1].line[0], 'F') << list[1].line;
  EXPECT_EQ(list[1].line.substr(list[1].line.size() - 7), "[ H  A]") << list[1].line;
  // Checks the extension alone, since the short name made from a host name with a leading dot is
  // not fixed here.
  EXPECT_NE(list[1].name.find(".BAT"), std::string::npos) << list[1].name;
}

// A fixture without file helpers, for tests that need only keys and screen dumps. The pauses keep
// each key and snapshot behind the drawing that precedes it.
class BuilderKeys : public ::testing::Test {
 public:
  BuilderKeys() { ui.colours = screen::shellColours(true); }
  BuilderKeys& press(uint8_t scanCode, uint8_t ch = 0) {
    hm.after(100).key(scanCode, ch);
    return *this;
  }
  BuilderKeys& snapshot(std::string& into) {
    hm.after(50).call([&into](platform::HeadlessMachine& m) { into = m.dump(); });
    return *this;
  }
  platform::HeadlessMachine hm;
  screen::Toolkit ui{hm.machine()};
};

// A and Z are drive letters too, for F3 and for the drive-error question.
TEST_F(BuilderKeys, TheFirstAndLastLettersNameDrives) {
  hm.addDrive('Z');
  hm.addDrive('D');
  ASSERT_TRUE(hm.dos().setCurrentDrive('D'));
  hm.removeDrive('D');
  std::string onA, onZ;
  press(30, 'a');  // answers the drive error
  snapshot(onA);
  press(platform::scan::f3, 0).press(44, 'z');
  snapshot(onZ);
  press(platform::scan::f1, 0);
  EXPECT_FALSE(runCommandBuilder(ui));
  EXPECT_NE(onA.find("Current Directory: A:\\"), std::string::npos);
  EXPECT_NE(onZ.find("Current Directory: Z:\\"), std::string::npos);
}

// An entry with a three-digit year reaches column 67; a row that has lost
// its entry when the builder enters a directory is blank up to there.
TEST_F(BuilderKeys, ARowWithoutAnEntryIsBlankAsFarAsTheLongestLineReaches) {
  std::string c = hm.hostPathOfDrive('C');
  fs::create_directories(c + "/SUB");
  std::ofstream(c + "/A.EXE") << "x";  // dated now: a year past 1999 has three digits
  std::string before, inside;
  // Row 10 holds A.EXE, the second entry after SUB. Its 52 shown characters run from column 16 to
  // column 67, and the closing bracket at the very end proves that the longest form is on the
  // screen.
  hm.after(50).call([&before](platform::HeadlessMachine& m) { before = m.textAt(10, 16, 52); });
  press(28, 13);  // into SUB, the first entry
  // Inside SUB only the parent entry is left, on row 9. Reading 56 columns from column 12 ends at
  // column 67 as well, so a bracket left over from the old line would be seen.
  hm.after(50).call([&inside](platform::HeadlessMachine& m) { inside = m.textAt(10, 12, 56); });
  press(platform::scan::f1, 0);
  EXPECT_FALSE(runCommandBuilder(ui));
  ASSERT_EQ(before.substr(0, 12), "A        EXE");
  ASSERT_EQ(before.back(), ']');
  EXPECT_EQ(inside, std::string(56, ' '));
}

}  // namespace
}  // namespace admin
