// Faults in the builder's search that the list tests above let through.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "admin/CommandBuilder.h"
#include "platform/Headless.h"
#include "screen/Draw.h"

namespace admin {
namespace {

namespace fs = std::filesystem;

// Hidden entries (host names with a leading dot) are searched for too: a
// program or a folder the key operator keeps out of plain sight must still
// be pickable.
TEST(BuilderSearch, HiddenProgramsAndFoldersAreListedWithTheirH) {
  platform::HeadlessMachine hm;
  std::string c = hm.hostPathOfDrive('C');
  fs::create_directories(c + "/.tools");
  std::ofstream(c + "/.run.bat") << "@echo off\r\n";
  std::ofstream(c + "/.notes.txt") << "x";
  std::vector<BuilderEntry> list = readBuilderList(hm.dos());
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].line[0], 'D') << list[0].line;
  EXPECT_EQ(list[0].line.substr(list[0].line.size() - 7), "[ H D ]") << list[0].line;
  EXPECT_EQ(list[1].line[0], 'F') << list[1].line;
  EXPECT_EQ(list[1].line.substr(list[1].line.size() - 7), "[ H  A]") << list[1].line;
  EXPECT_NE(list[1].name.find(".BAT"), std::string::npos) << list[1].name;
}

class BuilderKeys : public ::testing::Test {
 public:
  BuilderKeys() { ui.colours = screen::shellColours(true); }
  BuilderKeys& press(uint8_t scanCode, uint8_t ch = 0) {
    hm.after(100).key(scanCode, ch);
    return *this;
  }
  BuilderKeys& snapshot(std::string& into) {
    hm.after(50).call([&into](platform::HeadlessMachine& m) { into = m.dump(); });
    return *this;
  }
  platform::HeadlessMachine hm;
  screen::Toolkit ui{hm.machine()};
};

// A and Z are drive letters too, for F3 and for the drive-error question.
TEST_F(BuilderKeys, TheFirstAndLastLettersNameDrives) {
  hm.addDrive('Z');
  hm.addDrive('D');
  ASSERT_TRUE(hm.dos().setCurrentDrive('D'));
  hm.removeDrive('D');
  std::string onA, onZ;
  press(30, 'a');  // answers the drive error
  snapshot(onA);
  press(platform::scan::f3, 0).press(44, 'z');
  snapshot(onZ);
  press(platform::scan::f1, 0);
  EXPECT_FALSE(runCommandBuilder(ui));
  EXPECT_NE(onA.find("Current Directory: A:\\"), std::string::npos);
  EXPECT_NE(onZ.find("Current Directory: Z:\\"), std::string::npos);
}

// An entry with a three-digit year reaches column 67; a row that has lost
// its entry when the builder enters a directory is blank up to there.
TEST_F(BuilderKeys, ARowWithoutAnEntryIsBlankAsFarAsTheLongestLineReaches) {
  std::string c = hm.hostPathOfDrive('C');
  fs::create_directories(c + "/SUB");
  std::ofstream(c + "/A.EXE") << "x";  // dated now: a year past 1999 has three digits
  std::string before, inside;
  hm.after(50).call([&before](platform::HeadlessMachine& m) { before = m.textAt(10, 16, 52); });
  press(28, 13);  // into SUB, the first entry
  hm.after(50).call([&inside](platform::HeadlessMachine& m) { inside = m.textAt(10, 12, 56); });
  press(platform::scan::f1, 0);
  EXPECT_FALSE(runCommandBuilder(ui));
  ASSERT_EQ(before.substr(0, 12), "A        EXE");
  ASSERT_EQ(before.back(), ']');
  EXPECT_EQ(inside, std::string(56, ' '));
}

}  // namespace
}  // namespace admin
