/*
 * Checks the DOS text helpers at the edges of their rules: case mapping that touches ASCII letters
 * only, the 8.3 name form, plain names with a length limit, and the trimming of blanks. The cases
 * hold no shared state except the process locale, which the first one changes and sets back.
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
  // '{' directly follows 'z' and '@' directly precedes 'A', so a range check that is off by one
  // fails here.
  EXPECT_EQ(asciiUpper('{'), '{');
  EXPECT_EQ(asciiLower('A'), 'a');
  EXPECT_EQ(asciiLower('@'), '@');
  std::setlocale(LC_ALL, "C");
}

// A key's or the page's byte: the letters of ASCII change, every other byte
// (the code page's own letters above 127 among them) stays, as for a char.
TEST(DosText, CapitalsOfABytesAreThoseOfItsCharacter) {
  // The counter is an int because a uint8_t would wrap from 255 to 0 and never end the loop.
  for (int b = 0; b < 256; ++b) {
    const uint8_t byte = static_cast<uint8_t>(b);
    SCOPED_TRACE(b);
    EXPECT_EQ(asciiUpper(byte), static_cast<uint8_t>(asciiUpper(static_cast<char>(byte))));
    EXPECT_EQ(asciiLower(byte), static_cast<uint8_t>(asciiLower(static_cast<char>(byte))));
    const bool letter = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
    if (!letter) {
      EXPECT_EQ(asciiUpper(byte), byte);
      EXPECT_EQ(asciiLower(byte), byte);
    }
  }
  // These also require the byte overload to be usable in constant expressions.
  static_assert(asciiUpper(uint8_t{'q'}) == uint8_t{'Q'});
  static_assert(asciiUpper(uint8_t{0x84}) == uint8_t{0x84});  // CP437's a with diaeresis
}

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
  // Nine characters exceed the default limit, while the ten below pass because the limit is given
  // as 10.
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
