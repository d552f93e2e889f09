/*
 * Draws the menu screen for the current operator and lays the help box over it. Drawing loads the
 * page from its file into s.page and filters it into s.view, the numbered list of entries open to
 * this operator. Placing and highlighting work from that view alone, so it must be rebuilt
 * whenever the page or the operator changes. The help box gets its text and its height from two
 * separate functions, which have to agree on the same operator, waiting count and usage setting.
 */
#include "shell/MenuScreen.h"

#include <algorithm>
#include <vector>

#include "platform/Product.h"
#include "screen/Draw.h"
#include "screen/DateText.h"
#include "screen/TextHelpers.h"
#include "shell/MenuFile.h"

namespace shell {

namespace {

using For = HelpLine::For;

// The order here is the order on screen. F1 stands twice, but the two audiences exclude each
// other, so a box shows at most one of them. A new line also needs room in helpBoxRows, which does
// not count these.
constexpr HelpLine helpLines[] = {
    {"F1 = Edit Passwords", For::keyOperator, false, false},
    {"F2 = Edit Menu Items", For::keyOperator, false, false},
    {"F1 = Edit Password", For::ownPasswordOperator, false, false},
    {"F3 = Leave Message", For::everyone, false, false},
    {"F4 = Read Message", For::everyone, true, false},
    {"F5 = Message Status", For::everyone, false, false},
    {"F6 = Print Messages", For::everyone, true, false},
    {"F7 = Usage Tracking", For::keyOperator, false, true},
    {"F8 = Exit to DOS", For::keyOperator, false, false},
    {"F9 = Global Message", For::keyOperator, false, false},
    {"?  = Tollimar", For::keyOperator, false, false},
    {"Esc= Log off", For::everyone, false, false},
};

std::string itemText(const MenuViewEntry& e) {
  std::string text(1, e.letter);
  text += ") ";
  text += e.description;
  return text;
}

void drawBox(Shell& s, int left, int right, screen::ColourPair colours) {
  const auto& c = s.ui.colours;
  screen::drawShadowPanel(s.ui, {2, left, 4, right}, colours.fg, colours.bg, c.shadow.fg,
                          c.shadow.bg);
}

}  // namespace

// Operator 0 is the key operator and is left out; the upper bound keeps the index inside the
// records. Only a capital 'Y' grants the right.
bool mayChangeOwnPassword(const Shell& s) {
  int op = s.session.operatorNumber;
  return op > 0 && op < 64 && s.operators.records[op].ownPassword == 'Y';
}

// Items stand two rows apart. A single column is centred on row 13: 9 items fill rows 5 to 21, one
// item stands on row 13. With two columns p / 9 is 0 for positions 1 to 8 and 1 for 9 to 16, so
// position 9 gives row 5 + 2 * (9 - 8) = 7, column 43.
ItemPlace itemPlace(const MenuView& view, int p) {
  if (view.count <= 9) return {12 + 2 * p - view.count, view.itemColumn};
  int column = p / 9;
  return {5 + 2 * (p - 8 * column), 4 + 39 * column};
}

void buildMenuView(Shell& s) {
  MenuView& v = s.view;
  v = MenuView{};
  size_t longest = 0;
  for (int slot = 1; slot <= 16; ++slot) {
    const MenuItem& item = s.page.items[slot - 1];
    if (item.description.empty() || !item.allows(s.session.operatorNumber)) continue;
    longest = std::max(longest, item.description.size());
    // Entries count from 1, so entry 0 stays unused, while the letter of entry p is letters[p -
    // 1].
    MenuViewEntry& e = v.entries[++v.count];
    e.slot = slot;
    e.letter = item.letter;
    e.description = item.description;
    v.letters += item.letter;
  }
  // The 3 is for the letter, the bracket and the space before each description. A longest
  // description of 20 gives 40 - 23 / 2 = 29 as the left edge shared by the whole column.
  v.itemColumn = 40 - static_cast<int>(longest + 3) / 2;
}

int drawMenuScreen(Shell& s) {
  const auto& c = s.ui.colours;
  screen::clearScreen(s.ui, c.screenBackground);
  screen::drawFrame(s.ui, {1, 1, 23, 80}, c.screenFrame.fg, c.screenFrame.bg);
  screen::repeatCharAt(s.ui, ' ', 80, 24, 1, c.helpLine.fg, c.helpLine.bg);
  screen::writeAt(s.ui, menuHintText, 24, 2, c.helpLine);
  screen::repeatCharAt(s.ui, ' ', 80, 25, 1, 0, 0);

  // The page must be loaded before the title and the view, which both read it. Every redraw
  // replaces s.page, so changes not yet saved are lost here.
  s.page = loadMenuPage(s, s.session.currentMenu, s.session.previousMenu);
  std::string title = " \xB0\xB1\xB2 ";
  title += s.page.heading.empty() ? std::string(platform::product::brand) : s.page.heading;
  title += " \xB2\xB1\xB0 ";
  screen::writeCentred(s.ui, title, 1, c.menuHeading);

  drawBox(s, 63, 77, c.clockBox);
  drawBox(s, 4, 17, c.dateBox);

  buildMenuView(s);
  for (int p = 1; p <= s.view.count; ++p) highlightItem(s, p, false);

  int op = s.session.operatorNumber;
  if (op >= 0 && op < 64)
    screen::writeCentred(s.ui, screen::nameBeforeAt(s.operators.records[op].name), 25, 15, 0);
  return s.view.count;
}

void highlightItem(Shell& s, int p, bool on) {
  if (p < 1 || p > s.view.count) return;
  ItemPlace place = itemPlace(s.view, p);
  screen::writeAt(s.ui, itemText(s.view.entries[p]), place.row, place.column,
                  on ? s.ui.colours.highlightBar : s.ui.colours.menuItem);
}

std::vector<std::string> helpBoxLines(const Shell& s) {
  bool keyOperator = s.session.operatorNumber == 0;
  std::vector<std::string> lines;
  for (const HelpLine& l : helpLines) {
    bool shown = l.shownTo == For::everyone || (l.shownTo == For::keyOperator && keyOperator) ||
                 (l.shownTo == For::ownPasswordOperator && !keyOperator && mayChangeOwnPassword(s));
    if (l.needsWaitingMessages && s.session.waitingCount == 0) shown = false;
    if (l.needsUsageTracking && !s.settings.usageTracking) shown = false;
    if (shown) lines.emplace_back(l.text);
  }
  return lines;
}

// The first line goes two rows below the top, so the height must follow the number of lines. The
// key operator with usage tracking and waiting messages has 11 lines, on rows 7 to 17 of a box
// from 5 to 19. Without waiting messages F4 and F6 drop out, and the box gives up one row at each
// end.
void helpBoxRows(const Shell& s, int& top, int& bottom) {
  if (s.session.operatorNumber == 0) {
    top = 5;
    bottom = s.settings.usageTracking ? 19 : 18;
  } else {
    top = mayChangeOwnPassword(s) ? 7 : 8;
    bottom = 15;
  }
  if (s.session.waitingCount == 0) {
    ++top;
    --bottom;
  }
}

void drawMenuClock(Shell& s) {
  screen::writeAt(s.ui, screen::formatDate(s.ui), 3, 6, s.ui.colours.dateBox);
  screen::writeAt(s.ui, screen::formatTime(s.ui, true), 3, 65, s.ui.colours.clockBox);
}

namespace {

void helpBoxWhile(Shell& s, int logoffMinute) {
  const auto& c = s.ui.colours;
  int top = 0, bottom = 0;
  helpBoxRows(s, top, bottom);
  // The saved area reaches one row below and two columns right of the panel, to take in its
  // shadow. The date and clock boxes lie outside it, so restoring it does not set the time back.
  auto saved = screen::saveRect(s.ui, {top, 29, bottom + 1, 53});
  screen::drawShadowPanel(s.ui, {top, 29, bottom, 51}, c.helpMenu.fg, c.helpMenu.bg, c.shadow.fg,
                          c.shadow.bg);
  screen::writeAt(s.ui, " Help Menu ", top, 35, c.columnHeading);
  int row = top + 2;
  for (const std::string& line : helpBoxLines(s)) screen::writeAt(s.ui, line, row++, 31, c.helpMenu);
  // The clock is drawn before the wait first shows the screen, as the menu's
  // own poll does, so that no frame shows the box without it.
  ClockTick tick;
  for (;;) {
    platform::DateTime now = s.machine().clock.now();
    if (tick.due(now)) drawMenuClock(s);
    // A negative minute turns this limit off. Only the minute is compared, so a box opened during
    // the log-off minute closes at once.
    if (logoffMinute >= 0 && now.minute == logoffMinute) break;
    if (s.machine().console.keyWaiting()) break;
    // Sleeps no longer than the rest of the current second, 630 ms at 37 hundredths, so the clock
    // keeps ticking and the log-off minute is not slept through.
    s.machine().console.waitInput(ClockTick::msToNextSecond(now));
  }
  screen::restoreRect(s.ui, saved);
}

}  // namespace

void showHelpBox(Shell& s) { helpBoxWhile(s, -1); }

void showHelpBoxUntilMinute(Shell& s, int logoffMinute) {
  helpBoxWhile(s, logoffMinute);  // a minute outside 0..59 never comes
}

}  // namespace shell
