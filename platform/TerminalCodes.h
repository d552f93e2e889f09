#pragma once
#include <array>
#include <functional>
#include <string>

#include "platform/TerminfoDescription.h"

namespace platform {

// What a terminal's description offers for drawing the page, as plain
// strings, so that the drawing (TerminalOutput) is pure and can be tested on
// bytes alone.
struct TerminalCodes {
  bool colour = false;                     // foreground and background strings are set
  bool sixteen = false;                    // colours 8..15 of their own; else bright is bold
  std::array<std::string, 16> foreground;  // by PC colour (0 black, 1 blue, ...)
  std::array<std::string, 8> background;
  std::string normal;  // every attribute off, the alternate characters too
  std::string bold, blink, reverse, underline;
  std::string alternateOn, alternateOff;  // the line-drawing character set
  std::string hideCursor, showCursor;
  std::string clear;  // the whole screen, cursor home
  std::string bell = "\a";
  std::string enterPage, leavePage;  // the alternate screen, where there is one
  // The cursor to a 0-based row and column.
  std::function<std::string(int row, int column)> moveTo;
  // Erasing, each only where the description has it and the erased cells
  // take the pen's background as written blanks do (a colour terminal
  // without back-colour erase fills with its own default colours): the rest
  // of the line, the line up to and with the cursor, `count` cells from the
  // cursor (the cursor stays).
  std::string eraseToLineEnd, eraseFromLineStart;
  std::function<std::string(int count)> eraseCharacters;
  // Clearing fills with the current background (else with its own default).
  bool clearsInBackground = false;
  // Writing the last cell of the last row scrolls the screen.
  bool lastCellScrolls = false;
  // The bytes of each page byte, and whether they are of the alternate set.
  std::array<std::string, 256> glyph;
  std::array<bool, 256> alternate{};
};

// What besides the description decides the codes.
struct TerminalSetting {
  // The user asked for no colour (NO_COLOR).
  bool colourRefused = false;
  // The bytes of a character in the terminal's locale where it shows it in
  // one column, else empty.
  std::function<std::string(char32_t)> narrowCharacter;
};

// The codes of a terminal of description `d`: a pure function of its
// arguments.
TerminalCodes codesFor(const TerminfoDescription& d, const TerminalSetting& setting);

// What clears the screen of a terminal of description `d` for a program that
// writes lines, not pages (the command processor's CLS): the description's
// clear, else its cursor home and clear to the end, else enough line feeds
// to scroll the page away (its lines, else a page's 25). A pure function.
std::string screenClearing(const TerminfoDescription& d);

}  // namespace platform
