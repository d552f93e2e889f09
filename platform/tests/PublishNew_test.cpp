// Dos::publishNew (a file appears under its name only whole, never over
// another) and Dos::findNames (a search from directory names alone).
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Dos.h"
#include "platform/tests/DosSearch.h"
#include "platform/tests/FaultyFileSystem.h"
#include "platform/tests/TempRoot.h"

namespace fs = std::filesystem;
using platform::CriticalError;
using platform::CriticalErrorHook;
using platform::Dos;
using Outcome = platform::Dos::Published::Outcome;
using platformtest::Call;
using platformtest::CallInfo;
using platformtest::Verdict;
using platformtest::readHost;
using platformtest::writeHost;

namespace {

class PublishNew : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_ / "C" / "MENUDIR");
    hook_.install([this](const CriticalError& e) { errors_.push_back(e); });
    dos_ = std::make_unique<Dos>(Dos::Options{root_.string(), {}, "test"}, hook_, files_);
  }
  void TearDown() override { dos_.reset(); }
  // Every link the DOS layer makes goes to `link` first; an errno it gives fails the link.
  void onLink(std::function<int(const std::string& target)> link) {
    files_.hook = [link](const CallInfo& c) {
      return c.call == Call::link ? Verdict::fail(link(c.path2)) : Verdict::proceed();
    };
  }
  fs::path dir() const { return root_ / "C" / "MENUDIR"; }
  // Every host name in the folder, sorted.
  std::vector<std::string> hostNames() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<std::string> find(std::string_view pattern, uint8_t mask) {
    return platformtest::searchNames(*dos_, pattern, mask);
  }

  platformtest::TempRoot root_{"zarvek-publish"};
  CriticalErrorHook hook_;
  std::vector<CriticalError> errors_;
  platformtest::FaultyFileSystem files_;
  std::unique_ptr<Dos> dos_;
};

TEST_F(PublishNew, TakesTheFirstFreeNameAndLeavesNoTemporaryFile) {
  writeHost(dir() / "A.001", "someone else's");
  Dos::Published p = dos_->publishNew("C:\\MENUDIR\\", {"A.001", "A.002", "A.003"}, "whole text");
  ASSERT_EQ(p.outcome, Outcome::published);
  EXPECT_EQ(p.index, 1u);
  EXPECT_EQ(readHost(dir() / "A.001"), "someone else's");
  EXPECT_EQ(readHost(dir() / "A.002"), "whole text");
  EXPECT_EQ(hostNames(), (std::vector<std::string>{"A.001", "A.002"}));
  EXPECT_TRUE(errors_.empty());

  writeHost(dir() / "A.003", "");
  p = dos_->publishNew("C:\\MENUDIR\\", {"A.001", "A.002", "A.003"}, "more");
  EXPECT_EQ(p.outcome, Outcome::allTaken);
  EXPECT_EQ(hostNames(), (std::vector<std::string>{"A.001", "A.002", "A.003"}));
  EXPECT_TRUE(errors_.empty());
}

// A network mount reports a lost race on the name with EPERM (or another
// error) instead of EEXIST: a name that exists after the failure is taken.
TEST_F(PublishNew, AFailedLinkToANameThatNowExistsIsATakenName) {
  for (int injected : {EPERM, EACCES, EIO}) {
    SCOPED_TRACE(injected);
    for (const auto& e : fs::directory_iterator(dir())) fs::remove(e.path());
    errors_.clear();
    int calls = 0;
    onLink([&](const std::string& target) {
      if (calls++ > 0) return 0;
      writeHost(target, "the other host's");  // took the name first
      return injected;
    });
    Dos::Published p = dos_->publishNew("C:\\MENUDIR\\", {"B.000", "B.001"}, "mine");
    ASSERT_EQ(p.outcome, Outcome::published);
    EXPECT_EQ(p.index, 1u);
    EXPECT_EQ(readHost(dir() / "B.000"), "the other host's");
    EXPECT_EQ(readHost(dir() / "B.001"), "mine");
    EXPECT_EQ(hostNames(), (std::vector<std::string>{"B.000", "B.001"}));
    EXPECT_TRUE(errors_.empty()) << "a taken name is no disk error";
  }
}

TEST_F(PublishNew, AFolderWithoutHardLinksPublishesByARenameThatReplacesNothing) {
  onLink([](const std::string&) { return EPERM; });  // as FAT says
  writeHost(dir() / "C.000", "old");
  Dos::Published p = dos_->publishNew("C:\\MENUDIR\\", {"C.000", "C.001"}, "new");
  ASSERT_EQ(p.outcome, Outcome::published);
  EXPECT_EQ(p.index, 1u);
  EXPECT_EQ(readHost(dir() / "C.000"), "old");
  EXPECT_EQ(readHost(dir() / "C.001"), "new");
  EXPECT_EQ(hostNames(), (std::vector<std::string>{"C.000", "C.001"}));
}

TEST_F(PublishNew, AnotherFailureIsADiskErrorAndLeavesNothing) {
  onLink([](const std::string&) { return EIO; });
  Dos::Published p = dos_->publishNew("C:\\MENUDIR\\", {"D.000"}, "text");
  EXPECT_EQ(p.outcome, Outcome::failed);
  EXPECT_TRUE(hostNames().empty());
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0].kind, CriticalError::Kind::disk);
}

TEST_F(PublishNew, AFullDiskLeavesNeitherTheNameNorATemporaryFile) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  if (mount("tmpfs", dir().c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  Dos::Published p = dos_->publishNew("C:\\MENUDIR\\", {"E.000"}, std::string(256 * 1024, 'x'));
  EXPECT_EQ(p.outcome, Outcome::failed);
  EXPECT_TRUE(hostNames().empty());
  EXPECT_FALSE(errors_.empty());
  p = dos_->publishNew("C:\\MENUDIR\\", {"E.000"}, "fits");
  EXPECT_EQ(p.outcome, Outcome::published);
  EXPECT_EQ(readHost(dir() / "E.000"), "fits");
  umount2(dir().c_str(), MNT_DETACH);
}

// A writer killed after writing its temporary file and before the link:
// nothing appears under any name, no search finds the temporary file, and
// the next writer of the folder removes it. A live writer's file stays.
TEST_F(PublishNew, ATemporaryFileOfAKilledWriterIsNeverFoundAndIsRemovedByTheNextWrite) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    onLink([](const std::string&) {
      kill(getpid(), SIGKILL);
      return 0;
    });
    (void)dos_->publishNew("C:\\MENUDIR\\", {"F.000"},
                           "never whole");  // the child is killed inside; no result comes back.
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  std::vector<std::string> left = hostNames();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].rfind(".zvtmp-", 0), 0u) << left[0];
  EXPECT_EQ(find("C:\\MENUDIR\\*.*", 0x10), (std::vector<std::string>{".", ".."}));  // hidden
  EXPECT_EQ(dos_->findNames("C:\\MENUDIR\\*.*"), (std::vector<std::string>{".", ".."}));
  EXPECT_TRUE(dos_->findNames("C:\\MENUDIR\\F.*").empty());

  // One of this host's, still being written: its process is alive.
  const std::string mine = ".zvtmp-" + left[0].substr(7, 8) + "-" + std::to_string(getpid()) +
                           "-00000000000000ab";
  writeHost(dir() / mine, "in progress");
  ASSERT_EQ(dos_->publishNew("C:\\MENUDIR\\", {"F.000"}, "whole").outcome, Outcome::published);
  EXPECT_EQ(hostNames(), (std::vector<std::string>{mine, "F.000"}));
}

// Another host's processes cannot be asked whether they still run: its
// temporary file is left until it has not changed for a day.
TEST_F(PublishNew, AnotherHostsTemporaryFileIsRemovedOnlyOnceADayOld) {
  const std::string fresh = ".zvtmp-00000000-1-0000000000000001";
  const std::string stale = ".zvtmp-00000000-1-0000000000000002";
  writeHost(dir() / fresh, "being written over there");
  writeHost(dir() / stale, "left by a kill");
  // Both of its times a day old, as a file nobody has touched since.
  files_.onStat = [&](const std::string& path, struct stat& st) {
    if (path.size() >= stale.size() && path.compare(path.size() - stale.size(), stale.size(), stale) == 0) {
      st.st_mtime -= 25 * 3600;
      st.st_ctime -= 25 * 3600;
    }
  };
  ASSERT_EQ(dos_->publishNew("C:\\MENUDIR\\", {"G.000"}, "x").outcome, Outcome::published);
  EXPECT_EQ(hostNames(), (std::vector<std::string>{fresh, "G.000"}));
}

// Over NFS a file made with an exclusive create carries the create verifier
// in its modification time until its writer sets the times: a copy another
// host is writing this moment may show a time in 1970. Its change time is
// the server's clock, and that one counts.
TEST_F(PublishNew, AnotherHostsTemporaryWithAnOldModificationTimeButAFreshChangeIsKept) {
  const std::string writing = ".zvtmp-00000000-1-00000000000000aa";
  writeHost(dir() / writing, "being written over there");
  const struct timespec verifier[2] = {{12345, 0}, {12345, 0}};  // January 1970
  ASSERT_EQ(utimensat(AT_FDCWD, (dir() / writing).c_str(), verifier, 0), 0);
  ASSERT_EQ(dos_->publishNew("C:\\MENUDIR\\", {"H.000"}, "mine").outcome, Outcome::published);
  EXPECT_EQ(hostNames(), (std::vector<std::string>{writing, "H.000"}));
  EXPECT_EQ(readHost(dir() / writing), "being written over there");
}

// Another host's sweep may take this writer's temporary in the moment before
// its link (it judged it abandoned): the copy is written again and linked.
TEST_F(PublishNew, ATemporaryThatVanishedBeforeItsLinkIsWrittenAgain) {
  int links = 0;
  files_.hook = [&](const CallInfo& c) {
    if (c.call == Call::link && links++ == 0) fs::remove(c.path);  // swept over there
    return Verdict::proceed();
  };
  Dos::Published p = dos_->publishNew("C:\\MENUDIR\\", {"J.000", "J.001"}, "whole text");
  ASSERT_EQ(p.outcome, Outcome::published);
  EXPECT_EQ(p.index, 0u);
  EXPECT_EQ(links, 2);
  EXPECT_EQ(readHost(dir() / "J.000"), "whole text");
  EXPECT_EQ(hostNames(), (std::vector<std::string>{"J.000"}));
  EXPECT_TRUE(errors_.empty());
}

// A copy the sender is told is sent survives a power cut: its name is synced
// into the folder after the link, and the copy itself before it.
TEST_F(PublishNew, TheCopyIsSyncedBeforeItsLinkAndTheFolderAfterIt) {
  std::vector<std::string> calls;
  std::map<int, std::string> opened;
  files_.hook = [&](const CallInfo& c) {
    if (c.call == Call::open) calls.push_back(c.path == dir().string() ? "open folder" : "open file");
    if (c.call == Call::fsync) calls.push_back("fsync");
    if (c.call == Call::link) calls.push_back("link");
    return Verdict::proceed();
  };
  ASSERT_EQ(dos_->publishNew("C:\\MENUDIR\\", {"K.000"}, "text").outcome, Outcome::published);
  const std::vector<std::string> tail(calls.end() - std::min<size_t>(calls.size(), 5), calls.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"open file", "fsync", "link", "open folder", "fsync"}));
}

// findNames gives what a search with mask 0x16 gives, without looking at
// any file: case twins, aliases, hidden names, folders and this session's files.
TEST_F(PublishNew, FindNamesFindsWhatAFullSearchFinds) {
  for (const char* n : {"MESS05.000", "mess05.000", "Mess05.001", "MESS05.1234", "MESS06.000", ".MESS05.002",
                        "MESS05.TXT", "MENU.DAT", "menu.log", "MESS05.DIR/"}) {
    std::string name = n;
    if (name.back() == '/')
      fs::create_directory(dir() / name.substr(0, name.size() - 1));
    else
      writeHost(dir() / name, "x");
  }
  writeHost(dir() / ".session" / "test" / "MENU.LOG", "mine");
  for (const char* pattern : {"MESS05.*", "MESS05.???", "MESS*.*", "*.*", "MESS05~1.*", "MENU.LOG", "MESS0?.000",
                              ".", "..", "*.DAT"}) {
    SCOPED_TRACE(pattern);
    const std::string full = std::string("C:\\MENUDIR\\") + pattern;
    EXPECT_EQ(dos_->findNames(full), find(full, 0x16));
  }
  // In host-name byte order; the lower-case twin of MESS05.000 only has an alias.
  EXPECT_EQ(dos_->findNames("C:\\MENUDIR\\MESS05.*"),
            (std::vector<std::string>{"MESS05.000", "MESS05.DIR", "MESS05.TXT", "MESS05.001"}));
  EXPECT_TRUE(dos_->findNames("C:\\NOWHERE\\*.*").empty());
}

}  // namespace
