// CLS clears the terminal with the code its description (TERM) gives, and a
// terminal that has none (or a type the host does not know) is scrolled
// clear by line feeds, as many as it has rows; a file or a pipe gets nothing.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "command/CommandProcessor.h"
#include "platform/Headless.h"
#include "platform/tests/TempRoot.h"

namespace {

class ClearScreen : public ::testing::Test {
 public:
  platform::HeadlessMachine hm;
  int master = -1, slave = -1;

  ClearScreen() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(master, 0);
    EXPECT_EQ(grantpt(master), 0);
    EXPECT_EQ(unlockpt(master), 0);
    slave = ::open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(slave, 0);
    struct winsize size {};
    size.ws_row = 30;
    size.ws_col = 80;
    EXPECT_EQ(ioctl(master, TIOCSWINSZ, &size), 0);
  }
  ~ClearScreen() override {
    ::close(slave);
    ::close(master);
  }
  // What CLS sends to the terminal under that type.
  std::string cls(const std::string& type, int out = -1) {
    command::CommandProcessor::Options o;
    o.inputFd = slave;
    o.outputFd = o.errorFd = out < 0 ? slave : out;
    command::CommandProcessor cp(hm.dos(), o);
    cp.loadEnvironment({"PATH=/usr/bin:/bin", "TERM=" + type});
    cp.runLine("CLS");
    return shown();
  }
  std::string shown() {
    std::string out;
    char b[512];
    struct pollfd p {master, POLLIN, 0};
    while (poll(&p, 1, 100) == 1 && (p.revents & POLLIN)) {
      const ssize_t n = ::read(master, b, sizeof b);
      if (n <= 0) break;
      out.append(b, static_cast<size_t>(n));
    }
    return out;
  }
};

std::string lineFeeds(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += "\r\n";  // as the terminal sends a line feed on
  return out;
}

TEST_F(ClearScreen, TheTerminalsOwnClearCode) {
  EXPECT_EQ(cls("xterm-256color"), "\x1b[H\x1b[2J");
  EXPECT_EQ(cls("vt100"), "\x1b[H\x1b[J");
  EXPECT_EQ(cls("xterm-nonesuch"), "\x1b[H\x1b[2J") << "the xterm family's";
}

TEST_F(ClearScreen, ATerminalWithoutOneIsScrolledClearByLineFeeds) {
  EXPECT_EQ(cls("dumb"), lineFeeds(30)) << "its rows";
  EXPECT_EQ(cls("nonesuch"), lineFeeds(30)) << "an unknown type";
  EXPECT_EQ(cls(""), lineFeeds(30));
}

TEST_F(ClearScreen, ATerminalResizedSinceIsScrolledByItsRowsNow) {
  command::CommandProcessor::Options o;
  o.inputFd = o.outputFd = o.errorFd = slave;
  command::CommandProcessor cp(hm.dos(), o);
  cp.loadEnvironment({"PATH=/usr/bin:/bin", "TERM=dumb"});
  cp.runLine("CLS");
  EXPECT_EQ(shown(), lineFeeds(30));
  struct winsize size {};
  size.ws_row = 41;
  size.ws_col = 80;
  ASSERT_EQ(ioctl(master, TIOCSWINSZ, &size), 0);
  cp.runLine("CLS");
  EXPECT_EQ(shown(), lineFeeds(41));
}

TEST_F(ClearScreen, AFileGetsNothing) {
  platformtest::TempRoot dir{"zarvek-cls"};
  const std::string file = (dir / "out.txt").string();
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(cls("xterm-256color", fd), "");
  EXPECT_EQ(platformtest::readHost(file), "");
  ::close(fd);
}

}  // namespace
