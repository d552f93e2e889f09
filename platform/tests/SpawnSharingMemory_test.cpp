// host::spawn starts a child that shares this process's memory until its exec:
// the child still starts with default signals and nothing blocked, this
// process keeps its own mask, and a child that cannot start leaves nothing.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/HostProcesses.h"
#include "platform/tests/TempRoot.h"

namespace fs = std::filesystem;
using platform::host::SpawnOptions;
using platformtest::readHost;

namespace {

int openDescriptors() {
  int n = 0;
  for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
    (void)e;
    ++n;
  }
  return n;
}

TEST(SpawnSharingMemory, TheChildStartsUnblockedAndThisProcessKeepsItsMask) {
  platformtest::TempRoot root{"zarvek-spawn"};
  sigset_t usr1, before, after;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  ASSERT_EQ(sigprocmask(SIG_BLOCK, &usr1, &before), 0);
  struct sigaction ign {}, oldTerm;
  ign.sa_handler = SIG_IGN;
  sigaction(SIGTERM, &ign, &oldTerm);

  SpawnOptions o;
  o.workingDirectory = root.path().string();
  pid_t pid = platform::host::spawn("/bin/sh", {"sh", "-c", "grep -E '^Sig(Blk|Ign)' /proc/self/status > sig.txt"}, o);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(platform::host::waitFor(pid), 0);
  EXPECT_EQ(readHost(root / "sig.txt"), "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");

  ASSERT_EQ(sigprocmask(SIG_SETMASK, &before, &after), 0);
  sigaction(SIGTERM, &oldTerm, nullptr);
  EXPECT_TRUE(sigismember(&after, SIGUSR1));
  EXPECT_FALSE(sigismember(&after, SIGINT));
  EXPECT_FALSE(sigismember(&after, SIGCHLD));
}

TEST(SpawnSharingMemory, AChildThatCannotStartLeavesNoProcessAndNoDescriptor) {
  platformtest::TempRoot root{"zarvek-spawn-fail"};
  const std::string notAProgram = (root / "data.txt").string();
  platformtest::writeHost(root / "data.txt", "data");  // no execute bit
  const std::string noShell = (root / "script").string();
  platformtest::writeHost(root / "script", "touch PWNED\n", true);  // no #!: never handed to a shell
  const int descriptors = openDescriptors();
  struct Case {
    std::string file;
    std::string folder;
    int error;
  } cases[] = {
      {"/nonexistent/program", "", ENOENT},
      {"/bin/sh", "/nonexistent/folder", ENOENT},
      {notAProgram, "", EACCES},
      {noShell, root.path().string(), ENOEXEC},
  };
  for (const Case& c : cases) {
    SpawnOptions o;
    o.workingDirectory = c.folder;
    errno = 0;
    EXPECT_EQ(platform::host::spawn(c.file, {c.file}, o), -1) << c.file;
    EXPECT_EQ(errno, c.error) << c.file;
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << c.file;  // no child of ours is left
    EXPECT_EQ(errno, ECHILD);
  }
  // Many children in a row keep the descriptors and the memory as they were.
  for (int i = 0; i < 200; ++i) {
    pid_t pid = platform::host::spawn("/bin/true", {"true"}, SpawnOptions{});
    ASSERT_GT(pid, 0);
    ASSERT_EQ(platform::host::waitFor(pid), 0);
  }
  EXPECT_EQ(openDescriptors(), descriptors);
  EXPECT_FALSE(fs::exists(root / "PWNED"));
}

TEST(SpawnSharingMemory, DescriptorsArePlacedAndOneOnItsOwnPlaceStaysOpen) {
  platformtest::TempRoot root{"zarvek-spawn-fds"};
  std::string out = (root / "out.txt").string();
  int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 3);
  SpawnOptions o;
  o.stdoutFd = fd;
  o.stderrFd = fd;
  pid_t pid = platform::host::spawn("/bin/sh", {"sh", "-c", "echo out; echo err >&2"}, o);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(platform::host::waitFor(pid), 0);
  ::close(fd);
  EXPECT_EQ(readHost(root / "out.txt"), "out\nerr\n");
}

}  // namespace
