// A frame the terminal did not take whole (a write that failed part-way, a
// non-blocking terminal that stays full) is drawn again whole: the console
// never compares the next frame with cells that did not reach the terminal.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "platform/HostIo.h"
#include "platform/TerminalConsole.h"
#include "platform/tests/ConsoleOptions.h"
#include "tests/support/FaultyFileSystem.h"
#include "platform/tests/PtyChild.h"

namespace platform {
namespace {

// A child that ends early fails its test instead of ending the suite.
const bool pipeSignalIgnored = signal(SIGPIPE, SIG_IGN) != SIG_ERR;

void putText(TextScreen& page, int row, std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i)
    page.put(row, static_cast<int>(i), static_cast<uint8_t>(text[i]), 0x07);
}

TEST(FrameNotTaken, IsDrawnAgainWholeWithoutAKey) {
  ASSERT_TRUE(pipeSignalIgnored);
  struct Case {
    const char* name;
    int error;
  };
  const Case cases[] = {
      {"a write that fails part-way", EIO},
      {"a non-blocking terminal that takes nothing more", EAGAIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int error = c.error;
    PtyChild child({}, [error](Channel& ch) {
      platformtest::FaultyFileSystem writes;
      TerminalConsole::Options options = consoleOptions();
      options.writer = &writes;
      TerminalConsole console(options);
      putText(console.screen(), 0, "the first frame");
      console.present();
      ch.say("drawn");
      ch.next();
      // The next frame breaks off after a few bytes, as on a terminal that went full.
      long long left = 6;
      writes.hook = [&](const platformtest::CallInfo& c) {
        if (c.call != platformtest::Call::write) return platformtest::Verdict::proceed();
        if (left <= 0) return platformtest::Verdict::fail(error);
        platformtest::Verdict v;
        if (static_cast<long long>(c.size) > left) v.writeOnly = static_cast<size_t>(left);
        left -= std::min(left, static_cast<long long>(c.size));
        return v;
      };
      putText(console.screen(), 2, "the second frame");
      console.present();
      writes.hook = nullptr;
      // Nobody types: the wait alone must bring the terminal up to date.
      const bool key = console.waitInput(1500);
      ch.say(key ? "key" : "waited");
      ch.next();
    });
    ASSERT_EQ(child.channel().next(), "drawn");
    ASSERT_TRUE(child.outputHas("the first frame"));
    child.channel().say("go");
    ASSERT_EQ(child.channel().next(), "waited");
    // What came after the broken frame: CAN ending what it left open, then the
    // screen cleared and the page drawn whole, both texts in full.
    ASSERT_TRUE(child.outputHas("the second frame")) << child.output();
    const std::string out = child.output();
    const size_t restart = out.rfind('\x18');
    ASSERT_NE(restart, std::string::npos) << out;
    const std::string redrawn = out.substr(restart);
    const size_t cleared = redrawn.find("\x1b[H\x1b[2J");
    ASSERT_NE(cleared, std::string::npos) << redrawn;
    EXPECT_NE(redrawn.find("the first frame", cleared), std::string::npos) << redrawn;
    EXPECT_NE(redrawn.find("the second frame", cleared), std::string::npos) << redrawn;
    child.channel().say("end");
    EXPECT_EQ(child.wait(), 0);
  }
}

}  // namespace
}  // namespace platform
