/*
 * Checks the text of MENU.BAT and the editing of AUTOEXEC.BAT on strings alone, with no machine or
 * disk. The options from the two answers go into line two of MENU.BAT. For the boot file,
 * isMenuStartLine decides which old lines go, and editAutoexec keeps the others, appends one start
 * line and reports an outcome, which must be ok before its bytes are of use.
 */
#include "installer/MenuBat.h"

#include <gtest/gtest.h>

namespace installer {
namespace {

TEST(MenuBat, LineTwoCarriesTheOptionsOfBothAnswers) {
  struct Case {
    bool colour, tracking;
    const char* line2;
  };
  const Case cases[] = {
      {true, true, "C:\\MENUDIR\\ZARVEK C:\\MENUDIR\\ "},
      {true, false, "C:\\MENUDIR\\ZARVEK C:\\MENUDIR\\ /T"},
      {false, true, "C:\\MENUDIR\\ZARVEK C:\\MENUDIR\\ /M"},
      {false, false, "C:\\MENUDIR\\ZARVEK C:\\MENUDIR\\ /T/M"},
  };
  for (const Case& c : cases) {
    // shellOptionText turns the answers into options and menuBatLines places them; index 1 is line
    // two.
    auto lines = menuBatLines(installDirectoryOf('C'), shellOptionText(c.colour, c.tracking));
    EXPECT_EQ(lines[1], c.line2) << c.colour << c.tracking;
  }
}

TEST(MenuBat, BytesAreThreeDosLines) {
  EXPECT_EQ(menuBatBytes("C:\\MENUDIR\\", "/T"),
            "ECHO OFF\r\nC:\\MENUDIR\\ZARVEK C:\\MENUDIR\\ /T\r\nC:\\MENUDIR\\MTMP\r\n");
  // A configured copy in the root of a drive.
  EXPECT_EQ(menuBatBytes("D:\\", ""), "ECHO OFF\r\nD:\\ZARVEK D:\\ \r\nD:\\MTMP\r\n");
  EXPECT_EQ(menuBatPath('c'), "C:\\MENU.BAT");
  EXPECT_EQ(autoexecStartLine('e'), "E:\\MENU");
}

// Case is ignored, and so is what follows the word. Only where the first MENU begins counts: at
// the first or fourth character the line is dropped, as in C:\MENU, where three characters come
// before it.
TEST(MenuBat, StartLineFilter) {
  struct Case {
    const char* line;
    bool dropped;
  };
  const Case cases[] = {
      {"PROMPT $P$G", false},
      {"menu", true},
      {"MENU", true},
      {"C:\\MENU", true},
      {"c:\\menu go", true},
      {"D:\\MeNu.BAT", true},
      {"ECHO MENU", false},     // first MENU at the sixth character
      {"REM MENU", false},      // fifth character
      {"SET MENU=1", false},    // fifth character
      {"ME", false},
      {"", false},
      {"XMENU", false},         // second character
      {"ABCMENUMENU", true},    // the first occurrence decides
      {"ECHO C:\\MENU", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isMenuStartLine(c.line), c.dropped) << c.line;
}

TEST(MenuBat, EditKeepsOtherLinesAndEndsWithOneStartLine) {
  auto edit = editAutoexec("PROMPT $P$G\r\nmenu\r\nC:\\MENU\r\nECHO MENU\r\n", 'C');
  ASSERT_EQ(edit.outcome, AutoexecEdit::Outcome::ok);
  EXPECT_EQ(edit.bytes, "PROMPT $P$G\r\nECHO MENU\r\nC:\\MENU\r\n");
  // Running it again leaves one start line.
  auto again = editAutoexec(edit.bytes, 'C');
  EXPECT_EQ(again.bytes, edit.bytes);
}

TEST(MenuBat, EditOfAMissingOrEmptyFileHoldsOnlyTheStartLine) {
  EXPECT_EQ(editAutoexec(std::nullopt, 'D').bytes, "D:\\MENU\r\n");
  EXPECT_EQ(editAutoexec("", 'C').bytes, "C:\\MENU\r\n");
  // A lone Ctrl-Z, byte 1A, marks the end of a DOS text, so this file counts as empty.
  EXPECT_EQ(editAutoexec("\x1a", 'C').bytes, "C:\\MENU\r\n");
}

TEST(MenuBat, EditKeepsLongLinesBinaryBytesAndALastLineWithoutLineEnd) {
  std::string longLine(300, 'x');
  // The explicit length keeps the bytes after the embedded zero.
  std::string binary("A\x01\x00\xff\tB", 6);
  // A bare line feed also ends a line; on output it becomes CR LF, and LAST gains the line end it
  // lacked, so the start line cannot run into it.
  std::string old = longLine + "\r\n" + binary + "\nLAST";
  auto edit = editAutoexec(old, 'C');
  ASSERT_EQ(edit.outcome, AutoexecEdit::Outcome::ok);
  ASSERT_EQ(edit.keptLines.size(), 3u);
  EXPECT_EQ(edit.keptLines[0], longLine);
  EXPECT_EQ(edit.keptLines[1], binary);
  EXPECT_EQ(edit.bytes, longLine + "\r\n" + binary + "\r\nLAST\r\nC:\\MENU\r\n");
}

TEST(MenuBat, EditRefusesWhenMoreThan63LinesWouldStay) {
  std::string old;
  // With the start line added, 63 kept lines make a file of 64.
  for (int i = 0; i < 63; ++i) old += "REM " + std::to_string(i) + "\r\n";
  EXPECT_EQ(editAutoexec(old, 'C').outcome, AutoexecEdit::Outcome::ok);
  // Start lines are dropped before counting.
  EXPECT_EQ(editAutoexec(old + "C:\\MENU\r\n", 'C').outcome, AutoexecEdit::Outcome::ok);
  auto edit = editAutoexec(old + "REM 64\r\n", 'C');
  EXPECT_EQ(edit.outcome, AutoexecEdit::Outcome::tooManyLines);
  // A refusal yields no bytes, so no shortened file can be written from it.
  EXPECT_TRUE(edit.bytes.empty());
}

TEST(MenuBat, EditRefusesWhenBytesFollowTheEndOfText) {
  // A trailing Ctrl-Z is the usual end of a DOS text file and is dropped.
  EXPECT_EQ(editAutoexec("PATH C:\\\r\n\x1a\x1a", 'C').bytes, "PATH C:\\\r\nC:\\MENU\r\n");
  // Text after Ctrl-Z would be lost in a rewrite, so the edit is refused.
  EXPECT_EQ(editAutoexec("PATH C:\\\r\n\x1aMORE\r\n", 'C').outcome,
            AutoexecEdit::Outcome::trailingData);
}

}  // namespace
}  // namespace installer
