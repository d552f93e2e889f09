// A bracket answer as the menu puts it into an item's line, run by the
// command processor from a batch file: characters that a host shell would act on start
// nothing, redirect nothing, and reach the item's program as one argument.
#include <filesystem>

#include "command/tests/ProcessorFixture.h"
#include "shell/RunItem.h"

namespace shelltest {
namespace {

class BracketAnswerRun : public platformtest::ProcessorTest {
 public:
  BracketAnswerRun() {
    // Each argument in brackets, so that word splits show.
    program('C', "BIN/SHOW", "for a in \"$@\"; do printf '[%s]' \"$a\"; done; echo\n");
    startProcessor({"PATH=C:\\BIN"});
  }

  // The line the menu makes of `item` with `answer` at its bracket prompt.
  static std::string menuLine(const std::string& item, const std::string& answer) {
    auto parts = shell::splitBracket(item);
    EXPECT_TRUE(parts) << item;
    return parts ? shell::joinBracketAnswer(*parts, answer) : item;
  }
  // Runs the line from a batch file, as the menu's batch file runs it.
  std::string runInBatch(const std::string& line) {
    file('C', "MENUDIR/RUNIT.BAT", "@ECHO OFF\r\n" + line + "\r\n");
    return run("C:\\MENUDIR\\RUNIT");
  }
};

TEST_F(BracketAnswerRun, ShellCharactersInAnAnswerStartNothing) {
  const std::string marker = hm.root() + "/started";
  struct Case {
    std::string answer;
    std::string shown;  // what SHOW printed
  } cases[] = {
      {"a;touch " + marker, "[a;touch " + marker + "]"},
      {"a && touch " + marker, "[a && touch " + marker + "]"},
      {"\"x | touch " + marker + "\"", "[x | touch " + marker + "]"},
      {"x | touch " + marker, "[x | touch " + marker + "]"},
      {"a\" | touch " + marker, "[a | touch " + marker + "]"},
      {"$(touch " + marker + ")", "[$(touch " + marker + ")]"},
      {"`touch " + marker + "`", "[`touch " + marker + "`]"},
      {"x & touch " + marker, "[x & touch " + marker + "]"},
      {"~ * ?", "[~ * ?]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    const std::string line = menuLine("C:\\BIN\\SHOW [Answer:]", c.answer);
    EXPECT_EQ(runInBatch(line), c.shown + "\n") << line;
    EXPECT_FALSE(std::filesystem::exists(marker));
  }
}

TEST_F(BracketAnswerRun, RedirectionsInAnAnswerWriteAndReadNoFile) {
  file('C', "MENUDIR/MENU.DAT", "operators");
  for (const std::string answer :
       {"x > C:\\MENUDIR\\MENU.DAT", "x >> C:\\MENUDIR\\MENU.DAT", "x < C:\\MENUDIR\\MENU.DAT",
        "x>C:\\OUT.TXT", "x 2> C:\\OUT.TXT"}) {
    SCOPED_TRACE(answer);
    const std::string out = runInBatch(menuLine("C:\\BIN\\SHOW [Answer:] END", answer));
    EXPECT_NE(out.find("C:\\"), std::string::npos) << out;  // the path arrived as text
    EXPECT_NE(out.find("[END]"), std::string::npos) << out;
    EXPECT_EQ(bytes('C', "MENUDIR/MENU.DAT"), "operators");
    EXPECT_FALSE(std::filesystem::exists(host('C', "OUT.TXT")));
  }
}

TEST_F(BracketAnswerRun, PercentSignsInAnAnswerAreNoVariablesOrParameters) {
  EXPECT_EQ(runInBatch(menuLine("C:\\BIN\\SHOW [Answer:]", "%PATH% %1 50%")), "[%PATH% %1 50%]\n");
}

}  // namespace
}  // namespace shelltest
