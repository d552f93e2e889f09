#pragma once
#include <string>
#include <string_view>

namespace platform {

// The mark that ends a DOS text file (Ctrl-Z): what follows it is not read.
inline constexpr char endOfFileMark = 0x1A;

// Reads the lines of a DOS text file from its bytes as the C library's fgets
// does in text mode: CR LF becomes LF, a Ctrl-Z (0x1A) ends the file, and one
// call returns at most size - 1 characters, stopping after a LF (which it keeps).
// An over-long line is so read in pieces, the rest as the next line.
class TextReader {
 public:
  explicit TextReader(std::string_view bytes) : bytes_(bytes) {}
  // Returns false at the end of the file (nothing read).
  bool getLine(std::string& out, size_t size);
  // fgetc in text mode: the next character, or -1 at the end.
  int getChar();
  bool atEnd() const;

 private:
  std::string_view bytes_;
  size_t pos_ = 0;
};

// Builds a DOS text file as fprintf in text mode does: every LF written goes
// out as CR LF.
class TextWriter {
 public:
  void put(std::string_view text);  // LF becomes CR LF
  void putLine(std::string_view line) { put(line); put("\n"); }
  // A file of one line.
  static std::string line(std::string_view text) {
    TextWriter file;
    file.putLine(text);
    return file.bytes();
  }
  // A file of the text (a printout, say), its line ends as written.
  static std::string text(std::string_view text) {
    TextWriter file;
    file.put(text);
    return file.bytes();
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

}  // namespace platform
