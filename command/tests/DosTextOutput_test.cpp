// Internal commands as DOS's: what they write to a file or a device is DOS
// text (the blank before ">" kept, lines ended by CR LF), "PATH ;" clears
// the search path, and a drive that does not exist is named as such.
#include "command/tests/ProcessorFixture.h"

namespace platformtest {
namespace {

class DosTextOutput : public ProcessorTest {
 public:
  DosTextOutput() { startProcessor({"ZARVEK_DOS_PATH=C:\\BIN;C:\\MENUDIR"}); }
};

TEST_F(DosTextOutput, RedirectedOutputOfInternalCommandsIsDosText) {
  struct Case {
    std::string line, written;
  } cases[] = {
      {"ECHO hi > C:\\F.TXT", "hi \r\n"},
      {"ECHO hi> C:\\F.TXT", "hi\r\n"},
      {"ECHO hi >C:\\F.TXT   ", "hi \r\n"},
      {"ECHO.> C:\\F.TXT", "\r\n"},
      {"> C:\\F.TXT ECHO two words", "two words\r\n"},
      {"SET > C:\\F.TXT", "PATH=C:\\BIN;C:\\MENUDIR\r\n"},
      {"PATH > C:\\F.TXT", "PATH=C:\\BIN;C:\\MENUDIR\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(run(c.line), "");
    EXPECT_EQ(bytes('C', "F.TXT"), c.written);
  }
  // On the console, lines stay as the terminal wants them.
  EXPECT_EQ(run("ECHO hi"), "hi\n");
  EXPECT_EQ(run("ECHO hi > CON"), "hi \n");
}

TEST_F(DosTextOutput, PathSemicolonClearsTheSearchPath) {
  EXPECT_EQ(run("PATH"), "PATH=C:\\BIN;C:\\MENUDIR\n");
  EXPECT_EQ(run("PATH ;"), "");
  EXPECT_EQ(run("PATH"), "No Path\n");
  EXPECT_FALSE(cp->variable("PATH"));
  EXPECT_EQ(run("PATH c:\\x"), "");
  EXPECT_EQ(run("PATH;"), "");
  EXPECT_EQ(run("PATH"), "No Path\n");
}

TEST_F(DosTextOutput, ChangingToADriveThatDoesNotExistSaysSo) {
  for (const std::string line : {"CD Q:\\", "CD Q:\\DIR", "CD Q:", "CHDIR q:\\"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(run(line), "Invalid drive specification\n");
  }
  EXPECT_EQ(run("CD C:\\NOWHERE"), "Invalid directory\n");
}

}  // namespace
}  // namespace platformtest
