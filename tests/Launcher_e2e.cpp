// The `zarvek` command: it makes the machine from the package, keeps it on the
// next start, brings its programs up to date from a newer package and boots
// it; every way it cannot gives its message and status and leaves nothing half made.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/Machine.h"
#include "tests/support/TmuxTest.h"

namespace {

namespace fs = std::filesystem;
using harness::Environment;
using harness::Ran;
using harness::shellWord;
using harness::Stderr;

// The path is fixed when the tests are compiled, from ZARVEK_BINARY_DIR. SetUp checks that the
// file is there before a test body can run it.
const std::string zarvek = std::string(ZARVEK_BINARY_DIR) + "/bin/zarvek";

// zarvek with `args`, none of the machine's variables but those of `env`, and
// standard input from /dev/null (no terminal).
Ran launch(const std::vector<std::string>& args, const Environment& env = {}) {
  // env reads its options first, then NAME=VALUE pairs, then the command. The variables are
  // dropped with -u so that settings of the developer's shell cannot lead a test to another
  // machine or package, and a pair from `env` can still set one of them again because it comes
  // later.
  std::vector<std::string> argv = {"env",           "-u", "ZARVEK_ROOT",           "-u", "ZARVEK_DIST_DIR",
                                   "-u",            "ZARVEK_MACHINE", "-u", "SSH_ORIGINAL_COMMAND", "-u",
                                   "XDG_DATA_HOME"};
  for (const auto& [k, v] : env) argv.push_back(k + "=" + v);
  argv.push_back(zarvek);
  argv.insert(argv.end(), args.begin(), args.end());
  // With both streams merged, an expectation that `out` is empty also covers messages on standard
  // error.
  return harness::run(argv, {}, Stderr::Merged);
}

// A file that gives no bytes compares as the text "<missing>", so an expectation on its contents
// fails with a readable value instead of an exception.
std::string bytes(const fs::path& p) { return harness::fileBytes(p).value_or("<missing>"); }

// The mask 07777 keeps the setuid, setgid and sticky bits beside the permissions. A caller that
// expects exactly 0770 therefore also requires that none of the three is set: a setgid folder
// would give 02770. The result is 0 when stat fails.
mode_t modeOf(const fs::path& p) {
  struct stat st {};
  return stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The names in a folder, hidden ones included.
std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> out;
  // With the error code given, a folder that cannot be opened lists as empty instead of throwing.
  // The tests for failed starts rely on this, as they accept both a machine root that was not made
  // and one left empty.
  std::error_code error;
  for (const auto& e : fs::directory_iterator(folder, error)) out.push_back(e.path().filename().string());
  // A directory is read in no particular order, so the names are sorted before they are compared
  // with a fixed list. Dotted names sort before "C".
  std::sort(out.begin(), out.end());
  return out;
}

// A package folder of links to the build's package, so that one file can be
// damaged or made newer without copying the rest.
void linkPackage(const fs::path& to) {
  fs::create_directories(to);
  // Writing to a link or changing its mode reaches the file of the build's package. Whoever alters
  // a file here has to remove the link first and put a file of its own in its place.
  for (const auto& e : fs::directory_iterator(harness::dist)) fs::create_symlink(e.path(), to / e.path().filename());
}

// Gives the launcher tests a temporary folder with an unmade home in it, and skips them while the
// launcher or a program of the package is not built. Tests of plain runs call launch(); those that
// need a terminal use a tmux pane.
class Launcher : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(zarvek)) GTEST_SKIP() << zarvek << " is not built yet";
    if (std::string missing = harness::missingProgram(); !missing.empty())
      GTEST_SKIP() << missing << " is not in " << harness::dist << " yet";
    ASSERT_FALSE(temp.path().empty());
  }
  // Declared before `home` and `root`, which are built from its path: members are initialised in
  // the order of their declaration.
  harness::TempFolder temp{"zarvek-launcher"};
  const fs::path home = fs::path(temp.path()) / "home";
  // Where the machine is expected when a start is given HOME but no --root, ZARVEK_ROOT or
  // XDG_DATA_HOME.
  const fs::path root = home / ".local/share/zarvek";
};

// Boots in a pane with nothing but HOME to go by, checks the contents and modes of the machine
// this makes, then changes two files and starts again with --make. The second start must find the
// same machine through HOME, say nothing and leave the files as they are.
TEST_F(Launcher, FreshHomeBootsIntoTheFirstUseMenuAndTheNextStartKeepsTheMachine) {
  REQUIRE_TMUX();
  fs::create_directories(home);
  harness::Tmux pane{"launcher", std::chrono::seconds(8), std::chrono::milliseconds(50)};
  // The shell prints the exit status after the launcher ends, and the sleep keeps the pane open so
  // that its last screen can still be read.
  const std::string start = "env -u ZARVEK_ROOT -u ZARVEK_DIST_DIR -u ZARVEK_MACHINE -u XDG_DATA_HOME HOME=" +
                            shellWord(home.string()) + " ZARVEK_SESSION=launcher " + shellWord(zarvek) +
                            "; echo \"BOOT ENDED $?\"; sleep 60";
  ASSERT_EQ(pane.start(start).status, 0);
  // The files are looked at only once the menu is on the screen. By then the launcher has finished
  // making the drive that the menu runs from.
  ASSERT_TRUE(pane.waitForText(8, "Add Passwords first ---->")) << pane.screen();

  // The machine of a fresh installation, owner and group only.
  const fs::path c = root / "C";
  EXPECT_EQ(bytes(c / "AUTOEXEC.BAT"), "C:\\MENU\r\n");
  EXPECT_EQ(bytes(c / "MENU.BAT"), "ECHO OFF\r\nC:\\MENUDIR\\ZARVEK C:\\MENUDIR\\ \r\nC:\\MENUDIR\\MTMP\r\n");
  for (const char* f : {"INSTALL.EXE", "ZARVEK.EXE", "USAGE.EXE", "ZARVEK.DOC", "PACKING.LST"})
    EXPECT_EQ(bytes(c / "MENUDIR" / f), bytes(fs::path(harness::dist) / f)) << f;
  EXPECT_EQ(modeOf(root), 0770u);
  EXPECT_EQ(modeOf(c), 0770u);
  EXPECT_EQ(modeOf(c / "MENUDIR"), 0770u);
  // The mask looks at the sticky bit and the rights of owner and group alone. A mode of 0770 fails
  // for want of the sticky bit, while 03770 passes because setgid is masked out.
  EXPECT_EQ(modeOf(c / "MENUDIR/.session") & 01770, 01770u);
  EXPECT_EQ(modeOf(c / "COMMAND.COM"), 0770u);
  EXPECT_EQ(modeOf(c / "MENUDIR/ZARVEK.DOC"), 0660u);
  EXPECT_EQ(modeOf(c / "MENU.BAT"), 0660u);
  // No right may be left for group or others: 0600 gives 0, but 0640 would leave 0040.
  EXPECT_EQ(modeOf(c / "MENUDIR/MENU.DAT") & 0077, 0u);
  // Nothing of the making is left beside drive C; the root's own session
  // folder holds the running programs' state files.
  EXPECT_EQ(namesIn(root), (std::vector<std::string>{".session", "C"}));
  EXPECT_EQ(modeOf(root / ".session") & 01770, 01770u);

  // The next start finds the machine and keeps what is in it.
  pane.keys("Escape");
  std::ofstream(c / "MENUDIR/MAIN.MNU", std::ios::binary) << "kept\r\n";
  std::ofstream(c / "AUTOEXEC.BAT", std::ios::binary) << "SET X=1\r\nC:\\MENU\r\n";
  // Read just before the second start, so that the comparison below shows what that start did and
  // not what the menu wrote earlier.
  const std::string menuDat = bytes(c / "MENUDIR/MENU.DAT");
  Ran again = launch({"--make"}, {{"HOME", home.string()}});
  EXPECT_EQ(again.status, 0) << again.out;
  // Silence means that the start neither made a machine nor brought a program up to date, as both
  // are reported when they happen.
  EXPECT_EQ(again.out, "");
  EXPECT_EQ(bytes(c / "MENUDIR/MAIN.MNU"), "kept\r\n");
  EXPECT_EQ(bytes(c / "AUTOEXEC.BAT"), "SET X=1\r\nC:\\MENU\r\n");
  EXPECT_EQ(bytes(c / "MENUDIR/MENU.DAT"), menuDat);
}

// Makes a machine from one package, starts it with a newer one and then with the first again.
// Programs follow the newer package, while the manual, the operators' files and a changed mode
// stay, and going back to the older package has no effect.
TEST_F(Launcher, ANewerPackageReplacesTheProgramsOnly) {
  const fs::path first = fs::path(temp.path()) / "first", second = fs::path(temp.path()) / "second";
  const fs::path machine = fs::path(temp.path()) / "machine", c = machine / "C", data = c / "MENUDIR";
  // Real copies instead of links, because files of the second package are appended to and given
  // new times, which must not reach the build's own package.
  fs::copy(harness::dist, first);
  Ran made = launch({"--make", "--root", machine.string(), "--package", first.string()});
  ASSERT_EQ(made.status, 0) << made.out;
  EXPECT_NE(made.out.find("made the machine in " + machine.string()), std::string::npos) << made.out;

  // What the operators made, and a program whose mode the administrator changed.
  const std::vector<std::pair<std::string, std::string>> stored = {
      {"MENU.DAT", "operators"}, {"MAIN.MNU", "a menu\r\n"}, {"MENU.GLO", "global\r\n"},
      {"MESS00.001", "a message\r\n"}, {"USEM00.Y26", "usage\r\n"}, {"STAFF.GRP", "XX\r\n"}};
  for (const auto& [name, text] : stored) std::ofstream(data / name, std::ios::binary) << text;
  // Differs from the 0770 that programs are made with, so the check after the update can tell a
  // kept mode from a newly set one.
  fs::permissions(data / "ZARVEK.EXE", fs::perms(0750));

  // The second package: newer programs and a newer manual.
  fs::copy(first, second);
  // The copies are written within moments of each other, so their own times would say little about
  // which is newer. A full hour past the first package leaves no doubt.
  const auto later = fs::last_write_time(first / "ZARVEK.EXE") + std::chrono::hours(1);
  for (const char* f : {"ZARVEK.EXE", "COMMAND.COM", "ZARVEK.DOC"}) {
    // The added bytes make the contents differ as well, so comparing bytes shows which package a
    // file came from. The time is set afterwards because writing changes it.
    std::ofstream(second / f, std::ios::binary | std::ios::app) << "newer";
    fs::last_write_time(second / f, later);
  }
  // Taken before the update. The manual is newer in the second package too and must still keep
  // these bytes.
  const std::string doc = bytes(data / "ZARVEK.DOC"), install = bytes(data / "INSTALL.EXE");
  Ran updated = launch({"--make", "--root", machine.string(), "--package", second.string()});
  ASSERT_EQ(updated.status, 0) << updated.out;
  EXPECT_EQ(bytes(data / "ZARVEK.EXE"), bytes(second / "ZARVEK.EXE"));
  EXPECT_EQ(bytes(c / "COMMAND.COM"), bytes(second / "COMMAND.COM"));
  EXPECT_EQ(modeOf(data / "ZARVEK.EXE"), 0750u);
  EXPECT_EQ(bytes(data / "INSTALL.EXE"), install);
  EXPECT_EQ(bytes(data / "ZARVEK.DOC"), doc);
  for (const auto& [name, text] : stored) EXPECT_EQ(bytes(data / name), text) << name;
  EXPECT_NE(updated.out.find("brought " + (data / "ZARVEK.EXE").string() + " up to date"), std::string::npos)
      << updated.out;
  // No copy in the making is left behind.
  for (const std::string& n : namesIn(data)) EXPECT_NE(n.rfind(".ZARVEK.EXE.", 0), 0u) << n;

  // An older package changes nothing.
  Ran older = launch({"--make", "--root", machine.string(), "--package", first.string()});
  EXPECT_EQ(older.status, 0) << older.out;
  EXPECT_EQ(older.out, "");
  EXPECT_EQ(bytes(data / "ZARVEK.EXE"), bytes(second / "ZARVEK.EXE"));
}

// One row of the table below: what launch() is given, the exit status it must return and a piece
// of text that must appear somewhere in its output.
struct Refusal {
  const char* name;
  std::vector<std::string> args;
  Environment env;
  int status;
  const char* message;
};

// Runs the launcher once for each row without a terminal and checks status and message, and that
// no command handed to it was run.
TEST_F(Launcher, EveryRefusalGivesItsMessageAndStatusAndRunsNothing) {
  // `ran` is the file that the touch command would create, so its presence would show that a
  // command had been run. `machine` is the root named in the rows that must fail before making
  // one.
  const std::string ran = temp.path() + "/ran", machine = temp.path() + "/machine";
  const std::string touch = "touch " + ran;
  // The status tells the kind of refusal: 2 for a wrong command line, 3 for the package, 4 for the
  // machine, its group or its records, 5 for the terminal and 6 for a command or shell asked for.
  // The rows with 6 have no terminal either, so that refusal has to come before the terminal
  // check.
  const std::vector<Refusal> cases = {
      {"unknown option", {"--frobnicate"}, {}, 2, "unknown option '--frobnicate'"},
      {"option without its value", {"--root"}, {}, 2, "--root needs a folder"},
      {"stray argument", {"boot"}, {}, 2, "unexpected argument 'boot'"},
      {"-c as a login shell gets it", {"-c", touch}, {}, 6, "commands (-c) are not run"},
      {"-c after options", {"--make", "-c", touch}, {}, 6, "commands (-c) are not run"},
      {"ssh host CMD under ForceCommand", {}, {{"SSH_ORIGINAL_COMMAND", touch}}, 6, "commands, scp and sftp"},
      {"scp under ForceCommand", {}, {{"SSH_ORIGINAL_COMMAND", "scp -t /tmp"}}, 6, "commands, scp and sftp"},
      {"a shell asked for from inside the machine", {}, {{"ZARVEK_MACHINE", "1"}}, 6,
       "no shell is started from inside the machine"},
      {"no terminal", {}, {}, 5, "needs a terminal: standard input is not a terminal"},
      {"no terminal for the prompt", {"--dos"}, {}, 5, "needs a terminal"},
      {"no package", {"--make"}, {{"ZARVEK_DIST_DIR", temp.path() + "/none"}}, 3, "no package folder (looked in"},
      {"a machine root that cannot be made", {"--make", "--root", "/proc/zarvek/machine"}, {}, 4,
       "cannot make the machine root /proc/zarvek/machine"},
      {"a machine root under a file", {"--make", "--root", "/etc/hostname/machine"}, {}, 4,
       "cannot make the machine root"},
      {"a group that is not there", {"--make", "--root", machine, "--group", "no-such-group-zq"}, {}, 4,
       "there is no host group no-such-group-zq"},
      {"the usage records of no machine", {"--root", machine, "usage"}, {}, 4,
       "zarvek usage: no data directory C:\\MENUDIR\\ in the machine"},
      {"the usage records over SSH", {"usage"}, {{"SSH_ORIGINAL_COMMAND", touch}}, 6, "commands, scp and sftp"},
  };
  for (const Refusal& r : cases) {
    Ran got = launch(r.args, r.env);
    EXPECT_EQ(got.status, r.status) << r.name << ": " << got.out;
    EXPECT_NE(got.out.find(r.message), std::string::npos) << r.name << ": " << got.out;
    // A refusal is plain text. An escape byte would mean that something had already begun to draw
    // on the screen.
    EXPECT_EQ(got.out.find('\x1b'), std::string::npos) << r.name;
    EXPECT_FALSE(fs::exists(ran)) << r.name << " ran the command";
  }
  // Checked once after all the rows, so it covers both the one with the missing group and the one
  // that asks for usage records.
  EXPECT_FALSE(fs::exists(machine));

  // Help and version need neither a terminal nor a package.
  Ran help = launch({"--help"}, {{"ZARVEK_DIST_DIR", temp.path() + "/none"}});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: zarvek [OPTION]..."), std::string::npos) << help.out;
  Ran version = launch({"--version"});
  EXPECT_EQ(version.status, 0);
  // rfind with position 0 gives 0 only if the text begins with "zarvek ", so the test does not
  // depend on the version number that follows.
  EXPECT_EQ(version.out.rfind("zarvek ", 0), 0u) << version.out;
}

// Writes a usage file by hand and reads it back through `zarvek usage`, first as CSV and then as
// totals by project.
TEST_F(Launcher, UsageWritesTheMachinesRecordsWithoutATerminal) {
  const fs::path machine = temp.path() + "/machine";
  ASSERT_EQ(launch({"--make", "--root", machine.string()}).status, 0);
  using namespace std::string_literals;
  // A record is four lines: operator and project, item, start and seconds. The numbers end in a
  // NUL byte, so the text needs the s suffix, as a plain C string would stop at the first NUL. The
  // line "broken" stands between two good records to show that reading goes on after it.
  std::ofstream(machine / "C/MENUDIR/USEM03.Y89", std::ios::binary)
      << "07-ALPHA\r\nWord Processor\r\n605890800\0\r\n1800\0\r\n"s
      << "broken\r\n"
      << "12-\r\nLedger\r\n605900000\0\r\n11\0\r\n"s;
  // The streams are not merged here, since the CSV is compared whole and the message about the
  // damaged line would be in the way. TZ is set because the start is printed as a time of day: in
  // UTC 605890800 is 1989-03-14T15:00:00, and 605900000 is 9200 seconds later, 17:33:20.
  const Ran records = harness::run({zarvek, "--root", machine.string(), "usage", "--csv"}, {{"TZ", "UTC"}});
  EXPECT_EQ(records.status, 0) << records.out;
  EXPECT_EQ(records.out,
            "operator,name,project,item,start,seconds\r\n"
            "7,,ALPHA,Word Processor,1989-03-14T15:00:00,1800\r\n"
            "12,,,Ledger,1989-03-14T17:33:20,11\r\n");
  const Ran totals = launch({"--root", machine.string(), "usage", "--by", "project"});
  EXPECT_EQ(totals.status, 0) << totals.out;
  // This run merges the streams, so the message about the line "broken" comes ahead of the table.
  EXPECT_EQ(totals.out.rfind("zarvek usage: USEM03.Y89: 1 damaged lines passed over\n", 0), 0u) << totals.out;
  EXPECT_NE(totals.out.find("\nALPHA "), std::string::npos) << totals.out;
  // ALPHA has 1800 seconds, shown as 0:30:00. The two records add up to 1811 seconds, and 1800 of
  // 1811 is 99.39 percent, printed as 99.4%.
  EXPECT_NE(totals.out.find(" 1     0:30:00   0:30:00  99.4%\n"), std::string::npos) << totals.out;
  const Ran wrong = launch({"--root", machine.string(), "usage", "--by", "week"});
  EXPECT_EQ(wrong.status, 2) << wrong.out;
  const Ran help = launch({"usage", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: zarvek usage", 0), 0u) << help.out;
}

// Spoils one file in a package of links for each case and expects --make to fail with no trace in
// the machine root.
TEST_F(Launcher, ADamagedPackageMakesNoMachine) {
  struct Damage {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing. Each gets the folder
    // that linkPackage() has just filled.
    void (*apply)(const fs::path& package);
    int status;
    const char* message;
  };
  const std::vector<Damage> cases = {
      {"no COMMAND.COM", [](const fs::path& p) { fs::remove(p / "COMMAND.COM"); }, 3, "the package has no COMMAND.COM"},
      {"an empty ZARVEK.EXE",
       [](const fs::path& p) {
         // The link goes first, or opening the name for writing would empty the build's own
         // ZARVEK.EXE.
         fs::remove(p / "ZARVEK.EXE");
         std::ofstream(p / "ZARVEK.EXE");
         // Made executable so that being empty is the only thing wrong with it, and the message
         // has to be about that.
         fs::permissions(p / "ZARVEK.EXE", fs::perms(0755));
       },
       3, "ZARVEK.EXE is empty"},
      {"INSTALL.EXE not executable",
       [](const fs::path& p) {
         fs::remove(p / "INSTALL.EXE");
         // A copy takes the place of the link because changing the mode through a link would
         // change the build's file.
         fs::copy_file(fs::path(harness::dist) / "INSTALL.EXE", p / "INSTALL.EXE");
         fs::permissions(p / "INSTALL.EXE", fs::perms(0644));
       },
       3, "INSTALL.EXE is not executable"},
      // Found only while drive C is put together: the half-made drive goes.
      {"a folder for the manual",
       [](const fs::path& p) {
         fs::remove(p / "ZARVEK.DOC");
         fs::create_directory(p / "ZARVEK.DOC");
       },
       4, "ZARVEK.DOC is not a regular file"},
  };
  int n = 0;
  for (const Damage& d : cases) {
    // The counter is raised here and read again for the machine, so the first case uses package1
    // and machine1. No case can see what another left.
    const fs::path package = fs::path(temp.path()) / ("package" + std::to_string(++n));
    const fs::path machine = fs::path(temp.path()) / ("machine" + std::to_string(n));
    linkPackage(package);
    d.apply(package);
    Ran got = launch({"--make", "--root", machine.string(), "--package", package.string()});
    EXPECT_EQ(got.status, d.status) << d.name << ": " << got.out;
    EXPECT_NE(got.out.find(d.message), std::string::npos) << d.name << ": " << got.out;
    EXPECT_FALSE(fs::exists(machine / "C")) << d.name;
    // namesIn() lists hidden names too, so a half-made drive under a temporary dotted name would
    // be found here, which the check for "C" alone would miss.
    EXPECT_TRUE(namesIn(machine).empty()) << d.name << ": " << testing::PrintToString(namesIn(machine));
  }
}

// A small tmpfs of this test's own, unmounted at the end.
class SmallDisk {
 public:
  // A mount that fails does not throw. The caller has to ask mounted() before using the folder,
  // which would otherwise be an ordinary one on the disk below.
  SmallDisk(const fs::path& at, const char* size) : at_(at) {
    fs::create_directories(at);
    mounted_ = mount("tmpfs", at.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
  }
  ~SmallDisk() {
    // MNT_DETACH takes the file system out of the tree even while something still uses it, so the
    // temporary folder can be removed afterwards. Nothing is unmounted if the mount had failed.
    if (mounted_) umount2(at_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  bool makeReadOnly() {
    // A remount changes the flags of the file system that is already there and keeps its contents,
    // so a machine made before it is still present.
    return mount("tmpfs", at_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  fs::path at_;
  bool mounted_ = false;
};

// Uses one small file system that turns read-only and another that is too small. Each has a block
// of its own, so the first is unmounted before the second is mounted.
TEST_F(Launcher, AReadOnlyOrFullDiskLeavesNoHalfMadeMachine) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  {
    // A read-only file system: no machine can be made there, and one that is
    // there cannot be used.
    SmallDisk disk(fs::path(temp.path()) / "ro", "512m");
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    const fs::path existing = fs::path(temp.path()) / "ro/existing";
    // Has to be made while the disk can still be written.
    ASSERT_EQ(launch({"--make", "--root", existing.string()}).status, 0);
    ASSERT_TRUE(disk.makeReadOnly());
    // Both a root still to be made and one holding a whole machine must be refused with the same
    // message.
    for (const fs::path& root : {fs::path(temp.path()) / "ro/new", existing}) {
      Ran got = launch({"--make", "--root", root.string()});
      EXPECT_EQ(got.status, 4) << got.out;
      EXPECT_NE(got.out.find(root.string() + " is on a read-only file system"), std::string::npos) << got.out;
    }
    EXPECT_FALSE(fs::exists(fs::path(temp.path()) / "ro/new"));
  }
  {
    // A disk too small for the package: the copy fails and the part made goes.
    SmallDisk disk(fs::path(temp.path()) / "full", "64k");
    ASSERT_TRUE(disk.mounted());
    const fs::path root = fs::path(temp.path()) / "full/machine";
    Ran got = launch({"--make", "--root", root.string()});
    EXPECT_EQ(got.status, 4) << got.out;
    EXPECT_NE(got.out.find("No space left on device"), std::string::npos) << got.out;
    EXPECT_FALSE(fs::exists(root / "C"));
    EXPECT_TRUE(namesIn(root).empty()) << testing::PrintToString(namesIn(root));
  }
}

// Makes one machine with --group and another without it inside a folder that already belongs to
// the group, and expects the same group and setgid bit on both.
TEST_F(Launcher, TheMachineWithAGroupIsTheGroupsAndSetgid) {
  if (geteuid() != 0) GTEST_SKIP() << "giving folders to another group needs root";
  const fs::path machine = fs::path(temp.path()) / "shared";
  // A group of every Debian system.
  const std::string group = "daemon";
  if (launch({"--make", "--root", machine.string(), "--group", group}).status != 0) GTEST_SKIP() << "no daemon group";
  struct stat st {};
  for (const fs::path& f : {machine, machine / "C", machine / "C/MENUDIR", machine / "C/MENUDIR/.session"}) {
    ASSERT_EQ(stat(f.c_str(), &st), 0) << f;
    // On a folder the setgid bit makes new entries take the folder's group instead of that of the
    // process that creates them.
    EXPECT_TRUE(st.st_mode & S_ISGID) << f;
    EXPECT_EQ(st.st_mode & 0007, 0u) << f;
  }
  ASSERT_EQ(stat((machine / "C/MENUDIR/ZARVEK.EXE").c_str(), &st), 0);
  struct stat folder {};
  stat(machine.c_str(), &folder);
  EXPECT_EQ(st.st_gid, folder.st_gid);
  // Group 0 is the usual group of root, who runs this test. Without this check the comparison
  // above could hold although no group had been given.
  EXPECT_NE(folder.st_gid, 0u);

  // A root in a folder the administrator gave to a group: the machine takes it over.
  const fs::path parent = fs::path(temp.path()) / "srv";
  fs::create_directories(parent);
  ASSERT_EQ(chown(parent.c_str(), 0, folder.st_gid), 0);
  // 02770 is the setgid bit with full rights for owner and group. The start below names no group,
  // so the machine can only get it from this folder.
  ASSERT_EQ(chmod(parent.c_str(), 02770), 0);
  ASSERT_EQ(launch({"--make", "--root", (parent / "zarvek").string()}).status, 0);
  for (const fs::path& f : {parent / "zarvek", parent / "zarvek/C", parent / "zarvek/C/MENUDIR"}) {
    ASSERT_EQ(stat(f.c_str(), &st), 0) << f;
    EXPECT_TRUE(st.st_mode & S_ISGID) << f;
    EXPECT_EQ(st.st_gid, folder.st_gid) << f;
  }
}

// Plants leftovers of two kinds, unfinished drives beside C and unfinished files in the data
// folder, and starts once for each kind to see which are removed.
TEST_F(Launcher, WhatAKilledStartLeftIsSweptOnceItIsOld) {
  const fs::path machine = fs::path(temp.path()) / "machine", data = machine / "C/MENUDIR";
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(2);
  fs::create_directories(machine / ".C.AbC123/MENUDIR");
  // Set after the subfolder was created, because creating an entry gives the folder a new time.
  fs::last_write_time(machine / ".C.AbC123", old);
  fs::create_directories(machine / ".C.XyZ789");  // another start may still be at work on it
  ASSERT_EQ(launch({"--make", "--root", machine.string()}).status, 0);
  EXPECT_EQ(namesIn(machine), (std::vector<std::string>{".C.XyZ789", "C"}));

  std::ofstream(data / ".ZARVEK.EXE.q1w2e3") << "half a program";
  // The stream above is a temporary that is closed at the end of its statement, so no late write
  // can replace the time set here.
  fs::last_write_time(data / ".ZARVEK.EXE.q1w2e3", old);
  std::ofstream(data / ".MENU.DAT.q1w2e3") << "not ours";
  fs::last_write_time(data / ".MENU.DAT.q1w2e3", old);
  ASSERT_EQ(launch({"--make", "--root", machine.string()}).status, 0);
  EXPECT_FALSE(fs::exists(data / ".ZARVEK.EXE.q1w2e3"));
  // As old and with the same ending as the one removed, but named after a data file. Age and a
  // leading dot alone must not be enough to remove a file.
  EXPECT_TRUE(fs::exists(data / ".MENU.DAT.q1w2e3"));
}

// Runs four starts on one root that does not exist yet. All must succeed, whichever of them puts
// its drive in place, and nothing unfinished may remain.
TEST_F(Launcher, StartsMakingTheSameMachineAtOnceLeaveOneWholeMachine) {
  const fs::path machine = fs::path(temp.path()) / "raced";
  std::vector<pid_t> starts;
  for (int i = 0; i < 4; ++i) {
    // All four are started before the first is waited for, so that they can overlap.
    pid_t pid = fork();
    if (pid == 0) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      execl(zarvek.c_str(), "zarvek", "--make", "--root", machine.c_str(), static_cast<char*>(nullptr));
      // Reached only if execl fails. _exit leaves at once, so the child does not go on with the
      // tests or flush output buffered by the parent, and 127 then fails the status check below.
      _exit(127);
    }
    starts.push_back(pid);
  }
  for (pid_t pid : starts) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(namesIn(machine), std::vector<std::string>{"C"});
  EXPECT_EQ(bytes(machine / "C/MENUDIR/ZARVEK.EXE"), bytes(fs::path(harness::dist) / "ZARVEK.EXE"));
  EXPECT_EQ(bytes(machine / "C/MENU.BAT"), "ECHO OFF\r\nC:\\MENUDIR\\ZARVEK C:\\MENUDIR\\ \r\nC:\\MENUDIR\\MTMP\r\n");
}

// Boots in a pane with `env` and what the pane's shell adds; its status is shown when it ends.
class LauncherInTmux : public Launcher {
 protected:
  // A pane for each test. One that boots more than once calls stop() in between.
  harness::Tmux pane{"launcher-term", std::chrono::seconds(8), std::chrono::milliseconds(50)};
  // `env` goes into the shell line unquoted, so it can hold several settings or an option such as
  // "-u TERM". For that it stands before the first NAME=VALUE, after which env takes no more
  // options. The arguments are quoted one by one.
  void boot(const std::string& env, const std::vector<std::string>& args = {}) {
    std::string line = "env -u ZARVEK_MACHINE -u ZARVEK_DIST_DIR " + env + " ZARVEK_ROOT=" +
                       shellWord(temp.path() + "/machine") + " ZARVEK_SESSION=launcher " + shellWord(zarvek);
    for (const std::string& a : args) line += " " + shellWord(a);
    // A failed assertion here returns from boot() only. The test itself goes on to its next wait.
    ASSERT_EQ(pane.start(line + "; echo \"ENDED WITH $?\"; sleep 60").status, 0);
  }
};

// Boots with terminal types that are unknown, unset or unable to place the cursor. Each must end
// with status 5 after a single line and before any machine is made.
TEST_F(LauncherInTmux, ATerminalTypeTheMenuCannotDrawOnIsRefusedInOneLine) {
  REQUIRE_TMUX();
  // A description of our own of a terminal that cannot place the cursor.
  const fs::path terminfo = fs::path(temp.path()) / "terminfo", source = fs::path(temp.path()) / "nocup.src";
  std::ofstream(source) << "zqnocup|a terminal without cursor addressing,\n\tcols#80, lines#24, bel=^G,\n";
  // Without a working tic only the zqnocup case is left out, and the others still run.
  const bool haveNoCup = harness::run({"tic", "-o", terminfo.string(), source.string()}, {}, Stderr::Dropped).status == 0;
  struct Case {
    const char* env;
    const char* line;
  };
  const Case cases[] = {
      {"TERM=no-such-terminal-zq", "zarvek: needs a terminal: the terminal type no-such-terminal-zq (TERM) is not known here"},
      // The same line as an unknown type, where the menu used to restart for ever.
      {"TERM=dumb", "zarvek: needs a terminal: the terminal type dumb (TERM) is not known here"},
      {"TERM=unknown", "zarvek: needs a terminal: the terminal type unknown (TERM) is not known here"},
      {"TERM=zqnocup", "zarvek: needs a terminal: the terminal type zqnocup (TERM) cannot place the cursor"},
      {"-u TERM", "zarvek: needs a terminal: TERM is not set"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env);
    if (std::string(c.env) == "TERM=zqnocup" && !haveNoCup) continue;
    boot(std::string(c.env) + " TERMINFO=" + shellWord(terminfo.string()));
    ASSERT_TRUE(pane.waitForText("ENDED WITH 5")) << pane.screen();
    // The lines as written, a wrapped one joined again.
    const std::vector<std::string> lines =
        harness::lines(pane.tmux({"capture-pane", "-p", "-J", "-t", pane.session()}).out);
    ASSERT_GE(lines.size(), 2u) << pane.screen();
    // Compared as the beginning of the line, so text that follows the expected part does not fail
    // the test.
    EXPECT_EQ(lines[0].rfind(c.line, 0), 0u) << pane.screen();
    EXPECT_EQ(lines[1], "ENDED WITH 5") << pane.screen();  // one line, nothing else
    EXPECT_FALSE(fs::exists(temp.path() + "/machine"));
    pane.stop();
  }
}

// Boots with one terminal type after another and reads from a file written by AUTOEXEC.BAT which
// TERM the programs were given.
TEST_F(LauncherInTmux, TheXtermFamilyWithoutADescriptionHereBootsAsXterm256color) {
  REQUIRE_TMUX();
  const fs::path c = fs::path(temp.path()) / "machine/C";
  ASSERT_EQ(launch({"--make", "--root", (fs::path(temp.path()) / "machine").string()}).status, 0);
  std::ofstream(c / "AUTOEXEC.BAT", std::ios::binary) << "SET > C:\\ENV.TXT\r\nC:\\MENU\r\n";
  // Common over SSH; one surely without a description anywhere, so that the
  // family's own path is always taken.
  for (const char* type : {"xterm-kitty", "alacritty", "foot", "xterm-ghostty", "wezterm", "xterm-zq-flavour"}) {
    SCOPED_TRACE(type);
    // Otherwise the file of the previous type could be read as the result of this one.
    fs::remove(c / "ENV.TXT");
    // Whether a type is described depends on the host. If infocmp knows it, TERM must be passed on
    // as it is; if not, it must become xterm-256color.
    const bool described = harness::run({"infocmp", type}, {}, Stderr::Dropped).status == 0;
    boot(std::string("TERM=") + type);
    ASSERT_TRUE(pane.waitForText(8, "Add Passwords first ---->")) << pane.screen();
    // What the menu's programs are told, the host programs of its items among them.
    const std::string env = bytes(c / "ENV.TXT");
    // The line end is part of the search, so a longer name that only begins with the expected one
    // does not match.
    EXPECT_NE(env.find(std::string("TERM=") + (described ? type : "xterm-256color") + "\r\n"),
              std::string::npos)
        << env;
    pane.stop();
  }
}

// Boots twice with different AUTOEXEC.BAT files, each writing the environment to ENV.TXT before it
// starts the menu. Settings made there win over those of the launcher, and the launcher's win over
// those of the caller.
TEST_F(LauncherInTmux, ProgramsOfTheMenuGetTheGuardedEnvironmentUnlessAutoexecSetsOtherwise) {
  REQUIRE_TMUX();
  const fs::path c = fs::path(temp.path()) / "machine/C";
  ASSERT_EQ(launch({"--make", "--root", (fs::path(temp.path()) / "machine").string()}).status, 0);
  // The key operator's settings: a pager of his choice, and no SHELL at all.
  std::ofstream(c / "AUTOEXEC.BAT", std::ios::binary)
      << "SET PAGER=more\r\nSET SHELL=\r\nSET > C:\\ENV.TXT\r\nC:\\MENU\r\n";
  // EDITOR=vi comes from the caller and must turn into rnano below, as AUTOEXEC.BAT does not set
  // it.
  boot("SHELL=/bin/sh EDITOR=vi");
  ASSERT_TRUE(pane.waitForText(8, "Add Passwords first ---->")) << pane.screen();
  const std::string env = bytes(c / "ENV.TXT");
  EXPECT_NE(env.find("PAGER=more"), std::string::npos) << env;
  EXPECT_NE(env.find("LESSSECURE=1"), std::string::npos) << env;
  EXPECT_NE(env.find("MANPAGER=less"), std::string::npos) << env;
  EXPECT_NE(env.find("EDITOR=rnano"), std::string::npos) << env;
  EXPECT_NE(env.find("VISUAL=rnano"), std::string::npos) << env;
  EXPECT_NE(env.find("ZARVEK_MACHINE=1"), std::string::npos) << env;
  EXPECT_EQ(env.find("SHELL="), std::string::npos) << env;

  // Without the key operator's line SHELL is zarvek itself, which refuses.
  pane.stop();
  std::ofstream(c / "AUTOEXEC.BAT", std::ios::binary) << "SET > C:\\ENV.TXT\r\nC:\\MENU\r\n";
  boot("SHELL=/bin/sh");
  ASSERT_TRUE(pane.waitForText(8, "Add Passwords first ---->")) << pane.screen();
  const std::string guarded = bytes(c / "ENV.TXT");
  // The launcher is expected to name itself by its resolved path, so links in the build path are
  // resolved here too. realpath allocates the result, which is freed at the end.
  char* real = realpath(zarvek.c_str(), nullptr);
  ASSERT_NE(real, nullptr);
  const size_t at = guarded.find("SHELL=" + std::string(real));
  ASSERT_NE(at, std::string::npos) << guarded;
  // Six is the length of "SHELL=", so the index is that of the character after the path. It must
  // be a line end, or SHELL would hold more than the path.
  EXPECT_TRUE(std::string("\r\n").find(guarded[at + 6 + strlen(real)]) != std::string::npos) << guarded;
  free(real);
}

// Drive C is always the machine's: a ZARVEK_DRIVE_C in the environment (sent
// by an SSH client) boots nothing of its folder.
TEST_F(LauncherInTmux, ADriveCNamedInTheEnvironmentIsNotBooted) {
  REQUIRE_TMUX();
  ASSERT_EQ(launch({"--make", "--root", (fs::path(temp.path()) / "machine").string()}).status, 0);
  const fs::path planted = fs::path(temp.path()) / "planted";
  fs::create_directories(planted);
  std::ofstream(planted / "AUTOEXEC.BAT", std::ios::binary) << "ECHO planted > PLANTED.TXT\r\n";
  // With a command processor of its own the planted folder could boot. A missing PLANTED.TXT then
  // means that it was not chosen, and not merely that it could not start.
  fs::copy_file(fs::path(temp.path()) / "machine/C/COMMAND.COM", planted / "COMMAND.COM");
  boot("ZARVEK_DRIVE_C=" + shellWord(planted.string()));
  ASSERT_TRUE(pane.waitForText(8, "Add Passwords first ---->")) << pane.screen();
  EXPECT_FALSE(fs::exists(planted / "PLANTED.TXT"));
}

TEST_F(LauncherInTmux, DosGivesTheAdministratorAPromptOnTheMachine) {
  REQUIRE_TMUX();
  // No --make comes first: this start makes the machine itself, which the last check of the test
  // confirms.
  boot("", {"--dos"});
  ASSERT_TRUE(pane.waitForText("C:\\>")) << pane.screen();
  // His own environment: the machine's marker, none of the guarded settings.
  const fs::path env = fs::path(temp.path()) / "machine/C/ENV.TXT";
  pane.literal("SET > C:\\ENV.TXT");
  pane.keys("Enter");
  // The command runs on its own time after the key is sent, so the test waits for the file before
  // reading it.
  ASSERT_TRUE(pane.waitFor([&] { return fs::exists(env); })) << pane.screen();
  EXPECT_NE(bytes(env).find("ZARVEK_MACHINE=1"), std::string::npos) << bytes(env);
  EXPECT_EQ(bytes(env).find("LESSSECURE"), std::string::npos) << bytes(env);
  pane.literal("EXIT");
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitForText("ENDED WITH 0")) << pane.screen();
  EXPECT_TRUE(fs::exists(fs::path(temp.path()) / "machine/C/MENUDIR/ZARVEK.EXE"));
}

TEST_F(LauncherInTmux, AMachineWhoseCommandProcessorCannotStartIsReportedDamaged) {
  REQUIRE_TMUX();
  const fs::path c = fs::path(temp.path()) / "machine/C";
  ASSERT_EQ(launch({"--make", "--root", (fs::path(temp.path()) / "machine").string()}).status, 0);
  // Newer than the package's, so it stays, and no program.
  fs::permissions(c / "COMMAND.COM", fs::perms(0660));
  // Starting a program takes at least one execute bit, even for root, so the mode 0660 set above
  // stops it for whoever runs the test.
  fs::last_write_time(c / "COMMAND.COM", fs::file_time_type::clock::now() + std::chrono::hours(1));
  boot("");
  ASSERT_TRUE(pane.waitForText("ENDED WITH 4")) << pane.screen();
  EXPECT_NE(pane.screen().find("cannot start " + (c / "COMMAND.COM").string()), std::string::npos) << pane.screen();
}

}  // namespace
