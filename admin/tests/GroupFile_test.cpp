/*
 * Checks how an operator group goes between a 64-position mask in memory and a .GRP file on disk.
 * The byte tests call parseGroupFile and encodeGroupFile alone, with no disk. The GroupFiles tests
 * save and load through the session s and then look at the host directory itself. A load that
 * fails must return false and leave the caller's mask untouched, so several tests fill the mask
 * beforehand with a value that would show a change.
 */
#include "admin/GroupFile.h"

#include <random>

#include "AccessFixture.h"

namespace accesstest {
namespace {

using admin::encodeGroupFile;
using admin::isGroupName;
using admin::loadOperatorGroup;
using admin::parseGroupFile;
using admin::saveOperatorGroup;

// An empty text and no text are different results: a lone "\r\n" is a line of length 0, while an
// empty file or a leading Ctrl-Z gives nullopt.
TEST(GroupFileBytes, TheFirstLineUpTo64CharactersIsTheMask) {
  const std::string x64(64, 'X');
  struct {
    const char* name;
    std::string bytes;
    std::optional<std::string> want;
  } cases[] = {
      {"as written: 64 characters, no line end", maskWith({0, 3, 17}), maskWith({0, 3, 17})},
      {"a DOS line end is dropped", "XX X\r\n", "XX X"},
      {"a bare line feed is dropped", "XX X\n", "XX X"},
      {"a second line is not read", "X\nXXXX", "X"},
      {"more than 64 characters: the first 64", x64 + "XXXXXXXX", x64},
      {"65 characters then a line end: the first 64", x64 + "Y\r\n", x64},
      {"a zero byte ends the text", std::string("XX\0XX", 5), "XX"},
      {"Ctrl-Z ends the file", "XX\x1aXX", "XX"},
      {"a lone line end gives an empty text", "\r\n", ""},
      {"binary bytes are kept as characters", "\x01\xff X", "\x01\xff X"},
      {"an empty file holds no line", "", std::nullopt},
      {"a file that starts with Ctrl-Z holds no line", "\x1aXXX", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseGroupFile(c.bytes), c.want) << c.name;
}

TEST(GroupFileBytes, DamagedFilesNeverGiveMoreThan64Characters) {
  // The fixed seed gives the same 2000 inputs on every run, so a failure can be repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    // Lengths run from 0 to 299, which covers both sides of the 64-character limit.
    std::string bytes(random() % 300, '\0');
    for (char& b : bytes) b = static_cast<char>(random() % 256);
    auto text = parseGroupFile(bytes);
    if (text) {
      EXPECT_LE(text->size(), 64u);
    }
    EXPECT_EQ(encodeGroupFile(bytes).size(), 64u);
  }
}

TEST(GroupFileBytes, TheEncodedMaskStaysOneLineOfAtMost64Characters) {
  EXPECT_EQ(encodeGroupFile(maskWith({1, 63})), maskWith({1, 63}));
  EXPECT_EQ(encodeGroupFile(std::string(70, 'X')), std::string(64, 'X'));
  // Each control byte becomes one blank instead of being removed, so later operators keep their
  // positions: the X at index 3 and the one at index 6 stay there. The length 7 is given because
  // the text holds a zero byte.
  EXPECT_EQ(encodeGroupFile(std::string("X\r\nX\x1a\0X", 7)), "X  X  X" + std::string(57, ' '));
  EXPECT_EQ(encodeGroupFile(""), std::string(64, ' '));
  EXPECT_EQ(encodeGroupFile("X"), maskWith({0}));
}

TEST(GroupNames, OnlyPlainDosNamesNameAGroupFile) {
  struct {
    const char* name;
    bool ok;
  } cases[] = {
      {"SALES", true},    {"sales", true},      {"A", true},     {"12345678", true},
      {"SALES   ", true}, {"O'HARA", true},     {"A-B_C", true}, {"", false},
      {"   ", false},     {"123456789", false}, {"..", false},   {"..\\MENU", false},
      {"\\X", false},     {"A.B", false},       {"C:X", false},  {"A B", false},
      {"*", false},       {"A?", false},        {"X/Y", false},  {"A\"B", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isGroupName(c.name), c.ok) << '"' << c.name << '"';
}

class GroupFiles : public AccessTest {};

TEST_F(GroupFiles, SavingSalesWritesSalesGrpWithTheMaskAloneAndLoadingGivesItBack) {
  const std::string mask = maskWith({0, 3, 17, 63});
  ASSERT_TRUE(saveOperatorGroup(s, "sales", mask));
  EXPECT_EQ(readHost("SALES.GRP"), mask);  // 64 bytes, no line end
  // Starting from all X shows that the load also clears positions, not just sets them.
  std::string loaded(64, 'X');
  EXPECT_TRUE(loadOperatorGroup(s, "Sales", loaded));
  EXPECT_EQ(loaded, mask);
  // Saving again overwrites the file whole.
  ASSERT_TRUE(saveOperatorGroup(s, "SALES", maskWith({5})));
  EXPECT_EQ(readHost("SALES.GRP"), maskWith({5}));
}

TEST_F(GroupFiles, AShortMaskIsSavedAsSixtyFourPositions) {
  ASSERT_TRUE(saveOperatorGroup(s, "FEW", "X X"));
  EXPECT_EQ(readHost("FEW.GRP"), maskWith({0, 2}));
}

TEST_F(GroupFiles, AMissingOrEmptyFileLeavesTheMaskAsItWas) {
  std::string mask = maskWith({2});
  EXPECT_FALSE(loadOperatorGroup(s, "NONE", mask));
  EXPECT_EQ(mask, maskWith({2}));
  writeHost("EMPTY.GRP", "");
  EXPECT_FALSE(loadOperatorGroup(s, "EMPTY", mask));
  EXPECT_EQ(mask, maskWith({2}));
}

TEST_F(GroupFiles, AShortFileMeansTheOperatorsPastItsEndAreNotInTheGroup) {
  writeHost("OLD.GRP", "X X\r\n");
  // Only three characters are in the file, so an X left over from this full mask at position 3 or
  // later would show that the rest was not blanked.
  std::string mask(64, 'X');
  EXPECT_TRUE(loadOperatorGroup(s, "OLD", mask));
  EXPECT_EQ(mask, maskWith({0, 2}));
}

TEST_F(GroupFiles, AnOverlongBinaryFileGivesItsFirst64Bytes) {
  std::string bytes;
  // The bytes cycle through X, Y and Z, with no line end, zero byte or Ctrl-Z, so the 64-character
  // limit alone ends the text.
  for (int i = 0; i < 200000; ++i) bytes += static_cast<char>('X' + (i % 3));
  writeHost("BIG.GRP", bytes);
  std::string mask;
  EXPECT_TRUE(loadOperatorGroup(s, "BIG", mask));
  EXPECT_EQ(mask, bytes.substr(0, 64));
}

TEST_F(GroupFiles, ANameThatIsNoPlainFileNameReadsAndWritesNothing) {
  writeHost("SECRET.TXT", "XXXX");
  for (const char* name : {"..\\X", "\\X", "*", "A.B", "", "C:SALES"}) {
    std::string mask = maskWith({1});
    EXPECT_FALSE(saveOperatorGroup(s, name, mask)) << name;
    EXPECT_FALSE(loadOperatorGroup(s, name, mask)) << name;
    EXPECT_EQ(mask, maskWith({1})) << name;
  }
  EXPECT_EQ(dataFiles(), std::vector<std::string>{"SECRET.TXT"});
  EXPECT_FALSE(std::filesystem::exists(hm.hostPathOfDrive('C') + "/X.GRP"));
}

TEST_F(GroupFiles, AGroupThatCannotBeWrittenIsNotWrittenAndTheOldFileStays) {
  ASSERT_TRUE(saveOperatorGroup(s, "KEEP", maskWith({4})));
  // The save must fail on the directory, not on the name, so the group name stays the valid one
  // used before.
  s.settings.dataDirectory = "\\GONE\\";
  EXPECT_FALSE(saveOperatorGroup(s, "KEEP", maskWith({5})));
  s.settings.dataDirectory = "\\MENUDIR\\";
  EXPECT_EQ(readHost("KEEP.GRP"), maskWith({4}));
}

}  // namespace
}  // namespace accesstest
