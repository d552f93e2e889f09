#include "installer/FileCopy.h"

#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "installer/tests/InstallerFixture.h"
#include "platform/FileSystem.h"
#include "platform/HostIo.h"
#include "platform/tests/FaultyFileSystem.h"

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

// Killed at any call of a copy over an installed program, the installer
// leaves the old program or the new one under its name, whole; the next copy
// into the folder takes away what the killed one left.
TEST_F(FileCopy, AKillAtAnyCallOfAReplacementLeavesTheOldProgramOrTheNew) {
  const std::string oldBytes = std::string(70000, 'o') + "old ZARVEK.EXE";
  const std::string newBytes = std::string(90000, 'n') + "new ZARVEK.EXE";
  put('A', "ZARVEK.EXE", newBytes);
  platformtest::FaultyFileSystem files;
  m.setFileSystem(files);
  int sawNew = 0;
  for (int killAt = 1;; ++killAt) {
    SCOPED_TRACE(killAt);
    put('C', "MENUDIR/ZARVEK.EXE", oldBytes);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int calls = 0;
      files.hook = [&](const platformtest::CallInfo& c) {
        if (c.changes && ++calls == killAt) _exit(99);
        return platformtest::Verdict::proceed();
      };
      _exit(copyFile(dos(), "A:\\ZARVEK.EXE", "C:\\MENUDIR\\ZARVEK.EXE") == CopyResult::ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    const std::optional<std::string> now = get('C', "MENUDIR/ZARVEK.EXE");
    ASSERT_TRUE(now.has_value()) << "the program is gone";
    ASSERT_TRUE(*now == oldBytes || *now == newBytes) << "a torn program of " << now->size() << " bytes";
    if (*now == newBytes) ++sawNew;
    // Nothing the killed copy left shows under a DOS name.
    for (const std::string& name : namesIn('C', "MENUDIR"))
      EXPECT_TRUE(name == "ZARVEK.EXE" || platform::host::isTemporaryName(name)) << name;
    // The next copy into the folder takes the killed one's temporary away.
    files.hook = nullptr;
    ASSERT_EQ(copyFile(dos(), "A:\\ZARVEK.EXE", "C:\\MENUDIR\\ZARVEK.EXE"), CopyResult::ok);
    EXPECT_EQ(namesIn('C', "MENUDIR"), std::vector<std::string>{"ZARVEK.EXE"});
    if (WEXITSTATUS(status) == 0) break;  // the copy ran to its end: every call was a kill point
    ASSERT_EQ(WEXITSTATUS(status), 99);
  }
  EXPECT_GE(sawNew, 1);
  m.setFileSystem(platform::host::kernel());
}

// The copy is on the disk before it takes the program's name, and the name
// is on the disk before the copy is called done.
TEST_F(FileCopy, TheCopyIsSyncedBeforeItsRenameAndTheFolderAfter) {
  put('A', "ZARVEK.EXE", "new");
  put('C', "MENUDIR/ZARVEK.EXE", "old");
  platformtest::FaultyFileSystem files;
  std::vector<std::string> calls;
  files.hook = [&](const platformtest::CallInfo& c) {
    if (c.call == platformtest::Call::fsync || c.call == platformtest::Call::rename) calls.push_back(platformtest::callName(c.call));
    return platformtest::Verdict::proceed();
  };
  m.setFileSystem(files);
  EXPECT_EQ(copyFile(dos(), "A:\\ZARVEK.EXE", "C:\\MENUDIR\\ZARVEK.EXE"), CopyResult::ok);
  m.setFileSystem(platform::host::kernel());
  EXPECT_EQ(calls, (std::vector<std::string>{"fsync", "rename", "fsync"}));
  EXPECT_EQ(get('C', "MENUDIR/ZARVEK.EXE"), "new");
}

}  // namespace
}  // namespace installer
