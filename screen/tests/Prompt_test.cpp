/*
 * Checks the one-line input field, the prompt box and the message box by the key they return, the
 * text they collect, the bells they ring and the cells they draw. Keys are queued on a headless
 * machine before the call. A callback queued among them runs while the field or box is still open,
 * which matters because a box puts the covered screen back before it returns. Screen rows and
 * columns are counted from 1 in these checks, but the machine's own cursor from 0.
 */
#include "screen/Prompt.h"

#include <gtest/gtest.h>

#include "screen/Draw.h"
#include "screen/tests/ToolkitFixture.h"
#include <string>
#include "platform/Headless.h"
#include "screen/Toolkit.h"

namespace screen {
namespace {

using PromptTest = ToolkitTest;
using platform::KeyPress;

// Letters are made capital before the range is tested: x is 120, above the limit of 90, but is
// admitted as X, 88. A full field rings for each further character, admitted or not, so "abc{" in
// two places gives two bells.
TEST_F(PromptTest, FieldEditing) {
  struct Case {
    const char* name;
    std::string_view typed;  // the last key ends the field
    int maxLength;
    bool keepCase;
    int lowest, highest;
    int result;
    std::string_view buffer;
    int bells;
  };
  // clang-format off
  const Case cases[] = {
      {"small letters become capitals",         "ab\r",      10, false, 32, 90,  13, "AB", 0},
      {"keep case keeps them",                  "aB\r",      10, true,  1,  254, 13, "aB", 0},
      {"above the range rings",                 "{x\r",      10, false, 32, 90,  13, "X",  1},
      {"below the range rings",                 "1/\r",      2,  false, 48, 57,  13, "1",  1},
      {"a letter is no digit",                  "1a2\r",     2,  false, 48, 57,  13, "12", 1},
      {"backspace in an empty field is silent", "\b\b\r",    5,  false, 32, 90,  13, "",   0},
      {"backspace takes the last character",    "ab\bc\r",   5,  false, 32, 90,  13, "AC", 0},
      {"a full field rings for everything",     "abc{\r",    2,  false, 32, 90,  13, "AB", 2},
      {"esc keeps what was typed",              "ab\x1b",    10, false, 32, 90,  27, "AB", 0},
      {"enter on an empty field",               "\r",        10, false, 32, 90,  13, "",   0},
      {"the upper half of the code page",       "\xE1\xFF\r", 10, true,  1,  254, 13, "\xE1", 1},
      {"a zero-length field takes nothing",     "a\r",       0,  false, 32, 90,  13, "",   1},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A machine for each case starts with no bells and no keys left from the case before.
    platform::HeadlessMachine h;
    Toolkit tk{h.machine(), shellColours(true)};
    h.type(c.typed);
    // The field does not edit the text it is given: it starts empty, so none of this may be left
    // in the result.
    std::string buffer = "left over";
    EXPECT_EQ(inputField(tk, buffer, 20, 10, c.maxLength, c.keepCase, c.lowest, c.highest, 15, 5),
              c.result);
    EXPECT_EQ(buffer, c.buffer);
    EXPECT_EQ(h.bells(), c.bells);
    // Nothing may be left in the queue: an earlier end of the field would leave keys unread.
    EXPECT_TRUE(h.scriptDone());
  }
}

TEST_F(PromptTest, KeysWithoutACharacterAreIgnoredWithoutABell) {
  // These three keys carry character code 0. That is below the range, so they would ring if they
  // were tested like typed characters.
  m.key(platform::scan::f1, 0).key(platform::scan::up, 0).type("q").key(platform::scan::del, 0);
  m.type("\r");
  std::string buffer;
  EXPECT_EQ(inputField(t, buffer, 20, 10, 8, false, 32, 90, 15, 5), 13);
  EXPECT_EQ(buffer, "Q");
  EXPECT_EQ(m.bells(), 0);
}

TEST_F(PromptTest, FieldEchoesInItsColoursAndBlanksOnBackspace) {
  m.type("abc\b");
  std::string seen;
  uint8_t cursorColumn = 0;
  // The callback stands between the Backspace and the Enter, so it sees the field with C already
  // removed.
  m.call([&](platform::HeadlessMachine& h) {
    seen = h.textAt(20, 10, 4);
    cursorColumn = static_cast<uint8_t>(h.screen().cursorColumn());
  });
  m.type("\r");
  std::string buffer;
  inputField(t, buffer, 20, 10, 8, false, 32, 90, 15, 5);
  EXPECT_EQ(seen, "AB  ");
  EXPECT_EQ(cursorColumn, 11);  // 0-based: the cell after "AB"
  // The background is the high digit and the foreground the low one: 15 on 5 gives 5 x 16 + 15 =
  // 0x5F.
  EXPECT_EQ(m.attrAt(20, 10), 0x5F);
  EXPECT_EQ(m.attrAt(20, 12), 0x5F);  // the blanked cell, in the field's colours
  EXPECT_TRUE(page().cursorVisible());
}

TEST_F(PromptTest, LeftClickEndsAFieldAsEnter) {
  m.setMouseInstalled(true);
  t.mouseButtons = 3;
  m.type("x").mouseButtons(1).after(30).mouseButtons(0);
  std::string buffer;
  EXPECT_EQ(inputField(t, buffer, 5, 5, 4, false, 32, 90, 15, 5), 13);
  EXPECT_EQ(buffer, "X");
}

TEST_F(PromptTest, PromptBoxGeometryAndWhatItRestores) {
  // A filled screen makes a cell that the box fails to restore show up when the two dumps are
  // compared.
  fillPattern();
  const std::string before = m.dump();
  std::vector<std::vector<uint8_t>> attrs;
  std::string prompt, field, shadowRow;
  int bellsWhileOpen = -1;
  m.type("secret").call([&](platform::HeadlessMachine& h) {
    // The prompt's 19 characters take columns 20 to 38, so the field starts at 39. Its 20 places
    // end at 58, and with a blank and a frame on each side the panel runs from 18 to 60.
    prompt = h.textAt(12, 20, 19);
    field = h.textAt(12, 39, 7);
    EXPECT_EQ(h.attrAt(14, 19), 0x2A);  // the shadow row starts two columns in
    EXPECT_EQ(h.attrAt(14, 20), 0x00);
    EXPECT_EQ(h.attrAt(14, 63), 0x2A);
    shadowRow = h.textAt(14, 20, 43);
    bellsWhileOpen = h.bells();
    EXPECT_EQ(h.charAt(11, 18), 218);  // panel from column 18 ...
    EXPECT_EQ(h.charAt(11, 60), 191);  // ... to column 60
    EXPECT_EQ(h.charAt(13, 60), 217);
    EXPECT_EQ(h.charAt(12, 61), 176);  // shadow to column 62
    EXPECT_EQ(h.charAt(12, 62), 176);
    EXPECT_EQ(h.attrAt(12, 63), 0x2A);
    EXPECT_EQ(h.attrAt(12, 17), 0x2A);
    EXPECT_EQ(h.attrAt(10, 30), 0x2A);
    EXPECT_EQ(h.attrAt(12, 30), 0x4F);  // messageBox colours
  });
  m.type("\r");
  std::string buffer;
  EXPECT_EQ(promptBox(t, "Enter New Password:", buffer, 20, false, 32, 90), 13);
  EXPECT_EQ(buffer, "SECRET");
  EXPECT_EQ(prompt, "Enter New Password:");
  EXPECT_EQ(field, "SECRET ");
  EXPECT_EQ(bellsWhileOpen, 1);  // the bell after the prompt
  std::string shade;
  // The shade sign takes more than one byte in UTF-8, so the row is built by appending the sign,
  // not by repeating a char.
  for (int i = 0; i < 43; ++i) shade += "░";
  EXPECT_EQ(shadowRow, shade);  // row 14 from column 20 to 62
  EXPECT_EQ(m.dump(), before);  // everything under the box is back
  // The field shows the cursor while it is edited; the box has to hide it again.
  EXPECT_FALSE(page().cursorVisible());
}

TEST_F(PromptTest, MessageBoxGeometryAndTheKeyItReturns) {
  const std::string text = "THIRTY CHARACTERS OF A MESSAGE";
  ASSERT_EQ(text.size(), 30u);
  struct Case {
    KeyPress key;
    int result;
  };
  // A letter comes back as a capital, a key without a character as 0, and other characters as they
  // are. Each of these keys closes the box.
  const Case cases[] = {{{21, 'y'}, 'Y'},
                        {{21, 'Y'}, 'Y'},
                        {{platform::scan::up, 0}, 0},
                        {{28, 13}, 13},
                        {{2, '1'}, '1'}};
  for (const Case& c : cases) {
    fillPattern();
    const std::string before = m.dump();
    m.key(c.key);
    EXPECT_EQ(showMessageBox(t, text), c.result);
    EXPECT_EQ(m.dump(), before);
  }

  // Geometry, seen while the box waits.
  fillPattern();
  std::string shown;
  bool panelLeft = false, panelRight = false, outside = false;
  m.after(10)
      .call([&](platform::HeadlessMachine& h) {
        // The 30 characters take columns 24 to 53, between frames at 22 and 56; the shadow reaches
        // column 58.
        shown = h.textAt(12, 24, 30);
        panelLeft = h.charAt(11, 22) == 218 && h.charAt(12, 23) == ' ';
        panelRight = h.charAt(11, 56) == 191 && h.charAt(13, 57) == 176 && h.charAt(14, 58) == 176;
        outside = h.attrAt(12, 21) == 0x2A && h.attrAt(12, 59) == 0x2A && h.attrAt(15, 40) == 0x2A;
      })
      .type(" ");
  EXPECT_EQ(showMessageBox(t, text), ' ');
  EXPECT_EQ(shown, text);
  EXPECT_TRUE(panelLeft);
  EXPECT_TRUE(panelRight);
  EXPECT_TRUE(outside);
  EXPECT_EQ(m.bells(), 0);
}

TEST_F(PromptTest, BoxesUseTheMonochromeMessageColours) {
  t.colours = shellColours(false);
  m.after(10)
      .call([](platform::HeadlessMachine& h) {
        EXPECT_EQ(h.attrAt(12, 32), 0x70);  // 0 on 7
        EXPECT_EQ(h.attrAt(12, 48), 0x07);  // the shadow, 7 on 0
      })
      .type("n");
  EXPECT_EQ(showMessageBox(t, "ARE YOU SURE?"), 'N');
}

}  // namespace
}  // namespace screen

// Both ends of the admitted range are admitted.

namespace screen {
namespace {

// The slash, 47, and the colon, 58, lie just outside the digits 48 to 57, so each rings. With a
// range of 65 to 90, "az" reaches both ends after it is made capital. Code 254 passes unchanged
// although case is not kept.
TEST(InputFieldRange, TheLowestAndHighestCodesAreAdmitted) {
  struct {
    const char* typed;
    int lowest, highest;
    const char* want;
    int bells;
  } cases[] = {
      {"09\r", 48, 57, "09", 0},     {"/:\r", 48, 57, "", 2},
      {"az\r", 65, 90, "AZ", 0},     {"Y\r", 89, 89, "Y", 0},
      {"\xFE\r", 1, 254, "\xFE", 0}, {" \r", 32, 90, " ", 0},
  };
  for (const auto& c : cases) {
    platform::HeadlessMachine h;
    Toolkit tk{h.machine(), shellColours(true)};
    h.type(c.typed);
    std::string buffer;
    EXPECT_EQ(inputField(tk, buffer, 20, 10, 8, false, c.lowest, c.highest, 15, 5), 13) << c.typed;
    EXPECT_EQ(buffer, c.want) << c.typed;
    EXPECT_EQ(h.bells(), c.bells) << c.typed;
  }
}

}  // namespace
}  // namespace screen
