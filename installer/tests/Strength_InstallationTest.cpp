// Faults in the installation run that the scenario tests let through.
#include "installer/Installation.h"
#include "installer/tests/InstallerFixture.h"

namespace installer {
namespace {

class InstallationStrength : public InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    putPackage('A');
    put('C', "COMMAND.COM", "boot");
  }
  bool ran() { return !run([&] { runInstallation(in); }).has_value(); }
};

// A boot file too large to be read whole is never rewritten from its head:
// that would cut off everything past the read limit.
TEST_F(InstallationStrength, AnAutoexecTooLargeToReadWholeIsLeftAlone) {
  std::string old = "PROMPT $P$G\r\nREM " + std::string(3 << 20, 'x') + "\r\nPATH C:\\DOS\r\n";
  put('C', "AUTOEXEC.BAT", old);
  m.type("CYYYY").type("N");
  ASSERT_TRUE(ran());
  EXPECT_EQ(get('C', "AUTOEXEC.BAT"), old);
  EXPECT_NE(m.row(23).find("C:\\AUTOEXEC.BAT not changed...add the line C:\\MENU by hand"),
            std::string::npos);
  EXPECT_TRUE(hostExists('C', "MENU.BAT"));
}

TEST(InstallationDirectory, ConfiguringUsesTheCurrentDirectoryWithOneBackslashEachSide) {
  struct {
    const char* current;
    const char* want;
  } cases[] = {
      {"\\", "D:\\"},           {"", "D:\\"},
      {"\\TOOLS", "D:\\TOOLS\\"}, {"\\TOOLS\\", "D:\\TOOLS\\"},
      {"\\A\\MENUS", "D:\\A\\MENUS\\"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(installationDirectory(InstallMode::configure, 'd', c.current), c.want) << c.current;
  EXPECT_EQ(installationDirectory(InstallMode::install, 'e', "\\X"), "E:\\MENUDIR\\");
  EXPECT_EQ(installationDirectory(InstallMode::copy, 'b', "\\X"), "B:\\");
}

}  // namespace
}  // namespace installer
