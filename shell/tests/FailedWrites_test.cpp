// Writes of the shell that the disk does not take are told: the key
// operator's global message (F9), an operator's own password, and a usage
// record, which is told to the key operator at his next menu; a usage file
// that could not be begun is not left empty.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "ShellFixture.h"
#include "platform/FileSystem.h"
#include "platform/tests/FaultyFileSystem.h"
#include "shell/RunItem.h"

namespace shelltest {
namespace {

using platform::DateTime;
using platformtest::Call;

class FailedWrites : public ShellTest {
 public:
  platformtest::FaultyFileSystem files;

  FailedWrites() {
    hm.setIdleLimit(10LL * 60 * 1000);
    hm.setFileSystem(files);
    writeOperators({{0, "KEY", "Boss"}, {5, "FIVE", "Eve", 'Y'}});
    writeMenu("MAIN", pageOf({{'A', "Accounts"}}));
  }
  ~FailedWrites() override { hm.setFileSystem(platform::host::kernel()); }
  // From here on every write, rename and link fails: a full disk.
  std::function<void(HeadlessMachine&)> diskFills() {
    return [this](HeadlessMachine&) { files.hook = platformtest::failing({Call::write, Call::rename, Call::link}, ENOSPC); };
  }
  // A start of the shell on the same machine, as the boot chain makes it.
  std::optional<HeadlessStop> startAgain() {
    screen::Toolkit ui2{hm.machine()};
    ui2.colours = ui.colours;
    shell::Shell again{ui2};
    return hm.run([&] { shell::startShell(again, {"C:\\MENUDIR\\", ""}, shell::SessionScreens{}); });
  }
};

TEST_F(FailedWrites, AGlobalMessageThatIsNotWrittenIsToldAndTheOldOneShown) {
  writeHost("MENU.GLO", "Old news");
  Snap told, menu;
  hm.type("key\r").call(diskFills()).key(scan::f9, 0).type("Hello all\r").call(take(told));
  hm.key(scan::enter, 13).after(300).call(take(menu));
  runShell();
  ASSERT_TRUE(told.taken);
  EXPECT_TRUE(told.pageHas("Message not saved..Disk error...Press Enter"));
  EXPECT_EQ(readHost("MENU.GLO"), "Old news");
  EXPECT_TRUE(menu.rowHas(23, "Old news"));
  EXPECT_FALSE(menu.pageHas("Hello all"));
}

TEST_F(FailedWrites, AnOwnPasswordThatIsNotWrittenIsToldAndTheOldOneStays) {
  const std::string before = readHost("MENU.DAT").value_or("");
  Snap told;
  hm.type("five\r").call([this](HeadlessMachine&) { files.hook = platformtest::failing({Call::write}, EIO); });
  hm.key(scan::f1, 0).type("five\r").type("NEWPW\r").call(take(told)).key(scan::enter, 13);
  runShell();
  ASSERT_TRUE(told.taken);
  EXPECT_TRUE(told.pageHas("Password not saved..Disk error...Press Enter"));
  EXPECT_EQ(readHost("MENU.DAT"), before);
  EXPECT_EQ(s.operators.records[5].password, "FIVE");
  EXPECT_EQ(s.session.enteredPassword, "FIVE");
}

TEST_F(FailedWrites, AUsageRecordThatIsNotWrittenLeavesNoFileAndIsToldToTheKeyOperatorOnce) {
  hm.setTime(DateTime{1993, 6, 15, 9, 30, 0});
  hm.type("five\r").type("\r");  // Eve runs Accounts
  runShell();
  ASSERT_TRUE(s.dos().exists("C:\\MENUDIR\\MTMP.BAT"));

  // Half an hour later the shell starts again on a full disk: Eve is resumed,
  // her record cannot be written.
  hm.setTime(DateTime{1993, 6, 15, 10, 0, 0});
  Snap evesMenu, keysMenu, told, keysMenuAgain;
  diskFills()(hm);
  hm.after(500).call(take(evesMenu));
  hm.call([this](HeadlessMachine&) { files.hook = nullptr; }).key(scan::esc, 27);
  hm.type("key\r").after(500).call(take(told)).key(scan::enter, 13).after(500).call(take(keysMenu));
  hm.key(scan::esc, 27).type("key\r").after(500).call(take(keysMenuAgain));
  startAgain();
  EXPECT_TRUE(dataFiles("USEM").empty()) << "no usage file begun and left empty";
  ASSERT_TRUE(evesMenu.taken);
  ASSERT_TRUE(told.taken);
  ASSERT_TRUE(keysMenuAgain.taken);
  EXPECT_TRUE(isMenu(evesMenu));
  EXPECT_FALSE(evesMenu.pageHas("usage record")) << "only the key operator is told";
  EXPECT_TRUE(told.pageHas(std::string(shell::usageNotRecordedText)));
  EXPECT_TRUE(isMenu(keysMenu));
  EXPECT_FALSE(keysMenuAgain.pageHas(std::string(shell::usageNotRecordedText))) << "told once";
}

// An item's MENU.LOG is made whole: killed while the first one of a session
// is written, the shell leaves none, never an empty one.
TEST_F(FailedWrites, AShellKilledWhileWritingTheFirstSessionLogLeavesNone) {
  hm.type("five\r").call([this](HeadlessMachine&) {
    files.hook = [](const platformtest::CallInfo& c) {
      if (c.call == Call::rename && c.path2.size() >= 8 && c.path2.substr(c.path2.size() - 8) == "MENU.LOG") _exit(9);
      return platformtest::Verdict::proceed();
    };
  });
  hm.type("\r");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    runShell();
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 9) << "killed at the rename";
  files.hook = nullptr;
  EXPECT_FALSE(s.dos().exists("C:\\MENUDIR\\MENU.LOG"));
}

}  // namespace
}  // namespace shelltest
