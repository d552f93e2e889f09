/*
 * Shows the main menu and the closing banner, both animated while they watch for a key. Each draws
 * its still parts once and then runs colour passes over the frames in a loop that a key can end.
 * The menu's selection lives in the shared Installer state, so it survives from one call of
 * mainMenu to the next. Frames are drawn with rows and columns counted from 1, while the passes
 * take a CellRect counted from 0 with the columns first.
 */
#include "installer/MainMenu.h"

#include <random>

#include "installer/Animation.h"
#include "installer/TitleScreen.h"
#include "platform/KeyPress.h"
#include "screen/Colours.h"
#include "screen/Draw.h"
#include "screen/Keyboard.h"

namespace installer {

namespace {

using screen::colour::black;
using screen::colour::white;
constexpr int entryCount = 3;
constexpr int frameLeft = 25, frameRight = 56;
constexpr const char* entryTexts[entryCount] = {
    "4) Read / Print Manual",
    "5) Install / Configure",
    "6) Quit Installation Program",
};

// Black on black: the frame is there but shows only where a pass colours it.
void drawSelectionFrame(Installer& in, int entry) {
  const int row = menuEntryRow(entry);
  screen::drawFrame(in.toolkit, {row - 1, frameLeft, row + 1, frameRight}, black, black);
}

}  // namespace

// Entries stand on rows 17, 19 and 21, so neighbouring selection frames share a border row: entry
// 0's frame ends on row 18, where entry 1's begins.
int menuEntryRow(int entry) { return 17 + 2 * entry; }

int mainMenu(Installer& in) {
  screen::Toolkit& t = in.toolkit;
  screen::showCursor(t, false);
  screen::clearScreen(t, 0);
  drawLogo(in, 2, false);
  screen::drawFrame(t, {1, 1, 24, 80}, t.installer.menuFrame, black);
  screen::writeCentred(t, menuBanner, 25, white, t.installer.background);
  for (int i = 0; i < entryCount; ++i)
    screen::writeAt(t, entryTexts[i], menuEntryRow(i), 27, t.installer.menuText, black);
  screen::writeAt(t, "SELECT ONE:", 23, 27, t.installer.menuText, black);

  if (in.menuEntry < 0 || in.menuEntry >= entryCount) in.menuEntry = 0;
  for (;;) {
    drawSelectionFrame(in, in.menuEntry);
    const int row = menuEntryRow(in.menuEntry);
    // The rectangle of drawSelectionFrame, counted from 0: entry 1 on row 19 has its frame on rows
    // 18 to 20, here 17 to 19.
    const CellRect frame{frameLeft - 1, frameRight - 1, row - 2, row};
    std::optional<KeyPress> key;
    while (!key)
      key = rowSweep(in, 1, 8, frame, t.installer.background * 16, in.menuFrameColour, 125);

    // A digit chooses at once, without Enter. Storing the entry makes the next call open on it.
    if (key->ch >= '4' && key->ch <= '6') {
      in.menuEntry = key->ch - '4';
      return key->ch;
    }
    if (key->ch == platform::character::enter) return '4' + in.menuEntry;
    if (key->ch == platform::character::esc) return platform::character::esc;
    if (key->ch != 0) continue;  // a typed character never stands for a scan code
    switch (key->scan) {
      case platform::scan::f4:
      case platform::scan::f5:
      case platform::scan::f6:
        // Relies on F4 to F6 having consecutive scan codes: F5 gives entry 1 and so returns '5'.
        in.menuEntry = key->scan - platform::scan::f4;
        return '4' + in.menuEntry;
      case platform::scan::up:
        // Blackens the old frame before the selection moves; the top of the loop draws the new
        // one.
        drawSelectionFrame(in, in.menuEntry);
        // Adding entryCount - 1 rather than subtracting 1 keeps the remainder from going negative:
        // entry 0 gives 2 % 3 = 2, the last entry.
        in.menuEntry = (in.menuEntry + entryCount - 1) % entryCount;
        break;
      case platform::scan::down:
        drawSelectionFrame(in, in.menuEntry);
        in.menuEntry = (in.menuEntry + 1) % entryCount;
        break;
      default:
        break;
    }
  }
}

void farewellBanner(Installer& in, std::string_view text, int passes) {
  screen::Toolkit& t = in.toolkit;
  constexpr int frames = 12;
  screen::clearScreen(t, 0);
  std::minstd_rand random(static_cast<unsigned>(in.machine().clock.monotonicMs()) | 1u);
  std::uniform_int_distribution<int> colourOf(1, 14);
  // Frames are numbered from 1, so element 0 stays unused.
  int frameColour[frames + 1];
  for (int j = 1; j <= frames; ++j) {
    // Each frame lies one row and two columns further in on every side: frame 1 covers rows 1 to
    // 25 and columns 1 to 80, frame 12 rows 12 to 14 and columns 23 to 58, around the text on row
    // 13.
    screen::drawFrame(t, {j, 2 * j - 1, 26 - j, 82 - 2 * j}, black, black);
    frameColour[j] = colourOf(random);
  }
  screen::writeCentred(t, text, 13, white, black);
  for (int pass = 0; pass < passes; ++pass) {
    for (int j = 1; j <= frames; ++j) {
      const CellRect frame{2 * j - 2, 81 - 2 * j, j - 1, 25 - j};
      framePass(in, frame, t.installer.background * 16, frameColour[j], j % 2 == 1 ? 1 : 0);
      // Checked after each frame, not each round, so a key need not wait for all twelve. Reading
      // it keeps it from answering the next screen.
      if (keyArrived(in)) {
        screen::readKeyNoMouse(t);
        return;
      }
    }
    in.machine().console.pause(120);
  }
}

}  // namespace installer
