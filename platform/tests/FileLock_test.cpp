// FileLock: fcntl record locks over DOS paths, as terminals sharing a data
// directory take them. Exclusion is shown between processes: a second locker
// gets the lock only once the holder (a forked child) has let it go.
#include "platform/FileLock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/Headless.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Record locks belong to a process: a second lock taken by the same process does not conflict with
// the first, and a forked child inherits none. So each conflict here needs a holder that forks
// first and then takes its own lock.
class FileLockTest : public ::testing::Test {
 public:
  HeadlessMachine hm;
  std::string dataDir() const { return hm.hostPathOfDrive('C') + "/MENUDIR"; }

  FileLockTest() {
    fs::create_directories(dataDir());
    // 4160 bytes are 64 records of 65, so the range at offset 65 with length 65 covers bytes 65 to
    // 129, the second record.
    std::ofstream(dataDir() + "/MENU.DAT", std::ios::binary) << std::string(4160, '\0');
  }

  // Forks a holder that takes its lock, says so, and lets it go only after
  // `holdMs` (leaving a marker first) or when told to through `release`.
  struct Holder {
    pid_t pid = -1;
    int told = -1;  // the parent writes here to let the lock go
  };
  // Returns once the child has reported its lock, so a lock asked for afterwards cannot get in
  // first. The checks are EXPECT because ASSERT needs a function that returns void. With a
  // `holdMs` of 0 the child waits for letGo.
  Holder hold(const std::function<FileLock()>& take, int holdMs) {
    int toChild[2], toParent[2];
    EXPECT_EQ(pipe(toChild), 0);
    EXPECT_EQ(pipe(toParent), 0);
    pid_t pid = fork();
    if (pid == 0) {
      // Were this write end left open in the child, its own read could not see end of file if the
      // parent went away.
      close(toChild[1]);
      close(toParent[0]);
      // Must run after the fork, or the parent would own the lock.
      FileLock lock = take();
      const char state = lock.held() ? 'h' : 'n';
      if (write(toParent[1], &state, 1) != 1) _exit(2);
      if (holdMs > 0) {
        usleep(static_cast<useconds_t>(holdMs) * 1000);
      } else {
        char c;
        if (read(toChild[0], &c, 1) < 0) _exit(2);
      }
      // The marker is written and closed before the release, so whoever gets the lock next must
      // see it. The other order would let a waiter look too early.
      std::ofstream(dataDir() + "/released") << "x";
      lock.release();
      // Ends the child without running destructors; a normal return would destroy its copy of `hm`
      // and remove the root the parent still uses.
      _exit(0);
    }
    close(toChild[0]);
    // With its own write end closed, the parent reads end of file instead of blocking if the child
    // dies before reporting.
    close(toParent[1]);
    char state = 0;
    EXPECT_EQ(read(toParent[0], &state, 1), 1);
    EXPECT_EQ(state, 'h') << "the holder could not take its lock";
    close(toParent[0]);
    if (holdMs > 0) {
      close(toChild[1]);  // a timed holder is told nothing
      return {pid, -1};
    }
    return {pid, toChild[1]};
  }
  // Call once for each holder. It also reaps the child, and the exit status must be 0: a failed
  // pipe read or write in the child shows here as 2.
  void letGo(Holder& h) {
    if (h.told >= 0) {
      char c = 'r';
      EXPECT_EQ(write(h.told, &c, 1), 1);
      close(h.told);
    }
    int status = 0;
    EXPECT_EQ(waitpid(h.pid, &status, 0), h.pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  bool released() const { return fs::exists(dataDir() + "/released"); }
};

TEST_F(FileLockTest, AnExclusiveRecordLockWaitsUntilTheHolderLetsGo) {
  Holder h = hold(
      [&] { return FileLock::range(hm.dos(), "C:\\MENUDIR\\MENU.DAT", FileLock::Kind::exclusive, 65, 65); },
      200);
  // Bytes 100 to 109 lie inside the held 65 to 129, and a shared lock conflicts with an exclusive
  // one. The path in small letters must reach the same file.
  FileLock mine =
      FileLock::range(hm.dos(), "c:\\menudir\\menu.dat", FileLock::Kind::shared, 100, 10);
  EXPECT_TRUE(mine.held());
  EXPECT_TRUE(released()) << "the lock was had while another process held it";
  letGo(h);
}

// In the first case bytes 65 to 129 are held and 130 to 194 wanted: neighbours without a common
// byte. In the second both ranges cover the whole file, but shared locks allow each other.
TEST_F(FileLockTest, LocksThatDoNotMeetAreHadAtOnce) {
  struct Case {
    const char* name;
    FileLock::Kind held, wanted;
    int64_t heldAt, wantedAt;
  } cases[] = {
      {"another record", FileLock::Kind::exclusive, FileLock::Kind::exclusive, 65, 130},
      {"two readers of the whole table", FileLock::Kind::shared, FileLock::Kind::shared, 0, 0},
  };
  for (const Case& c : cases) {
    // For fcntl a length of 0 means up to the end of the file, however far it grows.
    const int64_t length = c.heldAt == 0 ? 0 : 65;
    Holder h = hold(
        [&] { return FileLock::range(hm.dos(), "C:\\MENUDIR\\MENU.DAT", c.held, c.heldAt, length); },
        0);
    FileLock mine = FileLock::range(hm.dos(), "C:\\MENUDIR\\MENU.DAT", c.wanted, c.wantedAt, length);
    EXPECT_TRUE(mine.held()) << c.name;
    EXPECT_FALSE(released()) << c.name << ": the holder still holds its lock";
    letGo(h);
    // A marker left behind would make the next round believe its holder had already let go.
    fs::remove(dataDir() + "/released");
  }
}

TEST_F(FileLockTest, AWholeFileWriteLocksItsNameInTheFoldersLockFile) {
  Holder h = hold([&] { return FileLock::forReplacing(hm.dos(), "C:\\MENUDIR\\MAIN.MNU"); }, 200);
  // The same name in other case waits; the menu need not exist.
  FileLock mine = FileLock::forReplacing(hm.dos(), "c:\\menudir\\Main.mnu");
  EXPECT_TRUE(mine.held());
  EXPECT_TRUE(released());
  letGo(h);
  EXPECT_FALSE(fs::exists(dataDir() + "/MAIN.MNU"));
  EXPECT_TRUE(fs::is_regular_file(dataDir() + "/.locks"));
}

TEST_F(FileLockTest, TheLockFileIsOpenToTheGroupWhateverTheUmask) {
  for (mode_t mask : {mode_t{022}, mode_t{077}, mode_t{0}}) {
    // Removed so that each round creates the file anew under its own umask.
    fs::remove(dataDir() + "/.locks");
    const mode_t old = umask(mask);
    FileLock lock = FileLock::forReplacing(hm.dos(), "C:\\MENUDIR\\SALES.GRP");
    // Put back before the checks, since a failed ASSERT returns at once and would leave the
    // changed mask to later tests.
    umask(old);
    EXPECT_TRUE(lock.held());
    struct stat st {};
    ASSERT_EQ(stat((dataDir() + "/.locks").c_str(), &st), 0);
    // Creating with 0660 alone would give 0600 under umask 077, so the mode has to hold whatever
    // the mask takes away.
    EXPECT_EQ(st.st_mode & 07777, 0660u) << "umask " << std::oct << mask;
    EXPECT_EQ(st.st_size, 0) << "a lock file holds nothing";
  }
}

TEST_F(FileLockTest, WhatCannotBeLockedIsNotHeldAndNothingIsMade) {
  const std::string victim = hm.root() + "/victim";
  std::ofstream(victim) << "kept";
  // The lock file's name is now a link to a file outside the folder; the lock must be refused, and
  // the four bytes of `victim` must stay.
  fs::create_symlink(victim, dataDir() + "/.locks");
  EXPECT_FALSE(FileLock::forReplacing(hm.dos(), "C:\\MENUDIR\\MAIN.MNU").held());
  EXPECT_EQ(fs::file_size(victim), 4u);
  fs::create_symlink(victim, dataDir() + "/LINKED.DAT");
  EXPECT_FALSE(
      FileLock::range(hm.dos(), "C:\\MENUDIR\\LINKED.DAT", FileLock::Kind::exclusive, 0, 1).held());
  EXPECT_FALSE(
      FileLock::range(hm.dos(), "C:\\MENUDIR\\NONE.DAT", FileLock::Kind::exclusive, 0, 1).held());
  EXPECT_FALSE(fs::exists(dataDir() + "/NONE.DAT"));
  EXPECT_FALSE(FileLock::forReplacing(hm.dos(), "C:\\NOWHERE\\MAIN.MNU").held());
  EXPECT_FALSE(fs::exists(hm.hostPathOfDrive('C') + "/NOWHERE"));
  // A drive that is not there: not held, and no disk error raised for it.
  int raised = 0;
  hm.machine().criticalErrors.install([&](const CriticalError&) { ++raised; });
  EXPECT_FALSE(FileLock::forReplacing(hm.dos(), "Q:\\MENUDIR\\MAIN.MNU").held());
  EXPECT_FALSE(FileLock::range(hm.dos(), "Q:\\MENU.DAT", FileLock::Kind::shared, 0, 0).held());
  EXPECT_EQ(raised, 0);
}

TEST_F(FileLockTest, ALockGoesWithItsObjectAndCanBeMoved) {
  FileLock outer;
  {
    FileLock inner = FileLock::range(hm.dos(), "C:\\MENUDIR\\MENU.DAT", FileLock::Kind::exclusive, 0, 0);
    ASSERT_TRUE(inner.held());
    outer = std::move(inner);
    // The moved-from lock must own nothing, or its destructor at the end of this block would drop
    // the lock `outer` now has.
    EXPECT_FALSE(inner.held());
  }
  EXPECT_TRUE(outer.held());
  outer.release();
  EXPECT_FALSE(outer.held());
  // Released: another process has it at once.
  Holder h = hold(
      [&] { return FileLock::range(hm.dos(), "C:\\MENUDIR\\MENU.DAT", FileLock::Kind::exclusive, 0, 0); },
      0);
  letGo(h);
}

// Two names may still share a slot, so inequality is checked just for these pairs; the second
// shows that the extension counts.
TEST(FileLockSlots, NamesInAnyCaseShareASlotAndDifferentNamesRarelyDo) {
  EXPECT_EQ(FileLock::slotOf("MAIN.MNU"), FileLock::slotOf("main.mnu"));
  EXPECT_NE(FileLock::slotOf("MAIN.MNU"), FileLock::slotOf("SALES.MNU"));
  EXPECT_NE(FileLock::slotOf("SALES.GRP"), FileLock::slotOf("SALES.MNU"));
  // The empty name and bytes above 0x7F, which are negative where char is signed, must also land
  // from 0 up to, but not including, 2^30.
  for (const char* name : {"", "A", "MENU.DAT", "\xff\xfe"}) {
    EXPECT_GE(FileLock::slotOf(name), 0) << name;
    EXPECT_LT(FileLock::slotOf(name), int64_t{1} << 30) << name;
  }
}

}  // namespace
}  // namespace platform
