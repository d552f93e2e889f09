/*
 * Checks copyFile and copyErrorText on the fixture's drives, which are folders of the host. The
 * tests write a source through the host file system, copy it by DOS paths and read the target back
 * through the host, so the copier's reading never judges its own writing. Listing the target
 * folder as well shows whether a copy left a second file beside the result.
 */
#include "installer/FileCopy.h"

#include <sys/mount.h>
#include <unistd.h>

#include <random>

#include "installer/tests/InstallerFixture.h"

namespace installer {
namespace {

class FileCopy : public InstallerTest {
 protected:
  platform::Dos& dos() { return m.dos(); }
  // Directory iteration has no fixed order, so the names are sorted before they are compared.
  std::vector<std::string> namesIn(char drive, const std::string& dir) {
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(host(drive, dir)))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(FileCopy, CopiesEveryByteAndMakesTheDirectory) {
  std::mt19937 random(3);
  // An odd length is no multiple of an even buffer size, so such a copy ends with a partial read.
  std::string bytes(200001, '\0');  // several buffers' worth
  for (char& b : bytes) b = static_cast<char>(random());
  put('A', "BIG.DAT", bytes);
  EXPECT_EQ(copyFile(dos(), "A:\\BIG.DAT", "C:\\MENUDIR\\BIG.DAT"), CopyResult::ok);
  EXPECT_EQ(get('C', "MENUDIR/BIG.DAT"), bytes);
  EXPECT_EQ(namesIn('C', "MENUDIR"), std::vector<std::string>{"BIG.DAT"});
  // Over an old file of another size.
  put('A', "BIG.DAT", "short");
  EXPECT_EQ(copyFile(dos(), "A:\\BIG.DAT", "C:\\MENUDIR\\BIG.DAT"), CopyResult::ok);
  EXPECT_EQ(get('C', "MENUDIR/BIG.DAT"), "short");
  EXPECT_EQ(namesIn('C', "MENUDIR"), std::vector<std::string>{"BIG.DAT"});
  // An empty file.
  put('A', "EMPTY", "");
  EXPECT_EQ(copyFile(dos(), "A:\\EMPTY", "C:\\EMPTY"), CopyResult::ok);
  EXPECT_EQ(get('C', "EMPTY"), "");
}

TEST_F(FileCopy, FailuresAndTheirTexts) {
  EXPECT_EQ(copyFile(dos(), "A:\\NONE.EXE", "C:\\NONE.EXE"), CopyResult::sourceMissing);
  EXPECT_FALSE(hostExists('C', "NONE.EXE"));
  put('A', "X.TXT", "x");
  EXPECT_EQ(copyFile(dos(), "A:\\X.TXT", "Q:\\X.TXT"), CopyResult::cannotCreate);  // no drive Q
  EXPECT_EQ(copyErrorText(CopyResult::sourceMissing), "Error...File Not Found");
  EXPECT_EQ(copyErrorText(CopyResult::cannotCreate), "Error Creating File");
  EXPECT_EQ(copyErrorText(CopyResult::readFailed), "Error Reading File");
  EXPECT_EQ(copyErrorText(CopyResult::writeFailed), "Error Writing File");
  EXPECT_EQ(copyErrorText(static_cast<CopyResult>(-9)), "Error Copying File");
}

// Both paths name one file, so emptying the target before reading would destroy the source.
TEST_F(FileCopy, ACopyOntoItselfKeepsTheFile) {
  put('C', "SAME.TXT", "same bytes");
  EXPECT_EQ(copyFile(dos(), "C:\\SAME.TXT", "C:\\SAME.TXT"), CopyResult::ok);
  EXPECT_EQ(get('C', "SAME.TXT"), "same bytes");
}

// A drive on a small file system of its own, to fill it. Needs the right to mount.
TEST_F(FileCopy, FullDiskKeepsTheOldFile) {
  m.addDrive('D');
  const std::string folder = m.hostPathOfDrive('D');
  // The user id is tested first, so mount is tried only as root. Files must be put after it,
  // because a mount hides what the folder held before.
  if (geteuid() != 0 || mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a small file system here";
  // Declared after the mount succeeded, so a skipped test unmounts nothing; it runs before the
  // fixture's machine is destroyed.
  struct Unmount {
    std::string path;
    ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
  } unmount{folder};
  put('D', "MANUAL.DOC", "the old manual");
  // 256 KiB cannot fit into the 64 KiB file system.
  put('A', "MANUAL.DOC", std::string(256 * 1024, 'm'));
  const int bells = m.bells();
  EXPECT_EQ(copyFile(dos(), "A:\\MANUAL.DOC", "D:\\MANUAL.DOC"), CopyResult::writeFailed);
  EXPECT_EQ(get('D', "MANUAL.DOC"), "the old manual");
  EXPECT_EQ(namesIn('D', ""), std::vector<std::string>{"MANUAL.DOC"});
  EXPECT_GT(m.bells(), bells);  // the critical-error handler was told
}

}  // namespace
}  // namespace installer
