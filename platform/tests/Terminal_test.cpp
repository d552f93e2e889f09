// The terminal console on a pseudo-terminal: a child process runs the console
// on the pty's slave side while the test writes keys to the master side and
// reads what the console sent.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/TerminalConsole.h"
#include "platform/TerminalSignals.h"
#include "platform/tests/ConsoleOptions.h"
#include "platform/tests/PtyChild.h"

namespace platform {
namespace {

using namespace std::chrono_literals;


// The steady clock is used because it never jumps when the system time is set. The cast drops
// fractions, so 19.9 ms counts as 19.
int64_t msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start)
      .count();
}

// ESC is both a key and the first byte of arrow and function key sequences, so the console can
// only tell them apart by waiting. Key texts are scan code, slash, character: 1/27 here.
TEST(TerminalConsole, LoneEscIsTheEscKeyOnceNothingFollows) {
  PtyChild child({}, [](Channel& ch) {
    TerminalConsole console(consoleOptions());
    ch.say("ready");
    ch.next();
    const auto start = std::chrono::steady_clock::now();
    const KeyPress k = console.readKey();
    ch.say(keyText(k) + " " + std::to_string(msSince(start)));
  });
  ASSERT_EQ(child.channel().next(), "ready");
  child.type("\x1b");
  // Sent after the ESC, so the child starts its clock with the byte already typed and measures the
  // console's own wait, not the time the test took to type.
  child.channel().say("go");
  std::istringstream result(child.channel().next());
  std::string key;
  int64_t ms = 0;
  result >> key >> ms;
  EXPECT_EQ(key, "1/27");
  EXPECT_GE(ms, 20);  // it waited for a following byte first
  EXPECT_EQ(WEXITSTATUS(child.wait()), 0);
}

// Each sequence arrives in two parts 5 ms apart, well under the 20 ms or more that a lone ESC is
// held. Taken as a lone ESC, the first key would be 1/27 instead of 72/0, and the final "none"
// shows that no byte was left over as a key of its own.
TEST(TerminalConsole, SequenceSplitAcrossReadsIsOneKey) {
  PtyChild child({}, [](Channel& ch) {
    TerminalConsole console(consoleOptions());
    ch.say("ready");
    const KeyPress first = console.readKey();
    const KeyPress second = console.readKey();
    ch.say(keyText(first) + " " + keyText(second) + " " + (console.keyWaiting() ? "more" : "none"));
  });
  ASSERT_EQ(child.channel().next(), "ready");
  child.type("\x1b[");
  std::this_thread::sleep_for(5ms);
  child.type("A");
  std::this_thread::sleep_for(50ms);
  child.type("\x1bO");
  std::this_thread::sleep_for(5ms);
  child.type("P");
  EXPECT_EQ(child.channel().next(), "72/0 59/0 none");
}

TEST(TerminalConsole, KeyWaitingDoesNotConsumeAndPauseKeepsKeys) {
  PtyChild child({}, [](Channel& ch) {
    TerminalConsole console(consoleOptions());
    ch.say("ready");
    bool waiting = false;
    // Stops at the first yes. The limit of 250 rounds turns a key that is never noticed into a "-"
    // in the answer instead of an endless loop.
    for (int i = 0; i < 250 && !waiting; ++i) waiting = console.keyWaiting();
    const bool stillWaiting = console.keyWaiting();
    // The pause must neither drop the x already seen nor the y that arrives during it; the two
    // reads after it expect both, in the order typed.
    console.pause(100);
    const KeyPress a = console.readKey();
    const KeyPress b = console.readKey();
    ch.say(std::string(waiting ? "w" : "-") + (stillWaiting ? "w " : "- ") + keyText(a) + " " +
           keyText(b) + " " + (console.keyWaiting() ? "more" : "none"));
  });
  ASSERT_EQ(child.channel().next(), "ready");
  child.type("x");
  // Gives the child time to see the x and enter its pause of 100 ms before the y is typed.
  std::this_thread::sleep_for(30ms);
  child.type("y");
  EXPECT_EQ(child.channel().next(), "ww 45/120 21/121 none");
}

// With ISIG set, the terminal driver would turn these three bytes into SIGINT, SIGQUIT and
// SIGTSTP, and the child would end or stop before it could answer. As keys they keep their codes
// 3, 28 and 26.
TEST(TerminalConsole, InterruptAndSuspendCharactersAreKeys) {
  PtyChild child({}, [](Channel& ch) {
    TerminalConsole console(consoleOptions());
    ch.say("ready");
    std::string keys;
    for (int i = 0; i < 3; ++i) keys += keyText(console.readKey()) + " ";
    ch.say(keys);
  });
  ASSERT_EQ(child.channel().next(), "ready");
  child.type("\x03\x1c\x1a");
  EXPECT_EQ(child.channel().next(), "46/3 43/28 44/26 ");
}

TEST(TerminalConsole, MouseMotionAndButtonsFromReports) {
  PtyChild child({}, [](Channel& ch) {
    TerminalConsole console(consoleOptions());
    ch.say("reset " + std::to_string(console.mouseReset()));
    ch.next();
    int buttons = 0;
    // Leaves as soon as the left button shows as pressed. If it never does, the loop gives up
    // after 300 rounds and the message carries the wrong number, so the test fails instead of
    // hanging.
    for (int i = 0; i < 300 && buttons != 1; ++i) {
      buttons = console.mouseButtonState();
      if (buttons != 1) console.keyWaiting();
    }
    int16_t dx = 0, dy = 0;
    console.mouseMotion(dx, dy);
    int16_t dx2 = 0, dy2 = 0;
    console.mouseMotion(dx2, dy2);  // read counts are cleared
    ch.say("pressed " + std::to_string(buttons) + " motion " + std::to_string(dx) + "," +
           std::to_string(dy) + " then " + std::to_string(dx2) + "," + std::to_string(dy2));
    ch.next();
    // The release is the last report typed, so once the state is 0 the motion before it has been
    // taken in too. A reset made earlier could miss that motion, which would then be counted
    // afterwards.
    for (int i = 0; i < 300 && buttons != 0; ++i) buttons = console.mouseButtonState();
    console.mouseReset();  // discards the motion that came meanwhile
    console.mouseMotion(dx, dy);
    ch.say("released " + std::to_string(buttons) + " motion " + std::to_string(dx) + "," +
           std::to_string(dy));
  });
  EXPECT_EQ(child.channel().next(), "reset 3");
  EXPECT_TRUE(child.outputHas("\x1b[?1006h"));  // reports asked for at the first reset
  // In these reports 35 is motion with no button held and 0 is the left button; a final M is a
  // press, a final m a release. The first report only sets the starting point. From column 10 to
  // 13 is 3 cells of 8, giving 24, and from row 5 to 7 is 2 cells of 16, giving 32.
  child.type("\x1b[<35;10;5M\x1b[<35;13;7M\x1b[<0;13;7M");
  child.channel().say("go");
  EXPECT_EQ(child.channel().next(), "pressed 1 motion 24,32 then 0,0");
  child.type("\x1b[<35;20;9M\x1b[<0;20;9m");
  child.channel().say("go");
  EXPECT_EQ(child.channel().next(), "released 0 motion 0,0");
  EXPECT_EQ(WEXITSTATUS(child.wait()), 0);
  EXPECT_TRUE(child.outputHas("\x1b[?1000l"));  // and switched off on the way out
}

TEST(TerminalConsole, NoMouseWithoutTheOptionOrOnTheLinuxConsole) {
  // Either condition alone must be enough to keep the mouse off: the option is off on a terminal
  // that could report, then on where the terminal type rules it out.
  for (auto [mouse, term] : {std::pair{false, "xterm-256color"}, std::pair{true, "linux"}}) {
    PtyChild child({{"TERM", term}}, [mouse = mouse](Channel& ch) {
      TerminalConsole console(consoleOptions(mouse));
      ch.say("reset " + std::to_string(console.mouseReset()) + " buttons " +
             std::to_string(console.mouseButtonState()));
    });
    EXPECT_EQ(child.channel().next(), "reset 0 buttons 0") << term;
    EXPECT_EQ(child.finalOutput().find("\x1b[?1000h"), std::string::npos) << term;
  }
}

TEST(TerminalConsole, HandsTheTerminalBackOnRestore) {
  PtyChild child({}, [](Channel& ch) {
    // Taken before the console exists, as the state to compare with. The inner block ends the
    // console's life, so the third reading shows what its destructor left behind.
    struct termios before {};
    tcgetattr(0, &before);
    {
      TerminalConsole console(consoleOptions());
      struct termios during {};
      tcgetattr(0, &during);
      // One flag left set is enough for "no": line editing, signal characters and echo must all be
      // off.
      ch.say(std::string("raw ") + ((during.c_lflag & (ICANON | ISIG | ECHO)) ? "no" : "yes"));
      console.screen().put(0, 0, 'A', 0x1F);
      console.present();
    }
    struct termios after {};
    tcgetattr(0, &after);
    ch.say(std::string("same ") +
           (before.c_lflag == after.c_lflag && before.c_iflag == after.c_iflag &&
                    before.c_oflag == after.c_oflag
                ? "yes"
                : "no"));
  });
  EXPECT_EQ(child.channel().next(), "raw yes");
  EXPECT_EQ(child.channel().next(), "same yes");
  EXPECT_EQ(WEXITSTATUS(child.wait()), 0);
  const std::string out = child.finalOutput();
  const size_t on = out.find("\x1b[?1049h");
  const size_t off = out.find("\x1b[?1049l");
  ASSERT_NE(on, std::string::npos);
  ASSERT_NE(off, std::string::npos);
  EXPECT_LT(on, off);
  EXPECT_NE(out.find("\x1b[>4;2m"), std::string::npos);  // modified keys asked for
  // Searched from the end, because the last reset is the one that counts: it has to come after the
  // switch to the alternate screen. The request above does not match this search, as it has ";2"
  // before the "m".
  ASSERT_NE(out.rfind("\x1b[>4m"), std::string::npos);   // and reset
  EXPECT_GT(out.rfind("\x1b[>4m"), on);
}

TEST(TerminalConsole, SuspendGivesAChildTheShellModes) {
  PtyChild child({}, [](Channel& ch) {
    TerminalConsole console(consoleOptions());
    // The modes belong to the terminal, so what is read back between the two calls is what a
    // program started there would find.
    console.suspend();
    struct termios mode {};
    tcgetattr(0, &mode);
    ch.say(std::string("suspended ") + ((mode.c_lflag & ICANON) ? "canonical" : "raw"));
    console.resume();
    tcgetattr(0, &mode);
    ch.say(std::string("resumed ") + ((mode.c_lflag & ICANON) ? "canonical" : "raw"));
  });
  EXPECT_EQ(child.channel().next(), "suspended canonical");
  EXPECT_EQ(child.channel().next(), "resumed raw");
}

TEST(TerminalConsole, FatalSignalHandsTheTerminalBack) {
  PtyChild child({}, [](Channel& ch) {
    TerminalConsole console(consoleOptions());
    // Turns mouse reporting on, so that the signal's clean-up has something to switch off.
    console.mouseReset();
    console.present();
    ch.say("ready");
    ch.next();
    raise(SIGUSR1);
    ch.say("survived");
  });
  ASSERT_EQ(child.channel().next(), "ready");
  const size_t drawn = child.output().size();
  child.channel().say("go");
  const int status = child.wait();
  // The clean-up must not swallow the signal: the parent still has to see a death by SIGUSR1, not
  // an ordinary exit.
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGUSR1);
  ASSERT_TRUE(child.outputHas("\x1b[?1049l"));
  // Cut at the length noted before "go", so that sequences sent while the console started cannot
  // satisfy the checks.
  const std::string tail = child.output().substr(drawn);
  EXPECT_NE(tail.find("\x1b[?1000l"), std::string::npos);
  EXPECT_NE(tail.find("\x1b[?25h"), std::string::npos);
}

TEST(TerminalConsole, HangUpEndsTheProgramWithStatus129) {
  // SIGTERM is how systemd, sshd and an administrator end a session: as a hang-up.
  for (int sig : {SIGHUP, SIGTERM}) {
    SCOPED_TRACE(sig);
    PtyChild child({}, [](Channel& ch) {
      TerminalConsole console(consoleOptions());
      console.setHangUpAction([&ch] { ch.say("hung up"); });
      console.mouseReset();
      ch.say("ready");
      console.readKey();
      ch.say("read a key");
    });
    ASSERT_EQ(child.channel().next(), "ready");
    const size_t drawn = child.output().size();
    // "ready" is said before readKey is called, so the signal may land before the wait begins or
    // during it; the program has to end in both cases.
    kill(child.pid(), sig);
    EXPECT_EQ(child.channel().next(), "hung up");
    const int status = child.wait();
    ASSERT_TRUE(WIFEXITED(status));
    // 129 is 128 plus the number of SIGHUP, and it is expected for SIGTERM as well, not 143.
    EXPECT_EQ(WEXITSTATUS(status), 129);
    const std::string tail = child.finalOutput().substr(drawn);
    EXPECT_NE(tail.find("\x1b[?1049l"), std::string::npos);  // the terminal handed back
    EXPECT_NE(tail.find("\x1b[?1000l"), std::string::npos);
  }
}

// Ended, or a zombie that its new parent has not reaped yet.
bool ended(pid_t pid) {
  // A process that is gone has no such file; the stream then yields an empty string, which counts
  // as ended.
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  // The name in parentheses may itself hold spaces or parentheses, so the last one is sought. The
  // state letter stands two places on: in "57 (sh) Z 1" the parenthesis is at 6 and the Z at 8.
  const size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z';
}

TEST(TerminalConsole, AProgramWhoseParentEndsEndsAsAtAHangUp) {
  // The console runs in a grandchild of the terminal's session leader; its
  // parent is killed outright, as a command processor killed with SIGKILL
  // would be: nothing passes a hang-up on, and the program must not draw on
  // over whatever has the terminal now.
  int pids[2];
  // Made before the fork so that the processes below inherit it; it brings their ids back to the
  // test.
  ASSERT_EQ(pipe(pids), 0);
  PtyChild child({}, [&pids](Channel& ch) {
    const pid_t parent = fork();
    if (parent == 0) {
      const pid_t program = fork();
      if (program == 0) {
        TerminalConsole console(consoleOptions());
        console.setHangUpAction([&ch] { ch.say("hung up"); });
        ch.say("ready");
        console.readKey();
        ch.say("read a key");
        // Ends the grandchild here, so it cannot run on into the code meant for its parent.
        _exit(0);
      }
      // The middle process comes first, the one to be killed; the second is the console's, the one
      // watched.
      const pid_t both[2] = {getpid(), program};
      [[maybe_unused]] ssize_t n = ::write(pids[1], both, sizeof both);
      for (;;) pause();
    }
    for (;;) pause();  // the session leader stays: no hang-up of the terminal
  });
  pid_t both[2] = {-1, -1};
  ASSERT_EQ(::read(pids[0], both, sizeof both), static_cast<ssize_t>(sizeof both));
  close(pids[0]);
  close(pids[1]);
  ASSERT_EQ(child.channel().next(), "ready");
  kill(both[0], SIGKILL);
  EXPECT_EQ(child.channel().next(), "hung up");
  bool gone = false;
  // Up to 300 looks 10 ms apart, about 3 seconds. The program is not a child of the test, so it
  // cannot be waited for and is looked up by its id.
  for (int i = 0; i < 300 && !gone; ++i) {
    gone = ended(both[1]);
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(gone) << "still waiting for a key";
  // A program that failed the test must not outlive it.
  if (!gone) kill(both[1], SIGKILL);
}

TEST(TerminalConsole, ScreenDumpAndInputTrace) {
  const std::string dump = testing::TempDir() + "/terminal-test-dump-" + std::to_string(getpid());
  const std::string trace = testing::TempDir() + "/terminal-test-trace-" + std::to_string(getpid());
  // Files left by an earlier process with the same id could otherwise satisfy or spoil the checks.
  unlink(dump.c_str());
  unlink(trace.c_str());
  PtyChild child({{"ZARVEK_SCREEN_DUMP", dump}, {"ZARVEK_TRACE_INPUT", trace}}, [](Channel& ch) {
    TerminalConsole console(consoleOptions());
    // The three bytes are box-drawing characters in code page 437; the dump is expected to hold
    // them as UTF-8.
    const std::string text = "Hello \xc9\xcd\xbb";  // ╔═╗
    for (size_t i = 0; i < text.size(); ++i)
      console.screen().put(2, static_cast<int>(i), static_cast<uint8_t>(text[i]), 0x4E);
    ch.say("ready");
    std::string keys;
    for (int i = 0; i < 3; ++i) keys += keyText(console.readKey()) + " ";
    ch.say(keys);
  });
  ASSERT_EQ(child.channel().next(), "ready");
  child.type("pw\x1b[A");
  EXPECT_EQ(child.channel().next(), "25/112 17/119 72/0 ");
  // The files are read only after the child has ended, when nothing more is written to them.
  EXPECT_EQ(WEXITSTATUS(child.wait()), 0);

  std::ifstream d(dump);
  std::vector<std::string> lines;
  for (std::string line; std::getline(d, line);) lines.push_back(line);
  ASSERT_GE(lines.size(), 25u);
  EXPECT_EQ(lines[2].substr(0, std::string("Hello ╔═╗").size()), "Hello ╔═╗");
  ASSERT_GE(lines.size(), 26u + 3);
  EXPECT_EQ(lines[26 + 2].substr(0, 4), "4e4e");

  std::ifstream t(trace);
  std::string all((std::istreambuf_iterator<char>(t)), std::istreambuf_iterator<char>());
  EXPECT_NE(all.find("bytes 1b 5b 41 -> key 72/0"), std::string::npos) << all;
  // Typed characters are never written down: they may be a password.
  EXPECT_EQ(all.find(" 70"), std::string::npos) << all;
  // The typed p is 70 in hex and 112 in decimal; neither form may appear.
  EXPECT_EQ(all.find("112"), std::string::npos) << all;
  unlink(dump.c_str());
  unlink(trace.c_str());
}

TEST(TerminalConsole, SmallTerminalAsksToBeEnlarged) {
  PtyChild child(
      {},
      [](Channel& ch) {
        TerminalConsole console(consoleOptions());
        console.screen().put(0, 0, 'Z', 0x07);
        console.present();
        ch.say("ready");
        // Keeps the console up while the test looks at the output.
        ch.next();
      },
      60, 20);
  ASSERT_EQ(child.channel().next(), "ready");
  EXPECT_TRUE(child.outputHas("Please enlarge the terminal"));
  EXPECT_TRUE(child.outputHas("60 columns by 20 rows"));
  child.channel().say("done");
}

TEST(TerminalSignals, HandBackWritesTheArmedBytesOnce) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  terminalSignals::arm(fds[1], "RESET", nullptr);
  // The first call uses up what was armed, so the second writes nothing; after disarm there is
  // nothing to write either.
  terminalSignals::handBack();
  terminalSignals::handBack();
  terminalSignals::arm(fds[1], "X", nullptr);
  terminalSignals::disarm();
  terminalSignals::handBack();
  // With the write end closed, the read below returns 0 if nothing was written, instead of
  // blocking for ever.
  close(fds[1]);
  char b[16] = {};
  const ssize_t n = read(fds[0], b, sizeof b);
  close(fds[0]);
  EXPECT_EQ(std::string(b, n > 0 ? static_cast<size_t>(n) : 0), "RESET");
}

}  // namespace
}  // namespace platform
