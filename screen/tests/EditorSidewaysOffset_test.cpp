// The command lines editor scrolled sideways: every move that keeps the
// horizontal offset and lands on a shorter line leaves the cursor within that
// line, so that the next character joins its text.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/Headless.h"
#include "screen/TextEditor.h"

namespace screen {
namespace {

namespace scan = platform::scan;
using platform::KeyPress;

constexpr EditorFrame commandsFrame{4, 77, 8, 19};

TEST(EditorOffset, MovesOntoAShortLineKeepTheCursorWithinIt) {
  struct Case {
    const char* name;
    int longLine;                // where the long line is; the cursor starts there
    std::vector<KeyPress> move;  // after End on the long line
    int shortLine;               // where the cursor must end
    std::string shortText;       // that line's text before typing
  };
  const KeyPress up{scan::up, 0}, down{scan::down, 0}, pgUp{scan::pgUp, 0}, pgDn{scan::pgDn, 0},
      ctrlI{scan::ctrlI, 9}, tab{15, 9};
  const Case cases[] = {
      {"Up", 1, {up}, 0, "SHORT"},
      {"Down", 0, {down}, 1, "SHORT"},
      {"PgUp", 1, {pgUp}, 0, "SHORT"},
      {"PgDn", 0, {pgDn}, 9, "SHORT"},
      {"Ctrl+I", 0, {ctrlI}, 0, ""},
      {"Tab to the end, then Up", 1, {{scan::home, 0}, tab, tab, tab, tab, tab, tab, tab, tab, tab, up}, 0, "SHORT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::HeadlessMachine hm;
    Toolkit ui{hm.machine()};
    TextBlock b(10, 128, 127);
    for (int k = 0; k < 10; ++k) b.setLine(k, "SHORT");
    b.setLine(c.longLine, std::string(110, 'x'));
    for (int k = 0; k < c.longLine; ++k) hm.key(scan::down, 0);
    hm.key(scan::end, 0);
    for (const KeyPress& k : c.move) hm.key(k);
    std::string indicator;
    int cursorColumn = 0;
    hm.call([&](platform::HeadlessMachine& m) {
      indicator = m.textAt(commandsFrame.bottom, commandsFrame.right - 17, 17);
      cursorColumn = m.screen().cursorColumn() + 1;
    });
    hm.type("Z").key(scan::esc, 27);
    editTextBlock(ui, " DOS COMMANDS ", b, commandsFrame, dosCommandsMode, 32, 126);
    char line[32];
    std::snprintf(line, sizeof line, "Line %03d", c.shortLine + 1);
    ASSERT_EQ(indicator.substr(0, 8), line) << indicator;
    const int column = std::stoi(indicator.substr(14));
    EXPECT_LE(column, static_cast<int>(c.shortText.size()) + 1) << indicator;
    EXPECT_LE(cursorColumn, 5 + static_cast<int>(c.shortText.size())) << indicator;
    // The character typed there joins the line's text, with no gap before it.
    const std::string after = b.line(c.shortLine);
    EXPECT_EQ(after.size(), c.shortText.size() + (column <= static_cast<int>(c.shortText.size()) ? 0 : 1))
        << after;
    EXPECT_NE(after.find('Z'), std::string::npos) << after;
    for (char ch : after) EXPECT_TRUE(ch == 'Z' || (ch >= 'A' && ch <= 'Z')) << after;
  }
}

}  // namespace
}  // namespace screen
