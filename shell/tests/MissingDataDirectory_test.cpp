// A data directory that is not there (a share that went away, a drive that is
// gone) is no first use: the log-in screen says so and lets nobody in, and
// nothing the shell writes makes the directory or a file in its place.
#include <sys/mount.h>
#include <unistd.h>

#include "ShellFixture.h"
#include "shell/LoginScreen.h"

namespace shelltest {
namespace {

namespace fs = std::filesystem;

class MissingDataDirectory : public ShellTest {
 public:
  MissingDataDirectory() {
    hm.setIdleLimit(10LL * 60 * 1000);
    writeOperators({{0, "KEY", "Boss"}, {5, "FIVE", "Eve", 'Y'}});
    writeMenu("MAIN", pageOf({{'A', "Accounts"}}));
  }
  std::string driveC() const { return hm.hostPathOfDrive('C'); }
  std::string away() const { return hm.root() + "/away"; }
  // The share goes away: the folder is kept outside every drive, as it was.
  void vanish() { fs::rename(dataDir(), away()); }
  void comeBack() { fs::rename(away(), dataDir()); }
  void expectLine(const Snap& login, const std::string& line) {
    ASSERT_TRUE(login.taken);
    EXPECT_TRUE(isLoginScreen(login));
    int column = 40 - static_cast<int>(line.size()) / 2;
    EXPECT_EQ(login.textAt(16, column, static_cast<int>(line.size())), line);
    EXPECT_EQ(login.attr(16, column), attrOf(colours().alert));
  }
};

constexpr const char* missingMenuDir = "DATA DIRECTORY C:\\MENUDIR\\ CANNOT BE FOUND - NOBODY CAN LOG IN";

TEST_F(MissingDataDirectory, AtStartTheLoginScreenSaysSoAndNothingIsMade) {
  fs::remove_all(dataDir());
  Snap login, refused;
  hm.after(300).call(take(login)).type("\r").after(1300).type("key\r").after(300).call(take(refused));
  auto stop = runShell();
  ASSERT_TRUE(stop.has_value());  // waits at the log-in screen, not ended
  expectLine(login, missingMenuDir);
  EXPECT_FALSE(login.pageHas("INSTALL.EXE FILE MISSING"));
  EXPECT_FALSE(login.pageHas("Add Passwords first"));
  expectLine(refused, missingMenuDir);
  EXPECT_EQ(hm.bells(), 2);
  EXPECT_TRUE(treeOf(driveC()).empty());
}

TEST_F(MissingDataDirectory, AMissingDataDriveIsSaidTheSameWayAndNoDriveIsMade) {
  Snap login;
  hm.after(300).call(take(login)).type("\r").after(300);
  auto stop = runShell({"D:\\MENUDIR\\", ""});
  ASSERT_TRUE(stop.has_value());
  expectLine(login, "DATA DIRECTORY D:\\MENUDIR\\ CANNOT BE FOUND - NOBODY CAN LOG IN");
  EXPECT_FALSE(fs::exists(hm.hostPathOfDrive('D')));
}

// The share goes away while an operator is at the menu; when it comes back
// the operators log in as before and their table is as it was.
TEST_F(MissingDataDirectory, ALogOffWhileTheShareIsGoneMakesNoFirstUseAndNoFiles) {
  const std::string table = *readHost("MENU.DAT");
  Snap loggedOff, menu;
  int operatorAtMenu = -1;
  hm.type("five\r").after(500).call([&](HeadlessMachine&) { vanish(); });
  hm.key(scan::esc, 27).after(500).call(take(loggedOff));
  hm.call([&](HeadlessMachine&) {
    EXPECT_TRUE(treeOf(driveC()).empty());
    comeBack();
  });
  hm.type("five\r").after(1300);  // the table was loaded while it was gone; then the delay
  hm.type("five\r").after(500).call(take(menu)).call([&](HeadlessMachine&) {
    operatorAtMenu = s.session.operatorNumber;
  });
  runShell();
  expectLine(loggedOff, missingMenuDir);
  EXPECT_FALSE(loggedOff.pageHas("Add Passwords first"));
  EXPECT_EQ(hm.bells(), 1);
  EXPECT_TRUE(isMenu(menu));
  EXPECT_EQ(operatorAtMenu, 5);
  EXPECT_EQ(*readHost("MENU.DAT"), table);
}

// The share is mounted on the data directory itself: when it goes away, an
// empty folder (its mount point) stands where the data directory was. That is
// no installation either, and nothing is made in it.
TEST_F(MissingDataDirectory, TheEmptyMountPointOfAShareThatWentAwayIsNoFirstUse) {
  for (const auto& e : fs::directory_iterator(dataDir())) fs::remove_all(e.path());
  if (geteuid() != 0 || mount("tmpfs", dataDir().c_str(), "tmpfs", 0, "size=256k") != 0)
    GTEST_SKIP() << "needs root to mount a tmpfs";
  writeHost("INSTALL.EXE", "installer");
  writeOperators({{0, "KEY", "Boss"}, {5, "FIVE", "Eve"}});
  writeMenu("MAIN", pageOf({{'A', "Accounts"}}));
  Snap menu, loggedOff;
  hm.type("five\r").after(500).call(take(menu)).call([&](HeadlessMachine&) {
    umount2(dataDir().c_str(), MNT_DETACH);
  });
  hm.key(scan::esc, 27).after(500).call(take(loggedOff));
  hm.type("key\r").after(300);
  runShell();
  EXPECT_TRUE(isMenu(menu));
  expectLine(loggedOff, missingMenuDir);
  EXPECT_FALSE(loggedOff.pageHas("Add Passwords first"));
  EXPECT_EQ(hm.bells(), 1);
  EXPECT_TRUE(treeOf(dataDir()).empty());
}

// Each writer of the shell, reached after the share went away, fails without
// making the directory or a file anywhere on the drive.
struct Writer {
  const char* name;
  const char* password;
  std::function<void(HeadlessMachine&)> keys;
};

void PrintTo(const Writer& w, std::ostream* os) { *os << w.name; }

class WritersWithoutDataDirectory : public MissingDataDirectory,
                                    public ::testing::WithParamInterface<Writer> {};

TEST_P(WritersWithoutDataDirectory, MakeNothing) {
  const Writer& w = GetParam();
  hm.type(std::string(w.password) + "\r").after(500).call([&](HeadlessMachine&) { vanish(); });
  w.keys(hm);
  std::optional<std::vector<std::string>> rightAfter;  // not reached when the shell ends
  hm.after(500).call([&](HeadlessMachine&) { rightAfter = treeOf(driveC()); });
  runShell();
  if (rightAfter) {
    EXPECT_TRUE(rightAfter->empty()) << w.name;
  }
  // ... nor later, when the idle menu logs off and the table is loaded again.
  EXPECT_TRUE(treeOf(driveC()).empty()) << w.name;
  EXPECT_FALSE(fs::exists(dataDir())) << w.name;
}

INSTANTIATE_TEST_SUITE_P(
    EveryWriter, WritersWithoutDataDirectory,
    ::testing::Values(
        Writer{"log off", "five", [](HeadlessMachine& m) { m.key(scan::esc, 27).after(300).type("x\r"); }},
        Writer{"item run", "five", [](HeadlessMachine& m) { m.type("a"); }},
        Writer{"own password", "five",
               [](HeadlessMachine& m) { m.key(scan::f1, 0).after(200).type("five\r").after(200).type("new\r"); }},
        Writer{"global message", "key",
               [](HeadlessMachine& m) { m.key(scan::f9, 0).after(200).type("Hello\r"); }},
        Writer{"exit to DOS", "key", [](HeadlessMachine& m) { m.key(scan::f8, 0); }},
        Writer{"log-off message then log off", "key",
               [](HeadlessMachine& m) { m.type("!").after(200).type("Bye\r").after(200).key(scan::esc, 27); }}),
    [](const ::testing::TestParamInfo<Writer>& info) {
      std::string n;
      for (const char* c = info.param.name; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) n += *c;
      return n;
    });

}  // namespace
}  // namespace shelltest
