/*
 * Checks the code page 437 tables in both directions, their UTF-8 output, and the keys assigned to
 * characters. Fixed pairs pin chosen entries, and loops over byte ranges then catch gaps that the
 * samples would miss. The two directions are not exact inverses, so the round trip leaves out some
 * bytes and the aliases have a test of their own.
 */
#include "platform/Cp437.h"

#include <gtest/gtest.h>

#include "platform/ScanCodes.h"

namespace platform {
namespace {

TEST(Cp437, GlyphsOfTheChart) {
  struct Case {
    uint8_t byte;
    char32_t glyph;
  };
  const Case cases[] = {
      {0x00, U' '},      {0x01, U'\u263A'}, {0x07, U'\u2022'}, {0x10, U'\u25BA'}, {0x1E, U'\u25B2'},
      {0x41, U'A'},      {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0x9E, U'\u20A7'}, {0xB0, U'\u2591'},
      {0xB3, U'\u2502'}, {0xBA, U'\u2551'}, {0xBB, U'\u2557'}, {0xBC, U'\u255D'}, {0xBF, U'\u2510'},
      {0xC0, U'\u2514'}, {0xC4, U'\u2500'}, {0xC8, U'\u255A'}, {0xC9, U'\u2554'}, {0xCD, U'\u2550'},
      {0xD9, U'\u2518'}, {0xDA, U'\u250C'}, {0xDB, U'\u2588'}, {0xDC, U'\u2584'}, {0xDF, U'\u2580'},
      {0xE1, U'\u00DF'}, {0xE6, U'\u00B5'}, {0xEA, U'\u03A9'}, {0xF9, U'\u2219'}, {0xFA, U'\u00B7'},
      {0xFE, U'\u25A0'}, {0xFF, U' '},
  };
  // The byte is printed as an int, since a uint8_t would appear as a character in the failure
  // message.
  for (const Case& c : cases) EXPECT_EQ(cp437ToUnicode(c.byte), c.glyph) << int(c.byte);
}

TEST(Cp437, EveryByteComesBackFromItsGlyph) {
  // 0x00 and 0xFF are left out: both show as a space, which comes back as 0x20.
  for (int b = 1; b <= 0xFE; ++b) {
    if (b >= 0x20 && b < 0x7F) continue;  // ASCII is its own glyph
    EXPECT_EQ(unicodeToCp437(cp437ToUnicode(static_cast<uint8_t>(b))), b) << b;
  }
  // Code points below 0x80 keep their value, control codes included. So 0x7F is reached from
  // U+007F here and from its glyph U+2302 in the loop above.
  for (int b = 0; b < 0x80; ++b) EXPECT_EQ(unicodeToCp437(static_cast<char32_t>(b)), b);
}

TEST(Cp437, AliasesAndCharactersWithoutAByte) {
  // These three are not the glyphs the bytes show: 0xFF gives a plain space, 0xE1 gives U+00DF and
  // 0xEA gives U+03A9.
  EXPECT_EQ(unicodeToCp437(U'\u00A0'), 0xFF);
  EXPECT_EQ(unicodeToCp437(U'\u03B2'), 0xE1);
  EXPECT_EQ(unicodeToCp437(U'\u2126'), 0xEA);
  EXPECT_EQ(unicodeToCp437(U'\u20AC'), std::nullopt);  // euro sign
  EXPECT_EQ(unicodeToCp437(U'\U0001F600'), std::nullopt);
  // One past the last Unicode code point, 0x10FFFF.
  EXPECT_EQ(unicodeToCp437(0x110000), std::nullopt);
}

TEST(Cp437, Utf8OfBoxLinesAndBadCodePoints) {
  EXPECT_EQ(cp437ToUtf8("\xDA\xC4\xBF"), "\u250C\u2500\u2510");
  // The explicit length keeps the zero byte inside the string; it comes out as a space.
  EXPECT_EQ(cp437ToUtf8(std::string("a\0b", 3)), "a b");
  std::string out;
  appendUtf8(out, 0xD800);  // a surrogate is no character
  appendUtf8(out, U'\U0001F600');
  EXPECT_EQ(out, "\uFFFD\U0001F600");
}

TEST(ScanCodes, CharactersOfTheUsKeyboard) {
  struct Case {
    uint8_t ch;
    KeyPress key;
  };
  // Each key is a scan code and a character. Shifted pairs share the code ('a' and 'A' are both
  // 30), and control characters take their letter's key, so 4 is on D (32). 0xE1 has no key on
  // this keyboard and gets scan code 0.
  const Case cases[] = {
      {'a', {30, 'a'}},   {'A', {30, 'A'}}, {'z', {44, 'z'}}, {'1', {2, '1'}},  {'!', {2, '!'}},
      {'0', {11, '0'}},   {'8', {9, '8'}},  {'-', {12, '-'}}, {'_', {12, '_'}}, {'=', {13, '='}},
      {'[', {26, '['}},   {'}', {27, '}'}}, {';', {39, ';'}}, {'"', {40, '"'}}, {'`', {41, '`'}},
      {'\\', {43, '\\'}}, {'|', {43, '|'}}, {',', {51, ','}}, {'>', {52, '>'}}, {'?', {53, '?'}},
      {' ', {57, ' '}},   {'@', {3, '@'}},  {13, {28, 13}},   {27, {1, 27}},    {8, {14, 8}},
      {9, {15, 9}},       {4, {32, 4}},     {1, {30, 1}},     {10, {36, 10}},   {0, {3, 0}},
      {28, {43, 28}},     {30, {7, 30}},    {31, {12, 31}},   {127, {14, 127}}, {0xE1, {0, 0xE1}},
  };
  for (const Case& c : cases) EXPECT_EQ(pcKeyOfCharacter(c.ch), c.key) << int(c.ch);
  for (int ch = 0; ch < 256; ++ch) EXPECT_TRUE(pcKeyOfCharacter(static_cast<uint8_t>(ch))) << ch;
}

}  // namespace
}  // namespace platform
