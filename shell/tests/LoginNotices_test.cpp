// The line the log-in screen shows about the operator table: which state
// gives which line, that each fits within the frame, and the real faults
// behind them (a data directory that refuses writes or is full, a read-only
// MENU.DAT in which nobody has a password).
#include <sys/mount.h>
#include <unistd.h>

#include "ShellFixture.h"
#include "shell/LoginScreen.h"

namespace shelltest {
namespace {

using State = shell::OperatorFileState;

TEST(LoginNotice, EachStateOfTheTableGetsItsOwnLineWithinTheFrame) {
  struct Case {
    const char* name;
    State state;
    std::vector<std::pair<int, std::string>> passwords;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"first use", State::readWrite, {}, ""},
      {"in order", State::readWrite, {{0, "KEY"}, {5, "FIVE"}}, ""},
      {"key password missing", State::readWrite, {{5, "FIVE"}}, shell::noKeyPasswordText},
      {"unreadable", State::unreadable, {}, shell::unreadableOperatorsText},
      {"missing, not made", State::notCreated, {}, shell::operatorsNotCreatedText},
      {"read-only with passwords", State::readOnly, {{0, "KEY"}}, shell::readOnlyOperatorsText},
      {"read-only without passwords", State::readOnly, {}, shell::readOnlyWithoutPasswordsText},
      {"read-only, key password missing", State::readOnly, {{5, "FIVE"}}, shell::noKeyPasswordText},
      {"no data directory", State::noDataDirectory, {},
       "DATA DIRECTORY C:\\MENUDIR\\ CANNOT BE FOUND - NOBODY CAN LOG IN"},
  };
  HeadlessMachine hm;
  screen::Toolkit ui{hm.machine()};
  for (const Case& c : cases) {
    shell::Shell s{ui};
    s.operators.state = c.state;
    for (const auto& [k, p] : c.passwords) s.operators.records[k].password = p;
    std::string line = shell::loginNotice(s);
    EXPECT_EQ(line, c.line) << c.name;
    EXPECT_LE(line.size(), 78u) << c.name;
  }
}

TEST(LoginNotice, TheDataDirectoryIsNamedWhileTheLineHoldsIt) {
  HeadlessMachine hm;
  screen::Toolkit ui{hm.machine()};
  shell::Shell s{ui};
  s.operators.state = State::noDataDirectory;
  s.settings.dataDrive = 'D';
  s.settings.dataDirectory = "menus\\";  // relative, as the start path gave it
  EXPECT_EQ(shell::loginNotice(s), "DATA DIRECTORY D:menus\\ CANNOT BE FOUND - NOBODY CAN LOG IN");
  s.settings.dataDirectory = "\\" + std::string(26, 'X') + "\\";
  EXPECT_LE(shell::loginNotice(s).size(), 78u);
  s.settings.dataDirectory = "\\" + std::string(60, 'X') + "\\";
  EXPECT_EQ(shell::loginNotice(s), shell::noDataDirectoryText);
}

// The data directory on a small file system of its own; needs the right to mount.
class DataDirectoryOnTmpfs : public ShellTest {
 public:
  DataDirectoryOnTmpfs() {
    hm.setIdleLimit(60 * 1000);
    mounted_ = geteuid() == 0 && mount("tmpfs", dataDir().c_str(), "tmpfs", 0, "size=64k") == 0;
    if (mounted_) writeHost("INSTALL.EXE", "installer");
  }
  ~DataDirectoryOnTmpfs() override {
    if (mounted_) umount2(dataDir().c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  bool protect() {
    return mount("tmpfs", dataDir().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }
  // Fills the file system up to its last byte.
  void fill() {
    std::ofstream out(hostFile("FILLER"), std::ios::binary);
    std::string block(1024, 'f');
    for (int i = 0; i < 256 && out; ++i) out.write(block.data(), static_cast<std::streamsize>(block.size()));
    out.close();
    for (int i = 0; i < 4096; ++i) {
      std::ofstream more(hostFile("FILLER"), std::ios::binary | std::ios::app);
      more.put('f');
      more.close();
      if (!more) break;
    }
  }
  // Runs the shell to its log-in screen and tries an empty and a typed password.
  Snap loginAfterTwoTries() {
    Snap login;
    hm.after(300).call(take(login)).type("\r").after(1300).type("anything\r").after(300);
    runShell();
    return login;
  }
  void expectLine(const Snap& login, const std::string& line) {
    ASSERT_TRUE(login.taken);
    EXPECT_TRUE(isLoginScreen(login));
    int column = 40 - static_cast<int>(line.size()) / 2;
    EXPECT_EQ(login.textAt(16, column, static_cast<int>(line.size())), line);
    EXPECT_EQ(login.attr(16, column), attrOf(colours().alert));
    EXPECT_EQ(hm.bells(), 2);  // neither try lets anyone in
  }

 private:
  bool mounted_ = false;
};

TEST_F(DataDirectoryOnTmpfs, AMissingMenuDatThatCannotBeCreatedSaysSo) {
  if (!mounted()) GTEST_SKIP() << "needs root to mount a tmpfs";
  ASSERT_TRUE(protect());
  expectLine(loginAfterTwoTries(), shell::operatorsNotCreatedText);
  EXPECT_FALSE(hostExists("MENU.DAT"));
}

TEST_F(DataDirectoryOnTmpfs, AMenuDatBegunOnAFullDiskIsTakenAwayAndSaidSo) {
  if (!mounted()) GTEST_SKIP() << "needs root to mount a tmpfs";
  fill();
  expectLine(loginAfterTwoTries(), shell::operatorsNotCreatedText);
  EXPECT_FALSE(hostExists("MENU.DAT"));  // no short file stands for a table
}

TEST_F(DataDirectoryOnTmpfs, AReadOnlyMenuDatWithoutPasswordsSaysNobodyCanLogIn) {
  if (!mounted()) GTEST_SKIP() << "needs root to mount a tmpfs";
  writeOperators({});
  ASSERT_TRUE(protect());
  expectLine(loginAfterTwoTries(), shell::readOnlyWithoutPasswordsText);
  EXPECT_EQ(*readHost("MENU.DAT"), std::string(shell::operatorFileSize, '\0'));
}

TEST_F(DataDirectoryOnTmpfs, AReadOnlyMenuDatWithPasswordsLetsThemInAndSaysChangesAreNotSaved) {
  if (!mounted()) GTEST_SKIP() << "needs root to mount a tmpfs";
  writeOperators({{0, "KEY", "Boss"}});
  ASSERT_TRUE(protect());
  Snap login, menu;
  hm.after(300).call(take(login)).type("key\r").after(500).call(take(menu));
  runShell();
  ASSERT_TRUE(login.taken);
  const std::string line = shell::readOnlyOperatorsText;
  EXPECT_EQ(login.textAt(16, 40 - static_cast<int>(line.size()) / 2, static_cast<int>(line.size())), line);
  EXPECT_EQ(menu.row(24).find("Press F10 key for Help-Menu") != std::string::npos, true);
}

}  // namespace
}  // namespace shelltest
