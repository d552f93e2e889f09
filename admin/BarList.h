#pragma once
#include <functional>
#include <string_view>

#include "platform/KeyPress.h"
#include "screen/Toolkit.h"

namespace admin {

// A list of `count` entries shown in a window of `height` rows with a
// highlight bar: `top` is the entry in the window's first row (t), `bar` the
// window row under the bar (b, 1 .. height). The current entry is t + b - 1.
struct BarList {
  int count = 0;
  int height = 16;
  int top = 0;
  int bar = 1;
  int current() const { return top + bar - 1; }
};

// The movement keys a bar list knows, by scan code or by the digit of the
// numeric keypad (so the main keyboard's digits move the bar too).
enum class BarMove { none, down, up, pageDown, pageUp, home, end };
BarMove barMoveOf(platform::KeyPress k);

// What End does on a screen.
enum class BarEnd {
  none,        // End has no effect
  lastEntry,   // the last entry on the window's last row (t = N - H, b = H), or b = N in a short list
};

// Where a bar list is drawn and how it draws a row. Rows and columns are
// 1-based; the window's rows are firstRow .. firstRow + height - 1, and the
// scrolled rectangle covers columns firstColumn .. lastColumn of them.
struct BarWindow {
  int firstRow = 5;
  int firstColumn = 3;
  int lastColumn = 78;
  int scrollBackground = 1;  // background of the row that scrolling exposes
  bool homeAndEnd = true;    // Home and End move the bar
  BarEnd end = BarEnd::lastEntry;
  bool jumpsRedrawWindow = false;  // Home and End redraw every row
  // Draws entry `entry` on screen row `row`; `underBar` says in which colours.
  // Called with entry >= count for a window row below the last entry, which
  // the screen blanks.
  std::function<void(int entry, int row, bool underBar)> drawRow;
};

// Screen row of window row b (1-based).
inline int barScreenRow(const BarWindow& w, int b) { return w.firstRow + b - 1; }

// The window the editors' lists share: from row 5, columns 3 to lastColumn,
// the row that scrolling exposes in the list rows' background, End on the
// last entry.
BarWindow editorListWindow(const screen::ColourScheme& colours, int lastColumn, bool jumpsRedrawWindow,
                           std::function<void(int entry, int row, bool underBar)> drawRow);

// Draws the current entry on its row, under the bar or in list colours.
void drawCurrentRow(const BarList& list, const BarWindow& w, bool underBar = true);

// Draws every row of the window, the current one under the bar.
void drawBarWindow(screen::Toolkit& t, const BarList& list, const BarWindow& w);

// The movement steps alone, without drawing (the scroll callbacks are told
// when the window's contents move up or down by a row).
struct BarSteps {
  std::function<void()> scrolledUp;    // contents moved up; entry t + H - 1 is new in the last row
  std::function<void()> scrolledDown;  // contents moved down; entry t is new in the first row
};
void stepDown(BarList& list, const BarSteps& on = {});
void stepUp(BarList& list, const BarSteps& on = {});

// Applies one movement to the list and the screen: the old bar row is drawn
// in list colours, the window scrolls through scrollArea with the exposed row
// drawn, and the new bar row is drawn in bar colours. Returns false for a
// movement this window does not take (nothing is drawn then).
bool moveBar(screen::Toolkit& t, BarList& list, const BarWindow& w, BarMove move);

// The prompt line on row 25: blanked over all 80 columns (foreground of
// plainText on screenBackground), the text centred in messageBox colours.
void showPromptLine(screen::Toolkit& t, std::string_view text);
void blankPromptLine(screen::Toolkit& t);

}  // namespace admin
