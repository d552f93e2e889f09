// The unnamed files that hold a command's output: read back whole, for this
// account alone, and leaving no name in their folder, whether the file system
// makes unnamed files or not; one a killed run left under its temporary name
// goes with the next. The null device takes every write and gives nothing.
#include "platform/Streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/HostIo.h"
#include "platform/tests/TempRoot.h"

namespace platform::host {
namespace {

namespace fs = std::filesystem;

// A file system without unnamed files (as some network mounts are), which can
// also end the process at the removal of a name, as a kill there would.
class NoUnnamedFiles : public FileSystem {
 public:
  bool killAtUnlink = false;
  int open(const std::string& path, int flags, mode_t mode) override {
    if ((flags & O_TMPFILE) == O_TMPFILE) {
      errno = EOPNOTSUPP;
      return -1;
    }
    return FileSystem::open(path, flags, mode);
  }
  int unlink(const std::string& path) override {
    if (killAtUnlink) _exit(9);
    return FileSystem::unlink(path);
  }
};

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  return names;
}

std::string readBack(int fd) {
  std::string bytes;
  char buffer[4096];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
    if (n <= 0) return bytes;
    bytes.append(buffer, static_cast<size_t>(n));
    at += n;
  }
}

TEST(HeldFiles, HoldTheBytesForThisAccountAloneAndLeaveNoName) {
  platformtest::TempRoot dir{"zarvek-held"};
  NoUnnamedFiles noUnnamed;
  for (FileSystem* files : {&kernel(), static_cast<FileSystem*>(&noUnnamed)}) {
    SCOPED_TRACE(files == &kernel() ? "unnamed from the start" : "named, then the name removed");
    const mode_t mask = umask(0);
    const int fd = openHeldFile(*files, dir.string());
    umask(mask);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    EXPECT_TRUE(namesIn(dir.path()).empty());
    const std::string bytes(100000, 'x');
    ASSERT_TRUE(writeAll(fd, bytes));
    EXPECT_EQ(readBack(fd), bytes);
    struct stat st;
    ASSERT_EQ(fstat(fd, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC) << "no child program inherits it unasked";
    closeDescriptor(fd);
  }
}

TEST(HeldFiles, OneAKilledRunLeftUnderItsNameGoesWithTheNext) {
  platformtest::TempRoot dir{"zarvek-held"};
  const pid_t child = fork();
  if (child == 0) {
    NoUnnamedFiles killed;
    killed.killAtUnlink = true;
    (void)openHeldFile(killed, dir.string());
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9);
  std::vector<std::string> left = namesIn(dir.path());
  ASSERT_EQ(left.size(), 1u);
  EXPECT_TRUE(isTemporaryName(left[0])) << left[0] << " is of the scheme the sweep knows";
  const int fd = openHeldFile(kernel(), dir.string());
  ASSERT_GE(fd, 0);
  closeDescriptor(fd);
  EXPECT_TRUE(namesIn(dir.path()).empty());
}

TEST(HeldFiles, AFolderThatTakesNoFileGivesNone) {
  errno = 0;
  EXPECT_EQ(openHeldFile(kernel(), "/nonexistent-folder-of-the-test"), -1);
  EXPECT_EQ(errno, ENOENT);
}

TEST(NullDevice, TakesEveryWriteAndGivesNothing) {
  const int fd = openNullDevice();
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(writeAll(fd, "gone"));
  char c;
  EXPECT_EQ(readSome(fd, &c, 1), 0);
  closeDescriptor(fd);
}

}  // namespace
}  // namespace platform::host
