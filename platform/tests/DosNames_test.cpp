/*
 * Checks how host names and typed paths become DOS names, and how wildcard patterns match them.
 * Alias stems accept any host name by dropping or replacing characters, while creation names are
 * refused when they do not fit. Matching is tested through the padded 11-character form, with the
 * quick matcher held to the same answers.
 */
#include "platform/DosNames.h"

#include <gtest/gtest.h>

namespace platform::dosnames {
namespace {

// The last dot starts the extension, so "x.tar.gz" gives XTAR and GZ. Spaces and other dots
// vanish, and a stem left with nothing becomes "_".
TEST(DosNames, AliasStemsKeepDosCharactersInTheirFields) {
  struct {
    const char* host;
    const char* base;
    const char* ext;
  } cases[] = {
      {"Long file name.text", "LONGFILE", "TEX"},
      {".bashrc", "BASHRC", ""},
      {"caf\xc3\xa9.txt", "CAF_", "TXT"},  // one underscore per UTF-8 character
      {"a+b=c", "A_B_C", ""},
      {"...", "_", ""},
      {"x.tar.gz", "XTAR", "GZ"},
  };
  for (const auto& c : cases) {
    AliasStem stem = aliasStem(c.host);
    EXPECT_EQ(stem.base, c.base) << c.host;
    EXPECT_EQ(stem.ext, c.ext) << c.host;
  }
}

TEST(DosNames, CreationNamesAreCapitalEightThreeNames) {
  EXPECT_EQ(creationName("menu.dat"), "MENU.DAT");
  EXPECT_EQ(creationName("NAME."), "NAME");
  EXPECT_EQ(creationName(".."), std::nullopt);
  // Eleven characters before the dot: refused, not shortened as an alias stem would be.
  EXPECT_EQ(creationName("toolongname.txt"), std::nullopt);
  EXPECT_EQ(creationName("a b"), std::nullopt);
}

TEST(DosNames, PathComponentsNeverClimbPastTheRoot) {
  // The first ".." removes A, the second finds nothing left to remove, and "." adds nothing,
  // leaving B and C.
  EXPECT_EQ(normalizeComponents({"A"}, "..\\..\\B\\.\\C"), (std::vector<std::string>{"B", "C"}));
  EXPECT_EQ(splitDosDirectory("\\X/Y\\"), (std::vector<std::string>{"X", "Y"}));
}

TEST(DosNames, TheQuickMatchAgreesWithTheFcbForm) {
  // The star fills the rest of its field with '?': AB and six marks make eight, then "C?" and a
  // space make three.
  EXPECT_EQ(fcbForm("ab*.c?"), "AB??????C? ");
  EXPECT_EQ(fcbForm(".."), "..         ");
  for (const char* pattern : {"*.*", "M*.BAT", "????.DAT", "MENU", "*.", "A?C.*"}) {
    const std::string want = fcbForm(pattern);
    for (const char* name : {"MENU.BAT", "menu.dat", "ABC", "ABC.D", "MTMP.BAT", "X.Y", "MENUDIR"})
      EXPECT_EQ(plainNameMatches(want, name), fcbMatches(want, fcbForm(name)))
          << pattern << " " << name;
  }
}

TEST(DosNames, PatternsSplitIntoFolderAndName) {
  struct {
    const char* pattern;
    const char* dir;
    // The folder part keeps its separator or colon, so both parts joined give the pattern again.
    const char* name;
  } cases[] = {{"C:\\X\\*.BAT", "C:\\X\\", "*.BAT"},
               {"C:*.BAT", "C:", "*.BAT"},
               {"*.*", "", "*.*"},
               {"A/B", "A/", "B"}};
  for (const auto& c : cases) {
    std::string_view dir, name;
    splitPattern(c.pattern, dir, name);
    EXPECT_EQ(dir, c.dir) << c.pattern;
    EXPECT_EQ(name, c.name) << c.pattern;
  }
}

}  // namespace
}  // namespace platform::dosnames
