// The read-only attribute a directory search gives: what the running account
// may not write, by its effective ids and all its groups (supplementary ones
// included), and a file nobody may write even for root.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Dos.h"
#include "platform/tests/HostAccounts.h"
#include "platform/tests/TempRoot.h"

namespace {

using platform::attr::readOnly;

constexpr uid_t kAlice = 61401, kBob = 61402, kCarol = 61403, kDave = 61404;
constexpr gid_t kOffice = 61410;

TEST(ReadOnlyAttribute, FollowsWhatTheRunningAccountMayWrite) {
  REQUIRE_ROOT_FOR_ACCOUNTS();
  platformtest::TempRoot root{"zarvek-readonly"};
  ASSERT_EQ(chmod(root.c_str(), 0755), 0);
  const std::filesystem::path c = root / "C";
  std::filesystem::create_directory(c);
  struct File {
    const char* name;
    uid_t owner;
    gid_t group;
    mode_t mode;
  } files[] = {
      {"GROUPW.TXT", kBob, kOffice, 0664},  // writable by the office group
      {"OWNER.TXT", kBob, kBob, 0644},
      {"OPEN.TXT", kBob, kBob, 0666},
      {"MARKED.TXT", kAlice, kAlice, 0444},  // no write permission for anyone
  };
  for (const File& f : files) {
    platformtest::writeHost(c / f.name, "x");
    ASSERT_EQ(chown((c / f.name).c_str(), f.owner, f.group), 0);
    ASSERT_EQ(chmod((c / f.name).c_str(), f.mode), 0);
  }
  // Which of the files each account sees read-only, in the order above.
  struct Account {
    const char* who;
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;
    std::string readOnlyFiles;
  } accounts[] = {
      {"a member of the office group by a supplementary group", kAlice, kAlice, {kOffice}, "-R-R"},
      {"a member of the office group by his primary group", kDave, kOffice, {}, "-R-R"},
      {"an account outside the group", kCarol, kCarol, {}, "RR-R"},
      {"the owner", kBob, kBob, {}, "---R"},
      {"root", 0, 0, {}, "---R"},
  };
  const std::string results = (root / "results").string();
  for (const Account& a : accounts) {
    const int out = ::open(results.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(out, 0);
    const bool ran = platformtest::asAccount(a.uid, a.gid, [&] {
      platform::CriticalErrorHook hook;
      platform::Dos dos(platform::Dos::Options{root.string(), {}, "test"}, hook);
      std::string seen;
      for (const File& f : files) {
        platform::FindState state;
        platform::FindData found;
        if (!dos.findFirst(std::string("C:\\") + f.name, 0, state, found)) return false;
        seen += (found.attributes & readOnly) ? 'R' : '-';
      }
      return ::write(out, seen.data(), seen.size()) == static_cast<ssize_t>(seen.size());
    }, 022, a.groups);
    ::close(out);
    EXPECT_TRUE(ran) << a.who;
    EXPECT_EQ(platformtest::readHost(results), a.readOnlyFiles) << a.who;
  }
}

}  // namespace
