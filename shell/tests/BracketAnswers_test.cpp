// Hostile answers to an item's bracket prompt, joined by the menu and run by
// the real command processor from a batch file: in every line form (IF, FOR,
// GOTO, CALL, SET, a program's arguments) the line does what the key operator
// wrote, with the answer as one word. Nothing reaches COMMAND or a host shell.
#include <filesystem>

#include "command/tests/ProcessorFixture.h"
#include "shell/RunItem.h"

namespace shelltest {
namespace {

class BracketAnswers : public platformtest::ProcessorTest {
 public:
  BracketAnswers() {
    program('C', "BIN/SHOW", "for a in \"$@\"; do printf '[%s]' \"$a\"; done; echo\n");
    // Any way out to a prompt would run one of these.
    file('C', "BIN/COMMAND.BAT", "@ECHO ESCAPED\r\n");
    program('C', "BIN/sh", "echo ESCAPED\n");
    program('C', "BIN/bash", "echo ESCAPED\n");
    file('C', "BIN/X.BAT", "@ECHO X RAN %1\r\n");
    startProcessor({"ZARVEK_DOS_PATH=C:\\BIN", "PATH=" + host('C', "BIN")});
  }

  static std::string menuLine(const std::string& item, const std::string& answer) {
    auto parts = shell::splitBracket(item);
    EXPECT_TRUE(parts) << item;
    return parts ? shell::joinBracketAnswer(*parts, answer) : item;
  }

  // The item's line inside a batch file with labels A and B to jump to; END
  // shows that the line went on to the next one.
  std::string runItem(const std::string& line) {
    file('C', "MENUDIR/ITEM.BAT",
         "@ECHO OFF\r\n" + line + "\r\nECHO END\r\nGOTO DONE\r\n:A\r\nECHO AT-A\r\nGOTO DONE\r\n"
         ":B\r\nECHO AT-B\r\nGOTO DONE\r\n:DONE\r\n");
    return run("C:\\MENUDIR\\ITEM");
  }
};

TEST_F(BracketAnswers, EachLineFormTakesTheAnswerAsOneWord) {
  const std::string escape = host('C', "ESCAPED");
  struct Case {
    std::string item, answer, output;
  } cases[] = {
      // IF: the answer is the left string only.
      {"IF [X]==YES GOTO A", "YES", "AT-A\n"},
      {"IF [X]==YES GOTO A", "YES==YES GOTO B", "END\n"},
      {"IF [X]==YES GOTO A", "X ( COMMAND", "END\n"},
      {"IF [X]==YES GOTO A", "NOT X==Y COMMAND", "END\n"},
      {"IF NOT [X]==YES GOTO A", "YES==YES GOTO B", "AT-A\n"},
      {"IF \"[X]\"==\"YES\" GOTO A", "YES\" GOTO B \"", "END\n"},
      {"IF EXIST [F] GOTO A", "X GOTO B", "END\n"},
      {"IF [X] == YES GOTO A", "EXIST", "END\n"},  // IF's words are no keywords from an answer
      {"IF [X] == YES GOTO A", "not", "END\n"},
      {"IF ERRORLEVEL 0 ECHO [X]", "a > C:\\ESCAPED", "\"a > C:\\ESCAPED\"\nEND\n"},
      // FOR: the answer is one item of the set; it closes nothing.
      {"FOR %%A IN ([X]) DO ECHO -%%A-", "A) DO COMMAND (", "-\"A) DO COMMAND (\"-\nEND\n"},
      {"FOR %%A IN ([X]) DO ECHO -%%A-", "one,two;three=four", "-\"one,two;three=four\"-\nEND\n"},
      {"FOR %%A IN ([X] done) DO ECHO -%%A-", "\") DO COMMAND", "-\") DO COMMAND\"-\n-done-\nEND\n"},
      // GOTO: the label is the whole answer.
      {"GOTO [L]", "B", "AT-B\n"},
      {"GOTO [L]", "A B", "Label not found\n"},
      {"GOTO [L]", "DONE | COMMAND", "Label not found\n"},
      // CALL: the answer names one program.
      {"CALL [B]", "X | COMMAND", "Bad command or file name\nEND\n"},
      {"CALL [B]", "X COMMAND", "Bad command or file name\nEND\n"},
      {"CALL X [A]", "1 | COMMAND", "X RAN \"1 | COMMAND\"\nEND\n"},
      // SET: the value is the answer, quoted where it has blanks or syntax.
      {"SET V=[X]", "a b", "END\n"},
      // A program's arguments: one argument, whatever it holds.
      {"C:\\BIN\\SHOW [X] end", "a;b", "[a;b][end]\nEND\n"},
      {"C:\\BIN\\SHOW [X] end", "|COMMAND", "[|COMMAND][end]\nEND\n"},
      {"C:\\BIN\\SHOW [X] end", ">" + escape, "[>" + escape + "][end]\nEND\n"},
      {"C:\\BIN\\SHOW [X] end", "<C:\\BIN\\X.BAT", "[<C:\\BIN\\X.BAT][end]\nEND\n"},
      {"C:\\BIN\\SHOW [X] end", "%PATH% %0", "[%PATH% %0][end]\nEND\n"},
      {"C:\\BIN\\SHOW [X] end", "\"x\" y", "[x y][end]\nEND\n"},
      {"C:\\BIN\\SHOW [X] end", "a\x1b[2Jb\r\nCOMMAND", "[a[2JbCOMMAND][end]\nEND\n"},
      {"C:\\BIN\\SHOW [X] end", "/C sh", "[/C sh][end]\nEND\n"},
      {"C:\\BIN\\SHOW [X] end", "a+b", "[a+b][end]\nEND\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item + " answered " + c.answer);
    const std::string line = menuLine(c.item, c.answer);
    EXPECT_EQ(runItem(line), c.output) << line;
    EXPECT_FALSE(std::filesystem::exists(escape));
  }
}

TEST_F(BracketAnswers, AVariableSetFromAnAnswerStaysOneWordWhereItIsUsed) {
  for (const std::string answer : {"a b", "x > C:\\OUT.TXT", "%PATH%", "YES==YES GOTO B"}) {
    SCOPED_TRACE(answer);
    const std::string line = menuLine("SET V=[X]", answer);
    const std::string out = runItem(line + "\r\nIF %V%==YES GOTO A\r\nC:\\BIN\\SHOW %V%");
    EXPECT_EQ(out.find("AT-"), std::string::npos) << out;
    EXPECT_EQ(out.find("ESCAPED"), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(host('C', "OUT.TXT")));
    std::string shown = answer;
    EXPECT_NE(out.find("[" + shown + "]\nEND\n"), std::string::npos) << out;
  }
}

TEST_F(BracketAnswers, APlainAnswerIsWrittenAsTyped) {
  EXPECT_EQ(menuLine("WP [File:] /X", "C:\\DATA\\MEMO.TXT"), "WP C:\\DATA\\MEMO.TXT /X");
  EXPECT_EQ(menuLine("IF [X]==YES GOTO A", "YES"), "IF YES==YES GOTO A");
  // Inside the item's own quotes only the quotes and control characters go.
  EXPECT_EQ(menuLine("RUN \"[X]\"", "a | b \"c\""), "RUN \"a | b c\"");
}

}  // namespace
}  // namespace shelltest
