/*
 * Checks the text editor, the block that stores its lines, the DOS commands it writes and the
 * routine that draws it. Keys are queued on a headless machine, the editor runs until Esc or a
 * field's Enter ends it, and the test then reads the stored lines, the indicator in the bottom
 * frame and the screen. Several runs may follow each other in one test: the text carries over, but
 * each run starts again at the first line and column. Lines of a block are counted from 0, those
 * in the indicator from 1.
 */
#include "screen/TextEditor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/Headless.h"
#include "screen/Draw.h"
#include <cstdio>

namespace screen {
namespace {

namespace scan = platform::scan;
using platform::KeyPress;

// The editors of the system (window, maximum length, stride, lines).
constexpr EditorFrame messageFrame{4, 77, 3, 14};
// The sides are left, right, top and bottom, and the text lies strictly between them: 16 to 23
// leaves 6 rows, 4 to 77 leaves 72 columns from column 5.
constexpr EditorFrame replyFrame{4, 77, 16, 23};
constexpr EditorFrame commandsFrame{4, 77, 8, 19};
// One row, and 20 columns from 30 to 49, which matches the 20 characters of the password block.
constexpr EditorFrame passwordFrame{29, 50, 9, 11};

// The key helpers only queue input and return the fixture, so a script can be chained in typing
// order; nothing happens until the editor is run. Machine and toolkit last for the whole test, so
// bells add up over its runs.
class Editor : public ::testing::Test {
 public:
  Editor& keys(std::string_view text) {
    hm.type(text);
    return *this;
  }
  Editor& key(uint8_t scanCode, uint8_t ch = 0) {
    hm.key(scanCode, ch);
    return *this;
  }
  // Runs the editor over the keys scripted so far, then Esc.
  void edit(TextBlock& b, EditorFrame f, CaseMode mode, int lowest = 32, int highest = 126,
            const DosCommandBuilder& builder = {}, char dataDrive = 'C') {
    // Esc goes in behind the test's own keys, so they are all handled before the editor ends.
    // Tests in which Enter ends the field call the editor directly instead.
    hm.key(scan::esc, 27);
    editTextBlock(ui, "TITLE", b, f, mode, lowest, highest, builder, dataDrive);
  }
  // The cursor, 1-based as the programs count.
  int cursorRow() { return hm.screen().cursorRow() + 1; }
  int cursorColumn() { return hm.screen().cursorColumn() + 1; }
  // The indicator is 17 characters long and ends just before the right frame: with the frame at 77
  // it takes columns 60 to 76.
  std::string indicator(EditorFrame f) { return hm.textAt(f.bottom, f.right - 17, 17); }
  // A message of two lines after End on the first and `typed`.
  TextBlock typedAtTheEndOfTheFirstLine(const std::string& first, const std::string& second,
                                        std::string_view typed) {
    TextBlock m = message();
    m.setLine(0, first);
    m.setLine(1, second);
    // The run starts at column 1, where typing would replace the first characters, so End has to
    // come first.
    key(scan::end).keys(typed);
    edit(m, messageFrame, keepCaseMode);
    return m;
  }
  // F1 in the command lines with the file builder choosing `choice`; the first
  // `count` lines after, each followed by "|".
  std::string linesAfterF1(TextBlock& c, const DosCommandChoice& choice, char dataDrive,
                           int count) {
    // The builder holds its own copy of the choice and hands it over when the editor asks for it
    // on F1.
    DosCommandBuilder builder = [choice] { return std::optional<DosCommandChoice>(choice); };
    key(scan::f1);
    edit(c, commandsFrame, dosCommandsMode, 32, 126, builder, dataDrive);
    std::string lines;
    for (int k = 0; k < count; ++k) lines += c.line(k) + "|";
    return lines;
  }

  static TextBlock message() { return TextBlock(10, 80, 72); }
  // The 127 characters and their closing zero just fill a slot of 128 bytes. The window shows 72
  // of them, so these lines scroll sideways, while a message line of 72 fits whole.
  static TextBlock commands() { return TextBlock(10, 128, 127); }

  platform::HeadlessMachine hm;
  Toolkit ui{hm.machine()};
};

TEST_F(Editor, OneLineFieldEndsOnEnterWithoutHintOrIndicator) {
  TextBlock pw = TextBlock::oneLine(20);
  keys("secret\r");
  hm.type("ignored");  // never read: Enter ended the field
  editTextBlock(ui, " Edit Password ", pw, passwordFrame, upperCaseMode, 32, 90);
  EXPECT_EQ(pw.line(0), "SECRET");
  // Row 11 is the bottom frame, where a text of several lines shows its hint and indicator.
  EXPECT_EQ(hm.row(11).find("Line"), std::string::npos);
  EXPECT_EQ(hm.row(11).find("Press ESC"), std::string::npos);
  EXPECT_EQ(hm.textAt(9, 33, 15), " Edit Password ");
}

TEST_F(Editor, OneLineFieldCtrlDAndCtrlIEmptyIt) {
  for (KeyPress k : {KeyPress{scan::ctrlD, 4}, KeyPress{scan::ctrlI, 9}}) {
    TextBlock name = TextBlock::oneLine(29, "JOHN SMITH");
    // The cursor is moved inside the text first: a key that cleared only from the cursor on would
    // leave JO behind.
    key(scan::right).key(scan::right).key(k.scan, k.ch).keys("\r");
    editTextBlock(ui, "", name, {24, 54, 14, 16}, keepCaseMode, 32, 122);
    EXPECT_EQ(name.line(0), "") << int(k.ch);
  }
}

TEST_F(Editor, RefusedCharactersRingTheBell) {
  TextBlock pw = TextBlock::oneLine(20);
  keys("a{b");  // "{" is 123, above 90
  edit(pw, passwordFrame, upperCaseMode, 32, 90);
  EXPECT_EQ(pw.line(0), "AB");
  EXPECT_EQ(hm.bells(), 1);
}

TEST_F(Editor, LowerCaseModeStoresSmallLetters) {
  TextBlock b = TextBlock::oneLine(10);
  keys("AbC");
  edit(b, {10, 21, 3, 5}, lowerCaseMode);
  EXPECT_EQ(b.line(0), "abc");
}

TEST_F(Editor, HintAndIndicatorOfAMultiLineText) {
  TextBlock m = message();
  // Typing leaves the cursor in column 3. The second line is empty, so Down has to pull it back to
  // column 1.
  keys("Hi").key(scan::down);
  edit(m, messageFrame, keepCaseMode);
  EXPECT_EQ(hm.textAt(14, 5, 23), "Press ESC when finished");
  EXPECT_EQ(indicator(messageFrame), "Line 002  Col 001");
  EXPECT_EQ(hm.textAt(3, 38, 5), "TITLE");
  TextBlock c = commands();
  edit(c, commandsFrame, dosCommandsMode);
  EXPECT_EQ(hm.textAt(19, 5, 48), "F1=MAKE DOS COMMANDS.....Press ESC when finished");
}

// Typing the 72nd character of a message line moves the last word on at once.
TEST_F(Editor, FullMessageLineWrapsItsLastWord) {
  TextBlock m = message();
  // These are 71 characters, so D is the 72nd: BCD moves to the second line, the blank before it
  // is dropped, and E is typed behind it.
  m.setLine(0, std::string(68, 'A') + " BC");
  key(scan::end).keys("DE");
  edit(m, messageFrame, keepCaseMode);
  EXPECT_EQ(m.line(0), std::string(68, 'A'));
  EXPECT_EQ(m.line(1), "BCDE");
  EXPECT_EQ(cursorRow(), 5);
  // The text starts in column 5, and the cursor stands behind four characters.
  EXPECT_EQ(cursorColumn(), 5 + 4);
  EXPECT_EQ(hm.textAt(5, 5, 4), "BCDE");
}

TEST_F(Editor, WrapOfATwoLetterWordReplacesTheStartOfALongerOne) {
  // C is the 72nd character. The moved word is written over the next line, not put in before it:
  // BC covers HE and LLO stays.
  TextBlock m = typedAtTheEndOfTheFirstLine(std::string(69, 'A') + " B", "HELLO", "C");
  EXPECT_EQ(m.line(0), std::string(69, 'A'));
  EXPECT_EQ(m.line(1), "BCLLO");
  EXPECT_EQ(indicator(messageFrame), "Line 002  Col 003");
}

TEST_F(Editor, WrapOfAShorterNextLineEndsItAfterTheWord) {
  // WORDS is longer than XY and covers it, so nothing of the old line is left behind the word.
  TextBlock m = typedAtTheEndOfTheFirstLine(std::string(66, 'A') + " WORD", "XY", "S");
  EXPECT_EQ(m.line(1), "WORDS");
}

TEST_F(Editor, FullLineWithoutBlankMovesNothing) {
  // Without a blank there is no word to move: the full line stays as it is and just the cursor
  // goes on, to the start of the next line.
  TextBlock m = typedAtTheEndOfTheFirstLine(std::string(71, 'A'), "NEXT", "A");
  EXPECT_EQ(m.line(0), std::string(72, 'A'));
  EXPECT_EQ(m.line(1), "NEXT");
  EXPECT_EQ(indicator(messageFrame), "Line 002  Col 001");
}

TEST_F(Editor, LastMessageLineFillsAndRefusesTheNextCharacter) {
  TextBlock m = message();
  // The last line has no line to wrap into. Its 72nd character stays, with the cursor behind it at
  // column 5 + 72 = 77, and the 73rd is refused with a bell.
  key(scan::pgDn).keys(std::string(73, 'z'));
  edit(m, messageFrame, keepCaseMode);
  EXPECT_EQ(m.line(9), std::string(72, 'z'));
  EXPECT_EQ(hm.bells(), 1);
  EXPECT_EQ(cursorColumn(), 77);  // the right frame's column
  EXPECT_EQ(cursorRow(), 13);
}

TEST_F(Editor, BackspaceAtALineStartGoesToThePreviousEndWithoutJoining) {
  TextBlock m = message();
  m.setLine(1, "FIRST");
  m.setLine(2, "SECOND");
  m.setLine(3, "THIRD");
  // The cursor is at the start of the fourth line. Backspace takes it behind the six letters of
  // SECOND, column 7, and changes neither line.
  key(scan::down).key(scan::down).key(scan::down).keys("\b");
  edit(m, messageFrame, keepCaseMode);
  EXPECT_EQ(m.line(2), "SECOND");
  EXPECT_EQ(m.line(3), "THIRD");
  EXPECT_EQ(indicator(messageFrame), "Line 003  Col 007");
}

TEST_F(Editor, BackspaceInsideALineDropsTheRestOnScreenToo) {
  TextBlock m = message();
  m.setLine(0, "ABCDEF");
  // The cursor stands on D. Backspace removes C and also everything from the cursor on, which
  // leaves AB.
  key(scan::right).key(scan::right).key(scan::right).keys("\b");
  edit(m, messageFrame, keepCaseMode);
  EXPECT_EQ(m.line(0), "AB");
  EXPECT_EQ(hm.textAt(4, 5, 6), "AB    ");
}

TEST_F(Editor, PgDnAndPgUpInTheSixRowReplyWindow) {
  TextBlock m = message();
  for (int k = 0; k < 10; ++k) m.setLine(k, "LINE " + std::to_string(k));
  // With ten lines in six rows the page limit is 9 - 2 x 6, below zero, so PgDn goes straight to
  // the last line, even from the second.
  key(scan::down).key(scan::pgDn);
  edit(m, replyFrame, keepCaseMode);
  EXPECT_EQ(indicator(replyFrame), "Line 010  Col 001");
  EXPECT_EQ(hm.textAt(17, 5, 6), "LINE 4");  // lines 4..9 shown
  EXPECT_EQ(hm.textAt(22, 5, 6), "LINE 9");
  EXPECT_EQ(cursorRow(), 22);

  // A new run starts at the top, so both keys meet the first line and must leave the cursor and
  // the window there.
  key(scan::up).key(scan::pgUp);
  edit(m, replyFrame, keepCaseMode);
  EXPECT_EQ(indicator(replyFrame), "Line 001  Col 001");
  EXPECT_EQ(hm.textAt(17, 5, 6), "LINE 0");
}

TEST_F(Editor, DownPastTheWindowScrollsItByOneLine) {
  TextBlock m = message();
  for (int k = 0; k < 10; ++k) m.setLine(k, "ROW " + std::to_string(k));
  // Seven moves reach line index 7. With six rows the window's first line must then be 7 - 5 = 2.
  for (int i = 0; i < 7; ++i) key(scan::down);
  edit(m, replyFrame, keepCaseMode);
  EXPECT_EQ(hm.textAt(17, 5, 5), "ROW 2");
  EXPECT_EQ(hm.textAt(22, 5, 5), "ROW 7");
  EXPECT_EQ(indicator(replyFrame), "Line 008  Col 001");

  // The window again starts at index 2 after seven moves down. Five moves up reach that top row
  // without scrolling; one more reaches index 1 and moves the window to it.
  for (int i = 0; i < 7; ++i) key(scan::down);
  for (int i = 0; i < 6; ++i) key(scan::up);  // the sixth scrolls the window back a line
  edit(m, replyFrame, keepCaseMode);
  EXPECT_EQ(hm.textAt(17, 5, 5), "ROW 1");
  EXPECT_EQ(hm.textAt(22, 5, 5), "ROW 6");
  EXPECT_EQ(indicator(replyFrame), "Line 002  Col 001");
}

TEST_F(Editor, RightAtALineEndAndEnterGoToTheNextLineStart) {
  TextBlock c = commands();
  c.setLine(0, std::string(80, 'r'));
  c.setLine(1, "NEXT");
  key(scan::end).key(scan::right);  // past the end: line 2, column 1, view back at 0
  edit(c, commandsFrame, dosCommandsMode);
  EXPECT_EQ(indicator(commandsFrame), "Line 002  Col 001");
  EXPECT_EQ(hm.textAt(9, 5, 3), "rrr");
  key(scan::end).keys("\r");
  edit(c, commandsFrame, dosCommandsMode);
  EXPECT_EQ(indicator(commandsFrame), "Line 002  Col 001");
}

TEST_F(Editor, DownOntoAShorterLineKeepsTheCursorWithinIt) {
  TextBlock m = message();
  m.setLine(0, "LONGER LINE");
  m.setLine(1, "AB");
  // End stands in column 12, behind eleven letters; the line below ends after two, so the cursor
  // is cut back to column 3.
  key(scan::end).key(scan::down);
  edit(m, messageFrame, keepCaseMode);
  EXPECT_EQ(indicator(messageFrame), "Line 002  Col 003");
}

TEST_F(Editor, CommandLinesScrollSidewaysAtThe72ndCharacter) {
  TextBlock c = commands();
  std::string text;
  // Neighbouring letters differ, so a view that is one column off shows up in the comparison.
  for (int i = 0; i < 72; ++i) text += static_cast<char>('A' + i % 26);
  keys(text);
  edit(c, commandsFrame, dosCommandsMode);
  EXPECT_EQ(c.line(0), text);
  EXPECT_EQ(hm.textAt(9, 5, 72), text.substr(1) + " ");  // the view moved one column
  // With the view moved by one, screen column 76 is the 72nd in the window and the 73rd in the
  // line, as the indicator says.
  EXPECT_EQ(cursorColumn(), 76);                     // still the last visible column
  EXPECT_EQ(indicator(commandsFrame), "Line 001  Col 073");
}

TEST_F(Editor, CommandLineFullAtThe127thCharacterWrapsItsLastWord) {
  TextBlock c = commands();
  // These are 121 + 6 = 127 characters, so F fills the line. BCDEF moves on without its blank, and
  // the cursor stands behind it in column 6.
  keys(std::string(121, 'A') + " BCDEF");
  edit(c, commandsFrame, dosCommandsMode);
  EXPECT_EQ(c.line(0), std::string(121, 'A'));
  EXPECT_EQ(c.line(1), "BCDEF");
  EXPECT_EQ(indicator(commandsFrame), "Line 002  Col 006");
  EXPECT_EQ(hm.textAt(9, 5, 3), "AAA");  // view back at the first column
}

TEST_F(Editor, LastCommandLineRefusesThe128thCharacter) {
  TextBlock c = commands();
  // 127 characters fit and the last is refused. The view has then moved by 55, so the place behind
  // the 127th character falls on the frame's column, 5 + 127 - 55 = 77.
  key(scan::pgDn).keys(std::string(128, 'Q'));
  edit(c, commandsFrame, dosCommandsMode);
  EXPECT_EQ(c.line(9), std::string(127, 'Q'));
  EXPECT_EQ(hm.bells(), 1);
  EXPECT_EQ(cursorColumn(), 77);
  EXPECT_EQ(hm.charAt(18, 77), 0xB3);  // the frame stays whole
}

TEST_F(Editor, TypingReplacesAndInsOpensABlank) {
  TextBlock m = message();
  m.setLine(0, "ABCDEF");
  m.setLine(1, "ABCDEF");
  // X and Y replace A and B. On the second line Ins opens a blank before B, and Z replaces that
  // blank, so B is kept.
  keys("XY").key(scan::down).key(scan::home).key(scan::right).key(scan::ins).keys("Z");
  edit(m, messageFrame, keepCaseMode);
  EXPECT_EQ(m.line(0), "XYCDEF");
  EXPECT_EQ(m.line(1), "AZBCDEF");
  EXPECT_EQ(hm.textAt(5, 5, 7), "AZBCDEF");
}

TEST_F(Editor, InsOnAFullLineLosesItsLastCharacter) {
  TextBlock m = message();
  std::string full;
  for (int i = 0; i < 72; ++i) full += static_cast<char>('a' + i % 26);
  m.setLine(0, full);
  // The blank goes in at column 1 and pushes the rest right. All 72 places were taken, so the last
  // letter has nowhere to go.
  key(scan::ins);
  edit(m, messageFrame, keepCaseMode);
  EXPECT_EQ(m.line(0), " " + full.substr(0, 71));
}

TEST_F(Editor, DelClosesTheGapAndDoesNothingAtTheEnd) {
  TextBlock m = message();
  m.setLine(0, "ABCDEF");
  // Right puts the cursor on B, which the first Del removes. The second Del comes behind the last
  // letter, where there is nothing to take.
  key(scan::right).key(scan::del).key(scan::end).key(scan::del);
  edit(m, messageFrame, keepCaseMode);
  EXPECT_EQ(m.line(0), "ACDEF");
  EXPECT_EQ(hm.textAt(4, 5, 6), "ACDEF ");
}

TEST_F(Editor, CtrlDAndCtrlIMoveTheLinesBelow) {
  TextBlock m = message();
  for (int k = 0; k < 10; ++k) m.setLine(k, std::string(1, static_cast<char>('0' + k)));
  key(scan::down).key(scan::ctrlD, 4);       // 0 2 3 ... 9 ""
  key(scan::down).key(scan::ctrlI, 9);       // 0 2 "" 3 ... 8
  edit(m, messageFrame, keepCaseMode);
  std::string lines;
  for (int k = 0; k < 10; ++k) lines += "[" + m.line(k) + "]";
  EXPECT_EQ(lines, "[0][2][][3][4][5][6][7][8][9]");
}

TEST_F(Editor, EndTabAndTheJumpBackStopInTheFrameColumnOnAFullWidthLine) {
  TextBlock m = message();
  m.setLine(0, std::string(72, 'W'));
  key(scan::end);
  edit(m, messageFrame, keepCaseMode);
  EXPECT_EQ(cursorColumn(), 77);
  // Backspace at the start of the second line jumps back to the end of the first, which must stop
  // in the same frame column as End did.
  key(scan::down).keys("\b");
  edit(m, messageFrame, keepCaseMode);
  EXPECT_EQ(cursorColumn(), 77);
  EXPECT_EQ(cursorRow(), 4);
  // A tab moves ten columns: seven reach 70, and the eighth would pass the end at 72, so it stops
  // there.
  keys("\t\t\t\t\t\t\t\t");
  edit(m, messageFrame, keepCaseMode);
  EXPECT_EQ(cursorColumn(), 77);
  EXPECT_EQ(hm.textAt(4, 5, 3), "WWW");  // no scrolling
}

TEST_F(Editor, TabOnALongCommandLineMovesTheViewAndEndsWithinTheLine) {
  TextBlock c = commands();
  c.setLine(0, std::string(100, 'x'));
  c.setLine(1, "SHORT");
  for (int i = 0; i < 8; ++i) keys("\t");  // 70, then the view moves by 10s
  key(scan::down);
  edit(c, commandsFrame, dosCommandsMode);
  // The cursor never stands past the short line's end.
  EXPECT_EQ(indicator(commandsFrame), "Line 002  Col 006");
  // The view has gone back to the first column too; with the offset the tabs left, SHORT would be
  // out of sight.
  EXPECT_EQ(hm.textAt(10, 5, 5), "SHORT");
}

TEST_F(Editor, EnterAndRightAtTheEndOfTheLastLineDoNothing) {
  TextBlock m = message();
  m.setLine(9, "END");
  // PgDn and End put the cursor behind END, in column 4. There is no next line, so Enter and Right
  // must leave it there.
  key(scan::pgDn).key(scan::end).keys("\r").key(scan::right);
  edit(m, replyFrame, keepCaseMode);
  EXPECT_EQ(indicator(replyFrame), "Line 010  Col 004");
}

TEST_F(Editor, KeypadSevenWithNumLockTypesAndGoesHome) {
  TextBlock m = message();
  // This key carries the scan code of Home and the character 7, and both take effect: the 7 is
  // stored behind AB first, then the cursor goes to column 1.
  keys("AB").key(scan::home, '7');
  edit(m, messageFrame, keepCaseMode);
  EXPECT_EQ(m.line(0), "AB7");
  EXPECT_EQ(indicator(messageFrame), "Line 001  Col 001");
}

TEST_F(Editor, LeftClickActsAsEnter) {
  TextBlock m = message();
  ui.mouseButtons = 3;
  hm.setMouseInstalled(true);
  keys("AB");
  // The first pause lets AB be read before the press. The release makes the Enter, and Esc follows
  // only after another pause.
  hm.after(50).mouseButtons(1).after(50).mouseButtons(0).after(50);
  edit(m, messageFrame, keepCaseMode);
  EXPECT_EQ(indicator(messageFrame), "Line 002  Col 001");
}

TEST_F(Editor, F1WritesTheCommandsForAProgramOnAnotherDrive) {
  TextBlock c = commands();
  c.setLine(5, "UNTOUCHED");
  // The five commands go to the drive, enter the directory, run the program, return to the root
  // and change back to the data drive D. The directory loses its last backslash and the program
  // its extension; the sixth line is not touched.
  EXPECT_EQ(linesAfterF1(c, {"C:", "\\UTIL\\", "EDIT.EXE"}, 'D', 6),
            "C:|CD \\UTIL|EDIT|CD \\|D:|UNTOUCHED|");
  EXPECT_EQ(hm.textAt(10, 5, 8), "CD \\UTIL");
}

TEST_F(Editor, F1WritesTheCommandsForABatchFileOnTheDataDrive) {
  TextBlock c = commands();
  c.setLine(4, "KEEP");
  // The program is on the data drive, so no command to change back is needed and four lines are
  // written, not five. A batch file is run through COMMAND /C.
  EXPECT_EQ(linesAfterF1(c, {"C:", "\\", "GO.BAT"}, 'C', 5), "C:|CD \\|COMMAND /C GO|CD \\|KEEP|");
}

TEST_F(Editor, F1WithNoFileChosenOrOutsideCommandModeChangesNothing) {
  TextBlock c = commands();
  c.setLine(0, "KEEP");
  int calls = 0;
  DosCommandBuilder none = [&] {
    ++calls;
    return std::optional<DosCommandChoice>();
  };
  key(scan::f1);
  edit(c, commandsFrame, dosCommandsMode, 32, 126, none);
  key(scan::f1);
  edit(c, messageFrame, keepCaseMode, 32, 126, none);
  // The first run asked once and got no choice; the second, outside command mode, did not ask at
  // all.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(c.line(0), "KEEP");
  EXPECT_EQ(c.line(1), "");
}

TEST_F(Editor, F1CutsTheCursorBackToTheNewLineEnd) {
  TextBlock c = commands();
  c.setLine(2, std::string(90, 'L'));
  DosCommandBuilder builder = [] {
    return std::optional<DosCommandChoice>({"C:", "\\", "X.COM"});
  };
  // The cursor is behind 90 characters on the third line, in column 91, when that line is replaced
  // by X. It must come back to column 2.
  key(scan::down).key(scan::down).key(scan::end).key(scan::f1);
  edit(c, commandsFrame, dosCommandsMode, 32, 126, builder, 'C');
  EXPECT_EQ(c.line(2), "X");
  EXPECT_EQ(indicator(commandsFrame), "Line 003  Col 002");
}

TEST(TextBlockSlots, KeepsLinesInFixedSlotsAndIgnoresBytesAfterTheZero) {
  TextBlock b(10, 80, 72);
  EXPECT_EQ(b.bytes().size(), 800u);
  b.setLine(3, std::string(100, 'x'));
  // The text is cut to the maximum length, not to the slot's 80 bytes, so there is room for the
  // closing zero.
  EXPECT_EQ(b.line(3).size(), 72u);
  EXPECT_EQ(b.slot(3) - b.slot(0), 240);
  // With no zero in the slot the line must end at its maximum length, or it would run on into the
  // next slot.
  std::memset(b.slot(4), 'G', 80);  // garbage without a zero
  EXPECT_EQ(b.line(4).size(), 72u);
  b.slot(5)[0] = 'Q';
  b.slot(5)[1] = '\0';
  b.slot(5)[2] = 'Z';
  EXPECT_EQ(b.line(5), "Q");
  TextBlock pw = TextBlock::oneLine(20, "PASSWORD");
  EXPECT_EQ(pw.line(0), "PASSWORD");
  // Twenty characters need one more byte for the closing zero.
  EXPECT_GE(pw.bytes().size(), 21u);
}

TEST(DrawTextBlock, DrawsFromTheOffsetAndBlanksTheRest) {
  platform::HeadlessMachine hm;
  Toolkit ui{hm.machine()};
  TextBlock b(3, 10, 9);
  b.setLine(0, "ABCDEFGHI");
  b.setLine(1, "AB");
  // Old text is put where the second line will be drawn, so blanks found there later must come
  // from the drawing.
  screen::writeAt(ui, "XXXXXX", 3, 2, 7, 0);
  // Offset 1 leaves out A, and a width of 6 stops after G. The corner at 1, 1 puts the first
  // character in row 2, column 2.
  drawTextBlock(ui, b, 2, 0, 1, 6, 1, 1);
  EXPECT_EQ(hm.textAt(2, 2, 6), "BCDEFG");
  EXPECT_EQ(hm.textAt(3, 2, 6), "B     ");
  EXPECT_EQ(hm.attrAt(3, 7), attributeOf(ui.colours.editText.fg, ui.colours.editText.bg));
  std::vector<std::string> page = {"PAGE LINE"};
  // The list has one line but two rows are drawn: the second must be blanked, which also removes
  // the B drawn there before.
  drawTextBlock(ui, page, 2, 0, 0, 6, 1, 1, ColourPair{15, 0});
  EXPECT_EQ(hm.textAt(2, 2, 6), "PAGE L");
  EXPECT_EQ(hm.textAt(3, 2, 6), "      ");
  EXPECT_EQ(hm.attrAt(2, 2), attributeOf(15, 0));
}

}  // namespace
}  // namespace screen

// The
// PgDn/PgUp limits, the wrap's "blank after the first position", Right on a
// full line, the scrolling of a long command line, and the directory rule of
// the DOS commands.

namespace screen {
namespace {

class EditorLimits : public ::testing::Test {
 protected:
  // Runs the editor over the keys scripted so far, then Esc; the indicator after.
  std::string edit(TextBlock& b, EditorFrame f) {
    hm.key(scan::esc, 27);
    editTextBlock(ui, "TITLE", b, f, keepCaseMode, 32, 126, {}, 'C');
    return hm.textAt(f.bottom, f.right - 17, 17);
  }
  static std::string at(int line, int column) {
    char text[32];
    std::snprintf(text, sizeof text, "Line %03d  Col %03d", line, column);
    return text;
  }
  platform::HeadlessMachine hm;
  Toolkit ui{hm.machine()};
};

// With 30 lines in the 6-row reply window: PgDn moves a page on while the
// line is below last - 2 x rows (17), else to the last line; PgUp a page back
// while above 2 x rows (12), else to the first.
TEST_F(EditorLimits, PgDnAndPgUpChangeToTheEndsAtTwiceTheWindowFromThem) {
  // The starts lie on both sides of each limit: PgDn from 16 goes to 22 but from 17 to 29, PgUp
  // from 13 goes to 7 but from 12 to 0.
  for (int start : {0, 5, 12, 13, 16, 17, 18, 29}) {
    for (bool down : {true, false}) {
      platform::HeadlessMachine h;
      Toolkit t{h.machine()};
      TextBlock m(30, 80, 72);
      for (int k = 0; k < 30; ++k) m.setLine(k, "L" + std::to_string(k));
      for (int i = 0; i < start; ++i) h.key(scan::down, 0);
      h.key(down ? scan::pgDn : scan::pgUp, 0).key(scan::esc, 27);
      editTextBlock(t, "TITLE", m, replyFrame, keepCaseMode, 32, 126, {}, 'C');
      int want = down ? (start < 17 ? start + 6 : 29) : (start > 12 ? start - 6 : 0);
      EXPECT_EQ(h.textAt(replyFrame.bottom, replyFrame.right - 17, 17), at(want + 1, 1))
          << (down ? "PgDn" : "PgUp") << " from " << start;
    }
  }
}

// A full line whose only blank is its first character wraps nothing.
TEST_F(EditorLimits, ABlankAtTheStartOfAFullLineIsNoWordBreak) {
  TextBlock m(10, 80, 72);
  // The blank and 70 letters make 71 characters, so b fills the line. Wrapping at that blank would
  // move the whole text down and leave the line empty.
  const std::string first = " " + std::string(70, 'a');
  m.setLine(0, first);
  m.setLine(1, "NEXT");
  hm.key(scan::end, 0).type("b");
  EXPECT_EQ(edit(m, messageFrame), at(2, 1));
  EXPECT_EQ(m.line(0), first + "b");
  EXPECT_EQ(m.line(1), "NEXT");
}

// Right from the last possible position of a full line goes on to the next
// line; the cursor never stands after the 72nd character.
TEST_F(EditorLimits, RightFromTheLastPositionOfAFullLineGoesToTheNextLine) {
  TextBlock m(10, 80, 72);
  m.setLine(0, std::string(72, 'x'));
  for (int i = 0; i < 71; ++i) hm.key(scan::right, 0);
  EXPECT_EQ(edit(m, messageFrame), at(1, 72));
  // This run starts at column 1 again: 71 moves reach column 72, and one more goes to the next
  // line instead of behind the last character.
  for (int i = 0; i < 72; ++i) hm.key(scan::right, 0);
  EXPECT_EQ(edit(m, messageFrame), at(2, 1));
}

// A command line scrolls on up to its 126th character and is full only at
// the 127th, which wraps the last word.
TEST_F(EditorLimits, ACommandLineIsFullOnlyAtItsLastCharacter) {
  TextBlock c(10, 128, 127);
  const std::string word(65, 'b');
  hm.type(std::string(60, 'a') + " " + word);  // 126 characters
  EXPECT_EQ(edit(c, commandsFrame), at(1, 127));
  EXPECT_EQ(c.line(0).size(), 126u);
  EXPECT_EQ(c.line(1), "");
  // c is the 127th character. The word of 65 letters moves down and c ends it, which puts the
  // cursor in column 67; the blank between the words is dropped.
  hm.key(scan::end, 0).type("c");
  EXPECT_EQ(edit(c, commandsFrame), at(2, 67));
  EXPECT_EQ(c.line(0), std::string(60, 'a'));
  EXPECT_EQ(c.line(1), word + "c");
}

TEST(DosCommands, TheDirectoryLosesItsBackslashOnlyWhenLongerThanThree) {
  struct {
    const char* directory;
    const char* cd;
  } cases[] = {
      {"\\", "CD \\"}, {"\\A\\", "CD \\A\\"}, {"\\AB\\", "CD \\AB"}, {"\\UTIL\\SUB\\", "CD \\UTIL\\SUB"},
  };
  for (const auto& k : cases) {
    TextBlock b(10, 128, 127);
    // A directory of three characters, such as one letter between backslashes, keeps its last
    // backslash; with four it is cut. The root is a lone backslash and must stay, or CD would have
    // no directory to go to.
    writeDosCommands(b, {"C:", k.directory, "RUN.COM"}, 'C');
    EXPECT_EQ(b.line(1), k.cd) << k.directory;
    EXPECT_EQ(b.line(2), "RUN");
  }
}

}  // namespace
}  // namespace screen
