// Which file a command name starts: .COM before .EXE before .BAT before the
// bare name, in any case of the host name, a folder never, and a program put
// there after a failed look-up found at the next.
#include <filesystem>
#include <string>
#include <vector>

#include "ProcessorFixture.h"

namespace {

class ProgramLookup : public platformtest::ProcessorTest {
 public:
  ProgramLookup() {
    startProcessor({"PATH=/usr/bin:/bin", "HOME=/root"});
    std::filesystem::create_directories(host('C', "BIN"));
    std::filesystem::create_directories(host('C', "WORK"));
    run("PATH C:\\BIN");
  }
  // A program that says which file it is.
  void says(const std::string& rel) { program('C', rel, "echo " + rel + "\n"); }
};

TEST_F(ProgramLookup, TheFirstOfComExeBatAndTheBareNameRuns) {
  says("BIN/BOTH.EXE");
  file('C', "BIN/BOTH.BAT", "@ECHO the batch file\r\n");
  says("BIN/ORDER.COM");
  says("BIN/ORDER.EXE");
  says("BIN/tool.com");  // a host name in small letters
  says("BIN/Mixed.Exe");
  says("BIN/runme");     // no extension: a host program
  std::filesystem::create_directories(host('C', "BIN/DIRPROG.COM"));
  says("BIN/DIRPROG.EXE");
  file('C', "BIN/BATONLY.BAT", "@ECHO only the batch file\r\n");
  struct Case {
    const char* typed;
    const char* output;
  } cases[] = {
      {"BOTH", "BIN/BOTH.EXE\n"},
      {"ORDER", "BIN/ORDER.COM\n"},
      {"order.exe", "BIN/ORDER.EXE\n"},
      {"TOOL", "BIN/tool.com\n"},
      {"c:\\bin\\Tool", "BIN/tool.com\n"},
      {"MIXED", "BIN/Mixed.Exe\n"},
      {"RUNME", "BIN/runme\n"},
      {"DIRPROG", "BIN/DIRPROG.EXE\n"},
      {"BATONLY", "only the batch file\n"},
      {"NOSUCH", "Bad command or file name\n"},
      {"C:\\WORK\\BOTH", "Bad command or file name\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.typed), c.output) << c.typed;
}

TEST_F(ProgramLookup, AProgramMadeAfterAFailedLookUpIsFoundAtTheNext) {
  EXPECT_EQ(run("LATER"), "Bad command or file name\n");
  EXPECT_EQ(run("C:\\WORK\\LATER"), "Bad command or file name\n");
  says("WORK/later.bat.sh");  // no program of that name yet
  EXPECT_EQ(run("C:\\WORK\\LATER"), "Bad command or file name\n");
  says("WORK/LATER.EXE");
  EXPECT_EQ(run("C:\\WORK\\LATER"), "WORK/LATER.EXE\n");
  says("WORK/LATER.COM");
  EXPECT_EQ(run("C:\\WORK\\LATER"), "WORK/LATER.COM\n");
  says("BIN/LATER.EXE");
  EXPECT_EQ(run("LATER"), "BIN/LATER.EXE\n");
}

}  // namespace
