#pragma once
// Runs a piece of a test as another host account: a forked child switches to
// unused user and group ids (no account is created) and reports back through
// its exit status. Only root can switch; tests skip otherwise.
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <vector>

namespace platformtest {

inline bool canSwitchAccounts() { return geteuid() == 0; }

#define REQUIRE_ROOT_FOR_ACCOUNTS()                                                           \
  do {                                                                                        \
    if (!::platformtest::canSwitchAccounts())                                                 \
      GTEST_SKIP() << "needs root to act as a second host account (setresuid to unused ids)"; \
  } while (0)

// Runs `body` as uid/gid (with the supplementary groups `groups`, none by
// default) and umask `mask`; the result is what body returned, or false when
// the child did not end normally.
inline bool asAccount(uid_t uid, gid_t gid, const std::function<bool()>& body, mode_t mask = 022,
                      const std::vector<gid_t>& groups = {}) {
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    umask(mask);
    if (setgroups(groups.size(), groups.data()) != 0 || setresgid(gid, gid, gid) != 0 ||
        setresuid(uid, uid, uid) != 0)
      _exit(3);
    // An exception must not carry the child on into the rest of the tests.
    try {
      _exit(body() ? 0 : 1);
    } catch (...) {
      _exit(4);
    }
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A data directory shared by one group, as the shared set-up makes it: the
// machine root open to reach, drive C and C:\MENUDIR root's, of `group`,
// setgid 2770. Returns C:\MENUDIR's host path; false in `ok` when a step failed.
inline std::filesystem::path makeGroupDataDirectory(const std::filesystem::path& root, gid_t group, bool& ok) {
  const std::filesystem::path data = root / "C" / "MENUDIR";
  std::error_code e;
  std::filesystem::create_directories(data, e);
  ok = !e && chmod(root.c_str(), 0755) == 0;
  for (const std::filesystem::path& p : {root / "C", data})
    ok = ok && chown(p.c_str(), 0, group) == 0 && chmod(p.c_str(), 02770) == 0;
  return data;
}

}  // namespace platformtest
