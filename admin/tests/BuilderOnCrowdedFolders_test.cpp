// The command builder on the screen over crowded and foreign folders, and the
// command lines editor's F1 with the real builder behind it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "admin/CommandBuilder.h"
#include "platform/Headless.h"
#include "screen/Draw.h"
#include "screen/TextEditor.h"

namespace admin {
namespace {

namespace fs = std::filesystem;
namespace scan = platform::scan;

class BuilderOnFolders : public ::testing::Test {
 public:
  BuilderOnFolders() { ui.colours = screen::shellColours(true); }
  std::string host(const std::string& path) { return hm.hostPathOfDrive('C') + "/" + path; }
  void file(const std::string& path, const std::string& bytes = "x") {
    fs::create_directories(fs::path(host(path)).parent_path());
    std::ofstream(host(path), std::ios::binary) << bytes;
  }
  BuilderOnFolders& press(uint8_t scanCode, uint8_t ch = 0) {
    hm.after(100).key(scanCode, ch);
    return *this;
  }
  platform::HeadlessMachine hm;
  screen::Toolkit ui{hm.machine()};
};

// Thousands of data files, a program under a name that is no 8.3 name and
// entries that cannot be read: the list shows the programs, and the chosen
// name is one that opens the program.
TEST_F(BuilderOnFolders, ALongNamedProgramAmongThousandsIsChosenByANameThatOpensIt) {
  for (int i = 0; i < 3000; ++i) file("TOOLS/data" + std::to_string(i) + ".dat", "");
  file("TOOLS/a very long program name.exe", "the long one");
  fs::create_symlink(host("TOOLS/missing-target"), host("TOOLS/dangling.exe"));
  fs::create_symlink(host("TOOLS/LOOP.EXE"), host("TOOLS/LOOP.EXE"));
  std::vector<std::string> rows;
  press(28, 13);  // into TOOLS, the only entry of the root
  hm.after(50).call([&rows](platform::HeadlessMachine& m) {
    for (int r = 9; r <= 18; ++r) rows.push_back(m.textAt(r, 16, 52));
  });
  press(scan::down).press(28, 13).press(21, 'y');  // the first entry after ".."
  std::optional<screen::DosCommandChoice> r = runCommandBuilder(ui);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->drive, "C:");
  EXPECT_EQ(r->directory, "\\TOOLS\\");
  EXPECT_LE(r->fileName.size(), 12u) << r->fileName;
  EXPECT_EQ(hm.dos().readFile(r->drive + r->directory + r->fileName), "the long one") << r->fileName;
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[0].substr(0, 24), "..               <DIR>  ");
  for (const std::string& row : rows) {
    if (row == std::string(52, ' ')) continue;
    EXPECT_EQ(row.substr(22, 2), "  ") << row;  // the size field ends in its place
    EXPECT_EQ(row[26], '-') << row;
  }
}

// A folder with more kept entries than the list holds: paging reaches the
// 59th, and no further.
TEST_F(BuilderOnFolders, PagingThroughAFullListStopsOnItsLastEntry) {
  for (int i = 0; i < 70; ++i) {
    char n[16];
    std::snprintf(n, sizeof n, "P%02d.EXE", i);
    file(n);
  }
  for (int i = 0; i < 10; ++i) press(scan::pgDn);
  std::string bottom;
  hm.after(50).call([&bottom](platform::HeadlessMachine& m) { bottom = m.textAt(18, 16, 8); });
  press(28, 13).press(21, 'y');
  std::optional<screen::DosCommandChoice> r = runCommandBuilder(ui);
  ASSERT_TRUE(r);
  std::vector<BuilderEntry> list = readBuilderList(hm.dos());
  ASSERT_EQ(list.size(), 59u);
  EXPECT_EQ(r->fileName, list.back().name);
  EXPECT_EQ(bottom, list.back().name.substr(0, 3) + "     ");
}

// F1 in the command lines: the builder picks C:\UTIL\EDIT.EXE on the screen,
// the editor writes the lines that run it and come back to data drive D.
TEST_F(BuilderOnFolders, F1InTheCommandLinesWritesTheCommandsForTheProgramPicked) {
  file("UTIL/EDIT.EXE");
  file("UTIL/README.TXT");
  ASSERT_TRUE(hm.dos().makeDirectory("C:\\MENUDIR"));
  ASSERT_TRUE(hm.dos().changeDirectory("C:\\MENUDIR"));
  screen::TextBlock lines(10, 128, 127);
  lines.setLine(5, "KEEP");
  hm.key(scan::f1, 0);
  press(scan::esc, 27);                            // the builder: up to the root
  press(scan::down).press(28, 13);                 // MENUDIR, UTIL: into UTIL
  press(scan::down).press(28, 13).press(21, 'y');  // EDIT.EXE
  hm.after(100).key(scan::esc, 27);                // the editor ends
  screen::DosCommandBuilder builder = [this] { return runCommandBuilder(ui); };
  screen::editTextBlock(ui, " DOS COMMANDS ", lines, {4, 77, 8, 19}, screen::dosCommandsMode, 32, 126,
                        builder, 'D');
  EXPECT_TRUE(hm.scriptDone());
  std::string got;
  for (int k = 0; k < 6; ++k) got += lines.line(k) + "|";
  EXPECT_EQ(got, "C:|CD \\UTIL|EDIT|CD \\|D:|KEEP|");
  EXPECT_EQ(hm.textAt(10, 5, 8), "CD \\UTIL");
  EXPECT_EQ(hm.dos().currentDrive(), 'C');
  EXPECT_EQ(hm.dos().currentDirectory('C'), "\\MENUDIR");
}

}  // namespace
}  // namespace admin
