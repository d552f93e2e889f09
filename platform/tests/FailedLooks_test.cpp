// A look at the disk that fails with an I/O error (a stat, an fstat, a
// session copy's lstat, a drive's folder) is a disk error for the program's
// handler, never taken for a file or folder that is not there.
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Dos.h"
#include "platform/tests/DosSearch.h"
#include "platform/tests/TempRoot.h"
#include "tests/support/FaultyFileSystem.h"

namespace fs = std::filesystem;
using platform::CriticalError;
using platform::CriticalErrorHook;
using platform::Dos;
using platformtest::Call;
using platformtest::CallInfo;
using platformtest::Verdict;

namespace {

class FailedLooks : public ::testing::Test {
 protected:
  void SetUp() override {
    platformtest::writeHost(root_ / "C" / "MENUDIR" / "MENU.GLO", "notice");
    platformtest::writeHost(root_ / "C" / "MENUDIR" / ".session" / "test" / "MENU.LOG", "log");
    fs::permissions(root_ / "C" / "MENUDIR" / ".session" / "test", fs::perms::owner_all);
    fs::permissions(root_ / "C" / "MENUDIR" / ".session", fs::perms(01770));
    hook_.install([this](const CriticalError& e) { errors_.push_back(e); });
  }
  // Every call of this kind whose path ends in `name` fails with EIO.
  void failing(Call call, std::string name) {
    files_.hook = [call, name](const CallInfo& c) {
      const std::string& p = c.path;
      const bool named = name.empty() || (p.size() >= name.size() && p.compare(p.size() - name.size(), name.size(), name) == 0);
      return c.call == call && named ? Verdict::fail(EIO) : Verdict::proceed();
    };
  }

  platformtest::TempRoot root_{"zarvek-looks"};
  CriticalErrorHook hook_;
  std::vector<CriticalError> errors_;
  platformtest::FaultyFileSystem files_;
  Dos dos_{Dos::Options{root_.string(), {}, "test"}, hook_, files_};
};

TEST_F(FailedLooks, AreDiskErrorsNotMissingFiles) {
  struct Case {
    const char* name;
    Call call;
    const char* path;
    std::function<bool(Dos&)> stillMadeOut;  // what the program gets: the look failed
  };
  const Case cases[] = {
      {"the data folder's stat on the way", Call::stat, "/MENUDIR",
       [](Dos& d) { return !d.readFile("C:\\MENUDIR\\MENU.GLO"); }},
      {"the fstat of an opened file", Call::fstat, "", [](Dos& d) { return !d.readFile("C:\\MENUDIR\\MENU.GLO"); }},
      {"a found file's stat in a search", Call::stat, "MENU.GLO",
       [](Dos& d) { return platformtest::searchNames(d, "C:\\MENUDIR\\MENU.GLO", 0).empty(); }},
      {"a session copy's lstat", Call::lstat, "MENU.LOG", [](Dos& d) { return !d.exists("C:\\MENUDIR\\MENU.LOG"); }},
      {"a searched folder's stat", Call::stat, "/MENUDIR",
       [](Dos& d) { return d.findNames("C:\\MENUDIR\\*.*").empty(); }},
      {"a drive's folder, made current", Call::stat, "/C", [](Dos& d) { return !d.setCurrentDrive('C'); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    errors_.clear();
    failing(c.call, c.path);
    EXPECT_TRUE(c.stillMadeOut(dos_));
    files_.hook = nullptr;
    ASSERT_FALSE(errors_.empty()) << "no disk error was raised";
    EXPECT_EQ(errors_[0].kind, CriticalError::Kind::disk);
    EXPECT_EQ(errors_[0].drive, 'C');
  }
  // And the same looks without a fault find what is there, with no error.
  errors_.clear();
  EXPECT_EQ(dos_.readFile("C:\\MENUDIR\\MENU.GLO"), "notice");
  EXPECT_TRUE(dos_.exists("C:\\MENUDIR\\MENU.LOG"));
  EXPECT_TRUE(errors_.empty());
}

}  // namespace
