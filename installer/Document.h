#pragma once
#include <string>
#include <string_view>
#include <vector>

// The manual as the pager holds it, and the text it prints. Pure: bytes in,
// lines and printer text out.

namespace installer {

// The table's room: 491 lines of at most 79 characters.
inline constexpr size_t documentCapacity = 491;
inline constexpr size_t documentLineLength = 79;

// Splits a DOS text file into document lines as it is read in text mode: CR LF
// is a line end, a Ctrl-Z ends the file, a line longer than 79 characters
// continues as the next document line (a line of exactly 79 is one line), and
// a line holds what comes before a zero byte in it. Only the first
// documentCapacity lines are kept. Bytes may be fed in pieces of any size.
class DocumentReader {
 public:
  void feed(std::string_view bytes);
  // The file has ended: a last line without line end counts.
  void finish();
  bool full() const { return lines_.size() >= documentCapacity; }
  const std::vector<std::string>& lines() const { return lines_; }
  std::vector<std::string> take() { return std::move(lines_); }

 private:
  void endLine();
  void addChar(char c);
  std::vector<std::string> lines_;
  std::string line_;
  bool open_ = false;         // a line has begun
  bool pendingCr_ = false;    // a CR whose meaning the next byte decides
  bool afterFullPiece_ = false;  // the last line ended at 79 characters, not at a line end
  bool ended_ = false;        // Ctrl-Z seen
  bool zeroSeen_ = false;     // the rest of this line is after a zero byte
  size_t pieceLength_ = 0;    // characters read into the current line, zeros included
};

std::vector<std::string> documentLines(std::string_view bytes);

// The printed document before text-mode translation: a line that begins with
// a form feed starts a page; the page that ends at the k-th form feed (k >= 2)
// is filled to the printed page's 58 lines and gets its footer "PAGE k"
// (screen/PrintedPage.h). Ends with a form feed.
// Each element is one write to the printer.
std::vector<std::string> printedDocument(const std::vector<std::string>& lines);

}  // namespace installer
