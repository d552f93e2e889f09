/*
 * Pins the colour tables of the shell and the installer, each in its colour and its monochrome
 * set. The default-constructed shell table must equal the colour set byte for byte, while the
 * other sets are checked entry by entry against literal values. A deliberate change to a colour
 * therefore has to be made here as well.
 */
#include "screen/Colours.h"

#include <gtest/gtest.h>

#include <cstring>

namespace screen {
namespace {

// Being in the unnamed namespace, this operator is not found from inside gtest's own templates, so
// pairs are compared at the call site with EXPECT_TRUE.
bool operator==(ColourPair a, ColourPair b) {
  return a.fg == b.fg && a.bg == b.bg;
}

TEST(Colours, ColourValuesAreTheTablesInitialContents) {
  const ColourScheme fresh{};
  const ColourScheme colour = shellColours(true);
  // Every word, in the table's order: two singles, then 23 pairs.
  static_assert(sizeof(ColourScheme) == 48 * sizeof(int16_t));
  // Comparing raw bytes is sound because the size check above leaves no room for padding: 2 single
  // words plus 23 pairs make 2 + 46 = 48.
  EXPECT_EQ(std::memcmp(&fresh, &colour, sizeof fresh), 0);
}

TEST(Colours, MonochromeValuesAndTheBorderThatKeepsItsValue) {
  const ColourScheme mono = shellColours(false);
  EXPECT_EQ(mono.border, 0);
  EXPECT_EQ(mono.screenBackground, 0);
  struct Case {
    const char* name;
    ColourPair actual, expected;
  };
  const Case cases[] = {
      {"menuHeading", mono.menuHeading, {15, 0}},
      {"messageBox", mono.messageBox, {0, 7}},
      {"screenFrame", mono.screenFrame, {7, 0}},
      {"columnHeading", mono.columnHeading, {0, 7}},
      {"alert", mono.alert, {0, 15}},
      {"keyboardStatus", mono.keyboardStatus, {15, 0}},
      {"highlightBar", mono.highlightBar, {0, 7}},
      {"shadow", mono.shadow, {7, 0}},
      {"clockBox", mono.clockBox, {0, 7}},
      {"selectionArrow", mono.selectionArrow, {0, 15}},
      {"operatorGrid", mono.operatorGrid, {15, 0}},
      {"windowFrame", mono.windowFrame, {0, 7}},
  };
  for (const Case& c : cases) EXPECT_TRUE(c.actual == c.expected) << c.name;
}

TEST(Colours, InstallerTableInBothSets) {
  const InstallerColours colour = installerColours(true), mono = installerColours(false);
  EXPECT_EQ(colour.menuFrame, 13);
  EXPECT_EQ(colour.promptBackground, 4);
  EXPECT_TRUE(colour.title == (ColourPair{15, 1}));
  EXPECT_EQ(colour.featureBox3, 2);
  EXPECT_EQ(mono.background, 0);
  EXPECT_EQ(mono.menuText, 15);
  EXPECT_EQ(mono.promptBackground, 0);
  EXPECT_EQ(mono.menuFrame, 7);
  EXPECT_TRUE(mono.title == (ColourPair{0, 7}));
  EXPECT_EQ(mono.featureText, 0);
  EXPECT_EQ(mono.featureBox1, 7);
  EXPECT_EQ(mono.featureBox2, 7);
  EXPECT_EQ(mono.featureBox3, 7);
  // A default-constructed installer table starts out with the colour values; two entries are
  // sampled here, not the whole table.
  const InstallerColours fresh{};
  EXPECT_EQ(fresh.unused5, colour.unused5);
  EXPECT_EQ(fresh.featureBox2, colour.featureBox2);
}

}  // namespace
}  // namespace screen
