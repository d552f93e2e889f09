#include "screen/TextEditor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "screen/Draw.h"
#include "screen/Helpers.h"
#include "screen/Keyboard.h"

namespace screen {

// ---------------------------------------------------------------- TextBlock

TextBlock::TextBlock(int lines, int stride, int maxLength)
    : lines_(std::max(1, lines)), stride_(std::max(1, stride)), maxLength_(std::max(0, maxLength)) {
  // Every slot keeps room for maxLength characters and the zero, even when a
  // caller's stride is smaller (a one-line field with stride == maxLength).
  if (lines_ > 1 && stride_ < maxLength_ + 1) stride_ = maxLength_ + 1;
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
    block.setLine(2, "COMMAND /C " + name.substr(0, bat));
  } else {
    size_t dot = name.find('.');
    if (dot != std::string::npos) name.resize(dot);
    block.setLine(2, name);
  }
  block.setLine(3, "CD \\");
  char driveLetter = choice.drive.empty() ? dataDrive : choice.drive[0];
  if (driveLetter != dataDrive) block.setLine(4, std::string(1, dataDrive) + ":");
}

// ---------------------------------------------------------------- the editor

namespace {

class Editor {
 public:
  Editor(Toolkit& t, TextBlock& b, EditorFrame f, int caseMode, int lowest, int highest,
         const DosCommandBuilder& builder, char dataDrive)
      : t_(t), b_(b), w_(f), caseMode_(caseMode), lowest_(lowest), highest_(highest),
        builder_(builder), dataDrive_(dataDrive) {
    rows_ = std::clamp(f.bottom - f.top - 1, 1, b.lines());
    width_ = std::clamp(f.right - f.left - 1, 1, 79);
    last_ = b.lastLine();
  }

  void open(std::string_view title) {
    const ColourScheme& c = t_.colours;
    drawShadowPanel(t_, w_.left, w_.right, w_.top, w_.bottom, c.windowFrame.fg, c.windowFrame.bg,
                    c.shadow.fg, c.shadow.bg);
    writeCentred(t_, title, w_.top, c.screenTitle);
    if (last_ != 0) {
      writeAt(t_,
              caseMode_ == dosCommandsMode ? "F1=MAKE DOS COMMANDS.....Press ESC when finished"
                                           : "Press ESC when finished",
              w_.bottom, w_.left + 1, c.messageBox);
    }
    redraw();
  }

  void run() {
    uint8_t ch = 0;
    do {
      if (last_ != 0) {
        char text[48];
        std::snprintf(text, sizeof text, "Line %03d  Col %03d", line() + 1, column() + 1);
        writeAt(t_, text, w_.bottom, w_.right - 17, t_.colours.plainText);
      }
      placeCursor(t_, w_.top + 1 + y_, w_.left + 1 + x_, true);
      KeyPress k = readKey(t_);
      ch = k.ch;
      uint8_t sc = k.scan;
      characterAction(ch, sc);
      scanAction(sc);
    } while (ch != 27);
  }

 private:
  int line() const { return f_ + y_; }
  int column() const { return h_ + x_; }
  int len(int k) const { return b_.length(k); }
  int len() const { return len(line()); }
  char* text(int k) { return b_.slot(k); }
  // Makes sure a line's slot ends within it, whatever the caller left there.
  void terminate(int k) { text(k)[b_.maxLength()] = '\0'; }

  void redraw() { drawTextBlock(t_, b_, rows_, f_, h_, width_, w_.top, w_.left); }
  void redrawRow(int y) {
    int k = f_ + y;
    drawRowOf(t_, std::string_view(b_.slot(k), b_.length(k)), h_, width_, w_.top + 1 + y,
              w_.left, t_.colours.editText);
  }

  // The cursor after the n-th column, scrolling only for a line longer than
  // the window.
  void placeAtEndOf(int n) {
    x_ = n;
    if (n > width_) {
      h_ = n - width_ + 1;
      x_ = width_ - 1;
      redraw();
    } else if (h_ != 0) {
      h_ = 0;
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
  void jumpToPreviousEnd(uint8_t& sc) {
    placeAtEndOf(len(line() - 1));
    sc = 72;
  }
  // The start of the next line, for Enter and Right at a line's end.
  void jumpToNextStart(uint8_t& sc) {
    x_ = 0;
    if (h_ != 0) {
      h_ = 0;
      redraw();
    }
    sc = 80;
  }

  void characterAction(uint8_t& ch, uint8_t& sc) {
    if (ch == 0 || ch == 27) return;
    int L = line();
    if (ch == 4 && sc == 32) {  // Ctrl+D: delete the line
      for (int k = L; k < last_; ++k) {
        std::memcpy(text(k), text(k + 1), b_.maxLength() + 1);
        terminate(k);
      }
      b_.setLine(last_, "");
      h_ = 0;
      x_ = 0;
      redraw();
    } else if (ch == 9 && sc == 23) {  // Ctrl+I: insert an empty line
      for (int k = last_; k > L; --k) {
        std::memcpy(text(k), text(k - 1), b_.maxLength() + 1);
        terminate(k);
      }
      b_.setLine(L, "");
      redraw();
      x_ = 0;
      keepWithinLine();
    } else if (ch == 9) {  // Tab
      if (len() - 10 > column()) {
        x_ += 10;
        if (x_ > width_) {
          h_ += 10;
          x_ -= 10;
          redraw();
        }
      } else {
        placeAtEnd();
      }
    } else if (ch == 8) {  // Backspace
      if (x_ > 0) {
        --x_;
        echoCharAt(t_, ' ', w_.top + 1 + y_, w_.left + 1 + x_, t_.colours.editText.fg,
                   t_.colours.editText.bg);
        if (column() < len()) text(L)[column()] = '\0';
        // The dropped rest of the line disappears at once.
        redrawRow(y_);
      } else if (h_ > 0) {
        --h_;
        if (h_ < len()) text(L)[h_] = '\0';
        redraw();
      } else if (L > 0) {
        jumpToPreviousEnd(sc);
      }
    } else if (ch == 13) {  // Enter
      if (last_ == 0) {
        ch = 27;
      } else if (L != last_) {
        jumpToNextStart(sc);
      }
      // On the last line Enter does nothing, in every window.
    } else {
      type(ch, sc);
    }
  }

  void type(uint8_t k, uint8_t& sc) {
    int L = line();
    int T = column();
    if (T >= b_.maxLength()) {
      beep(t_);
      return;
    }
    if (caseMode_ == upperCaseMode && k >= 'a' && k <= 'z') k = static_cast<uint8_t>(k - 32);
    if (caseMode_ == lowerCaseMode && k >= 'A' && k <= 'Z') k = static_cast<uint8_t>(k + 32);
    if (k < lowest_ || k > highest_) {
      beep(t_);
      return;
    }
    char* s = text(L);
    if (len() < T + 1) s[T + 1] = '\0';
    s[T] = static_cast<char>(k);
    // In the frame's column (the cursor put there by End or Tab) nothing is
    // echoed: the view moves on below and shows the character in the window.
    if (x_ < width_)
      echoCharAt(t_, k, w_.top + 1 + y_, w_.left + 1 + x_, t_.colours.editText.fg,
                 t_.colours.editText.bg);
    ++x_;
    if (x_ <= width_ - 1) return;
    if (h_ + x_ < b_.maxLength()) {
      --x_;
      ++h_;
      redraw();
      return;
    }
    if (L != last_) {
      wrapWord(L, T);
      h_ = 0;
      redraw();
      sc = 80;
    } else if (x_ > width_) {
      // Keep the cursor in the frame's column; the line is full, so further
      // characters are refused as on any full last line.
      x_ = width_;
      ++h_;
      redraw();
    }
  }

  // The full line's last word moves over the start of the next line.
  void wrapWord(int L, int from) {
    char* s = text(L);
    int b = -1;
    for (int i = std::min(from, len(L) - 1); i >= 1; --i) {
      if (s[i] == ' ') {
        b = i;
        break;
      }
    }
    if (b < 0) {
      x_ = 0;
      return;
    }
    int n = len(L);
    int moved = n - (b + 1);
    char* next = text(L + 1);
    int nextLen = len(L + 1);
    std::memcpy(next, s + b + 1, moved);
    if (nextLen < moved) next[moved] = '\0';
    s[b] = '\0';
    x_ = moved;
  }

  void scanAction(uint8_t& sc) {
    int L = line();
    if (sc == 59 && caseMode_ == dosCommandsMode) buildCommands();
    if (sc == 75) {  // Left
      if (x_ > 0) {
        --x_;
      } else if (h_ > 0) {
        --h_;
        redraw();
      } else if (L > 0) {
        jumpToPreviousEnd(sc);
      }
    }
    if (sc == 77) {  // Right
      if (len() > column() && column() < b_.maxLength() - 1) {
        ++x_;
        if (x_ > width_ - 1) {
          --x_;
          ++h_;
          redraw();
        }
      } else if (L != last_) {
        jumpToNextStart(sc);
      }
    }
    if (sc == 79) placeAtEnd();  // End
    if (sc == 71) {              // Home
      x_ = 0;
      h_ = 0;
      redraw();
    }
    if (sc == 81) {  // PgDn
      if (L < last_ - 2 * rows_) {
        f_ += rows_;
      } else {
        f_ = last_ - rows_ + 1;
        y_ = rows_ - 1;
      }
      redraw();
      x_ = 0;
      keepWithinLine();
    }
    if (sc == 73) {  // PgUp
      if (L > 2 * rows_) {
        f_ -= rows_;
      } else {
        f_ = 0;
        y_ = 0;
      }
      redraw();
      x_ = 0;
      keepWithinLine();
    }
    if (sc == 82) insertBlank();
    if (sc == 83) {  // Del
      int T = column();
      int n = len();
      if (n > T) {
        char* s = text(line());
        std::memmove(s + T, s + T + 1, n - T);  // the zero moves along
        s[n - 1] = '\0';
        redraw();
      }
    }
    if (sc == 80) {  // Down
      if (line() < last_) {
        ++y_;
        if (y_ > rows_ - 1) {
          y_ = rows_ - 1;
          ++f_;
          scrollArea(t_, false, 1, w_.top, w_.left, w_.bottom - 2, w_.right - 2,
                     t_.colours.editText.bg);
          redrawRow(rows_ - 1);
        }
        limitColumn();
      }
    }
    if (sc == 72) {  // Up
      if (line() > 0) {
        --y_;
        if (y_ < 0) {
          y_ = 0;
          --f_;
          scrollArea(t_, true, 1, w_.top, w_.left, w_.bottom - 2, w_.right - 2,
                     t_.colours.editText.bg);
          redrawRow(0);
        }
        limitColumn();
      }
    }
  }

  // After a line change the cursor stays within the new line.
  void limitColumn() {
    if (h_ == 0) {
      if (len() < x_) x_ = len();
    } else {
      keepWithinLine();
    }
  }

  void insertBlank() {
    int T = column();
    int m = b_.maxLength();
    if (T >= m || T > len()) return;
    char* s = text(line());
    s[m] = '\0';
    if (m - 2 >= T) std::memmove(s + T + 1, s + T, m - 1 - T);
    s[T] = ' ';
    redrawRow(y_);
  }

  void buildCommands() {
    if (!builder_) return;
    std::optional<DosCommandChoice> choice = builder_();
    if (!choice) return;
    writeDosCommands(b_, *choice, dataDrive_);
    redraw();
    keepWithinLine();
  }

  Toolkit& t_;
  TextBlock& b_;
  EditorFrame w_;
  int caseMode_;
  int lowest_, highest_;
  const DosCommandBuilder& builder_;
  char dataDrive_;
  int rows_ = 1, width_ = 1, last_ = 0;
  int f_ = 0, h_ = 0, y_ = 0, x_ = 0;
};

}  // namespace

void editTextBlock(Toolkit& t, std::string_view title, TextBlock& block, EditorFrame frame,
                   int caseMode, int lowest, int highest, const DosCommandBuilder& builder,
                   char dataDrive) {
  Editor e(t, block, frame, caseMode, lowest, highest, builder, dataDrive);
  e.open(title);
  e.run();
}

}  // namespace screen
