// Every writer of stored files under a fault at each of its file system
// calls (tests/support/FaultSweep.h): F1's add, change and delete, F2's save,
// the access grid, groups, F3 to ALL, F4's and F5's deletes, F9, an item's
// cycle (MENU.LOG, the usage record, MTMP.BAT), INSTALL on a fresh drive and
// over an installed package, and COMMAND.COM's COPY, REN, DEL and ">". The
// runs here are a sample of each writer's calls; ZARVEK_SWEEP=full (fuzz/sweep)
// runs every call.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "admin/MenuItemEditor.h"
#include "admin/OperatorEditor.h"
#include "admin/OperatorGrid.h"
#include "command/CommandProcessor.h"
#include "installer/Installation.h"
#include "installer/Installer.h"
#include "messages/LeaveMessage.h"
#include "messages/MessageFile.h"
#include "messages/MessageReader.h"
#include "messages/MessageStatus.h"
#include "platform/KeyPress.h"
#include "shell/MenuFile.h"
#include "shell/OperatorFile.h"
#include "shell/RunItem.h"
#include "tests/support/FaultSweep.h"
#include "tests/support/Operators.h"

namespace {

namespace fs = std::filesystem;
using platform::KeyPress;
using sweep::Scenario;
using sweep::Shown;
namespace scan = platform::scan;

// Each key pairs a scan code with the character it gives. The down and End keys give no character,
// so theirs is 0.
constexpr KeyPress esc{scan::esc, 27}, enter{scan::enter, 13}, down{scan::down, 0}, space{scan::space, ' '},
    end{scan::end, 0};

// The parent folders are made first, so a scenario can name a path in a folder that does not exist
// yet. An existing file is replaced whole, which the scenarios that lay one set of files over
// another rely on.
void put(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  // The stream is a temporary and closes at the end of this statement, so the bytes have left it
  // before the next file is written.
  std::ofstream(path, std::ios::binary) << bytes;
}

// A mask has one character for each operator number from 0 to 63: X where the number is marked, a
// space elsewhere. maskOf({0, 3, 5}) gives "X  X X" and 58 spaces. The numbers index the string
// directly, so each must lie in 0 to 63.
std::string maskOf(std::initializer_list<int> marked) {
  std::string m(64, ' ');
  for (int k : marked) m[static_cast<size_t>(k)] = 'X';
  return m;
}

// Fills the page from its first item on, in the order given, with one command for each item. Items
// beyond the list and the other fields keep what a new MenuPage holds, and the list must not be
// longer than the page's items.
shell::MenuPage pageOf(std::initializer_list<std::tuple<char, const char*, const char*, std::string>> items,
                       const char* heading) {
  shell::MenuPage page;
  page.heading = heading;
  size_t i = 0;
  for (const auto& [letter, description, command, mask] : items) {
    page.items[i].letter = letter;
    page.items[i].description = description;
    page.items[i].commands[0] = command;
    page.items[i].allowedMask = mask;
    ++i;
  }
  return page;
}

// Builds the text of a message file in three lines, each ended by CR LF: the sender with a fixed
// date and time, the recipients' mask, the text. Sender 5 gives a first line of "05 6-15-1993
// 9:30:00 am".
std::string messageOf(int sender, const std::string& recipients, const std::string& text) {
  char number[8];
  std::snprintf(number, sizeof number, "%02d", sender);
  return std::string(number) + " 6-15-1993  9:30:00 am\r\n" + recipients + "\r\n" + text + "\r\n";
}

// A machine as an office has it: three operators, two menus, a group, a
// global message and waiting messages, the package on drive A.
void officeMachine(const std::string& root) {
  // The folders A and C under the root are the machine's drives, so this path is C:\MENUDIR to the
  // code under test.
  const std::string data = root + "/C/MENUDIR";
  fs::create_directories(data);
  fs::create_directories(root + "/A");
  for (const char* name : {"INSTALL.EXE", "ZARVEK.EXE", "USAGE.EXE"}) put(data + "/" + name, std::string("installed ") + name);
  // The masks, the message file names and the operator given to Desk all refer to these numbers.
  // Changing one here means changing them there as well.
  harness::writeOperators(data, {{0, "KEY", "Boss"}, {3, "ANN", "Ann"}, {5, "BEN", "Ben"}});
  // Ann, number 3, is marked for Accounts but not for the Sales menu. The item cycle runs Accounts
  // as Ann, so her mark there must stay.
  put(data + "/MAIN.MNU",
      shell::encodeMenuPage(pageOf({{'A', "Accounts", "ACC", maskOf({0, 3, 5})},
                                    {'S', "Sales menu", "CM SALES", maskOf({0, 5})},
                                    {'W', "Words", "WP", std::string(64, 'X')}},
                                   "Main")));
  put(data + "/SALES.MNU",
      shell::encodeMenuPage(pageOf({{'A', "Previous Menu", "CM MAIN", std::string(64, 'X')},
                                    {'O', "Orders", "ORD", maskOf({0, 5})}},
                                   "Sales")));
  put(data + "/TEAM.GRP", maskOf({3, 5}));
  put(data + "/MENU.GLO", "Fire drill at ten");
  // The number in the name is the recipient's, not the sender's: both MESS03 files have 3 marked
  // in their masks. The extension counts that recipient's messages from 000.
  put(data + "/MESS03.000", messageOf(5, maskOf({3}), "Lunch at one"));
  put(data + "/MESS03.001", messageOf(0, maskOf({3}), "Report due"));
  put(data + "/MESS05.000", messageOf(3, maskOf({5}), "From Ann to Ben"));
}

// The shell of the key operator (or another), the table loaded as a log-in does.
struct Desk {
  // ui must stay ahead of s, since members are built in the order they are declared and s is built
  // from ui.
  screen::Toolkit ui;
  shell::Shell s;
  explicit Desk(sweep::Run& r, int op = 0) : ui{r.hm.machine()}, s{ui} {
    ui.colours = screen::shellColours(true);
    shell::splitStartPath("C:\\MENUDIR\\", s.settings);
    s.settings.startMenu = "MAIN";
    s.session.currentMenu = "MAIN";
    // The handlers are installed before the table is loaded, because that load reads a file and
    // can itself meet the fault of the sweep.
    shell::installErrorHandlers(s);
    shell::loadOperatorTable(s);
    // The operator number is used as an index into the loaded table, so it can be set up only
    // after the load. Copying the password from the record gives the session of a logged-in
    // operator without any keys for a log-in.
    s.session.operatorNumber = op;
    s.session.enteredPassword = s.operators.records[static_cast<size_t>(op)].password;
  }
};

bool toldAny(const Shown& shown, std::initializer_list<const char*> texts) {
  for (const char* t : texts)
    if (shown.has(t)) return true;
  return false;
}

// Tells whether the screens admitted that something was not stored. The unnamed second parameter
// is the root that a scenario's check receives; its default lets the item cycle call this with the
// screens alone.
bool toldNotSaved(const Shown& shown, const std::string& = {}) {
  return toldAny(shown, {"not saved", "Not saved", "not deleted", "Not deleted", "NOT SENT", "CANNOT BE WRITTEN",
                         "could not be written"});
}

// Sweeps one scenario and turns its result into test results. The budget bounds the sweep, and the
// summary is printed whether or not it failed.
void runSweep(const Scenario& s, size_t budget = 60) {
  const sweep::Totals t = sweep::sweepScenario(s, budget);
  std::cout << sweep::summary(s, t) << std::endl;
  // Every failure is added on its own, so one run of the test reports them all.
  for (const std::string& f : t.failures) ADD_FAILURE() << f;
  // A scenario that made no file system call would have nothing to fail at and would pass without
  // testing anything.
  EXPECT_GT(t.calls, 0);
}

// ------------------------------------------------------------------ editors

TEST(StoredFilesUnderFaults, F1AddsAnOperator) {
  // A scenario lists its name, what sets up the machine, what runs on it, the stored files it is
  // about as paths under the root, and the check that the user was told.
  runSweep({"F1 add", officeMachine,
            [](sweep::Run& r) {
              Desk d(r);
              // The keys are queued before the editor starts and are read by it in this order.
              // Seven steps down from operator 0 reach the free number 7.
              for (int i = 0; i < 7; ++i) r.key(down);
              r.type("a").type("SEVEN\r").type("Seven\r").key(space).key(esc).key(esc);
              r.hm.run([&] { admin::runOperatorEditor(d.s); });
            },
            {"C/MENUDIR/MENU.DAT", "C/MENUDIR/MAIN.MNU"}, toldNotSaved});
}

TEST(StoredFilesUnderFaults, F1ChangesAnOperator) {
  runSweep({"F1 change", officeMachine,
            [](sweep::Run& r) {
              Desk d(r);
              for (int i = 0; i < 3; ++i) r.key(down);
              r.type("e").type("NEW\r").type("er\r").type("p").key(esc);
              r.hm.run([&] { admin::runOperatorEditor(d.s); });
            },
            {"C/MENUDIR/MENU.DAT"}, toldNotSaved});
}

TEST(StoredFilesUnderFaults, F1DeletesAnOperator) {
  runSweep({"F1 delete", officeMachine,
            [](sweep::Run& r) {
              Desk d(r);
              // Five steps down reach Ben, number 5. He is marked in both menus and has a message
              // waiting, which is why the list below names more than the operator table.
              for (int i = 0; i < 5; ++i) r.key(down);
              r.type("d").type("y").key(esc);
              r.hm.run([&] { admin::runOperatorEditor(d.s); });
            },
            {"C/MENUDIR/MENU.DAT", "C/MENUDIR/MAIN.MNU", "C/MENUDIR/SALES.MNU", "C/MENUDIR/MESS05.000"},
            toldNotSaved});
}

TEST(StoredFilesUnderFaults, F2SavesAMenu) {
  runSweep({"F2 save", officeMachine,
            [](sweep::Run& r) {
              Desk d(r);
              admin::MenuItemEditorState state;
              // The builder gives back an empty choice, so no command can come from it in this
              // run.
              state.builder = [] { return std::optional<screen::DosCommandChoice>(); };
              r.type("h").type("Head\r").type("e").key(enter).type("Ledger\r").key(esc).key(esc).type("s");
              // One step down from Accounts is the Sales item, whose command is CM SALES.
              r.key(down).key(enter).key(esc);  // into SALES, which is written on the way, and out
              r.hm.run([&] { admin::runMenuItemEditor(d.s, state); });
            },
            {"C/MENUDIR/MAIN.MNU"}, toldNotSaved});
}

TEST(StoredFilesUnderFaults, TheAccessGrid) {
  runSweep({"access grid", officeMachine,
            [](sweep::Run& r) {
              Desk d(r);
              admin::MenuItemEditorState state;
              state.builder = [] { return std::optional<screen::DosCommandChoice>(); };
              r.type("o").key(space).key(esc).key(esc);
              r.hm.run([&] { admin::runMenuItemEditor(d.s, state); });
            },
            {"C/MENUDIR/MAIN.MNU"}, toldNotSaved});
}

TEST(StoredFilesUnderFaults, Groups) {
  runSweep({"groups", officeMachine,
            [](sweep::Run& r) {
              Desk d(r);
              std::string mask = maskOf({0, 3});
              // TEAM.GRP is on the machine already and CREW.GRP is not, so the run both saves over
              // an old group and makes a new one.
              r.type("l").type("team\r").key(space).type("s").type("team\r").type("s").type("crew\r").key(esc);
              r.hm.run([&] { admin::selectOperators(d.s, 7, mask); });
            },
            {"C/MENUDIR/TEAM.GRP", "C/MENUDIR/CREW.GRP"}, toldNotSaved});
}

// ----------------------------------------------------------------- messages

TEST(StoredFilesUnderFaults, F3ToAll) {
  runSweep({"F3 to ALL", officeMachine,
            [](sweep::Run& r) {
              // Ann sends, so ALL means operators 0 and 5 here. Ben already has MESS05.000, so his
              // copy becomes MESS05.001, while the key operator's first message is MESS00.000.
              Desk d(r, 3);
              messages::RecipientGroups groups;
              r.type("To all of you").key(esc).key(end).key(space).key(esc);
              r.hm.run([&] { messages::leaveMessage(d.s, groups); });
            },
            {"C/MENUDIR/MESS00.000", "C/MENUDIR/MESS05.001"}, toldNotSaved});
}

TEST(StoredFilesUnderFaults, F4Deletes) {
  runSweep({"F4 delete", officeMachine,
            [](sweep::Run& r) {
              // Ann has two messages waiting. The run deletes the first, MESS03.000.
              Desk d(r, 3);
              messages::RecipientGroups groups;
              r.type("d").type("y").type("s");
              r.hm.run([&] { messages::readMessages(d.s, false, groups); });
            },
            {"C/MENUDIR/MESS03.000"}, toldNotSaved});
}

TEST(StoredFilesUnderFaults, F5Deletes) {
  runSweep({"F5 delete", officeMachine,
            [](sweep::Run& r) {
              // The file at stake is in Ben's name, since Ann is deleting a message she sent.
              // MESS05.000 is the only one from her, so it is number 1.
              Desk d(r, 3);
              messages::RecipientGroups groups;
              r.type("d").type("1\r").key(enter);
              r.hm.run([&] { messages::messageStatus(d.s, groups); });
            },
            {"C/MENUDIR/MESS05.000"}, toldNotSaved});
}

TEST(StoredFilesUnderFaults, F9) {
  runSweep({"F9", officeMachine,
            [](sweep::Run& r) {
              Desk d(r);
              // MENU.GLO already holds a message, so this run replaces a stored text.
              r.type("Staff meeting at four\r");
              r.hm.run([&] { shell::editGlobalMessage(d.s); });
            },
            {"C/MENUDIR/MENU.GLO"}, toldNotSaved});
}

// ---------------------------------------------------------------- run cycle

// Ann logs in and runs Accounts (MENU.LOG and MTMP.BAT are written, the shell
// ends); half an hour later the boot chain starts the shell again, which
// resumes her and appends the item's usage record.
TEST(StoredFilesUnderFaults, AnItemsCycle) {
  runSweep({"item cycle", officeMachine,
            [](sweep::Run& r) {
              // The clock decides the name of the usage file: June 1993 gives USEM06.Y93. A change
              // of month here needs the same change in the list below.
              r.hm.setTime(platform::DateTime{1993, 6, 15, 9, 30, 0});
              {
                // The inner block destroys the first shell before the second is built, so what the
                // second knows of Ann and her item has to come from the stored files.
                Desk d(r);
                // Enter takes the first item of MAIN, Accounts.
                r.type("ann\r").key(enter);
                r.hm.run([&] { shell::startShell(d.s, {"C:\\MENUDIR\\", ""}, shell::SessionScreens{}); });
              }
              r.hm.setTime(platform::DateTime{1993, 6, 15, 10, 0, 0});
              Desk again(r);
              r.record();
              r.hm.run([&] { shell::startShell(again.s, {"C:\\MENUDIR\\", ""}, shell::SessionScreens{}); });
            },
            {"C/MENUDIR/USEM06.Y93", "C/MENUDIR/.session/sweep/MTMP.BAT"},
            [](const Shown& shown, const std::string& root) {
              // The MTMP.BAT that was not written is told at once, the record
              // that was not written at the key operator's next menu.
              return toldNotSaved(shown) || fs::exists(root + "/C/MENUDIR/USAGE.ERR");
            }});
}

// ------------------------------------------------------------------ INSTALL

constexpr const char* packageNames[] = {"INSTALL.EXE", "ZARVEK.EXE", "ZARVEK.DOC", "ZARVEK.PRO",
                                        "PACKING.LST", "USAGE.EXE", "ZARVEK.TIP"};

// The package on drive A, and drive C with its command processor and boot file.
void packageOnA(const std::string& root) {
  // Each new file holds 3000 times "n" and its own name, while the old ones in the test of an
  // installed package hold 2000 times "o". Old, new and half-copied contents can thus be told
  // apart by length and by text.
  for (const char* name : packageNames) put(root + "/A/" + name, std::string(3000, 'n') + " new " + name);
  put(root + "/C/COMMAND.COM", "the command processor");
  put(root + "/C/AUTOEXEC.BAT", "PROMPT $P$G\r\n");
}

// Both INSTALL tests use this one run, so its answers must suit a fresh drive as well as one with
// the package on it.
void runInstall(sweep::Run& r) {
  screen::Toolkit ui{r.hm.machine()};
  installer::Installer in{ui};
  installer::startInstaller(in, "A:\\INSTALL.EXE", {});
  // Drive C, colour, usage tracking, the boot file, OK; then stay on A.
  r.type("C").type("Y").type("Y").type("Y").type("Y").type("N");
  r.hm.run([&] { (void)installer::runInstallation(in); });  // how it ended shows in its files and screens
}

bool toldInstall(const Shown& shown, const std::string& = {}) {
  return toldAny(shown, {"Error", "not changed"});
}

// The nine files an installation leaves on drive C: two in the root, then the seven of the package
// in MENUDIR.
std::vector<std::string> installedFiles() {
  std::vector<std::string> out = {"C/MENU.BAT", "C/AUTOEXEC.BAT"};
  for (const char* name : packageNames) out.push_back(std::string("C/MENUDIR/") + name);
  return out;
}

// A drive INSTALL has not finished has no MENU.BAT (written after the
// copies): no start reaches the shell there, the next INSTALL finishes it.
TEST(StoredFilesUnderFaults, InstallOnAFreshDrive) {
  // The scenario has a name here because one of its fields must be changed before the sweep. The
  // other tests leave that field as it is.
  Scenario s{"INSTALL fresh", packageOnA, runInstall, installedFiles(), toldInstall};
  s.nextStartIsTheShell = false;
  runSweep(s);
}

TEST(StoredFilesUnderFaults, InstallOverAnInstalledPackage) {
  runSweep({"INSTALL over installed",
            [](const std::string& root) {
              // The order matters, as later files replace earlier ones. The office's three program
              // files give way to the old package, and the plain AUTOEXEC.BAT from packageOnA to
              // one that calls C:\MENU.
              officeMachine(root);
              packageOnA(root);
              for (const char* name : packageNames)
                put(root + "/C/MENUDIR/" + name, std::string(2000, 'o') + " old " + name);
              put(root + "/C/MENU.BAT", "ECHO OFF\r\nC:\\MENUDIR\\ZARVEK C:\\MENUDIR\\ /T\r\nC:\\MENUDIR\\MTMP\r\n");
              put(root + "/C/AUTOEXEC.BAT", "PROMPT $P$G\r\nC:\\MENU\r\n");
            },
            runInstall, installedFiles(), toldInstall});
}

// -------------------------------------------------------------- COMMAND.COM

// COMMAND.COM's command lines on drive C, its output kept as what it showed.
void runCommands(sweep::Run& r, std::initializer_list<const char*> lines) {
  // Beside the machine, in the sweep's folder: a killed run's goes with it.
  std::string name = fs::path(r.root).parent_path().string() + "/output-XXXXXX";
  // mkstemp writes the name it chose over the six X's, so the string must be writable, and name is
  // the real path afterwards.
  const int out = mkstemp(name.data());
  // Input from the null device ends at once, so a command that asks a question cannot leave the
  // run waiting.
  const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  {
    command::CommandProcessor::Options o;
    o.inputFd = in;
    o.outputFd = out;
    // Errors go to the same file as the output, so the check finds a message whichever way it was
    // written.
    o.errorFd = out;
    command::CommandProcessor cp(r.hm.dos(), o);
    cp.loadEnvironment({"PATH=C:\\"});
    (void)r.hm.dos().setCurrentDrive('C');
    // One processor runs all the lines in turn, and a line that fails does not keep the next from
    // running.
    for (const char* line : lines) cp.runLine(line);
  }
  ::close(in);
  ::close(out);
  // The text is read only after the processor is gone and the descriptors are closed, so all it
  // wrote is there.
  std::ifstream text(name, std::ios::binary);
  r.shown.output.assign(std::istreambuf_iterator<char>(text), {});
  ::unlink(name.c_str());
}

// Any one of these messages counts as having told the user, whichever command of the run it came
// from.
bool toldCommand(const Shown& shown, const std::string& = {}) {
  return toldAny(shown, {"Insufficient disk space", "File creation error", "Access denied", "Write fault",
                         "Read error", "Duplicate file name or File not found", "File not found"});
}

void filesOnC(const std::string& root) {
  officeMachine(root);
  // The new text is longer than the old, 5015 bytes against 4015, so a copy over OLD.TXT has to
  // make the file grow.
  put(root + "/A/NEW.TXT", std::string(5000, 'n') + " the new text\r\n");
  put(root + "/C/DATA/OLD.TXT", std::string(4000, 'o') + " the old text\r\n");
  // No command line in these tests names KEEP.TXT; it is a neighbour in the folder they change.
  put(root + "/C/DATA/KEEP.TXT", "kept\r\n");
}

TEST(StoredFilesUnderFaults, CommandCopy) {
  // The first line copies over an existing file and the second makes a new one.
  runSweep({"COPY", filesOnC,
            [](sweep::Run& r) { runCommands(r, {"COPY A:\\NEW.TXT C:\\DATA\\OLD.TXT", "COPY A:\\NEW.TXT C:\\DATA\\FRESH.TXT"}); },
            {"C/DATA/OLD.TXT", "C/DATA/FRESH.TXT"}, toldCommand});
}

TEST(StoredFilesUnderFaults, CommandRen) {
  // Both names are listed because a rename concerns two: the old one goes and the new one appears.
  runSweep({"REN", filesOnC, [](sweep::Run& r) { runCommands(r, {"REN C:\\DATA\\OLD.TXT RENAMED.TXT"}); },
            {"C/DATA/OLD.TXT", "C/DATA/RENAMED.TXT"}, toldCommand});
}

TEST(StoredFilesUnderFaults, CommandDel) {
  runSweep({"DEL", filesOnC, [](sweep::Run& r) { runCommands(r, {"DEL C:\\DATA\\OLD.TXT"}); },
            {"C/DATA/OLD.TXT"}, toldCommand});
}

TEST(StoredFilesUnderFaults, CommandRedirection) {
  // As with COPY, one line writes over a file and the other makes one. This NEW.TXT is in C:\DATA,
  // apart from the one on drive A.
  runSweep({"ECHO >", filesOnC,
            [](sweep::Run& r) { runCommands(r, {"ECHO the new line > C:\\DATA\\OLD.TXT", "ECHO a new file > C:\\DATA\\NEW.TXT"}); },
            {"C/DATA/OLD.TXT", "C/DATA/NEW.TXT"}, toldCommand});
}

}  // namespace
