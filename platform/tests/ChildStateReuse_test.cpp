// One state file serves every child a program starts: what each child leaves
// comes back to the machine, and nothing one child left (or a child's tampering
// with the file) reaches the next.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Dos.h"
#include "platform/HostProcesses.h"
#include "platform/tests/ScopedEnv.h"
#include "platform/tests/TempRoot.h"

namespace fs = std::filesystem;
using platform::CriticalErrorHook;
using platform::Dos;
using platform::HostProcesses;
using platformtest::readHost;
using platformtest::ScopedEnv;
using platformtest::writeHost;

namespace {

class ChildStateReuse : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_ / "C" / "MENUDIR");
    fs::create_directories(root_ / "D" / "WORK");
    fs::create_directories(root_ / "E" / "DATA");
    dos_ = std::make_unique<Dos>(Dos::Options{root_.string(), {}, "pts-4"}, hook_);
    ASSERT_TRUE(dos_->changeDirectory("C:\\MENUDIR"));
    processes_ = std::make_unique<HostProcesses>(*dos_);
    // Children that go to a drive, say nothing, or do something to the file.
    writeHost(root_ / "C" / "TOD.COM",
              "#!/bin/sh\nprintf 'ZARVEK_CUR_DRIVE=D\\nZARVEK_CWD_D=\\\\WORK\\n' > \"$ZARVEK_STATE_RETURN\"\n", true);
    writeHost(root_ / "C" / "TOE.COM",
              "#!/bin/sh\nprintf 'ZARVEK_CUR_DRIVE=E\\nZARVEK_CWD_E=\\\\DATA\\n' > \"$ZARVEK_STATE_RETURN\"\n", true);
    writeHost(root_ / "C" / "QUIET.COM", "#!/bin/sh\necho \"$ZARVEK_STATE_RETURN\" >> names.txt\n", true);
    writeHost(root_ / "C" / "REMOVE.COM", "#!/bin/sh\nrm -f \"$ZARVEK_STATE_RETURN\"\n", true);
  }
  void TearDown() override {
    processes_.reset();
    dos_.reset();
  }
  fs::path sessionFolder() const { return root_ / ".session" / "pts-4"; }
  std::vector<fs::path> sessionFiles() const {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(sessionFolder())) files.push_back(e.path());
    return files;
  }
  // Back to C:\MENUDIR before each child, so that each one's report shows.
  int runFromMenuDir(const std::string& program) {
    EXPECT_TRUE(dos_->setCurrentDrive('C'));
    EXPECT_TRUE(dos_->changeDirectory("C:\\MENUDIR"));
    return processes_->run(program, {});
  }

  platformtest::TempRoot root_{"zarvek-state-reuse"};
  CriticalErrorHook hook_;
  std::unique_ptr<Dos> dos_;
  std::unique_ptr<HostProcesses> processes_;
  ScopedEnv noStateReturn_{"ZARVEK_STATE_RETURN", std::nullopt};
};

TEST_F(ChildStateReuse, EachChildReportsThroughOneFileAndASilentOneBringsNothingBack) {
  EXPECT_EQ(runFromMenuDir("C:\\QUIET.COM"), 0);
  EXPECT_EQ(runFromMenuDir("C:\\TOD.COM"), 0);
  EXPECT_EQ(dos_->currentDrive(), 'D');
  EXPECT_EQ(dos_->currentDirectory('D'), "\\WORK");

  // The report of TOD.COM is not taken a second time for a child that says nothing.
  EXPECT_EQ(runFromMenuDir("C:\\QUIET.COM"), 0);
  EXPECT_EQ(dos_->currentDrive(), 'C');
  EXPECT_EQ(runFromMenuDir("C:\\TOE.COM"), 0);
  EXPECT_EQ(dos_->currentDrive(), 'E');
  EXPECT_EQ(dos_->currentDirectory('E'), "\\DATA");

  // Both quiet children were told the same file, and it is the only one there.
  std::string names = readHost(root_ / "C" / "MENUDIR" / "names.txt");
  std::string first = names.substr(0, names.find('\n'));
  EXPECT_EQ(names, first + "\n" + first + "\n");
  ASSERT_EQ(sessionFiles(), std::vector<fs::path>{fs::path(first)});
  EXPECT_EQ(fs::file_size(first), 0u);
  EXPECT_EQ(fs::status(first).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  processes_.reset();
  EXPECT_TRUE(fs::is_empty(sessionFolder()));
}

TEST_F(ChildStateReuse, AFileTakenAwayOrWrittenBetweenChildrenIsMadeAnew) {
  EXPECT_EQ(runFromMenuDir("C:\\REMOVE.COM"), 0);
  EXPECT_EQ(dos_->currentDrive(), 'C');
  EXPECT_EQ(runFromMenuDir("C:\\TOD.COM"), 0);
  EXPECT_EQ(dos_->currentDrive(), 'D');

  // Something writes to the kept file while no child runs (a program left
  // running in the background, say): the next child does not report it.
  ASSERT_EQ(sessionFiles().size(), 1u);
  writeHost(sessionFiles()[0], "ZARVEK_CUR_DRIVE=E\nZARVEK_CWD_E=\\DATA\n");
  EXPECT_EQ(runFromMenuDir("C:\\QUIET.COM"), 0);
  EXPECT_EQ(dos_->currentDrive(), 'C');
  EXPECT_EQ(sessionFiles().size(), 1u);
}

TEST_F(ChildStateReuse, ALinkPutInPlaceOfTheFileIsNeitherFollowedNorEmptied) {
  fs::path precious = root_ / "PRECIOUS.TXT";
  writeHost(precious, "ZARVEK_CUR_DRIVE=E\nkeep me\n");
  writeHost(root_ / "C" / "LINK.COM",
            "#!/bin/sh\nrm -f \"$ZARVEK_STATE_RETURN\"\nln -s '" + precious.string() +
                "' \"$ZARVEK_STATE_RETURN\"\n",
            true);
  EXPECT_EQ(runFromMenuDir("C:\\LINK.COM"), 0);
  EXPECT_EQ(readHost(precious), "ZARVEK_CUR_DRIVE=E\nkeep me\n");
  EXPECT_EQ(dos_->currentDrive(), 'C');
  // The link is gone with the file it stood for; the next child gets a new file.
  for (const fs::path& p : sessionFiles()) EXPECT_FALSE(fs::is_symlink(p)) << p;
  EXPECT_EQ(runFromMenuDir("C:\\TOD.COM"), 0);
  EXPECT_EQ(dos_->currentDrive(), 'D');
  EXPECT_EQ(readHost(precious), "ZARVEK_CUR_DRIVE=E\nkeep me\n");
}

}  // namespace
