/*
 * Loads a text document into memory, shows it in a scrolling window and prints it on request.
 * runPager draws the surroundings, load turns the file into lines, and the viewer and the printing
 * both work on that one vector. The viewer's whole state is top, the first line shown, and cursor,
 * the row within the window, so the current line is top + cursor. Printing starts only after the
 * viewer has returned 'P', and then the pager ends.
 */
#include "installer/Pager.h"

#include <algorithm>
#include <span>

#include "installer/Document.h"
#include "platform/KeyPress.h"
#include "platform/TextFile.h"
#include "screen/Colours.h"
#include "screen/Draw.h"
#include "screen/Keyboard.h"
#include "screen/TextEditor.h"

namespace installer {

namespace {

using screen::colour::black;
using screen::colour::lightGrey;
using screen::colour::white;
// The inside of the frame runPager draws over rows 1 to 24 and columns 1 to 80: two less each way.
// Change them together.
constexpr int windowRows = 22, windowWidth = 78;
constexpr int esc = platform::character::esc;
constexpr size_t readPiece = 32768;

// Document line `index` on screen row `row` (2 to 23), cut and padded to the window.
void drawLine(Installer& in, const std::vector<std::string>& lines, int index, int row) {
  // The block's position counts from 0, so screen row 23 is passed as 22 and the 1 is screen
  // column 2.
  screen::drawTextBlock(in.toolkit, std::span<const std::string>(lines), 1, index, 0, windowWidth,
                        row - 1, 1, screen::ColourPair{white, black});
}

void drawPage(Installer& in, const std::vector<std::string>& lines, int top) {
  screen::drawTextBlock(in.toolkit, std::span<const std::string>(lines), windowRows, top, 0,
                        windowWidth, 1, 1, screen::ColourPair{white, black});
}

struct Loaded {
  bool opened = false;
  std::vector<std::string> lines;
};

// Only a failed open leaves opened false; an empty file still counts as opened.
Loaded load(Installer& in, std::string_view fileName) {
  Loaded result;
  platform::File file = in.machine().dos.open(fileName, platform::Dos::Access::read);
  if (!file.isOpen()) return result;
  result.opened = true;
  DocumentReader reader;
  std::vector<char> buffer(readPiece);
  // A line may straddle two pieces, so one reader takes them all in file order. Once it is full,
  // the rest of the file is left unread.
  while (!reader.full()) {
    const long n = file.read(buffer.data(), buffer.size());
    if (n <= 0) break;  // a read error keeps what came before it
    reader.feed(std::string_view(buffer.data(), static_cast<size_t>(n)));
  }
  reader.finish();
  result.lines = reader.take();
  return result;
}

void promptLine(Installer& in, std::string_view text, int row) {
  screen::writeCentred(in.toolkit, text, row, white, in.toolkit.installer.promptBackground);
}

}  // namespace

int viewDocument(Installer& in, const std::vector<std::string>& lines) {
  screen::Toolkit& t = in.toolkit;
  // An empty document gets last = 0, not -1, so both moves return at once and no line index is
  // ever negative.
  const int last = lines.empty() ? 0 : static_cast<int>(lines.size()) - 1;
  int top = 0, cursor = 0;
  drawPage(in, lines, top);

  auto down = [&] {
    if (top + cursor >= last) return;
    // Inside the window only the cursor moves; the main loop puts it on the screen before the next
    // key.
    if (cursor < windowRows - 1) {
      ++cursor;
      return;
    }
    screen::scrollArea(t, false, 1, {2, 2, windowRows + 1, windowWidth + 1}, black);
    ++top;
    drawLine(in, lines, top + windowRows - 1, windowRows + 1);
  };
  auto up = [&] {
    if (top + cursor <= 0) return;
    if (cursor > 0) {
      --cursor;
      return;
    }
    screen::scrollArea(t, true, 1, {2, 2, windowRows + 1, windowWidth + 1}, black);
    --top;
    drawLine(in, lines, top, 2);
  };

  for (;;) {
    screen::placeCursor(t, cursor + 2, 2, true);
    const KeyPress k = screen::readKeyNoMouse(t);
    if (k.ch == 'P' || k.ch == 'p') return 'P';
    if (k.ch == esc) return 0;
    // A key that carries a character stops here, so its scan code cannot be taken for a navigation
    // key.
    if (k.ch != 0) continue;
    switch (k.scan) {
      case platform::scan::home:
        top = cursor = 0;
        drawPage(in, lines, top);
        break;
      case platform::scan::end:
        // With 100 lines, last is 99, top becomes 78 and cursor 21. With 10 lines, top stays 0 and
        // cursor is 9.
        top = std::max(0, last - (windowRows - 1));
        cursor = last - top;
        drawPage(in, lines, top);
        break;
      case platform::scan::down:
        down();
        break;
      case platform::scan::up:
        up();
        break;
      case platform::scan::pgDn:
        // A page is 21 single steps, each with its own end check. From the first line of a long
        // document, the first PgDn only takes the cursor to the bottom row; the next one scrolls
        // 21 lines.
        for (int i = 0; i < windowRows - 1; ++i) down();
        break;
      case platform::scan::pgUp:
        for (int i = 0; i < windowRows - 1; ++i) up();
        break;
      default:
        break;
    }
  }
}

bool printDocument(Installer& in, const std::vector<std::string>& lines) {
  screen::Toolkit& t = in.toolkit;
  platform::Console& console = in.machine().console;
  platform::Printer& printer = in.machine().printer;
  bool refused = false;  // the printer did not take the last printout
  for (;;) {
    screen::clearScreen(t, 0);
    for (;;) {
      screen::repeatCharAt(t, ' ', 60, 20, 10, white, black);
      screen::repeatCharAt(t, ' ', 60, 22, 10, white, black);
      // After a refused job the prompt appears even if the printer reports ready. Clearing the
      // flag lets the next round go by ready() alone.
      if (!refused && printer.ready()) break;
      refused = false;
      // 800, 600 and 800 Hz for 50 ms each: on this machine three bells.
      for (int i = 0; i < 3; ++i) {
        console.bell();
        console.pause(50);
      }
      promptLine(in, "PRINTER NOT READY", 20);
      promptLine(in, "Press <R> Retry, <ESC> Abort Printing", 22);
      // Any key but Esc tries again.
      if (screen::readKeyNoMouse(t).ch == esc) return false;
    }
    promptLine(in, "PRINTING", 12);
    // A failing write meets the critical-error handler and printing goes on;
    // the printout is one job, printed only when the printer took all of it.
    for (const std::string& piece : printedDocument(lines)) printer.write(platform::TextWriter::text(piece));
    // A job not taken is sent again from the first line, after the prompt.
    if (printer.endJob()) return true;
    refused = true;
  }
}

void runPager(Installer& in, std::string_view fileName) {
  screen::Toolkit& t = in.toolkit;
  screen::clearScreen(t, 0);
  screen::showCursor(t, false);
  screen::drawFrame(t, {1, 1, 24, 80}, lightGrey, t.installer.background);
  promptLine(in, "LOADING...PLEASE WAIT", 12);
  promptLine(in, pagerKeyLine, 25);

  Loaded doc = load(in, fileName);
  if (!doc.opened) {
    screen::beep(t);
    screen::repeatCharAt(t, ' ', 78, 12, 2, white, black);
    screen::repeatCharAt(t, ' ', 80, 25, 1, white, t.installer.background);
    promptLine(in, std::string(fileName) + " Cannot Be Opened...Press [Enter] for menu", 12);
    screen::readKeyNoMouse(t);
    screen::clearScreen(t, 0);
    return;
  }
  // Printing and giving up at the prompt end the same way, so the result is not used.
  if (viewDocument(in, doc.lines) == 'P') printDocument(in, doc.lines);
  screen::showCursor(t, false);
  screen::clearScreen(t, 0);
}

}  // namespace installer
