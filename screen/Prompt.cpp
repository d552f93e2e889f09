/*
 * Asks the operator for a line of text or a single key. promptBox and showMessageBox save the
 * cells under a centred box, draw it, wait for input and put the cells back, so the text beneath
 * returns. inputField does the reading and echoing for promptBox and can also be used alone at a
 * given place.
 */
#include "screen/Prompt.h"

#include "platform/KeyPress.h"
#include "screen/Draw.h"
#include "screen/TextHelpers.h"
#include "screen/Keyboard.h"

namespace screen {

namespace {

constexpr int enter = platform::character::enter, esc = platform::character::esc,
              backspace = platform::character::backspace;

// The box of prompts and messages around a line of `width` characters: the
// panel spans columns 37 - h .. 41 + h on rows 11..13, its shadow reaches
// column 43 + h and row 14, and the line starts at column 39 - h.
struct CentreBox {
  // Half the line's width: 20 characters give h = 10, a panel on columns 27..51 and text on
  // 29..48.
  int h;
  int left() const { return 37 - h; }
  int right() const { return 41 + h; }
  int textColumn() const { return 39 - h; }
};

platform::TextScreen::Saved openBox(Toolkit& t, const CentreBox& box) {
  // The saved area has to include the shadow, or restoring would leave it on the screen.
  auto saved = saveRect(t, {11, box.left(), 14, 43 + box.h});
  const ColourScheme& c = t.colours;
  drawShadowPanel(t, {11, box.left(), 13, box.right()}, c.messageBox.fg, c.messageBox.bg,
                  c.shadow.fg, c.shadow.bg);
  return saved;
}

}  // namespace

int inputField(Toolkit& t, std::string& buffer, int row, int column, int maxLength, bool keepCase,
               int lowest, int highest, int fg, int bg) {
  buffer.clear();
  for (;;) {
    const int p = static_cast<int>(buffer.size());
    placeCursor(t, row, column + p, true);
    int c = readKey(t).ch;
    if (c == 0) continue;  // function and cursor keys, mouse movement
    if (c == backspace) {
      if (p > 0) {
        buffer.pop_back();
        echoCharAt(t, ' ', row, column + p - 1, fg, bg);
      }
      continue;
    }
    // Tested before the length, so a full field can still be ended. After Esc the buffer keeps
    // what was typed, so the caller has to look at the returned code.
    if (c == enter || c == esc) return c;
    if (p >= maxLength) {
      beep(t);
      continue;
    }
    // Made a capital before the range test, so lowest and highest apply to the stored character.
    if (!keepCase && c >= 'a' && c <= 'z') c -= 32;
    if (c < lowest || c > highest) {
      beep(t);
      continue;
    }
    buffer.push_back(static_cast<char>(c));
    echoCharAt(t, static_cast<uint8_t>(c), row, column + p, fg, bg);
  }
}

int promptBox(Toolkit& t, std::string_view prompt, std::string& buffer, int maxLength,
              bool keepCase, int lowest, int highest) {
  prompt = untilZero(prompt);
  // Counts the field as well as the prompt: 10 + 8 gives h = 9, the prompt at column 30 and the
  // field at 40.
  const CentreBox box{(static_cast<int>(prompt.size()) + maxLength) / 2};
  const auto saved = openBox(t, box);
  writeAt(t, prompt, 12, box.textColumn(), t.colours.messageBox);
  beep(t);  // the bell character after the prompt sounds and draws nothing
  showCursor(t, true);
  const int c =
      inputField(t, buffer, 12, box.textColumn() + static_cast<int>(prompt.size()), maxLength,
                 keepCase, lowest, highest, t.colours.messageBox.fg, t.colours.messageBox.bg);
  showCursor(t, false);
  restoreRect(t, saved);
  return c;
}

int showMessageBox(Toolkit& t, std::string_view text) {
  text = untilZero(text);
  const CentreBox box{static_cast<int>(text.size()) / 2};
  const auto saved = openBox(t, box);
  writeAt(t, text, 12, box.textColumn(), t.colours.messageBox);
  showCursor(t, true);
  // A key without a character also dismisses the box and returns 0.
  int c = waitKey(t);
  if (c >= 'a' && c <= 'z') c -= 32;
  showCursor(t, false);
  restoreRect(t, saved);
  return c;
}

}  // namespace screen
