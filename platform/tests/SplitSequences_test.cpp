// Key sequences that reach the terminal console in pieces, as over a slow
// link: the pieces of one sequence are one key; only a lone Esc is taken as
// the Esc key once nothing follows it shortly.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "PtyChild.h"
#include "platform/KeyDecoder.h"
#include "platform/TerminalConsole.h"
#include "platform/tests/ConsoleOptions.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using platform::Channel;
using platform::keyText;
using platform::PtyChild;

// The key the whole sequence is when it arrives at once.
std::string keyOfWhole(std::string_view bytes) {
  const KeyDecoder::Result r = KeyDecoder().decode(bytes, true, 0);
  EXPECT_EQ(r.outcome, KeyDecoder::Outcome::key) << bytes;
  EXPECT_EQ(r.consumed, bytes.size()) << bytes;
  return keyText(r.key);
}

// Reads one key and tells it, and whether anything else came.
void readOneKey(Channel& ch) {
  TerminalConsole console(consoleOptions());
  ch.say("ready");
  const KeyPress k = console.readKey();
  const bool more = console.waitInput(200);
  ch.say(keyText(k) + (more ? " more" : " none"));
}

TEST(SplitSequences, ThePiecesOfASequenceAreOneKey) {
  struct Case {
    std::string first, rest;
    std::chrono::milliseconds gap;
  };
  const Case cases[] = {
      {"\x1b[", "A", 60ms},            // Up
      {"\x1b", "[A", 0ms},             // written apart at once: still Up
      {"\x1b[1;5", "C", 60ms},         // Ctrl+Right
      {"\x1bO", "P", 150ms},           // F1, SS3 form
      {"\x1b[15", "~", 300ms},         // F5
      {"\x1b\x1b[", "B", 60ms},        // Alt+Down
      {"\xc3", "\xa9", 60ms},          // e acute, one UTF-8 character
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first + c.rest);
    PtyChild child({}, readOneKey);
    ASSERT_EQ(child.channel().next(), "ready");
    child.type(c.first);
    std::this_thread::sleep_for(c.gap);
    child.type(c.rest);
    EXPECT_EQ(child.channel().next(), keyOfWhole(c.first + c.rest) + " none");
  }
}

TEST(SplitSequences, ALoneEscIsEscAndWhatFollowsLaterIsAKeyOfItsOwn) {
  PtyChild child({}, [](Channel& ch) {
    TerminalConsole console(consoleOptions());
    ch.say("ready");
    const KeyPress first = console.readKey();
    ch.say(keyText(first));
    const KeyPress second = console.readKey();
    ch.say(keyText(second));
  });
  ASSERT_EQ(child.channel().next(), "ready");
  child.type("\x1b");
  // The Esc is delivered before anything else is typed.
  EXPECT_EQ(child.channel().next(), "1/27");
  child.type("x");
  EXPECT_EQ(child.channel().next(), "45/120");
}

TEST(SplitSequences, ASequenceThatNeverEndsIsTakenAsItStands) {
  PtyChild child({}, readOneKey);
  ASSERT_EQ(child.channel().next(), "ready");
  child.type("\x1b[");
  EXPECT_EQ(child.channel().next(), keyOfWhole("\x1b[") + " none");  // Alt+[
}

TEST(SplitSequences, AMouseReportInPiecesIsOneReport) {
  PtyChild child({}, [](Channel& ch) {
    TerminalConsole console(consoleOptions());
    ch.say("reset " + std::to_string(console.mouseReset()));
    int buttons = 0;
    bool key = false;
    for (int i = 0; i < 20 && buttons == 0 && !key; ++i) {
      key = console.waitInput(250);
      buttons = console.mouseButtonState();
    }
    ch.say("buttons " + std::to_string(buttons) + (key ? " key" : " no key"));
  });
  ASSERT_EQ(child.channel().next(), "reset 3");
  child.type("\x1b[<0;10;");
  std::this_thread::sleep_for(80ms);
  child.type("5M");
  EXPECT_EQ(child.channel().next(), "buttons 1 no key");
}

}  // namespace
}  // namespace platform
