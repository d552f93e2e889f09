#pragma once
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "screen/Colours.h"
#include "screen/Toolkit.h"

namespace screen {

// A caller's block of text lines in fixed slots: line k begins at byte
// k * stride, holds at most maxLength characters and ends with a zero byte;
// bytes after a line's zero are of no meaning. A one-line field has only
// line 0 and no addressing by stride (so stride may equal maxLength).
class TextBlock {
 public:
  // An empty block (every line empty), as clearTextBlock leaves it.
  TextBlock(int lines, int stride, int maxLength);
  // A one-line field holding `text` (cut to maxLength).
  static TextBlock oneLine(int maxLength, std::string_view text = {});

  int lines() const { return lines_; }
  int lastLine() const { return lines_ - 1; }
  int stride() const { return stride_; }
  int maxLength() const { return maxLength_; }

  // Line k up to its zero, never longer than maxLength.
  std::string line(int k) const;
  int length(int k) const;
  // Replaces line k; a longer text is cut to maxLength.
  void setLine(int k, std::string_view text);
  // Every line empty.
  void clear();

  // The slot of line k: maxLength + 1 bytes that may be written.
  char* slot(int k);
  const char* slot(int k) const;
  // The raw buffer, for callers that keep the block in their own records.
  std::vector<char>& bytes() { return bytes_; }
  const std::vector<char>& bytes() const { return bytes_; }

 private:
  std::vector<char> bytes_;
  int lines_ = 1;
  int stride_ = 1;
  int maxLength_ = 0;
};

// How typed letters are stored: small letters as capitals, as typed, capitals
// as small letters, or as typed with F1 building DOS commands.
enum class CaseMode { upper, keep, lower, dosCommands };
inline constexpr CaseMode upperCaseMode = CaseMode::upper, keepCaseMode = CaseMode::keep,
                          lowerCaseMode = CaseMode::lower, dosCommandsMode = CaseMode::dosCommands;

// What the DOS command builder hands back for a chosen program: the drive
// ("C:"), the directory with leading and trailing backslash ("\UTIL\", or "\")
// and the file name ("EDIT.COM", or "NANO" without extension).
struct DosCommandChoice {
  std::string drive;
  std::string directory;
  std::string fileName;
};
// Runs the builder; nothing when no file was chosen.
using DosCommandBuilder = std::function<std::optional<DosCommandChoice>()>;

// Where the editor draws and what it admits.
struct EditorFrame {
  int left = 1, right = 80, top = 1, bottom = 3;  // the panel, 1-based
};

// Edits the block in place until Esc (a one-line field also ends on Enter).
// In dosCommandsMode, F1 runs `builder` and writes the commands that run the
// chosen program into lines 0 to 4; `dataDrive` is the drive the last of them
// returns to.
void editTextBlock(Toolkit& t, std::string_view title, TextBlock& block, EditorFrame frame,
                   CaseMode caseMode, int lowest, int highest, const DosCommandBuilder& builder = {},
                   char dataDrive = 'C');

// Draws `rows` lines of the block from line `first`, each from its character
// `offset`, `width` cells wide, in the rows below `top` from column left + 1
// (top and left are the window's frame row and column). The first form draws
// in the editText colours, the others in the colours given.
void drawTextBlock(Toolkit& t, const TextBlock& block, int rows, int first, int offset, int width,
                   int top, int left);
void drawTextBlock(Toolkit& t, const TextBlock& block, int rows, int first, int offset, int width,
                   int top, int left, ColourPair colours);
// The same for a page of plain lines (the installer's pager); rows past the
// last line are blanked.
void drawTextBlock(Toolkit& t, std::span<const std::string> lines, int rows, int first, int offset,
                   int width, int top, int left, ColourPair colours);

// The command lines for a chosen program: lines 0 to 3, and line 4 when the
// program's drive is not the data drive (otherwise line 4 is left as it was).
void writeDosCommands(TextBlock& block, const DosCommandChoice& choice, char dataDrive);

}  // namespace screen
