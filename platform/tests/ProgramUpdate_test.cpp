// The `zarvek` command's update of a machine's programs from a newer
// package: each program replaced by one rename of a synced copy, the folder
// synced after it; a start killed at any call leaves every program old or
// new and whole; a copy another start has under way is never swept.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/FileSystem.h"
#include "platform/HostIo.h"
#include "platform/MachineRoot.h"
#include "tests/support/FaultyFileSystem.h"
#include "platform/tests/TempRoot.h"

namespace fs = std::filesystem;
using platformtest::Call;
using platformtest::CallInfo;
using platformtest::Verdict;
using platformtest::readHost;
using platformtest::writeHost;

namespace {

class ProgramUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    // The package was installed two days ago, the machine's copies are older still.
    const auto now = fs::file_time_type::clock::now();
    for (const char* name : {"COMMAND.COM", "MENUDIR/ZARVEK.EXE", "MENUDIR/INSTALL.EXE", "MENUDIR/USAGE.EXE"}) {
      writeHost(c() / name, oldBytes(name), true);
      fs::last_write_time(c() / name, now - std::chrono::hours(72));
    }
    for (const char* name : {"COMMAND.COM", "ZARVEK.EXE", "INSTALL.EXE", "USAGE.EXE"}) {
      writeHost(package_ / name, newBytes(name), true);
      fs::last_write_time(package_ / name, now - std::chrono::hours(48));
    }
  }
  fs::path c() const { return root_ / "C"; }
  static std::string oldBytes(const std::string& name) { return std::string(50000, 'o') + " old " + name; }
  static std::string newBytes(const std::string& name) {
    const std::string leaf = name.substr(name.rfind('/') + 1);
    return std::string(70000, 'n') + " new " + leaf;
  }
  // The host names of a folder but the subfolders.
  static std::vector<std::string> filesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
      if (!e.is_directory()) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  platformtest::TempRoot root_{"zarvek-update"};
  platformtest::TempRoot package_{"zarvek-update-package"};
};

TEST_F(ProgramUpdate, EachCopyIsSyncedBeforeItsRenameAndItsFolderAfter) {
  platformtest::FaultyFileSystem files;
  std::vector<std::string> calls;
  files.hook = [&](const CallInfo& c) {
    if (c.call == Call::fsync || c.call == Call::rename) calls.push_back(platformtest::callName(c.call));
    return Verdict::proceed();
  };
  const platform::machine::Outcome o = platform::machine::updatePrograms(root_.string(), package_.string(), files);
  ASSERT_TRUE(o.ok()) << o.problem.value_or("");
  std::vector<std::string> want;
  for (int i = 0; i < 4; ++i) want.insert(want.end(), {"fsync", "rename", "fsync"});
  EXPECT_EQ(calls, want);
  EXPECT_EQ(readHost(c() / "MENUDIR/ZARVEK.EXE"), newBytes("ZARVEK.EXE"));
}

TEST_F(ProgramUpdate, AStartKilledAtAnyCallLeavesEveryProgramOldOrNewAndTheNextSweepsWhatItLeft) {
  for (int killAt = 1;; ++killAt) {
    SCOPED_TRACE(killAt);
    SetUp();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int calls = 0;
      platformtest::FaultyFileSystem files([&](const CallInfo& c) {
        if (c.changes && ++calls == killAt) _exit(99);
        return Verdict::proceed();
      });
      _exit(platform::machine::updatePrograms(root_.string(), package_.string(), files).ok() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    for (const char* name : {"COMMAND.COM", "MENUDIR/ZARVEK.EXE", "MENUDIR/INSTALL.EXE", "MENUDIR/USAGE.EXE"}) {
      const std::string now = readHost(c() / name);
      EXPECT_TRUE(now == oldBytes(name) || now == newBytes(name)) << name << ": " << now.size() << " bytes";
    }
    ASSERT_TRUE(platform::machine::updatePrograms(root_.string(), package_.string()).ok());
    EXPECT_EQ(filesIn(c()), std::vector<std::string>{"COMMAND.COM"});
    EXPECT_EQ(filesIn(c() / "MENUDIR"), (std::vector<std::string>{"INSTALL.EXE", "USAGE.EXE", "ZARVEK.EXE"}));
    if (WEXITSTATUS(status) == 0) break;
    ASSERT_EQ(WEXITSTATUS(status), 99);
  }
}

// Two starts after an upgrade, on two terminals at once: the second one's
// sweep passes over the copy the first has under way, which carries the
// package's old modification time before it takes its name.
TEST_F(ProgramUpdate, ACopyAnotherStartHasUnderWayIsNotSwept) {
  bool secondRan = false;
  platformtest::FaultyFileSystem files([&](const CallInfo& c) {
    if (c.call == Call::rename && !secondRan && c.path2.size() >= 10 && c.path2.substr(c.path2.size() - 10) == "ZARVEK.EXE") {
      secondRan = true;
      const pid_t other = fork();
      if (other == 0) _exit(platform::machine::updatePrograms(root_.string(), package_.string()).ok() ? 0 : 1);
      int status = 0;
      waitpid(other, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    return Verdict::proceed();
  });
  const platform::machine::Outcome o = platform::machine::updatePrograms(root_.string(), package_.string(), files);
  ASSERT_TRUE(secondRan);
  EXPECT_TRUE(o.ok()) << o.problem.value_or("");
  EXPECT_EQ(readHost(c() / "MENUDIR/ZARVEK.EXE"), newBytes("ZARVEK.EXE"));
  EXPECT_EQ(filesIn(c() / "MENUDIR"), (std::vector<std::string>{"INSTALL.EXE", "USAGE.EXE", "ZARVEK.EXE"}));
}

}  // namespace
