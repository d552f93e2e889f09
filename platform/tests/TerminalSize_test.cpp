// The terminal console on terminals that are not 80 by 25: the request to
// grow and the size given back, the page on 24 rows, the request to enlarge
// and the keys typed while it shows, and no terminal at all.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/RealMachine.h"
#include "platform/TerminalConsole.h"
#include "platform/tests/ConsoleOptions.h"
#include "platform/tests/PtyChild.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

// A child that ends early fails its test instead of ending the suite.
const bool pipeSignalIgnored = signal(SIGPIPE, SIG_IGN) != SIG_ERR;


// Whether the bytes hold a window size request of any size (a cursor
// placement on row 8 starts the same way).
bool hasSizeRequest(const std::string& bytes) {
  // Built once and reused by each call. The final t is what tells the two apart: "\x1b[8;25;80t"
  // matches, while a cursor placement such as "\x1b[8;1H" ends in another letter and does not.
  static const std::regex request("\x1b\\[8;[0-9]+;[0-9]+t");
  return std::regex_search(bytes, request);
}

// Rows come first in the sequence, the other way round from the width and height that PtyChild
// takes: sizeRequest(25, 80) gives "\x1b[8;25;80t" for a terminal 80 wide and 25 high.
std::string sizeRequest(int rows, int columns) {
  return "\x1b[8;" + std::to_string(rows) + ";" + std::to_string(columns) + "t";
}

// The console up until the test says "go", then handed back.
void consoleUntilGo(Channel& ch) {
  TerminalConsole console(consoleOptions());
  console.screen().put(0, 0, 'Z', 0x07);
  console.present();
  ch.say("ready");
  ch.next();
}

// Each case cuts the child's output in two at the moment before "go": the request to grow must be
// in the first part, the request for the old size in the second.
TEST(TerminalSize, AskedToGrowToThePageAndGivenItsSizeBack) {
  struct Case {
    const char* name;
    const char* term;
    int width, height;
    int grantWidth, grantHeight;   // the size the terminal takes on; 0: it refuses
    std::string asked, givenBack;  // "" for nothing sent
  };
  // Each side grows to at least 80 columns and 25 rows and is never asked to shrink: 132x20 asks
  // for 25 rows by 132 columns, 60x30 for 30 rows by 80. The old size is asked for again only if
  // the terminal took on the size requested; 120x40 is not the 80x25 asked for, so that size is
  // left alone.
  const Case cases[] = {
      {"80x24 granted", "xterm-256color", 80, 24, 80, 25, sizeRequest(25, 80), sizeRequest(24, 80)},
      {"80x24 refused", "xterm-256color", 80, 24, 0, 0, sizeRequest(25, 80), ""},
      {"wide and short", "xterm", 132, 20, 132, 25, sizeRequest(25, 132), sizeRequest(20, 132)},
      {"narrow and tall", "xterm-256color", 60, 30, 80, 30, sizeRequest(30, 80),
       sizeRequest(30, 60)},
      {"resized by the user meanwhile", "xterm-256color", 80, 24, 120, 40, sizeRequest(25, 80), ""},
      {"the page fits", "xterm-256color", 80, 25, 0, 0, "", ""},
      {"the Linux console", "linux", 80, 24, 0, 0, "", ""},
      {"a terminal without window operations", "vt100", 80, 24, 0, 0, "", ""},
  };
  for (const Case& c : cases) {
    PtyChild child({{"TERM", c.term}}, consoleUntilGo, c.width, c.height);
    ASSERT_EQ(child.channel().next(), "ready") << c.name;
    if (c.asked.empty()) {
      EXPECT_FALSE(hasSizeRequest(child.output())) << c.name;
    } else {
      EXPECT_TRUE(child.outputHas(c.asked)) << c.name;
    }
    // A grant of 0 leaves the pty at its old size, which is how a refusing terminal looks to the
    // console.
    if (c.grantWidth > 0) child.resize(c.grantWidth, c.grantHeight);
    // Gives bytes still under way time to arrive before the output is measured. A late one would
    // be counted as part of the hand-back.
    std::this_thread::sleep_for(20ms);
    const size_t drawn = child.output().size();
    child.channel().say("go");
    // The child has ended before the final output is taken, so the hand-back is complete when it
    // is searched.
    EXPECT_EQ(WEXITSTATUS(child.wait()), 0) << c.name;
    const std::string handBack = child.finalOutput().substr(drawn);
    if (c.givenBack.empty())
      EXPECT_FALSE(hasSizeRequest(handBack)) << c.name;
    else
      EXPECT_NE(handBack.find(c.givenBack), std::string::npos) << c.name;
  }
}

TEST(TerminalSize, FatalSignalGivesTheSizeBack) {
  PtyChild child(
      {},
      [](Channel& ch) {
        TerminalConsole console(consoleOptions());
        console.present();
        ch.say("ready");
        ch.next();
        raise(SIGUSR1);
      },
      80, 24);
  ASSERT_EQ(child.channel().next(), "ready");
  ASSERT_TRUE(child.outputHas(sizeRequest(25, 80)));
  child.resize(80, 25);
  const size_t before = child.output().size();
  child.channel().say("go");
  const int status = child.wait();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGUSR1);
  EXPECT_NE(child.finalOutput().substr(before).find(sizeRequest(24, 80)), std::string::npos);
}

TEST(TerminalSize, HangUpGivesTheSizeBack) {
  PtyChild child(
      {},
      [](Channel& ch) {
        TerminalConsole console(consoleOptions());
        console.present();
        ch.say("ready");
        console.readKey();
      },
      80, 24);
  ASSERT_EQ(child.channel().next(), "ready");
  ASSERT_TRUE(child.outputHas(sizeRequest(25, 80)));
  child.resize(80, 25);
  const size_t before = child.output().size();
  kill(child.pid(), SIGHUP);
  const int status = child.wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 129);
  EXPECT_NE(child.finalOutput().substr(before).find(sizeRequest(24, 80)), std::string::npos);
}

// What a hang-up ends with is the program's own: the console runs the
// hang-up action, hands the terminal back and then does what its main said;
// a console whose main said nothing does not start.
TEST(TerminalSize, AHangUpEndsTheProgramAsItsMainSays) {
  PtyChild child(
      {},
      [](Channel& ch) {
        TerminalConsole::Options options = consoleOptions();
        options.afterHangUp = [] { std::_Exit(77); };
        TerminalConsole console(options);
        console.setHangUpAction([&ch] { ch.say("hang-up action"); });
        console.present();
        ch.say("ready");
        console.readKey();
        ch.say("went on");
      },
      80, 25);
  ASSERT_EQ(child.channel().next(), "ready");
  kill(child.pid(), SIGHUP);
  EXPECT_EQ(child.channel().next(), "hang-up action");
  const int status = child.wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 77) << status;

  PtyChild silent({}, [](Channel& ch) {
    TerminalConsole::Options options = consoleOptions();
    options.afterHangUp = nullptr;
    TerminalConsole console(options);
    ch.say(console.failure().value_or("(none)"));
  });
  EXPECT_EQ(silent.channel().next(), "cannot start: it does not say how it ends when its terminal hangs up.");
  EXPECT_EQ(silent.finalOutput(), "");  // not a byte to the terminal
}

TEST(TerminalSize, ReplacedByAnotherProgramTheTerminalGetsItsSizeBack) {
  const std::string root = testing::TempDir() + "/terminal-size-root-" + std::to_string(getpid());
  PtyChild child(
      {{"ZARVEK_ROOT", root}},
      [](Channel& ch) {
        RealMachine real({.afterHangUp = consoleOptions().afterHangUp, .dos = {}});
        real.machine().console.present();
        ch.say("ready");
        ch.next();
        real.machine().processes.replace("/bin/true", {});
        ch.say("not replaced");
      },
      80, 24);
  ASSERT_EQ(child.channel().next(), "ready");
  ASSERT_TRUE(child.outputHas(sizeRequest(25, 80)));
  child.resize(80, 25);
  std::this_thread::sleep_for(20ms);
  const size_t before = child.output().size();
  child.channel().say("go");
  EXPECT_EQ(WEXITSTATUS(child.wait()), 0);
  EXPECT_NE(child.finalOutput().substr(before).find(sizeRequest(24, 80)), std::string::npos);
}

TEST(TerminalSize, KeysTypedWhileTheRequestToEnlargeShowsAreDropped) {
  PtyChild child(
      {{"TERM", "vt100"}},  // not asked to grow: it stays small
      [](Channel& ch) {
        TerminalConsole console(consoleOptions());
        console.screen().put(3, 3, 'Q', 0x07);
        console.present();
        ch.say("ready");
        ch.next();
        for (int i = 0; i < 10; ++i) console.keyWaiting();
        ch.say(console.keyWaiting() ? "waiting" : "none");
        ch.next();
        const KeyPress k = console.readKey();
        ch.say(keyText(k) + (console.keyWaiting() ? " more" : " only"));
      },
      80, 23);
  ASSERT_EQ(child.channel().next(), "ready");
  EXPECT_TRUE(child.outputHas("Please enlarge the terminal"));
  EXPECT_TRUE(child.outputHas("80 columns by 23 rows"));
  const size_t before = child.output().size();
  child.type("KEY\r\x1b[A");  // a password and Enter, an arrow
  std::this_thread::sleep_for(50ms);
  child.channel().say("typed");
  EXPECT_EQ(child.channel().next(), "none");
  // Told by the bell (the output reaches the test through a reader of its own).
  const auto until = std::chrono::steady_clock::now() + 3s;
  while (child.output().find('\a', before) == std::string::npos && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(5ms);
  EXPECT_NE(child.output().find('\a', before), std::string::npos);
  EXPECT_EQ(child.output().find('Q'), std::string::npos);                  // the page is not drawn
  child.resize(80, 24);
  std::this_thread::sleep_for(20ms);
  child.type("y");
  child.channel().say("go");
  EXPECT_EQ(child.channel().next(), "21/121 only");
  EXPECT_TRUE(child.outputHas("Q"));  // the page once it fits
}

TEST(TerminalSize, TerminalThatTellsNoSizeGetsTheRequest) {
  // A size of 0 by 0 is what a pty reports when nobody has set one. The message then shows these
  // zeros, and no window size is requested, unlike at 80 by 24.
  PtyChild child({}, consoleUntilGo, 0, 0);
  ASSERT_EQ(child.channel().next(), "ready");
  EXPECT_TRUE(child.outputHas("Please enlarge the terminal"));
  EXPECT_TRUE(child.outputHas("0 columns by 0 rows"));
  EXPECT_FALSE(hasSizeRequest(child.output()));  // nothing to give back
  child.channel().say("go");
  EXPECT_EQ(WEXITSTATUS(child.wait()), 0);
}

TEST(TerminalSize, MouseRowsBelowTheRowLeftOutArePageRows) {
  PtyChild child(
      {},
      [](Channel& ch) {
        TerminalConsole console(consoleOptions());
        // Text on every row but the sixth (row 5): that one is left out.
        for (int r = 0; r < TextScreen::rows; ++r)
          if (r != 5) console.screen().put(r, 1, 'T', 0x07);
        console.present();
        ch.say(std::to_string(console.mouseReset()));
        ch.next();
        for (int i = 0; i < 10; ++i) console.keyWaiting();
        int16_t dx = 0, dy = 0;
        console.mouseMotion(dx, dy);
        ch.say(std::to_string(dx) + "," + std::to_string(dy));
      },
      80, 24);
  ASSERT_EQ(child.channel().next(), "3");
  // From terminal row 4 to row 11 (1-based): page rows 4 and 12.
  child.type("\x1b[<35;10;4M\x1b[<35;12;11M");
  child.channel().say("go");
  EXPECT_EQ(child.channel().next(), "16,128");
}

TEST(TerminalSize, NoTerminalOrNoUsableTypeIsReportedAndNothingWritten) {
  struct Case {
    const char* name;
    bool pipeOut, nullIn;
    const char* term;     // nullptr: unset
    std::string failure;  // the start of it; "" for a working console
  };
  const Case cases[] = {
      {"output to a pipe", true, false, "xterm-256color", "needs a terminal"},
      {"input from a file", false, true, "xterm-256color", "needs a terminal"},
      {"TERM unset", false, false, nullptr, "needs to know the terminal type"},
      {"TERM empty", false, false, "", "needs to know the terminal type"},
      {"TERM dumb", false, false, "dumb", "needs to know the terminal type"},
      {"a type not known here", false, false, "no-such-terminal",
       "does not know the terminal type \"no-such-terminal\""},
      {"a type that cannot place the cursor", false, false, "nocup",
       "cannot draw on the terminal type"},
      {"an unknown member of the xterm family", false, false, "xterm-no-such-flavour", ""},
  };
  // A description of a terminal without cursor addressing, of our own.
  const std::string terminfo = testing::TempDir() + "/terminfo-" + std::to_string(getpid());
  const std::string source = terminfo + ".src";
  {
    FILE* f = fopen(source.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("nocup|a terminal without cursor addressing,\n\tcols#80, lines#24, bel=^G,\n", f);
    fclose(f);
  }
  const bool haveNoCup =
      std::system(("tic -o " + terminfo + " " + source + " >/dev/null 2>&1").c_str()) == 0;
  for (const Case& c : cases) {
    if (std::string_view(c.term ? c.term : "") == "nocup" && !haveNoCup) continue;
    PtyChild child({{"TERMINFO", terminfo}}, [&c](Channel& ch) {
      int pipeFds[2] = {-1, -1};
      if (c.pipeOut) {
        if (pipe(pipeFds) != 0) _exit(3);
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[1]);
        fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
      }
      if (c.nullIn) {
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, STDIN_FILENO);
      }
      if (c.term)
        setenv("TERM", c.term, 1);
      else
        unsetenv("TERM");
      std::string failure;
      {
        TerminalConsole console(consoleOptions());
        failure = console.failure().value_or("");
        console.present();
        console.bell();
        if (!failure.empty() && console.readKey().ch != 27) failure += " (a key)";
      }
      char b[16];
      const ssize_t piped = c.pipeOut ? read(pipeFds[0], b, sizeof b) : -1;
      ch.say((failure.empty() ? "up" : failure) + (piped > 0 ? " (bytes on the pipe)" : ""));
    });
    const std::string said = child.channel().next();
    if (c.failure.empty()) {
      EXPECT_EQ(said, "up") << c.name;
    } else {
      EXPECT_EQ(said.rfind(c.failure, 0), 0u) << c.name << ": " << said;
      EXPECT_EQ(said.find('\n'), std::string::npos) << c.name;
      EXPECT_EQ(child.finalOutput(), "") << c.name;  // not a byte to the terminal
    }
  }
  std::error_code ignored;  // clean-up: nothing checked depends on it
  std::filesystem::remove_all(terminfo, ignored);
  std::filesystem::remove(source, ignored);
}

}  // namespace
}  // namespace platform
