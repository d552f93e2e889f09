// Appends and whole-file writes land whole or not at all: a full disk at any
// byte leaves the old file as it was, a writer killed before its rename
// leaves a temporary file that is never shown and goes with the next write,
// and REN never replaces, also where the file system has no RENAME_NOREPLACE.
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Dos.h"
#include "platform/HostIo.h"
#include "platform/tests/DosSearch.h"
#include "platform/tests/FaultyFileSystem.h"
#include "platform/tests/TempRoot.h"

namespace fs = std::filesystem;
using platform::CriticalError;
using platform::CriticalErrorHook;
using platform::Dos;
namespace host = platform::host;
using platformtest::readHost;
using platformtest::writeHost;

namespace {

using namespace std::string_literals;

using platformtest::Call;
using platformtest::CallInfo;
using platformtest::Verdict;

// The disk of `files` fills up once `bytes` more bytes are written: the write
// that reaches the end goes out in part, every later one fails with ENOSPC,
// until the object goes.
class InjectedFullDisk {
 public:
  InjectedFullDisk(platformtest::FaultyFileSystem& files, long long bytes) : files_(files), left_(bytes) {
    files_.hook = [this](const CallInfo& c) {
      if (c.call != Call::write) return Verdict::proceed();
      if (left_ <= 0) return Verdict::fail(ENOSPC);
      Verdict v;
      if (static_cast<long long>(c.size) > left_) v.writeOnly = static_cast<size_t>(left_);
      left_ -= std::min(left_, static_cast<long long>(c.size));
      return v;
    };
  }
  ~InjectedFullDisk() { files_.hook = nullptr; }

 private:
  platformtest::FaultyFileSystem& files_;
  long long left_;
};

// A file system without RENAME_NOREPLACE (older kernels, some mounts).
Verdict noRenameNoReplace(const CallInfo& c) {
  return c.call == Call::rename && (c.flags & RENAME_NOREPLACE) ? Verdict::fail(EINVAL) : Verdict::proceed();
}

// The order is whatever the directory gives, so a comparison with a fixed list has to sort first.
std::vector<std::string> hostNames(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  return names;
}

class WholeOrNothing : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(c() / "MENUDIR");
    hook_.install([this](const CriticalError& e) { details_.push_back(e.detail); });
    dos_ = std::make_unique<Dos>(Dos::Options{root_.string(), {}, "vm-alice-pts-3"}, hook_, files_);
  }
  fs::path c() const { return root_ / "C"; }
  // Files whose name is in `names` look to the layer as if they had last
  // changed `seconds` ago (both times, as no writer here can set the change time).
  void age(std::vector<std::string> names, time_t seconds) {
    files_.onStat = [names, seconds](const std::string& path, struct stat& st) {
      for (const std::string& n : names)
        if (path.size() >= n.size() && path.compare(path.size() - n.size(), n.size(), n) == 0) {
          st.st_mtime -= seconds;
          st.st_ctime -= seconds;
        }
    };
  }
  platformtest::TempRoot root_{"zarvek-whole"};
  CriticalErrorHook hook_;
  std::vector<std::string> details_;
  platformtest::FaultyFileSystem files_;
  std::unique_ptr<Dos> dos_;
};

TEST_F(WholeOrNothing, AFullDiskAtAnyByteOfAnAppendLeavesTheFileAsItWas) {
  const std::string old = "00-\r\nWord Processor\r\n605890800\0\r\n60\0\r\n"s;
  const std::string record = "07-\r\nSpreadsheet\r\n605890900\0\r\n45\0\r\n"s;
  for (const char* name : {"USEM03.Y89", "MENU.LOG"}) {  // shared and per-session files alike
    std::string dosName = std::string("C:\\MENUDIR\\") + name;
    ASSERT_TRUE(dos_->appendFile(dosName, old));
    auto before = dos_->readFile(dosName);
    for (size_t cut = 0; cut < record.size(); ++cut) {
      details_.clear();
      {
        InjectedFullDisk full(files_, static_cast<long long>(cut));
        EXPECT_FALSE(dos_->appendFile(dosName, record)) << name << " cut at " << cut;
      }
      EXPECT_EQ(dos_->readFile(dosName), before) << name << " cut at " << cut;
      ASSERT_EQ(details_.size(), 1u);
      EXPECT_NE(details_[0].find("No space left"), std::string::npos) << details_[0];
    }
    EXPECT_TRUE(dos_->appendFile(dosName, record));
    EXPECT_EQ(dos_->readFile(dosName), old + record);
  }
}

TEST_F(WholeOrNothing, AFullDiskAtAnyByteOfAWholeFileWriteLeavesTheOldFileAndNoTemporary) {
  const std::string old = "old menu\r\n", replacement(300, 'n');
  for (const char* name : {"SALES.MNU", "MTMP.BAT"}) {
    std::string dosName = std::string("C:\\MENUDIR\\") + name;
    ASSERT_TRUE(dos_->replaceFile(dosName, old));
    std::string folder = fs::path(*dos_->hostPath(dosName)).parent_path();
    auto listed = hostNames(folder);
    for (long long cut : {0LL, 1LL, 150LL, 299LL}) {
      {
        InjectedFullDisk full(files_, cut);
        EXPECT_FALSE(dos_->replaceFile(dosName, replacement)) << name << " cut at " << cut;
      }
      EXPECT_EQ(dos_->readFile(dosName), old) << name;
      EXPECT_EQ(hostNames(folder), listed) << name << ": no temporary file left";
    }
  }
}

TEST_F(WholeOrNothing, ARecordIsNeverGluedToADamagedTail) {
  writeHost(c() / "MENUDIR" / "USEM03.Y89", "00-\r\nWord Proc");  // cut by a crash
  // The file ends without a line end, so one is put in before the record. Otherwise "Word Proc07-"
  // would be read as one line.
  ASSERT_TRUE(dos_->appendFile("C:\\MENUDIR\\USEM03.Y89", "07-\r\n"));
  EXPECT_EQ(readHost(c() / "MENUDIR" / "USEM03.Y89"), "00-\r\nWord Proc\r\n07-\r\n");
  // The tail is whole again by now, so this append must add no extra line end.
  ASSERT_TRUE(dos_->appendFile("C:\\MENUDIR\\USEM03.Y89", "08-\r\n"));
  EXPECT_EQ(readHost(c() / "MENUDIR" / "USEM03.Y89"), "00-\r\nWord Proc\r\n07-\r\n08-\r\n");
}

TEST_F(WholeOrNothing, ARealFullDiskLeavesEveryFileAsItWas) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a small tmpfs";
  platformtest::TempRoot mount{"zarvek-full"};
  if (::mount("tmpfs", mount.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  // Declared after the temporary folder and so destroyed before it: the file system is taken off
  // first, and the folder under it can then be removed. The Dos object declared further down goes
  // before both.
  struct Unmount {
    const char* path;
    ~Unmount() { umount2(path, MNT_DETACH); }
  } unmount{mount.c_str()};
  fs::create_directories(mount / "C" / "MENUDIR");
  Dos d(Dos::Options{mount.string(), {}, "vm-alice-pts-3"}, hook_);
  const std::string record = "00-\r\nWord Processor\r\n605890800\0\r\n60\0\r\n"s;
  // A file that fills its last block, so that any more needs a new one.
  const std::string full = record + std::string(4096 - record.size() - 2, '-') + "\r\n";
  ASSERT_TRUE(d.appendFile("C:\\MENUDIR\\USEM03.Y89", full));
  ASSERT_TRUE(d.replaceFile("C:\\MENUDIR\\SALES.MNU", "menu\r\n"));
  ASSERT_TRUE(d.replaceFile("C:\\MENUDIR\\MENU.LOG", "log\r\n"));
  // Fill the disk to the last block, less than one record.
  {
    // The filler is closed at the end of this block but stays on the disk, so the space remains
    // used up.
    platform::File filler = d.create("C:\\FILLER");
    std::string block(4096, 'x');
    // Whole blocks first, until one no longer fits. The 64-byte pieces below then use up what a
    // refused block may have left.
    while (filler.write(block)) {
    }
    std::string small(64, 'x');
    while (filler.write(small)) {
    }
  }
  const fs::path m = mount / "C" / "MENUDIR";
  auto names = hostNames(m);
  // Repeated because a failed try must not leave anything behind that the next one would build on.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(d.appendFile("C:\\MENUDIR\\USEM03.Y89", record));
  EXPECT_EQ(readHost(m / "USEM03.Y89"), full);
  EXPECT_FALSE(d.replaceFile("C:\\MENUDIR\\SALES.MNU", std::string(8192, 'm')));
  EXPECT_EQ(readHost(m / "SALES.MNU"), "menu\r\n");
  EXPECT_FALSE(d.replaceFile("C:\\MENUDIR\\MENU.LOG", std::string(8192, 'l')));
  // The log is a per-session file and lies under the session's name, while USEM03.Y89 and
  // SALES.MNU are in the shared folder.
  EXPECT_EQ(readHost(m / ".session" / "vm-alice-pts-3" / "MENU.LOG"), "log\r\n");
  // The same names as before the failed writes, so no temporary file stayed in the shared folder.
  EXPECT_EQ(hostNames(m), names);
  // Room again: the next record reads on from the last whole one.
  EXPECT_TRUE(d.remove("C:\\FILLER"));
  EXPECT_TRUE(d.appendFile("C:\\MENUDIR\\USEM03.Y89", record));
  EXPECT_EQ(readHost(m / "USEM03.Y89"), full + record);
}

// -------------------------------------------------------------- temporaries

TEST_F(WholeOrNothing, ATemporaryLeftByAKilledWriterIsNeverShownAndGoesWithTheNextWrite) {
  const fs::path m = c() / "MENUDIR";
  ASSERT_TRUE(dos_->replaceFile("C:\\MENUDIR\\SALES.MNU", "menu"));
  // A writer killed between its temporary file and the rename.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::string path;
    int fd = host::createTemporary(host::kernel(), m.string(), host::sharedFileMode, path);
    if (fd >= 0) host::writeAll(host::kernel(), fd, "half a men");
    raise(SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_EQ(hostNames(m).size(), 2u);
  // Another host's fresh temporary (its writer may still run) and one a day old.
  writeHost(m / ".zvtmp-0badf00d-12-0123456789abcdef", "another host, writing now");
  writeHost(m / ".zvtmp-0badf00d-13-fedcba9876543210", "another host, long dead");
  age({".zvtmp-0badf00d-13-fedcba9876543210"}, 2 * 86400);

  // Never listed, never counted, never found by name.
  EXPECT_EQ(platformtest::searchNames(*dos_, "C:\\MENUDIR\\*.*", 0xFF), (std::vector<std::string>{".", "..", "SALES.MNU"}));

  ASSERT_TRUE(dos_->replaceFile("C:\\MENUDIR\\SALES.MNU", "menu 2"));
  auto names = hostNames(m);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".zvtmp-0badf00d-12-0123456789abcdef", "SALES.MNU"}));
  EXPECT_EQ(readHost(m / "SALES.MNU"), "menu 2");
  // A writer of its own (the message store) sweeps the same way.
  EXPECT_EQ(dos_->sweepTemporaries("C:\\MENUDIR"), 0);
  age({".zvtmp-0badf00d-12-0123456789abcdef"}, 2 * 86400);
  EXPECT_EQ(dos_->sweepTemporaries("C:\\MENUDIR"), 1);
  EXPECT_EQ(hostNames(m), std::vector<std::string>{"SALES.MNU"});
}

TEST(TemporaryNames, AreRecognisedInOneFormOnly) {
  // Two forms count: ".zvtmp-" with eight hex digits, a decimal number and more hex digits, or a
  // dot, a file name, sixteen hex digits and ".tmp".
  for (const char* yes : {".zvtmp-0123abcd-1-00", ".zvtmp-0123abcd-4294967295-0123456789abcdef",
                          ".MENU.GLO.0123456789abcdef.tmp"})
    EXPECT_TRUE(host::isTemporaryName(yes)) << yes;
  // Near misses, each wrong in one place: a part left empty, seven hex digits instead of eight, a
  // letter for the number, no leading dot, a g among the hex digits. Taking one of these for a
  // temporary could hide or delete a real file.
  for (const char* no : {"MENU.GLO", ".zvtmp-", ".zvtmp-0123abcd--00", ".zvtmp-0123abc-1-00",
                         ".zvtmp-0123abcd-1-", ".zvtmp-0123abcd-x-00", "zvtmp-0123abcd-1-00",
                         ".MENU.GLO.0123456789abcdeg.tmp", ".session"})
    EXPECT_FALSE(host::isTemporaryName(no)) << no;
}

// ---------------------------------------------------------------------- REN

TEST_F(WholeOrNothing, RenameNeverReplacesWithOrWithoutNoReplaceSupport) {
  for (bool unsupported : {false, true}) {
    files_.hook = unsupported ? noRenameNoReplace : platformtest::FaultyFileSystem::Hook();
    writeHost(c() / "A.TXT", "a");
    writeHost(c() / "B.TXT", "b");
    EXPECT_FALSE(dos_->rename("C:\\A.TXT", "C:\\B.TXT"));
    EXPECT_EQ(readHost(c() / "A.TXT"), "a");
    EXPECT_EQ(readHost(c() / "B.TXT"), "b");
    EXPECT_TRUE(dos_->rename("C:\\A.TXT", "C:\\C.TXT"));
    EXPECT_FALSE(fs::exists(c() / "A.TXT"));
    EXPECT_EQ(readHost(c() / "C.TXT"), "a");
    // A folder has no hard link: it is still renamed.
    fs::create_directory(c() / "OLD");
    EXPECT_TRUE(dos_->rename("C:\\OLD", "C:\\NEW"));
    EXPECT_TRUE(fs::is_directory(c() / "NEW"));
    for (const char* n : {"B.TXT", "C.TXT", "NEW"}) fs::remove_all(c() / n);
  }
  EXPECT_TRUE(details_.empty());
}

// A file REN gave a new name keeps it after a power cut: the folder is synced.
TEST_F(WholeOrNothing, ARenamedFilesFolderIsSyncedAfterTheRename) {
  writeHost(c() / "A.TXT", "a");
  std::vector<std::string> calls;
  files_.hook = [&](const CallInfo& call) {
    if (call.call == Call::rename || call.call == Call::link || call.call == Call::fsync)
      calls.push_back(platformtest::callName(call.call));
    return Verdict::proceed();
  };
  EXPECT_TRUE(dos_->rename("C:\\A.TXT", "C:\\B.TXT"));
  files_.hook = nullptr;
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), "fsync");
  EXPECT_EQ(readHost(c() / "B.TXT"), "a");
}

TEST(RenameNoReplace, RacingRenamesToOneNameLeaveExactlyOneWinner) {
  platformtest::TempRoot dir{"zarvek-ren-race"};
  for (bool unsupported : {false, true}) {
    for (int round = 0; round < 20; ++round) {
      std::vector<pid_t> pids;
      for (int i = 0; i < 4; ++i) writeHost(dir / ("src" + std::to_string(i)), std::to_string(i));
      for (int i = 0; i < 4; ++i) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
          platformtest::FaultyFileSystem files(unsupported ? noRenameNoReplace : platformtest::FaultyFileSystem::Hook());
          bool won = host::renameNoReplace(files, (dir / ("src" + std::to_string(i))).string(), (dir / "target").string());
          _exit(won ? 0 : (errno == EEXIST ? 1 : 2));
        }
        pids.push_back(pid);
      }
      int winners = 0;
      for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_NE(WEXITSTATUS(status), 2);
        if (WEXITSTATUS(status) == 0) ++winners;
      }
      EXPECT_EQ(winners, 1);
      // The winner's source is gone, every loser's is still there.
      EXPECT_EQ(hostNames(dir.path()).size(), 4u);
      fs::remove_all(dir.path());
      fs::create_directory(dir.path());
    }
  }
}

}  // namespace
