// Every letter, digit and Ctrl letter as the terminal sends it, decoded to the
// PC key with its US scan code. The scan codes are written out here from the
// keyboard's rows, not taken from the decoder's own table.
#include "platform/KeyDecoder.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

using Outcome = KeyDecoder::Outcome;

// The one key a complete input decodes to; a needMore is answered as the
// terminal reader does, by calling again with `final` set.
std::optional<KeyPress> onlyKey(const std::string& bytes, uint8_t flags = 0) {
  KeyDecoder d;
  auto r = d.decode(bytes, false, flags);
  if (r.outcome == Outcome::needMore) r = d.decode(bytes, true, flags);
  if (r.outcome != Outcome::key || r.consumed != bytes.size()) return std::nullopt;
  return r.key;
}

// US keyboard rows: the first letter's scan code and the letters that follow it.
struct Row {
  uint8_t first;
  const char* keys;
};
constexpr Row letterRows[] = {{16, "qwertyuiop"}, {30, "asdfghjkl"}, {44, "zxcvbnm"}};

uint8_t letterScan(char lower) {
  for (const Row& row : letterRows)
    for (int i = 0; row.keys[i]; ++i)
      if (row.keys[i] == lower) return static_cast<uint8_t>(row.first + i);
  ADD_FAILURE() << "no row holds " << lower;
  return 0;
}

TEST(KeyBytes, EveryLetterInBothCasesHasItsRowsScanCode) {
  int letters = 0;
  for (char c = 'a'; c <= 'z'; ++c) {
    const uint8_t scan = letterScan(c);
    const char upper = static_cast<char>(c - 'a' + 'A');
    EXPECT_EQ(onlyKey(std::string(1, c)), (KeyPress{scan, static_cast<uint8_t>(c)})) << c;
    EXPECT_EQ(onlyKey(std::string(1, upper)), (KeyPress{scan, static_cast<uint8_t>(upper)})) << upper;
    // NumLock changes nothing for a letter.
    EXPECT_EQ(onlyKey(std::string(1, c), shiftFlag::numLock), (KeyPress{scan, static_cast<uint8_t>(c)})) << c;
    ++letters;
  }
  EXPECT_EQ(letters, 26);
}

TEST(KeyBytes, EveryDigitOfTheTopRow) {
  const std::string digits = "1234567890";
  for (size_t i = 0; i < digits.size(); ++i)
    EXPECT_EQ(onlyKey(std::string(1, digits[i])), (KeyPress{static_cast<uint8_t>(2 + i), uint8_t(digits[i])}))
        << digits[i];
}

TEST(KeyBytes, EveryCtrlLetterByteGivesItsLettersScanCode) {
  for (char c = 'a'; c <= 'z'; ++c) {
    const uint8_t code = static_cast<uint8_t>(c - 'a' + 1);
    const std::string byte(1, static_cast<char>(code));
    KeyPress expected{letterScan(c), code};
    // These four bytes are also what the Backspace, Tab and Enter keys send;
    // a terminal cannot tell them apart, so they are those keys.
    if (c == 'h') expected = KeyPress{14, 8};
    if (c == 'i') expected = KeyPress{15, 9};
    if (c == 'j' || c == 'm') expected = KeyPress{28, 13};
    EXPECT_EQ(onlyKey(byte), expected) << "Ctrl+" << c;
  }
}

TEST(KeyBytes, EveryCtrlLetterReportedAsAModifiedKey) {
  // Terminals that report modified keys tell Ctrl+H, I, J and M from the
  // keys that share their bytes: all 26 come back as Ctrl letters.
  for (char c = 'a'; c <= 'z'; ++c) {
    const KeyPress expected{letterScan(c), static_cast<uint8_t>(c - 'a' + 1)};
    const std::string code = std::to_string(int(c));
    EXPECT_EQ(onlyKey("\x1b[" + code + ";5u"), expected) << "csi-u Ctrl+" << c;
    EXPECT_EQ(onlyKey("\x1b[27;5;" + code + "~"), expected) << "modifyOtherKeys Ctrl+" << c;
  }
}

TEST(KeyBytes, EscFollowedByALetterOrDigitIsItsAltKey) {
  for (char c = 'a'; c <= 'z'; ++c)
    EXPECT_EQ(onlyKey(std::string("\x1b") + c), (KeyPress{letterScan(c), 0})) << "Alt+" << c;
  // Alt with the digit row has scan codes of its own: 120 for 1 .. 129 for 0.
  const std::string digits = "1234567890";
  for (size_t i = 0; i < digits.size(); ++i)
    EXPECT_EQ(onlyKey(std::string("\x1b") + digits[i]), (KeyPress{static_cast<uint8_t>(120 + i), 0}))
        << "Alt+" << digits[i];
}

}  // namespace
}  // namespace platform
