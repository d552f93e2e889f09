#include "platform/TerminalOutput.h"

#include <utility>

namespace platform {

namespace {

constexpr int pageRows = TextScreen::rows;
constexpr int pageColumns = TextScreen::columns;

// A look packed in one word: the glyph's byte, the colours, the attributes.
constexpr uint32_t boldBit = 1u << 16, blinkBit = 1u << 17, reverseBit = 1u << 18,
                   underlineBit = 1u << 19;
constexpr uint32_t flagBits = boldBit | blinkBit | reverseBit | underlineBit;
constexpr uint32_t noLook = ~0u;

constexpr uint32_t pack(uint8_t glyph, int fg, int bg, uint32_t flags) {
  return glyph | (static_cast<uint32_t>(fg & 0x0F) << 8) | (static_cast<uint32_t>(bg & 0x07) << 12) |
         flags;
}
constexpr uint8_t glyphOf(uint32_t look) { return static_cast<uint8_t>(look & 0xFF); }
constexpr int fgOf(uint32_t look) { return static_cast<int>((look >> 8) & 0x0F); }
constexpr int bgOf(uint32_t look) { return static_cast<int>((look >> 12) & 0x07); }

// Runs of blanks at least this long are erased rather than written.
constexpr int eraseRunMinimum = 8;
// Unchanged cells at most this many between changes are written again.
constexpr int shortGap = 3;

}  // namespace

TerminalOutput::TerminalOutput(TerminalCodes codes) : codes_(std::move(codes)) {
  for (int b = 0; b < 256; ++b) blank_[b] = !codes_.alternate[b] && codes_.glyph[b] == " ";
}

uint32_t TerminalOutput::lookOf(TextScreen::Cell cell) const {
  const uint8_t a = cell.attr;
  uint8_t ch = cell.ch;
  int fg = 0, bg = 0;
  uint32_t flags = 0;
  if (codes_.colour) {
    fg = a & 0x0F;
    bg = (a >> 4) & 0x07;
    if (!codes_.sixteen && (fg & 8)) {
      flags |= boldBit;
      fg &= 7;
    }
    if (a & 0x80) flags |= blinkBit;
  } else {
    // As a monochrome adapter shows attributes: black on black is
    // invisible, a light background is reverse video, blue underlines.
    const int f = a & 0x07, b = (a >> 4) & 0x07;
    if (f == 0 && b == 0) {
      ch = ' ';
    } else {
      if (b == 7 || (b != 0 && f == 0)) flags |= reverseBit;
      if (f == 1 && b == 0) flags |= underlineBit;
      if (a & 0x08) flags |= boldBit;
    }
    if (a & 0x80) flags |= blinkBit;
  }
  // A blank shows its background alone: its foreground, brightness and
  // blinking change nothing that can be seen.
  if (blank_[ch] && !(flags & (reverseBit | underlineBit))) {
    fg = 0;
    flags = 0;
  }
  if (blank_[ch]) ch = ' ';  // a blank is a blank, whatever its byte
  return pack(ch, fg, bg, flags);
}

void TerminalOutput::forget() {
  shownValid_ = false;
  penValid_ = false;
  alternateOn_ = false;
  cursorRow_ = cursorColumn_ = -1;
  cursorShown_ = -1;
}

void TerminalOutput::release(std::string& out) {
  out += codes_.normal;
  out += codes_.showCursor;
  forget();
}

void TerminalOutput::moveTo(int row, int column, std::string& out) {
  if (row == cursorRow_ && column == cursorColumn_) return;
  if (codes_.moveTo) out += codes_.moveTo(row, column);
  cursorRow_ = row;
  cursorColumn_ = column;
}

void TerminalOutput::setPen(uint32_t look, std::string& out, uint32_t next) {
  // A blank takes any foreground, brightness and blinking: the pen keeps
  // what it has, or takes on what the text after the blank needs, so that
  // a text with blanks in it is one run of characters.
  if (blank_[glyphOf(look)] && !(look & flagBits)) {
    const bool changes = !penValid_ || (pen_ & (reverseBit | underlineBit)) ||
                         (codes_.colour && bgOf(pen_) != bgOf(look));
    if (changes && next != noLook && !(next & (reverseBit | underlineBit)) &&
        bgOf(next) == bgOf(look)) {
      setPen(next, out);
      return;
    }
  }
  if (penValid_ && blank_[glyphOf(look)] && !(look & flagBits) &&
      !(pen_ & (reverseBit | underlineBit))) {
    if (codes_.colour && bgOf(pen_) != bgOf(look)) {
      out += codes_.background[bgOf(look)];
      pen_ = (pen_ & ~(0x07u << 12)) | (look & (0x07u << 12));
    }
    return;
  }
  const uint32_t flags = look & flagBits;
  const bool fresh = !penValid_ || (pen_ & flagBits & ~flags) != 0;
  if (fresh) {
    out += codes_.normal;  // the only way to turn an attribute off everywhere
    alternateOn_ = false;
  }
  const uint32_t added = fresh ? flags : flags & ~(pen_ & flagBits);
  if (added & boldBit) out += codes_.bold;
  if (added & blinkBit) out += codes_.blink;
  if (added & reverseBit) out += codes_.reverse;
  if (added & underlineBit) out += codes_.underline;
  if (codes_.colour) {
    if (fresh || fgOf(pen_) != fgOf(look)) out += codes_.foreground[fgOf(look)];
    if (fresh || bgOf(pen_) != bgOf(look)) out += codes_.background[bgOf(look)];
  }
  pen_ = look;
  penValid_ = true;
}

void TerminalOutput::putGlyph(uint8_t glyph, std::string& out) {
  if (codes_.alternate[glyph] != alternateOn_) {
    out += codes_.alternate[glyph] ? codes_.alternateOn : codes_.alternateOff;
    alternateOn_ = codes_.alternate[glyph];
  }
  out += codes_.glyph[glyph];
}

void TerminalOutput::draw(const TextScreen& page, const RowFit& fit, int rows, int columns,
                          bool everything, std::string& out) {
  if (!shownValid_) everything = true;
  if (everything) clearScreen(out);
  for (int r = 0; r < pageRows; ++r) {
    const int row = fit.terminalRow(r);
    if (row < 0) continue;
    Row want;
    for (int col = 0; col < pageColumns; ++col) want[col] = lookOf(page.cell(r, col));
    drawRow(want, r, row, rows, columns, out);
  }
  shownValid_ = true;
  placeCursor(page, fit, out);
}

void TerminalOutput::clearScreen(std::string& out) {
  // Cleared in grey on black; where clearing fills with the current
  // background the blanks need no writing.
  setPen(lookOf({' ', 0x07}), out);
  out += codes_.clear;
  cursorRow_ = cursorColumn_ = 0;
  shownValid_ = codes_.clearsInBackground;
  shown_.fill(lookOf({' ', 0x07}));
}

void TerminalOutput::drawRow(const Row& want, int pageRow, int row, int rows, int columns, std::string& out) {
  uint32_t* shownRow = &shown_[static_cast<size_t>(pageRow) * pageColumns];
  for (int col = 0; col < pageColumns;) {
    if (const int next = skipShown(want, shownRow, row, col); next != col) {
      col = next;
      continue;
    }
    if (const int end = eraseRun(want, shownRow, row, col, columns, out); end != col) {
      col = end;
      continue;
    }
    col = writeCell(want, shownRow, row, col, rows, columns, out);
  }
}

int TerminalOutput::skipShown(const Row& want, const uint32_t* shownRow, int row, int col) const {
  if (!shownValid_ || want[col] != shownRow[col]) return col;
  // A short gap between changes is written again: cheaper than moving the
  // cursor over it, and a text keeps its blanks.
  int next = col + 1;
  while (next < pageColumns && next - col <= shortGap && want[next] == shownRow[next]) ++next;
  const bool cursorHere = cursorRow_ == row && cursorColumn_ == col;
  if (!cursorHere || next >= pageColumns || next - col > shortGap) return next;
  return col;
}

// Down the ladder of the terminal's erase codes, each where it has it: the
// rest of the line (for a blank line end), the line up to a column (for a
// run from its start), a count of cells; else the blanks are written.
int TerminalOutput::eraseRun(const Row& want, uint32_t* shownRow, int row, int col, int columns,
                             std::string& out) {
  const uint32_t look = want[col];
  if (!blank_[glyphOf(look)] || (look & flagBits)) return col;
  // The run to be drawn: up to a cell of another look or one already shown.
  int end = col + 1;
  while (end < pageColumns && want[end] == look && !(shownValid_ && shownRow[end] == look)) ++end;
  auto erased = [&](int from, int to) {
    for (int i = from; i < to; ++i) shownRow[i] = look;
  };

  // The rest of the row is this blank. The rest of the terminal's line is
  // erased too: that is past the page only on a wider terminal, where it is
  // left in the black of the clear.
  bool restOfRow = true;
  for (int i = col; i < pageColumns && restOfRow; ++i) restOfRow = want[i] == look;
  if (restOfRow && !codes_.eraseToLineEnd.empty() && (columns == pageColumns || bgOf(look) == 0)) {
    moveTo(row, col, out);
    setPen(look, out);
    out += codes_.eraseToLineEnd;
    erased(col, pageColumns);
    return pageColumns;
  }
  if (end - col < eraseRunMinimum) return col;
  if (col == 0 && !codes_.eraseFromLineStart.empty()) {
    moveTo(row, end - 1, out);
    setPen(look, out);
    out += codes_.eraseFromLineStart;
    erased(col, end);
    return end;
  }
  if (codes_.eraseCharacters) {
    moveTo(row, col, out);
    setPen(look, out);
    out += codes_.eraseCharacters(end - col);
    erased(col, end);
    return end;
  }
  return col;
}

int TerminalOutput::writeCell(const Row& want, uint32_t* shownRow, int row, int col, int rows, int columns,
                              std::string& out) {
  const uint32_t look = want[col];
  if (codes_.lastCellScrolls && row == rows - 1 && col == columns - 1)
    return col + 1;  // left as it is rather than scroll the whole screen
  moveTo(row, col, out);
  // For a blank, the look of the text that follows it.
  uint32_t next = noLook;
  if (blank_[glyphOf(look)]) {
    int i = col + 1;
    while (i < pageColumns && want[i] == look) ++i;
    if (i < pageColumns && !blank_[glyphOf(want[i])]) next = want[i];
  }
  setPen(look, out, next);
  putGlyph(glyphOf(look), out);
  shownRow[col] = look;
  // Past the last column the cursor's place depends on the terminal.
  if (col + 1 < columns)
    cursorColumn_ = col + 1;
  else
    cursorRow_ = cursorColumn_ = -1;
  return col + 1;
}

void TerminalOutput::placeCursor(const TextScreen& page, const RowFit& fit, std::string& out) {
  const int cursorRow = fit.terminalRow(page.cursorRow());
  const int wantShown = page.cursorVisible() && cursorRow >= 0 ? 1 : 0;
  if (wantShown != cursorShown_) {
    const std::string& code = wantShown ? codes_.showCursor : codes_.hideCursor;
    if (!code.empty()) {
      out += code;
      cursorShown_ = wantShown;
    }
  }
  moveTo(cursorRow >= 0 ? cursorRow : 0, page.cursorColumn(), out);
}

}  // namespace platform
