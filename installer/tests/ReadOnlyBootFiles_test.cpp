// INSTALL and the boot files it may not or need not rewrite: a read-only
// MENU.BAT or AUTOEXEC.BAT stays as it was and is reported as a file that
// cannot be written; a boot file left alone that already starts the menu
// gets no "add the line by hand".
#include <filesystem>

#include "installer/MenuBat.h"
#include "installer/tests/InstallerFixture.h"

namespace installer {
namespace {

namespace fs = std::filesystem;

constexpr const char* byHand = "C:\\AUTOEXEC.BAT not changed...add the line C:\\MENU by hand";

class ReadOnlyBootFiles : public InstallationRun {
 protected:
  void makeReadOnly(char drive, const std::string& name) {
    fs::permissions(host(drive, name), fs::perms::owner_read | fs::perms::group_read);
  }
  bool rowHas(int row, std::string_view text) const {
    return m.row(row).find(text) != std::string::npos;
  }
};

TEST_F(ReadOnlyBootFiles, AReadOnlyMenuBatIsNotReplacedAndTheInstallationIsNoSuccess) {
  const std::string old = "ECHO OFF\r\nREM the user's own\r\n";
  put('C', "MENU.BAT", old);
  makeReadOnly('C', "MENU.BAT");
  put('C', "AUTOEXEC.BAT", "PATH C:\\\r\n");
  // Install to C, colour, tracking, boot file, OK; any key aborts.
  m.type("CYYYY").key(28, 13);
  ASSERT_TRUE(ran());
  EXPECT_EQ(get('C', "MENU.BAT"), old);
  EXPECT_TRUE(rowHas(23, "Error Writing C:\\MENU.BAT"));
  EXPECT_TRUE(rowHas(25, "Press [Enter] to abort Installation"));
  EXPECT_FALSE(rowHas(22, "Complete"));
  EXPECT_EQ(get('C', "AUTOEXEC.BAT"), "PATH C:\\\r\n");  // nothing after the failure
  EXPECT_EQ(in.installedDrive, std::nullopt);
  EXPECT_GE(m.bells(), 1);
}

TEST_F(ReadOnlyBootFiles, AReadOnlyMenuBatIsNotReplacedWhenConfiguringEither) {
  put('C', "MENUDIR/ZARVEK.EXE", "x");
  put('C', "MENU.BAT", "old\r\n");
  makeReadOnly('C', "MENU.BAT");
  EXPECT_TRUE(m.dos().setCurrentDrive('C'));
  EXPECT_TRUE(m.dos().changeDirectory("C:\\MENUDIR"));
  m.type("CYYNY").key(28, 13);
  ASSERT_TRUE(ran());
  EXPECT_EQ(get('C', "MENU.BAT"), "old\r\n");
  EXPECT_TRUE(rowHas(23, "Error Writing C:\\MENU.BAT"));
}

TEST_F(ReadOnlyBootFiles, AReadOnlyAutoexecIsLeftAloneAndTheUserIsToldWhatToAdd) {
  const std::string old = "PROMPT $P$G\r\nPATH C:\\DOS\r\n";
  put('C', "AUTOEXEC.BAT", old);
  makeReadOnly('C', "AUTOEXEC.BAT");
  m.type("CYYYY").type("N");
  ASSERT_TRUE(ran());
  EXPECT_EQ(get('C', "AUTOEXEC.BAT"), old);
  EXPECT_EQ(fs::status(host('C', "AUTOEXEC.BAT")).permissions() & fs::perms::owner_write,
            fs::perms::none);
  EXPECT_TRUE(rowHas(23, byHand));
  // MENU.BAT and the files are in place: the rest of the installation stands.
  EXPECT_TRUE(hostExists('C', "MENU.BAT"));
  EXPECT_TRUE(rowHas(22, "Installation Complete"));
  EXPECT_EQ(in.installedDrive, 2);
}

TEST_F(ReadOnlyBootFiles, ABootFileLeftAloneThatAlreadyStartsTheMenuNeedsNothingByHand) {
  std::string longWithStartLine;
  for (int i = 0; i < 70; ++i) longWithStartLine += "REM line " + std::to_string(i) + "\r\n";
  longWithStartLine += "c:\\menu\r\n";
  struct Case {
    const char* name;
    std::string bytes;
    bool readOnly;
    bool toldByHand;
  } cases[] = {
      {"too many lines, start line at the end", longWithStartLine, false, false},
      {"read-only, holding the start line", "PATH C:\\\r\n  C:\\MENU.BAT  \r\n", true, false},
      {"too many lines, no start line",
       longWithStartLine.substr(0, longWithStartLine.size() - 9), false, true},
      {"read-only, the start line of another drive", "D:\\MENU\r\n", true, true},
  };
  for (const Case& c : cases) {
    if (fs::exists(host('C', "AUTOEXEC.BAT")))
      fs::permissions(host('C', "AUTOEXEC.BAT"), fs::perms::owner_all);
    put('C', "AUTOEXEC.BAT", c.bytes);
    if (c.readOnly) makeReadOnly('C', "AUTOEXEC.BAT");
    const int bells = m.bells();
    m.type("CYYYY").type("N");
    ASSERT_TRUE(ran()) << c.name;
    EXPECT_EQ(get('C', "AUTOEXEC.BAT"), c.bytes) << c.name;
    EXPECT_EQ(rowHas(23, byHand), c.toldByHand) << c.name;
    EXPECT_EQ(m.bells() > bells, c.toldByHand) << c.name;
    EXPECT_TRUE(rowHas(22, "Installation Complete")) << c.name;
  }
}

TEST(HoldsStartLine, IsALineThatRunsTheMenuOfTheTargetDrive) {
  struct {
    const char* bytes;
    char drive;
    bool want;
  } cases[] = {
      {"C:\\MENU\r\n", 'C', true},
      {"PATH C:\\\r\nc:\\menu", 'C', true},
      {"\tC:\\Menu.Bat \r\n", 'C', true},
      {"C:\\MENU\r\n", 'D', false},
      {"ECHO C:\\MENU\r\n", 'C', false},
      {"C:\\MENUS\r\n", 'C', false},
      {"REM\r\n\x1a" "C:\\MENU\r\n", 'C', false},  // past the end of the text
      {"", 'C', false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(holdsStartLine(c.bytes, c.drive), c.want) << c.bytes << " on " << c.drive;
}

}  // namespace
}  // namespace installer
