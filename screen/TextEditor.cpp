/*
 * Keeps text lines in fixed slots, draws a window onto them and lets the keyboard edit them in
 * place. TextBlock holds the bytes; drawRowOf and drawLines paint a part of them for the editor
 * and for the drawTextBlock forms alike. An Editor must be opened before it runs. Each key it
 * reads passes through characterAction and then scanAction, and the first can replace the scan
 * code that the second gets.
 */
#include "screen/TextEditor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/DosText.h"
#include "screen/Draw.h"
#include "screen/TextHelpers.h"
#include "screen/Keyboard.h"

namespace screen {

namespace scan = platform::scan;
namespace chr = platform::character;
namespace dostext = platform::dostext;

// ---------------------------------------------------------------- TextBlock

TextBlock::TextBlock(int lines, int stride, int maxLength)
    : lines_(std::max(1, lines)), stride_(std::max(1, stride)), maxLength_(std::max(0, maxLength)) {
  // Every slot keeps room for maxLength characters and the zero, even when a
  // caller's stride is smaller (a one-line field with stride == maxLength).
  if (lines_ > 1 && stride_ < maxLength_ + 1) stride_ = maxLength_ + 1;
  // The last slot needs maxLength + 1 bytes even where the stride is smaller: one line with stride
  // and maxLength 72 gets 73 bytes, so its zero has a place.
  size_t size = static_cast<size_t>(lines_ - 1) * stride_ + maxLength_ + 1;
  size = std::max(size, static_cast<size_t>(lines_) * stride_);
  bytes_.assign(size, '\0');
}

TextBlock TextBlock::oneLine(int maxLength, std::string_view text) {
  TextBlock b(1, maxLength + 1, maxLength);
  b.setLine(0, text);
  return b;
}

char* TextBlock::slot(int k) { return bytes_.data() + static_cast<size_t>(k) * stride_; }
const char* TextBlock::slot(int k) const {
  return bytes_.data() + static_cast<size_t>(k) * stride_;
}

int TextBlock::length(int k) const {
  if (k < 0 || k >= lines_) return 0;
  return static_cast<int>(strnlen(slot(k), maxLength_));
}

std::string TextBlock::line(int k) const {
  if (k < 0 || k >= lines_) return {};
  return std::string(slot(k), length(k));
}

void TextBlock::setLine(int k, std::string_view text) {
  if (k < 0 || k >= lines_) return;
  size_t n = std::min(text.size(), static_cast<size_t>(maxLength_));
  char* s = slot(k);
  if (n > 0) std::memcpy(s, text.data(), n);
  s[n] = '\0';
}

void TextBlock::clear() { std::fill(bytes_.begin(), bytes_.end(), '\0'); }

// ---------------------------------------------------------------- drawing

namespace {

using LineOf = std::function<std::string_view(int)>;

void drawRowOf(Toolkit& t, std::string_view text, int offset, int width, int row, int left,
               ColourPair c) {
  int shown = 0;
  // substr throws for an offset past the end, so such a line is drawn as blanks only. SHORT at
  // offset 2 in a width of 10 shows three characters, then seven blanks.
  if (offset < static_cast<int>(text.size())) {
    std::string_view part = text.substr(offset, width);
    shown = static_cast<int>(part.size());
    if (shown > 0) writeAt(t, part, row, left + 1, c.fg, c.bg);
  }
  if (width - shown > 0) repeatCharAt(t, ' ', width - shown, row, left + 1 + shown, c.fg, c.bg);
}

void drawLines(Toolkit& t, const LineOf& lineOf, int count, int rows, int first, int offset,
               int width, int top, int left, ColourPair c) {
  for (int i = 0; i < rows; ++i) {
    int k = first + i;
    std::string_view text = (k >= 0 && k < count) ? lineOf(k) : std::string_view{};
    drawRowOf(t, text, offset, width, top + i + 1, left, c);
  }
}

}  // namespace

void drawTextBlock(Toolkit& t, const TextBlock& block, int rows, int first, int offset, int width,
                   int top, int left, ColourPair colours) {
  drawLines(
      t, [&](int k) { return std::string_view(block.slot(k), block.length(k)); }, block.lines(),
      rows, first, offset, width, top, left, colours);
}

void drawTextBlock(Toolkit& t, const TextBlock& block, int rows, int first, int offset, int width,
                   int top, int left) {
  drawTextBlock(t, block, rows, first, offset, width, top, left, t.colours.editText);
}

void drawTextBlock(Toolkit& t, std::span<const std::string> lines, int rows, int first, int offset,
                   int width, int top, int left, ColourPair colours) {
  drawLines(
      t, [&](int k) { return std::string_view(lines[k]); }, static_cast<int>(lines.size()), rows,
      first, offset, width, top, left, colours);
}

// ---------------------------------------------------------------- DOS commands

void writeDosCommands(TextBlock& block, const DosCommandChoice& choice, char dataDrive) {
  block.setLine(0, choice.drive);
  std::string dir = choice.directory;
  if (dir.size() > 3) dir.pop_back();
  block.setLine(1, "CD " + dir);
  std::string name = choice.fileName;
  int bat = findTextNoCase(name, ".BAT");
  if (bat > 0) {
    // Within a batch file, DOS does not come back from another one started by its bare name;
    // through COMMAND /C it does. RUN.BAT gives COMMAND /C RUN.
    block.setLine(2, "COMMAND /C " + name.substr(0, bat));
  } else {
    size_t dot = name.find('.');
    if (dot != std::string::npos) name.resize(dot);
    block.setLine(2, name);
  }
  block.setLine(3, "CD \\");
  // An empty drive counts as the data drive. With data drive C, a program on D: gets the line C:,
  // one on C: does not.
  char driveLetter = choice.drive.empty() ? dataDrive : choice.drive[0];
  if (driveLetter != dataDrive) block.setLine(4, std::string(1, dataDrive) + ":");
}

// ---------------------------------------------------------------- the editor

namespace {

// The state of one editing session. The place in the block is the view's start plus the cursor's
// place in the window, so a scroll must change both together. cursorColumn_ can reach width_, the
// frame's own column.
class Editor {
 public:
  Editor(Toolkit& t, TextBlock& b, EditorFrame f, CaseMode caseMode, int lowest, int highest,
         const DosCommandBuilder& builder, char dataDrive)
      : t_(t), block_(b), frame_(f), caseMode_(caseMode), lowest_(lowest), highest_(highest),
        builder_(builder), dataDrive_(dataDrive) {
    // A frame with top 8 and bottom 19 has 10 rows inside; left 4 and right 77 give 72 columns.
    // rows_ never exceeds the block's lines, which keeps last_ - rows_ + 1 in pageDown from
    // falling below 0.
    rows_ = std::clamp(f.bottom - f.top - 1, 1, b.lines());
    width_ = std::clamp(f.right - f.left - 1, 1, 79);
    last_ = b.lastLine();
  }

  void open(std::string_view title) {
    const ColourScheme& c = t_.colours;
    drawShadowPanel(t_, {frame_.top, frame_.left, frame_.bottom, frame_.right}, c.windowFrame.fg,
                    c.windowFrame.bg, c.shadow.fg, c.shadow.bg);
    writeCentred(t_, title, frame_.top, c.screenTitle);
    if (last_ != 0) {
      writeAt(t_,
              caseMode_ == dosCommandsMode ? "F1=MAKE DOS COMMANDS.....Press ESC when finished"
                                           : "Press ESC when finished",
              frame_.bottom, frame_.left + 1, c.messageBox);
    }
    redraw();
  }

  void run() {
    uint8_t ch = 0;
    do {
      if (last_ != 0) {
        const std::string text = screen::formatted("Line %03d  Col %03d", line() + 1, column() + 1);
        writeAt(t_, text, frame_.bottom, frame_.right - 17, t_.colours.plainText);
      }
      placeCursor(t_, frame_.top + 1 + cursorRow_, frame_.left + 1 + cursorColumn_, true);
      KeyPress k = readKey(t_);
      ch = k.ch;
      uint8_t sc = k.scan;
      // This may change both codes: Enter in a one-line field becomes Esc and ends the loop, and a
      // jump to another line sets the scan code of the move that scanAction then makes.
      characterAction(ch, sc);
      scanAction(sc);
    } while (ch != chr::esc);
  }

 private:
  int line() const { return firstLine_ + cursorRow_; }
  int column() const { return offset_ + cursorColumn_; }
  int len(int k) const { return block_.length(k); }
  int len() const { return len(line()); }
  char* text(int k) { return block_.slot(k); }
  // Makes sure a line's slot ends within it, whatever the caller left there.
  void terminate(int k) { text(k)[block_.maxLength()] = '\0'; }

  void redraw() { drawTextBlock(t_, block_, rows_, firstLine_, offset_, width_, frame_.top, frame_.left); }
  void redrawRow(int y) {
    int k = firstLine_ + y;
    drawRowOf(t_, std::string_view(block_.slot(k), block_.length(k)), offset_, width_, frame_.top + 1 + y,
              frame_.left, t_.colours.editText);
  }

  // The cursor after the n-th column, scrolling only for a line longer than
  // the window.
  void placeAtEndOf(int n) {
    // With width 72, a line of 110 gets offset 39 and window column 71, which add up to 110. A
    // line of exactly 72 is not scrolled and puts the cursor in the frame's column.
    cursorColumn_ = n;
    if (n > width_) {
      offset_ = n - width_ + 1;
      cursorColumn_ = width_ - 1;
      redraw();
    } else if (offset_ != 0) {
      offset_ = 0;
      redraw();
    }
  }
  // The cursor at the end of the current line.
  void placeAtEnd() { placeAtEndOf(len()); }
  // After a move that keeps the offset: never leave the cursor past the line's end.
  void keepWithinLine() {
    if (column() > len()) placeAtEnd();
  }
  // The end of the previous line, for Backspace and Left at a line's start
  // (the view is not scrolled sideways then); Up follows.
  uint8_t jumpToPreviousEnd() {
    // Needs line() > 0. The column is set from the line above while the row is still the old one;
    // the returned Up then changes the row.
    placeAtEndOf(len(line() - 1));
    return scan::up;
  }
  // The start of the next line, for Enter and Right at a line's end.
  uint8_t jumpToNextStart() {
    cursorColumn_ = 0;
    if (offset_ != 0) {
      offset_ = 0;
      redraw();
    }
    return scan::down;
  }

  void characterAction(uint8_t& ch, uint8_t& sc) {
    if (ch == 0 || ch == chr::esc) return;
    int L = line();
    if (ch == chr::ctrlD && sc == scan::ctrlD) {  // delete the line
      for (int k = L; k < last_; ++k) {
        std::memcpy(text(k), text(k + 1), block_.maxLength() + 1);
        terminate(k);
      }
      block_.setLine(last_, "");
      offset_ = 0;
      cursorColumn_ = 0;
      redraw();
    } else if (ch == chr::tab && sc == scan::ctrlI) {  // Ctrl+I: insert an empty line
      // The copy starts at the last line, whose text is lost; starting at L would repeat one line
      // all the way down.
      for (int k = last_; k > L; --k) {
        std::memcpy(text(k), text(k - 1), block_.maxLength() + 1);
        terminate(k);
      }
      block_.setLine(L, "");
      redraw();
      cursorColumn_ = 0;
      keepWithinLine();
    } else if (ch == chr::tab) {
      // Moves ten columns, or to the line's end when ten or fewer characters remain. With width
      // 72, window column 70 would become 80, so the offset takes the 10 instead.
      if (len() - 10 > column()) {
        cursorColumn_ += 10;
        if (cursorColumn_ > width_) {
          offset_ += 10;
          cursorColumn_ -= 10;
          redraw();
        }
      } else {
        placeAtEnd();
      }
    } else if (ch == chr::backspace) {
      if (cursorColumn_ > 0) {
        --cursorColumn_;
        echoCharAt(t_, ' ', frame_.top + 1 + cursorRow_, frame_.left + 1 + cursorColumn_, t_.colours.editText.fg,
                   t_.colours.editText.bg);
        // Backspace ends the line at the new column and closes no gap: in HELLO with the cursor at
        // column 3, HE is left.
        if (column() < len()) text(L)[column()] = '\0';
        // The dropped rest of the line disappears at once.
        redrawRow(cursorRow_);
      } else if (offset_ > 0) {
        --offset_;
        if (offset_ < len()) text(L)[offset_] = '\0';
        redraw();
      } else if (L > 0) {
        sc = jumpToPreviousEnd();
      }
    } else if (ch == chr::enter) {
      if (last_ == 0) {
        ch = chr::esc;
      } else if (L != last_) {
        sc = jumpToNextStart();
      }
      // On the last line Enter does nothing, in every window.
    } else {
      type(ch, sc);
    }
  }

  // Stores a character over whatever stands at the cursor. Where maxLength is below width_, the
  // cursor stays inside the window until the beep at maxLength, and no word is wrapped.
  void type(uint8_t k, uint8_t& sc) {
    int L = line();
    int T = column();
    if (T >= block_.maxLength()) {
      beep(t_);
      return;
    }
    if (caseMode_ == upperCaseMode) k = dostext::asciiUpper(k);
    if (caseMode_ == lowerCaseMode) k = dostext::asciiLower(k);
    if (k < lowest_ || k > highest_) {
      beep(t_);
      return;
    }
    char* s = text(L);
    // Typing at the end overwrites the line's zero, and the bytes behind it may be left from older
    // text, so a new zero goes in first. T + 1 is at most maxLength.
    if (len() < T + 1) s[T + 1] = '\0';
    s[T] = static_cast<char>(k);
    // In the frame's column (the cursor put there by End or Tab) nothing is
    // echoed: the view moves on below and shows the character in the window.
    if (cursorColumn_ < width_)
      echoCharAt(t_, k, frame_.top + 1 + cursorRow_, frame_.left + 1 + cursorColumn_, t_.colours.editText.fg,
                 t_.colours.editText.bg);
    ++cursorColumn_;
    if (cursorColumn_ <= width_ - 1) return;
    // The line still has room, so the view moves and column() stays T + 1: at width 72, window
    // column 72 becomes 71 with offset 1.
    if (offset_ + cursorColumn_ < block_.maxLength()) {
      --cursorColumn_;
      ++offset_;
      redraw();
      return;
    }
    // The line is full. Down replaces the typed key's own scan code, so that the cursor follows
    // the wrapped word.
    if (L != last_) {
      wrapWord(L, T);
      offset_ = 0;
      redraw();
      sc = scan::down;
    } else if (cursorColumn_ > width_) {
      // Keep the cursor in the frame's column; the line is full, so further
      // characters are refused as on any full last line.
      cursorColumn_ = width_;
      ++offset_;
      redraw();
    }
  }

  // The full line's last word moves over the start of the next line.
  void wrapWord(int L, int from) {
    // With maxLength 10 and THE QUICKX, the blank is at 3: six characters overwrite the start of
    // the next line, THE stays, and the cursor goes to column 6. A longer next line keeps its text
    // beyond those six.
    char* s = text(L);
    int b = -1;
    for (int i = std::min(from, len(L) - 1); i >= 1; --i) {
      if (s[i] == ' ') {
        b = i;
        break;
      }
    }
    // Without a blank past column 0 nothing moves, and typing goes on at the start of the next
    // line.
    if (b < 0) {
      cursorColumn_ = 0;
      return;
    }
    int n = len(L);
    int moved = n - (b + 1);
    char* next = text(L + 1);
    int nextLen = len(L + 1);
    std::memcpy(next, s + b + 1, moved);
    if (nextLen < moved) next[moved] = '\0';
    s[b] = '\0';
    cursorColumn_ = moved;
  }

  // The actions of keys without a character, by scan code. An action may lead
  // on to a move (Left at a line's start goes on Up): it returns that move's
  // scan code, or 0.
  using Action = uint8_t (Editor::*)();
  struct KeyAction {
    uint8_t scan;
    Action act;
  };
  static const KeyAction keyActions[11];

  void scanAction(uint8_t sc) {
    // Every key acts on its scan code too, after its character (a keypad digit
    // with NumLock moves as well); a move led on to comes last.
    while (sc != 0) {
      uint8_t next = 0;
      for (const KeyAction& a : keyActions)
        if (a.scan == sc) next = (this->*a.act)();
      sc = next;
    }
  }

  uint8_t moveLeft() {
    if (cursorColumn_ > 0) {
      --cursorColumn_;
    } else if (offset_ > 0) {
      --offset_;
      redraw();
    } else if (line() > 0) {
      return jumpToPreviousEnd();
    }
    return 0;
  }

  uint8_t moveRight() {
    // On a full line Right leaves from the last character, column maxLength - 1, not from behind
    // it. On the block's last line the cursor then stays.
    if (len() > column() && column() < block_.maxLength() - 1) {
      ++cursorColumn_;
      if (cursorColumn_ > width_ - 1) {
        --cursorColumn_;
        ++offset_;
        redraw();
      }
    } else if (line() != last_) {
      return jumpToNextStart();
    }
    return 0;
  }

  uint8_t moveToEnd() {
    placeAtEnd();
    return 0;
  }

  uint8_t moveHome() {
    cursorColumn_ = 0;
    offset_ = 0;
    redraw();
    return 0;
  }

  uint8_t pageDown() {
    if (line() < last_ - 2 * rows_) {
      firstLine_ += rows_;
    } else {
      firstLine_ = last_ - rows_ + 1;
      cursorRow_ = rows_ - 1;
    }
    redraw();
    cursorColumn_ = 0;
    // The offset was kept, so at offset 39 a line of five characters would leave the cursor at
    // column 39; this brings it to 5.
    keepWithinLine();
    return 0;
  }

  uint8_t pageUp() {
    if (line() > 2 * rows_) {
      firstLine_ -= rows_;
    } else {
      firstLine_ = 0;
      cursorRow_ = 0;
    }
    redraw();
    cursorColumn_ = 0;
    keepWithinLine();
    return 0;
  }

  uint8_t deleteCharacter() {
    int T = column();
    int n = len();
    if (n > T) {
      char* s = text(line());
      // In ABCD at column 1, three bytes move and give ACD. The regions overlap, which memcpy does
      // not allow.
      std::memmove(s + T, s + T + 1, n - T);  // the zero moves along
      s[n - 1] = '\0';
      redraw();
    }
    return 0;
  }

  uint8_t moveDown() {
    if (line() < last_) {
      ++cursorRow_;
      if (cursorRow_ > rows_ - 1) {
        cursorRow_ = rows_ - 1;
        ++firstLine_;
        // The rows already shown are shifted on the screen, so only the one coming into view is
        // drawn.
        scrollArea(t_, false, 1,
                   {frame_.top + 1, frame_.left + 1, frame_.bottom - 1, frame_.right - 1},
                   t_.colours.editText.bg);
        redrawRow(rows_ - 1);
      }
      limitColumn();
    }
    return 0;
  }

  uint8_t moveUp() {
    if (line() > 0) {
      --cursorRow_;
      if (cursorRow_ < 0) {
        cursorRow_ = 0;
        --firstLine_;
        scrollArea(t_, true, 1,
                   {frame_.top + 1, frame_.left + 1, frame_.bottom - 1, frame_.right - 1},
                   t_.colours.editText.bg);
        redrawRow(0);
      }
      limitColumn();
    }
    return 0;
  }

  // After a line change the cursor stays within the new line.
  void limitColumn() {
    if (offset_ == 0) {
      if (len() < cursorColumn_) cursorColumn_ = len();
    } else {
      keepWithinLine();
    }
  }

  uint8_t insertBlank() {
    int T = column();
    int m = block_.maxLength();
    if (T >= m || T > len()) return 0;
    char* s = text(line());
    s[m] = '\0';
    // A full line loses its last character: with maxLength 5, a blank at column 1 turns ABCDE into
    // A BCD. The zero at m still ends it.
    if (m - 2 >= T) std::memmove(s + T + 1, s + T, m - 1 - T);
    s[T] = ' ';
    redrawRow(cursorRow_);
    return 0;
  }

  uint8_t buildCommands() {
    // Calling an empty std::function throws, so F1 does nothing without a builder.
    if (caseMode_ != dosCommandsMode || !builder_) return 0;
    std::optional<DosCommandChoice> choice = builder_();
    if (!choice) return 0;
    writeDosCommands(block_, *choice, dataDrive_);
    redraw();
    keepWithinLine();
    return 0;
  }

  Toolkit& t_;
  TextBlock& block_;
  EditorFrame frame_;
  CaseMode caseMode_;
  int lowest_, highest_;
  const DosCommandBuilder& builder_;
  char dataDrive_;
  int rows_ = 1, width_ = 1, last_ = 0;
  int firstLine_ = 0, offset_ = 0, cursorRow_ = 0, cursorColumn_ = 0;
};

const Editor::KeyAction Editor::keyActions[11] = {
    {scan::f1, &Editor::buildCommands},    {scan::left, &Editor::moveLeft},
    {scan::right, &Editor::moveRight},     {scan::end, &Editor::moveToEnd},
    {scan::home, &Editor::moveHome},       {scan::pgDn, &Editor::pageDown},
    {scan::pgUp, &Editor::pageUp},         {scan::ins, &Editor::insertBlank},
    {scan::del, &Editor::deleteCharacter}, {scan::down, &Editor::moveDown},
    {scan::up, &Editor::moveUp},
};


}  // namespace

void editTextBlock(Toolkit& t, std::string_view title, TextBlock& block, EditorFrame frame,
                   CaseMode caseMode, int lowest, int highest, const DosCommandBuilder& builder,
                   char dataDrive) {
  // The editor writes straight into the caller's block, so leaving with Esc keeps the changes.
  Editor e(t, block, frame, caseMode, lowest, highest, builder, dataDrive);
  e.open(title);
  e.run();
}

}  // namespace screen
