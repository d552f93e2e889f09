/*
 * Checks TerminalOutput by feeding the bytes it draws to a small model of a terminal and comparing
 * the model's cells with the page. A Kind says what a terminal can do: codesOf turns it into the
 * codes the drawer uses, and ModelTerminal acts on those same codes as they arrive. Drawer and
 * model both carry state from one frame to the next, so a test that compares cells must feed the
 * model each frame's bytes, complete and in order. The random test covers every Kind through
 * expectShows; the others look for particular codes or text in the bytes, or for rows in their
 * places.
 */
#include "platform/TerminalOutput.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/Cp437.h"

namespace platform {
namespace {

// Codes of a terminal of the ANSI kind, with switches for what terminals
// differ in.
enum Erase : unsigned { eraseNone = 0, toLineEnd = 1, fromLineStart = 2, characters = 4, eraseAll = 7 };
// One Kind feeds both sides of a test: codesOf reads it for the drawer, and its clearing and
// scrolling switches go to the ModelTerminal. The two must agree, or the model would behave
// otherwise than the drawer was told.
struct Kind {
  const char* name;
  bool colour;
  bool sixteen;
  unsigned erase;  // the erase codes it has (Erase)
  // Erased cells take the background colour in force; without it they take the terminal's own
  // default, which is not the same as black.
  bool clearsInBackground;
  // Writing the bottom-right cell moves the whole screen up, so that cell has to stay unwritten.
  bool lastCellScrolls;
  bool lineCharacters;  // box drawing from the alternate set, not Unicode
};

TerminalCodes codesOf(const Kind& k) {
  TerminalCodes c;
  c.colour = k.colour;
  c.sixteen = k.sixteen;
  // The PC and ANSI numberings swap the bits for red and blue: PC 1, blue, is ANSI 4, and PC 4,
  // red, is ANSI 1.
  static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  if (k.colour) {
    for (int pc = 0; pc < 16; ++pc) {
      const int n = ansi[pc & 7];
      // Bright colours have codes of their own only with sixteen colours. PC colour 9 is 9 & 7 =
      // 1, ANSI 4: "\x1b[94m" with sixteen, "\x1b[34m" with eight, where brightness has to come
      // from bold.
      c.foreground[pc] = (k.sixteen && (pc & 8) ? "\x1b[9" : "\x1b[3") + std::to_string(n) + "m";
    }
    for (int pc = 0; pc < 8; ++pc) c.background[pc] = "\x1b[4" + std::to_string(ansi[pc]) + "m";
  }
  c.normal = "\x1b[0m";
  c.bold = "\x1b[1m";
  c.blink = "\x1b[5m";
  c.reverse = "\x1b[7m";
  c.underline = "\x1b[4m";
  c.alternateOn = "\x0e";
  c.alternateOff = "\x0f";
  c.hideCursor = "\x1b[?25l";
  c.showCursor = "\x1b[?25h";
  c.clear = "\x1b[H\x1b[2J";
  // The page counts rows and columns from 0, the terminal from 1: row 5, column 40 becomes
  // "\x1b[6;41H".
  c.moveTo = [](int row, int column) {
    return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
  };
  if (k.erase & toLineEnd) c.eraseToLineEnd = "\x1b[K";
  if (k.erase & fromLineStart) c.eraseFromLineStart = "\x1b[1K";
  if (k.erase & characters) c.eraseCharacters = [](int n) { return "\x1b[" + std::to_string(n) + "X"; };
  c.clearsInBackground = k.clearsInBackground;
  c.lastCellScrolls = k.lastCellScrolls;
  for (int b = 0; b < 256; ++b) {
    char32_t u = cp437ToUnicode(static_cast<uint8_t>(b));
    // Control characters count as blanks, since written raw they would act on the terminal instead
    // of filling a cell.
    if (u < 0x20 || u == 0x7F) u = U' ';
    if (k.lineCharacters && u >= 0x2500 && u < 0x2580) {
      // One glyph stands for all box drawing characters, U+2500 to U+257F. The block characters
      // from U+2580 on keep their UTF-8 form even on this kind.
      c.glyph[b] = "q";  // some line character of the alternate set
      c.alternate[b] = true;
    } else {
      c.glyph[b] = cp437ToUtf8(std::string(1, static_cast<char>(b == 0 ? ' ' : b)));
      if (u == U' ') c.glyph[b] = " ";
    }
  }
  return c;
}

// The PC colour of each ANSI colour number (the same swap both ways).
constexpr int pcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// A terminal that understands exactly the codes above: what a viewer sees.
class ModelTerminal {
 public:
  struct Cell {
    std::string glyph = " ";
    int fg = -1, bg = -1;  // -1: the terminal's own default
    bool bold = false, blink = false, reverse = false, underline = false, alternate = false;
  };
  ModelTerminal(int rows, int columns, bool clearsInBackground, bool lastCellScrolls = false)
      : rows_(rows), columns_(columns), clearsInBackground_(clearsInBackground),
        lastCellScrolls_(lastCellScrolls), cells_(static_cast<size_t>(rows * columns)) {}

  // Takes the bytes as a terminal would: an escape sequence goes to control(), a shift code
  // switches the character set, and anything else printable is one glyph for put(). An unknown or
  // cut-off sequence fails the test rather than being skipped. A fatal assertion only leaves this
  // function, so callers that loop must ask for the failure themselves.
  void feed(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size();) {
      const unsigned char b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1b) {
        ASSERT_LT(i + 1, bytes.size());
        ASSERT_EQ(bytes[i + 1], '[') << "unknown escape at " << i;
        size_t j = i + 2;
        std::string params;
        while (j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';' ||
                                    bytes[j] == '?'))
          params += bytes[j++];
        ASSERT_LT(j, bytes.size());
        control(params, bytes[j]);
        i = j + 1;
      } else if (b == 0x0e || b == 0x0f) {
        alternate_ = b == 0x0e;
        ++i;
      } else if (b == 0x07) {
        ++i;
      } else {
        ASSERT_GE(b, 0x20u) << "a control character written at " << i;
        // The first byte of a UTF-8 character tells its length, so that a character of several
        // bytes fills one cell: U+2500 starts with 0xE2 and takes three bytes.
        size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        put(bytes.substr(i, n));
        i += n;
      }
    }
  }

  const Cell& at(int row, int column) const {
    return cells_[static_cast<size_t>(row * columns_ + column)];
  }
  int cursorRow() const { return row_; }
  int cursorColumn() const { return column_; }
  bool cursorShown() const { return cursorShown_; }
  int scrolls() const { return scrolls_; }
  int lineErases() const { return lineErases_; }

 private:
  // Splits the parameters at the semicolons, a missing one counting as 0: "6;41" gives 6 and 41,
  // "" gives a single 0. The result is never empty, which is why control() may read n[0]
  // unchecked.
  std::vector<int> numbers(const std::string& params) const {
    std::vector<int> out;
    int n = 0;
    bool any = false;
    for (char ch : params) {
      if (ch == ';') {
        out.push_back(any ? n : 0);
        n = 0;
        any = false;
      } else if (ch != '?') {
        n = n * 10 + (ch - '0');
        any = true;
      }
    }
    out.push_back(any ? n : 0);
    return out;
  }

  void control(const std::string& params, char final) {
    const std::vector<int> n = numbers(params);
    switch (final) {
      case 'H':
        row_ = (n.size() > 0 && n[0] > 0 ? n[0] : 1) - 1;
        column_ = (n.size() > 1 && n[1] > 0 ? n[1] : 1) - 1;
        // Moving the cursor cancels a pending wrap; otherwise the next glyph would land on the row
        // below the one addressed.
        wrapPending_ = false;
        break;
      case 'J':
        // Blanks the whole display whatever the parameter and leaves the cursor alone; the clear
        // code moves it home first.
        for (Cell& c : cells_) c = blankCell();
        break;
      case 'X':
        // The count runs from the cursor and stops at the right margin. The cursor does not move,
        // so glyphs written next would land on the erased cells.
        for (int i = 0; i < n[0] && column_ + i < columns_; ++i)
          cells_[static_cast<size_t>(row_ * columns_ + column_ + i)] = blankCell();
        break;
      case 'K': {
        ASSERT_LE(n[0], 1) << "an erase of the whole line is not used";
        // Both forms include the cursor's own cell. To blank columns 0 to 19 with "\x1b[1K" the
        // cursor must stand on 19, not 20.
        const int from = n[0] == 0 ? column_ : 0, to = n[0] == 0 ? columns_ - 1 : column_;
        for (int i = from; i <= to; ++i) cells_[static_cast<size_t>(row_ * columns_ + i)] = blankCell();
        ++lineErases_;
        break;
      }
      case 'l':
      case 'h':
        // Compared as text because numbers() drops the question mark.
        if (params == "?25") cursorShown_ = final == 'h';
        break;
      case 'm':
        for (int v : n) {
          if (v == 0) {
            pen_ = Cell{};
            // A reset also leaves the alternate character set, so line characters after it need
            // the shift code again.
            alternate_ = false;
          } else if (v == 1) pen_.bold = true;
          else if (v == 5) pen_.blink = true;
          else if (v == 7) pen_.reverse = true;
          else if (v == 4) pen_.underline = true;
          else if (v >= 30 && v <= 37) pen_.fg = pcColour[v - 30];
          else if (v >= 90 && v <= 97) pen_.fg = pcColour[v - 90] + 8;
          else if (v >= 40 && v <= 47) pen_.bg = pcColour[v - 40];
          else ADD_FAILURE() << "unknown attribute " << v;
        }
        break;
      default:
        ADD_FAILURE() << "unknown control " << final;
    }
  }

  // An erased cell keeps at most the background of the pen, never reverse or underline. A blank
  // that must show either of those has to be written as a space.
  Cell blankCell() const {
    Cell c;
    if (clearsInBackground_) c.bg = pen_.bg;
    return c;
  }

  // Auto margins with the pending wrap of the terminals that have it; with
  // lastCellScrolls the caller must never reach the bottom-right cell.
  void put(const std::string& glyph) {
    // A glyph in the last column leaves the cursor there, and only the next glyph wraps. On 80
    // columns, writing column 79 keeps the cursor at 79; another glyph goes to column 0 of the
    // next row, and below the last row that counts as a scroll. The cells are not moved then, as
    // expectShows accepts no scroll at all.
    if (wrapPending_) {
      wrapPending_ = false;
      column_ = 0;
      if (++row_ >= rows_) {
        row_ = rows_ - 1;
        ++scrolls_;
      }
    }
    if (lastCellScrolls_ && row_ == rows_ - 1 && column_ == columns_ - 1) ++scrolls_;
    Cell c = pen_;
    c.glyph = glyph;
    c.alternate = alternate_;
    cells_[static_cast<size_t>(row_ * columns_ + column_)] = c;
    if (column_ + 1 < columns_)
      ++column_;
    else
      wrapPending_ = true;
  }

  int rows_, columns_;
  bool clearsInBackground_;
  bool lastCellScrolls_;
  std::vector<Cell> cells_;
  Cell pen_;
  bool alternate_ = false;
  int row_ = 0, column_ = 0;
  bool wrapPending_ = false;
  bool cursorShown_ = true;
  int scrolls_ = 0;
  int lineErases_ = 0;
};

// The first entry has sixteen colours, every erase code and clearing in the background. The other
// tests start from it, so it has to stay first.
const Kind kinds[] = {
    {"sixteen colours, every erase, clears in background", true, true, eraseAll, true, false, false},
    {"eight colours, bright as bold", true, false, eraseAll, true, false, false},
    {"clears in its own default colours, no erase", true, true, eraseNone, false, false, false},
    {"the last cell scrolls", true, true, eraseNone, true, true, false},
    {"the last cell scrolls, the line end erased", true, true, toLineEnd, true, true, false},
    {"line characters of the alternate set", true, false, eraseNone, true, false, true},
    {"monochrome", false, false, eraseAll, true, false, true},
    {"monochrome, erasing in its own default colours", false, false, toLineEnd | fromLineStart, false, false, false},
    {"erases the line end alone", true, true, toLineEnd, true, false, false},
    {"erases from the line start alone", true, false, fromLineStart, true, false, false},
    {"erases a count of cells alone", true, true, characters, true, false, false},
};

// What the viewer must see of each cell of the page.
void expectShows(const ModelTerminal& t, const TextScreen& page, const TerminalOutput& out,
                 const Kind& k, const char* when) {
  const TerminalCodes& codes = out.codes();
  for (int r = 0; r < TextScreen::rows; ++r)
    for (int col = 0; col < TextScreen::columns; ++col) {
      // On these terminals the corner cell cannot be written without scrolling, so what it shows
      // is not compared.
      if (k.lastCellScrolls && r == TextScreen::rows - 1 && col == TextScreen::columns - 1)
        continue;
      const TextScreen::Cell cell = page.cell(r, col);
      const ModelTerminal::Cell& seen = t.at(r, col);
      // Decoded from the look, the folding of attributes checked below.
      const uint32_t look = out.lookOf(cell);
      // The look packs a cell into one number: the glyph in bits 0 to 7, foreground in 8 to 11,
      // background in 12 to 14, then bold, blink, reverse and underline in bits 16 to 19.
      const uint8_t glyph = static_cast<uint8_t>(look & 0xFF);
      const int fg = static_cast<int>((look >> 8) & 0x0F), bg = static_cast<int>((look >> 12) & 7);
      // A blank shows no foreground, bold or blink, so the drawer may leave those as they were.
      // Background, reverse and underline can still be seen on it and are compared for every cell.
      const bool blank = codes.glyph[glyph] == " " && !codes.alternate[glyph];
      SCOPED_TRACE(std::string(k.name) + ", " + when + ", row " + std::to_string(r) +
                   " column " + std::to_string(col));
      ASSERT_EQ(seen.glyph, codes.glyph[glyph]);
      ASSERT_EQ(seen.alternate, codes.alternate[glyph]);
      ASSERT_EQ(seen.reverse, (look & (1u << 18)) != 0);
      ASSERT_EQ(seen.underline, (look & (1u << 19)) != 0);
      if (k.colour) {
        ASSERT_EQ(seen.bg, bg);
      }
      if (!blank) {
        if (k.colour) {
          ASSERT_EQ(seen.fg, fg);
        }
        ASSERT_EQ(seen.bold, (look & (1u << 16)) != 0);
        ASSERT_EQ(seen.blink, (look & (1u << 17)) != 0);
      }
    }
  EXPECT_EQ(t.cursorRow(), page.cursorRow());
  EXPECT_EQ(t.cursorColumn(), page.cursorColumn());
  EXPECT_EQ(t.cursorShown(), page.cursorVisible());
  EXPECT_EQ(t.scrolls(), 0);
}

// Random changes of every sort a screen makes, drawn frame by frame: the
// viewer always sees the page, whatever the terminal.
TEST(TerminalOutput, EveryFrameShowsThePageOnEveryKindOfTerminal) {
  for (const Kind& k : kinds) {
    TerminalOutput out(codesOf(k));
    ModelTerminal t(TextScreen::rows, TextScreen::columns, k.clearsInBackground, k.lastCellScrolls);
    TextScreen page;
    // Seeded anew for each kind, so all of them are given the same run of pages and a failure can
    // be repeated.
    std::mt19937 random(7);
    const RowFit all;
    for (int frame = 0; frame < 300; ++frame) {
      const int changes = static_cast<int>(random() % 6);
      for (int i = 0; i < changes; ++i) {
        const int top = static_cast<int>(random() % 25), left = static_cast<int>(random() % 80);
        const int height = 1 + static_cast<int>(random() % 6), width = 1 + static_cast<int>(random() % 40);
        // 0 writes blanks, 1 letters, 2 random characters in one attribute, and 3 random
        // characters each with an attribute of its own.
        const int kind = static_cast<int>(random() % 4);
        const uint8_t attr = static_cast<uint8_t>(random());
        for (int r = top; r < top + height && r < 25; ++r)
          for (int c = left; c < left + width && c < 80; ++c) {
            uint8_t ch = static_cast<uint8_t>(random());
            if (kind == 0) ch = ' ';  // blanks: only the background shows
            if (kind == 1) ch = static_cast<uint8_t>('A' + (c % 26));
            page.put(r, c, ch, kind == 3 ? static_cast<uint8_t>(random()) : attr);
          }
      }
      if (random() % 5 == 0) page.setCursor(static_cast<int>(random() % 25), static_cast<int>(random() % 80));
      if (random() % 9 == 0) page.setCursorShape(random() % 2 ? 0x20 : 6, 7);
      std::string bytes;
      // The first frame is drawn whole because nothing is known of the terminal yet. Later whole
      // redraws come at random, about one frame in 40, to check that they also fit in between
      // partial ones.
      const bool everything = frame == 0 || random() % 40 == 0;
      out.draw(page, all, TextScreen::rows, TextScreen::columns, everything, bytes);
      t.feed(bytes);
      expectShows(t, page, out, k, ("frame " + std::to_string(frame)).c_str());
      // The assertions in feed and expectShows only end those functions; without this check the
      // remaining frames would repeat the failure.
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

TEST(TerminalOutput, WritesNothingForAnUnchangedLookAndOneRunForText) {
  const Kind& k = kinds[0];
  TerminalOutput out(codesOf(k));
  TextScreen page;
  const RowFit all;
  std::string bytes;
  out.draw(page, all, 25, 80, true, bytes);
  bytes.clear();
  out.draw(page, all, 25, 80, false, bytes);
  EXPECT_EQ(bytes, "");
  // A blank's foreground and blinking are not seen: nothing to write.
  page.put(3, 3, ' ', 0x8F);
  // Character 0 is drawn as a space too, so a new foreground on the same black background changes
  // nothing that can be seen.
  page.put(3, 4, 0, 0x0C);
  out.draw(page, all, 25, 80, false, bytes);
  EXPECT_EQ(bytes, "");
  // Words with blanks between them, in one colour on another background:
  // the attributes once, the text as it reads.
  const std::string text = "Please enter your password";
  for (size_t i = 0; i < text.size(); ++i)
    page.put(10, 20 + static_cast<int>(i), static_cast<uint8_t>(text[i]), 0x1E);
  out.draw(page, all, 25, 80, false, bytes);
  EXPECT_NE(bytes.find(text), std::string::npos) << bytes;
  // The search begins at the first letter because the background code before the words is
  // expected; only one among them would be wrong.
  EXPECT_EQ(bytes.find("\x1b[4", bytes.find("Please")), std::string::npos) << bytes;

  // Words written on a cleared row, the blank between them unchanged: it is
  // written again rather than jumped over.
  bytes.clear();
  const std::string words = "SELECT ONE:";
  for (size_t i = 0; i < words.size(); ++i)
    if (words[i] != ' ') page.put(20, 27 + static_cast<int>(i), static_cast<uint8_t>(words[i]), 0x07);
  out.draw(page, all, 25, 80, false, bytes);
  // A cursor move in place of the blank would put an escape sequence between the words, and the
  // text would not be found whole.
  EXPECT_NE(bytes.find(words), std::string::npos) << bytes;

  // A blank that opens a title on a new background takes the title's
  // colours with it: no attribute between the blank and the text.
  bytes.clear();
  const std::string title = " EDIT: Main ";
  for (size_t i = 0; i < title.size(); ++i)
    page.put(1, 30 + static_cast<int>(i), static_cast<uint8_t>(title[i]), 0x6F);
  out.draw(page, all, 25, 80, false, bytes);
  EXPECT_NE(bytes.find(title), std::string::npos) << bytes;
}

// Blanks to be drawn are erased by the terminal's own codes down a ladder:
// the rest of the line for a blank line end, the line up to a column for a
// run from the row's start, a count of cells; each only where the terminal
// has it, else the blanks are written. What the viewer sees is the page.
TEST(TerminalOutput, BlanksAreErasedByTheTerminalsOwnCodesDownTheLadder) {
  const struct {
    const char* name;
    unsigned erase;
    int from, to;  // the columns of row 5 made blank on blue
    int columns;   // of the terminal
    uint8_t attr;
    const char* code;  // the erase expected, "" for blanks written
  } cases[] = {
      {"a blank line end", eraseAll, 40, 80, 80, 0x17, "\x1b[K"},
      {"a line end of one cell", eraseAll, 79, 80, 80, 0x17, "\x1b[K"},
      {"a run from the row's start", eraseAll, 0, 20, 80, 0x17, "\x1b[1K"},
      {"a run in the middle", eraseAll, 30, 50, 80, 0x17, "\x1b[20X"},
      {"a whole row", eraseAll, 0, 80, 80, 0x17, "\x1b[K"},
      {"a line end, the line end code missing", fromLineStart | characters, 40, 80, 80, 0x17, "\x1b[40X"},
      {"a run from the start by count", characters, 0, 20, 80, 0x17, "\x1b[20X"},
      {"a run in the middle, no count code", toLineEnd | fromLineStart, 30, 50, 80, 0x17, ""},
      {"a short run in the middle", eraseAll, 30, 35, 80, 0x17, ""},
      {"no erase codes", eraseNone, 40, 80, 80, 0x17, ""},
      // Past the page on a wider terminal the line stays black, as cleared.
      {"a blue line end on a wider terminal", eraseAll, 40, 80, 100, 0x17, "\x1b[40X"},
      {"a black line end on a wider terminal", eraseAll, 40, 80, 100, 0x07, "\x1b[K"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Kind k = kinds[0];
    k.erase = c.erase;
    TerminalOutput out(codesOf(k));
    ModelTerminal t(TextScreen::rows, c.columns, true);
    TextScreen page;
    // Letters in every column make each cell of the range differ from the blank that replaces it,
    // so the second draw has to deal with the whole run.
    for (int col = 0; col < 80; ++col) page.put(5, col, static_cast<uint8_t>('a' + col % 26), 0x1F);
    const RowFit all;
    std::string bytes;
    out.draw(page, all, TextScreen::rows, c.columns, true, bytes);
    t.feed(bytes);
    for (int col = c.from; col < c.to; ++col) page.put(5, col, ' ', c.attr);
    bytes.clear();
    out.draw(page, all, TextScreen::rows, c.columns, false, bytes);
    t.feed(bytes);
    if (*c.code) {
      EXPECT_NE(bytes.find(c.code), std::string::npos) << testing::PrintToString(bytes);
    } else {
      EXPECT_EQ(bytes.find("\x1b[K"), std::string::npos) << testing::PrintToString(bytes);
      EXPECT_EQ(bytes.find("\x1b[1K"), std::string::npos) << testing::PrintToString(bytes);
      // The row holds only small letters, so a capital X could come only from the code that erases
      // a count.
      EXPECT_EQ(bytes.find("X"), std::string::npos) << testing::PrintToString(bytes);
      EXPECT_NE(bytes.find(std::string(static_cast<size_t>(c.to - c.from), ' ')), std::string::npos)
          << testing::PrintToString(bytes);
    }
    expectShows(t, page, out, k, "after the change");
    // Erasing to the line end in blue would colour columns 80 to 99 as well, beyond what the page
    // covers. They must keep the black of the first clear, which is colour 0 and not the default,
    // -1.
    for (int col = 80; col < c.columns; ++col) EXPECT_EQ(t.at(5, col).bg, 0) << "column " << col;
  }
}

TEST(TerminalOutput, ARowLeftOutIsNotDrawnAndTheRowsBelowMoveUp) {
  const Kind& k = kinds[0];
  TerminalOutput out(codesOf(k));
  ModelTerminal t(24, 80, true);
  TextScreen page;
  for (int r = 0; r < 25; ++r) page.put(r, 0, static_cast<uint8_t>('A' + r), 0x07);
  RowFit fit;
  fit.leftOut = 12;
  std::string bytes;
  out.draw(page, fit, 24, 80, true, bytes);
  t.feed(bytes);
  // Page row r carries the letter 'A' + r. Rows 0 to 11 stay in place, so L is on 11; row 12, M,
  // is dropped; rows 13 to 24 move up by one, which puts N on 12 and Y on 23, the last of the 24
  // rows.
  EXPECT_EQ(t.at(11, 0).glyph, "L");
  EXPECT_EQ(t.at(12, 0).glyph, "N");
  EXPECT_EQ(t.at(23, 0).glyph, "Y");
  EXPECT_EQ(t.scrolls(), 0);
}

}  // namespace
}  // namespace platform
