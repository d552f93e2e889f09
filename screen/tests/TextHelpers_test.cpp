/*
 * Checks the text helpers of the screen code: searching, cutting, trimming, clearing and
 * formatting. The searches and cuts run over tables of cases in which -1 or std::nullopt means no
 * result, and several cases sit right on a boundary, such as a start index equal to the length.
 * Each test builds its own data, so they can run in any order.
 */
#include "screen/TextHelpers.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>

namespace screen {
namespace {

// An empty pattern is found at 0 in "abc" but not in an empty text. The search ends at a zero
// byte: "/X\0/M" holds "/M" at index 3 and still gives -1.
TEST(StringHelpers, Searches) {
  struct Case {
    std::string_view text, pattern;
    int at;
  };
  const Case cases[] = {
      {"/T/M", "/m", 2},   {"/G", "/GM", -1},
      {"/a10/t", "/T", 4}, {"abc", "", 0},
      {"", "", -1},        {"", "a", -1},
      {"xAbAB", "ab", 1},  {"/GM", "/M", -1},
      {"AB", "ABC", -1},   {std::string_view("/X\0/M", 5), "/M", -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(findTextNoCase(c.text, c.pattern), c.at) << c.text << " " << c.pattern;

  EXPECT_EQ(findChar("abc@def@", '@'), 3);
  EXPECT_EQ(findChar("abc", 'x'), -1);
  EXPECT_EQ(findChar(std::string_view("abc\0", 4), '\0'),
            -1);  // the terminating zero is never found
}

// A start below zero or at the end gives no value, while a length of zero or less gives an empty
// string. The last character of "/A15" has index 3, so start 3 works and start 4 does not.
TEST(StringHelpers, SubstringOf) {
  struct Case {
    std::string_view text;
    int start, length;
    std::optional<std::string> result;
  };
  const Case cases[] = {
      {"/A15", 2, 2, "15"},
      {"/A15", 4, 2, std::nullopt},
      {"/A1", 2, 2, "1"},
      {"/A15", 3, 0, ""},
      {"X", 0, 1, "X"},
      {"", 0, 1, std::nullopt},
      {"abc", -1, 2, std::nullopt},
      {"abc", 1, -5, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(substringOf(c.text, c.start, c.length), c.result) << c.text;
  // 390 characters follow index 10 and 300 are asked for, so only the helper's own limit can give
  // 255.
  EXPECT_EQ(substringOf(std::string(400, 'q'), 10, 300)->size(), 255u);  // the result buffer's size
}

TEST(StringHelpers, NamesBeforeTheAtSign) {
  EXPECT_EQ(nameBeforeAt("BOB@ACCOUNTS"), "BOB");
  EXPECT_EQ(nameBeforeAt("NO SIGN"), "NO SIGN");
  EXPECT_EQ(nameBeforeAt("@HIDDEN"), "");
  EXPECT_EQ(nameBeforeAt(std::string(80, 'N')), std::string(49, 'N'));
}

TEST(StringHelpers, TrimmingAndNewlines) {
  std::string s = "ABC   ";
  // The result is the length before trimming, not the number of spaces removed.
  EXPECT_EQ(trimTrailingSpaces(s), 6);
  EXPECT_EQ(s, "ABC");
  s = "    ";
  EXPECT_EQ(trimTrailingSpaces(s), 4);
  EXPECT_EQ(s, "");
  s = " A B\t ";
  trimTrailingSpaces(s);
  EXPECT_EQ(s, " A B\t");

  for (auto [in, out] : {std::pair{"", ""},
                         {"\n", ""},
                         {"LINE\n", "LINE"},
                         {"LINE\n\n", "LINE\n"},
                         {"NO END", "NO END"}}) {
    std::string line = in;
    stripNewline(line);
    EXPECT_EQ(line, out);
  }
}

TEST(StringHelpers, ClearTextBlockStaysInsideTheBlock) {
  std::array<char, 32> block;
  block.fill('x');
  // The span covers 30 of the 32 bytes, so the last two reveal a write past its end.
  clearTextBlock(std::span(block).first(30), 10, 2);
  EXPECT_EQ(std::string(block.data(), 20), std::string(20, '\0'));
  EXPECT_EQ(block[20], 'x');
  clearTextBlock(std::span(block).first(30), 10, 1000);  // more lines than the block holds
  EXPECT_EQ(block[29], '\0');
  EXPECT_EQ(block[30], 'x');
  clearTextBlock(std::span(block), SIZE_MAX, 3);  // a product that would overflow
  EXPECT_EQ(block[31], '\0');
}

// A match must lie wholly inside the text: the bytes after a view's end
// (here the rest of the buffer it was cut from) never complete it.
TEST(FindTextNoCase, NeverMatchesPastTheEndOfTheText) {
  // "ABCD" fills indexes 2 to 5, so a view needs six characters to contain it.
  const std::string buffer = "xxABCDEF";
  struct {
    size_t length;
    const char* pattern;
    int want;
  } cases[] = {
      {4, "abcd", -1}, {5, "abcd", -1}, {6, "abcd", 2},
      {2, "xxA", -1},  {3, "xxA", 0},   {7, "EF", -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(findTextNoCase(std::string_view(buffer).substr(0, c.length), c.pattern), c.want)
        << c.length << " " << c.pattern;
}

// The formatted text is never cut to a buffer: a long name stays whole.
TEST(Formatted, GivesTheWholeTextOfTheFormat) {
  EXPECT_EQ(formatted("MESS%02d.%03d", 5, 7), "MESS05.007");
  EXPECT_EQ(formatted("%02d)%-11.11s", 3, "ANN"), "03)ANN        ");
  EXPECT_EQ(formatted("%s", ""), "");
  const std::string longName(300, 'N');
  EXPECT_EQ(formatted("You selected %s is this correct (Y/N)", longName.c_str()),
            "You selected " + longName + " is this correct (Y/N)");
}

}  // namespace
}  // namespace screen
