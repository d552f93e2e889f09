// The command builder's "Current Directory" line is blanked over every cell a
// shown path can take before the new path is written, so that a shorter path
// never keeps the tail of a longer one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "admin/CommandBuilder.h"
#include "platform/Headless.h"
#include "screen/Colours.h"

namespace admin {
namespace {

namespace fs = std::filesystem;
namespace scan = platform::scan;

TEST(BuilderDirectoryLine, APathShorterThanTheOneBeforeLeavesNoTail) {
  platform::HeadlessMachine hm;
  screen::Toolkit ui{hm.machine()};
  ui.colours = screen::shellColours(true);
  // C:\AAAAAAAA\...\DDDDDDDD\EEE is 42 characters: shown as its last 39 with "...".
  const std::string deep = "AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEE";
  fs::create_directories(hm.hostPathOfDrive('C') + "/" + deep);
  ASSERT_TRUE(hm.dos().changeDirectory("C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEE"));

  // Columns 12 to 69 of row 7, inside the window's frame at 10 and 70.
  std::string longRow, shorterRow, shortestRow;
  uint8_t frameAfter = 0;
  auto row7 = [&frameAfter](std::string& into) {
    return [&into, &frameAfter](platform::HeadlessMachine& m) {
      into = m.textAt(7, 12, 58);
      frameAfter = m.charAt(7, 70);
    };
  };
  hm.after(100).call(row7(longRow));
  hm.after(100).key(scan::enter, 13).after(100).call(row7(shorterRow));  // ".." is the first entry
  hm.after(100).key(scan::esc, 27).after(100).key(scan::esc, 27).after(100).call(row7(shortestRow));
  hm.after(100).key(scan::f1, 0);
  EXPECT_FALSE(hm.run([&] { runCommandBuilder(ui); }));

  EXPECT_EQ(longRow, "Current Directory: ...AAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEE");
  const std::string shorter = "Current Directory: C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD";
  EXPECT_EQ(shorterRow, shorter + std::string(58 - shorter.size(), ' '));
  const std::string shortest = "Current Directory: C:\\AAAAAAAA\\BBBBBBBB";
  EXPECT_EQ(shortestRow, shortest + std::string(58 - shortest.size(), ' '));
  EXPECT_EQ(frameAfter, 179);  // the frame's line stays
}

}  // namespace
}  // namespace admin
