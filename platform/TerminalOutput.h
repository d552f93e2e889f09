#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "platform/RowFit.h"
#include "platform/TerminalCodes.h"
#include "platform/TextScreen.h"

namespace platform {

// The page drawn on a terminal as bytes: each draw writes only the cells
// whose look has changed since the last (a blank's foreground and blinking
// are not part of its look), the attributes only where they change, and runs
// of blanks erased by the terminal's own codes where it has them.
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
  using Row = std::array<uint32_t, TextScreen::columns>;
  // The steps of a draw: the screen cleared for a whole one, each row of the
  // page on its terminal row, the cursor put where the page has it.
  void clearScreen(std::string& out);
  void drawRow(const Row& want, int pageRow, int row, int rows, int columns, std::string& out);
  void placeCursor(const TextScreen& page, const RowFit& fit, std::string& out);
  // The steps of a row, each from column `col`, giving the column it has
  // drawn up to (`col` itself when it drew nothing): cells already shown
  // passed over, a run of blanks erased, one cell written.
  int skipShown(const Row& want, const uint32_t* shownRow, int row, int col) const;
  int eraseRun(const Row& want, uint32_t* shownRow, int row, int col, int columns, std::string& out);
  int writeCell(const Row& want, uint32_t* shownRow, int row, int col, int rows, int columns, std::string& out);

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
