/*
 * Turns the bytes of a text file into lines of limited length, and such lines into printer output.
 * feed sorts the bytes, addChar grows the current line and endLine stores it; what must outlast a
 * byte is kept in members, so a piece may stop anywhere, even between CR and LF. finish has to
 * follow the last feed, or a final line without a line end is lost.
 */
#include "installer/Document.h"

#include "platform/TextFile.h"
#include "screen/PrintedPage.h"

namespace installer {

namespace {
constexpr char formFeed = screen::formFeed, ctrlZ = platform::endOfFileMark;
}  // namespace

void DocumentReader::endLine() {
  if (!full()) lines_.push_back(line_);
  line_.clear();
  open_ = false;
  zeroSeen_ = false;
  pieceLength_ = 0;
}

void DocumentReader::addChar(char c) {
  afterFullPiece_ = false;
  open_ = true;
  if (c == '\0') zeroSeen_ = true;
  if (!zeroSeen_) line_.push_back(c);
  if (++pieceLength_ == documentLineLength) {
    // A full piece is stored at once, so 80 characters give lines of 79 and 1.
    endLine();
    afterFullPiece_ = true;
  }
}

void DocumentReader::feed(std::string_view bytes) {
  for (char c : bytes) {
    if (ended_ || full()) return;
    if (pendingCr_) {
      pendingCr_ = false;
      if (c != '\n') {
        addChar('\r');  // a lone CR is an ordinary character
        if (full()) return;
      }
    }
    if (c == ctrlZ) {
      ended_ = true;
      return;
    }
    if (c == '\r') {
      pendingCr_ = true;
    } else if (c == '\n') {
      // The line end after a line of exactly 79 characters makes no empty line.
      if (afterFullPiece_ && !open_)
        afterFullPiece_ = false;
      else
        endLine();
    } else {
      addChar(c);
    }
  }
}

void DocumentReader::finish() {
  if (pendingCr_ && !ended_ && !full()) addChar('\r');
  pendingCr_ = false;
  if (open_) endLine();
}

std::vector<std::string> documentLines(std::string_view bytes) {
  DocumentReader reader;
  reader.feed(bytes);
  reader.finish();
  return reader.take();
}

std::vector<std::string> printedDocument(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  int page = 0, onPage = 0;
  for (const std::string& line : lines) {
    if (!line.empty() && line[0] == formFeed) {
      ++page;
      // The first form feed only opens page 1, and lines before it get no footer. At the second,
      // onPage counts the lines since the first, its own included.
      if (page > 1) out.push_back(screen::pageEnd(onPage, page));
      onPage = 0;
    }
    out.push_back(line + "\n");
    ++onPage;
  }
  out.push_back(std::string(1, formFeed));
  return out;
}

}  // namespace installer
