// A small program of the test suite: draws with the screen toolkit on the real
// terminal (a frame, a shadowed panel, shade characters, colours, a blinking
// alert), then shows every key it reads until Esc.
//   toolkit_demo [--mouse]     --mouse also shows the mouse driver's state
//   toolkit_demo --glyphs      every code page 437 character instead, 32 a row
// Keys: Esc ends normally, Q ends through the process service, R runs a
// child program (/bin/sh, which reads one line) and draws again after it.
#include <cstdlib>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/KeyPress.h"
#include "platform/RealMachine.h"
#include "platform/TerminalConsole.h"
#include "screen/Draw.h"
#include "screen/Toolkit.h"

namespace {

void drawPage(screen::Toolkit& t) {
  const auto& c = t.colours;
  screen::clearScreen(t, c.screenBackground);
  screen::drawFrame(t, {1, 1, 25, 80}, c.screenFrame.fg, c.screenFrame.bg);
  screen::writeCentred(t, " TOOLKIT DEMO ", 1, c.screenTitle);

  screen::drawShadowPanel(t, {4, 20, 9, 60}, c.windowFrame.fg, c.windowFrame.bg, c.shadow.fg,
                          c.shadow.bg);
  screen::writeCentred(t, "A shadowed panel", 6, c.windowFrame);
  screen::writeCentred(t, "Esc ends", 7, c.windowFrame);

  // Shade characters and blocks.
  std::string shades;
  for (uint8_t ch : {176, 177, 178, 219}) shades += std::string(6, static_cast<char>(ch));
  screen::writeAt(t, "Shades:", 12, 4, c.plainText);
  screen::writeAt(t, shades, 12, 14, 15, 1);

  // The sixteen foreground colours on black, and the eight backgrounds.
  screen::writeAt(t, "Colours:", 14, 4, c.plainText);
  for (int fg = 0; fg < 16; ++fg) screen::writeAt(t, "\xdb\xdb", 14, 14 + fg * 3, fg, 0);
  for (int bg = 0; bg < 8; ++bg) screen::writeAt(t, " bg ", 15, 14 + bg * 5, 15, bg);
  screen::writeAt(t, " PLEASE WAIT ", 17, 14, c.alert);  // background 12: blinking red
  screen::writeAt(t, " Highlight bar ", 17, 30, c.highlightBar);

  screen::writeAt(t, "Last key:", 20, 4, c.plainText);
  screen::writeAt(t, "(none)", 20, 14, c.menuItem);
}

void showKey(screen::Toolkit& t, platform::KeyPress k, int count) {
  char text[64];
  std::snprintf(text, sizeof text, "scan %3u char %3u  keys %d   ", k.scan, k.ch, count);
  screen::writeAt(t, text, 20, 14, t.colours.menuItem);
}

void showMouse(screen::Toolkit& t, int buttons, int x, int y) {
  char text[64];
  std::snprintf(text, sizeof text, "mouse buttons %d motion %d,%d      ", buttons, x, y);
  screen::writeAt(t, text, 22, 4, t.colours.plainText);
}

}  // namespace

void drawGlyphs(screen::Toolkit& t) {
  screen::clearScreen(t, 0);
  screen::writeAt(t, "All 256 characters, 32 a row from row 3, column 5:", 1, 1, 7, 0);
  platform::TextScreen& page = t.machine.console.screen();
  for (int ch = 0; ch < 256; ++ch) page.put(2 + ch / 32, 4 + ch % 32, static_cast<uint8_t>(ch), 0x07);
}

int main(int argc, char** argv) {
  const bool mouse = argc > 1 && std::string_view(argv[1]) == "--mouse";
  const bool glyphs = argc > 1 && std::string_view(argv[1]) == "--glyphs";
  platform::RealMachine real(platform::RealMachine::Options{
      .mouse = mouse, .afterHangUp = [] { std::exit(platform::TerminalConsole::hangUpStatus); }, .dos = {}});
  if (real.failure()) {
    std::fprintf(stderr, "toolkit_demo %s\n", real.failure()->c_str());
    return 1;
  }
  platform::Machine& machine = real.machine();
  screen::Toolkit t{machine};
  t.colours = screen::shellColours(machine.console.screen().mode() != 7);

  platform::Console& console = machine.console;
  if (glyphs)
    drawGlyphs(t);
  else
    drawPage(t);
  screen::showCursor(t, false);
  int buttons = 0, totalX = 0, totalY = 0;
  if (mouse) {
    char text[40];
    std::snprintf(text, sizeof text, "mouse driver: %d buttons", console.mouseReset());
    screen::writeAt(t, text, 23, 4, t.colours.plainText);
    showMouse(t, 0, 0, 0);
  }
  int count = 0;
  for (;;) {
    if (mouse) {
      int16_t dx = 0, dy = 0;
      console.mouseMotion(dx, dy);
      const int b = console.mouseButtonState();
      if (dx || dy || b != buttons) {
        totalX += dx;
        totalY += dy;
        buttons = b;
        showMouse(t, buttons, totalX, totalY);
      }
    }
    if (!console.keyWaiting()) {
      console.waitInput(-1);
      continue;
    }
    const platform::KeyPress k = console.readKey();
    if (!glyphs) showKey(t, k, ++count);
    if (k.ch == platform::character::esc) break;
    if (k.ch == 'q' || k.ch == 'Q') machine.processes.exit(0);
    if (k.ch == 'r' || k.ch == 'R') {
      machine.processes.run("/bin/sh", {"-c", "echo CHILD RUNNING; read line"});
      screen::writeAt(t, "child ended", 21, 4, t.colours.plainText);
    }
  }
  return 0;
}
