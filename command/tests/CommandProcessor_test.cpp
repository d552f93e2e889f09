// COMMAND.COM: batch files and command lines run for real on a temporary
// machine, with small host scripts standing in for programs.
#include "command/CommandProcessor.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "command/BatchFile.h"
#include "platform/Dos.h"
#include "platform/Headless.h"
#include "command/tests/ProcessorFixture.h"

using namespace std::string_literals;
namespace fs = std::filesystem;

namespace command {
using namespace platform;
namespace {

// ------------------------------------------------------------- batch lines

TEST(BatchFile, LinesAsDosReadsThem) {
  std::string bytes = "ECHO OFF\r\nCLS\nLAST\r\n\x1aIGNORED\r\n";
  EXPECT_EQ(batchLineAt(bytes, 0), "ECHO OFF");
  EXPECT_EQ(batchLineAt(bytes, 1), "CLS");
  EXPECT_EQ(batchLineAt(bytes, 2), "LAST");
  EXPECT_FALSE(batchLineAt(bytes, 3));
  EXPECT_EQ(batchLineAt("NO END", 0), "NO END");
  EXPECT_FALSE(batchLineAt("", 0));
}

TEST(BatchFile, ParametersAndVariables) {
  // Entry 0 is the name the batch file was started by, so %1 is entry 1. %3 lies past the end and
  // becomes empty text.
  std::vector<std::string> params{"GO", "one", "two"};
  // The lookup knows the name in capitals alone, so %home% in the table works only if the name is
  // put in capitals before it is asked for.
  auto vars = [](std::string_view name) -> std::optional<std::string> {
    if (name == "HOME") return "C:\\U";
    return std::nullopt;
  };
  // A doubled percent sign becomes one and is not looked at again: %%HOME%% gives %HOME% and %%1
  // gives %1, not their values. An unknown variable between two percent signs vanishes, leaving
  // just the full stop of the %NONE% case.
  struct Case {
    const char* line;
    const char* out;
  } cases[] = {
      {"ECHO %0 %1 %2 %3", "ECHO GO one two "},
      {"ECHO 100%% %HOME%\\X %NONE%.", "ECHO 100% C:\\U\\X ."},
      {"ECHO 50% off", "ECHO 50% off"},  // no closing "%": stays
      {"ECHO %home%", "ECHO C:\\U"},
      {"ECHO %", "ECHO %"},
      {"RUN 50%% %%HOME%% %%1", "RUN 50% %HOME% %1"},  // a bracket answer's "%", as written
  };
  for (const Case& c : cases) EXPECT_EQ(expandBatchLine(c.line, params, vars), c.out) << c.line;
}

TEST(BatchFile, RedirectionsAndPipesOutsideQuotes) {
  // The redirections are taken out of the command and kept in the order typed, and a quoted target
  // loses its quotes. The leading @ is reported by a flag and is not part of the first command.
  CommandLine l = parseCommandLine("@ SORT < C:\\IN.TXT >> \"C:\\OUT FILE\" | MORE");
  EXPECT_TRUE(l.quiet);
  ASSERT_EQ(l.stages.size(), 2u);
  EXPECT_EQ(l.stages[0].command, "SORT ");  // the blank before "<" stays, as on DOS
  ASSERT_EQ(l.stages[0].redirections.size(), 2u);
  EXPECT_EQ(l.stages[0].redirections[0].kind, Redirection::Kind::input);
  EXPECT_EQ(l.stages[0].redirections[0].target, "C:\\IN.TXT");
  EXPECT_EQ(l.stages[0].redirections[1].kind, Redirection::Kind::append);
  EXPECT_EQ(l.stages[0].redirections[1].target, "C:\\OUT FILE");
  EXPECT_EQ(l.stages[1].command, "MORE");

  // Just <, > and | have a meaning, and only outside quotes. The semicolon, &&, $( ) and
  // backquotes stay in the command as plain text.
  l = parseCommandLine("PROG \"a | b > c\" ; && $(x) `y`");
  ASSERT_EQ(l.stages.size(), 1u);
  EXPECT_TRUE(l.stages[0].redirections.empty());
  EXPECT_EQ(l.stages[0].command, "PROG \"a | b > c\" ; && $(x) `y`");

  // A pipe or redirection sign with nothing after it is an error, while a line of blanks is valid
  // and has no stages.
  EXPECT_TRUE(parseCommandLine("A |").syntaxError);
  EXPECT_TRUE(parseCommandLine("A >").syntaxError);
  EXPECT_TRUE(parseCommandLine(":LABEL").label);
  EXPECT_TRUE(parseCommandLine("   ").stages.empty());
}

TEST(BatchFile, CommandWordsAsDosSplitsThem) {
  // A dot or backslash ends the word after CD or ECHO but belongs to the name in ZARVEK.EXE or a
  // full path. The tail keeps its leading blank, since ECHO and others need to see exactly what
  // was typed; blanks before the word are dropped.
  struct Case {
    const char* command;
    const char* name;
    const char* tail;
  } cases[] = {
      {"CD..", "CD", ".."},
      {"cd\\menudir", "cd", "\\menudir"},
      {"ECHO.", "ECHO", "."},
      {"ECHO hi", "ECHO", " hi"},
      {"DIR/W", "DIR", "/W"},
      {"C:\\MENUDIR\\ZARVEK C:\\MENUDIR\\ /T", "C:\\MENUDIR\\ZARVEK", " C:\\MENUDIR\\ /T"},
      {"ZARVEK.EXE", "ZARVEK.EXE", ""},
      {"  nano notes.txt", "nano", " notes.txt"},
  };
  for (const Case& c : cases) {
    CommandWord w = splitCommandWord(c.command);
    EXPECT_EQ(w.name, c.name) << c.command;
    EXPECT_EQ(w.tail, c.tail) << c.command;
  }
  // Quotes hold blanks together and are then removed, even in the middle of a word: d"e f"g
  // becomes "de fg".
  EXPECT_EQ(splitArguments(" a  \"b c\"  d\"e f\"g ;&| $(x)"),
            (std::vector<std::string>{"a", "b c", "de fg", ";&|", "$(x)"}));
  // Just one character after ECHO is dropped, a blank or a dot, and blanks further on are kept.
  EXPECT_EQ(echoText(" hello  there"), "hello  there");
  EXPECT_EQ(echoText(".text"), "text");
  EXPECT_EQ(commandArgument("  \\X  "), "\\X");
}

// -------------------------------------------------------- the processor

class CommandProcessorTest : public platformtest::ProcessorTest {
 public:
  // The environment names a directory for drive C that does not exist here. The processor must
  // still start in the root, which the prompts expected in these tests depend on.
  CommandProcessorTest() {
    startProcessor({"PATH=/usr/bin:/bin", "HOME=/root", "ZARVEK_CWD_C=\\STALE"});
    std::filesystem::create_directories(host('C', "MENUDIR"));
    std::filesystem::create_directories(host('C', "BIN"));
    // SHOW prints each argument in brackets, and where it runs.
    program('C', "BIN/SHOW", "for a in \"$@\"; do printf '[%s]' \"$a\"; done; echo; pwd > \"$0.cwd\"\n");
  }
  std::string readHostFile(const std::string& path) { return platformtest::readHost(path); }
};

TEST_F(CommandProcessorTest, TheMenuCycleChainsBatchFilesWithoutReturning) {
  // MENU.BAT as INSTALL writes it, with a line after MTMP that must never run.
  file('C', "MENU.BAT", "ECHO OFF\r\nC:\\MENUDIR\\ZARVEK C:\\MENUDIR\\ \r\nC:\\MENUDIR\\MTMP\r\nECHO BACK IN MENU.BAT\r\n");
  std::string mtmp = *dos.hostPath("C:\\MENUDIR\\MTMP.BAT");  // this session's copy
  std::filesystem::create_directories(std::filesystem::path(mtmp).parent_path());
  // A session folder is this account's alone, or it is not used.
  std::filesystem::permissions(std::filesystem::path(mtmp).parent_path(), std::filesystem::perms::owner_all);
  std::string log = hm.root() + "/zarvek.log";
  // The shell stand-in: the first run writes an item's MTMP.BAT, the second F8's.
  program('C', "MENUDIR/ZARVEK.EXE",
          "echo \"$*\" >> " + log + "\n"
          "if [ $(wc -l < " + log + ") -eq 1 ]; then\n"
          "  printf 'ECHO OFF\\r\\nCLS\\r\\nC:\\\\BIN\\\\SHOW item U\\r\\nC:\\\\MENU\\r\\n' > " + mtmp + "\n"
          "else\n"
          "  printf 'ECHO OFF\\r\\nCLS\\r\\nECHO Welcome to DOS.\\r\\n' > " + mtmp + "\n"
          "fi\n");
  std::string out = run("MENU");
  // Two lines mean the menu program ran twice. The argument reaches it as a DOS path, and the
  // blank at the end of the line in MENU.BAT adds no empty one.
  EXPECT_EQ(readHostFile(log), "C:\\MENUDIR\\\nC:\\MENUDIR\\\n");
  // One call runs the whole chain: MENU, the program, MTMP with the item, MENU again, the program,
  // then MTMP with the welcome. Each batch file takes the place of the one before, so nothing
  // returns to the last line of MENU.BAT. The first ECHO OFF is shown because echo was still on;
  // the later ones are silent because the setting lasts along the chain.
  EXPECT_EQ(out, "C:\\>ECHO OFF\n[item][U]\nWelcome to DOS.\n");
  EXPECT_EQ(out.find("BACK"), std::string::npos);
  // The prompt echoes commands again afterwards.
  EXPECT_EQ(run("ECHO"), "ECHO is on\n");
}

TEST_F(CommandProcessorTest, CallReturnsAndParametersArrive) {
  file('C', "INNER.BAT", "@ECHO inner %1\r\n");
  // INNER gets an x as its own %1, and OUTER has its own parameters again once CALL returns. SHIFT
  // moves them down by one, so the last ECHO shows what was %2.
  file('C', "OUTER.BAT", "@ECHO OFF\r\nCALL INNER x\r\nECHO outer %0 %1 %2\r\nSHIFT\r\nECHO %1\r\n");
  // A quoted parameter keeps its quotes, as on DOS: put into a line it is still one word.
  EXPECT_EQ(run("OUTER a \"b c\""), "inner x\nouter OUTER a \"b c\"\n\"b c\"\n");
}

TEST_F(CommandProcessorTest, GotoIfAndErrorLevel) {
  program('C', "BIN/FAIL", "exit 3\n");
  // ERRORLEVEL n is true for a code of n or more, so a code of 3 passes the test for 3 and fails
  // the one for 4. A GOTO to a missing label ends the batch file, so the last ECHO does not run.
  file('C', "T.BAT",
       "@ECHO OFF\r\nC:\\BIN\\FAIL\r\nIF ERRORLEVEL 3 GOTO three\r\nECHO not three\r\n:three\r\n"
       "IF NOT ERRORLEVEL 4 ECHO below four\r\nIF EXIST C:\\T.BAT ECHO exists\r\n"
       "IF %1==go ECHO went\r\nGOTO nowhere\r\nECHO never\r\n");
  EXPECT_EQ(run("T go"), "below four\nexists\nwent\nLabel not found\n");
  // The code is still the one FAIL ended with: the ECHO, IF and GOTO lines after it leave it
  // alone.
  EXPECT_EQ(cp->errorLevel(), 3);
}

TEST_F(CommandProcessorTest, DrivesAndDirectories) {
  hm.addDrive('D');
  std::filesystem::create_directories(host('D', "DATA/SUB"));
  EXPECT_EQ(cp->promptText(), "C:\\>");
  EXPECT_EQ(run("cd menudir"), "");
  EXPECT_EQ(cp->promptText(), "C:\\MENUDIR>");
  EXPECT_EQ(run("CD"), "C:\\MENUDIR\n");
  EXPECT_EQ(run("D:"), "");
  EXPECT_EQ(cp->promptText(), "D:\\>");
  EXPECT_EQ(run("CD DATA\\SUB"), "");
  EXPECT_EQ(run("CD.."), "");
  EXPECT_EQ(cp->promptText(), "D:\\DATA>");
  EXPECT_EQ(run("CD C:"), "C:\\MENUDIR\n");  // each drive keeps its own directory
  // This changes the directory kept for C: while D: stays the current drive; the switch to C:
  // afterwards shows it.
  EXPECT_EQ(run("CD C:\\BIN"), "");
  EXPECT_EQ(run("C:"), "");
  EXPECT_EQ(cp->promptText(), "C:\\BIN>");
  EXPECT_EQ(run("CD \\NOPE"), "Invalid directory\n");
  EXPECT_EQ(run("Q:"), "Invalid drive specification\n");
  EXPECT_EQ(run("CD\\"), "");
  EXPECT_EQ(cp->promptText(), "C:\\>");
  // A program starts in the host folder of the current directory.
  run("CD \\MENUDIR");
  run("C:\\BIN\\SHOW");
  // SHOW writes its working folder to a file beside itself and not to its output, so the other
  // tests see just the arguments.
  EXPECT_EQ(readHostFile(host('C', "BIN/SHOW.cwd")), host('C', "MENUDIR") + "\n");
}

TEST_F(CommandProcessorTest, RedirectionAndPipes) {
  EXPECT_EQ(run("ECHO first > C:\\OUT.TXT"), "");
  // No blank stands before >> here, so none is written, unlike in the line for "first".
  EXPECT_EQ(run("ECHO second>>C:\\OUT.TXT"), "");
  // An internal command writes a file as DOS text, the blank before ">" included.
  EXPECT_EQ(readHostFile(host('C', "OUT.TXT")), "first \r\nsecond\r\n");
  EXPECT_EQ(run("TYPE C:\\OUT.TXT"), "first \r\nsecond\r\n");
  // The host's sort gets the file as it is, so the CRs pass through and come back in its output.
  EXPECT_EQ(run("sort -r < C:\\OUT.TXT"), "second\r\nfirst \r\n");
  EXPECT_EQ(run("ECHO hello | tr a-z A-Z"), "HELLO\n");
  EXPECT_EQ(run("TYPE C:\\OUT.TXT | sort -r | head -1"), "second\r\n");
  EXPECT_EQ(run("ECHO gone > NUL"), "");
  // When the input cannot be opened the message is all that appears: sort is not run on some other
  // input.
  EXPECT_EQ(run("sort < C:\\MISSING.TXT"), "File not found\n");
}

TEST_F(CommandProcessorTest, UnknownCommands) {
  EXPECT_EQ(run("NOSUCHTHING"), "Bad command or file name\n");
  EXPECT_EQ(run("C:\\BIN\\NOSUCH"), "Bad command or file name\n");
  // The file exists but has no execute permission, and is reported just like a missing one.
  file('C', "BIN/PLAIN", "not executable");
  EXPECT_EQ(run("C:\\BIN\\PLAIN"), "Bad command or file name\n");
}

TEST_F(CommandProcessorTest, ShellCharactersStartNothing) {
  // Lines as the menu writes them for bracket answers that try to start commands.
  std::string marker = hm.root() + "/pwned";
  // The line tries a semicolon, &&, a pipe in quotes, $( ) and backquotes. If any of them worked
  // as in a shell, the marker file would be made.
  std::string line = "C:\\BIN\\SHOW a;touch " + marker + " && touch " + marker + " \"x | touch " + marker +
                     "\" $(touch " + marker + ") `touch " + marker + "` * ~ 'q'";
  std::string out = run(line);
  EXPECT_FALSE(std::filesystem::exists(marker));
  // Blanks part the arguments and double quotes hold one together; nothing else has a meaning. The
  // semicolon stays inside its word, the star and tilde are not expanded, and single quotes are
  // passed on.
  EXPECT_EQ(out, "[a;touch][" + marker + "][&&][touch][" + marker + "][x | touch " + marker + "][$(touch][" +
                     marker + ")][`touch][" + marker + "`][*][~]['q']\n");
  EXPECT_EQ(run("ECHO $(touch " + marker + ") `touch " + marker + "` ; touch " + marker),
            "$(touch " + marker + ") `touch " + marker + "` ; touch " + marker + "\n");
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(CommandProcessorTest, HostProgramsGetHostPathsAndSystemProgramsDosPaths) {
  // A full DOS path becomes the host's path even when the file does not exist yet, as for new.txt,
  // with its name in capitals. C:menu has no backslash after the drive and is passed on as typed.
  file('C', "MENUDIR/NOTES.TXT", "x");
  EXPECT_EQ(run("C:\\BIN\\SHOW C:\\MENUDIR\\NOTES.TXT c:\\menudir\\new.txt C:menu"),
            "[" + host('C', "MENUDIR/NOTES.TXT") + "][" + host('C', "MENUDIR/NEW.TXT") + "][C:menu]\n");
  // A program ending in .EXE is given its DOS paths unchanged, where SHOW, without an extension,
  // gets host paths. It is started below as TOOL, with the extension left out.
  program('C', "BIN/TOOL.EXE", "for a in \"$@\"; do printf '[%s]' \"$a\"; done; echo\n");
  EXPECT_EQ(run("C:\\BIN\\TOOL C:\\MENUDIR\\ /T"), "[C:\\MENUDIR\\][/T]\n");
  // Along the DOS PATH, then the host's.
  EXPECT_EQ(run("TOOL x"), "Bad command or file name\n");
  run("PATH C:\\BIN");
  EXPECT_EQ(run("PATH"), "PATH=C:\\BIN\n");
  EXPECT_EQ(run("TOOL x"), "[x]\n");
  EXPECT_EQ(run("ECHO hi | WC -l"), "1\n");  // the host's wc, its name typed in capitals
}

TEST_F(CommandProcessorTest, EnvironmentGoesToChildren) {
  // The child sees two paths: PATH stays the host's, so that scripts still find the host's tools,
  // and the one set with the PATH command arrives as ZARVEK_DOS_PATH. The current directory of C:
  // goes along as well.
  program('C', "BIN/ENV", "echo \"$GREETING|$PATH|$ZARVEK_DOS_PATH|$ZARVEK_CWD_C\"\n");
  run("SET greeting=hello there");
  run("PATH C:\\BIN;C:\\MENUDIR");
  run("CD \\MENUDIR");
  // The name ENV finds the script in C:\BIN because the DOS path is searched before the host's.
  // SET put the name greeting in capitals and kept the blank in its value.
  EXPECT_EQ(run("ENV"), "hello there|/usr/bin:/bin|C:\\BIN;C:\\MENUDIR|\\MENUDIR\n");
  EXPECT_EQ(cp->variable("GREETING"), "hello there");
  // An empty value removes the variable, so looking it up afterwards gives no value and not an
  // empty text.
  run("SET GREETING=");
  EXPECT_FALSE(cp->variable("GREETING"));
  EXPECT_EQ(run("SET NOEQUALS"), "Syntax error\n");
}

TEST_F(CommandProcessorTest, EchoAndOtherInternalCommands) {
  // The first line is shown because echo is still on. "ECHO   spaced" loses one of its three
  // blanks, a bare ECHO tells the state, and REM and the label give nothing. @ECHO ON hides
  // itself, so the last line is the first to be shown again, followed by its own output.
  file('C', "E.BAT", "ECHO OFF\r\nECHO.\r\nECHO   spaced\r\nECHO\r\nREM nothing\r\n:label\r\n@ECHO ON\r\nECHO shown\r\n");
  EXPECT_EQ(run("E"), "C:\\>ECHO OFF\n\n  spaced\nECHO is off\nC:\\>ECHO shown\nshown\n");
  run("PROMPT $N$G");
  EXPECT_EQ(cp->promptText(), "C>");
  run("PROMPT");
  EXPECT_EQ(cp->promptText(), "C:\\>");
  run("MD C:\\NEW");
  EXPECT_TRUE(std::filesystem::is_directory(host('C', "NEW")));
  file('C', "NEW/A.TXT", "a");
  EXPECT_EQ(run("REN C:\\NEW\\A.TXT B.TXT"), "");
  EXPECT_TRUE(std::filesystem::exists(host('C', "NEW/B.TXT")));
  EXPECT_EQ(run("DEL C:\\NEW\\B.TXT"), "");
  EXPECT_EQ(run("RD C:\\NEW"), "");
  EXPECT_FALSE(std::filesystem::exists(host('C', "NEW")));
  // EXIT only sets a flag, which whoever feeds the processor its lines has to ask for.
  run("EXIT");
  EXPECT_TRUE(cp->exitRequested());
}

TEST_F(CommandProcessorTest, ABatchFileRewrittenWhileItRunsGoesOnByLine) {
  // INSTALL rewrites MENU.BAT while MENU.BAT runs it: the next line is read afresh.
  std::string menuBat = *dos.hostPath("C:\\MENU.BAT");
  // The script replaces MENU.BAT while its second line is running. The two texts differ in the
  // third line alone, so the output tells which was read; a file loaded whole at the start would
  // give the old one. Four backslashes here are two in the script and one in the file it prints.
  program('C', "BIN/REWRITE", "printf '@ECHO OFF\\r\\nC:\\\\BIN\\\\REWRITE\\r\\nECHO new third line\\r\\n' > " + menuBat + "\n");
  file('C', "MENU.BAT", "@ECHO OFF\r\nC:\\BIN\\REWRITE\r\nECHO old third line\r\n");
  EXPECT_EQ(run("MENU"), "new third line\n");
}

TEST_F(CommandProcessorTest, LongAndDamagedBatchFiles) {
  std::string big = "@ECHO OFF\r\n";
  for (int i = 0; i < 20000; ++i) big += "REM line " + std::to_string(i) + "\r\n";
  big += "ECHO end of a long one\r\n";
  file('C', "BIG.BAT", big);
  EXPECT_EQ(run("BIG"), "end of a long one\n");
  file('C', "BIN.BAT", "@ECHO OFF\r\n\x01\x02\xff\x00 junk\r\n" + std::string(10000, 'x') + "\r\nECHO still\x1a\r\nECHO cut off\r\n");
  std::string out = run("BIN");
  // A line of damaged bytes is refused like any unknown command, and the batch file goes on after
  // it.
  EXPECT_NE(out.find("Bad command or file name\n"), std::string::npos);
  // The Ctrl-Z straight after "still" ends that line and the file, so "cut off" must not follow.
  // The six characters compared are the word and its line end.
  EXPECT_EQ(out.substr(out.size() - 6), "still\n");
}

// The real program, for what only a process of its own can show.
class CommandComTest : public ::testing::Test {
 public:
  HeadlessMachine hm;
  std::string exe = std::string(ZARVEK_BINARY_DIR) + "/dist/COMMAND.COM";

  // The check stands here and not in the constructor because a skip in SetUp keeps the test's body
  // from running.
  void SetUp() override {
    if (access(exe.c_str(), X_OK) != 0) GTEST_SKIP() << "COMMAND.COM is not built";
    std::filesystem::create_directories(hm.hostPathOfDrive('C') + "/BIN");
  }
  void program(const std::string& rel, const std::string& body) {
    std::string path = hm.hostPathOfDrive('C') + "/" + rel;
    // The stream is a temporary and closes at the end of this statement. The script is thus
    // complete before it is made executable, and no open writer can keep it from being started.
    std::ofstream(path) << "#!/bin/sh\n" << body;
    chmod(path.c_str(), 0755);
  }
  void file(const std::string& rel, const std::string& bytes) {
    std::ofstream(hm.hostPathOfDrive('C') + "/" + rel, std::ios::binary) << bytes;
  }
  // Runs COMMAND.COM /C line (or with the given arguments) in a process group
  // of its own, from its copy in C:\ when there is one; its output.
  std::string runCommandCom(const std::string& line, int& status, std::vector<std::string> args = {}) {
    // Without arguments the line is run through /C; with them the line is ignored.
    if (args.empty()) args = {"/C", line};
    std::string program = fs::exists(hm.hostPathOfDrive('C') + "/COMMAND.COM")
                              ? hm.hostPathOfDrive('C') + "/COMMAND.COM"
                              : exe;
    std::string out = hm.root() + "/cc.out";
    pid_t pid = fork();
    if (pid == 0) {
      // The scripts in these tests send signals to their whole group. In a group of its own
      // COMMAND.COM gets them, and the test runner does not.
      setpgid(0, 0);
      int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(fd, 1);
      dup2(fd, 2);
      // With an empty input nothing can wait for a key, and the program finds no terminal there.
      int devnull = ::open("/dev/null", O_RDONLY);
      dup2(devnull, 0);
      setenv("ZARVEK_ROOT", hm.root().c_str(), 1);
      setenv("ZARVEK_SESSION", "cc", 1);
      unsetenv("ZARVEK_CUR_DRIVE");
      if (chdir((hm.hostPathOfDrive('C')).c_str()) != 0) _exit(126);
      // The array holds pointers into program and args, not copies, so both must stay unchanged
      // until execv. It needs the null pointer at its end.
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    // A death by signal is told apart from a normal end by adding 128, as shells do: SIGINT,
    // number 2, would give 130.
    status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    std::ifstream in(out);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
};

TEST_F(CommandComTest, BreakKeysNeverEndABatchFile) {
  // Ctrl-C, Ctrl-\ and Ctrl-Z reach the whole foreground group: the program
  // dies or stops, and the batch file goes on to its last line.
  program("BIN/INT", "kill -INT 0; sleep 1; echo not reached\n");
  program("BIN/QUIT", "kill -QUIT 0; sleep 1; echo not reached\n");
  // Unlike the two scripts before it, this one has to live through its signal and print the line
  // after it.
  program("BIN/STOP", "kill -TSTP 0; echo went on after a stop\n");
  file("CYCLE.BAT", "@ECHO OFF\r\nC:\\BIN\\INT\r\nECHO after int\r\nC:\\BIN\\QUIT\r\nECHO after quit\r\n"
                    "C:\\BIN\\STOP\r\nECHO the way back\r\n");
  int status = -1;
  std::string out = runCommandCom("C:\\CYCLE", status);
  EXPECT_EQ(out, "after int\nafter quit\nwent on after a stop\nthe way back\n");
  // A zero shows that COMMAND.COM ended normally, although the signals went to it as well.
  EXPECT_EQ(status, 0);
}

TEST_F(CommandComTest, ItsDriveAndDirectoryComeBackToItsParent) {
  std::filesystem::create_directories(hm.hostPathOfDrive('C') + "/MENUDIR");
  // A process cannot change its parent's directory, so the inner COMMAND has to hand its own back
  // when it ends. The last CD shows \BIN and not the \MENUDIR set before it.
  file("GO.BAT", "@CD \\MENUDIR\r\n@C:\\COMMAND /C CD \\BIN\r\n@CD\r\n");
  // GO.BAT starts C:\COMMAND, so a copy must be there; runCommandCom then uses the same copy for
  // the outer one.
  std::filesystem::copy_file(exe, hm.hostPathOfDrive('C') + "/COMMAND.COM");
  int status = -1;
  EXPECT_EQ(runCommandCom("C:\\GO", status), "C:\\BIN\n");
}

TEST_F(CommandComTest, BootWithoutATerminalSaysSoAndRunsNothing) {
  // The boot on a terminal, and MENU found from any directory, are in BootChain_test.
  fs::copy_file(exe, hm.hostPathOfDrive('C') + "/COMMAND.COM");
  file("AUTOEXEC.BAT", "@ECHO OFF\r\nCD \\BIN\r\nMENU\r\n");
  file("MENU.BAT", "@ECHO the menu starts\r\n");
  int status = -1;
  std::string out = runCommandCom("", status, {"--boot"});
  // The comparison is exact, so the text of MENU.BAT must be missing: without a terminal neither
  // batch file is run.
  EXPECT_EQ(out, "COMMAND.COM needs a terminal to start the menu.\n");
  EXPECT_NE(status, 0);
}

}  // namespace
}  // namespace command
