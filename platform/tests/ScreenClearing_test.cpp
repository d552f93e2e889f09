// What CLS clears a terminal with, from each type's own description: its
// clear code, else its cursor home and clear to the end, else line feeds
// enough to scroll the page away; and which description a type name gets.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/TerminalCodes.h"
#include "platform/TerminalType.h"

namespace platform {
namespace {

TerminfoDescription describe(const std::string& type) {
  const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  TerminfoDescription d = terminalType::describedAs(type, fd);
  ::close(fd);
  return d;
}

TEST(ScreenClearing, EachTerminalTypeIsClearedByItsDescriptionsCode) {
  const struct {
    const char* type;
    const char* clearing;
  } cases[] = {
      {"xterm-256color", "\x1b[H\x1b[2J"}, {"xterm", "\x1b[H\x1b[2J"}, {"screen", "\x1b[H\x1b[J"},
      {"tmux-256color", "\x1b[H\x1b[J"},   {"linux", "\x1b[H\x1b[J"},  {"vt100", "\x1b[H\x1b[J"},  // without its padding
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    const TerminfoDescription d = describe(c.type);
    ASSERT_FALSE(d.strings.empty()) << "the host describes it";
    EXPECT_EQ(screenClearing(d), c.clearing);
  }
}

TEST(ScreenClearing, WithoutAClearCodeTheCursorGoesHomeAndTheRestIsCleared) {
  TerminfoDescription d;
  d.strings["cup"] = "\x1b[%i%p1%d;%p2%dH";
  d.strings["ed"] = "\x1b[J";
  EXPECT_EQ(screenClearing(d), "\x1b[1;1H\x1b[J");
  d.strings["home"] = "\x1b[H";
  EXPECT_EQ(screenClearing(d), "\x1b[H\x1b[J");
  d.strings.erase("ed");
  d.numbers["lines"] = 3;
  EXPECT_EQ(screenClearing(d), "\n\n\n") << "home alone clears nothing";
}

TEST(ScreenClearing, ATerminalThatCannotClearIsScrolledByLineFeeds) {
  TerminfoDescription dumb = describe("dumb");
  ASSERT_FALSE(dumb.strings.empty());
  dumb.numbers["lines"] = 40;  // as a terminal of that size reports it
  EXPECT_EQ(screenClearing(dumb), std::string(40, '\n'));
  EXPECT_EQ(screenClearing(TerminfoDescription{}), std::string(25, '\n')) << "no description: a page";
}

TEST(ScreenClearing, AnUndescribedMemberOfTheXtermFamilyIsXterm256color) {
  EXPECT_EQ(describe("xterm-nonesuch").strings, describe("xterm-256color").strings);
  EXPECT_TRUE(describe("nonesuch").strings.empty());
  EXPECT_TRUE(describe("").strings.empty());
}

}  // namespace
}  // namespace platform
