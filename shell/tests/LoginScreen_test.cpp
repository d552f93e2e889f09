/*
 * Runs the password prompt on a simulated machine and checks what stands on the 80 by 25 text
 * page. A test first queues keys, waits and snapshots on `hm`, then runs the prompt, which plays
 * the queue until Enter ends the entry. The snapshots are filled in during that run, so they are
 * compared only after it returns. The entry itself is read from `s.session.enteredPassword`.
 */
#include "shell/LoginScreen.h"

#include "ShellFixture.h"
#include "platform/Product.h"
#include "screen/Draw.h"

namespace shelltest {
namespace {

class LoginScreen : public ShellTest {
 public:
  // Where the prompt box of a snapshot stands: the row of its top-left corner in column 20.
  static int promptRow(const Snap& snap) {
    // Character 218 is the top-left box corner in the PC character set. The text below it must
    // match too, so that another box's corner is not taken for the prompt. Rows count from 1,
    // which leaves 0 free to mean no prompt was found.
    for (int r = 1; r <= 25; ++r)
      if (snap.ch(r, 20) == 218 && snap.textAt(r + 1, 21, 39) == " Please enter your password for access ")
        return r;
    return 0;
  }
  void readLogin() {
    hm.run([&] { shell::readPassword(s, shell::PasswordVariant::login); });
  }
};

TEST_F(LoginScreen, IsDrawnWholeWithBoxesTitleAndTheFieldCursor) {
  Snap a;
  hm.after(100).call(take(a)).type("x\r");
  readLogin();
  ASSERT_TRUE(a.taken);
  const auto& c = colours();
  EXPECT_EQ(a.textAt(1, 1, 2), "┌─");
  EXPECT_EQ(a.textAt(25, 80, 1), "┘");
  EXPECT_EQ(a.attr(1, 1), attrOf(c.screenFrame));
  EXPECT_EQ(a.textAt(1, 30, 21), " ░▒▓ VANDRELLOCK ▓▒░ ");
  EXPECT_EQ(a.attr(1, 31), attrOf(c.loginTitle));
  EXPECT_NE(a.row(25).find(platform::product::version), std::string::npos);
  EXPECT_EQ(a.textAt(10, 20, 41), "┌───────────────────────────────────────┐");
  EXPECT_EQ(a.textAt(11, 21, 39), " Please enter your password for access ");
  EXPECT_EQ(a.textAt(12, 22, 37), std::string(37, '.'));
  // The field has 38 cells, columns 22 to 59: dots fill the first 37 and the last is blank.
  EXPECT_EQ(a.textAt(12, 59, 2), " │");
  EXPECT_EQ(a.attr(12, 22), attrOf(c.messageBox));
  EXPECT_EQ(a.ch(14, 22), 176);  // the shadow
  // The cursor position counts from 0 and `textAt` from 1, so 11 and 21 are row 12, column 22, the
  // first cell of the field.
  EXPECT_EQ(a.page.cursorRow(), 11);
  EXPECT_EQ(a.page.cursorColumn(), 21);
  EXPECT_TRUE(a.page.cursorVisible());
  EXPECT_EQ(a.textAt(2, 63, 15), "┌─────────────┐");
  EXPECT_EQ(a.textAt(3, 65, 11), " 9:30:00 am");
  EXPECT_EQ(a.attr(3, 65), attrOf(c.clockBox));
  EXPECT_EQ(a.textAt(3, 6, 10), " 6-15-1993");
  EXPECT_EQ(a.attr(3, 6), attrOf(c.dateBox));
  EXPECT_EQ(s.session.enteredPassword, "X");
}

TEST_F(LoginScreen, PromptWandersAfterThirtySecondsThenEveryTenAndComesBackWhole) {
  Snap at29, at30, at40, at110, at120;
  // Waits add up: the snapshots fall at 29.8, 30.2, 40.2, 110.2 and 120.2 seconds, just beside the
  // moves. The box goes down one row a move, from 10 to 11 at 30 seconds and to 19 at 110, and the
  // next move brings it back to 10.
  hm.after(29800).call(take(at29));
  hm.after(400).call(take(at30));
  hm.after(10000).call(take(at40));
  hm.after(70000).call(take(at110));
  hm.after(10000).call(take(at120));
  hm.type("pw\r");
  readLogin();
  EXPECT_EQ(promptRow(at29), 10);
  EXPECT_EQ(at29.textAt(1, 1, 1), "┌");

  EXPECT_EQ(promptRow(at30), 11);
  EXPECT_EQ(at30.textAt(1, 1, 80), std::string(80, ' '));  // frame and title gone
  EXPECT_EQ(at30.row(25), std::string(80, ' '));           // banner gone
  EXPECT_EQ(at30.textAt(3, 63, 15), "┌─────────────┐");     // the boxes moved with it
  EXPECT_EQ(at30.textAt(4, 65, 11), " 9:30:30 am");
  EXPECT_EQ(at30.page.cursorRow(), 12);

  EXPECT_EQ(promptRow(at40), 12);
  EXPECT_EQ(promptRow(at110), 19);
  EXPECT_EQ(at110.textAt(11, 63, 15), "┌─────────────┐");

  EXPECT_EQ(promptRow(at120), 10);
  EXPECT_EQ(at120.textAt(1, 1, 1), "┌");
  EXPECT_EQ(at120.textAt(1, 30, 21), " ░▒▓ VANDRELLOCK ▓▒░ ");
  EXPECT_EQ(s.session.enteredPassword, "PW");
}

TEST_F(LoginScreen, AKeyStopsTheWanderingAndTheEntryStaysOnThatRow) {
  hm.after(65000).type("ab");
  Snap typing;
  hm.after(30000).call(take(typing)).type("\r");
  readLogin();
  // Moves at 30, 40, 50 and 60 seconds took the box from row 10 to 14 before the first key at 65.
  // The snapshot comes 30 seconds after the keys, when further moves would have shown.
  EXPECT_EQ(promptRow(typing), 14);
  EXPECT_EQ(typing.textAt(16, 22, 3), "XX.");
  EXPECT_EQ(typing.attr(16, 22), attrOf(colours().editText));
  EXPECT_EQ(typing.page.cursorRow(), 15);
  EXPECT_EQ(typing.page.cursorColumn(), 23);
  EXPECT_EQ(s.session.enteredPassword, "AB");
}

TEST_F(LoginScreen, EntryKeepsThirtyEightCharactersInCapitalsAndStoresEveryKey) {
  hm.type(std::string(40, 'q') + "\r");
  readLogin();
  EXPECT_EQ(s.session.enteredPassword, std::string(38, 'Q'));
  // One bell for each of the two keys beyond the 38 that fit.
  EXPECT_EQ(hm.bells(), 2);
  EXPECT_EQ(hm.textAt(12, 22, 38), std::string(38, 'X'));

  hm.type("a\bb\x1b\r");  // Backspace and Esc are stored like letters
  readLogin();
  EXPECT_EQ(s.session.enteredPassword, "A\bB\x1b");
}

TEST_F(LoginScreen, LogOffMessageStandsAboveAndTheGlobalMessageBelow) {
  s.session.logoffMessage = "Back at two";
  writeHost("MENU.GLO", "Fire drill today");
  Snap a, b;
  hm.after(100).call(take(a)).after(30200).call(take(b)).type("\r");
  readLogin();
  // Messages are centred on column 40 by half their length: 11 characters start at 40 - 5 = 35,
  // and 16 at 40 - 8 = 32.
  EXPECT_EQ(a.textAt(9, 40 - 5, 11), "Back at two");
  EXPECT_EQ(a.attr(9, 35), attrOf(colours().globalMessage));
  EXPECT_EQ(a.textAt(15, 40 - 8, 16), "Fire drill today");
  EXPECT_EQ(b.textAt(10, 35, 11), "Back at two");  // they move with the box
  EXPECT_EQ(b.textAt(16, 32, 16), "Fire drill today");
  EXPECT_EQ(s.session.enteredPassword, "");
}

TEST_F(LoginScreen, AnUnreadableOperatorFileIsSaidOnTheScreen) {
  s.operators.state = shell::OperatorFileState::unreadable;
  Snap a;
  hm.after(100).call(take(a)).type("\r");
  readLogin();
  EXPECT_NE(a.row(16).find("MENU.DAT CANNOT BE READ"), std::string::npos);
}

TEST_F(LoginScreen, OldPasswordPromptIsDrawnOverTheScreenWithoutMessagesOrClock) {
  // With every cell filled beforehand, anything drawn or cleared outside the prompt box leaves a
  // gap in the Ms.
  for (int r = 1; r <= 25; ++r) screen::writeAt(ui, std::string(80, 'M'), r, 1, 14, 1);
  s.session.logoffMessage = "not shown";
  Snap a;
  hm.after(60000).call(take(a)).type("old\r");
  hm.run([&] { shell::readPassword(s, shell::PasswordVariant::oldPassword); });
  EXPECT_EQ(a.textAt(10, 20, 41), "┌───────────────────────────────────────┐");
  EXPECT_EQ(a.textAt(11, 21, 35), "    Please enter your OLD password ");
  EXPECT_EQ(a.textAt(12, 22, 37), std::string(37, '.'));
  EXPECT_EQ(a.row(9), std::string(80, 'M'));  // the rest stays: no wandering, no messages
  EXPECT_EQ(a.row(1), std::string(80, 'M'));
  EXPECT_EQ(a.textAt(15, 1, 80), std::string(80, 'M'));
  EXPECT_EQ(s.session.enteredPassword, "OLD");
  EXPECT_EQ(hm.textAt(12, 22, 4), "XXX.");
}

}  // namespace
}  // namespace shelltest
