#include "platform/TextFile.h"

namespace platform {

bool TextReader::atEnd() const { return pos_ >= bytes_.size() || bytes_[pos_] == endOfFileMark; }

int TextReader::getChar() {
  if (atEnd()) return -1;
  char c = bytes_[pos_++];
  if (c == '\r' && pos_ < bytes_.size() && bytes_[pos_] == '\n') {
    ++pos_;
    return '\n';
  }
  return static_cast<unsigned char>(c);
}

bool TextReader::getLine(std::string& out, size_t size) {
  out.clear();
  // A buffer of one byte holds only the terminating zero; reading nothing
  // there would make a caller's read loop spin forever.
  if (size <= 1 || atEnd()) return false;
  while (out.size() + 1 < size) {
    int c = getChar();
    if (c < 0) break;
    out += static_cast<char>(c);
    if (c == '\n') break;
  }
  return true;
}

void TextWriter::put(std::string_view text) {
  bytes_.reserve(bytes_.size() + text.size() + 8);
  for (char c : text) {
    if (c == '\n') bytes_ += '\r';
    bytes_ += c;
  }
}

}  // namespace platform
