// A session file (MENU.LOG, MTMP.BAT, ...) is replaced whole by swapping the
// new file in; the old copy waits under a hidden temporary name until the
// shell tidies, and a run that never tidied leaves nothing the next run keeps.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Dos.h"
#include "platform/HostIo.h"
#include "platform/tests/FaultyFileSystem.h"
#include "platform/tests/TempRoot.h"

namespace fs = std::filesystem;
using platform::CriticalErrorHook;
using platform::Dos;
using platformtest::readHost;

namespace {

class SessionFileReplace : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_ / "C" / "MENUDIR");
    dos_ = std::make_unique<Dos>(Dos::Options{root_.string(), {}, "pts-7"}, hook_, files_);
  }
  fs::path sessionFolder() const { return root_ / "C" / "MENUDIR" / ".session" / "pts-7"; }
  // The host files of the session folder: {temporaries, others}.
  std::pair<std::vector<fs::path>, std::vector<std::string>> sessionFiles() const {
    std::vector<fs::path> temporaries;
    std::vector<std::string> others;
    for (const auto& e : fs::directory_iterator(sessionFolder())) {
      std::string name = e.path().filename().string();
      if (platform::host::isTemporaryName(name)) {
        temporaries.push_back(e.path());
      } else {
        others.push_back(name);
      }
    }
    std::sort(others.begin(), others.end());
    return {temporaries, others};
  }

  platformtest::TempRoot root_{"zarvek-session-replace"};
  CriticalErrorHook hook_;
  platformtest::FaultyFileSystem files_;
  std::unique_ptr<Dos> dos_;
};

TEST_F(SessionFileReplace, TheNewCopyIsInPlaceAtOnceAndTheOldOneGoesAtTheTidy) {
  const std::string log = "C:\\MENUDIR\\MENU.LOG";
  ASSERT_TRUE(dos_->create(log, Dos::Permissions::ownerOnly).isOpen());
  ASSERT_TRUE(dos_->replaceFile(log, "first\r\n"));
  ASSERT_TRUE(dos_->replaceFile(log, "second\r\n"));
  EXPECT_EQ(dos_->readFile(log), "second\r\n");
  EXPECT_EQ(fs::status(sessionFolder() / "MENU.LOG").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  // The old copies wait under temporary names, which no DOS search shows.
  auto [waiting, named] = sessionFiles();
  EXPECT_EQ(named, std::vector<std::string>{"MENU.LOG"});
  std::vector<std::string> oldContents;
  for (const fs::path& p : waiting) oldContents.push_back(readHost(p));
  std::sort(oldContents.begin(), oldContents.end());
  EXPECT_EQ(oldContents, (std::vector<std::string>{"", "first\r\n"}));
  const std::vector<std::string> shown = dos_->findNames("C:\\MENUDIR\\*.*");
  EXPECT_EQ(std::count(shown.begin(), shown.end(), "MENU.LOG"), 1);

  dos_->tidySessionFiles();
  EXPECT_EQ(dos_->findNames("C:\\MENUDIR\\*.*"), shown);
  auto [left, stillNamed] = sessionFiles();
  EXPECT_TRUE(left.empty());
  EXPECT_EQ(stillNamed, std::vector<std::string>{"MENU.LOG"});
  EXPECT_EQ(dos_->readFile(log), "second\r\n");
}

TEST_F(SessionFileReplace, WhatARunLeftUntidiedIsRemovedByTheNextRunsTidy) {
  const std::string log = "C:\\MENUDIR\\MENU.LOG";
  ASSERT_TRUE(dos_->replaceFile(log, "menu\r\n"));
  // A run that replaces the log and ends at once, as the shell does when an item starts.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    CriticalErrorHook quiet;
    Dos child(Dos::Options{root_.string(), {}, "pts-7"}, quiet);
    _exit(child.replaceFile(log, "item\r\n") ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(sessionFiles().first.size(), 1u);

  // The next run replaces the log (the resume) and tidies once its screen is up.
  ASSERT_TRUE(dos_->replaceFile(log, "menu again\r\n"));
  dos_->tidySessionFiles();
  EXPECT_TRUE(sessionFiles().first.empty());
  EXPECT_EQ(dos_->readFile(log), "menu again\r\n");
}

TEST_F(SessionFileReplace, WhereNamesCannotBeSwappedTheFileIsRenamedOverTheOld) {
  // As on a file system that cannot swap two names (a network mount).
  files_.hook = [](const platformtest::CallInfo& c) {
    return c.call == platformtest::Call::rename && (c.flags & RENAME_EXCHANGE)
               ? platformtest::Verdict::fail(EINVAL)
               : platformtest::Verdict::proceed();
  };
  const std::string mtmp = "C:\\MENUDIR\\MTMP.BAT";
  ASSERT_TRUE(dos_->replaceFile(mtmp, "ECHO OFF\r\n"));
  ASSERT_TRUE(dos_->replaceFile(mtmp, "ECHO OFF\r\nCLS\r\n"));
  EXPECT_EQ(dos_->readFile(mtmp), "ECHO OFF\r\nCLS\r\n");
  EXPECT_TRUE(sessionFiles().first.empty());
}

TEST_F(SessionFileReplace, ASharedFileIsStillSyncedAndRenamedWithNothingLeftBehind) {
  const std::string menu = "C:\\MENUDIR\\MAIN.MNU";
  ASSERT_TRUE(dos_->replaceFile(menu, "one"));
  ASSERT_TRUE(dos_->replaceFile(menu, "two"));
  EXPECT_EQ(dos_->readFile(menu), "two");
  for (const auto& e : fs::directory_iterator(root_ / "C" / "MENUDIR"))
    EXPECT_FALSE(platform::host::isTemporaryName(e.path().filename().string())) << e.path();
}

TEST_F(SessionFileReplace, ASessionFileRemovedSoonIsGoneAsANameAtOnceAndFreedAtTheTidy) {
  const std::string mtmp = "C:\\MENUDIR\\MTMP.BAT";
  ASSERT_TRUE(dos_->replaceFile(mtmp, "ECHO OFF\r\nCLS\r\nC:\\MENU\r\n"));
  ASSERT_TRUE(dos_->removeSoon(mtmp));
  EXPECT_FALSE(dos_->exists(mtmp));
  EXPECT_FALSE(dos_->readFile(mtmp));
  EXPECT_EQ(sessionFiles().second, std::vector<std::string>{});
  EXPECT_EQ(sessionFiles().first.size(), 1u);
  // A new one may be written meanwhile; the tidy frees only the old one.
  ASSERT_TRUE(dos_->replaceFile(mtmp, "ECHO OFF\r\n"));
  dos_->tidySessionFiles();
  EXPECT_TRUE(sessionFiles().first.empty());
  EXPECT_EQ(dos_->readFile(mtmp), "ECHO OFF\r\n");
  // A file that is not there is not removed; a shared file goes at once.
  ASSERT_TRUE(dos_->removeSoon(mtmp));
  EXPECT_FALSE(dos_->removeSoon(mtmp));
  ASSERT_TRUE(dos_->replaceFile("C:\\MENUDIR\\MAIN.MNU", "x"));
  EXPECT_TRUE(dos_->removeSoon("C:\\MENUDIR\\MAIN.MNU"));
  EXPECT_FALSE(fs::exists(root_ / "C" / "MENUDIR" / "MAIN.MNU"));
}

}  // namespace
