/*
 * Plays scripted keys, mouse events and calls to small stretches of program code and checks what
 * the machine shows for them. Virtual time starts at zero and moves on as the code waits on the
 * console; a scripted event happens once its time is reached, so elapsed milliseconds can be
 * checked exactly. Code that loops for ever, or leaves through the process calls, goes inside run,
 * which returns why it stopped. Scripting calls chain, and after sets the delay for what follows
 * it.
 */
#include "platform/Headless.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST(Headless, DrivesAreFoldersOfATemporaryRootThatGoesAway) {
  std::string root;
  {
    HeadlessMachine m;
    // Copied out because the path is needed after the machine is destroyed.
    root = m.root();
    EXPECT_TRUE(fs::is_directory(m.hostPathOfDrive('A')));
    EXPECT_TRUE(fs::is_directory(m.hostPathOfDrive('c')));
    EXPECT_FALSE(fs::exists(m.hostPathOfDrive('D')));
    m.addDrive('D');
    EXPECT_TRUE(m.dos().driveExists('D'));
    // Gives the drive a file, so that removing it is tried on a folder that is not empty.
    std::ofstream(m.hostPathOfDrive('D') + "/X.TXT") << "x";
    m.removeDrive('D');
    EXPECT_FALSE(m.dos().driveExists('D'));
    ASSERT_TRUE(m.dos().replaceFile("C:\\MENU.BAT", "ECHO OFF\r\n"));
    std::ifstream in(m.hostPathOfDrive('C') + "/MENU.BAT");
    std::string line;
    std::getline(in, line);
    // getline drops just the line feed; the carriage return left over shows that the bytes reached
    // the host file unchanged.
    EXPECT_EQ(line, "ECHO OFF\r");
  }
  EXPECT_FALSE(fs::exists(root));
}

// A KeyPress is the scan code, then the character. Both cases of a letter share a scan code (30
// for a and A), and line feed gives the same Enter key as carriage return.
TEST(Headless, TypedTextBecomesKeysWithUsScanCodes) {
  HeadlessMachine m;
  m.type("aA1 \r\x1b\b\t\n");
  const KeyPress expected[] = {{30, 'a'}, {30, 'A'}, {2, '1'}, {57, ' '}, {28, 13},
                               {1, 27},   {14, 8},   {15, 9},  {28, 13}};
  for (const KeyPress& k : expected) EXPECT_EQ(m.machine().console.readKey(), k);
  EXPECT_TRUE(m.scriptDone());
}

TEST(Headless, KeyWaitingAdvancesAPollStepUntilTheKeyIsDue) {
  HeadlessMachine m;
  Console& con = m.machine().console;
  // 35 is no multiple of the 10 ms poll step, so polling finds the key late, at 40.
  m.after(35).key(scan::f1, 0);
  int polls = 0;
  while (!con.keyWaiting()) ++polls;
  // Looking takes no time until a loop has only looked for a while; then
  // the polls at 0, 10, 20, 30 each sleep a step and 40 finds the key.
  EXPECT_EQ(polls, HeadlessMachine::pollsBeforeSleep + 4);
  EXPECT_EQ(m.elapsedMs(), 40);
  EXPECT_TRUE(con.keyWaiting());  // looking does not take the key
  EXPECT_EQ(m.elapsedMs(), 40);
  EXPECT_EQ(con.readKey(), (KeyPress{scan::f1, 0}));
  EXPECT_EQ(m.keysQueued(), 0u);
}

// x is due at 5000 and y at 5100. The pause runs past the time of y, which must stay queued until
// it is read.
TEST(Headless, ReadKeyWaitsUntilTheKeyIsDueAndPausesKeepKeysQueued) {
  HeadlessMachine m;
  Console& con = m.machine().console;
  m.after(5000).type("x").after(100).type("y");
  EXPECT_EQ(con.readKey().ch, 'x');
  EXPECT_GE(m.elapsedMs(), 5000);
  EXPECT_LT(m.elapsedMs(), 5100);
  con.pause(1000);
  EXPECT_EQ(m.keysQueued(), 1u);
  EXPECT_EQ(con.readKey().ch, 'y');
}

// The call waits for more than the taking of b: it runs when the program asks for its third key,
// by which time b has been drawn. Hence `seen` is still empty after the second read and "ab" after
// the third.
TEST(Headless, CallsRunAfterTheProgramHasTakenTheKeysBeforeThem) {
  HeadlessMachine m;
  Console& con = m.machine().console;
  std::string seen;
  m.type("ab").call([&](HeadlessMachine& h) { seen = h.textAt(1, 1, 2); }).type("c");
  // A tiny program: each key it reads goes to the screen.
  for (int i = 0; i < 3; ++i) {
    const KeyPress k = con.readKey();
    // put counts rows and columns from 0, textAt from 1, so these cells are the ones the call
    // reads with textAt(1, 1, 2).
    con.screen().put(0, i, k.ch, 0x07);
    EXPECT_EQ(seen, i < 2 ? "" : "ab") << i;
  }
  EXPECT_EQ(seen, "ab");
}

// Once q is taken nothing is left in the script, and the endless loop can end only by the machine
// stopping it. The stop has to come within 100 ms after the limit.
TEST(Headless, IdleAfterTheScriptStopsTheProgram) {
  HeadlessMachine m;
  m.setIdleLimit(2000);
  m.type("q");
  const auto stop = m.run([&] {
    for (;;) m.machine().console.readKey();
  });
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->why, HeadlessStop::Why::idle);
  EXPECT_GE(m.elapsedMs(), 2000);
  EXPECT_LT(m.elapsedMs(), 2100);

  // A polling loop stops the same way, and so does one that only pauses.
  HeadlessMachine polling;
  polling.setIdleLimit(500);
  EXPECT_EQ(polling
                .run([&] {
                  while (!polling.machine().console.keyWaiting()) {
                  }
                })
                ->why,
            HeadlessStop::Why::idle);
  HeadlessMachine pausing;
  pausing.setIdleLimit(500);
  EXPECT_EQ(pausing
                .run([&] {
                  for (;;) pausing.machine().console.pause(100);
                })
                ->why,
            HeadlessStop::Why::idle);
}

// The z is never read, which would hold the call back for ever. At 999 ms it still waits; the next
// pause crosses the limit of 1000 and the call runs, with the pause returning as usual.
TEST(Headless, ACallHeldBackByUntakenInputRunsAtTheIdleLimit) {
  HeadlessMachine m;
  m.setIdleLimit(1000);
  bool ran = false;
  m.type("z").call([&](HeadlessMachine&) { ran = true; });
  m.machine().console.pause(999);
  EXPECT_FALSE(ran);
  m.machine().console.pause(10);
  EXPECT_TRUE(ran);
}

// Without a mouse the driver answers zero to everything, yet the calls still count: three here,
// then five with the mouse installed, eight in all.
TEST(Headless, MouseDriverFollowsTheScriptAndCountsItsCalls) {
  HeadlessMachine m;
  Console& con = m.machine().console;
  int16_t dx = 0, dy = 0;

  EXPECT_EQ(con.mouseReset(), 0);  // no mouse
  m.mouseMove(20, 20).mouseButtons(1);
  con.mouseMotion(dx, dy);
  EXPECT_EQ(dx, 0);
  EXPECT_EQ(con.mouseButtonState(), 0);
  EXPECT_EQ(m.mouseDriverCalls(), 3);

  m.setMouseInstalled(true);
  m.mouseMove(-5, 3).mouseMove(-6, 40);
  EXPECT_EQ(con.mouseReset(), 3);  // discards what piled up
  con.mouseMotion(dx, dy);
  EXPECT_EQ(dx, 0);
  EXPECT_EQ(dy, 0);
  m.mouseMove(-5, 3).mouseMove(-6, 40).mouseButtons(5);
  con.mouseMotion(dx, dy);
  // Motion adds up between reads: -5 and -6 give -11, 3 and 40 give 43.
  EXPECT_EQ(dx, -11);
  EXPECT_EQ(dy, 43);
  con.mouseMotion(dx, dy);  // reading cleared them
  EXPECT_EQ(dx, 0);
  EXPECT_EQ(con.mouseButtonState(), 5);
  EXPECT_EQ(m.mouseDriverCalls(), 8);
}

// The press is due at once and the release at 300. keyWaiting in the loop moves time on in steps
// of 10 ms, so the release is met exactly, without overshoot.
TEST(Headless, MouseButtonReleaseWaitsForItsTime) {
  HeadlessMachine m;
  m.setMouseInstalled(true);
  Console& con = m.machine().console;
  m.mouseButtons(1).after(300).mouseButtons(0);
  EXPECT_EQ(con.mouseButtonState(), 1);
  while (con.mouseButtonState() != 0) con.keyWaiting();
  EXPECT_EQ(m.elapsedMs(), 300);
}

TEST(Headless, ClockStartsAtItsDateAndMovesWithVirtualTime) {
  HeadlessMachine m;
  DateTime t = m.machine().clock.now();
  EXPECT_EQ((std::vector<int>{t.year, t.month, t.day, t.hour, t.minute, t.second, t.weekday}),
            (std::vector<int>{1993, 6, 15, 9, 30, 0, 2}));

  // The weekday passed in is 0 although this day was a Friday; the clock must work it out from the
  // date. 23:59:59.50 plus 1.5 seconds is 00:00:01.00 on the next day, in the next year.
  m.setTime(DateTime{1999, 12, 31, 23, 59, 59, 50, 0});
  m.machine().console.pause(1500);
  t = m.machine().clock.now();
  EXPECT_EQ((std::vector<int>{t.year, t.month, t.day, t.hour, t.minute, t.second, t.hundredths,
                              t.weekday}),
            (std::vector<int>{2000, 1, 1, 0, 0, 1, 0, 6}));  // a Saturday
  // Setting the date leaves the monotonic time alone; it follows the virtual time elapsed.
  EXPECT_EQ(m.machine().clock.monotonicMs(), m.elapsedMs());

  // Raised to a day so that the pause of an hour below stays well under the idle limit.
  m.setIdleLimit(24 * 3600 * 1000);
  m.setTime(DateTime{2024, 2, 28, 23, 0, 0, 0, 0});
  // One hour from 23:00 on 28 February 2024 reaches the 29th, a Thursday, as the year is a leap
  // year.
  m.machine().console.pause(3600 * 1000);
  t = m.now();
  EXPECT_EQ((std::vector<int>{t.month, t.day, t.weekday}), (std::vector<int>{2, 29, 4}));

  m.setDateOrder(2);
  EXPECT_EQ(m.machine().clock.dateOrder(), 2);
}

// Asking ready raises nothing: after a failed ready and a failed write there is exactly one error.
// The refused line must not appear in the printed text either.
TEST(Headless, PrinterAppendsWhenReadyAndRaisesADeviceErrorWhenNot) {
  HeadlessMachine m;
  std::vector<CriticalError> errors;
  m.machine().criticalErrors.install([&](const CriticalError& e) { errors.push_back(e); });
  EXPECT_TRUE(m.machine().printer.ready());
  EXPECT_TRUE(m.machine().printer.write("LINE 1\r\n"));
  m.setPrinterReady(false);
  EXPECT_FALSE(m.machine().printer.ready());
  EXPECT_FALSE(m.machine().printer.write("LINE 2\r\n"));
  EXPECT_EQ(m.printed(), "LINE 1\r\n");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].kind, CriticalError::Kind::device);
}

TEST(Headless, ProcessesAreRecordedAndReplaceAndExitStopTheProgram) {
  HeadlessMachine m;
  Processes& p = m.machine().processes;
  EXPECT_EQ(p.run("C:\\MENUDIR\\USAGE.EXE", {"Y"}), 0);
  // The handler's result becomes the result of run: 7 for the batch file, which has no arguments.
  // Before a handler is set, run gives 0.
  m.onRun([](const HeadlessMachine::Started& s) { return s.args.empty() ? 7 : 3; });
  EXPECT_EQ(p.run("C:\\MENU05.BAT", {}), 7);

  // replace and exit do not come back to their caller, so they are called inside run, which
  // catches the stop.
  const auto replaced = m.run([&] { p.replace("C:\\MENUDIR\\INSTALL.EXE", {"/D"}); });
  ASSERT_TRUE(replaced);
  EXPECT_EQ(replaced->why, HeadlessStop::Why::replace);
  EXPECT_EQ(replaced->program, "C:\\MENUDIR\\INSTALL.EXE");

  const auto ended = m.run([&] { p.exit(1); });
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->why, HeadlessStop::Why::exit);
  EXPECT_EQ(ended->status, 1);

  // Two runs and one replace are recorded; exit starts no program and adds no entry.
  ASSERT_EQ(m.started().size(), 3u);
  EXPECT_EQ(m.started()[0].args, std::vector<std::string>{"Y"});
  EXPECT_FALSE(m.started()[1].replaced);
  EXPECT_TRUE(m.started()[2].replaced);
  // A program that simply returns gives no stop at all.
  EXPECT_FALSE(m.run([] {}));
}

TEST(Headless, ScreenHelpersCountFromOneAndRenderUtf8) {
  HeadlessMachine m;
  TextScreen& s = m.screen();
  s.put(0, 0, 0xC9, 0x1F);
  s.put(0, 1, 0xCD, 0x1F);
  s.put(24, 79, 'Z', 0x4E);
  // The text is UTF-8, with the screen's byte 0xC9 shown as a box corner, while charAt gives the
  // raw byte. The third cell was not written and reads as a space.
  EXPECT_EQ(m.textAt(1, 1, 3), "\u2554\u2550 ");
  EXPECT_EQ(m.charAt(1, 1), 0xC9);
  EXPECT_EQ(m.attrAt(25, 80), 0x4E);
  EXPECT_EQ(m.textAt(25, 79, 5), " Z");  // clipped at the edge
  EXPECT_EQ(m.textAt(26, 1, 5), "");
  EXPECT_EQ(m.row(25), std::string(79, ' ') + "Z");
  const std::string d = m.dump();
  EXPECT_EQ(std::count(d.begin(), d.end(), '\n'), 25);
  // Each box character takes three bytes in UTF-8, so six bytes hold the first two cells.
  EXPECT_EQ(d.substr(0, 6), "\u2554\u2550");
}

}  // namespace
}  // namespace platform

// Faults in the headless machine's virtual time that its own tests let
// through: scripting after the program has run on, events due exactly at
// the end of a wait, type-ahead, hundredths and dates before 1970.

namespace {

using platform::DateTime;
using platform::HeadlessMachine;

// after() counts from now once the program has run past the script.
TEST(HeadlessTime, AfterCountsFromNowWhenTheProgramHasRunOn) {
  HeadlessMachine m;
  m.type("a");
  EXPECT_EQ(m.machine().console.readKey().ch, 'a');
  m.machine().console.pause(1000);
  ASSERT_EQ(m.elapsedMs(), 1000);
  m.after(100).type("b");
  EXPECT_EQ(m.machine().console.readKey().ch, 'b');
  EXPECT_EQ(m.elapsedMs(), 1100);
}

// A wait that ends exactly when an event is due has seen it happen.
TEST(HeadlessTime, AnEventDueAtTheEndOfAPauseHasRunWhenItReturns) {
  HeadlessMachine m;
  bool ran = false;
  m.after(250).call([&ran](HeadlessMachine&) { ran = true; });
  m.machine().console.pause(249);
  EXPECT_FALSE(ran);
  m.machine().console.pause(1);
  EXPECT_TRUE(ran);
}

// Keys scripted together are type-ahead: all are waiting at once.
TEST(HeadlessTime, ScriptedKeysQueueUpAsTypeAhead) {
  HeadlessMachine m;
  m.type("abc");
  // No key is read, but the pause lets the scripted events happen, and the three keys pile up in
  // the queue.
  m.machine().console.pause(10);
  EXPECT_EQ(m.keysQueued(), 3u);
}

// Each case sets a time, lets some milliseconds pass and compares every field; the weekday counts
// from Sunday as 0. For example, 53.00 seconds plus 1230 ms gives second 54 and hundredths 23.
// Before 1970 a count of time is negative and must round down: half a second before the epoch is
// 23:59:59.50, where rounding towards zero would give second 0.
TEST(HeadlessClock, KeepsHundredthsAndDatesBefore1970) {
  struct {
    DateTime set;
    int advanceMs;
    DateTime want;
  } cases[] = {
      {{2026, 3, 14, 9, 26, 53, 0, 0}, 1230, {2026, 3, 14, 9, 26, 54, 23, 6}},
      {{1969, 12, 31, 23, 59, 59, 50, 0}, 0, {1969, 12, 31, 23, 59, 59, 50, 3}},
      {{1969, 12, 31, 23, 59, 59, 0, 0}, 1500, {1970, 1, 1, 0, 0, 0, 50, 4}},
      {{1965, 7, 4, 12, 0, 0, 0, 0}, 0, {1965, 7, 4, 12, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    HeadlessMachine m;
    m.setTime(c.set);
    // With no advance the clock is read straight after it is set, which tests the conversion there
    // and back by itself.
    if (c.advanceMs) m.machine().console.pause(c.advanceMs);
    DateTime t = m.now();
    EXPECT_EQ(t.year, c.want.year);
    EXPECT_EQ(t.month, c.want.month);
    EXPECT_EQ(t.day, c.want.day);
    EXPECT_EQ(t.hour, c.want.hour) << c.set.year;
    EXPECT_EQ(t.minute, c.want.minute) << c.set.year;
    EXPECT_EQ(t.second, c.want.second) << c.set.year;
    EXPECT_EQ(t.hundredths, c.want.hundredths) << c.set.year;
    EXPECT_EQ(t.weekday, c.want.weekday) << c.set.year;
  }
}

}  // namespace
