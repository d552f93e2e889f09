// Faults in the text editor that the main editor tests let through: the
// PgDn/PgUp limits, the wrap's "blank after the first position", Right on a
// full line, the scrolling of a long command line, and the directory rule of
// the DOS commands.
#include <gtest/gtest.h>

#include <cstdio>

#include <string>

#include "platform/Headless.h"
#include "screen/TextEditor.h"

namespace screen {
namespace {

namespace scan = platform::scan;

constexpr EditorFrame messageFrame{4, 77, 3, 14};   // 10 rows, 72 columns
constexpr EditorFrame replyFrame{4, 77, 16, 23};    // 6 rows
constexpr EditorFrame commandsFrame{4, 77, 8, 19};  // 10 rows

class EditorStrength : public ::testing::Test {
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
TEST_F(EditorStrength, PgDnAndPgUpChangeToTheEndsAtTwiceTheWindowFromThem) {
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
TEST_F(EditorStrength, ABlankAtTheStartOfAFullLineIsNoWordBreak) {
  TextBlock m(10, 80, 72);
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
TEST_F(EditorStrength, RightFromTheLastPositionOfAFullLineGoesToTheNextLine) {
  TextBlock m(10, 80, 72);
  m.setLine(0, std::string(72, 'x'));
  for (int i = 0; i < 71; ++i) hm.key(scan::right, 0);
  EXPECT_EQ(edit(m, messageFrame), at(1, 72));
  for (int i = 0; i < 72; ++i) hm.key(scan::right, 0);
  EXPECT_EQ(edit(m, messageFrame), at(2, 1));
}

// A command line scrolls on up to its 126th character and is full only at
// the 127th, which wraps the last word.
TEST_F(EditorStrength, ACommandLineIsFullOnlyAtItsLastCharacter) {
  TextBlock c(10, 128, 127);
  const std::string word(65, 'b');
  hm.type(std::string(60, 'a') + " " + word);  // 126 characters
  EXPECT_EQ(edit(c, commandsFrame), at(1, 127));
  EXPECT_EQ(c.line(0).size(), 126u);
  EXPECT_EQ(c.line(1), "");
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
    writeDosCommands(b, {"C:", k.directory, "RUN.COM"}, 'C');
    EXPECT_EQ(b.line(1), k.cd) << k.directory;
    EXPECT_EQ(b.line(2), "RUN");
  }
}

}  // namespace
}  // namespace screen
