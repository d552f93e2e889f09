/*
 * Exercises the DOS machine layer through real host folders: a test lays out files with host
 * calls, acts through a Dos object using DOS paths, then checks the host files or the DOS answers.
 * Both fixtures build a fresh temporary root, install a handler on a critical error hook and hand
 * that same hook to the Dos object, so a test can tell an ordinary failure, which returns false or
 * empty, from a disk error that also reaches the handler. The first fixture keeps the errors
 * themselves, the second just counts them. Some tests build further Dos objects on the same root,
 * or change process-wide state such as environment variables, the working directory or resource
 * limits, and must put that state back before they end.
 */
#include "platform/Dos.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "platform/tests/DosSearch.h"
#include "platform/tests/ScopedEnv.h"
#include "platform/tests/TempRoot.h"
#include <iterator>
#include <memory>

namespace fs = std::filesystem;
using platform::CriticalError;
using platform::CriticalErrorHook;
using platform::Dos;
using platform::FindData;
using platform::FindState;
namespace attr = platform::attr;

namespace {

using platformtest::readHost;
using platformtest::ScopedEnv;
using platformtest::writeHost;

// A machine root on a fresh temporary folder with drives C and D, and a hook
// that records every critical error.
class DosTest : public ::testing::Test {
 protected:
  // The drive folders must exist before the Dos object is built on them, and the handler goes into
  // the hook first so that an error raised during construction would be recorded too. The empty
  // second option means that no drive is mapped to a folder elsewhere, so C and D are the folders
  // of those names under the root. The third option is the session name, which decides where
  // per-session files are stored.
  void SetUp() override {
    fs::create_directory(root_ / "C");
    fs::create_directory(root_ / "D");
    hook_.install([this](const CriticalError& e) { errors_.push_back(e); });
    dos_ = std::make_unique<Dos>(Dos::Options{root_.string(), {}, "test"}, hook_);
  }
  void TearDown() override { dos_.reset(); }
  fs::path c() const { return root_ / "C"; }
  // Names come back in the order the search delivers them. A test that compares the result
  // directly therefore pins that order as well, while others sort or build a set first.
  std::vector<std::string> find(std::string_view pattern, uint8_t mask) {
    return platformtest::searchNames(*dos_, pattern, mask);
  }
  // The default mask 0x16 is hidden (0x02), system (0x04) and directory (0x10) together, so
  // entries of those kinds are found as well as plain files. A failed search uses EXPECT because
  // the fatal ASSERT forms need a function returning void. The caller then gets a default FindData
  // and goes on.
  FindData findOne(std::string_view pattern, uint8_t mask = 0x16) {
    FindState st;
    FindData d;
    EXPECT_TRUE(dos_->findFirst(pattern, mask, st, d)) << pattern;
    return d;
  }

  // Members are destroyed in reverse order, so the machine goes before the hook it reports to, and
  // the temporary folder goes last.
  platformtest::TempRoot root_{"zarvek-dos"};
  CriticalErrorHook hook_;
  std::vector<CriticalError> errors_;
  std::unique_ptr<Dos> dos_;
};

using Names = std::vector<std::string>;

TEST_F(DosTest, ResolvesComponentsWithoutRegardToCase) {
  writeHost(c() / "MenuDir" / "Menu.Dat", "ops");
  writeHost(c() / "MenuDir" / "sub" / "readme.txt", "r");
  struct Case {
    const char* dos;
    fs::path host;
  } cases[] = {
      {"C:\\MENUDIR\\MENU.DAT", c() / "MenuDir" / "Menu.Dat"},
      {"c:\\menudir\\menu.dat", c() / "MenuDir" / "Menu.Dat"},
      {"C:/MenuDir/SUB/README.TXT", c() / "MenuDir" / "sub" / "readme.txt"},
      {"C:\\MENUDIR\\", c() / "MenuDir"},
      {"C:\\", c()},
      {"C:", c()},
      {"C:\\MENUDIR\\.\\SUB\\..\\MENU.DAT", c() / "MenuDir" / "Menu.Dat"},
      {"C:\\MENUDIR.\\MENU.DAT.", c() / "MenuDir" / "Menu.Dat"},  // "NAME." is NAME
  };
  // The expected value is the spelling on disk, not the spelling asked for: MENUDIR must come back
  // as MenuDir. The ASSERT guards the dereference below it, so the first path that fails to
  // resolve ends the test.
  for (const Case& k : cases) {
    auto host = dos_->hostPath(k.dos);
    ASSERT_TRUE(host) << k.dos;
    EXPECT_EQ(fs::path(*host).lexically_normal(), k.host.lexically_normal()) << k.dos;
  }
  EXPECT_EQ(dos_->readFile("c:\\MENUDIR\\menu.DAT"), "ops");
  EXPECT_TRUE(errors_.empty());
}

// Existing components keep their host spelling and just the new last one is capitalised:
// c:\menudir\new.txt becomes MenuDir/NEW.TXT. The rule is checked for each call here that can make
// an entry, because the host tells letter cases apart and a differing spelling would be a second
// file for one DOS name.
TEST_F(DosTest, NewNamesAreCreatedInCapitals) {
  fs::create_directory(c() / "MenuDir");
  ASSERT_TRUE(dos_->create("c:\\menudir\\new.txt").isOpen());
  EXPECT_TRUE(fs::exists(c() / "MenuDir" / "NEW.TXT"));
  EXPECT_TRUE(dos_->makeDirectory("C:\\menudir\\groups"));
  EXPECT_TRUE(fs::is_directory(c() / "MenuDir" / "GROUPS"));
  EXPECT_TRUE(dos_->replaceFile("C:\\menudir\\groups\\all.grp", "X"));
  EXPECT_EQ(readHost(c() / "MenuDir" / "GROUPS" / "ALL.GRP"), "X");
  EXPECT_TRUE(dos_->appendFile("C:\\menudir\\usem03.y89", "rec"));
  EXPECT_EQ(readHost(c() / "MenuDir" / "USEM03.Y89"), "rec");
  // A trailing dot is no part of a DOS name.
  ASSERT_TRUE(dos_->create("C:\\plain.").isOpen());
  EXPECT_TRUE(fs::exists(c() / "PLAIN"));
}

TEST_F(DosTest, RefusesNamesThatAreNoDosNames) {
  // Each entry breaks a different part of the 8.3 form: eleven letters before the dot, four after
  // it, wildcards, a space, two dots, dots alone, reserved signs, a byte outside ASCII, an empty
  // base and a control character. The name with an embedded NUL needs its explicit length of 6.
  // Built from the bare literal it would stop at the NUL and become the valid C:\A.
  const std::string cases[] = {
      "C:\\TOOLONGNAME.TXT", "C:\\A.TOOL", "C:\\A*B", "C:\\A?.TXT", "C:\\A B",
      "C:\\A.B.C",           "C:\\...",    "C:\\A;B", "C:\\A+B",    "C:\\\xC4PFEL",
      std::string("C:\\A\0B", 6), "C:\\.HIDDEN", "C:\\A\x01",
  };
  // All three creating calls must refuse, and the listing afterwards shows that none left an entry
  // behind. A bad name is an ordinary failure, so the handler must stay silent.
  for (const std::string& path : cases) {
    EXPECT_FALSE(dos_->create(path).isOpen()) << path;
    EXPECT_FALSE(dos_->makeDirectory(path)) << path;
    EXPECT_FALSE(dos_->replaceFile(path, "x")) << path;
  }
  Names left;
  for (const auto& e : fs::directory_iterator(c())) left.push_back(e.path().filename());
  EXPECT_EQ(left, Names{});
  EXPECT_TRUE(errors_.empty());
}

TEST_F(DosTest, NoPathLeavesItsDrive) {
  // These two files lie outside drive C, where a path that climbed above the root of C would find
  // them.
  writeHost(root_ / "secret", "s");
  writeHost(root_ / "D" / "X", "d");
  const char* cases[] = {
      "C:\\..\\..\\SECRET",        "C:..\\SECRET",   "..\\..\\..\\SECRET",
      "C:\\A/../../SECRET",        "C:/../D",        "C:\\..\\..\\D",
  };
  // A ".." at the root stays at the root, so C:\..\..\SECRET means C:\SECRET, and C:/../D means an
  // entry D inside drive C, not the neighbouring drive folder. hostPath still answers for a name
  // that does not exist, which lets the test check the folder it would be in.
  for (const char* path : cases) {
    EXPECT_FALSE(dos_->exists(path)) << path;
    auto host = dos_->hostPath(path);
    ASSERT_TRUE(host) << path;
    EXPECT_EQ(fs::path(*host).parent_path(), c()) << path;
  }
  EXPECT_EQ(dos_->fullDosPath("C:\\..\\..\\SECRET"), "C:\\SECRET");
  ASSERT_TRUE(dos_->changeDirectory("C:\\.."));
  EXPECT_EQ(dos_->currentDirectory('C'), "\\");
}

// Each drive keeps its own current directory, and a path without a drive letter uses the current
// drive. The steps build on one another: C is moved to \MENUDIR and D to \TOOLS before the current
// drive changes, and the later reads depend on all three.
TEST_F(DosTest, RelativeAndDriveRelativePaths) {
  writeHost(c() / "MENUDIR" / "A.TXT", "a");
  writeHost(root_ / "D" / "Tools" / "B.TXT", "b");
  ASSERT_TRUE(dos_->changeDirectory("C:\\menudir"));
  EXPECT_EQ(dos_->currentDirectory('C'), "\\MENUDIR");
  ASSERT_TRUE(dos_->changeDirectory("D:tools"));  // CD on another drive keeps the current drive
  EXPECT_EQ(dos_->currentDrive(), 'C');
  EXPECT_EQ(dos_->currentDirectory('D'), "\\TOOLS");
  EXPECT_EQ(dos_->readFile("A.TXT"), "a");
  EXPECT_EQ(dos_->readFile("D:B.TXT"), "b");
  EXPECT_EQ(dos_->readFile("\\MENUDIR\\A.TXT"), "a");
  ASSERT_TRUE(dos_->setCurrentDrive('d'));
  EXPECT_EQ(dos_->readFile("b.txt"), "b");
  EXPECT_EQ(dos_->readFile("C:a.txt"), "a");
  // C:x\..\y starts from the directory of C although D is current: \MENUDIR, down to X, back up,
  // then Y. X does not exist, so fullDosPath works on the text alone. The next path has no letter,
  // so it starts at D:\TOOLS, and one step up gives D:\Z.
  EXPECT_EQ(dos_->fullDosPath("C:x\\..\\y"), "C:\\MENUDIR\\Y");
  EXPECT_EQ(dos_->fullDosPath("..\\z"), "D:\\Z");
  // A missing directory and a plain file are both refused, and a refused change leaves the
  // previous directory and drive in force.
  EXPECT_FALSE(dos_->changeDirectory("C:\\NOWHERE"));
  EXPECT_FALSE(dos_->changeDirectory("C:\\MENUDIR\\A.TXT"));
  EXPECT_EQ(dos_->currentDirectory('C'), "\\MENUDIR");
  EXPECT_FALSE(dos_->setCurrentDrive('Q'));
  EXPECT_EQ(dos_->currentDrive(), 'D');
}

TEST_F(DosTest, MissingDriveIsADiskErrorAndMissingFileIsNot) {
  EXPECT_FALSE(dos_->exists("C:\\NOFILE.TXT"));
  EXPECT_FALSE(dos_->open("C:\\NODIR\\NOFILE.TXT", Dos::Access::read).isOpen());
  EXPECT_FALSE(dos_->readFile("C:\\NOFILE.TXT"));
  EXPECT_FALSE(dos_->remove("C:\\NOFILE.TXT"));
  EXPECT_TRUE(errors_.empty());

  // A drive without a folder reports one critical error per call. The writing flag follows the
  // kind of call: resolving a path is a read, replaceFile below is a write. The drive is given as
  // a capital even when the path says q:.
  EXPECT_FALSE(dos_->hostPath("Q:\\MENU.DAT"));
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0].kind, CriticalError::Kind::disk);
  EXPECT_EQ(errors_[0].drive, 'Q');
  EXPECT_FALSE(errors_[0].writing);

  EXPECT_FALSE(dos_->replaceFile("q:\\MENU.DAT", "x"));
  ASSERT_EQ(errors_.size(), 2u);
  EXPECT_EQ(errors_[1].drive, 'Q');
  EXPECT_TRUE(errors_[1].writing);

  FindState st;
  FindData d;
  EXPECT_FALSE(dos_->findFirst("Q:\\*.*", 0x16, st, d));
  EXPECT_EQ(errors_.size(), 3u);
}

TEST_F(DosTest, TheHandlerMayChangeTheDriveAndTheCallStillFails) {
  // Installing again replaces the fixture's recorder, so errors_ stays unused in this test. The
  // handler runs while create is still working and calls back into the same machine, so Dos must
  // tolerate its current drive changing under it.
  hook_.install([this](const CriticalError&) {
    (void)dos_->setCurrentDrive('D');
  });  // the hook only has to touch the machine.
  EXPECT_FALSE(dos_->create("Q:\\X").isOpen());
  EXPECT_EQ(dos_->currentDrive(), 'D');
}

TEST_F(DosTest, LongHostNamesShowUnderAliasesThatResolveBack) {
  // Aliases are six letters, a tilde and a number, counted separately for each extension.
  // longname1.txt and longname2.txt would both start at LONGNA~1.TXT, but a real file owns that
  // name, so they get ~2 and ~3. Long Name.html loses its space and starts again at LONGNA~1.HTM.
  // The two-byte letter of the apple file becomes one underscore. Of the two names that differ
  // just in case, Menu.dat keeps the plain name and menu.dat gets MENU~1.DAT.
  writeHost(c() / "longname1.txt", "one");
  writeHost(c() / "longname2.txt", "two");
  writeHost(c() / "Long Name.html", "html");
  writeHost(c() / "LONGNA~1.TXT", "real");  // a real 8.3 name keeps its name; aliases avoid it
  writeHost(c() / "\xC3\x84pfel.txt", "apple");
  writeHost(c() / "notes.markdown", "md");
  writeHost(c() / "Menu.dat", "upper wins");
  writeHost(c() / "menu.dat", "second");
  Names names = find("C:\\*.*", 0x16);
  std::set<std::string> got(names.begin(), names.end());
  std::set<std::string> want = {"LONGNA~1.TXT", "LONGNA~2.TXT", "LONGNA~3.TXT", "LONGNA~1.HTM",
                                "_PFEL~1.TXT",  "NOTES~1.MAR",  "MENU.DAT",     "MENU~1.DAT"};
  EXPECT_EQ(got, want);
  // The way back must agree with the search: opening a listed alias has to reach the file it was
  // listed for. Each file has its own content, so a swapped pair would show.
  struct Back {
    const char* alias;
    const char* content;
  } backs[] = {
      {"C:\\LONGNA~1.TXT", "real"},  {"C:\\LONGNA~2.TXT", "one"}, {"C:\\longna~3.txt", "two"},
      {"C:\\LONGNA~1.HTM", "html"},  {"C:\\_PFEL~1.TXT", "apple"}, {"C:\\NOTES~1.MAR", "md"},
      {"C:\\MENU.DAT", "upper wins"}, {"C:\\MENU~1.DAT", "second"},
      {"C:\\notes.markdown", "md"},  // the whole host name is found too
  };
  for (const Back& b : backs) EXPECT_EQ(dos_->readFile(b.alias), b.content) << b.alias;
  // A directory under an alias is walked through and shown in the current directory.
  writeHost(c() / "Program Files" / "app.exe", "MZ");
  ASSERT_TRUE(dos_->changeDirectory("C:\\PROGRA~1"));
  EXPECT_EQ(dos_->currentDirectory('C'), "\\PROGRA~1");
  EXPECT_EQ(dos_->readFile("APP.EXE"), "MZ");
  FindData d = findOne("C:\\PROGRA~1\\APP.EXE");
  EXPECT_EQ(fs::path(d.hostPath), c() / "Program Files" / "app.exe");
}

TEST_F(DosTest, ThousandsOfLongNamesGetDistinctAliases) {
  // The names share their first six letters and their extension, so they all compete for one
  // series of numbers. The base must stay within eight characters, so a longer number takes
  // letters away: DOCUME~1, then DOCU~100, then DOC~1000.
  const int n = 3000;
  for (int i = 0; i < n; ++i) writeHost(c() / "docs" / ("document number " + std::to_string(i) + ".text"), "x");
  writeHost(c() / "docs" / "dangling", "");
  fs::remove(c() / "docs" / "dangling");
  fs::create_symlink(c() / "docs" / "nowhere", c() / "docs" / "dangling");
  // Mask 0 leaves out the "." and ".." entries, so the count is exactly that of the regular files.
  Names names = find("C:\\DOCS\\*.*", 0);
  EXPECT_EQ(names.size(), static_cast<size_t>(n));  // the dangling link is left out
  std::set<std::string> unique(names.begin(), names.end());
  EXPECT_EQ(unique.size(), names.size());
  // Twelve is the longest 8.3 name: eight characters, a dot and three more.
  for (const std::string& name : names) EXPECT_LE(name.size(), 12u) << name;
  EXPECT_TRUE(unique.count("DOCUME~1.TEX"));
  EXPECT_TRUE(unique.count("DOCU~100.TEX"));
  EXPECT_TRUE(unique.count("DOC~1000.TEX"));
  FindData d = findOne("C:\\DOCS\\DOC~1000.TEX", 0);
  EXPECT_TRUE(dos_->exists("C:\\DOCS\\DOC~1000.TEX"));
  // Search and path lookup must give one alias to the same host file, even this far into the
  // series.
  EXPECT_EQ(*dos_->hostPath("C:\\DOCS\\DOC~1000.TEX"), d.hostPath);
}

TEST_F(DosTest, WildcardsFollowTheRulesOf83Names) {
  for (const char* f : {"A.TXT", "AB.TXT", "ABC.TXT", "ABC", "README", "SETUP.BAT", "X.T"}) writeHost(c() / f, "");
  fs::create_directory(c() / "SUB");
  writeHost(c() / ".secret", "");
  struct Case {
    const char* pattern;
    uint8_t mask;
    Names want;
  } cases[] = {
      {"C:\\*.*", 0, {"A.TXT", "AB.TXT", "ABC", "ABC.TXT", "README", "SETUP.BAT", "X.T"}},
      {"C:\\*", 0, {"ABC", "README"}},
      {"C:\\A?.TXT", 0, {"A.TXT", "AB.TXT"}},
      {"C:\\A*.TXT", 0, {"A.TXT", "AB.TXT", "ABC.TXT"}},
      {"C:\\*.T", 0, {"X.T"}},
      {"C:\\*.T??", 0, {"A.TXT", "AB.TXT", "ABC.TXT", "X.T"}},
      {"C:\\setup.bat", 0, {"SETUP.BAT"}},
      {"C:\\*.*", 0x10, {"A.TXT", "AB.TXT", "ABC", "ABC.TXT", "README", "SETUP.BAT", "SUB", "X.T"}},
      {"C:\\*.*", 0x16,
       {"A.TXT", "AB.TXT", "ABC", "ABC.TXT", "README", "SECRET~1", "SETUP.BAT", "SUB", "X.T"}},
      {"C:\\NOTHERE.*", 0x16, {}},
      {"C:\\", 0x16, {}},
  };
  // The mask adds kinds to the plain files: 0x10 brings in SUB, and 0x16 also the hidden .secret,
  // which loses its leading dot and shows as SECRET~1. Results are sorted because this table
  // checks which names match, not their order. The drive root shows no "." or "..".
  for (const Case& k : cases) {
    Names got = find(k.pattern, k.mask);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, k.want) << k.pattern << " mask " << int(k.mask);
  }
  writeHost(c() / "SUB" / "MESS03.000", "");
  writeHost(c() / "SUB" / "MESS03.ABC", "");
  writeHost(c() / "SUB" / "MESS04.000", "");
  // Below the root, "." and ".." come first when directories are asked for. These comparisons are
  // unsorted, so the order of the listing is part of what they check. MESS03.* leaves the dot
  // entries out because they do not match the pattern.
  EXPECT_EQ(find("C:\\SUB\\*.*", 0x16), (Names{".", "..", "MESS03.000", "MESS03.ABC", "MESS04.000"}));
  EXPECT_EQ(find("C:\\SUB\\*.*", 0), (Names{"MESS03.000", "MESS03.ABC", "MESS04.000"}));
  EXPECT_EQ(find("C:\\SUB\\MESS03.*", 0x16), (Names{"MESS03.000", "MESS03.ABC"}));
  ASSERT_TRUE(dos_->changeDirectory("C:\\SUB"));
  EXPECT_EQ(find("MESS*.000", 0), (Names{"MESS03.000", "MESS04.000"}));
  EXPECT_EQ(find("C:MESS04.*", 0), (Names{"MESS04.000"}));
}

TEST_F(DosTest, SearchGivesSizeDateTimeAndAttributes) {
  writeHost(c() / "DATA.BIN", std::string(15360, 'x'));
  writeHost(c() / "LOCKED.TXT", "r");
  // The owner's write bit is missing here, and that is what shows up as the read-only attribute.
  fs::permissions(c() / "LOCKED.TXT", fs::perms::owner_read | fs::perms::group_read);
  fs::create_directory(c() / "SUB");
  writeHost(c() / ".hidden", "");
  // DOS times are local time, so the zone is fixed before the first search. Otherwise the expected
  // hour would depend on the machine that runs the test.
  ScopedEnv tz("TZ", "UTC0");
  struct tm tm {};
  tm.tm_year = 2005 - 1900;
  tm.tm_mon = 0;
  tm.tm_mday = 1;
  tm.tm_hour = 13;
  tm.tm_min = 7;
  tm.tm_sec = 9;
  // timegm reads the fields as UTC whatever TZ says, so the same moment can be checked under two
  // zones. tm_year counts from 1900 and tm_mon from 0. utimes takes the access time first and the
  // modification time second, and both are set alike.
  time_t when = timegm(&tm);
  struct timeval tv[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(utimes((c() / "DATA.BIN").c_str(), tv), 0);

  FindData d = findOne("C:\\DATA.BIN");
  EXPECT_EQ(d.size, 15360u);
  EXPECT_EQ(d.attributes, attr::archive);
  // The date word holds years since 1980, month and day: 25, 1 and 1 give 12800 + 32 + 1 = 12833.
  // The time word counts seconds in twos, so 9 seconds are stored as 4, and 13:07 gives 26624 +
  // 224 + 4 = 26852.
  EXPECT_EQ(d.dosDate, ((2005 - 1980) << 9) | (1 << 5) | 1);
  EXPECT_EQ(d.dosTime, (13 << 11) | (7 << 5) | 4);
  EXPECT_EQ(findOne("C:\\LOCKED.TXT").attributes, attr::archive | attr::readOnly);
  EXPECT_EQ(findOne("C:\\SUB").attributes, attr::directory);
  EXPECT_EQ(findOne("C:\\HIDDEN~1").attributes, attr::archive | attr::hidden);
  tz.set("EST5EDT");  // local time by TZ: five hours earlier in January
  EXPECT_EQ(findOne("C:\\DATA.BIN").dosTime, (8 << 11) | (7 << 5) | 4);
}

TEST_F(DosTest, ReplaceFileKeepsTheOldFileWhenTheWriteFails) {
  writeHost(c() / "MENU.MNU", "old menu");
  fs::permissions(c() / "MENU.MNU", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_TRUE(dos_->replaceFile("C:\\MENU.MNU", "new menu"));
  EXPECT_EQ(readHost(c() / "MENU.MNU"), "new menu");
  // The replaced file keeps the permissions of the old one, so a file its owner closed to others
  // does not open up when it is rewritten.
  EXPECT_EQ(fs::status(c() / "MENU.MNU").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  // A file size limit makes the write fail even for root, as a full disk would.
  struct rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  struct sigaction ign {}, prev;
  ign.sa_handler = SIG_IGN;
  // Exceeding the file size limit raises SIGXFSZ, which ends the process by default. It must be
  // ignored before the limit drops, so that the write returns an error instead. Just the soft
  // limit is lowered, because an unprivileged process may raise that again but not the hard one.
  sigaction(SIGXFSZ, &ign, &prev);
  struct rlimit small = old;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // Both texts of 10000 bytes exceed the limit of 4096. The results are kept in variables and
  // checked after the limit is back, since the limit binds the whole process, including anything
  // the test framework writes to a file.
  bool replaced = dos_->replaceFile("C:\\MENU.MNU", std::string(10000, 'y'));
  platform::File f = dos_->create("C:\\BIG.DAT");
  bool wrote = f.isOpen() && f.write(std::string(10000, 'z'));
  setrlimit(RLIMIT_FSIZE, &old);
  sigaction(SIGXFSZ, &prev, nullptr);

  EXPECT_FALSE(replaced);
  EXPECT_FALSE(wrote);
  EXPECT_EQ(readHost(c() / "MENU.MNU"), "new menu");
  Names left;
  for (const auto& e : fs::directory_iterator(c())) left.push_back(e.path().filename());
  std::sort(left.begin(), left.end());
  // BIG.DAT remains because create makes the file in place, while replaceFile must leave the old
  // content whole.
  EXPECT_EQ(left, (Names{"BIG.DAT", "MENU.MNU"}));  // no temporary file stays behind
  // One error comes from replaceFile and one from the write on the open file, in that order, so a
  // File reports its write failures through the hook as well.
  ASSERT_EQ(errors_.size(), 2u);
  EXPECT_TRUE(errors_[0].writing);
  EXPECT_EQ(errors_[0].drive, 'C');
}

TEST_F(DosTest, PermissionFailuresAreDiskErrorsWhenNotRoot) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  writeHost(c() / "RO" / "MENU.MNU", "old");
  // Without write permission on the folder nothing can be added to it or renamed in it, although
  // the file itself can still be reached and read.
  fs::permissions(c() / "RO", fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_FALSE(dos_->replaceFile("C:\\RO\\MENU.MNU", "new"));
  EXPECT_EQ(readHost(c() / "RO" / "MENU.MNU"), "old");
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_TRUE(errors_[0].writing);

  // A folder that cannot be read: its search and its files fail as disk errors.
  writeHost(c() / "SHUT" / "A.TXT", "a");
  fs::permissions(c() / "SHUT", fs::perms::none);
  // The earlier error is dropped so that the count below covers just the search and the read.
  errors_.clear();
  EXPECT_EQ(find("C:\\SHUT\\*.*", 0x16), Names{});
  EXPECT_FALSE(dos_->readFile("C:\\SHUT\\A.TXT"));
  EXPECT_EQ(errors_.size(), 2u);
  EXPECT_EQ(find("C:\\*.*", 0x16), (Names{"RO", "SHUT"}));  // the folder above still lists
  // Removing entries needs write and search permission on their folder, so the rights are given
  // back before the temporary root is cleaned up.
  fs::permissions(c() / "SHUT", fs::perms::owner_all);
  fs::permissions(c() / "RO", fs::perms::owner_all);
}

TEST_F(DosTest, ExclusiveCreateNeverTakesAnExistingName) {
  platform::File a = dos_->createExclusive("C:\\MESS03.000");
  ASSERT_TRUE(a.isOpen());
  EXPECT_TRUE(a.write("first"));
  EXPECT_FALSE(dos_->createExclusive("c:\\mess03.000").isOpen());
  // The host sees mess03.001 and MESS03.001 as two names, so an exclusive open on the host would
  // succeed. The refusal has to come from comparing DOS names. A taken name is an ordinary answer
  // and raises no critical error.
  writeHost(c() / "mess03.001", "lower-case host name");
  EXPECT_FALSE(dos_->createExclusive("C:\\MESS03.001").isOpen());
  EXPECT_TRUE(dos_->createExclusive("C:\\MESS03.002").isOpen());
  EXPECT_EQ(readHost(c() / "MESS03.000"), "first");
  EXPECT_EQ(readHost(c() / "mess03.001"), "lower-case host name");
  EXPECT_TRUE(errors_.empty());
}

TEST_F(DosTest, SessionFilesArePerSessionAndOthersShared) {
  fs::create_directory(c() / "MENUDIR");
  CriticalErrorHook otherHook;
  // A second machine on the same root stands for another terminal. Its session name pts/7 is
  // turned into the folder name pts-7, so it stays one folder below .session.
  Dos other(Dos::Options{root_.string(), {}, "pts/7"}, otherHook);
  // MENU.LOG and MTMP.BAT are redirected to the .session/<name> folder beside the place the DOS
  // path names, while MENU.DAT further down stays shared. The caller uses the same DOS path in
  // both cases and does not see the redirection.
  EXPECT_TRUE(dos_->replaceFile("C:\\MENUDIR\\MENU.LOG", "mine"));
  EXPECT_FALSE(other.exists("C:\\MENUDIR\\MENU.LOG"));
  EXPECT_TRUE(other.replaceFile("c:\\menudir\\menu.log", "theirs"));
  EXPECT_TRUE(other.appendFile("C:\\MENUDIR\\Mtmp.Bat", "CLS\r\n"));
  EXPECT_EQ(dos_->readFile("C:\\MENUDIR\\MENU.LOG"), "mine");
  EXPECT_EQ(other.readFile("C:\\MENUDIR\\MENU.LOG"), "theirs");
  EXPECT_FALSE(dos_->exists("C:\\MENUDIR\\MTMP.BAT"));
  EXPECT_EQ(readHost(c() / "MENUDIR" / ".session" / "test" / "MENU.LOG"), "mine");
  EXPECT_EQ(readHost(c() / "MENUDIR" / ".session" / "pts-7" / "MENU.LOG"), "theirs");
  EXPECT_EQ(fs::status(c() / "MENUDIR" / ".session" / "test").permissions() & fs::perms::all, fs::perms::owner_all);

  EXPECT_TRUE(dos_->replaceFile("C:\\MENUDIR\\MENU.DAT", "shared"));
  EXPECT_EQ(other.readFile("C:\\MENUDIR\\MENU.DAT"), "shared");

  // A search shows this session's copies under the DOS names, and only them.
  writeHost(c() / "MENUDIR" / "MTMP.BAT", "a shared copy left by an old version");
  EXPECT_EQ(find("C:\\MENUDIR\\*.*", 0), (Names{"MENU.DAT", "MENU.LOG"}));
  EXPECT_EQ(other.readFile("C:\\MENUDIR\\MTMP.BAT"), "CLS\r\n");
  FindState st;
  FindData d;
  // The walk is done by hand here because find returns names alone and the attributes matter. The
  // .session folder appears under the alias SESSIO~1 and must carry the hidden bit, so a search
  // without that bit does not show it.
  ASSERT_TRUE(dos_->findFirst("C:\\MENUDIR\\*.*", 0x16, st, d));
  Names all;
  do {
    all.push_back(d.name);
    if (d.name == "SESSIO~1") {
      EXPECT_EQ(d.attributes, attr::directory | attr::hidden);
    }
  } while (dos_->findNext(st, d));
  EXPECT_NE(std::find(all.begin(), all.end(), "SESSIO~1"), all.end());

  EXPECT_TRUE(dos_->remove("C:\\MENUDIR\\MENU.LOG"));
  EXPECT_FALSE(dos_->exists("C:\\MENUDIR\\MENU.LOG"));
  EXPECT_TRUE(other.exists("C:\\MENUDIR\\MENU.LOG"));
}

TEST_F(DosTest, SessionNamesAreSafeFileNames) {
  // A leading /dev/ is dropped, each slash becomes a dash and a leading dot becomes a dash, so
  // ".." turns into "-." and a/../../b into a-..-..-b. Each result is then a single folder name
  // that cannot climb upwards. An empty name becomes console.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"/dev/pts/3", "pts-3"}, {"/dev/tty1", "tty1"}, {"..", "-."}, {"", "console"},
               {"a/../../b", "a-..-..-b"}, {".hidden", "-hidden"}};
  for (const Case& k : cases) EXPECT_EQ(Dos::sanitizeSessionName(k.in), k.out) << k.in;
}

TEST_F(DosTest, FilePermissionsAndPrograms) {
  ASSERT_TRUE(dos_->create("C:\\TOOL.EXE").isOpen());
  ASSERT_TRUE(dos_->create("C:\\TOOL.COM").isOpen());
  ASSERT_TRUE(dos_->create("C:\\MENU.DAT", Dos::Permissions::ownerOnly).isOpen());
  ASSERT_TRUE(dos_->create("C:\\NOTE.TXT").isOpen());
  EXPECT_NE(fs::status(c() / "TOOL.EXE").permissions() & fs::perms::owner_exec, fs::perms::none);
  EXPECT_NE(fs::status(c() / "TOOL.COM").permissions() & fs::perms::owner_exec, fs::perms::none);
  EXPECT_EQ(fs::status(c() / "NOTE.TXT").permissions() & fs::perms::owner_exec, fs::perms::none);
  EXPECT_EQ(fs::status(c() / "MENU.DAT").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // ownerOnly also takes the permissions of a file it truncates.
  fs::permissions(c() / "MENU.DAT", fs::perms::all);
  ASSERT_TRUE(dos_->create("C:\\MENU.DAT", Dos::Permissions::ownerOnly).isOpen());
  EXPECT_EQ(fs::status(c() / "MENU.DAT").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  writeHost(c() / "nano", "#!/bin/true\n");
  fs::permissions(c() / "nano", fs::perms::owner_all);
  writeHost(c() / "SETUP.bat", "");
  // SETUP.bat counts as a program by its extension, whatever its case on the host. nano has no
  // extension, but its host file is executable. NOTE.TXT and MENU.DAT have neither mark.
  struct Case {
    const char* pattern;
    bool program;
  } cases[] = {{"C:\\TOOL.EXE", true}, {"C:\\TOOL.COM", true}, {"C:\\SETUP.BAT", true},
               {"C:\\NANO", true},     {"C:\\NOTE.TXT", false}, {"C:\\MENU.DAT", false}};
  for (const Case& k : cases) EXPECT_EQ(dos_->isProgram(findOne(k.pattern)), k.program) << k.pattern;
}

TEST_F(DosTest, FileHandlesReadWriteSeekAndRefuseOddFiles) {
  platform::File f = dos_->create("C:\\MENU.DAT");
  ASSERT_TRUE(f.isOpen());
  ASSERT_TRUE(f.write(std::string(4160, '\0')));
  // Byte 325 is changed inside the existing 4160 bytes, so the size stays. Reading three bytes
  // from 324 later must give zero, Y, zero, which shows that the write touched exactly one byte.
  // The expected string needs its length because it begins with a NUL.
  ASSERT_TRUE(f.seek(325));
  ASSERT_TRUE(f.write("Y"));
  EXPECT_EQ(f.size(), 4160);
  f.close();
  platform::File g = dos_->open("C:\\MENU.DAT", Dos::Access::readWrite);
  ASSERT_TRUE(g.isOpen());
  char buf[8];
  ASSERT_TRUE(g.seek(324));
  EXPECT_EQ(g.read(buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), std::string("\0Y\0", 3));
  // Offset 4160 is the end of the file: a read there returns 0, not an error.
  ASSERT_TRUE(g.seek(4160));
  EXPECT_EQ(g.read(buf, 8), 0);
  // Moving hands the open file over and leaves the source closed, so one handle has one owner.
  platform::File moved = std::move(g);
  EXPECT_FALSE(g.isOpen());
  EXPECT_TRUE(moved.isOpen());

  // Opening for write does not truncate.
  platform::File w = dos_->open("C:\\MENU.DAT", Dos::Access::write);
  ASSERT_TRUE(w.isOpen());
  EXPECT_EQ(w.size(), 4160);

  fs::create_directory(c() / "SUB");
  EXPECT_FALSE(dos_->open("C:\\SUB", Dos::Access::read).isOpen());
  EXPECT_FALSE(dos_->create("C:\\SUB").isOpen());
  // A plain open of a FIFO for reading waits until a writer appears, and here none ever does, so
  // an open without a guard would hang the test.
  ASSERT_EQ(mkfifo((c() / "PIPE").c_str(), 0600), 0);
  EXPECT_FALSE(dos_->open("C:\\PIPE", Dos::Access::read).isOpen());  // and does not hang
  EXPECT_FALSE(dos_->readFile("C:\\PIPE"));

  // A link to nothing is not followed to make a file where it points.
  fs::create_symlink(root_ / "outside.txt", c() / "LINK.TXT");
  EXPECT_FALSE(dos_->create("C:\\LINK.TXT").isOpen());
  EXPECT_FALSE(dos_->appendFile("C:\\LINK.TXT", "x"));
  EXPECT_FALSE(dos_->createExclusive("C:\\LINK.TXT").isOpen());
  EXPECT_FALSE(fs::exists(root_ / "outside.txt"));
}

TEST_F(DosTest, DirectoriesRenameAndRemove) {
  EXPECT_TRUE(dos_->makeDirectory("C:\\menudir"));
  EXPECT_FALSE(dos_->makeDirectory("C:\\MENUDIR"));
  EXPECT_FALSE(dos_->makeDirectory("C:\\NO\\SUB"));
  EXPECT_TRUE(dos_->replaceFile("C:\\MENUDIR\\A.MNU", "a"));
  EXPECT_TRUE(dos_->replaceFile("C:\\MENUDIR\\B.MNU", "b"));
  // rename does not overwrite: a taken target is refused, and so is one on another drive. The two
  // reads further down confirm that the refusals changed neither file.
  EXPECT_FALSE(dos_->rename("C:\\MENUDIR\\A.MNU", "C:\\MENUDIR\\B.MNU"));
  EXPECT_FALSE(dos_->rename("C:\\MENUDIR\\A.MNU", "D:\\A.MNU"));
  EXPECT_TRUE(dos_->rename("C:\\MENUDIR\\A.MNU", "C:\\menudir\\c.mnu"));
  EXPECT_EQ(readHost(c() / "MENUDIR" / "C.MNU"), "a");
  EXPECT_EQ(readHost(c() / "MENUDIR" / "B.MNU"), "b");
  EXPECT_FALSE(dos_->removeDirectory("C:\\MENUDIR"));  // not empty
  EXPECT_FALSE(dos_->remove("C:\\MENUDIR"));           // not a file
  EXPECT_TRUE(dos_->remove("C:\\MENUDIR\\B.MNU"));
  EXPECT_TRUE(dos_->remove("C:\\MENUDIR\\C.MNU"));
  // The directory is empty by now, so being the current directory is the one reason left for
  // refusing. Once C is back at its root, the same call succeeds.
  ASSERT_TRUE(dos_->changeDirectory("C:\\MENUDIR"));
  EXPECT_FALSE(dos_->removeDirectory("C:\\MENUDIR"));  // the current directory
  ASSERT_TRUE(dos_->changeDirectory("C:\\"));
  EXPECT_TRUE(dos_->removeDirectory("C:\\MENUDIR"));
  EXPECT_FALSE(dos_->removeDirectory("C:\\"));
  EXPECT_TRUE(errors_.empty());
}

TEST_F(DosTest, AppendAddsWholeRecords) {
  // The first call creates the file and the second adds to its end, with the line ends kept as
  // given. A missing directory is not created.
  EXPECT_TRUE(dos_->appendFile("C:\\USEM03.Y89", "07-\r\nWord\r\n"));
  EXPECT_TRUE(dos_->appendFile("C:\\USEM03.Y89", "08-\r\nCalc\r\n"));
  EXPECT_EQ(readHost(c() / "USEM03.Y89"), "07-\r\nWord\r\n08-\r\nCalc\r\n");
  EXPECT_FALSE(dos_->appendFile("C:\\NODIR\\USEM03.Y89", "x"));
}

TEST_F(DosTest, StateGoesToAChildAndComesBack) {
  fs::create_directories(c() / "MENUDIR");
  fs::create_directories(root_ / "D" / "INSTALL");
  ASSERT_TRUE(dos_->changeDirectory("C:\\MENUDIR"));
  auto env = dos_->stateForChild();
  std::map<std::string, std::string> m(env.begin(), env.end());
  EXPECT_EQ(m["ZARVEK_CUR_DRIVE"], "C");
  EXPECT_EQ(m["ZARVEK_CWD_C"], "\\MENUDIR");
  EXPECT_EQ(m["ZARVEK_SESSION"], "test");
  EXPECT_EQ(m["ZARVEK_ROOT"], root_.string());

  // The directories have to exist before the text is taken, because a current directory that is
  // missing falls back to the root, as \GONE does below.
  fs::create_directories(c() / "x" / "Y");
  // The child's answer is text with one KEY=value on each line. Values are normalised like typed
  // paths: d becomes D, and \..\..\x/y stops at the root and gives \X\Y. The line without an
  // equals sign does not disturb the others.
  dos_->takeStateFromChild("ZARVEK_CUR_DRIVE=d\nZARVEK_CWD_D=\\install\nZARVEK_CWD_C=\\..\\..\\x/y\nJUNK\n");
  EXPECT_EQ(dos_->currentDrive(), 'D');
  EXPECT_EQ(dos_->currentDirectory('D'), "\\INSTALL");
  EXPECT_EQ(dos_->currentDirectory('C'), "\\X\\Y");
  dos_->takeStateFromChild("ZARVEK_CWD_C=\\GONE\r\n");
  EXPECT_EQ(dos_->currentDirectory('C'), "\\");
  dos_->takeStateFromChild("ZARVEK_CUR_DRIVE=Q\n");  // no such drive: stays
  EXPECT_EQ(dos_->currentDrive(), 'D');
}

// Saves and restores the variables and the working directory a test changes.
class EnvironmentGuard {
 public:
  EnvironmentGuard() {
    char buf[4096];
    cwd_ = getcwd(buf, sizeof buf) ? buf : "/";
  }
  ~EnvironmentGuard() {
    // Later tests run in the same process, so going on from a wrong directory would affect them. A
    // destructor cannot report a failure to its caller, so the process is ended instead. The
    // variables are restored after this body, when the members are destroyed.
    if (chdir(cwd_.c_str()) != 0) std::abort();
  }

 private:
  // Each entry names its variable without giving a value, and the test sets or clears them
  // afterwards. The guard must therefore exist before the first setenv or unsetenv.
  ScopedEnv vars_[8]{ScopedEnv{"ZARVEK_ROOT"},    ScopedEnv{"ZARVEK_CUR_DRIVE"},
                     ScopedEnv{"ZARVEK_CWD_C"},   ScopedEnv{"ZARVEK_CWD_D"},
                     ScopedEnv{"ZARVEK_SESSION"}, ScopedEnv{"ZARVEK_DRIVE_E"},
                     ScopedEnv{"XDG_DATA_HOME"},  ScopedEnv{"HOME"}};
  std::string cwd_;
};

TEST_F(DosTest, OptionsAndStateFromTheEnvironment) {
  EnvironmentGuard guard;
  fs::create_directories(root_ / "D" / "Work" / "Deep");
  fs::create_directories(root_ / "elsewhere");
  // Inherited values would take precedence over the working directory, so they are cleared before
  // the start from a shell is tried.
  unsetenv("ZARVEK_CUR_DRIVE");
  unsetenv("ZARVEK_CWD_C");
  unsetenv("ZARVEK_CWD_D");
  setenv("ZARVEK_ROOT", root_.c_str(), 1);
  setenv("ZARVEK_SESSION", "pts/4", 1);
  setenv("ZARVEK_DRIVE_E", (root_ / "elsewhere").c_str(), 1);

  // Started from a Linux shell: the drive whose folder holds the working directory.
  ASSERT_EQ(chdir((root_ / "D" / "Work" / "Deep").c_str()), 0);
  {
    // Each block builds a new machine because the environment and the working directory are taken
    // in while it is being set up. The shared hook lets the last line of the test check that none
    // of these starts raised a critical error.
    Dos d(Dos::optionsFromEnvironment(), hook_);
    EXPECT_EQ(d.options().session, "pts-4");
    EXPECT_EQ(d.currentDrive(), 'D');
    EXPECT_EQ(d.currentDirectory('D'), "\\WORK\\DEEP");
    // E has no folder of that letter under the root. The variable maps it to another folder, and
    // the mapping must work both ways, from drive to folder and from host path to E:\.
    EXPECT_EQ(*d.driveFolder('E'), (root_ / "elsewhere").string());
    EXPECT_EQ(d.dosPathOfHost((root_ / "elsewhere").string()), "E:\\");
  }
  ASSERT_EQ(chdir("/"), 0);
  {
    // The host root lies in no drive's folder, so the start falls back to C:\.
    Dos d(Dos::optionsFromEnvironment(), hook_);
    EXPECT_EQ(d.currentDrive(), 'C');
    EXPECT_EQ(d.currentDirectory('C'), "\\");
  }
  // Handed down by a parent program.
  setenv("ZARVEK_CUR_DRIVE", "D", 1);
  setenv("ZARVEK_CWD_D", "\\WORK", 1);
  setenv("ZARVEK_CWD_C", "\\GONE", 1);
  {
    Dos d(Dos::optionsFromEnvironment(), hook_);
    EXPECT_EQ(d.currentDrive(), 'D');
    EXPECT_EQ(d.currentDirectory('D'), "\\WORK");
    EXPECT_EQ(d.currentDirectory('C'), "\\");  // a directory that is gone falls back to the root
  }
  unsetenv("ZARVEK_ROOT");
  setenv("XDG_DATA_HOME", "/nonexistent-data", 1);
  // Only the options are read here and no machine is built, so these folders need not exist. The
  // data folder variable is used when set, and without it the path is formed from HOME.
  EXPECT_EQ(Dos::optionsFromEnvironment().root, "/nonexistent-data/zarvek");
  unsetenv("XDG_DATA_HOME");
  setenv("HOME", "/home/op", 1);
  EXPECT_EQ(Dos::optionsFromEnvironment().root, "/home/op/.local/share/zarvek");
  EXPECT_TRUE(errors_.empty());
}

TEST_F(DosTest, DosPathOfAHostPath) {
  fs::create_directories(c() / "MenuDir" / "Long Folder");
  EXPECT_EQ(dos_->dosPathOfHost((c() / "MenuDir" / "Long Folder").string()), "C:\\MENUDIR\\LONGFO~1");
  EXPECT_EQ(dos_->dosPathOfHost(c().string() + "/"), "C:\\");
  EXPECT_FALSE(dos_->dosPathOfHost("/usr/bin"));
  // The folder CC begins with the same text as drive folder C. A comparison of bare prefixes would
  // accept it, so whole path components have to match.
  EXPECT_FALSE(dos_->dosPathOfHost(root_.string() + "/CC"));
}

TEST(DosDateWords, ClampToTheDosRange) {
  // Years before 1980 have no DOS form and give 1 January 1980, the word 33. The year field has
  // seven bits, so 2107, stored as 127, is the last one, and 2300 is held at it. The time word
  // stores 58 seconds as 29.
  platform::DateTime t;
  t.year = 1975;
  EXPECT_EQ(platform::dosDateOf(t), (1 << 5) | 1);
  t = {2107, 12, 31, 23, 59, 58};
  EXPECT_EQ(platform::dosDateOf(t), (127 << 9) | (12 << 5) | 31);
  EXPECT_EQ(platform::dosTimeOf(t), (23 << 11) | (59 << 5) | 29);
  t.year = 2300;
  EXPECT_EQ(platform::dosDateOf(t), (127 << 9) | (12 << 5) | 31);
}

}  // namespace

// Aliases of
// odd host names, the system bit of the search mask, and replaceFile's
// new-file permissions and refusals.

namespace fs = std::filesystem;
using platform::CriticalError;
using platform::CriticalErrorHook;
using platform::Dos;
using platform::FindData;
using platform::FindState;
using platformtest::readHost;
using platformtest::writeHost;
namespace attr = platform::attr;

namespace {

// A smaller machine with drive C alone. Errors are just counted, and find returns a set because
// these tests ask which names appear, not in what order.
class DosEdges : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(root_ / "C");
    hook_.install([this](const CriticalError&) { ++errors_; });
    dos_ = std::make_unique<Dos>(Dos::Options{root_.string(), {}, "test"}, hook_);
  }
  fs::path c() const { return root_ / "C"; }
  std::set<std::string> find(std::string_view pattern, uint8_t mask) {
    const std::vector<std::string> names = platformtest::searchNames(*dos_, pattern, mask);
    return {names.begin(), names.end()};
  }

  platformtest::TempRoot root_{"zarvek-dos-edges"};
  CriticalErrorHook hook_;
  int errors_ = 0;
  std::unique_ptr<Dos> dos_;
};

// The extension of an alias comes from the host name's last dot, as VFAT
// forms it; a name that ends in a dot has no extension and is no 8.3 name.
TEST_F(DosEdges, AliasesTakeTheLastDotAndATrailingDotIsNoDosName) {
  // Inner dots are dropped from the base and it is cut to six letters: backup.2024.tar.gz gives
  // BACKUP and the extension GZ. notes. is short enough as it stands, yet still gets a numbered
  // alias. Each file contains its own host name, so reading through the alias proves which file it
  // reaches.
  struct {
    const char* host;
    const char* alias;
  } cases[] = {
      {"backup.2024.tar.gz", "BACKUP~1.GZ"},
      {"my.file.txt", "MYFILE~1.TXT"},
      {"notes.", "NOTES~1"},
  };
  for (const auto& k : cases) writeHost(c() / k.host, k.host);
  std::set<std::string> got = find("C:\\*.*", 0);
  for (const auto& k : cases) {
    EXPECT_TRUE(got.count(k.alias)) << k.host << " should show as " << k.alias;
    EXPECT_EQ(dos_->readFile(std::string("C:\\") + k.alias), k.host) << k.alias;
  }
  EXPECT_EQ(got.size(), 3u);
}

// A FIFO, socket or device is a system entry: a search without the system
// bit never offers it to a program that would open it.
TEST_F(DosEdges, SystemEntriesNeedTheSystemBit) {
  writeHost(c() / "PLAIN.TXT", "");
  ASSERT_EQ(mkfifo((c() / "PIPE").c_str(), 0666), 0);
  EXPECT_EQ(find("C:\\*.*", 0), (std::set<std::string>{"PLAIN.TXT"}));
  // Mask 0x12 asks for hidden entries and directories but not for system entries, so the FIFO
  // stays out. 0x04 alone is enough to bring it in beside the plain file.
  EXPECT_EQ(find("C:\\*.*", 0x12), (std::set<std::string>{"PLAIN.TXT"}));
  EXPECT_EQ(find("C:\\*.*", 0x04), (std::set<std::string>{"PLAIN.TXT", "PIPE"}));
  FindState st;
  FindData d;
  ASSERT_TRUE(dos_->findFirst("C:\\PIPE", 0x16, st, d));
  EXPECT_NE(d.attributes & attr::system, 0);
}

TEST_F(DosEdges, ReplaceFileMakesNewProgramsExecutableAndNothingElse) {
  struct {
    const char* dos;
    const char* host;
    bool exec;
  } cases[] = {
      {"C:\\TOOL.EXE", "TOOL.EXE", true},
      {"C:\\tool.com", "TOOL.COM", true},
      {"C:\\MENU.BAT", "MENU.BAT", false},
      {"C:\\MENU.GLO", "MENU.GLO", false},
  };
  for (const auto& k : cases) {
    ASSERT_TRUE(dos_->replaceFile(k.dos, "bytes")) << k.dos;
    EXPECT_EQ(readHost(c() / k.host), "bytes") << k.dos;
    bool exec = (fs::status(c() / k.host).permissions() & fs::perms::owner_exec) != fs::perms::none;
    EXPECT_EQ(exec, k.exec) << k.dos;
  }
}

TEST_F(DosEdges, ExclusiveCreateMakesProgramsExecutableToo) {
  ASSERT_TRUE(dos_->createExclusive("C:\\NEW.EXE").isOpen());
  ASSERT_TRUE(dos_->createExclusive("C:\\MESS01.000").isOpen());
  EXPECT_NE(fs::status(c() / "NEW.EXE").permissions() & fs::perms::owner_exec, fs::perms::none);
  EXPECT_EQ(fs::status(c() / "MESS01.000").permissions() & fs::perms::owner_exec, fs::perms::none);
}

// Only a regular file is replaced: a FIFO (or device) where the file should
// be stays what it is, and nothing is left beside it.
TEST_F(DosEdges, ReplaceFileLeavesAnythingButARegularFileAlone) {
  ASSERT_EQ(mkfifo((c() / "GROUPS.DAT").c_str(), 0666), 0);
  EXPECT_FALSE(dos_->replaceFile("C:\\GROUPS.DAT", "data"));
  struct stat st;
  // lstat looks at the entry itself, so the check would also notice if a link had been put in
  // place of the FIFO.
  ASSERT_EQ(lstat((c() / "GROUPS.DAT").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(c()), fs::directory_iterator()), 1);
}

// A drive whose folder lies inside another drive's: a host path there is
// named on the drive of the deepest folder that holds it.
TEST_F(DosEdges, AHostPathIsNamedOnTheDeepestDriveHoldingIt) {
  fs::create_directories(c() / "deep" / "SUB");
  // Drive D is mapped into a folder of C, so the host path of SUB could be named C:\DEEP\SUB or
  // D:\SUB. The longer folder wins, and C's own folder is still named C:\.
  Dos nested(Dos::Options{root_.string(), {{'D', (c() / "deep").string()}}, "test"}, hook_);
  EXPECT_EQ(nested.dosPathOfHost((c() / "deep" / "SUB").string()), "D:\\SUB");
  EXPECT_EQ(nested.dosPathOfHost((c() / "deep").string()), "D:\\");
  EXPECT_EQ(nested.dosPathOfHost(c().string()), "C:\\");
}

// Only A: to Z: name drives: any other prefix is no path at all and never
// asks the operator about a drive that cannot exist.
TEST_F(DosEdges, APrefixThatIsNoDriveLetterFailsWithoutACriticalError) {
  // A folder named 1 with a real file is put where a drive folder would be, so the path would work
  // if the first character were taken as a drive without checking that it is a letter.
  fs::create_directory(root_ / "1");
  writeHost(root_ / "1" / "X.TXT", "x");
  for (const char* path : {"1:\\X.TXT", "?:\\X.TXT", "::X.TXT"}) {
    EXPECT_FALSE(dos_->exists(path)) << path;
    EXPECT_FALSE(dos_->readFile(path)) << path;
    EXPECT_FALSE(dos_->replaceFile(path, "y")) << path;
  }
  EXPECT_EQ(errors_, 0);
  EXPECT_EQ(readHost(root_ / "1" / "X.TXT"), "x");
}

TEST(DosSessionNames, AreCutToSixtyFourCharacters) {
  EXPECT_EQ(Dos::sanitizeSessionName(std::string(300, 'a')), std::string(64, 'a'));
  // The /dev/ prefix has to go before the cut. Cutting first would leave 59 letters here instead
  // of 64.
  EXPECT_EQ(Dos::sanitizeSessionName("/dev/" + std::string(100, 'p')), std::string(64, 'p'));
}

}  // namespace
