// Faults in the key decoder that the key tables let through: foreign
// parameter values in mouse reports and modifier fields.
#include <gtest/gtest.h>

#include <string>

#include "platform/KeyDecoder.h"
#include "platform/ScanCodes.h"

namespace {

using platform::KeyDecoder;
using platform::MouseReport;

// Column or row 0 (sent by some terminals for the first cell, or damaged)
// is never a cell outside the screen.
TEST(KeyDecoderStrength, MouseCellsAreNeverBelowOne) {
  struct {
    const char* bytes;
    int column, row;
  } cases[] = {
      {"\x1b[<0;0;5M", 1, 5}, {"\x1b[<0;7;0M", 7, 1}, {"\x1b[<0;0;0m", 1, 1}, {"\x1b[<35;0;9M", 1, 9},
  };
  KeyDecoder d;
  for (const auto& c : cases) {
    KeyDecoder::Result r = d.decode(c.bytes, true, 0);
    ASSERT_EQ(r.outcome, KeyDecoder::Outcome::mouse) << c.bytes + 1;
    EXPECT_EQ(r.mouse.column, c.column) << c.bytes + 1;
    EXPECT_EQ(r.mouse.row, c.row) << c.bytes + 1;
  }
}

// A modifier field out of range (over 256) is no modifier at all: the key
// is the plain one, not some combination read from stray high bits.
TEST(KeyDecoderStrength, AnOutOfRangeModifierFieldMeansNoModifier) {
  struct {
    std::string bytes;
    uint8_t scan, ch;
  } cases[] = {
      {"\x1b[1;999P", platform::scan::f1, 0},
      {"\x1b[1;261A", platform::scan::up, 0},
      {"\x1b[1;257P", platform::scan::f1, 0},
  };
  KeyDecoder d;
  for (const auto& c : cases) {
    KeyDecoder::Result r = d.decode(c.bytes, true, 0);
    ASSERT_EQ(r.outcome, KeyDecoder::Outcome::key) << c.bytes.substr(1);
    EXPECT_EQ(r.key.scan, c.scan) << c.bytes.substr(1);
    EXPECT_EQ(r.key.ch, c.ch) << c.bytes.substr(1);
  }
}

}  // namespace
