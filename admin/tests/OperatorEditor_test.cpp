/*
 * Drives the operator password editor with scripted keys on a headless machine and checks what it
 * leaves on the screen, in MENU.DAT, in the menu files and on the audit trail. Two tests call the
 * leave check and the mask change directly; the others go through a fixture. Such a test puts its
 * files in place and loads the table, queues keys and snapshots, runs the script, and only then
 * reads the snapshots, which are empty until the run. Records are put in place with one date and
 * written back with the machine's own, which tells a rewritten record from one left alone.
 */
#include "admin/OperatorEditor.h"

#include <algorithm>

#include "AccessFixture.h"
#include "shell/OperatorFile.h"

namespace accesstest {
namespace {

using admin::LeaveRefusal;
using shell::OperatorRecord;

constexpr KeyPress pKey{25, 'p'};

// A list row from column 3 as the editor draws it: the key operator's dots run
// on to column 38 with no flag or date; the others show both.
std::string keyRow(const std::string& password, const std::string& name) {
  // The four characters of the number take columns 3 to 6, password and dots 7 to 38, and eleven
  // blanks 39 to 49, so the name starts at column 50. A password longer than 32 would make the
  // unsigned subtraction wrap round.
  return "00) " + password + std::string(32 - password.size(), '.') + std::string(11, ' ') + name;
}
std::string listRowText(const char* number, const std::string& password, const char* flag,
                        const std::string& date, const std::string& name) {
  // Here the dots end at column 36, the flag takes 38 to 40, the date 43 to 47 and the name starts
  // at 50, as in the key row. The flag must be passed three wide ("No " with its blank), or all
  // that follows shifts left.
  return std::string(number) + ") " + password + std::string(30 - password.size(), '.') + " " +
         flag + "  " + (date.empty() ? std::string(5, ' ') : date) + "  " + name;
}

// The key password and the others of a table, for the leave checks.
shell::OperatorTable tableOf(std::initializer_list<std::pair<int, const char*>> passwords) {
  // Operators not named in the list keep the password of a fresh record, which is empty.
  shell::OperatorTable t;
  for (auto [k, p] : passwords) t.records[k].password = p;
  return t;
}

// The table goes in as plain data, with no screen or file, so each refusal can be told by its
// value. Unnamed operators all share the empty password, and the first three cases show that this
// does not count as a duplicate.
TEST(LeaveRefusal, RefusesOnlyWhatWouldBreakTheLogIn) {
  struct {
    const char* name;
    shell::OperatorTable table;
    LeaveRefusal want;
  } cases[] = {
      {"every password empty", tableOf({}), LeaveRefusal::none},
      {"only the key password", tableOf({{0, "BOSS"}}), LeaveRefusal::none},
      {"key and distinct others", tableOf({{0, "BOSS"}, {5, "ANN"}, {63, "ZED"}}),
       LeaveRefusal::none},
      {"operator 5 has the key password", tableOf({{0, "BOSS"}, {5, "BOSS"}}),
       LeaveRefusal::duplicateKeyPassword},
      {"operator 63 has the key password", tableOf({{0, "BOSS"}, {63, "BOSS"}}),
       LeaveRefusal::duplicateKeyPassword},
      {"others without a key operator", tableOf({{7, "ANN"}}), LeaveRefusal::keyPasswordNeeded},
      {"operators 5 and 6 share a password", tableOf({{0, "BOSS"}, {5, "ANN"}, {6, "ANN"}}),
       LeaveRefusal::duplicatePassword},
      {"operators 1 and 63 share a password", tableOf({{0, "BOSS"}, {1, "ANN"}, {63, "ANN"}}),
       LeaveRefusal::duplicatePassword},
      {"the key check comes first", tableOf({{0, "BOSS"}, {5, "ANN"}, {6, "ANN"}, {9, "BOSS"}}),
       LeaveRefusal::duplicateKeyPassword},
      {"passwords differing in case only are different",
       tableOf({{0, "BOSS"}, {5, "ann"}, {6, "ANN"}}), LeaveRefusal::none},
  };
  // In the case with both kinds of duplicate, operators 5 and 6 alone would give
  // duplicatePassword, but 9 matches the key password and that answer wins. The case name is
  // printed because a bare enum value would not tell which table failed.
  for (const auto& c : cases) EXPECT_EQ(admin::leaveRefusal(c.table), c.want) << c.name;
  // Both duplicate refusals show the same text, so the editor tests further down cannot tell them
  // apart on the screen; only the enum values above do.
  EXPECT_EQ(admin::leaveRefusalText(LeaveRefusal::duplicateKeyPassword),
            "Duplicate Password...Press Enter");
  EXPECT_EQ(admin::leaveRefusalText(LeaveRefusal::duplicatePassword),
            "Duplicate Password...Press Enter");
  EXPECT_EQ(admin::leaveRefusalText(LeaveRefusal::keyPasswordNeeded),
            "Key Password 00 Needed...Press Enter");
}

// A mask has one character per operator, with operator k at index k. Sixty-four X's mean open to
// all and must survive, because one blank in them would turn the item into one with a list of
// named operators.
TEST(WithdrawOperator, ClearsTheOperatorsMarkExceptInItemsOpenToAll) {
  shell::MenuPage page;
  page.items[0].allowedMask = maskWith({4, 5, 6});
  page.items[1].allowedMask = std::string(64, 'X');
  page.items[2].allowedMask = maskWith({4});
  page.items[3].allowedMask = "XXXX";  // a short mask that does not reach 5
  // One blank at the end is enough to make this an ordinary mask, although it looks almost like
  // the one for all. Operator 5 therefore loses his X: 5 X's, a blank, 57 X's and the old blank
  // make 64 again.
  page.items[4].allowedMask = std::string(63, 'X') + " ";
  EXPECT_TRUE(admin::withdrawOperator(page, 5));
  EXPECT_EQ(page.items[0].allowedMask, maskWith({4, 6}));
  EXPECT_EQ(page.items[1].allowedMask, std::string(64, 'X'));
  EXPECT_EQ(page.items[2].allowedMask, maskWith({4}));
  // Index 5 lies past the end of this mask. It must be neither written to nor padded out to full
  // length.
  EXPECT_EQ(page.items[3].allowedMask, "XXXX");
  EXPECT_EQ(page.items[4].allowedMask, std::string(5, 'X') + " " + std::string(57, 'X') + " ");
  EXPECT_EQ(page.items[5].allowedMask, "");
  // The result says whether the page changed.
  EXPECT_FALSE(admin::withdrawOperator(page, 5)) << "nothing left to change";
  // Valid numbers run from 0 to 63, so these are the first values outside on either side.
  EXPECT_FALSE(admin::withdrawOperator(page, 64));
  EXPECT_FALSE(admin::withdrawOperator(page, -1));
}

// The editor on a MENU.DAT put in place byte by byte and loaded as a log-in does.
class OperatorEditor : public AccessTest {
 public:
  // Shown in the list as 11-03. It must differ from the headless machine's date, 06-15, or a test
  // could not see whether a record was written again.
  static constexpr platform::DateTime written{1992, 11, 3};

  OperatorEditor() {
    s.settings.startMenu = "MAIN";
    s.session.currentMenu = "MAIN";
  }

  // MENU.DAT holding these records (dated 11-03), the rest never written.
  void putOperators(std::initializer_list<std::pair<int, OperatorRecord>> records) {
    // Starting from zero bytes gives each record not listed a zero flag byte, not 'N'. That is why
    // expectations for operators added by a test pass '\0' as the flag.
    std::string bytes(shell::operatorFileSize, '\0');
    for (const auto& [k, r] : records)
      bytes.replace(k * shell::operatorRecordSize, shell::operatorRecordSize,
                    shell::encodeOperatorRecord(r, written));
    writeHost("MENU.DAT", bytes);
    // The editor works on the table in s, so the file has to be complete before this load; a later
    // change to the file alone would not reach it.
    shell::loadOperatorTable(s);
  }
  static OperatorRecord op(const char* password, const char* name, char flag = 'N') {
    OperatorRecord r;
    r.ownPassword = flag;
    r.password = password;
    r.name = name;
    return r;
  }
  // A missing file reads as empty text. recordBytes then throws out_of_range for an operator above
  // 0 instead of comparing against nothing.
  std::string menuDat() const { return readHost("MENU.DAT").value_or(""); }
  std::string recordBytes(int k) const {
    return menuDat().substr(k * shell::operatorRecordSize, shell::operatorRecordSize);
  }
  // The 65 bytes writeOperatorRecord gives for these fields today.
  std::string recordToday(const OperatorRecord& r) {
    // The clock is read when the expectation is built, which is after the run, so this holds as
    // long as the script does not pass midnight.
    return shell::encodeOperatorRecord(r, hm.now());
  }

  // No value means that the editor returned by itself. A value means that the run was stopped from
  // outside, for example because the keys ran out while the editor was still waiting.
  std::optional<HeadlessStop> runEditor() {
    return run([&] { admin::runOperatorEditor(s); });
  }
  // The bar from operator 00 to operator k (k below 15: no scrolling).
  void barTo(int k) {
    // The presses are relative, so this is right only while the bar is on operator 00, as it is on
    // opening. From row 15 on, Down scrolls the list and the bar's row no longer follows from k.
    for (int i = 0; i < k; ++i) hm.key(downKey);
  }
  uint8_t bar() const { return attrOf(colours().highlightBar); }
  uint8_t listRow() const { return attrOf(colours().listRow); }
};

TEST_F(OperatorEditor, TheListShowsNumbersPasswordsFlagsDatesAndNames) {
  putOperators({{0, op("BOSS", "Chief@Office")},
                {1, op("ANNPW", "Ann", 'Y')},
                {2, op("", "Left without password", 'Y')},
                {3, op("TWENTYCHARACTERSLONG", "A name of twenty-nine letters")}});
  Snap list;
  hm.call(take(list)).key(escKey);
  EXPECT_FALSE(runEditor().has_value());
  ASSERT_TRUE(list.taken);
  EXPECT_EQ(list.textAt(1, 32, 16), " EDIT PASSWORDS ");
  EXPECT_EQ(list.attr(1, 32), attrOf(colours().screenTitle));
  // 218 and 217 are the upper left and lower right corners of the single-line box in the PC
  // character set. The window thus fills rows 1 to 24 and leaves row 25 to the prompt line.
  EXPECT_EQ(list.ch(1, 1), 218);
  EXPECT_EQ(list.ch(24, 80), 217);
  EXPECT_EQ(list.attr(24, 1), attrOf(colours().screenFrame));
  EXPECT_EQ(list.textAt(3, 4, 1), "#");
  EXPECT_EQ(list.textAt(3, 7, 8), "PASSWORD");
  EXPECT_EQ(list.textAt(3, 38, 4), "EDIT");
  EXPECT_EQ(list.textAt(3, 43, 4), "LAST");
  EXPECT_EQ(list.textAt(3, 50, 14), "OPERATORS NAME");
  EXPECT_EQ(list.attr(3, 50), attrOf(colours().columnHeading));

  // The key operator: dots on to column 38, no flag, no date; under the bar.
  EXPECT_EQ(list.textAt(5, 3, 76), keyRow("BOSS", "Chief@Office") + std::string(17, ' '));
  EXPECT_EQ(list.attr(5, 3), bar());
  EXPECT_EQ(list.attr(5, 38), bar());
  // The bar is not one unbroken strip: column 39, in the gap before the name, keeps the list
  // colour while the name at column 50 is highlighted again.
  EXPECT_EQ(list.attr(5, 39), listRow());
  EXPECT_EQ(list.attr(5, 50), bar());
  // Operator 2 was written with the date 11-03 like the others, but without a password his row
  // shows no date. Operator 4 was never written, and his zero flag byte shows as "No ".
  const std::string rows[] = {
      listRowText("01", "ANNPW", "Yes", "11-03", "Ann"),
      listRowText("02", "", "Yes", "", "Left without password"),
      listRowText("03", "TWENTYCHARACTERSLONG", "No ", "11-03", "A name of twenty-nine letters"),
      listRowText("04", "", "No ", "", ""),
  };
  for (int i = 0; i < 4; ++i) {
    // Padding to 76 columns, 3 to 78, also checks that nothing stray stands behind the name. Row
    // 03 needs no padding: 47 columns come before the name and its 29 letters fill the rest.
    std::string want = rows[i] + std::string(76 - rows[i].size(), ' ');
    EXPECT_EQ(list.textAt(6 + i, 3, 76), want) << "operator " << i + 1;
    EXPECT_EQ(list.attr(6 + i, 3), listRow());
  }
  EXPECT_EQ(list.textAt(8, 50, 29), "A name of twenty-nine letters");
  EXPECT_EQ(list.textAt(20, 3, 4), "15) ");
  EXPECT_EQ(list.textAt(22, 3, 64),
            "D-Delete    E-Edit    A-Add    P-Password Edit (Y/N)  [Esc]-Done");
  EXPECT_EQ(list.attr(22, 3), attrOf(colours().messageBox));
  EXPECT_EQ(list.textAt(25, 7, 66),
            "Use cursor keys to move bar over item and press (D/E/A/P or [Esc])");
  EXPECT_EQ(list.attr(25, 7), attrOf(colours().messageBox));
  EXPECT_EQ(hm.bells(), 0);
}

TEST_F(OperatorEditor, FirstUseOpensOnTheKeyPasswordAndWritesIt) {
  putOperators({});
  const std::string before = menuDat();
  Snap field, after;
  // No command key is needed before "boss": with password 00 empty, the editor opens the field
  // before it reads any key for the list.
  hm.call(take(field)).type("boss\r").type("The Chief\r").call(take(after)).key(escKey);
  EXPECT_FALSE(runEditor().has_value());
  ASSERT_TRUE(field.taken);
  EXPECT_EQ(field.textAt(9, 30, 20), " Enter Key Password ");
  EXPECT_EQ(field.attr(9, 30), attrOf(colours().screenTitle));
  EXPECT_EQ(field.attr(10, 30), attrOf(colours().editText));
  EXPECT_EQ(field.textAt(25, 1, 80), std::string(80, ' ')) << "the prompt line is blanked";
  EXPECT_EQ(after.textAt(5, 3, 56), keyRow("BOSS", "The Chief"));

  // Lower-case letters were stored as capitals; the flag byte of a never
  // written record goes back as it was read.
  std::string want = recordToday(op("BOSS", "The Chief", '\0'));
  EXPECT_EQ(recordBytes(0), want);
  // recordToday uses the program's own encoder, so a changed layout would alter both sides of the
  // comparison above alike. These bytes are therefore spelled out: month and day at 50 to 54, then
  // a zero byte.
  EXPECT_EQ(want.substr(50, 6), std::string("06-15") + '\0');
  std::string scrambled = "BOSS";
  shell::scramblePassword(scrambled);
  // The flag is byte 0 and the password starts at byte 1, scrambled in place with its length kept
  // and closed by an unscrambled zero: four bytes for BOSS, then the zero.
  EXPECT_EQ(recordBytes(0).substr(1, 5), scrambled + '\0');
  EXPECT_EQ(menuDat().substr(65), before.substr(65)) << "no other record is touched";
  EXPECT_EQ(s.operators.keyPassword(), "BOSS");
}

TEST_F(OperatorEditor, AKeyPasswordLeftEmptyIsAskedOnlyOnce) {
  putOperators({{5, op("ANN", "Ann")}});
  Snap list, refused;
  // Both fields left at once; the list then reads keys. Esc is refused while
  // operator 5 has a password and 00 has none.
  hm.key(escKey).key(escKey).call(take(list)).key(escKey).call(take(refused)).key(enterKey);
  // The last key queued only closes the message. If the refusal had failed, the editor would have
  // returned and there would be no stop to look at.
  auto stop = runEditor();
  ASSERT_TRUE(stop.has_value()) << "the editor must still be waiting";
  EXPECT_EQ(stop->why, HeadlessStop::Why::idle);
  EXPECT_EQ(list.textAt(5, 3, 47), keyRow("", ""));
  EXPECT_EQ(list.textAt(9, 3, 4), "04) ") << "the list is back where the field was";
  EXPECT_EQ(list.textAt(10, 3, 7), "05) ANN");
  EXPECT_EQ(refused.textAt(12, 21, 36), "Key Password 00 Needed...Press Enter");
  // The empty key password was written all the same.
  EXPECT_EQ(recordBytes(0), recordToday(op("", "", '\0')));
}

TEST_F(OperatorEditor, LeavingWithEveryPasswordEmptyIsAllowed) {
  putOperators({});
  // One Esc each for the password field, the name field and the list itself.
  hm.key(escKey).key(escKey).key(escKey);
  EXPECT_FALSE(runEditor().has_value());
  // An editor that left one Esc too early would also return normally; only the used-up script
  // shows that all three were read.
  EXPECT_TRUE(hm.scriptDone());
}

TEST_F(OperatorEditor, AddingAnOperatorLeadsIntoTheMenusAndWritesHisRecord) {
  putOperators({{0, op("BOSS", "Chief")}});
  writeMenu("MAIN", pageOf({{'A', "Accounts", "ACC"}, {'W', "Words", "WP"}}, maskWith({0})));
  Snap menus;
  barTo(5);
  hm.type("a").type("secret \r").type("Ann Smith@Sales\r").call(take(menus));
  hm.key(spaceKey).key(escKey);  // operator 5 into item A of MAIN
  hm.key(escKey);
  EXPECT_FALSE(runEditor().has_value());
  ASSERT_TRUE(menus.taken);
  // The screen shows the name only up to the @, while the record below keeps it whole.
  EXPECT_EQ(menus.textAt(2, 3, 25), "Operator Name: Ann Smith ");
  EXPECT_EQ(recordBytes(5), recordToday(op("SECRET", "Ann Smith@Sales", '\0')))
      << "trailing blank dropped, capitals";
  EXPECT_EQ(readMenu("MAIN").items[0].allowedMask, maskWith({0, 5}));
  EXPECT_EQ(readMenu("MAIN").items[1].allowedMask, maskWith({0}));
  // The sorted operator list is built again on leaving.
  shell::OperatorListEntry ann = shell::operatorListEntry("Ann Smith@Sales", 5);
  EXPECT_NE(std::find(s.operators.sorted.begin(), s.operators.sorted.end(), ann),
            s.operators.sorted.end());
}

TEST_F(OperatorEditor, EnterAddsAsAdoes) {
  putOperators({{0, op("BOSS", "Chief")}});
  Snap menus;
  barTo(2);
  // The first Esc leaves the menu screen with nothing marked and the second leaves the editor. The
  // new record is written even though no menu was changed.
  hm.key(enterKey).type("PW2\r").type("Two\r").call(take(menus)).key(escKey).key(escKey);
  EXPECT_FALSE(runEditor().has_value());
  EXPECT_NE(menus.textAt(1, 1, 80).find(" ADD OPERATOR TO MENU: "), std::string::npos);
  EXPECT_EQ(recordBytes(2), recordToday(op("PW2", "Two", '\0')));
}

TEST_F(OperatorEditor, AddWithAnEmptyPasswordShowsNoMenusAndWritesNothing) {
  putOperators({{0, op("BOSS", "Chief")}, {3, op("BOBPW", "Bob")}});
  const std::string before = menuDat();
  Snap free, blanked;
  // On a free number: a name without a password.
  barTo(4);
  hm.type("a").key(enterKey).type("Nobody\r").call(take(free));
  // On operator 3: the password emptied with Ctrl-D.
  hm.key(upKey).type("a").key(ctrlD).key(enterKey).key(enterKey).call(take(blanked));
  hm.key(escKey);
  EXPECT_FALSE(runEditor().has_value());
  // Comparing the whole file also covers the dates: a record written back with its old fields
  // would now carry 06-15.
  EXPECT_EQ(menuDat(), before);
  EXPECT_FALSE(hostExists("MAIN.MNU")) << "the add-operator screen writes the menu it leaves";
  // The name typed stays in the row although the file never receives it. Operator 3 below is the
  // other case: his row shows again what the file still holds.
  EXPECT_EQ(free.textAt(9, 3, 53), listRowText("04", "", "No ", "", "Nobody"));
  EXPECT_EQ(free.textAt(25, 7, 10), "Use cursor") << "the window is redrawn";
  // What stays in MENU.DAT stays on the screen.
  EXPECT_EQ(blanked.textAt(8, 3, 50), listRowText("03", "BOBPW", "No ", "11-03", "Bob"));
  EXPECT_EQ(s.operators.records[3].password, "BOBPW");
}

TEST_F(OperatorEditor, EditChangesPasswordAndNameInPlace) {
  putOperators({{0, op("BOSS", "Chief")}, {3, op("OLDPASSWORD", "Bob", 'Y')}});
  Snap password, name;
  barTo(3);
  // Typing over the start keeps the rest of the old text (an overwrite editor).
  hm.type("e").call(take(password)).type("new\r").call(take(name));
  hm.key(ctrlD).type("Robert@Sales\r").key(escKey);
  EXPECT_FALSE(runEditor().has_value());
  EXPECT_EQ(password.textAt(9, 33, 15), " Edit Password ");
  EXPECT_EQ(password.textAt(10, 30, 20), "OLDPASSWORD         ");
  EXPECT_EQ(name.textAt(14, 30, 21), " Edit Operators Name ");
  EXPECT_EQ(name.textAt(15, 25, 3), "Bob");
  // NEW over the first three letters of OLDPASSWORD gives NEWPASSWORD. The flag Y is carried over
  // from the old record, since editing does not ask for it.
  EXPECT_EQ(recordBytes(3), recordToday(op("NEWPASSWORD", "Robert@Sales", 'Y')));
}

TEST_F(OperatorEditor, EachChangeIsOnTheAuditTrailWithTheOperatorChangedAndNoPassword) {
  putOperators({{0, op("BOSS", "Chief")}, {3, op("OLDPASSWORD", "Bob", 'Y')}});
  s.session.operatorNumber = 0;
  barTo(3);
  hm.type("e").type("new\r").key(ctrlD).type("Robert@Sales\r").type("p").type("d").type("y").key(escKey);
  EXPECT_FALSE(runEditor().has_value());
  // Both names are cut at the @. The deletion line still says Robert, so the name has to be taken
  // before the record is emptied.
  const std::string tail = " operator=00 operator-name=Chief changed=03 changed-name=Robert";
  std::vector<std::string> lines;
  // Keeps the event in front of the first colon and everything from " operator=" on, dropping what
  // lies between. A line without that field makes substr throw, which fails the test too.
  for (const std::string& line : hm.auditLines()) lines.push_back(line.substr(0, line.find(':')) + line.substr(line.find(" operator=")));
  EXPECT_EQ(lines, (std::vector<std::string>{"operator set" + tail, "operator set" + tail, "operator deleted" + tail}));
  // Both the old password and the new one, NEWPASSWORD, contain this word, so a single search
  // covers them.
  for (const std::string& line : hm.auditLines()) EXPECT_EQ(line.find("PASSWORD"), std::string::npos) << line;
}

TEST_F(OperatorEditor, EditWritesAnEmptiedPasswordToo) {
  putOperators({{0, op("BOSS", "Chief")}, {3, op("BOBPW", "Bob", 'Y')}});
  barTo(3);
  // Ctrl-D empties each field before Enter takes it. Unlike adding, which drops an entry without a
  // password, editing must write it, as this is a way to take a password away.
  hm.type("e").key(ctrlD).key(enterKey).key(ctrlD).key(enterKey).key(escKey);
  EXPECT_FALSE(runEditor().has_value());
  EXPECT_EQ(recordBytes(3), recordToday(op("", "", 'Y')));
}

TEST_F(OperatorEditor, TheKeyPasswordOnAnotherOperatorIsRefusedOnLeaving) {
  putOperators({{0, op("BOSS", "Chief")}});
  Snap refused, back;
  barTo(5);
  hm.type("e").type("BOSS\r").type("Eve\r").key(escKey).call(take(refused)).key(enterKey);
  hm.call(take(back));
  // Put right, leaving is allowed.
  hm.type("e").key(ctrlD).type("EVE\r\r").key(escKey);
  EXPECT_FALSE(runEditor().has_value());
  ASSERT_TRUE(refused.taken);
  EXPECT_EQ(refused.textAt(12, 23, 32), "Duplicate Password...Press Enter");
  EXPECT_EQ(refused.attr(12, 23), attrOf(colours().messageBox));
  EXPECT_EQ(back.textAt(10, 3, 10), "05) BOSS..");
  EXPECT_EQ(back.attr(10, 3), bar()) << "the bar stays where it was";
  EXPECT_EQ(back.textAt(25, 7, 10), "Use cursor");
  EXPECT_GE(hm.bells(), 1);
  // The second edit needs its Ctrl-D: EVE typed over BOSS would have left EVES. The second Enter
  // there accepts the name unchanged.
  EXPECT_EQ(recordBytes(5), recordToday(op("EVE", "Eve", '\0')));
}

TEST_F(OperatorEditor, TwoOperatorsSharingAPasswordAreRefusedOnLeaving) {
  // Of the two only operator 6 could ever log in, and operator 5 would be let in as him.
  putOperators({{0, op("BOSS", "Chief")}, {5, op("SAME", "Five")}, {6, op("SAME", "Six")}});
  Snap refused;
  hm.key(escKey).call(take(refused)).key(enterKey);
  // The refusal leaves the bar on operator 00, where it was on opening, so counting six rows down
  // from there is right.
  barTo(6);
  hm.type("e").type("OTHER\r\r").key(escKey);
  EXPECT_FALSE(runEditor().has_value());
  EXPECT_EQ(refused.textAt(12, 23, 32), "Duplicate Password...Press Enter");
  EXPECT_EQ(recordBytes(6), recordToday(op("OTHER", "Six")));
}

TEST_F(OperatorEditor, DeletingTheKeyOperatorNeedsANewKeyPasswordBeforeLeaving) {
  putOperators({{0, op("BOSS", "Chief")}, {9, op("NINE", "Nine")}});
  Snap field, refused;
  // With the key password gone the editor asks for one at once; left empty,
  // leaving is refused while operator 9 has a password.
  hm.type("d").type("y").call(take(field)).key(escKey).key(escKey);
  hm.key(escKey).call(take(refused)).key(enterKey);
  // The bar is still on 00, so E opens the key operator's own record.
  hm.type("e").type("NEWKEY\r\r").key(escKey);
  EXPECT_FALSE(runEditor().has_value());
  EXPECT_EQ(field.textAt(9, 30, 20), " Enter Key Password ");
  EXPECT_EQ(refused.textAt(12, 21, 36), "Key Password 00 Needed...Press Enter");
  // The flag is 'N' and not zero, because deleting keeps the flag the record had and the edit
  // carries it on. The name was deleted and not typed again, so it is empty.
  EXPECT_EQ(recordBytes(0), recordToday(op("NEWKEY", "", 'N')));
}

// Gives operator 5 a trace in each place a deletion has to clear, next to neighbours that must
// stay: other operators, an item open to all, a menu without his mark and files with similar
// names.
class DeleteOperator : public OperatorEditor {
 public:
  shell::MenuPage main, sales, untouched;
  std::string untouchedBytes;

  DeleteOperator() {
    putOperators({{0, op("BOSS", "Chief")}, {5, op("ANN", "Ann", 'Y')}, {6, op("SIX", "Six")}});
    main = pageOf({{'A', "Accounts", "ACC"}, {'S', "Sales", "CM SALES"}, {'E', "Everyone", "X"}},
                  maskWith({0, 5, 6}));
    main.items[2].allowedMask = std::string(64, 'X');
    sales = pageOf({{'L', "Ledger", "LEDGER"}}, maskWith({5}));
    untouched = pageOf({{'Q', "Quiet", "Q"}}, maskWith({6}));
    writeMenu("MAIN", main);
    writeMenu("SALES", sales);
    // A menu with line feeds alone, as another editor may leave it: a file
    // that does not change is not written back.
    untouchedBytes = shell::encodeMenuPage(untouched);
    // Erasing one byte at the match removes the carriage return and keeps the line feed, so each
    // pass leaves one pair fewer and the loop ends. Written back by the program, the file would
    // have its carriage returns again and the comparison would fail.
    for (size_t p; (p = untouchedBytes.find("\r\n")) != std::string::npos;)
      untouchedBytes.erase(p, 1);
    writeHost("QUIET.MNU", untouchedBytes);
    // A folder whose name matches the menu files. The search for menus must pass over it without
    // trying to read or replace it.
    std::filesystem::create_directories(hostFile("FOLDER.MNU"));
    // The first five names have his two-digit number and a numeric extension. The other three each
    // differ in one respect: an extension of letters, operator 06, and 50, which has his digits
    // the other way round.
    for (const char* name : {"MESS05.000", "MESS05.001", "MESS05.099", "MESS05.100", "MESS05.999",
                             "MESS05.ABC", "MESS06.000", "MESS50.000"})
      writeHost(name, "0006-15-1993  9:30:00 am\r\n" + std::string(64, 'X') + "\r\nHello\r\n");
  }
};

TEST_F(DeleteOperator, RemovesHisRecordHisMenuMarksAndHisMessages) {
  // The deletion goes through the other menus as well, so it starts here from one that is neither
  // the start menu nor empty, with a different previous menu, to show that both names are put
  // back.
  s.session.currentMenu = "SALES";
  s.session.previousMenu = "MAIN";
  Snap asked, after;
  barTo(5);
  hm.type("d").call(take(asked)).type("y").call(take(after)).key(escKey);
  EXPECT_FALSE(runEditor().has_value());
  EXPECT_EQ(asked.textAt(12, 26, 26), "Delete..Are you sure (Y/N)");
  EXPECT_EQ(asked.textAt(25, 1, 80), std::string(80, ' '));
  // The three blanks at the end are where Ann stood; the redrawn row must wipe the old name.
  EXPECT_EQ(after.textAt(10, 3, 50), listRowText("05", "", "Yes", "", "") + std::string(3, ' '))
      << "the flag keeps its value, the date goes";
  EXPECT_EQ(after.attr(10, 3), bar());
  EXPECT_EQ(after.textAt(25, 7, 10), "Use cursor");

  // The emptied record does carry today's date in the file, although the row above shows none.
  EXPECT_EQ(recordBytes(5), recordToday(op("", "", 'Y')));
  // Still dated 11-03, so only the deleted operator's record was written.
  EXPECT_EQ(recordBytes(6), shell::encodeOperatorRecord(op("SIX", "Six"), written));

  shell::MenuPage wantMain = main;
  wantMain.items[0].allowedMask = maskWith({0, 6});
  wantMain.items[1].allowedMask = maskWith({0, 6});
  EXPECT_EQ(readHost("MAIN.MNU"), shell::encodeMenuPage(wantMain)) << "ALL stays ALL";
  shell::MenuPage wantSales = sales;
  // Taking away the only mark leaves 64 blanks, not an empty mask.
  wantSales.items[0].allowedMask = std::string(64, ' ');
  EXPECT_EQ(readHost("SALES.MNU"), shell::encodeMenuPage(wantSales));
  EXPECT_EQ(readHost("QUIET.MNU"), untouchedBytes);

  // Every numbered copy of his goes, whatever its number; other files stay.
  for (const char* gone : {"MESS05.000", "MESS05.001", "MESS05.099", "MESS05.100", "MESS05.999"})
    EXPECT_FALSE(hostExists(gone)) << gone;
  for (const char* kept : {"MESS05.ABC", "MESS06.000", "MESS50.000"})
    EXPECT_TRUE(hostExists(kept)) << kept;
  EXPECT_TRUE(std::filesystem::is_directory(hostFile("FOLDER.MNU")));

  // The menu that was current is current again, loaded afresh.
  EXPECT_EQ(s.session.currentMenu, "SALES");
  EXPECT_EQ(s.session.previousMenu, "MAIN");
  EXPECT_EQ(s.page.items[0].description, "Ledger");
  EXPECT_EQ(s.page.items[0].allowedMask, std::string(64, ' '));
}

TEST_F(DeleteOperator, AnyAnswerButYChangesNothing) {
  const std::string before = menuDat();
  Snap after;
  barTo(5);
  // N and Esc both count as no. The last Esc, read by the list again, leaves the editor.
  hm.type("d").type("n").call(take(after)).type("d").key(escKey).key(escKey);
  EXPECT_FALSE(runEditor().has_value());
  EXPECT_EQ(menuDat(), before);
  EXPECT_EQ(readMenu("MAIN").items[0].allowedMask, maskWith({0, 5, 6}));
  EXPECT_TRUE(hostExists("MESS05.000"));
  EXPECT_EQ(after.textAt(25, 1, 80), std::string(80, ' ')) << "the prompt line stays blank";
  EXPECT_EQ(after.textAt(10, 3, 6), "05) AN");
  // Two questions were put, and there are two bells.
  EXPECT_EQ(hm.bells(), 2);
}

TEST_F(DeleteOperator, WithdrawingFromMenusWithoutMenuFilesChangesNothing) {
  for (const char* name : {"MAIN.MNU", "SALES.MNU", "QUIET.MNU"})
    std::filesystem::remove(hostFile(name));
  s.session.currentMenu = "MAIN";
  // Calls the menu step alone, without the editor around it, so no keys are queued.
  run([&] { admin::removeOperatorFromAllMenus(s, 5); });
  EXPECT_FALSE(hostExists("MAIN.MNU")) << "the start menu's empty page is not written";
  EXPECT_EQ(s.session.currentMenu, "MAIN");
  EXPECT_EQ(s.page.items[0].description, "");
}

TEST_F(OperatorEditor, PFlipsTheOwnPasswordFlagAndWritesIt) {
  putOperators({{0, op("BOSS", "Chief")}, {4, op("FOUR", "Four")}});
  Snap yes, no;
  barTo(4);
  // Operator 4 goes from N to Y, back to N and to Y again, with the list seen after the first two
  // presses. Home then moves the bar to 00, where one press turns N into Y.
  hm.key(pKey).call(take(yes)).key(pKey).call(take(no)).key(pKey).key(homeKey).key(pKey);
  hm.key(escKey);
  EXPECT_FALSE(runEditor().has_value());
  EXPECT_EQ(yes.textAt(9, 38, 3), "Yes");
  EXPECT_EQ(yes.attr(9, 38), bar());
  EXPECT_EQ(no.textAt(9, 38, 3), "No ");
  EXPECT_EQ(recordBytes(4), recordToday(op("FOUR", "Four", 'Y')));
  // The key operator's flag flips too, though it is never shown.
  EXPECT_EQ(recordBytes(0), recordToday(op("BOSS", "Chief", 'Y')));
  // The flag is the first byte and is stored as a plain letter, unlike the password behind it.
  EXPECT_EQ(recordBytes(4)[0], 'Y');
}

TEST_F(OperatorEditor, EndShowsTheLastSixteenWithTheBarOnSixtyThree) {
  putOperators({{0, op("BOSS", "Chief")}, {63, op("LAST", "Last One")}});
  Snap atEnd, atHome, scrolled;
  hm.key(endKey).call(take(atEnd)).key(homeKey).call(take(atHome));
  // Fourteen presses bring the bar from row 1 to row 15, on operator 14. The fifteenth moves the
  // list up by one instead, so operator 15 comes under a bar that stays on screen row 19.
  for (int i = 0; i < 15; ++i) hm.key(downKey);
  // The digit is no command of the list. It must be passed over, and the Esc after it must still
  // leave.
  hm.call(take(scrolled)).type("1").key(escKey);
  EXPECT_FALSE(runEditor().has_value());
  EXPECT_EQ(atEnd.textAt(5, 3, 4), "48) ");
  EXPECT_EQ(atEnd.textAt(20, 3, 8), "63) LAST");
  EXPECT_EQ(atEnd.attr(20, 3), bar());
  EXPECT_EQ(atEnd.attr(19, 3), listRow());
  EXPECT_EQ(atEnd.textAt(25, 7, 10), "Use cursor");
  EXPECT_EQ(atHome.textAt(5, 3, 8), "00) BOSS");
  EXPECT_EQ(atHome.attr(5, 3), bar());
  EXPECT_EQ(atHome.attr(20, 3), listRow());
  // Down from row 15 scrolls instead of reaching row 16.
  EXPECT_EQ(scrolled.textAt(5, 3, 4), "01) ");
  EXPECT_EQ(scrolled.textAt(19, 3, 4), "15) ");
  EXPECT_EQ(scrolled.attr(19, 3), bar());
  EXPECT_EQ(scrolled.textAt(20, 3, 4), "16) ");
}

TEST_F(OperatorEditor, WorksOnAnOperatorAfterScrollingTheList) {
  putOperators({{0, op("BOSS", "Chief")}});
  // After End the bar is on row 16 with 48 entries above the window, so the record to edit is 63.
  // Going by the row alone would change operator 15.
  hm.key(endKey).type("e").type("SIXTY3\r").type("Last\r").key(escKey);
  EXPECT_FALSE(runEditor().has_value());
  EXPECT_EQ(recordBytes(63), recordToday(op("SIXTY3", "Last", '\0')));
}

}  // namespace
}  // namespace accesstest
