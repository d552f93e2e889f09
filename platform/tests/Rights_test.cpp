// What a set-id program runs with its rights: only a program where the host
// honours set-id. A share mounted nosuid is where the host trusts no code with
// rights, so neither does the machine, whoever owns the file there. The mounts
// are made in a forked child's own mount namespace.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Rights.h"
#include "platform/tests/TempRoot.h"

namespace fs = std::filesystem;

namespace {

// What untrustedFile says of each path, a line each ("trusted" for nothing),
// after `arrange` ran in a child of its own mount namespace; "" when that
// could not be made.
std::string judgedInNamespace(const std::function<bool()>& arrange, const std::vector<std::string>& paths) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return "";
  pid_t pid = fork();
  if (pid == 0) {
    close(pipeFds[0]);
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(2);
    if (!arrange()) _exit(3);
    std::string out;
    for (const std::string& p : paths) out += platform::rights::untrustedFile(p).value_or("trusted") + "\n";
    const bool written = write(pipeFds[1], out.data(), out.size()) == static_cast<ssize_t>(out.size());
    _exit(written ? 0 : 4);
  }
  close(pipeFds[1]);
  std::string got;
  char buffer[4096];
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? got : "";
}

TEST(Rights, AProgramIsRunWithTheMachinesRightsOnlyWhereSetIdHolds) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for a mount namespace";
  platformtest::TempRoot temp{"zarvek-rights"};
  const std::string base = temp.path().string();
  const std::string nosuid = base + "/share", honoured = base + "/disk", local = base + "/local";
  auto program = [](const std::string& path) {
    std::ofstream(path) << "#!/bin/sh\n";
    return chmod(path.c_str(), 0755) == 0;
  };
  const std::string judged = judgedInNamespace(
      [&] {
        for (const std::string& at : {nosuid, honoured, local}) fs::create_directories(at);
        return mount("tmpfs", nosuid.c_str(), "tmpfs", MS_NOSUID, "mode=0755,size=1m") == 0 &&
               mount("tmpfs", honoured.c_str(), "tmpfs", 0, "mode=0755,size=1m") == 0 &&
               program(nosuid + "/USAGE.EXE") && program(honoured + "/USAGE.EXE") &&
               symlink((nosuid + "/USAGE.EXE").c_str(), (local + "/USAGE.EXE").c_str()) == 0;
      },
      {nosuid + "/USAGE.EXE", honoured + "/USAGE.EXE", local + "/USAGE.EXE"});
  if (judged.empty()) GTEST_SKIP() << "no mount namespace with tmpfs mounts here";
  EXPECT_EQ(judged, nosuid + "/USAGE.EXE lies on a file system mounted nosuid\n" +  // root's, on the share
                        "trusted\n" +                                               // the same where set-id holds
                        nosuid + "/USAGE.EXE lies on a file system mounted nosuid\n");  // a local link to it
}

}  // namespace
