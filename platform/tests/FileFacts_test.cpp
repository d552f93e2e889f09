// A look at a host file as plain values: what kind of file it is (through a
// link or not), which file (a second name of it is the same one), its
// permission bits without its type, and a modification time set to the
// nanosecond.
#include "platform/FileFacts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "platform/FileSystem.h"
#include "platform/tests/TempRoot.h"

namespace platform::host {
namespace {

namespace fs = std::filesystem;

// Google Test builds a new fixture for each test, so every test starts with its own temporary
// folder and reuses file names freely.
class FileFactsTest : public ::testing::Test {
 public:
  platformtest::TempRoot dir{"zarvek-facts"};
  FileSystem& files = kernel();
  std::string at(const std::string& name) { return (dir / name).string(); }
};

TEST_F(FileFactsTest, KindsThroughALinkAndOfTheLinkItself) {
  platformtest::writeHost(at("file.txt"), "12345");
  fs::create_directory(at("folder"));
  fs::create_symlink(at("file.txt"), at("link"));
  // The target is never created, so following this link finds nothing, while the entry itself
  // still exists and is a link.
  fs::create_symlink(at("nowhere"), at("dangling"));
  ASSERT_EQ(mkfifo(at("fifo").c_str(), 0600), 0);
  const struct {
    // An empty optional stands for a look that must return no facts.
    const char* name;
    std::optional<FileFacts::Kind> followed, entry;
  } cases[] = {
      {"file.txt", FileFacts::Kind::regular, FileFacts::Kind::regular},
      {"folder", FileFacts::Kind::folder, FileFacts::Kind::folder},
      {"link", FileFacts::Kind::regular, FileFacts::Kind::link},
      {"dangling", std::nullopt, FileFacts::Kind::link},
      {"fifo", FileFacts::Kind::other, FileFacts::Kind::other},
      {"missing", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, so that the ENOENT expected below comes from this look and is not
    // left over from an earlier one.
    errno = 0;
    std::optional<FileFacts> followed = look(files, at(c.name));
    EXPECT_EQ(followed ? std::optional(followed->kind) : std::nullopt, c.followed);
    if (!followed) {
      EXPECT_EQ(errno, ENOENT);
    }
    std::optional<FileFacts> entry = lookAtEntry(files, at(c.name));
    EXPECT_EQ(entry ? std::optional(entry->kind) : std::nullopt, c.entry);
  }
  EXPECT_EQ(look(files, at("file.txt"))->size, 5u);
}

TEST_F(FileFactsTest, ASecondNameAndAnOpenFileAreTheSameFileWithItsOwnBits) {
  platformtest::writeHost(at("a.txt"), "a");
  // Set-user-ID plus 0751. The raw st_mode of this regular file would be 0104751, so the check
  // below fails if the type bits are left in.
  ASSERT_EQ(chmod(at("a.txt").c_str(), 04751), 0);
  fs::create_hard_link(at("a.txt"), at("b.txt"));
  // The same byte as in a.txt, so equal content or size cannot pass for being the same file.
  platformtest::writeHost(at("c.txt"), "a");
  const FileFacts a = *look(files, at("a.txt"));
  EXPECT_EQ(a.mode, 04751u) << "the permission bits alone, not the file's type";
  EXPECT_EQ(a.owner, geteuid());
  EXPECT_TRUE(a.sameFileAs(*look(files, at("b.txt"))));
  EXPECT_FALSE(a.sameFileAs(*look(files, at("c.txt"))));
  const int fd = ::open(at("b.txt").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // Opened as b.txt but compared with the facts taken through a.txt. The look must come before the
  // close, since it works on the descriptor alone.
  std::optional<FileFacts> open = lookAt(files, fd);
  ::close(fd);
  ASSERT_TRUE(open);
  EXPECT_TRUE(open->sameFileAs(a));
  // Nothing is opened after the close, so the number still names no open file here.
  EXPECT_FALSE(lookAt(files, fd)) << "a closed descriptor";
}

TEST_F(FileFactsTest, AModificationTimeIsSetToTheNanosecond) {
  platformtest::writeHost(at("old.txt"), "old");
  platformtest::writeHost(at("copy.txt"), "old");
  // The first entry is the access time, which UTIME_OMIT leaves as it is; the second is the
  // modification time, in seconds and nanoseconds.
  struct timespec times[2] = {{0, UTIME_OMIT}, {1234567890, 123456789}};
  ASSERT_EQ(utimensat(AT_FDCWD, at("old.txt").c_str(), times, 0), 0);
  const FileFacts old = *look(files, at("old.txt"));
  const int fd = ::open(at("copy.txt").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(setModified(files, fd, old.modified), 0);
  ::close(fd);
  // Compared with the literal time, not with old.modified: if look cut times to microseconds, both
  // files would give 123456000 and agree with each other.
  EXPECT_EQ(look(files, at("copy.txt"))->modified, (FileTime{1234567890, 123456789}));
}

TEST_F(FileFactsTest, OnlyAnExecutableFileMayBeExecuted) {
  platformtest::writeHost(at("plain"), "#!/bin/sh\n");
  ASSERT_EQ(chmod(at("plain").c_str(), 0644), 0);
  // The same text as in plain, so only the permission bits can make the answers differ.
  platformtest::writeHost(at("program"), "#!/bin/sh\n");
  ASSERT_EQ(chmod(at("program").c_str(), 0755), 0);
  EXPECT_FALSE(mayExecute(at("plain")));  // root too: no execute bit at all
  EXPECT_TRUE(mayExecute(at("program")));
  EXPECT_FALSE(mayExecute(at("missing")));
}

}  // namespace
}  // namespace platform::host
