// The mouse driver's state from the terminal's reports: a click whose press
// and release come in one read is still seen by the program that polls the
// button state, and the motion counts as before.
#include "platform/MouseDriver.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/KeyDecoder.h"
#include "platform/TerminalConsole.h"
#include "platform/tests/ConsoleOptions.h"
#include "platform/tests/PtyChild.h"

namespace platform {
namespace {

// A child that ends early fails its test instead of ending the suite.
const bool pipeSignalIgnored = signal(SIGPIPE, SIG_IGN) != SIG_ERR;

// Every report of the bytes taken by the driver, as one read of the terminal gives them.
void takeAll(MouseDriver& driver, std::string_view bytes) {
  const KeyDecoder decoder;
  while (!bytes.empty()) {
    const KeyDecoder::Result r = decoder.decode(bytes, true, 0);
    ASSERT_EQ(r.outcome, KeyDecoder::Outcome::mouse) << bytes;
    driver.take(r.mouse, r.mouse.row);
    bytes.remove_prefix(r.consumed);
  }
}

// The button states of `polls` calls after the bytes came in.
std::vector<int> polled(std::string_view bytes, int polls) {
  MouseDriver driver;
  takeAll(driver, bytes);
  std::vector<int> states;
  for (int i = 0; i < polls; ++i) states.push_back(driver.buttonState());
  return states;
}

TEST(MouseDriver, AClickInOneReadIsSeenByThePollAfterIt) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<int> states;  // of three polls
  };
  const Case cases[] = {
      {"left click", "\x1b[<0;10;5M\x1b[<0;10;5m", {1, 0, 0}},
      {"right click", "\x1b[<2;10;5M\x1b[<2;10;5m", {2, 0, 0}},
      {"middle click", "\x1b[<1;10;5M\x1b[<1;10;5m", {4, 0, 0}},
      {"the old form, whose release names no button", "\x1b[M %%\x1b[M#%%", {1, 0, 0}},
      {"a click and a motion with no button held", "\x1b[<0;10;5M\x1b[<0;10;5m\x1b[<35;12;5M",
       {1, 0, 0}},
      {"a press held", "\x1b[<0;10;5M", {1, 1, 1}},
      {"a click, then a press held", "\x1b[<0;10;5M\x1b[<0;10;5m\x1b[<0;10;5M", {1, 1, 1}},
      {"a press let go by a motion report", "\x1b[<0;10;5M\x1b[<35;11;5M", {1, 0, 0}},
      {"motion alone", "\x1b[<35;10;5M\x1b[<35;12;6M", {0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(polled(c.bytes, 3), c.states) << c.name;
}

TEST(MouseDriver, CountsButtonChangesAndMotion) {
  MouseDriver driver;
  takeAll(driver, "\x1b[<35;10;5M\x1b[<0;13;7M\x1b[<0;13;7m");
  EXPECT_EQ(driver.reports(), 3u);
  EXPECT_EQ(driver.buttonChanges(), 2u);  // a press and a release, though the state is as before
  EXPECT_FALSE(driver.held());
  int16_t dx = 0, dy = 0;
  driver.motion(dx, dy);
  EXPECT_EQ(dx, 24);  // 3 columns, 8 mickeys each
  EXPECT_EQ(dy, 32);  // 2 rows, 16 each
  driver.motion(dx, dy);
  EXPECT_EQ(dx, 0);
  EXPECT_EQ(dy, 0);
}

TEST(MouseDriver, TheTerminalConsoleActsOnAClickThatCameInOneRead) {
  ASSERT_TRUE(pipeSignalIgnored);
  PtyChild child({}, [](Channel& ch) {
    TerminalConsole console(consoleOptions());
    ch.say("reset " + std::to_string(console.mouseReset()));
    // As the menu polls: a wait for input, then the button state until release.
    const bool key = console.waitInput(5000);
    const int pressed = console.mouseButtonState();
    int after = pressed;
    for (int i = 0; i < 100 && after != 0; ++i) after = console.mouseButtonState();
    ch.say(std::string(key ? "key" : "no key") + " pressed " + std::to_string(pressed) +
           " then " + std::to_string(after));
  });
  ASSERT_EQ(child.channel().next(), "reset 3");
  ASSERT_TRUE(child.outputHas("\x1b[?1006h"));
  child.type("\x1b[<0;10;5M\x1b[<0;10;5m");
  EXPECT_EQ(child.channel().next(), "no key pressed 1 then 0");
  EXPECT_EQ(WEXITSTATUS(child.wait()), 0);
}

}  // namespace
}  // namespace platform
