// The menu's hand-over of its MTMP.BAT to the command processor: believed only
// from the machine's own account, whatever the sender claims, and read through
// the descriptor handed over.
#include "platform/HandOver.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "platform/HostIo.h"
#include "platform/tests/HostAccounts.h"
#include "platform/tests/TempRoot.h"

namespace {

using platform::host::HandOverChannel;

constexpr uid_t kOperator = 4646;

// A child sends the batch file as `sender` (root stays root); what the
// processor takes when it believes `trusted`.
std::optional<platform::host::HandedBatch> handedBy(uid_t sender, uid_t trusted, const std::string& file) {
  HandOverChannel channel;
  EXPECT_GE(channel.childEnd(), 0);
  setenv(platform::host::handOverVariable, std::to_string(channel.childEnd()).c_str(), 1);
  auto send = [&] {
    const int fd = platform::host::openForHandOver(file);
    const bool sent = fd >= 0 && platform::host::handOver("C:\\MENUDIR\\MTMP.BAT", fd, true);
    if (fd >= 0) close(fd);
    return sent;
  };
  bool sent = sender == 0 ? platformtest::asAccount(0, 0, send) : platformtest::asAccount(sender, sender, send);
  unsetenv(platform::host::handOverVariable);
  channel.childStarted();
  EXPECT_TRUE(sent);
  return channel.take(trusted);
}

TEST(HandOver, OnlyTheMachinesOwnAccountIsBelieved) {
  REQUIRE_ROOT_FOR_ACCOUNTS();
  platformtest::TempRoot root{"zarvek-handover"};
  ASSERT_EQ(chmod(root.path().c_str(), 0755), 0);
  const std::string file = root.string() + "/MTMP.BAT";
  std::ofstream(file) << "ECHO the item\r\n";
  ASSERT_EQ(chmod(file.c_str(), 0644), 0);
  struct Case {
    const char* what;
    uid_t sender, trusted;
    bool believed;
  };
  const Case cases[] = {
      {"the machine's account", 0, 0, true},
      {"an operator's program on a shared machine", kOperator, 0, false},
      {"the owner of a personal machine", kOperator, kOperator, true},
      {"another account than the owner", 0, kOperator, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<platform::host::HandedBatch> got = handedBy(c.sender, c.trusted, file);
    ASSERT_EQ(got.has_value(), c.believed);
    if (!got) continue;
    EXPECT_EQ(got->dosPath, "C:\\MENUDIR\\MTMP.BAT");
    EXPECT_TRUE(got->prompt);
    EXPECT_EQ(platform::host::readWholeDescriptor(got->fd, 1 << 16), std::optional<std::string>("ECHO the item\r\n"));
    close(got->fd);
  }
}

TEST(HandOver, WithoutAChannelNothingIsSent) {
  platformtest::TempRoot root{"zarvek-handover"};
  const std::string file = root.string() + "/MTMP.BAT";
  std::ofstream(file) << "ECHO the item\r\n";
  const int fd = platform::host::openForHandOver(file);
  ASSERT_GE(fd, 0);
  unsetenv(platform::host::handOverVariable);
  EXPECT_FALSE(platform::host::haveHandOverChannel());
  EXPECT_FALSE(platform::host::handOver("C:\\MENUDIR\\MTMP.BAT", fd, false));
  // A descriptor that is no socket is no channel either.
  setenv(platform::host::handOverVariable, "0", 1);
  EXPECT_FALSE(platform::host::haveHandOverChannel());
  EXPECT_FALSE(platform::host::handOver("C:\\MENUDIR\\MTMP.BAT", fd, false));
  unsetenv(platform::host::handOverVariable);
  close(fd);
}

// Only a regular file is handed over: a link or a device put in its place is
// refused when the menu asks, so that it can say so while the operator is there.
TEST(HandOver, OnlyARegularFileIsOpenedForIt) {
  platformtest::TempRoot root{"zarvek-handover"};
  const std::string file = root.string() + "/MTMP.BAT", link = root.string() + "/LINK.BAT";
  std::ofstream(file) << "ECHO the item\r\n";
  ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
  struct Case {
    const char* what;
    std::string path;
    bool opened;
  } cases[] = {
      {"a file", file, true},
      {"a link", link, false},
      {"a device", "/dev/null", false},
      {"a folder", root.string(), false},
      {"nothing", root.string() + "/NONE.BAT", false},
  };
  for (const Case& c : cases) {
    const int fd = platform::host::openForHandOver(c.path);
    EXPECT_EQ(fd >= 0, c.opened) << c.what;
    if (fd >= 0) close(fd);
  }
}

}  // namespace
