#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/RowFit.h"
#include "platform/TextScreen.h"

namespace platform {

// What a terminal's description offers for drawing the page, read once when
// the terminal is set up (TerminalConsole). Plain strings, so that the
// drawing below is pure and can be tested on bytes alone.
struct TerminalCodes {
  bool colour = false;   // foreground and background strings are set
  bool sixteen = false;  // colours 8..15 of their own; else bright is bold
  std::array<std::string, 16> foreground;  // by PC colour (0 black, 1 blue, ...)
  std::array<std::string, 8> background;
  std::string normal;  // every attribute off, the alternate characters too
  std::string bold, blink, reverse, underline;
  std::string alternateOn, alternateOff;  // the line-drawing character set
  std::string hideCursor, showCursor;
  std::string clear;  // the whole screen, cursor home
  std::string bell = "\a";
  // The cursor to a 0-based row and column.
  std::function<std::string(int row, int column)> moveTo;
  // The terminal erases runs with "CSI n X" in the current background.
  bool eraseRuns = false;
  // Clearing fills with the current background (else with its own default).
  bool clearsInBackground = false;
  // Writing the last cell of the last row scrolls the screen.
  bool lastCellScrolls = false;
  // The bytes of each page byte, and whether they are of the alternate set.
  std::array<std::string, 256> glyph;
  std::array<bool, 256> alternate{};
};

// The page drawn on a terminal as bytes: each draw writes only the cells
// whose look has changed since the last (a blank's foreground and blinking
// are not part of its look), the attributes only where they change.
class TerminalOutput {
 public:
  explicit TerminalOutput(TerminalCodes codes);

  const TerminalCodes& codes() const { return codes_; }

  // Appends to `out` what brings the terminal from what it shows to the
  // page. `rows` and `columns` are the terminal's size; `fit` places the
  // page's rows on it. `everything` clears and draws the page whole. The
  // cells are taken as shown once appended: the caller that cannot write
  // them all calls forget().
  void draw(const TextScreen& page, const RowFit& fit, int rows, int columns, bool everything,
            std::string& out);
  // The terminal shows something else now (a child ran, a request to
  // enlarge, a resize, a frame it did not take whole): the next draw is
  // whole, attributes set afresh.
  void forget();
  // Whether the terminal shows what the last draw wrote (no forget since).
  bool drawn() const { return shownValid_; }
  // Attributes off and, where the cursor was hidden, shown: before the
  // terminal goes to somebody else.
  void release(std::string& out);

  // How a cell looks on this terminal, attributes folded as it shows them.
  uint32_t lookOf(TextScreen::Cell cell) const;

 private:
  void moveTo(int row, int column, std::string& out);
  // `next`: the look of the text after a blank, ~0 when none.
  void setPen(uint32_t look, std::string& out, uint32_t next = ~0u);
  void putGlyph(uint8_t glyph, std::string& out);

  TerminalCodes codes_;
  std::array<bool, 256> blank_{};
  std::array<uint32_t, TextScreen::rows * TextScreen::columns> shown_{};
  bool shownValid_ = false;
  uint32_t pen_ = 0;
  bool penValid_ = false;
  bool alternateOn_ = false;
  int cursorRow_ = -1, cursorColumn_ = -1;  // -1: not known
  int cursorShown_ = -1;                    // -1: not known
};

}  // namespace platform
