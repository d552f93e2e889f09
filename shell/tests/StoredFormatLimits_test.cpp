// Stored formats at their limits: the password scramble over a whole field,
// fields that are too long in memory, hand-edited menu lines, the global
// message entry, MENU.LOG fields as the usage record takes them, usage lines
// as the viewer reads them, the project name and the log-in batch file.
#include <string>
#include <vector>

#include "RunCycleFixture.h"
#include "ShellFixture.h"
#include "command/CommandProcessor.h"
#include "platform/TextFile.h"
#include "platform/tests/ScopedEnv.h"
#include "shell/RunItem.h"
#include "shell/SessionLog.h"
#include "shell/UsageFile.h"

using namespace std::string_literals;

namespace shelltest {
namespace {

// ---------------------------------------------------------------- MENU.DAT

TEST(ScrambleLimits, EveryPositionOfATwentyCharacterPasswordIsShiftedByItsOwnAmount) {
  // The last character is 250 at position 19, which makes 269 even before scrambleOdd is added.
  // The stored byte is what remains after taking off 256.
  const std::string plain = "ABCDEFGHIJKLMNOPQRS\xFA";  // the last one wraps past 255
  std::string stored = plain;
  shell::scramblePassword(stored);
  ASSERT_EQ(stored.size(), 20u);
  for (int i = 0; i < 20; ++i) {
    int shift = i + (i % 2 == 0 ? shell::scrambleEven : shell::scrambleOdd);
    // Both sides are made unsigned first, because a plain char may be signed and a byte above 127
    // would then compare as a negative number.
    EXPECT_EQ(static_cast<unsigned char>(stored[i]), (static_cast<unsigned char>(plain[i]) + shift) % 256)
        << "position " << i;
  }
}

// An encoded record has 65 bytes whatever the lengths in memory. The date sits at byte 50 with a
// zero after it, and bytes 56 to 64 stay zero; an overlong password or name that spilled over
// would show there. Read back, a password keeps 20 characters and a name 29.
TEST(OperatorRecordLimits, FieldsTooLongInMemoryNeverReachTheirNeighbours) {
  struct Case {
    const char* what;
    std::string password, name;
  } cases[] = {
      {"long password, no name", std::string(25, 'P'), ""},
      {"long name", "PW", std::string(40, 'n')},
      {"both", std::string(30, 'Q'), std::string(35, 'm')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The last change is left empty here; the 06-15 that comes back is taken from the date given
    // to encodeOperatorRecord.
    shell::OperatorRecord r{'Y', c.password, c.name, ""};
    std::string bytes = shell::encodeOperatorRecord(r, {1993, 6, 15});
    ASSERT_EQ(bytes.size(), 65u);
    EXPECT_EQ(bytes.substr(50, 6), std::string("06-15\0", 6));
    EXPECT_EQ(bytes.substr(56), std::string(9, '\0'));
    shell::OperatorTable table;
    // A full table is 64 records of 65 bytes, 4160 in all, so the zeros stand for the 63 records
    // after this one.
    shell::parseOperatorTable(bytes + std::string(4160 - 65, '\0'), table);
    EXPECT_EQ(table.records[0].password, c.password.substr(0, 20));
    EXPECT_EQ(table.records[0].name, c.name.substr(0, 29));
    EXPECT_EQ(table.records[0].lastChange, "06-15");
  }
}

using OperatorFileLimits = ShellTest;

TEST_F(OperatorFileLimits, ARecordNumberOutsideTheTableWritesNothing) {
  // Record 63 is the last one the table has, which makes 64 the first number to be turned away.
  writeOperators({{0, "KEY", "Boss"}, {63, "LAST", "Last"}});
  shell::loadOperatorTable(s);
  std::string before = *readHost("MENU.DAT");
  for (int k : {64, 65, 100}) {
    shell::writeOperatorRecord(s, k);
    EXPECT_EQ(readHost("MENU.DAT"), before) << k;
  }
}

// The second record consists of its flag byte alone. The flag is taken although the rest is cut
// off, the password stays empty, and a record with no bytes at all gets the flag N.
TEST(OperatorRecordLimits, AFileThatEndsAfterARecordsFlagByteKeepsThatFlag) {
  shell::OperatorRecord zero{'N', "KEY", "Boss", ""};
  std::string bytes = shell::encodeOperatorRecord(zero, {1993, 6, 15}) + "Y";
  shell::OperatorTable table;
  shell::parseOperatorTable(bytes, table);
  EXPECT_EQ(table.records[0].password, "KEY");
  EXPECT_EQ(table.records[1].ownPassword, 'Y');
  EXPECT_EQ(table.records[1].password, "");
  EXPECT_EQ(table.records[2].ownPassword, 'N');
}

// -------------------------------------------------------------- menu files

TEST(MenuFileLimits, AHandEditedCommandLineOf128CharactersKeepsTheLinesAfterItInPlace) {
  platform::TextWriter w;
  w.putLine("Heading");
  w.putLine("AFirst");
  w.putLine("X");
  w.putLine(std::string(128, 'c'));
  w.putLine("NEXT");
  for (int i = 2; i < 10; ++i) w.putLine("");
  w.putLine("BSecond");
  w.putLine("XX");
  shell::MenuPage page = shell::parseMenuPage(w.bytes());
  // The 128th character is dropped. If it were read as a line of its own, NEXT would slip to the
  // third command and every later item would be one line off.
  EXPECT_EQ(page.items[0].commands[0], std::string(127, 'c'));
  EXPECT_EQ(page.items[0].commands[1], "NEXT");
  EXPECT_EQ(page.items[1].letter, 'B');
  EXPECT_EQ(page.items[1].description, "Second");
  EXPECT_EQ(page.items[1].allowedMask, "XX");
}

// Each row spoils one field, and the page then goes through encodeMenuPage and parseMenuPage. A
// field with a line end would add a line, and Ctrl-Z is the DOS mark for the end of a text file,
// so either could cost the items behind it.
TEST(MenuFileLimits, FieldsThatWouldBreakTheirLineAreSavedSoThatEveryLineStaysInPlace) {
  struct Case {
    const char* what;
    std::function<void(shell::MenuPage&)> spoil;
  } cases[] = {
      {"heading too long", [](shell::MenuPage& p) { p.heading = std::string(60, 'h'); }},
      {"description too long", [](shell::MenuPage& p) { p.items[0].description = std::string(40, 'd'); }},
      {"mask too long", [](shell::MenuPage& p) { p.items[0].allowedMask = std::string(70, 'X'); }},
      {"command too long", [](shell::MenuPage& p) { p.items[0].commands[4] = std::string(140, 'c'); }},
      {"Ctrl-Z in a description", [](shell::MenuPage& p) { p.items[0].description = "Ab\x1a" "cd"; }},
      {"Ctrl-Z in a command", [](shell::MenuPage& p) { p.items[0].commands[0] = "RUN\x1aX"; }},
      {"line end in a command", [](shell::MenuPage& p) { p.items[0].commands[0] = "RUN\r\nDEL *.*"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shell::MenuPage page = ShellTest::pageOf({{'A', "First"}, {'B', "Second"}});
    page.heading = "Head";
    // Spoiling comes after the heading is set, or the row with the long heading would be
    // overwritten.
    c.spoil(page);
    shell::MenuPage back = shell::parseMenuPage(shell::encodeMenuPage(page));
    EXPECT_LE(back.heading.size(), 50u);
    EXPECT_LE(back.items[0].description.size(), 31u);
    EXPECT_LE(back.items[0].allowedMask.size(), 64u);
    for (const auto& command : back.items[0].commands) EXPECT_LE(command.size(), 127u);
    // The second item is never spoiled, so any change in it means that the lines before it moved.
    EXPECT_EQ(back.items[1].letter, 'B');
    EXPECT_EQ(back.items[1].description, "Second");
    EXPECT_EQ(back.items[1].allowedMask, std::string(64, 'X'));
    EXPECT_EQ(back.items[1].commands[0], "PROG2");
  }
}

using GlobalMessageLimits = ShellTest;

TEST_F(GlobalMessageLimits, TheEntryTakesSixtyFourCharacters) {
  // Of the 70 characters typed the last six are dropped, and Enter still ends the entry. The file
  // holds the text with no line end after it.
  hm.type(std::string(70, 'g') + "\r");
  hm.run([&] { shell::editGlobalMessage(s); });
  EXPECT_EQ(readHost("MENU.GLO"), std::string(64, 'g'));
}

// ------------------------------------------------ MENU.LOG and usage records

class RunCycleLimits : public ItemAtTheMenuTest {
 public:
  RunCycleLimits() : ItemAtTheMenuTest({{0, "KEY", "Boss"}, {7, "SECRET", "Ann"}}) {
    s.page = pageOf({{'A', "Word Processor"}});
    // The clock decides both the name of the usage file, USEM03.Y89 for March 1989, and the end of
    // the time used.
    hm.setTime(platform::DateTime{1989, 3, 14, 10, 0, 0, 0, 2});
  }
  std::optional<std::string> dosFile(const std::string& name) { return hm.dos().readFile("C:\\MENUDIR\\" + name); }

 private:
  // Seconds are worked out from local time, so the zone is fixed for as long as the test object
  // lives.
  platformtest::ScopedEnv tz_{"TZ", "EST5EDT"};
};

TEST_F(RunCycleLimits, TheUsageRecordTakesThirtyNineCharactersOfTheDescription) {
  const int64_t start = shell::secondsSinceEpochOfLocal(platform::DateTime{1989, 3, 14, 9, 0, 0});
  // The log holds the password in scrambled form, so operator 7's SECRET must be scrambled before
  // it is written there.
  std::string scrambled = "SECRET";
  shell::scramblePassword(scrambled);
  const std::string description(45, 'd');
  // The lines are menu, item, password, operator number with project, operator name, description
  // and start time. The operator number line is the one without a zero byte before its line end.
  ASSERT_TRUE(hm.dos().replaceFile(
      "C:\\MENUDIR\\MENU.LOG", "MAIN\0\r\n1\0\r\n"s + scrambled + "\0\r\n07-\r\nAnn\0\r\n"s +
                                   description + "\0\r\n"s + std::to_string(start) + "\0\r\n"s));
  ASSERT_TRUE(shell::resumeFromSessionLog(s));
  auto usage = dosFile("USEM03.Y89");
  ASSERT_TRUE(usage);
  auto records = shell::decodeUsageFile(*usage).records;
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].description, std::string(39, 'd'));
  // From 9:00 in the log to 10:00 on the clock is one hour.
  EXPECT_EQ(records[0].seconds, 3600);
}

TEST(SessionLogLimits, ALineEndInsideAFieldNeverShiftsTheLinesAfterIt) {
  shell::SessionLogEntry e;
  e.menuName = "MAIN";
  e.currentItem = 2;
  e.scrambledPassword = "PW";
  e.operatorNumber = 7;
  // Project, operator name and description are cut at their first line end, be it CR LF or LF
  // alone. If "Q" were written as a line, the name, description and start time would all be read
  // one line too late.
  e.projectName = "P\r\nQ";
  e.operatorName = "Ann\nX";
  e.description = "Two\r\nlines";
  e.startTime = 605890800;
  shell::SessionLogContents c = shell::parseSessionLog(shell::encodeSessionLog(e));
  EXPECT_EQ(c.menuName, "MAIN");
  EXPECT_EQ(c.currentItem, 2);
  EXPECT_EQ(c.operatorLine, "07-P");
  EXPECT_EQ(c.operatorName, "Ann");
  EXPECT_EQ(c.description, "Two");
  ASSERT_TRUE(c.startTime);
  EXPECT_EQ(*c.startTime, 605890800);
}

TEST_F(RunCycleLimits, AProjectNameHasTenCharactersAtMost) {
  s.page.items[0].commands[0] = "MENUPROJECT";
  s.page.items[0].commands[1] = "WP";
  // Twelve letters are typed for the project that MENUPROJECT asks for; ten are kept, in upper
  // case.
  hm.type("abcdefghijkl\r");
  shell::RunOutcome outcome = shell::RunOutcome::menuChanged;
  auto stop = hm.run([&] { outcome = shell::runSelectedItem(s, 1); });
  EXPECT_FALSE(stop.has_value());
  EXPECT_EQ(outcome, shell::RunOutcome::ended);
  auto log = dosFile("MENU.LOG");
  ASSERT_TRUE(log);
  // The line ends on both sides are part of the search, so an eleventh letter would make it fail.
  EXPECT_NE(log->find("\r\n07-ABCDEFGHIJ\r\n"), std::string::npos);
}

TEST_F(RunCycleLimits, TheLoginBatchIsRunByTheCommandProcessor) {
  writeHost("MENU12.BAT", "ECHO hello\r\n");
  hm.run([&] { shell::runLoginBatch(s, 12); });
  ASSERT_EQ(hm.started().size(), 1u);
  EXPECT_EQ(hm.started()[0].program, platform::commandProcessorPath());
  // A batch file is not started as a program itself: the command processor gets /C and the full
  // path, with the number 12 as part of the file name.
  EXPECT_EQ(hm.started()[0].args, (std::vector<std::string>{"/C", "C:\\MENUDIR\\MENU12.BAT"}));
}

// A record counts only if its first line has two digits and then a dash. The project is what
// follows, up to a zero byte and without trailing blanks; a number may end in blanks instead of a
// zero byte.
TEST(UsageReadingLimits, OperatorAndNumberLinesAsTheViewerTakesThem) {
  struct Case {
    const char* what;
    std::string bytes;
    size_t records;
    std::string project;
    int64_t seconds;
  } cases[] = {
      {"plain", "07-\r\nWP\r\n5\0\r\n60\0\r\n"s, 1, "", 60},
      {"project with trailing blanks", "12-ALPHA   \r\nWP\r\n5\0\r\n60\0\r\n"s, 1, "ALPHA", 60},
      {"project up to a zero byte", "12-BETA\0junk\r\nWP\r\n5\0\r\n60\0\r\n"s, 1, "BETA", 60},
      {"a number with trailing blanks", "07-\r\nWP\r\n5\0\r\n60  \r\n"s, 1, "", 60},
      {"no dash after the digits", "07X\r\nWP\r\n5\0\r\n60\0\r\n"s, 0, "", 0},
      {"one digit only", "7-\r\nWP\r\n5\0\r\n60\0\r\n"s, 0, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto records = shell::decodeUsageFile(c.bytes).records;
    ASSERT_EQ(records.size(), c.records);
    // The rows that are refused have no record to look at, so indexing must be skipped.
    if (c.records == 0) continue;
    EXPECT_EQ(records[0].project, c.project);
    EXPECT_EQ(records[0].seconds, c.seconds);
  }
}

}  // namespace
}  // namespace shelltest
