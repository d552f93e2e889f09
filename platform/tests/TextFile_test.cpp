/*
 * Checks the conversion between text with CR LF line ends and strings with plain LF, in both
 * directions. Reading is tried by lines with a size limit and by single characters, and both must
 * stop at Ctrl-Z. The writing test then feeds its bytes to a reader, so the two sides are held to
 * the same format.
 */
#include "platform/TextFile.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

using platform::TextReader;
using platform::TextWriter;

namespace {

// The size counts a terminating NUL, as with fgets, so a piece holds at most size - 1 characters:
// size 4 cuts "ABCDEFG" into "ABC", "DEF" and "G\n".
std::vector<std::string> lines(std::string_view bytes, size_t size) {
  TextReader r(bytes);
  std::vector<std::string> out;
  std::string line;
  while (r.getLine(line, size)) {
    out.push_back(line);
    if (out.size() > 1000) break;  // a reader that never ends fails here, not by hanging
  }
  return out;
}

using Lines = std::vector<std::string>;

TEST(TextReader, ReadsLinesAsFgetsInTextMode) {
  struct Case {
    const char* name;
    std::string bytes;
    size_t size;
    Lines want;
  } cases[] = {
      {"CR LF becomes LF", "AB\r\nCD\r\n", 80, {"AB\n", "CD\n"}},
      {"bare LF kept", "AB\nCD", 80, {"AB\n", "CD"}},
      {"lone CR stays", "A\rB\r\n", 80, {"A\rB\n"}},
      {"CR at the very end stays", "AB\r", 80, {"AB\r"}},
      {"Ctrl-Z ends the file", "AB\r\nC\x1a\r\nD\r\n", 80, {"AB\n", "C"}},
      {"Ctrl-Z first", "\x1a" "AB", 80, {}},
      {"over-long line in pieces", "ABCDEFG\r\nH\r\n", 4, {"ABC", "DEF", "G\n", "H\n"}},
      {"CR LF across a piece boundary", "AB\r\nC", 3, {"AB", "\n", "C"}},
      {"line that exactly fills", "ABC\r\n", 5, {"ABC\n"}},
      {"binary bytes and NUL", std::string("A\0\xff\r\n", 5), 80, {std::string("A\0\xff\n", 4)}},
      {"empty lines", "\r\n\r\n", 80, {"\n", "\n"}},
      {"empty file", "", 80, {}},
      {"size 2 reads one at a time", "AB\r\n", 2, {"A", "B", "\n"}},
      {"size 1 reads nothing", "AB", 1, {}},
      {"size 0 reads nothing", "AB", 0, {}},
  };
  for (const Case& k : cases) EXPECT_EQ(lines(k.bytes, k.size), k.want) << k.name;
}

TEST(TextReader, GetCharTranslatesAndStopsAtCtrlZ) {
  // The literal is split because D is a hex digit and would otherwise be read as part of the
  // escape.
  TextReader r(std::string_view("A\r\nB\rC\x1a" "D", 8));
  std::vector<int> got;
  for (int c; (c = r.getChar()) >= 0;) got.push_back(c);
  EXPECT_EQ(got, (std::vector<int>{'A', '\n', 'B', '\r', 'C'}));
  EXPECT_TRUE(r.atEnd());
  EXPECT_EQ(r.getChar(), -1);
  std::string line;
  // The end reached by getChar holds for getLine too; the D after Ctrl-Z stays unread.
  EXPECT_FALSE(r.getLine(line, 80));
  TextReader high("\xe9");
  EXPECT_EQ(high.getChar(), 0xe9);  // bytes above 127 are not negative
}

TEST(TextWriter, WritesLineEndsAsCrLf) {
  TextWriter w;
  w.putLine("MAIN");
  w.put("A\nB");
  w.putLine("");
  w.put(std::string_view("\0X", 2));
  // The length is given because of the NUL: 6 bytes for MAIN, 3 each for A and B, then 2.
  EXPECT_EQ(w.bytes(), std::string("MAIN\r\nA\r\nB\r\n\0X", 14));
  // What the writer writes, the reader reads back.
  TextReader r(w.bytes());
  std::string line;
  ASSERT_TRUE(r.getLine(line, 80));
  EXPECT_EQ(line, "MAIN\n");
  // A printout whole: every line end, and nothing else (a form feed stays).
  EXPECT_EQ(TextWriter::text("a\nb\n\f"), "a\r\nb\r\n\f");
  EXPECT_EQ(TextWriter::text("\n\n"), "\r\n\r\n");
}

}  // namespace
