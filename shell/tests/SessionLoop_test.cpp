/*
 * Plays whole sessions of the shell on a headless machine and checks what the screen, the bells,
 * the started programs and the data directory show. A test prepares operator and menu files,
 * queues keys, delays and looks at the screen on hm, and only then calls runShell, which works
 * through that queue on the virtual clock. Snapshots are therefore empty until the run, and a
 * screen callback must be set before it. Expectations come last and read the state left in the
 * fixture's shell and files. A run ends when the shell returns, when it is replaced, or when the
 * idle limit stops it.
 */
#include "shell/SessionLoop.h"

#include "ShellFixture.h"
#include "shell/MenuScreen.h"
#include "shell/RunItem.h"

namespace shelltest {
namespace {

class SessionLoop : public ShellTest {
 public:
  // Ten minutes outlast the three logoff minutes the tests run with by default, so an automatic
  // log-off can still happen before the idle limit ends a run whose keys are used up.
  SessionLoop() { hm.setIdleLimit(10LL * 60 * 1000); }

  // Key operator KEY, operator 5 FIVE (Eve, own password allowed), operator 7 SEVEN (Sam).
  void standardOperators() {
    // Only Eve has the flag 'Y' that lets her change her own password with F1; Sam has none and is
    // the one to be refused. The part of her name after the at sign is there to be cut off on the
    // menu.
    writeOperators({{0, "KEY", "Boss"}, {5, "FIVE", "Eve@Sales", 'Y'}, {7, "SEVEN", "Sam"}});
  }
  bool mtmpWritten() { return s.dos().exists("C:\\MENUDIR\\MTMP.BAT"); }
  // A missing batch file reads as empty, so a search for a program in it fails the expectation
  // instead of ending the test program.
  std::string mtmp() { return s.dos().readFile("C:\\MENUDIR\\MTMP.BAT").value_or(""); }
  bool sessionLogExists() { return s.dos().exists("C:\\MENUDIR\\MENU.LOG"); }
  // Records are 65 bytes long, so operator 5 starts at byte 325 and the scrambled password is
  // taken from bytes 326 to 345. MENU.DAT must exist and reach as far as record k.
  std::string passwordInFile(int k) {
    std::string record = readHost("MENU.DAT")->substr(k * 65, 65);
    std::string p = record.substr(1, 20);
    // The cut is made on the scrambled bytes, before they are turned back. A password that fills
    // the field has no zero byte and keeps all 20.
    p.resize(p.find('\0') == std::string::npos ? 20 : p.find('\0'));
    shell::unscramblePassword(p);
    return p;
  }
};

TEST_F(SessionLoop, FirstUseShowsAddPasswordsAndTheHelpBoxAtOnce) {
  Snap first, afterKey, again;
  hm.after(500).call(take(first));
  hm.after(500).key(scan::down, 0).after(200).call(take(afterKey));
  hm.after(500).key(scan::esc, 27).after(500).call(take(again));
  hm.after(500).key(scan::f8, 0);
  // No stop value means that the shell returned by itself, here through F8; a queue that merely
  // ran out would give an idle stop.
  auto stop = runShell();
  EXPECT_FALSE(stop.has_value());
  EXPECT_EQ(status, 0);
  ASSERT_TRUE(first.taken);
  EXPECT_FALSE(isLoginScreen(first));
  EXPECT_EQ(first.textAt(8, 3, 25), "Add Passwords first ---->");
  EXPECT_EQ(first.attr(8, 3), attrOf(colours().messageBox));
  EXPECT_EQ(first.textAt(6, 35, 11), " Help Menu ");  // key operator, usage on, no messages: rows 6..18
  EXPECT_EQ(first.textAt(8, 31, 19), "F1 = Edit Passwords");
  EXPECT_EQ(first.textAt(16, 31, 12), "Esc= Log off");
  EXPECT_EQ(first.ch(18, 51), 217);
  // The key closes the help box and the arrow text; the menu stays.
  EXPECT_TRUE(isMenu(afterKey));
  EXPECT_EQ(afterKey.textAt(8, 3, 25), std::string(25, ' '));
  // The colour is checked as well as the text, because blanks left in the message box colours
  // would still show as a bar.
  EXPECT_EQ(afterKey.attr(8, 3), screen::attributeOf(colours().plainText.fg, colours().screenBackground));
  EXPECT_EQ(afterKey.textAt(6, 35, 11), std::string(11, ' '));
  // Esc logs off, and with the key password still empty the key operator is in again.
  EXPECT_EQ(again.textAt(8, 3, 25), "Add Passwords first ---->");
  // 4160 bytes are 64 records of 65, so a full table is on disk although no password was ever set.
  EXPECT_EQ(readHost("MENU.DAT"), std::string(4160, '\0'));
  EXPECT_NE(mtmp().find("ECHO Welcome to DOS."), std::string::npos);  // F8
}

TEST_F(SessionLoop, KeyOperatorWithKeyPasswordSeesAddMenuItemsNext) {
  writeOperators({{0, "KEY", "Boss"}});
  Snap menu;
  hm.type("key\r").after(500).call(take(menu)).key(scan::f8, 0);
  runShell();
  EXPECT_EQ(menu.textAt(9, 3, 25), "Add Menu Items Next ---->");
  EXPECT_EQ(menu.textAt(8, 3, 25), std::string(25, ' '));
  // The name is centred on row 25: four letters take columns 38 to 41, and Eve's three take 39 to
  // 41 in the tests below.
  EXPECT_EQ(menu.textAt(25, 38, 4), "Boss");
}

TEST_F(SessionLoop, AMatchingPasswordShowsThatOperatorsMenu) {
  standardOperators();
  auto page = pageOf({{'A', "Accounts"}, {'B', "Boss only"}});
  // The mask keeps the second item from operator 5, which leaves Accounts as the only entry she
  // sees.
  page.items[1].allowedMask = "X";
  writeMenu("MAIN", page);
  writeHost("MENU05.BAT", "ECHO hello");
  Snap login, menu;
  hm.after(200).call(take(login)).type("five\r").after(500).call(take(menu));
  auto stop = runShell();
  ASSERT_TRUE(stop.has_value());
  EXPECT_EQ(stop->why, HeadlessStop::Why::idle);
  EXPECT_TRUE(isLoginScreen(login));
  EXPECT_TRUE(isMenu(menu));
  EXPECT_EQ(menu.textAt(25, 39, 3), "Eve");  // the name before the at sign
  EXPECT_EQ(menu.textAt(13, 35, 11), "A) Accounts");
  EXPECT_EQ(menu.attr(13, 35), attrOf(colours().highlightBar));
  EXPECT_EQ(menu.row(11).find("Boss only"), std::string::npos);
  EXPECT_EQ(menu.textAt(3, 65, 11), " 9:30:00 am");
  EXPECT_EQ(menu.attr(25, 65), attrOf(colours().keyboardStatus));
  ASSERT_EQ(hm.started().size(), 1u);  // the operator's log-in batch file
  // Program and arguments are joined, so the check holds whether the batch file is started itself
  // or handed to a command processor.
  std::string line = hm.started()[0].program;
  for (const auto& a : hm.started()[0].args) line += " " + a;
  EXPECT_NE(line.find("MENU05.BAT"), std::string::npos) << line;
}

TEST_F(SessionLoop, AWrongPasswordBeepsReloadsTheTableAndShowsTheEmptyScreenAgain) {
  standardOperators();
  Snap refused, menu;
  // The file changes after the table was loaded: only the reload after a refusal finds NEW.
  hm.after(200).call([&](HeadlessMachine&) {
    writeOperators({{0, "KEY", "Boss"}, {5, "NEW", "Eve"}});
  });
  hm.type("new\r").after(300).call(take(refused));
  hm.after(1000).type("new\r").after(300).call(take(menu));  // once the delay after a refusal has run
  runShell();
  EXPECT_EQ(hm.bells(), 1);
  EXPECT_TRUE(isLoginScreen(refused));
  // The 37 dots are the empty entry field: nothing of the refused password may stay in it.
  EXPECT_EQ(refused.textAt(12, 22, 37), std::string(37, '.'));
  EXPECT_TRUE(isMenu(menu));
  EXPECT_EQ(menu.textAt(25, 39, 3), "Eve");
}

TEST_F(SessionLoop, EscLogsOffDeletesTheSessionLogAndTheBatchFileRunsOnceForTheSamePassword) {
  standardOperators();
  writeHost("MENU05.BAT", "ECHO hello");
  Snap loggedOff;
  // A MENU.LOG is put there while the menu is up, so that its absence at the end shows a log-off
  // deleted it and not that there never was one.
  hm.type("five\r").after(300).call(
      [&](HeadlessMachine&) { EXPECT_TRUE(s.dos().replaceFile("C:\\MENUDIR\\MENU.LOG", "x")); });
  hm.key(scan::esc, 27).after(300).call(take(loggedOff));
  hm.type("five\r").after(300).key(scan::esc, 27).after(300);
  runShell();
  EXPECT_TRUE(isLoginScreen(loggedOff));
  EXPECT_FALSE(sessionLogExists());
  EXPECT_EQ(hm.started().size(), 1u);
}

TEST_F(SessionLoop, TheMenuLogsOffAfterLogoffMinutesOnTheVirtualClock) {
  standardOperators();
  writeMenu("MAIN", pageOf({{'A', "Accounts"}}));
  // The minute on the clock decides, not the time elapsed. 149.5 seconds after 9:30:30 it is
  // 9:32:59 and the menu is still up; one second later minute 30 + 3 = 33 has come, after only two
  // and a half minutes.
  hm.setTime({1993, 6, 15, 9, 30, 30});
  Snap before, after;
  // Logged in at 9:30:30 with 3 minutes: the minute 33 comes at 9:33:00.
  hm.type("five\r").after(149500).call(take(before)).after(1000).call(take(after));
  runShell();
  EXPECT_TRUE(isMenu(before));
  EXPECT_EQ(before.textAt(3, 65, 11), " 9:32:59 am");
  EXPECT_TRUE(isLoginScreen(after));
}

TEST_F(SessionLoop, LogoffMinutesZeroLogsOffAsSoonAsTheMenuWaits) {
  standardOperators();
  writeMenu("MAIN", pageOf({{'A', "Accounts"}}));
  Snap after;
  hm.type("five\r").after(1000).call(take(after));
  // /A without a number gives zero minutes, so the logoff minute is the one of the log-in itself
  // and has already come.
  runShell({"C:\\MENUDIR\\", "/T/A"});
  EXPECT_EQ(s.settings.logoffMinutes, 0);
  EXPECT_TRUE(isLoginScreen(after));
}

TEST_F(SessionLoop, AnIdleOperatorIsLoggedOffWhileTheHelpBoxIsOpen) {
  standardOperators();  // no menu file: the empty menu shows the help box at once
  Snap help, after;
  // From 9:30:00, 60 and 125 seconds lead to 9:33:05, just past minute 33. No key is pressed, so
  // the log-off has to come out of the help box's own wait.
  hm.type("seven\r").after(60000).call(take(help)).after(125000).call(take(after));
  runShell();
  EXPECT_NE(help.row(9).find("Help Menu"), std::string::npos);
  EXPECT_TRUE(isLoginScreen(after));
}

TEST_F(SessionLoop, ALogoffMinuteBeyondTheHourIsNeverReached) {
  standardOperators();
  writeMenu("MAIN", pageOf({{'A', "Accounts"}}));
  hm.setTime({1993, 6, 15, 9, 50, 0});
  // The 70 minutes without a key would otherwise run into the fixture's limit of ten and end the
  // run before the look at the screen.
  hm.setIdleLimit(3LL * 3600 * 1000);
  Snap later;
  hm.type("five\r").after(70 * 60 * 1000 + 500).call(take(later));
  runShell({"C:\\MENUDIR\\", "/A75"});
  // 65 is 50 + 15, so the 75 is not added as it stands. The clock's minute stops at 59; had 65
  // been wrapped to 5, the menu would have gone at 10:05, well before the look at 11:00.
  EXPECT_EQ(s.session.logoffMinute, 65);
  EXPECT_TRUE(isMenu(later));
  EXPECT_EQ(later.textAt(3, 65, 6), "11:00:");
}

TEST_F(SessionLoop, TheLogoffMessageShowsAboveThePromptUntilTheNextLogin) {
  standardOperators();
  Snap withMessage, cleared;
  // The exclamation mark opens the prompt at the menu, Enter stores the message and Esc logs off.
  // Sam's log-in on the next line is what clears it.
  hm.type("five\r!Gone fishing\r").key(scan::esc, 27).after(300).call(take(withMessage));
  hm.type("seven\r").key(scan::esc, 27).after(300).call(take(cleared));
  runShell();
  EXPECT_TRUE(isLoginScreen(withMessage));
  EXPECT_EQ(withMessage.textAt(9, 34, 12), "Gone fishing");
  EXPECT_EQ(withMessage.attr(9, 34), attrOf(colours().globalMessage));
  EXPECT_TRUE(isLoginScreen(cleared));
  EXPECT_EQ(cleared.textAt(9, 2, 78), std::string(78, ' '));
}

TEST_F(SessionLoop, OwnPasswordChangeIsWrittenAndADuplicateIsRefused) {
  standardOperators();
  Snap oldPrompt, refusal;
  hm.type("five\r").key(scan::f1, 0).after(300).call(take(oldPrompt));
  // The new password is typed in small letters with two blanks behind it and must be stored as
  // NEWER.
  hm.type("five\r").type("newer  \r").after(300);
  // A second change to Sam's password is refused and the old one written again.
  hm.key(scan::f1, 0).type("newer\r").type("seven\r").after(300).call(take(refusal)).type("\r");
  // A wrong old password changes nothing.
  hm.key(scan::f1, 0).type("wrong\r").after(300);
  runShell();
  EXPECT_EQ(oldPrompt.textAt(11, 21, 35), "    Please enter your OLD password ");
  EXPECT_TRUE(isMenu(oldPrompt));  // drawn over the menu
  const std::string box = "Invalid Password...Press Enter";
  EXPECT_EQ(refusal.textAt(12, 39 - 15, 30), box);
  // The two tries that get as far as a new password account for one ring each and the duplicate
  // for one beep; the try with the wrong old password adds none.
  EXPECT_EQ(hm.bells(), 3);  // each prompt box rings, and the refusal beeps
  EXPECT_EQ(passwordInFile(5), "NEWER");
  EXPECT_EQ(passwordInFile(7), "SEVEN");
  // Memory has to follow the file: the second F1 gives newer as the old password, which could not
  // match if the session still held FIVE.
  EXPECT_EQ(s.operators.records[5].password, "NEWER");
  EXPECT_EQ(s.session.enteredPassword, "NEWER");
}

TEST_F(SessionLoop, AnEmptyNewPasswordIsRefusedWhileAnyNumberHasNone) {
  standardOperators();
  // The first lone Enter is the empty new password, which the many unused records already have, so
  // it counts as a duplicate. The Enter after the delay closes the refusal box.
  hm.type("five\r").key(scan::f1, 0).type("five\r").type("\r").after(300).type("\r");
  runShell();
  EXPECT_EQ(passwordInFile(5), "FIVE");
  // Offset 50 of the record holds month and day of the virtual clock, 15 June, which shows that
  // the record was written.
  EXPECT_EQ(readHost("MENU.DAT")->substr(5 * 65 + 50, 5), "06-15");  // written again all the same
  EXPECT_EQ(hm.bells(), 2);  // the prompt box and the refusal
}

TEST_F(SessionLoop, OperatorsWithoutTheFlagAndOthersKeysAreRefusedSilently) {
  standardOperators();
  bool editorRan = false;
  screens.operatorEditor = [&](shell::Shell&) { editorRan = true; };
  Snap menu;
  // If one of these keys opened a prompt, the keys behind it would land there and the last
  // snapshot would no longer be the plain menu.
  hm.type("seven\r").key(scan::f1, 0).key(scan::f2, 0).key(scan::f7, 0).key(scan::f9, 0)
      .type("?").key(scan::f8, 0).after(300).call(take(menu));
  runShell();
  EXPECT_FALSE(editorRan);
  EXPECT_TRUE(isMenu(menu));
  // For the key operator F7 starts USAGE.EXE, and F8 and the question mark write MTMP.BAT, so
  // these two checks cover keys that leave no trace on the screen.
  EXPECT_TRUE(hm.started().empty());
  EXPECT_FALSE(mtmpWritten());
  EXPECT_EQ(hm.bells(), 0);
}

TEST_F(SessionLoop, ALetterWinsOverADigitAndRunsItsItem) {
  standardOperators();
  writeMenu("MAIN", pageOf({{'A', "Alpha"}, {'2', "Two"}, {'C', "Gamma"}}));
  // With no item lettered 2 this key would only move the bar down. Here it runs the second item at
  // once, without Enter.
  hm.type("five\r2");
  auto stop = runShell();
  EXPECT_FALSE(stop.has_value());  // the item ended the shell
  EXPECT_EQ(status, 0);
  EXPECT_NE(mtmp().find("PROG2\r\n"), std::string::npos);
  // Running an item keeps the log, unlike Esc, because the next start resumes the session from it.
  EXPECT_TRUE(sessionLogExists());
  EXPECT_EQ(s.session.currentItem, 2);
}

TEST_F(SessionLoop, SpaceRunsAVisibleItemWithABlankLetter) {
  standardOperators();
  writeMenu("MAIN", pageOf({{'A', "Alpha"}, {' ', "Blank"}}));
  hm.type("five\r ");
  auto stop = runShell();
  EXPECT_FALSE(stop.has_value());
  EXPECT_NE(mtmp().find("PROG2\r\n"), std::string::npos);
}

TEST_F(SessionLoop, WithSlashGMTheMouseMovesTheBarAndClicksEnter) {
  standardOperators();
  writeMenu("MAIN", pageOf({{'A', "Alpha"}, {'B', "Beta"}, {'C', "Gamma"}}));
  hm.setMouseInstalled(true);
  // Twenty units down move the bar one step, from Alpha to Beta; 3 across and 4 down are too
  // little for another. The button then acts as Enter on item 2.
  hm.type("five\r").after(300).mouseMove(0, 20).after(300).mouseMove(3, 4).after(300);
  hm.mouseButtons(1).after(100).mouseButtons(0);
  auto stop = runShell({"C:\\MENUDIR\\", "/gm"});
  EXPECT_FALSE(stop.has_value());
  EXPECT_EQ(s.settings.mouseButtons, 3);
  EXPECT_NE(mtmp().find("PROG2\r\n"), std::string::npos);  // a small move gives nothing
}

TEST_F(SessionLoop, DigitsAndArrowsMoveTheBarWithinTheItems) {
  standardOperators();
  std::vector<std::pair<char, std::string>> items;
  // The letters run from A to L, so no item claims a digit or the space and they are free to move
  // the bar.
  for (int i = 0; i < 12; ++i) items.push_back({static_cast<char>('A' + i), "Item" + std::to_string(i + 1)});
  writeMenu("MAIN", pageOf(items));
  Snap on11, stays5, last, spaced;
  // Digits act like the arrows of a numeric keypad. From 1, the arrow and the 2 go down to 3, and
  // the 6 goes one column right, 3 + 8 = 11.
  hm.type("five\r").key(scan::down, 0).type("2").type("6").after(200).call(take(on11));
  // From 1, the 2, the space and two arrows lead down to 5. Right of it would be 13, beyond the
  // twelve items, so the bar stays.
  hm.key(scan::home, 0).type("2 ").key(scan::down, 0).key(scan::down, 0).type("6").after(200).call(take(stays5));
  // Down on the last item stays there and does not wrap round to the first.
  hm.key(scan::end, 0).key(scan::down, 0).after(200).call(take(last));
  // The 7 works as Home and the space as down, so the bar goes from 12 to 1 and then to 2.
  hm.type("7").type(" ").after(200).call(take(spaced));
  runShell();
  // Twelve items: positions 1..8 at column 4, 9..12 at column 43.
  auto highlighted = [&](const Snap& snap, int p) {
    auto place = shell::itemPlace(s.view, p);
    return snap.attr(place.row, place.column) == attrOf(colours().highlightBar);
  };
  EXPECT_TRUE(highlighted(on11, 11));
  EXPECT_FALSE(highlighted(on11, 3));
  EXPECT_TRUE(highlighted(stays5, 5));
  EXPECT_TRUE(highlighted(last, 12));
  EXPECT_TRUE(highlighted(spaced, 2));
  EXPECT_FALSE(highlighted(spaced, 1));
}

TEST_F(SessionLoop, HelpBoxGivesItsKeyToTheDispatch) {
  standardOperators();
  int left = 0;
  bool helpGoneWhenOpened = false;
  screens.leaveMessage = [&](shell::Shell&) {
    ++left;
    // The screen is read inside the callback, since the box must be gone by the time the next
    // screen opens, not just some time later.
    helpGoneWhenOpened = hm.row(10).find("Help Menu") == std::string::npos &&
                         hm.textAt(12, 31, 18) != "F3 = Leave Message";
  };
  hm.type("seven\r").key(scan::f10, 0).after(1000).key(scan::f3, 0).after(300);
  runShell();
  EXPECT_EQ(left, 1);
  EXPECT_TRUE(helpGoneWhenOpened);
}

TEST_F(SessionLoop, FunctionKeysReachTheirScreensWithAltAsWell) {
  standardOperators();
  std::vector<std::string> calls;
  screens.operatorEditor = [&](shell::Shell&) { calls.push_back("F1"); };
  screens.menuItemEditor = [&](shell::Shell&) { calls.push_back("F2"); };
  screens.leaveMessage = [&](shell::Shell&) { calls.push_back("F3"); };
  screens.messageStatus = [&](shell::Shell&) { calls.push_back("F5"); };
  // F4 and F6 share this callback and differ only in the flag, so the recorded name shows which of
  // them was pressed.
  screens.readMessages = [&](shell::Shell&, bool all) { calls.push_back(all ? "F6" : "F4"); };
  screens.countWaitingMessages = [](shell::Shell& sh) { return sh.session.operatorNumber == 0 ? 3 : 0; };
  Snap menu;
  hm.type("key\r").after(200).call(take(menu));
  // 104 is the scan code of Alt+F1, so 104 + 1 is Alt+F2 and 104 + 5 is Alt+F6; both must act like
  // the plain keys.
  hm.key(scan::f1, 0).key(104 + 1, 0).key(scan::f3, 0).key(scan::f4, 0).key(scan::f5, 0)
      .key(104 + 5, 0).key(scan::f7, 0).after(200);
  hm.key(scan::esc, 27).type("five\r").key(scan::f4, 0).key(scan::f6, 0).after(200);
  runShell();
  EXPECT_EQ(menu.textAt(24, 65, 15), "F4-MESSAGES: 03");
  EXPECT_EQ(menu.attr(24, 65), attrOf(colours().alert));
  // Eve's F4 and F6 add nothing to the list: the counter above reports no waiting messages for
  // her.
  EXPECT_EQ(calls, (std::vector<std::string>{"F1", "F2", "F3", "F4", "F5", "F6"}));
  ASSERT_EQ(hm.started().size(), 1u);
  EXPECT_EQ(hm.started()[0].program, "C:\\MENUDIR\\USAGE.EXE");
  EXPECT_EQ(hm.started()[0].args, (std::vector<std::string>{"C:\\MENUDIR\\USAGE.EXE", "Y"}));
  EXPECT_EQ(s.session.entryMode, shell::EntryMode::typedPassword);
}

TEST_F(SessionLoop, F9SetsTheGlobalMessageShownOnRowTwentyThree) {
  writeOperators({{0, "KEY", "Boss"}});
  Snap menu;
  hm.type("key\r").key(scan::f9, 0).type("Hello all\r").after(300).call(take(menu));
  runShell();
  // The comparison is exact: the file holds the bare text without a line end.
  EXPECT_EQ(*readHost("MENU.GLO"), "Hello all");
  EXPECT_EQ(menu.textAt(23, 36, 9), "Hello all");
  EXPECT_EQ(menu.attr(23, 36), attrOf(colours().globalMessage));
}

TEST_F(SessionLoop, AnItemRunIsResumedByTheNextStartWithoutAPassword) {
  standardOperators();
  writeMenu("MAIN", pageOf({{'A', "Accounts"}, {'B', "Books"}}));
  hm.type("five\r").key(scan::down, 0).type("\r");
  runShell();
  EXPECT_NE(mtmp().find("PROG2"), std::string::npos);

  // A second toolkit and shell on the same machine share no memory with the first, so whatever is
  // resumed must have come from the files.
  screen::Toolkit ui2{hm.machine()};
  shell::Shell again{ui2};
  Snap menu;
  // Both start with values the test does not expect, so a look that never happened fails. They are
  // read while the menu is up, because an idle log-off later in the run may change the session.
  int op = -1;
  shell::EntryMode mode = shell::EntryMode::typedPassword;
  hm.after(500).call(take(menu)).call([&](HeadlessMachine&) {
    op = again.session.operatorNumber;
    mode = again.session.entryMode;
  });
  hm.run([&] { shell::startShell(again, {"C:\\MENUDIR\\", ""}, shell::SessionScreens{}); });
  EXPECT_TRUE(isMenu(menu));
  EXPECT_EQ(op, 5);
  EXPECT_EQ(mode, shell::EntryMode::resumed);
  auto place = shell::itemPlace(again.view, 2);
  EXPECT_EQ(menu.attr(place.row, place.column), attrOf(colours().highlightBar));
}

TEST_F(SessionLoop, AnOperatorFileThatCannotBeOpenedLetsNobodyIn) {
  // A directory under the file's name exists but cannot be read as a file, whatever rights the
  // test runs with. This must not be taken for first use, where the table is simply absent.
  std::filesystem::create_directories(hostFile("MENU.DAT"));
  Snap login;
  // The empty password comes first because it is the one that would match an empty table. The 1300
  // ms let the delay after a refusal run out before the second try.
  hm.after(300).call(take(login)).type("\r").after(1300).type("anything\r").after(300);
  runShell();
  EXPECT_TRUE(isLoginScreen(login));
  EXPECT_NE(login.row(16).find("MENU.DAT CANNOT BE READ"), std::string::npos);
  EXPECT_EQ(hm.bells(), 2);
  EXPECT_TRUE(std::filesystem::is_directory(hostFile("MENU.DAT")));
}

TEST_F(SessionLoop, QuestionMarkOfTheKeyOperatorHandsOverToTheInstaller) {
  writeOperators({{0, "KEY", "Boss"}});
  hm.type("key\r?");
  auto stop = runShell();
  ASSERT_TRUE(stop.has_value());
  // The installer takes the shell's place, so the run ends with a stop value, unlike an item run,
  // where the shell returns. The batch file must be written before that point, as no shell code
  // runs after it.
  EXPECT_EQ(stop->why, HeadlessStop::Why::replace);
  EXPECT_EQ(stop->program, "INSTALL.EXE");
  EXPECT_NE(mtmp().find("C:\\MENU"), std::string::npos);
}

}  // namespace
}  // namespace shelltest
