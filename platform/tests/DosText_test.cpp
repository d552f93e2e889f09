/*
 * Checks the text rules that DOS names and command lines rest on: ASCII-only case changes, the 8.3
 * form, plain names and blank trimming. Most cases sit just inside or just outside a limit, so a
 * shifted bound shows up at once.
 */
#include "platform/DosText.h"

#include <clocale>

#include <gtest/gtest.h>

namespace platform::dostext {
namespace {

TEST(DosText, CapitalsAreAsciiWhateverTheLocale) {
  // A locale whose toupper maps bytes above 127 would change DOS names.
  std::setlocale(LC_ALL, "C.UTF-8");
  EXPECT_EQ(upperCased("menu.dat \xe9\xff"), "MENU.DAT \xe9\xff");
  EXPECT_EQ(asciiUpper('z'), 'Z');
  // '{' follows 'z' and '@' precedes 'A' in ASCII, so these catch a range that is one too wide.
  EXPECT_EQ(asciiUpper('{'), '{');
  EXPECT_EQ(asciiLower('A'), 'a');
  EXPECT_EQ(asciiLower('@'), '@');
  // The locale belongs to the whole process, so it is set to "C" again for the tests that follow.
  std::setlocale(LC_ALL, "C");
}

// A dot needs at least one character on each side, and lower case is accepted.
TEST(DosText, TheEightThreeRule) {
  struct {
    const char* name;
    bool valid;
  } cases[] = {
      {"MENU.DAT", true},  {"menu.dat", true},   {"ABCDEFGH.ABC", true}, {"A", true},
      {"ABCDEFGHI", false}, {"A.ABCD", false},   {"A.", false},          {".A", false},
      {".", false},         {"..", false},       {"", false},            {"A.B.C", false},
      {"A B", false},       {"A\\B", false},     {"A*", false},          {"\xe9T\xe9", false},
      {"$%'-@~.{}!", true}, {"A+B", false},      {"A=B", false},         {"A;B", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isValid83(c.name), c.valid) << c.name;
}

TEST(DosText, PlainNamesHaveNoDotAndNoPath) {
  EXPECT_TRUE(isPlainName("ACCOUNTS"));
  EXPECT_TRUE(isPlainName("accounts"));
  // Nine characters, one over the default limit; the last case passes ten by giving its own limit.
  EXPECT_FALSE(isPlainName("ACCOUNTS1"));
  EXPECT_FALSE(isPlainName(""));
  EXPECT_FALSE(isPlainName("..\\X"));
  EXPECT_FALSE(isPlainName("A.GRP"));
  EXPECT_TRUE(isPlainName("ABCDEFGHIJ", 10));
}

TEST(DosText, BlanksAreSpacesAndTabs) {
  EXPECT_EQ(trimBlanks(" \t ECHO hi \t"), "ECHO hi");
  EXPECT_EQ(trimBlanks(" \t "), "");
  EXPECT_EQ(trimTrailingBlanks("  a  "), "  a");
  // A carriage return is no blank, so trimming stops at it and the space behind it stays.
  EXPECT_EQ(trimBlanks("\r a"), "\r a");
}

}  // namespace
}  // namespace platform::dostext
