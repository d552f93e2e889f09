/*
 * Moves a highlight bar through a list and keeps the screen in step with it. barMoveOf turns a key
 * into a BarMove, and moveBar applies it to top and bar, directly for Home and End, otherwise
 * through stepDown and stepUp, whose callbacks scroll the window and fill the exposed row. Row
 * contents come from the window's drawRow, so the list logic deals in positions alone. The prompt
 * line helpers stand apart from this and write to row 25.
 */
#include "admin/BarList.h"

#include <utility>

#include "screen/Draw.h"
#include "screen/Keyboard.h"

namespace admin {

using platform::KeyPress;

namespace {

// The six movement keys: navigation scan code, or the digit the keypad key
// gives with NumLock on.
constexpr screen::MoveKey<BarMove> moveKeys[] = {
    {platform::scan::down, '2', BarMove::down},     {platform::scan::up, '8', BarMove::up},
    {platform::scan::pgDn, '3', BarMove::pageDown}, {platform::scan::pgUp, '9', BarMove::pageUp},
    {platform::scan::home, '7', BarMove::home},     {platform::scan::end, '1', BarMove::end},
};

}  // namespace

BarMove barMoveOf(KeyPress k) {
  return screen::moveOfKey(moveKeys, k, BarMove::none);
}

// While entries remain below the window the bar stops one row short of the bottom, so the next
// entry stays in view. With 20 entries and height 16 it walks to row 15, the window scrolls until
// top is 4, and one more step puts the bar on row 16, entry 19. A further step changes nothing.
void stepDown(BarList& l, const BarSteps& on) {
  if (l.bar < l.height - 1 && l.top + l.bar < l.count) {
    ++l.bar;
  } else if (l.top + l.height < l.count) {
    ++l.top;
    if (on.scrolledUp) on.scrolledUp();
  } else if (l.bar < l.height && l.top + l.bar < l.count) {
    ++l.bar;
  }
}

// Mirrors stepDown: the bar holds at row 2 while the window can still scroll, and steps on to row
// 1 only when top is already 0.
void stepUp(BarList& l, const BarSteps& on) {
  if (l.bar > 2) {
    --l.bar;
  } else if (l.top > 0) {
    --l.top;
    if (on.scrolledDown) on.scrolledDown();
  } else if (l.bar > 1) {
    --l.bar;
  }
}

BarWindow editorListWindow(const screen::ColourScheme& colours, int lastColumn, bool jumpsRedrawWindow,
                           std::function<void(int entry, int row, bool underBar)> drawRow) {
  BarWindow w;
  w.firstRow = 5;
  w.firstColumn = 3;
  w.lastColumn = lastColumn;
  w.scrollBackground = colours.listRow.bg;
  w.end = BarEnd::lastEntry;
  w.jumpsRedrawWindow = jumpsRedrawWindow;
  w.drawRow = std::move(drawRow);
  return w;
}

// The entry is not compared with count here, so a caller whose list can be empty has to check that
// first.
void drawCurrentRow(const BarList& l, const BarWindow& w, bool underBar) {
  if (w.drawRow) w.drawRow(l.current(), barScreenRow(w, l.bar), underBar);
}

void drawBarWindow(screen::Toolkit&, const BarList& l, const BarWindow& w) {
  if (!w.drawRow) return;
  for (int b = 1; b <= l.height; ++b) {
    int entry = l.top + b - 1;
    w.drawRow(entry, barScreenRow(w, b), b == l.bar && entry < l.count);
  }
}

bool moveBar(screen::Toolkit& t, BarList& l, const BarWindow& w, BarMove move) {
  if (move == BarMove::none) return false;
  if ((move == BarMove::home || move == BarMove::end) &&
      (!w.homeAndEnd || (move == BarMove::end && w.end == BarEnd::none)))
    return false;

  // Reads l.top at the moment of the call; the steps change top before their callback, so the
  // entry drawn is the one just exposed.
  auto draw = [&](int b, bool underBar) {
    int entry = l.top + b - 1;
    if (w.drawRow) w.drawRow(entry, barScreenRow(w, b), underBar && entry < l.count);
  };
  const screen::Rect window{w.firstRow, w.firstColumn, w.firstRow + l.height - 1, w.lastColumn};
  BarSteps steps{
      [&] {
        screen::scrollArea(t, false, 1, window, w.scrollBackground);
        draw(l.height, false);
      },
      [&] {
        screen::scrollArea(t, true, 1, window, w.scrollBackground);
        draw(1, false);
      }};

  // The bar is taken off before anything moves, because a scroll carries the row's cells along and
  // would leave a highlighted copy behind.
  draw(l.bar, false);
  int oldTop = l.top;
  switch (move) {
    case BarMove::down: stepDown(l, steps); break;
    case BarMove::up: stepUp(l, steps); break;
    case BarMove::pageDown:
      for (int i = 0; i < l.height - 3; ++i) stepDown(l, steps);
      break;
    case BarMove::pageUp:
      for (int i = 0; i < l.height - 3; ++i) stepUp(l, steps);
      break;
    case BarMove::home:
      l.top = 0;
      l.bar = 1;
      break;
    case BarMove::end:
      // 20 entries in 16 rows give top 4 and bar 16, entry 19; five entries give top 0 and bar 5.
      if (l.count >= l.height) {
        l.top = l.count - l.height;
        l.bar = l.height;
      } else {
        l.top = 0;
        l.bar = l.count > 0 ? l.count : 1;
      }
      break;
    case BarMove::none: break;
  }
  bool jump = move == BarMove::home || move == BarMove::end;
  if (jump && (w.jumpsRedrawWindow || l.top != oldTop)) {
    // A jump that moves the window must show its new contents.
    drawBarWindow(t, l, w);
  } else {
    draw(l.bar, true);
  }
  return true;
}

void blankPromptLine(screen::Toolkit& t) {
  screen::repeatCharAt(t, ' ', 80, 25, 1, t.colours.plainText.fg, t.colours.screenBackground);
}

void showPromptLine(screen::Toolkit& t, std::string_view text) {
  blankPromptLine(t);
  screen::writeCentred(t, text, 25, t.colours.messageBox);
}

}  // namespace admin
