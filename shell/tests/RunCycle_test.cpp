// The run cycle on a headless machine: an item run writes MENU.LOG and
// MTMP.BAT, the next start resumes from MENU.LOG and records the usage.
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <random>

#include "RunCycleFixture.h"
#include "platform/Dos.h"
#include "platform/tests/ScopedEnv.h"
#include "shell/RunItem.h"
#include "shell/SessionLog.h"
#include "shell/UsageFile.h"

using namespace std::string_literals;

namespace shelltest {
namespace {

using platform::DateTime;
using shell::RunOutcome;

// 1989-03-14 10:00:00 EST, the clock rule's zone without TZ.
constexpr int64_t march14at10 = 605890800;

// Puts CR LF after the last line too, so a comparison with a file's contents is byte for byte and
// also catches a missing final line end.
std::string dosText(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

// Starts from operator 7 logged in at MAIN and fixes the clock and the time zone, so that epoch
// seconds such as 605890800 can stand as plain text in the expected files.
class RunCycleTest : public ItemAtTheMenuTest {
 public:
  RunCycleTest()
      : ItemAtTheMenuTest(
            {{0, "KEY", "Boss"}, {7, "SECRET", "Ann@Accounts"}, {12, "TWELVE", "Bob"}}) {
    // The same moment as march14at10. Tests that don't set the clock before the run have this as
    // the item's start time.
    hm.setTime(DateTime{1989, 3, 14, 10, 0, 0, 0, 2});
  }

  void setCommands(const std::vector<std::string>& commands) {
    // Writes all ten command slots, not just those given, so a test that runs several items in a
    // row finds nothing left from the one before. The run skips the empty slots.
    for (size_t i = 0; i < 10; ++i) s.page.items[0].commands[i] = i < commands.size() ? commands[i] : "";
  }

  // Runs item 1 with what the operator types at its prompts.
  RunOutcome runItem(const std::vector<std::string>& commands, const std::string& typed = "") {
    setCommands(commands);
    // The keys must be queued before the run, since the prompts read them inside hm.run. No key
    // can be added while the item is being prepared.
    if (!typed.empty()) hm.type(typed);
    RunOutcome outcome = RunOutcome::menuChanged;
    // hm.run gives back a stop when the machine had to end the call, and nothing when the call
    // returned by itself. A prompt the test typed no answer for therefore fails the expectation
    // below instead of hanging.
    auto stop = hm.run([&] { outcome = shell::runSelectedItem(s, 1); });
    EXPECT_FALSE(stop.has_value()) << "the item run waited for more keys";
    return outcome;
  }

  // An empty optional means the file isn't there, which is how the tests assert that nothing was
  // written. It looks on C: whatever settings.dataDrive says.
  std::optional<std::string> dosFile(const std::string& name) {
    return hm.dos().readFile("C:\\MENUDIR\\" + name);
  }
  // Item 1 runs WP from `start`; the next start, at `end`, resumes from MENU.LOG.
  bool runWpAndResumeAt(const DateTime& start, const DateTime& end) {
    // The start time enters MENU.LOG during runItem and the end is read at the resume, so each
    // clock setting must come before its call. The difference between the two is the usage in
    // seconds.
    hm.setTime(start);
    runItem({"WP"});
    hm.setTime(end);
    return shell::resumeFromSessionLog(s);
  }
  std::optional<std::string> mtmp() { return dosFile("MTMP.BAT"); }
  std::optional<std::string> sessionLog() { return dosFile("MENU.LOG"); }

  // Works on its own copy and uses the shell's scrambler, so the expected logs follow the
  // scrambler and no test spells out its bytes.
  std::string scrambled(std::string password) {
    shell::scramblePassword(password);
    return password;
  }

 private:
  // Set before the constructor's body runs, given back after the test.
  platformtest::ScopedEnv tz_{"TZ", "EST5EDT"};
};

// ------------------------------------------------------------- line rules

TEST(SubmenuName, TakesTheNameAfterTheBackslashOrAfterCm) {
  // With a backslash, the name starts after the first one. Without, it starts at the fourth
  // character whatever the third is: "CMDUTIL" gives "UTIL". It ends at a dot or blank that isn't
  // in first place, or after 8 characters, so "CM A.B C" gives "A" and "CM .MNU" keeps its dot.
  struct Case {
    const char* line;
    const char* name;
  } cases[] = {
      {"CM SALES", "SALES"},
      {"cm c:\\menudir\\sales.mnu", "menudir\\"},  // 8 characters after the first backslash
      {"CM \\SALES.MNU", "SALES"},
      {"CMDUTIL", "UTIL"},
      {"CM", ""},
      {"CM LONGERNAME", "LONGERNA"},
      {"CM SALES 1993", "SALES"},
      {"CM  SALES", " SALES"},  // a blank in first place is kept
      {"CM .MNU", ".MNU"},
      {"CM A.B C", "A"},
  };
  for (const Case& c : cases) EXPECT_EQ(shell::submenuName(c.line), c.name) << c.line;
  // Case doesn't matter, but the two letters must stand at the very start of the line, and a line
  // shorter than that is no submenu line.
  EXPECT_TRUE(shell::isSubmenuLine("cm sales"));
  EXPECT_FALSE(shell::isSubmenuLine(" CM SALES"));
  EXPECT_FALSE(shell::isSubmenuLine("C"));
}

TEST(OperatorMark, OnlyTheFirstIsReplaced) {
  // The number takes two digits, with a zero in front when below 10, and the mark is found in
  // either case. A "U" without "#" is ordinary text.
  EXPECT_EQ(shell::withOperatorNumber("COPY RPT.U# A:", 7), "COPY RPT.07 A:");
  EXPECT_EQ(shell::withOperatorNumber("X U# U#", 63), "X 63 U#");
  EXPECT_EQ(shell::withOperatorNumber("x.u#", 0), "x.00");
  EXPECT_EQ(shell::withOperatorNumber("NO MARK U", 5), "NO MARK U");
}

TEST(BracketAnswer, StaysOneParameterOfTheCommand) {
  // The answer takes the place of the bracket and its prompt. Quotes go around it only when its
  // characters need them, and not a second time when the item's line already has them around the
  // bracket. "%" is doubled because a batch file reads "%%" as one "%": "%1" typed becomes "%%1"
  // and reaches the program as "%1".
  struct Case {
    const char* line;
    std::string answer;
    const char* result;
  } cases[] = {
      {"WP [File to edit:] /X", "MEMO", "WP MEMO /X"},
      {"WP [File to edit:", "MEMO", "WP MEMO"},  // no "]": the prompt runs to the end
      // Whatever it holds, the answer is one word of the line.
      {"RUN [X]", "a;b && c", "RUN \"a;b && c\""},
      {"RUN [X]", "$(touch f) `id`", "RUN \"$(touch f) `id`\""},
      {"RUN [X]", "\"a | b\"", "RUN \"a | b\""},  // its own quotes dropped
      {"RUN [X]", "a | sh", "RUN \"a | sh\""},
      {"RUN [X]", "x > C:\\MENUDIR\\MENU.DAT", "RUN \"x > C:\\MENUDIR\\MENU.DAT\""},
      {"RUN [X]", "a\" | sh", "RUN \"a | sh\""},
      {"RUN \"[X]\" | MORE", "a\" | sh \"", "RUN \"a | sh \" | MORE"},  // the item's own pipe stays
      {"RUN [X]", "a\rDEL *.*\n\x1a" "b", "RUN \"aDEL *.*b\""},     // no new line, no end of file
      {"RUN [X]", "a\tb", "RUN \"a b\""},
      {"RUN [X] /Y", "50% %PATH% %1", "RUN \"50%% %%PATH%% %%1\" /Y"},  // read back as typed
      {"RUN [X]", "C:\\DATA\\FILE.TXT", "RUN C:\\DATA\\FILE.TXT"},  // a plain word stays as it is
  };
  for (const Case& c : cases) {
    auto parts = shell::splitBracket(c.line);
    ASSERT_TRUE(parts) << c.line;
    // The parts hold the text on both sides of the bracket, so joining needs nothing more of the
    // original line.
    EXPECT_EQ(shell::joinBracketAnswer(*parts, c.answer), c.result) << c.line << " / " << c.answer;
  }
  EXPECT_FALSE(shell::splitBracket("NO BRACKET"));
}

TEST(BracketAnswer, ALineKeepsItsLongestWidth) {
  // 100 characters before the bracket and 4 after it leave 127 - 104 = 23 for the answer. The
  // prompt itself takes no room, since the answer replaces it.
  std::string prefix(100, 'P'), rest = " END";
  auto parts = shell::splitBracket(prefix + "[Name:]" + rest);
  ASSERT_TRUE(parts);
  EXPECT_EQ(shell::bracketAnswerLimit(*parts), 127 - 104);
  // 60 characters offered, 23 taken: the cut falls on the answer, and the item's own " END"
  // survives whole.
  std::string line = shell::joinBracketAnswer(*parts, std::string(60, 'a'));
  EXPECT_EQ(line.size(), 127u);
  EXPECT_EQ(line, prefix + std::string(23, 'a') + rest);
  // A quoted answer that must be cut keeps its closing quote.
  line = shell::joinBracketAnswer(*parts, "aaaaa|" + std::string(30, 'b'));
  // The two quotes count towards the 23 places: 2 + 6 for "aaaaa|" + 15 of the 30 "b" = 23.
  EXPECT_EQ(line, prefix + "\"aaaaa|" + std::string(15, 'b') + "\"" + rest);

  // A cut never leaves half of a doubled "%".
  line = shell::joinBracketAnswer(*parts, std::string(22, 'a') + "%b");
  // After 22 characters one place is left, but "%" needs two as "%%". It is dropped along with
  // what follows, and the line ends up 126 long.
  EXPECT_EQ(line, prefix + std::string(22, 'a') + rest);

  auto shortPrompt = shell::splitBracket("X [" + std::string(60, 'p') + "]");
  ASSERT_TRUE(shortPrompt);
  // The smaller of two limits holds: the line would still have room for far more, but prompt and
  // answer share 70 columns, and 70 - 60 = 10.
  EXPECT_EQ(shell::bracketAnswerLimit(*shortPrompt), 10);  // 70 less the prompt
  auto hugePrompt = shell::splitBracket("X [" + std::string(90, 'p') + "]");
  // 70 - 90 would be negative; the limit stops at 0.
  EXPECT_EQ(shell::bracketAnswerLimit(*hugePrompt), 0);
}

// ---------------------------------------------------------------- MTMP.BAT

TEST_F(RunCycleTest, MtmpHoldsThePreparedLinesAndTheWayBack) {
  // Brackets are filled in before a line is tested for DOS, which is why a typed "dos" ends the
  // batch. An answer's own bracket is prompted for in turn: "RUN [Name:] END" with "X[More:"
  // becomes "RUN X[More: END", whose prompt, lacking "]", runs to the end of the line, so "Y"
  // gives "RUN XY" and END is gone. A DOS line drops itself, the lines after it and the way back.
  struct Case {
    const char* what;
    std::vector<std::string> commands;
    std::string typed;
    std::vector<std::string> lines;
  } cases[] = {
      {"operator number", {"COPY RPT.U# A:"}, "", {"ECHO OFF", "CLS", "COPY RPT.07 A:", "C:\\MENU"}},
      {"bracket", {"WP [File to edit:] /X"}, "MEMO\r", {"ECHO OFF", "CLS", "WP MEMO /X", "C:\\MENU"}},
      {"two brackets left to right", {"PRINT [First:] [Second:]"}, "A\rB\r",
       {"ECHO OFF", "CLS", "PRINT A B", "C:\\MENU"}},
      {"an answer with a bracket asks again", {"RUN [Name:] END"}, "X[More:\rY\r",
       {"ECHO OFF", "CLS", "RUN XY", "C:\\MENU"}},
      {"Esc keeps what was typed", {"WP [File:]"}, "NOTES\x1b", {"ECHO OFF", "CLS", "WP NOTES", "C:\\MENU"}},
      {"DOS", {"DOS", "WP"}, "", {"ECHO OFF", "CLS", "WP"}},
      {"DOSKEY begins with DOS", {"DOSKEY", "WP"}, "", {"ECHO OFF", "CLS", "WP"}},
      {"a blank before DOS", {" DOS"}, "", {"ECHO OFF", "CLS", " DOS", "C:\\MENU"}},
      {"an answer may say DOS", {"[Command:]"}, "dos\r", {"ECHO OFF", "CLS"}},
      {"LOG OFF", {"LOG OFF"}, "", {"ECHO OFF", "CLS", "C:\\MENU"}},
      {"LOGOFF among others", {"WP", "logoff", "LIST"}, "", {"ECHO OFF", "CLS", "WP", "LIST", "C:\\MENU"}},
      {"MENUPROJECT", {"MENUPROJECT", "WP"}, "alpha\r", {"ECHO OFF", "CLS", "WP", "C:\\MENU"}},
      {"a later MENUPROJECT is dropped", {"WP", "MENUPROJECT"}, "", {"ECHO OFF", "CLS", "WP", "C:\\MENU"}},
      {"CM not first is a command", {"WP", "CM SALES"}, "", {"ECHO OFF", "CLS", "WP", "CM SALES", "C:\\MENU"}},
      {"empty lines skipped", {"", "A", "", "B"}, "", {"ECHO OFF", "CLS", "A", "B", "C:\\MENU"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row overwrites the batch of the row before. A row that leaves keys unasked for or asks
    // for too many shows up as a wrong line or as a stop in runItem.
    EXPECT_EQ(runItem(c.commands, c.typed), RunOutcome::ended);
    EXPECT_EQ(mtmp(), dosText(c.lines));
  }
}

TEST_F(RunCycleTest, PreparedLinesReplaceTheItemsInMemoryOnly) {
  writeMenu("MAIN", s.page);
  // The bracket and the mark must stay in the menu file: were the prepared line saved, later runs
  // would neither ask for a file nor put in another operator's number.
  std::string before = *readHost("MAIN.MNU");
  runItem({"WP [File:] U#"}, "MEMO\r");
  EXPECT_EQ(s.page.items[0].commands[0], "WP MEMO 07");
  EXPECT_EQ(readHost("MAIN.MNU"), before);
}

TEST_F(RunCycleTest, ADataDriveOnAnotherLetterLeadsBackThere) {
  hm.addDrive('D');
  // The new drive starts without the directory the shell writes to, so the test makes it on the
  // host first.
  std::filesystem::create_directories(hm.hostPathOfDrive('D') + "/MENUDIR");
  s.settings.dataDrive = 'D';
  runItem({"WP"});
  // Read by its full path because mtmp() looks on C:. The last line takes its letter from
  // settings.dataDrive.
  EXPECT_EQ(hm.dos().readFile("D:\\MENUDIR\\MTMP.BAT"), dosText({"ECHO OFF", "CLS", "WP", "D:\\MENU"}));
}

TEST_F(RunCycleTest, ASubmenuItemChangesTheMenuAndWritesNothing) {
  struct Case {
    const char* line;
    const char* menu;
  } cases[] = {{"CM SALES", "SALES"}, {"cm c:\\menudir\\sales.mnu", "menudir\\"}, {"CMDUTIL", "UTIL"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The round before left the session at the submenu, so the starting point is set again;
    // otherwise previousMenu would not be MAIN.
    s.session.currentMenu = "MAIN";
    s.session.currentItem = 1;
    // A submenu line in first place decides the whole item, and the "WP" after it is ignored. The
    // shell keeps running, so there is no batch to hand over and no run to log.
    EXPECT_EQ(runItem({c.line, "WP"}), RunOutcome::menuChanged);
    EXPECT_EQ(s.session.currentMenu, c.menu);
    EXPECT_EQ(s.session.previousMenu, "MAIN");
    EXPECT_EQ(s.session.currentItem, 1);
    EXPECT_FALSE(mtmp());
    EXPECT_FALSE(sessionLog());
  }
}

TEST_F(RunCycleTest, ExitToDosWritesTheWelcomeAndNoWayBack) {
  hm.run([&] { shell::exitToDos(s); });
  // Without a closing "C:\MENU" line the batch ends at the DOS prompt.
  EXPECT_EQ(mtmp(), dosText({"ECHO OFF", "CLS", "ECHO Welcome to DOS.  To return to menu type: MENU"}));
  EXPECT_FALSE(sessionLog());
  EXPECT_EQ(hm.textAt(12, 35, 11), "PLEASE WAIT");
}

TEST_F(RunCycleTest, HandOverToTheInstallerLeadsBackAndForgetsTheOperator) {
  // Runs an item first so that a MENU.LOG exists; its absence at the end then proves that the
  // handover deleted it.
  runItem({"WP"});
  ASSERT_TRUE(sessionLog());
  auto stop = hm.run([&] { shell::handOverToInstaller(s); });
  // Unlike an item run, the handover does not return: the installer replaces the shell, and the
  // machine reports that as a stop.
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->why, HeadlessStop::Why::replace);
  EXPECT_EQ(stop->program, "INSTALL.EXE");
  EXPECT_TRUE(stop->args.empty());
  // The program is named without a path, so drive and directory must already be the shell's own
  // when it starts.
  EXPECT_EQ(hm.dos().currentDrive(), 'C');
  EXPECT_EQ(hm.dos().currentDirectory('C'), "\\MENUDIR");
  EXPECT_EQ(mtmp(), dosText({"ECHO OFF", "CLS", "C:\\MENU"}));
  // The batch leads back to the menu, but with no log the next start has no operator to resume.
  EXPECT_FALSE(sessionLog());
}

TEST_F(RunCycleTest, TheLoginBatchRunsThroughTheCommandProcessorWhenItExists) {
  hm.run([&] { shell::runLoginBatch(s, 7); });
  // A missing login batch is not an error, and no command processor is started for it.
  EXPECT_TRUE(hm.started().empty());
  writeHost("MENU07.BAT", "ECHO hello\r\n");
  hm.run([&] { shell::runLoginBatch(s, 7); });
  ASSERT_EQ(hm.started().size(), 1u);
  // "/C" makes the command processor run this one batch and then return. The file name carries the
  // operator number in two digits, as U# does.
  EXPECT_EQ(hm.started()[0].args, (std::vector<std::string>{"/C", "C:\\MENUDIR\\MENU07.BAT"}));
}

// ---------------------------------------------------------------- MENU.LOG

TEST_F(RunCycleTest, SessionLogLineByLine) {
  // Item 1 is still the one run. The 3 shows that the log takes the item number from the session.
  s.session.currentItem = 3;
  runItem({"MENUPROJECT", "WP"}, "alpha\r");
  // Lines end in a zero byte before CR LF, except the operator line "07-ALPHA". The project name
  // is stored in capitals, and the operator's name stops at the "@" of "Ann@Accounts". The s
  // suffix is needed because a plain literal would end at its first zero byte.
  std::string expected = "MAIN\0\r\n"s + "3\0\r\n"s + scrambled("SECRET") + "\0\r\n"s + "07-ALPHA\r\n" +
                         "Ann\0\r\n"s + "Word Processor\0\r\n"s + "605890800\0\r\n"s;
  EXPECT_EQ(sessionLog(), expected);
  EXPECT_EQ(shell::secondsSinceEpochOfLocal(DateTime{1989, 3, 14, 10, 0, 0}), march14at10);
}

TEST_F(RunCycleTest, OnlyItsOwnerReadsTheLog) {
  runItem({"WP"});
  struct stat st;
  // The permission bits exist only on the host's file, so the DOS path is translated first.
  ASSERT_EQ(stat(hm.dos().hostPath("C:\\MENUDIR\\MENU.LOG")->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(RunCycleTest, LogOffDeletesTheLogThatTheItemWrote) {
  // LOG OFF takes effect wherever it stands in the item: WP still runs, but the next start finds
  // no one to resume.
  runItem({"WP", "LOG OFF"});
  EXPECT_FALSE(sessionLog());
}

TEST_F(RunCycleTest, ResumeRestoresTheOperatorAndRecordsTheRun) {
  s.session.currentMenu = "SALES";
  s.session.currentItem = 2;
  runItem({"WP"});
  hm.setTime(DateTime{1989, 3, 14, 10, 30, 0});

  // A second Shell plays the next start of the program. Apart from the settings copied below, it
  // knows only what the files tell it.
  shell::Shell next{ui};
  next.settings = s.settings;
  writeOperators({{0, "KEY", "Boss"}, {7, "SECRET", "Ann@Accounts"}});
  shell::loadOperatorTable(next);
  ASSERT_TRUE(shell::resumeFromSessionLog(next));
  EXPECT_EQ(next.session.currentMenu, "SALES");
  EXPECT_EQ(next.session.currentItem, 2);
  EXPECT_EQ(next.session.enteredPassword, "SECRET");
  EXPECT_EQ(next.session.operatorNumber, 7);

  // From 10:00 to 10:30 is 1800 seconds. The operator line is "07-" with nothing after it because
  // no project was given.
  EXPECT_EQ(dosFile("USEM03.Y89"), "07-\r\nWord Processor\r\n605890800\0\r\n1800\0\r\n"s);
  // Resuming rewrites the log with "Menu" as the description and the present time as the start.
  // That description is what keeps the wait at the menu from counting as a run.
  std::string resumed = "SALES\0\r\n"s + "2\0\r\n"s + scrambled("SECRET") + "\0\r\n"s + "07-\r\n" +
                        "Ann\0\r\n"s + "Menu\0\r\n"s + std::to_string(march14at10 + 1800) + "\0\r\n"s;
  EXPECT_EQ(sessionLog(), resumed);

  // Time at the menu is never recorded.
  size_t size = dosFile("USEM03.Y89")->size();
  hm.setTime(DateTime{1989, 3, 14, 11, 0, 0});
  ASSERT_TRUE(shell::resumeFromSessionLog(next));
  // Half an hour has passed, far beyond the shortest run recorded, so an unchanged size can only
  // come from the "Menu" entry being passed over.
  EXPECT_EQ(dosFile("USEM03.Y89")->size(), size);
}

TEST_F(RunCycleTest, NoLogNoResume) {
  EXPECT_FALSE(shell::resumeFromSessionLog(s));
  shell::deleteSessionLog(s);  // a missing file is no error
}

TEST_F(RunCycleTest, AnUnknownPasswordIsStillRecordedAndResumedAsOperatorZero) {
  runItem({"WP"});
  hm.setTime(DateTime{1989, 3, 14, 10, 0, 20});
  // The operator is found by looking up the log's password in the table, so a password changed
  // during the run matches no one. The number in the log's operator line does not stand in for it.
  s.operators.records[7].password = "CHANGED";
  ASSERT_TRUE(shell::resumeFromSessionLog(s));
  EXPECT_EQ(s.session.operatorNumber, 0);
  EXPECT_EQ(s.session.enteredPassword, "SECRET");
  EXPECT_TRUE(dosFile("USEM03.Y89"));
}

TEST_F(RunCycleTest, UsageRecordsOnlyForRunsOfMoreThanTenSeconds) {
  // 10 is the last length left out and 11 the first recorded. 0 and -5 stand for a clock that
  // stood still or was set back.
  for (int seconds : {10, 11, 0, -5}) {
    SCOPED_TRACE(seconds);
    (void)hm.dos().remove("C:\\MENUDIR\\USEM03.Y89");  // there or not after the last round.
    // The clock moves on by that many seconds, or back.
    ASSERT_TRUE(runWpAndResumeAt(DateTime{1989, 3, 14, 10, 0, 0},
                                 platform::fromSecondsSinceEpochLocal(march14at10 + seconds)));
    if (seconds > 10)
      EXPECT_EQ(dosFile("USEM03.Y89"), "07-\r\nWord Processor\r\n605890800\0\r\n11\0\r\n"s);
    else
      EXPECT_FALSE(dosFile("USEM03.Y89"));
  }
}

TEST_F(RunCycleTest, ARecordGoesToTheMonthTheItemStartedIn) {
  // The run of 120 seconds crosses midnight into April. It is not split: the whole record goes
  // into the March file.
  ASSERT_TRUE(runWpAndResumeAt(DateTime{1989, 3, 31, 23, 59, 0}, DateTime{1989, 4, 1, 0, 1, 0}));
  auto record = dosFile("USEM03.Y89");
  ASSERT_TRUE(record);
  // The line ends on both sides make this match a whole line and not digits inside a longer
  // number.
  EXPECT_NE(record->find("\r\n120\0\r\n"s), std::string::npos);
  EXPECT_FALSE(dosFile("USEM04.Y89"));
}

TEST_F(RunCycleTest, TheYear2000HasAFileNameOfItsOwn) {
  ASSERT_TRUE(runWpAndResumeAt(DateTime{2000, 1, 15, 9, 0, 0}, DateTime{2000, 1, 15, 9, 1, 0}));
  // "Y100" is no DOS name: the usage file names years from 2000 by two digits.
  std::string name = shell::usageFileName(shell::UsageMonth{2000, 1});
  EXPECT_EQ(name, "USEM01.Y00");
  auto record = dosFile(name);
  ASSERT_TRUE(record);
  // Reads the record back through the shell's own decoder, so writer and reader are shown to agree
  // on a year past 1999.
  auto decoded = shell::decodeUsageFile(*record);
  ASSERT_EQ(decoded.records.size(), 1u);
  EXPECT_EQ(decoded.records[0].seconds, 60);
  EXPECT_EQ(decoded.records[0].operatorNumber, 7);
}

TEST_F(RunCycleTest, ProjectNameGoesIntoTheRecord) {
  // Number and password must change together: the number goes into the log's operator line, while
  // the resume looks the operator up by password.
  s.session.operatorNumber = 12;
  s.session.enteredPassword = "TWELVE";
  runItem({"MENUPROJECT", "WP"}, "ALPHA\r");
  hm.setTime(DateTime{1989, 3, 14, 10, 5, 0});
  ASSERT_TRUE(shell::resumeFromSessionLog(s));
  EXPECT_EQ(dosFile("USEM03.Y89"), "12-ALPHA\r\nWord Processor\r\n605890800\0\r\n300\0\r\n"s);
  EXPECT_EQ(s.session.operatorNumber, 12);
}

TEST_F(RunCycleTest, WithoutTrackingNothingIsWrittenButTheOperatorIsResumed) {
  // Tracking governs the usage file alone. MENU.LOG is still written, since the resume needs it.
  s.settings.usageTracking = false;
  runItem({"WP"});
  hm.setTime(DateTime{1989, 3, 14, 11, 0, 0});
  ASSERT_TRUE(shell::resumeFromSessionLog(s));
  EXPECT_EQ(s.session.operatorNumber, 7);
  EXPECT_FALSE(dosFile("USEM03.Y89"));
}

TEST_F(RunCycleTest, RecordsAreAppendedToWhateverTheFileHeld) {
  // Holds a zero byte and a Ctrl-Z and ends without a line end. The append must go after the last
  // byte, not at the Ctrl-Z, and must supply the missing CR LF itself.
  std::string garbage = "\x00\xff\x1a random\r\nbytes"s;
  writeHost("USEM03.Y89", garbage);
  runItem({"WP"});
  hm.setTime(DateTime{1989, 3, 14, 10, 1, 0});
  ASSERT_TRUE(shell::resumeFromSessionLog(s));
  // The damaged tail is not extended: the record starts on a line of its own.
  EXPECT_EQ(readHost("USEM03.Y89"), garbage + "\r\n07-\r\nWord Processor\r\n605890800\0\r\n60\0\r\n"s);
}

// ----------------------------------------------------------------- bad input

TEST(SessionLogParse, DamagedLogsReadAsFarAsTheyGo) {
  auto c = shell::parseSessionLog("");
  EXPECT_EQ(c.menuName, "");
  EXPECT_EQ(c.currentItem, 0);
  EXPECT_FALSE(c.startTime);

  c = shell::parseSessionLog("MAIN\r\nabc\r\nPW\r\n07-\r\nAnn\r\nWP\r\nnone\r\n");
  EXPECT_EQ(c.menuName, "MAIN");
  // Text where a number belongs reads as item 0, and in the start time as no time at all, so no
  // run length is worked out from it.
  EXPECT_EQ(c.currentItem, 0);
  EXPECT_FALSE(c.startTime);

  // An over-long line is cut, and the lines after it stay where they are.
  c = shell::parseSessionLog(std::string(5000, 'M') + "\r\n12345\r\n" + std::string(100, 'p') +
                             "\r\n07-" + std::string(40, 'j') + "\r\nA\r\nD\r\n99999999999999999999999\r\n");
  // Each field has its own width: 8 for the menu, 4 for the item ("12345" reads as 1234), 30 for
  // the password, 19 for the operator line (3 + 16).
  EXPECT_EQ(c.menuName, "MMMMMMMM");
  EXPECT_EQ(c.currentItem, 1234);
  EXPECT_EQ(c.scrambledPassword.size(), 30u);
  EXPECT_EQ(c.operatorLine, "07-" + std::string(16, 'j'));
  EXPECT_EQ(c.description, "D");
  ASSERT_TRUE(c.startTime);
  // A number too large for 64 bits stops at the largest value and does not wrap round to a
  // plausible time.
  EXPECT_EQ(*c.startTime, INT64_MAX);

  c = shell::parseSessionLog("A\0junk\nB\n"s);  // LF alone, text up to the zero byte
  EXPECT_EQ(c.menuName, "A");

  // A Ctrl-Z ends the file: the lines after it are not read.
  c = shell::parseSessionLog("MAIN\0\r\n\x1a" "2\0\r\n"s);
  EXPECT_EQ(c.menuName, "MAIN");
  // The literal above is split before the "2" because a hex escape would otherwise take that digit
  // in.
  EXPECT_EQ(c.currentItem, 0);
  // CR LF ends a line, a CR alone does not.
  c = shell::parseSessionLog("MAIN\0\r\n3\0\rPW\0\r\nSECRET\0\r\n"s);
  // "3", zero byte, CR, "PW" form one line, of which the text up to the zero byte counts. "PW" is
  // lost and SECRET is the third line, the password's place.
  EXPECT_EQ(c.currentItem, 3);
  EXPECT_EQ(c.scrambledPassword, "SECRET");
}

TEST_F(RunCycleTest, AnyLogContentResumesWithoutCrashing) {
  // The fixed seed gives the same random logs on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  std::vector<std::string> logs = {
      "", "MAIN", "MAIN\0\r\n1\0\r\n"s, "\x1a", std::string(200000, '\n'), std::string(100000, 'x'),
      "MAIN\0\r\n2\0\r\nXYZ\0\r\n07-\r\nAnn\0\r\nWP\0\r\nlater\0\r\n"s,
      "MAIN\0\r\n2\0\r\nXYZ\0\r\n07-\r\nAnn\0\r\nWP\0\r\n-99999999999999999999\0\r\n"s,
  };
  for (int i = 0; i < 50; ++i) {
    std::string bytes(rng() % 400, '\0');
    for (char& ch : bytes) ch = static_cast<char>(rng());
    logs.push_back(bytes);
  }
  for (const std::string& log : logs) {
    ASSERT_TRUE(hm.dos().replaceFile("C:\\MENUDIR\\MENU.LOG", log));
    shell::Shell other{ui};
    other.settings = s.settings;
    shell::loadOperatorTable(other);
    // A log that exists resumes whatever it holds, even when empty; the damage shows only in the
    // values, which must stay within the bounds below.
    EXPECT_TRUE(shell::resumeFromSessionLog(other));
    EXPECT_LE(other.session.currentMenu.size(), 8u);
    EXPECT_GE(other.session.operatorNumber, 0);
    // The number indexes the operator table, so it has to stay within 0 to 63.
    EXPECT_LT(other.session.operatorNumber, 64);
  }
  // None of them named a start time that makes a run: no record was written.
  EXPECT_FALSE(dosFile("USEM03.Y89"));
}

TEST_F(RunCycleTest, AFailedWriteKeepsThePreviousFiles) {
  runItem({"FIRST"});
  std::string log = *sessionLog();
  std::string batch = *mtmp();
  // A disk that takes no more than a few bytes a file, for root too.
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit tiny = old;
  // Lowers the soft limit alone. The hard limit stays, so the process may raise it again
  // afterwards.
  tiny.rlim_cur = 8;
  // A write beyond the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
  // the write fail with an error the shell can handle.
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
  // Menu, item and description are the same in both runs, so the later clock is what would make a
  // newly written log differ from the old one.
  hm.setTime(DateTime{1989, 3, 14, 11, 0, 0});
  // The shell does not end on an MTMP.BAT it could not write (which would run
  // nothing, or the previous item again): the operator is told and stays.
  RunOutcome outcome = runItem({"SECOND"}, "\r");
  // The limit holds for the whole process, so it is lifted before the results are checked.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(outcome, RunOutcome::menuChanged);
  EXPECT_EQ(mtmp(), batch);
  EXPECT_EQ(sessionLog(), log);
}

// An MTMP.BAT written but not handed over would run nothing (a shared
// machine's command processor cannot open it): the operator is told, stays at
// the menu, and nothing says the item ran.
TEST_F(RunCycleTest, AnMtmpThatCannotBeHandedOverKeepsTheOperatorAtTheMenu) {
  runItem({"FIRST"});
  const std::string log = *sessionLog();
  // The first run leaves events of its own, so the check below starts from this count.
  const size_t events = hm.auditEvents().size();
  hm.setHandOverRefused(true);
  std::string told;
  // Queued ahead of the Enter that runItem types, so it copies the screen while the message is
  // still waiting for a key.
  hm.call([&](platform::HeadlessMachine& m) { told = m.dump(); });
  EXPECT_EQ(runItem({"SECOND"}, "\r"), RunOutcome::menuChanged);
  EXPECT_NE(told.find("MTMP.BAT CANNOT BE WRITTEN...PRESS ANY KEY"), std::string::npos) << told;
  EXPECT_EQ(sessionLog(), log);
  for (size_t i = events; i < hm.auditEvents().size(); ++i)
    EXPECT_NE(hm.auditEvents()[i].what, "item started");
  // F8's way to DOS alike.
  hm.type("\r");
  // Starts as true so that the false expected below can only have come from exitToDos.
  bool ended = true;
  // No stop means that exitToDos returned to its caller and the shell is still running.
  EXPECT_FALSE(hm.run([&] { ended = shell::exitToDos(s); }).has_value());
  EXPECT_FALSE(ended);
}

TEST_F(RunCycleTest, AMissingDataDriveKeepsTheShellAtTheMenu) {
  s.settings.dataDrive = 'Q';
  // The Enter answers the message about the failed write; without it the run would stop waiting
  // for a key.
  EXPECT_EQ(runItem({"WP"}, "\r"), RunOutcome::menuChanged);
  s.settings.dataDrive = 'C';
  // Checks C: to show that the shell did not fall back to another drive when its own was missing.
  EXPECT_FALSE(mtmp());
  EXPECT_FALSE(sessionLog());
}

}  // namespace
}  // namespace shelltest
