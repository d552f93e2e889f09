// COMMAND.COM's printer device, COPY and FOR, run for real on a temporary
// machine; the printer is ZARVEK_PRN pointing at a file or a program.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "command/BatchFile.h"
#include "command/CommandProcessor.h"
#include "platform/Dos.h"
#include "platform/Headless.h"
#include "command/tests/ProcessorFixture.h"
#include "platform/tests/ScopedEnv.h"
#include "platform/tests/TempRoot.h"

namespace fs = std::filesystem;
using platformtest::readHost;
using platformtest::writeHost;

namespace command {
using namespace platform;
namespace {

// ------------------------------------------------------------- the parsers

TEST(ForSyntax, TheFormsDosReads) {
  // Each row gives the text that follows the word FOR, and then the parts expected from it.
  // Blanks, commas, semicolons and equal signs all part the items of the set, while a quoted item
  // stays whole and keeps its quotes. Redirection and pipe signs inside the brackets are plain
  // characters of an item.
  struct Case {
    const char* text;
    char variable;
    std::vector<std::string> set;
    const char* command;
  } good[] = {
      {" %F IN (*.TXT A.BAT) DO TYPE %F", 'F', {"*.TXT", "A.BAT"}, "TYPE %F"},
      {" %a in(x,y;z=w) do  ECHO %a > PRN ", 'a', {"x", "y", "z", "w"}, "ECHO %a > PRN"},
      {" %1 IN ( \"a b\" c ) DO X %1", '1', {"\"a b\"", "c"}, "X %1"},
      {" %V IN () DO ECHO", 'V', {}, "ECHO"},
      {" %V IN (a>b c|d) DO ECHO %V", 'V', {"a>b", "c|d"}, "ECHO %V"},
  };
  // The ASSERT has to come before the comparisons, since they look into the optional and an empty
  // one has nothing to look into.
  for (const Case& c : good) {
    std::optional<ForCommand> f = parseForCommand(c.text);
    ASSERT_TRUE(f) << c.text;
    EXPECT_EQ(f->variable, c.variable) << c.text;
    EXPECT_EQ(f->set, c.set) << c.text;
    EXPECT_EQ(f->command, c.command) << c.text;
  }
  // Each of these lacks or spoils one part of the form: the percent sign, a one-character
  // variable, IN, either bracket, DO or a command after it. DOX is refused because DO must stand
  // as a word of its own.
  for (const char* bad : {"", " F IN (a) DO X", " %FF IN (a) DO X", " %F (a) DO X", " %F IN a DO X",
                          " %F IN (a DO X", " %F IN (a) X", " %F IN (a) DO", " %F IN (a) DOX",
                          " %% IN (a) DO X"})
    EXPECT_FALSE(parseForCommand(bad)) << bad;

  // One pass over the text, and what is put in is not looked at again: the %G that arrives with
  // the item A%G.TXT stays, as do the %G of another variable and the lone percent sign at the end.
  EXPECT_EQ(substituteForVariable("COPY %F %F.BAK %G 100%", 'F', "A%G.TXT"),
            "COPY A%G.TXT A%G.TXT.BAK %G 100%");
}

// A plus sign between names sets joined, with or without blanks around it. A switch may stand
// anywhere and also ends the name before it, so "A:/-Y" gives the target A: and a switch.
TEST(CopySyntax, SourcesTargetAndSwitches) {
  struct Case {
    const char* tail;
    std::vector<std::string> sources;
    bool joined;
    const char* target;
    const char* error;
  } cases[] = {
      {" A.TXT B.TXT", {"A.TXT"}, false, "B.TXT", ""},
      {" A+B C", {"A", "B"}, true, "C", ""},
      {" A + B+C /Y D", {"A", "B", "C"}, true, "D", ""},
      {" *.TXT A:/-Y", {"*.TXT"}, false, "A:", ""},
      {" \"LONG NAME.TXT\",X", {"LONG NAME.TXT"}, false, "X", ""},
      {" /B A PRN /V", {"A"}, false, "PRN", ""},
      {"", {}, false, "", "Required parameter missing"},
      {" /Y", {}, false, "", "Required parameter missing"},
      {" A B C", {"A"}, false, "B", "Too many parameters"},
      {" A /Q B", {"A"}, false, "", "Invalid switch - /Q"},
  };
  for (const Case& c : cases) {
    CopyArguments a = parseCopyArguments(c.tail);
    EXPECT_EQ(a.error, c.error) << c.tail;
    // A refused line is compared by its message alone; the sources and target written in those
    // rows of the table are not checked.
    if (!a.error.empty()) continue;
    EXPECT_EQ(a.sources, c.sources) << c.tail;
    EXPECT_EQ(a.joined, c.joined) << c.tail;
    EXPECT_EQ(a.target, c.target) << c.tail;
  }
  // When both switches are given, the later one holds for the whole line: /B comes after /A here,
  // so binary is set and ascii is cleared again.
  CopyArguments a = parseCopyArguments(" /A X /B Y");
  EXPECT_TRUE(a.binary);
  EXPECT_FALSE(a.ascii);
}

TEST(CopySyntax, WildcardTargetsFillFromTheSourceName) {
  struct Case {
    const char* pattern;
    const char* name;
    const char* out;
  } cases[] = {
      {"*.BAK", "REPORT.TXT", "REPORT.BAK"},   {"*.*", "A.TXT", "A.TXT"},
      {"??X.*", "ABC.TXT", "ABX.TXT"},          {"B*.*", "A.TXT", "B.TXT"},
      {"*", "A.TXT", "A"},                      {"X?????????.T??", "AB.C", "XB.T"},
      {"NEW*.*", "LONGNAME.TXT", "NEWGNAME.TXT"}, {"*.b?k", "readme", "README.BK"},
  };
  for (const Case& c : cases) EXPECT_EQ(applyNameTemplate(c.pattern, c.name), c.out) << c.pattern;
}

// Only the last part of a path decides, so C:\PRN\X.TXT is an ordinary file while C:\PRN.DOC is
// the printer. A name must match in full up to its dot or colon, which leaves PRINTER and
// CONSOLE.TXT as files.
TEST(PrinterText, DevicesAndLineEnds) {
  // As DOS treats them: in any folder, with any extension, with a colon.
  struct Case {
    const char* name;
    // The value absent marks names that are still known as devices and have a title, such as LPT2
    // or COM1; none marks ordinary names, such as LPT4 and COM5, whose title is empty.
    DeviceName device;
    const char* title;
  } cases[] = {
      {"PRN", DeviceName::printer, "PRN"},          {"prn:", DeviceName::printer, "PRN"},
      {"LPT1", DeviceName::printer, "LPT1"},        {"lpt1:", DeviceName::printer, "LPT1"},
      {"PRN.TXT", DeviceName::printer, "PRN"},      {"C:\\PRN.DOC", DeviceName::printer, "PRN"},
      {"C:PRN", DeviceName::printer, "PRN"},        {"con", DeviceName::console, "CON"},
      {"C:\\MENUDIR\\CON.BAT", DeviceName::console, "CON"},
      {"NUL:", DeviceName::nul, "NUL"},             {"sub\\nul.txt", DeviceName::nul, "NUL"},
      {"LPT2", DeviceName::absent, "LPT2"},         {"lpt3:", DeviceName::absent, "LPT3"},
      {"AUX", DeviceName::absent, "AUX"},           {"aux.c", DeviceName::absent, "AUX"},
      {"COM1.TXT", DeviceName::absent, "COM1"},     {"C:\\MENUDIR\\com4", DeviceName::absent, "COM4"},
      {"PRINTER", DeviceName::none, ""},            {"COM5", DeviceName::none, ""},
      {"LPT4", DeviceName::none, ""},               {"CONSOLE.TXT", DeviceName::none, ""},
      {"NULL", DeviceName::none, ""},               {"C:\\PRN\\X.TXT", DeviceName::none, ""},
      {"C:", DeviceName::none, ""},                 {"*.TXT", DeviceName::none, ""},
      {"C:\\MENUDIR\\", DeviceName::none, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(deviceNamed(c.name), c.device) << c.name;
    EXPECT_EQ(deviceTitle(c.name), c.title) << c.name;
  }
  // The flag carries over from one call to the next, so text that arrives in pieces is treated as
  // one stream. It starts false, and the first call leaves it set because its piece ends in a CR;
  // without it the next piece's leading line feed would get a second CR.
  bool afterCr = false;
  EXPECT_EQ(printerLines("a\nb\r\nc\r", afterCr), "a\r\nb\r\nc\r");
  EXPECT_EQ(printerLines("\nd\n\n", afterCr), "\nd\r\n\r\n");  // the CR came with the last piece
}

// -------------------------------------------------------- the processor

class CopyForTest : public platformtest::ProcessorTest {
 public:
  // Built from hm, which belongs to the base class and so exists by the time this initializer
  // runs; the constructor body then hands the path to the processor.
  std::string printerFile = hm.root() + "/printed.txt";

  // BIN and SUB made here appear in each full listing of drive C that the tests compare, so
  // another entry in the root would have to be added to those lists too. SHOW makes visible what a
  // host program receives: a DOS path to an existing file arrives as its host path, a plain word
  // unchanged.
  CopyForTest() {
    startProcessor({"PATH=/usr/bin:/bin", "ZARVEK_PRN=" + printerFile});
    fs::create_directories(host('C', "BIN"));
    fs::create_directories(host('C', "SUB"));
    // SHOW prints each argument in brackets.
    program('C', "BIN/SHOW", "for a in \"$@\"; do printf '[%s]' \"$a\"; done; echo\n");
  }
  // Output to the printer file is added to what is there, so the file is removed after reading;
  // the next call then returns only what was printed in between.
  std::string printed() {
    std::string text = readHost(printerFile);
    fs::remove(printerFile);
    return text;
  }
  // The host names of a folder, the hidden ones (a temporary file) included.
  std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    // A directory iterator gives entries in no set order, so they are sorted to compare with a
    // fixed list.
    std::sort(names.begin(), names.end());
    return names;
  }
};

// ---------------------------------------------------------------- PRN

TEST_F(CopyForTest, OutputToPrnIsPrintedInTextModeOneJobPerCommand) {
  // The literal is split after \x1a because the "af" that follows are hexadecimal digits too and
  // would be read as part of the escape.
  file('C', "REPORT.TXT", "dos line\r\nhost line\n\x1a" "after the end");
  EXPECT_EQ(run("ECHO hello > PRN"), "");
  EXPECT_EQ(run("TYPE REPORT.TXT >> lpt1:"), "");
  EXPECT_EQ(run("C:\\BIN\\SHOW a b > PRN"), "");  // a host program's output
  EXPECT_EQ(run("ECHO piped | tr a-z A-Z > PRN"), "");
  // All four outputs stand in the one file in the order of the commands. TYPE stopped at the
  // Ctrl-Z, the bare line feeds gained a CR, and ECHO kept the blank that stood before the
  // redirection sign.
  EXPECT_EQ(printed(), "hello \r\ndos line\r\nhost line\r\n[a][b]\r\nPIPED\r\n");
  EXPECT_EQ(run("DIR C:\\SUB > PRN"), "");
  std::string dir = printed();
  EXPECT_NE(dir.find("\r\n Directory of C:\\SUB\r\n"), std::string::npos) << dir;
  // Two line feeds side by side would mean that an empty line of the listing went out without its
  // CR.
  EXPECT_EQ(dir.find("\n\n"), std::string::npos);
  EXPECT_EQ(run("ECHO quiet < PRN"), "quiet \n");  // reading the printer gives nothing

  // A "|program" printer gets one job for each command's output.
  std::string jobs = hm.root() + "/jobs.txt";
  // SPOOL writes JOB each time it is started, so the number of JOB lines in the file is the number
  // of print jobs.
  program('C', "BIN/SPOOL", "{ echo JOB; cat; } >> " + jobs + "\n");
  cp->setVariable("ZARVEK_PRN", "|" + host('C', "BIN/SPOOL"));
  file('C', "TWO.BAT", "@ECHO OFF\r\nECHO first > PRN\r\nTYPE REPORT.TXT > PRN\r\n");
  EXPECT_EQ(run("TWO"), "");
  EXPECT_EQ(readHost(jobs), "JOB\nfirst \r\nJOB\ndos line\r\nhost line\r\n");
}

TEST_F(CopyForTest, AFailingPrinterLosesTheOutputAndTheBatchGoesOn) {
  file('C', "REPORT.TXT", "secret\n");
  file('C', "P.BAT", "@ECHO OFF\r\nTYPE REPORT.TXT > PRN\r\nCOPY REPORT.TXT PRN\r\nECHO went on\r\n");
  // Three ways to fail: a program that ends with an error, a directory where a file is needed, and
  // a program that does not exist. All must give the same messages, and the last line of the batch
  // file must still run.
  for (const std::string& target : std::vector<std::string>{"|/bin/false", hm.root(), "|/no/such/program"}) {
    cp->setVariable("ZARVEK_PRN", target);
    EXPECT_EQ(run("P"),
              "Write fault error writing device PRN\n"
              "Write fault error writing device PRN\n        0 file(s) copied\nwent on\n")
        << target;
  }
}

// ---------------------------------------------------------------- COPY

TEST_F(CopyForTest, CopiesFilesToFilesDirectoriesAndDrives) {
  hm.addDrive('D');
  // The length is passed because the literal holds a zero byte, at which a string made from the
  // bare pointer would end.
  std::string binary("MZ\r\n\x1a\0\xff" "rest", 10);
  file('C', "A.TXT", binary);
  struct stat before;
  ASSERT_EQ(stat(host('C', "A.TXT").c_str(), &before), 0);
  // Puts the source's modification time 30 days back (86400 seconds each) and leaves the access
  // time alone. With a fresh file, a copy stamped with the present moment could pass the check
  // below by chance.
  struct timespec old[2] = {{0, UTIME_OMIT}, {before.st_mtim.tv_sec - 86400 * 30, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, host('C', "A.TXT").c_str(), old, 0), 0);

  EXPECT_EQ(run("COPY A.TXT B.TXT"), "        1 file(s) copied\n");
  EXPECT_EQ(bytes('C', "B.TXT"), binary);  // as it is, Ctrl-Z and all
  struct stat copied;
  ASSERT_EQ(stat(host('C', "B.TXT").c_str(), &copied), 0);
  EXPECT_EQ(copied.st_mtim.tv_sec, before.st_mtim.tv_sec - 86400 * 30);  // its date and time kept
  EXPECT_EQ(run("copy c:\\a.txt sub"), "        1 file(s) copied\n");
  EXPECT_EQ(bytes('C', "SUB/A.TXT"), binary);
  EXPECT_EQ(run("COPY A.TXT D:"), "        1 file(s) copied\n");
  EXPECT_EQ(bytes('D', "A.TXT"), binary);
  // No target: the current directory.
  run("CD \\SUB");
  EXPECT_EQ(run("COPY \\B.TXT /Y"), "        1 file(s) copied\n");
  EXPECT_EQ(bytes('C', "SUB/B.TXT"), binary);
  run("CD \\");
  // Over an existing file.
  file('C', "OLD.TXT", "old contents that are longer");
  EXPECT_EQ(run("COPY A.TXT OLD.TXT /-Y"), "        1 file(s) copied\n");
  // The old text was longer than the new, so a copy that wrote over it without cutting it off
  // would leave a tail here.
  EXPECT_EQ(bytes('C', "OLD.TXT"), binary);
  EXPECT_EQ(namesIn(hm.hostPathOfDrive('C')),
            (std::vector<std::string>{"A.TXT", "B.TXT", "BIN", "OLD.TXT", "SUB"}));
}

// With a wildcard each match is named before the count, written with the drive and folder as
// typed: C:\SUB\ONE.TXT in one case, D:ONE.TXT in the other. A wildcard in the target is filled in
// for each match, so ONE.TXT becomes ONE.BAK.
TEST_F(CopyForTest, WildcardsCopyEachMatchInSearchOrder) {
  hm.addDrive('D');
  file('C', "SUB/ONE.TXT", "1");
  file('C', "SUB/TWO.TXT", "2");
  file('C', "SUB/SKIP.DOC", "x");
  EXPECT_EQ(run("COPY C:\\SUB\\*.TXT D:\\"), "C:\\SUB\\ONE.TXT\nC:\\SUB\\TWO.TXT\n        2 file(s) copied\n");
  EXPECT_EQ(bytes('D', "ONE.TXT"), "1");
  EXPECT_EQ(bytes('D', "TWO.TXT"), "2");
  EXPECT_FALSE(fs::exists(host('D', "SKIP.DOC")));
  EXPECT_EQ(run("COPY D:*.TXT D:*.BAK"), "D:ONE.TXT\nD:TWO.TXT\n        2 file(s) copied\n");
  EXPECT_EQ(bytes('D', "ONE.BAK"), "1");
  EXPECT_EQ(bytes('D', "TWO.BAK"), "2");
  // A directory as the source stands for all its files.
  fs::create_directories(host('D', "ALL"));
  EXPECT_EQ(run("COPY C:\\SUB D:\\ALL"),
            "C:\\SUB\\ONE.TXT\nC:\\SUB\\SKIP.DOC\nC:\\SUB\\TWO.TXT\n        3 file(s) copied\n");
  EXPECT_EQ(bytes('D', "ALL/SKIP.DOC"), "x");
}

TEST_F(CopyForTest, PlusAndSeveralSourcesIntoOneFileAreJoinedAsText) {
  file('C', "A.TXT", "alpha\r\n\x1a" "garbage");
  file('C', "B.TXT", "beta\n");
  // The count is of files written, not of sources read, so two joined sources still give 1. In
  // text mode a source ends at its Ctrl-Z, which keeps "garbage" out of the result.
  EXPECT_EQ(run("COPY A.TXT+B.TXT C.TXT"), "A.TXT\nB.TXT\n        1 file(s) copied\n");
  EXPECT_EQ(bytes('C', "C.TXT"), "alpha\r\nbeta\n");
  // Without a target the first source is the target: the rest are added to it.
  EXPECT_EQ(run("COPY C.TXT + B.TXT"), "C.TXT\nB.TXT\n        1 file(s) copied\n");
  EXPECT_EQ(bytes('C', "C.TXT"), "alpha\r\nbeta\nbeta\n");
  // A wildcard source into one file joins the matches; the target's own old
  // contents are not read as one of them.
  file('C', "C.TXT", "stale");
  EXPECT_EQ(run("COPY *.TXT C.TXT"),
            "A.TXT\nB.TXT\nC.TXT\nContent of destination lost before copy\n        1 file(s) copied\n");
  EXPECT_EQ(bytes('C', "C.TXT"), "alpha\r\nbeta\n");
  // Missing parts are left out; /B joins bytes as they are.
  EXPECT_EQ(run("COPY /B A.TXT+NONE.TXT D.TXT"), "A.TXT\n        1 file(s) copied\n");
  // With /B the Ctrl-Z and what follows it are copied as well, and the missing NONE.TXT is passed
  // over without a message.
  EXPECT_EQ(bytes('C', "D.TXT"), "alpha\r\n\x1a" "garbage");
}

TEST_F(CopyForTest, ErrorsSayWhatDosSaysAndCopyNothing) {
  file('C', "A.TXT", "a");
  // Lines refused for their form print the message alone; failures met while copying also print
  // the count of 0. A missing folder gives "Invalid directory" when the target ends in a
  // backslash, but "File creation error" when a file name follows it.
  struct Case {
    const char* line;
    const char* out;
  } cases[] = {
      {"COPY NONE.TXT B.TXT", "File not found\n        0 file(s) copied\n"},
      {"COPY *.NO C:\\SUB", "File not found\n        0 file(s) copied\n"},
      {"COPY A.TXT A.TXT", "File cannot be copied onto itself\n        0 file(s) copied\n"},
      {"COPY A.TXT c:\\a.txt", "File cannot be copied onto itself\n        0 file(s) copied\n"},
      {"COPY A.TXT", "File cannot be copied onto itself\n        0 file(s) copied\n"},
      {"COPY *.TXT", "A.TXT\nFile cannot be copied onto itself\n        0 file(s) copied\n"},
      {"COPY A.TXT C:\\NODIR\\", "Invalid directory\n        0 file(s) copied\n"},
      {"COPY A.TXT C:\\NODIR\\B.TXT", "File creation error\n        0 file(s) copied\n"},
      {"COPY", "Required parameter missing\n"},
      {"COPY A.TXT B.TXT C.TXT", "Too many parameters\n"},
      {"COPY A.TXT B.TXT /Z", "Invalid switch - /Z\n"},
      {"COPY PRN A.TXT", "Invalid parameter\n"},
  };
  // The cases run one after another on the same drive, so the two checks after the loop cover them
  // all: A.TXT is unharmed and nothing new was made.
  for (const Case& c : cases) EXPECT_EQ(run(c.line), c.out) << c.line;
  EXPECT_EQ(bytes('C', "A.TXT"), "a");
  EXPECT_EQ(namesIn(hm.hostPathOfDrive('C')), (std::vector<std::string>{"A.TXT", "BIN", "SUB"}));
}

TEST_F(CopyForTest, AFailedCopyLeavesTheTargetAsItWas) {
  // Four times the 64 KB limit set in the child below, so the copy is sure to fail after part of
  // it could be written.
  file('C', "BIG.TXT", std::string(256 * 1024, 'b'));
  file('C', "KEEP.TXT", "precious");
  // A read-only target is not written over.
  chmod(host('C', "KEEP.TXT").c_str(), 0444);
  EXPECT_EQ(run("COPY BIG.TXT KEEP.TXT"), "Access denied\n        0 file(s) copied\n");
  EXPECT_EQ(bytes('C', "KEEP.TXT"), "precious");
  chmod(host('C', "KEEP.TXT").c_str(), 0644);

  // A disk that fills up half way: a file size limit in a child of our own.
  pid_t pid = fork();
  if (pid == 0) {
    // Writing past the file size limit raises SIGXFSZ, which ends a process by default. With the
    // signal ignored the write fails with an error instead, and COPY can report it.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {64 * 1024, 64 * 1024};
    // Set only in the child, because the limit holds for the whole process and would otherwise
    // bear on the files of the tests that follow.
    setrlimit(RLIMIT_FSIZE, &limit);
    cp->runLine("COPY BIG.TXT KEEP.TXT");
    cp->runLine("COPY BIG.TXT NEW.TXT");
    // Leaves at once, so that the child neither goes on into the checks meant for the parent nor
    // runs the exit handlers and flushes the buffers it got as copies from it.
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  // Read only after waitpid, when both of the child's messages have been written. The first copy
  // aimed at an existing file and the second at a new one.
  EXPECT_EQ(output(), "Insufficient disk space\n        0 file(s) copied\n"
                      "Insufficient disk space\n        0 file(s) copied\n");
  EXPECT_EQ(bytes('C', "KEEP.TXT"), "precious");
  // No half copy and no temporary file is left behind.
  EXPECT_EQ(namesIn(hm.hostPathOfDrive('C')),
            (std::vector<std::string>{"BIG.TXT", "BIN", "KEEP.TXT", "SUB"}));
}

// A new file takes the source's 0600, and an existing target that was 0644 is narrowed to 0600
// too, since it now holds the contents of the closed file.
TEST_F(CopyForTest, ACopyIsNoWiderReadableThanItsSource) {
  file('C', "MENU.DAT", "scrambled");
  chmod(host('C', "MENU.DAT").c_str(), 0600);
  file('C', "OPEN.TXT", "was open");
  chmod(host('C', "OPEN.TXT").c_str(), 0644);
  program('C', "BIN/TOOL", "echo tool\n");
  run("COPY MENU.DAT SAVED.DAT");
  run("COPY MENU.DAT OPEN.TXT");
  run("COPY C:\\BIN\\TOOL C:\\SUB");
  auto mode = [&](const std::string& rel) {
    // Zeroed first, so that a failed stat yields mode 0, which none of the checks below accepts.
    struct stat st {};
    stat(host('C', rel).c_str(), &st);
    return st.st_mode & 0777;
  };
  EXPECT_EQ(mode("SAVED.DAT"), 0600u);
  EXPECT_EQ(mode("OPEN.TXT"), 0600u);
  EXPECT_EQ(bytes('C', "OPEN.TXT"), "scrambled");
  EXPECT_TRUE(mode("SUB/TOOL") & 0100);  // a program stays one
  EXPECT_EQ(run("C:\\SUB\\TOOL"), "tool\n");
}

// In text mode a source for the printer ends at its Ctrl-Z and its bare line feeds gain a CR; /B
// sends the bytes unchanged. Several matches sent to a device count as one copy each, unlike those
// joined into one file.
TEST_F(CopyForTest, DevicesAsTargetsAndSources) {
  file('C', "A.TXT", "one\ntwo\r\n\x1a" "hidden");
  file('C', "B.TXT", "three\n");
  EXPECT_EQ(run("COPY A.TXT PRN"), "        1 file(s) copied\n");
  EXPECT_EQ(printed(), "one\r\ntwo\r\n");
  EXPECT_EQ(run("COPY *.TXT LPT1"), "A.TXT\nB.TXT\n        2 file(s) copied\n");
  EXPECT_EQ(printed(), "one\r\ntwo\r\nthree\r\n");
  EXPECT_EQ(run("COPY /B A.TXT PRN"), "        1 file(s) copied\n");
  EXPECT_EQ(printed(), "one\ntwo\r\n\x1ahidden");
  EXPECT_EQ(run("COPY B.TXT CON"), "three\n        1 file(s) copied\n");
  EXPECT_EQ(run("COPY A.TXT NUL"), "        1 file(s) copied\n");

  // COPY CON takes the keyboard's text up to Ctrl-Z.
  writeHost(inputFile, "typed line\r\n\x1a" "not taken");
  // The input file was rewritten by name while inFd stayed open, so the descriptor is set back to
  // the start for COPY CON to read the new text from its first byte.
  lseek(inFd, 0, SEEK_SET);
  EXPECT_EQ(run("COPY CON NEW.TXT"), "        1 file(s) copied\n");
  EXPECT_EQ(bytes('C', "NEW.TXT"), "typed line\r\n");
  // Inside a directory a copy takes the name of its source, and the console has no file name to
  // give.
  EXPECT_EQ(run("COPY CON C:\\SUB"), "Invalid parameter\n        0 file(s) copied\n");
}

TEST_F(CopyForTest, CopyNamesStayNames) {
  file('C', "A.TXT", "a");
  // A name with shell characters is a DOS name like any other.
  EXPECT_EQ(run("COPY A.TXT $(touch"), "        1 file(s) copied\n");
  // The name reaches the host in capitals like other DOS names, with its dollar sign and bracket
  // kept.
  EXPECT_EQ(bytes('C', "$(TOUCH"), "a");
  // The semicolon and the blank only part names here, which makes three of them: A.TXT, &&touch
  // and `x`. That is one more than a source and a target.
  EXPECT_EQ(run("COPY A.TXT;&&touch `x`"), "Too many parameters\n");
  EXPECT_EQ(namesIn(hm.hostPathOfDrive('C')), (std::vector<std::string>{"$(TOUCH", "A.TXT", "BIN", "SUB"}));
  EXPECT_EQ(run("COPY ..\\..\\..\\A.TXT B.TXT"), "        1 file(s) copied\n");  // ".." stops at the root
  EXPECT_EQ(bytes('C', "B.TXT"), "a");
}

// ----------------------------------------------------------------- FOR

TEST_F(CopyForTest, ForRunsTheCommandOncePerItem) {
  // Made out of name order, so that the passes below show that a wildcard's matches come sorted.
  file('C', "SUB/B.TXT", "b");
  file('C', "SUB/A.TXT", "a");
  file('C', "SUB/C.DOC", "c");
  // At the prompt, with ECHO on: each pass is shown as DOS shows it.
  EXPECT_EQ(run("FOR %F IN (C:\\SUB\\*.TXT plain) DO C:\\BIN\\SHOW %F"),
            "C:\\>C:\\BIN\\SHOW C:\\SUB\\A.TXT\n[" + host('C', "SUB/A.TXT") + "]\n" +
                "C:\\>C:\\BIN\\SHOW C:\\SUB\\B.TXT\n[" + host('C', "SUB/B.TXT") + "]\n" +
                "C:\\>C:\\BIN\\SHOW plain\n[plain]\n");
  // In a batch file: %%V, parameters expanded first, redirection for each pass.
  file('C', "EACH.BAT", "@ECHO OFF\r\nFOR %%X IN (%1 *.NONE two) DO ECHO [%%X] >> C:\\OUT.TXT\r\n"
                        "FOR %%X IN (SUB\\*.*) DO TYPE %%X\r\n");
  // Only the second FOR shows on the screen: the three files of SUB hold one letter each without a
  // line end, so their contents run together.
  EXPECT_EQ(run("EACH one"), "abc");
  // The pattern *.NONE matches nothing and gets no pass, whereas the words without a wildcard are
  // used as they stand, whether or not such a file exists.
  EXPECT_EQ(bytes('C', "OUT.TXT"), "[one] \r\n[two] \r\n");
  // A pass may print: one job each.
  std::string jobs = hm.root() + "/jobs.txt";
  program('C', "BIN/SPOOL", "{ echo JOB; cat; } >> " + jobs + "\n");
  cp->setVariable("ZARVEK_PRN", "|" + host('C', "BIN/SPOOL"));
  EXPECT_EQ(run("@FOR %F IN (SUB\\A.TXT SUB\\B.TXT) DO TYPE %F > PRN"), "");
  // The files have no line end and none is added, so the second JOB follows straight after the
  // "a".
  EXPECT_EQ(readHost(jobs), "JOB\naJOB\nb");
}

TEST_F(CopyForTest, ForItemsNeverBecomeCommandsOrRedirections) {
  std::string marker = hm.root() + "/pwned";
  // The set is parted at blanks and at the semicolon, so the text in backquotes becomes two items,
  // each keeping its one backquote. SHOW prints each item as a single argument, which proves that
  // none was parted again on the way. The last item is the variable's own name and is not replaced
  // a second time.
  std::string out =
      run("@FOR %V IN (a>" + marker + " b|touch c<d `touch;" + marker + "` %V) DO C:\\BIN\\SHOW %V");
  // The marker would exist if the > in the first item had opened a file or the touch had been run.
  EXPECT_FALSE(fs::exists(marker));
  EXPECT_EQ(out, "[a>" + marker + "]\n[b|touch]\n[c<d]\n[`touch]\n[" + marker + "`]\n[%V]\n");
}

// A FOR directly after DO is refused before any pass, so no command line is shown. Behind an IF it
// is met only when the pass runs, which is why that case shows the line first and the message
// after it. The pipe with nothing behind it is also refused before the first pass.
TEST_F(CopyForTest, ForErrorsAndNesting) {
  struct Case {
    const char* line;
    const char* out;
  } cases[] = {
      {"FOR %A IN (1) DO FOR %B IN (2) DO ECHO x", "FOR cannot be nested\n"},
      {"FOR %A IN (1) DO IF 1==1 FOR %B IN (2) DO ECHO x", "C:\\>IF 1==1 FOR %B IN (2) DO ECHO x\nFOR cannot be nested\n"},
      {"FOR %A (1) DO ECHO %A", "Syntax error\n"},
      {"FOR %A IN (1 DO ECHO %A", "Syntax error\n"},
      {"FOR %A IN (1) ECHO %A", "Syntax error\n"},
      {"FOR %A IN (1) DO ECHO %A |", "Syntax error\n"},
      {"FOR", "Syntax error\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.line), c.out) << c.line;
}

TEST_F(CopyForTest, ForAndTheCourseOfBatchFiles) {
  file('C', "SUBR.BAT", "@ECHO sub %1\r\n");
  file('C', "NEXT.BAT", "@ECHO next %1\r\n");
  file('C', "B.BAT",
       "@ECHO OFF\r\n"
       "FOR %%I IN (1 2) DO CALL SUBR %%I\r\n"   // CALL returns: both passes
       "FOR %%I IN (3 4) DO GOTO done\r\n"       // GOTO ends the FOR
       "ECHO skipped\r\n"
       ":done\r\n"
       "FOR %%I IN (5 6) DO NEXT %%I\r\n"        // a batch file without CALL takes over
       "ECHO never\r\n");
  // CALL comes back, so SUBR runs for 1 and 2. GOTO leaves its FOR in the pass for 3, so 4 and the
  // "skipped" line are passed over. NEXT takes over in the pass for 5, so neither 6 nor the last
  // line of B.BAT is reached.
  EXPECT_EQ(run("B"), "sub 1\nsub 2\nnext 5\n");
  // A CALLed batch file may use FOR of its own.
  file('C', "INNER.BAT", "@FOR %%J IN (x y) DO ECHO %1%%J\r\n");
  file('C', "OUTER.BAT", "@ECHO OFF\r\nFOR %%I IN (a b) DO CALL INNER %%I\r\n");
  // The inner FOR is allowed because it stands in a batch file of its own, and the outer one keeps
  // its place meanwhile: a gives ax and ay, then b gives bx and by.
  EXPECT_EQ(run("OUTER"), "ax\nay\nbx\nby\n");
}

// The real program: ZARVEK_PRN from its own environment.
TEST(CommandComPrinter, ThePrinterOfTheEnvironmentGetsTheOutput) {
  std::string exe = std::string(ZARVEK_BINARY_DIR) + "/dist/COMMAND.COM";
  // The test needs the built program, so it is skipped rather than failed where that is not
  // present.
  if (access(exe.c_str(), X_OK) != 0) GTEST_SKIP() << "COMMAND.COM is not built";
  HeadlessMachine hm;
  std::string printer = hm.root() + "/printer.out";
  writeHost(hm.hostPathOfDrive('C') + "/GO.BAT",
            "@ECHO OFF\r\nECHO to the printer > PRN\r\nFOR %%F IN (GO.BAT) DO ECHO %%F > LPT1\r\n");
  std::string out = hm.root() + "/cc.out";
  pid_t pid = fork();
  if (pid == 0) {
    int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Both output streams go to the one file, so the check that it is empty covers error messages
    // as well as ordinary output.
    dup2(fd, 1);
    dup2(fd, 2);
    setenv("ZARVEK_ROOT", hm.root().c_str(), 1);
    setenv("ZARVEK_SESSION", "cc", 1);
    setenv("ZARVEK_PRN", printer.c_str(), 1);
    // A drive set in the environment the tests were started from would otherwise be passed on to
    // the program.
    unsetenv("ZARVEK_CUR_DRIVE");
    if (chdir(hm.hostPathOfDrive('C').c_str()) != 0) _exit(126);
    execl(exe.c_str(), exe.c_str(), "/C", "GO", static_cast<char*>(nullptr));
    // Reached only if execl fails, as it does not return otherwise; it keeps the child from
    // running the rest of the test.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(readHost(out), "");
  // PRN and LPT1 lead to the same printer, and the second job is added after the first.
  EXPECT_EQ(readHost(printer), "to the printer \r\nGO.BAT \r\n");
}

}  // namespace
}  // namespace command
