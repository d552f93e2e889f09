// Faults in the DOS layer that the main Dos tests let through: aliases of
// odd host names, the system bit of the search mask, and replaceFile's
// new-file permissions and refusals.
#include <sys/stat.h>

#include <filesystem>
#include <iterator>
#include <memory>
#include <set>

#include <gtest/gtest.h>

#include "platform/Dos.h"
#include "platform/tests/TempRoot.h"

namespace fs = std::filesystem;
using platform::CriticalError;
using platform::CriticalErrorHook;
using platform::Dos;
using platform::FindData;
using platform::FindState;
using platformtest::readHost;
using platformtest::writeHost;
namespace attr = platform::attr;

namespace {

class DosStrength : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(root_ / "C");
    hook_.install([this](const CriticalError&) { ++errors_; });
    dos_ = std::make_unique<Dos>(Dos::Options{root_.string(), {}, "test"}, hook_);
  }
  fs::path c() const { return root_ / "C"; }
  std::set<std::string> find(std::string_view pattern, uint8_t mask) {
    std::set<std::string> names;
    FindState st;
    FindData d;
    for (bool ok = dos_->findFirst(pattern, mask, st, d); ok; ok = dos_->findNext(st, d)) names.insert(d.name);
    return names;
  }

  platformtest::TempRoot root_{"zarvek-dos-strength"};
  CriticalErrorHook hook_;
  int errors_ = 0;
  std::unique_ptr<Dos> dos_;
};

// The extension of an alias comes from the host name's last dot, as VFAT
// forms it; a name that ends in a dot has no extension and is no 8.3 name.
TEST_F(DosStrength, AliasesTakeTheLastDotAndATrailingDotIsNoDosName) {
  struct {
    const char* host;
    const char* alias;
  } cases[] = {
      {"backup.2024.tar.gz", "BACKUP~1.GZ"},
      {"my.file.txt", "MYFILE~1.TXT"},
      {"notes.", "NOTES~1"},
  };
  for (const auto& k : cases) writeHost(c() / k.host, k.host);
  std::set<std::string> got = find("C:\\*.*", 0);
  for (const auto& k : cases) {
    EXPECT_TRUE(got.count(k.alias)) << k.host << " should show as " << k.alias;
    EXPECT_EQ(dos_->readFile(std::string("C:\\") + k.alias), k.host) << k.alias;
  }
  EXPECT_EQ(got.size(), 3u);
}

// A FIFO, socket or device is a system entry: a search without the system
// bit never offers it to a program that would open it.
TEST_F(DosStrength, SystemEntriesNeedTheSystemBit) {
  writeHost(c() / "PLAIN.TXT", "");
  ASSERT_EQ(mkfifo((c() / "PIPE").c_str(), 0666), 0);
  EXPECT_EQ(find("C:\\*.*", 0), (std::set<std::string>{"PLAIN.TXT"}));
  EXPECT_EQ(find("C:\\*.*", 0x12), (std::set<std::string>{"PLAIN.TXT"}));
  EXPECT_EQ(find("C:\\*.*", 0x04), (std::set<std::string>{"PLAIN.TXT", "PIPE"}));
  FindState st;
  FindData d;
  ASSERT_TRUE(dos_->findFirst("C:\\PIPE", 0x16, st, d));
  EXPECT_NE(d.attributes & attr::system, 0);
}

TEST_F(DosStrength, ReplaceFileMakesNewProgramsExecutableAndNothingElse) {
  struct {
    const char* dos;
    const char* host;
    bool exec;
  } cases[] = {
      {"C:\\TOOL.EXE", "TOOL.EXE", true},
      {"C:\\tool.com", "TOOL.COM", true},
      {"C:\\MENU.BAT", "MENU.BAT", false},
      {"C:\\MENU.GLO", "MENU.GLO", false},
  };
  for (const auto& k : cases) {
    ASSERT_TRUE(dos_->replaceFile(k.dos, "bytes")) << k.dos;
    EXPECT_EQ(readHost(c() / k.host), "bytes") << k.dos;
    bool exec = (fs::status(c() / k.host).permissions() & fs::perms::owner_exec) != fs::perms::none;
    EXPECT_EQ(exec, k.exec) << k.dos;
  }
}

TEST_F(DosStrength, ExclusiveCreateMakesProgramsExecutableToo) {
  ASSERT_TRUE(dos_->createExclusive("C:\\NEW.EXE").isOpen());
  ASSERT_TRUE(dos_->createExclusive("C:\\MESS01.000").isOpen());
  EXPECT_NE(fs::status(c() / "NEW.EXE").permissions() & fs::perms::owner_exec, fs::perms::none);
  EXPECT_EQ(fs::status(c() / "MESS01.000").permissions() & fs::perms::owner_exec, fs::perms::none);
}

// Only a regular file is replaced: a FIFO (or device) where the file should
// be stays what it is, and nothing is left beside it.
TEST_F(DosStrength, ReplaceFileLeavesAnythingButARegularFileAlone) {
  ASSERT_EQ(mkfifo((c() / "GROUPS.DAT").c_str(), 0666), 0);
  EXPECT_FALSE(dos_->replaceFile("C:\\GROUPS.DAT", "data"));
  struct stat st;
  ASSERT_EQ(lstat((c() / "GROUPS.DAT").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(c()), fs::directory_iterator()), 1);
}

// A drive whose folder lies inside another drive's: a host path there is
// named on the drive of the deepest folder that holds it.
TEST_F(DosStrength, AHostPathIsNamedOnTheDeepestDriveHoldingIt) {
  fs::create_directories(c() / "deep" / "SUB");
  Dos nested(Dos::Options{root_.string(), {{'D', (c() / "deep").string()}}, "test"}, hook_);
  EXPECT_EQ(nested.dosPathOfHost((c() / "deep" / "SUB").string()), "D:\\SUB");
  EXPECT_EQ(nested.dosPathOfHost((c() / "deep").string()), "D:\\");
  EXPECT_EQ(nested.dosPathOfHost(c().string()), "C:\\");
}

// Only A: to Z: name drives: any other prefix is no path at all and never
// asks the operator about a drive that cannot exist.
TEST_F(DosStrength, APrefixThatIsNoDriveLetterFailsWithoutACriticalError) {
  fs::create_directory(root_ / "1");
  writeHost(root_ / "1" / "X.TXT", "x");
  for (const char* path : {"1:\\X.TXT", "?:\\X.TXT", "::X.TXT"}) {
    EXPECT_FALSE(dos_->exists(path)) << path;
    EXPECT_FALSE(dos_->readFile(path)) << path;
    EXPECT_FALSE(dos_->replaceFile(path, "y")) << path;
  }
  EXPECT_EQ(errors_, 0);
  EXPECT_EQ(readHost(root_ / "1" / "X.TXT"), "x");
}

TEST(DosSessionNames, AreCutToSixtyFourCharacters) {
  EXPECT_EQ(Dos::sanitizeSessionName(std::string(300, 'a')), std::string(64, 'a'));
  EXPECT_EQ(Dos::sanitizeSessionName("/dev/" + std::string(100, 'p')), std::string(64, 'p'));
}

}  // namespace
