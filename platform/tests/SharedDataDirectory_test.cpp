// One data directory for several host accounts of one group: what the system
// creates there is for owner and group only whatever the umask, existing
// files keep their modes, and no write goes through a symbolic link.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/Dos.h"
#include "platform/HostIo.h"
#include "platform/Printer.h"
#include "platform/tests/HostAccounts.h"
#include "platform/tests/ScopedEnv.h"
#include "platform/tests/TempRoot.h"

namespace fs = std::filesystem;
using platform::CriticalError;
using platform::CriticalErrorHook;
using platform::Dos;
using platformtest::asAccount;
using platformtest::readHost;
using platformtest::writeHost;

namespace {

// Uses lstat, so a symbolic link is not followed and reports its own mode. The mask 07777 keeps
// the setuid, setgid and sticky bits next to the permissions, which is how 01770 is told from
// 0770. A missing path gives 0xFFFF, larger than anything the mask lets through, so it equals no
// expected mode.
mode_t modeOf(const fs::path& p) {
  struct stat st;
  return lstat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0xFFFF;
}

// Runs each test once per umask; the parameter is the mask itself.
class SharedDataDirectory : public ::testing::TestWithParam<mode_t> {
 protected:
  void SetUp() override {
    // The umask belongs to the whole process, so the former one is kept for TearDown. It is set
    // before the first folder is made, so C comes out 0755 under 022 and 0777 under 000; the tests
    // check only what lies below it.
    oldMask_ = umask(GetParam());
    fs::create_directory(root_ / "C");
    hook_.install([this](const CriticalError&) { ++errors_; });
    dos_ = std::make_unique<Dos>(Dos::Options{root_.string(), {}, "vm-alice-pts-3"}, hook_);
  }
  void TearDown() override {
    // Dos goes while the test's umask is still in force; only then does the process get its former
    // mask back.
    dos_.reset();
    umask(oldMask_);
  }
  fs::path c() const { return root_ / "C"; }

  mode_t oldMask_ = 0;
  platformtest::TempRoot root_{"zarvek-shared"};
  CriticalErrorHook hook_;
  // Counts critical errors, so that a test can also demand that none was raised along the way.
  int errors_ = 0;
  std::unique_ptr<Dos> dos_;
};

// Creates something by each route and compares modes afterwards. Mask 022 would cut a plain 0660
// down to 0640, and mask 000 would let 0666 through, so one list of modes that holds under both
// shows that the umask has no say.
TEST_P(SharedDataDirectory, EverythingCreatedIsForOwnerAndGroupOnly) {
  Dos& d = *dos_;
  ASSERT_TRUE(d.makeDirectory("C:\\MENUDIR"));
  ASSERT_TRUE(d.makeDirectory("C:\\MENUDIR\\MESSAGES"));
  EXPECT_TRUE(d.create("C:\\MENUDIR\\SALES.MNU").isOpen());
  // MENUDIR has no setgid bit here, so ownerOnly gives 0600; in a setgid folder the same call
  // gives 0660, as the operator table test below shows.
  EXPECT_TRUE(d.create("C:\\MENUDIR\\MENU.DAT", Dos::Permissions::ownerOnly).isOpen());
  EXPECT_TRUE(d.createExclusive("C:\\MENUDIR\\MESSAGES\\MESS01.001").isOpen());
  // The .EXE and .COM names are expected with execute bits, 0770, where other files get 0660.
  EXPECT_TRUE(d.createExclusive("C:\\MENUDIR\\INSTMP00.EXE").isOpen());
  EXPECT_TRUE(d.create("C:\\MENUDIR\\TOOL.COM").isOpen());
  EXPECT_TRUE(d.replaceFile("C:\\MENUDIR\\MENU.GLO", "glo"));
  EXPECT_TRUE(d.replaceFile("C:\\MENUDIR\\GROUP01.GRP", "grp"));
  // The file does not exist yet, so this covers an append that has to create it.
  EXPECT_TRUE(d.appendFile("C:\\MENUDIR\\USEM12.Y26", "record\r\n"));
  // This name and MTMP.BAT are looked for below in the session folder, not in MENUDIR where the
  // DOS path points.
  EXPECT_TRUE(d.replaceFile("C:\\MENUDIR\\MENU.LOG", "log"));
  EXPECT_TRUE(d.replaceFile("C:\\MENUDIR\\MTMP.BAT", "@ECHO OFF\r\n"));
  {
    // With the variable unset, the printer target falls back to PRN.TXT under the root, which is
    // in the list below.
    platformtest::ScopedEnv noPrinter("ZARVEK_PRN", std::nullopt);
    platform::HostPrinter printer(platform::HostPrinter::targetFromEnvironment(root_.string()), hook_);
    EXPECT_TRUE(printer.write("page\r\n"));
  }
  const fs::path m = c() / "MENUDIR", session = m / ".session" / "vm-alice-pts-3";
  struct Want {
    fs::path path;
    mode_t mode;
  };
  // MTMP.BAT is 0660 although it is private to the session: the 0700 folder around it already
  // keeps the group out.
  for (const Want& w : {Want{m, 0770}, Want{m / "MESSAGES", 0770}, Want{m / "SALES.MNU", 0660},
                        Want{m / "MENU.DAT", 0600}, Want{m / "MESSAGES" / "MESS01.001", 0660},
                        Want{m / "INSTMP00.EXE", 0770}, Want{m / "TOOL.COM", 0770},
                        Want{m / "MENU.GLO", 0660}, Want{m / "GROUP01.GRP", 0660},
                        Want{m / "USEM12.Y26", 0660}, Want{m / ".session", 01770}, Want{session, 0700},
                        Want{session / "MENU.LOG", 0600}, Want{session / "MTMP.BAT", 0660},
                        Want{root_ / "PRN.TXT", 0660}})
    EXPECT_EQ(modeOf(w.path), w.mode) << w.path << " under umask 0" << std::oct << GetParam();
  EXPECT_EQ(errors_, 0);
}

TEST_P(SharedDataDirectory, ExistingFilesKeepTheirModesWhenRewritten) {
  // These are written under the test's umask, so their modes are then set explicitly to start
  // alike in both runs.
  for (const char* name : {"KEPT.MNU", "USEM01.Y27", "OPEN.TXT"}) writeHost(c() / name, "old\r\n");
  // The three modes, 0640, 0600 and 0604, all differ from the 0660 of a new file, so a rewrite
  // that reset the mode would show.
  fs::permissions(c() / "KEPT.MNU", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::permissions(c() / "USEM01.Y27", fs::perms::owner_read | fs::perms::owner_write);
  fs::permissions(c() / "OPEN.TXT", fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  EXPECT_TRUE(dos_->replaceFile("C:\\KEPT.MNU", "new"));
  EXPECT_TRUE(dos_->appendFile("C:\\USEM01.Y27", "more\r\n"));
  EXPECT_TRUE(dos_->create("C:\\OPEN.TXT").isOpen());
  EXPECT_EQ(modeOf(c() / "KEPT.MNU"), 0640u);
  EXPECT_EQ(modeOf(c() / "USEM01.Y27"), 0600u);
  // Even the read bit for others stays: an existing mode is neither widened nor tightened.
  EXPECT_EQ(modeOf(c() / "OPEN.TXT"), 0604u);
  EXPECT_EQ(readHost(c() / "KEPT.MNU"), "new");
  EXPECT_EQ(readHost(c() / "USEM01.Y27"), "old\r\nmore\r\n");
}

TEST_P(SharedDataDirectory, FoldersKeepTheGroupOfASetgidDataDirectory) {
  fs::create_directory(c() / "DATA");
  // chmod ignores the umask, so the folder is exactly 02770 in both runs.
  ASSERT_EQ(chmod((c() / "DATA").c_str(), 02770), 0);
  ASSERT_TRUE(dos_->makeDirectory("C:\\DATA\\MESSAGES"));
  // 02000 is the inherited setgid bit on top of 0770. Setting a plain 0770 after creation would
  // drop it, and files made further down would no longer take the group of the data directory.
  EXPECT_EQ(modeOf(c() / "DATA" / "MESSAGES"), 02770u);
  ASSERT_TRUE(dos_->replaceFile("C:\\DATA\\MENU.LOG", "log"));
  // 03770 is setgid 02000 plus sticky 01000 plus 0770: the sticky bit is added without losing the
  // inherited one.
  EXPECT_EQ(modeOf(c() / "DATA" / ".session"), 03770u);
}

// Test names must differ within a suite, and every mask other than 0 is named Umask022 here, so a
// third mask needs a name of its own in this function.
INSTANTIATE_TEST_SUITE_P(Umask, SharedDataDirectory, ::testing::Values(mode_t{022}, mode_t{000}),
                         [](const auto& info) { return info.param == 0 ? "Umask000" : "Umask022"; });

// ------------------------------------------------------------------- links

class WrittenNames : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_ / "C" / "MENUDIR" / "MESSAGES");
    // The victim lies in a second temporary root, outside the data directory, so it can change
    // only if a write follows a link.
    writeHost(victim_, "the victim's own file\n");
    hook_.install([](const CriticalError&) {});
    dos_ = std::make_unique<Dos>(Dos::Options{root_.string(), {}, "vm-alice-pts-3"}, hook_);
  }
  // create_symlink throws if the name is taken, so whatever stands at the path must be removed
  // first.
  void plantLink(const fs::path& at) {
    fs::create_directories(at.parent_path());
    fs::create_symlink(victim_, at);
  }
  platformtest::TempRoot root_{"zarvek-links"};
  platformtest::TempRoot elsewhere_{"zarvek-victim"};
  // Must stay declared after elsewhere_, which its initializer uses.
  fs::path victim_ = elsewhere_ / "victim.txt";
  CriticalErrorHook hook_;
  std::unique_ptr<Dos> dos_;
};

TEST_F(WrittenNames, AreNeverFollowedThroughALink) {
  const fs::path m = root_ / "C" / "MENUDIR";
  const fs::path session = m / ".session" / "vm-alice-pts-3";
  ASSERT_TRUE(dos_->replaceFile("C:\\MENUDIR\\MENU.LOG", "mine"));  // makes the session folder
  // The write above left a real file here; it has to go before a link can take its name.
  fs::remove(session / "MENU.LOG");
  // One way of writing, the host path where its link is planted, and the call, which returns true
  // if the write got through.
  struct Case {
    const char* name;
    fs::path link;
    std::function<bool()> write;
  };
  Dos& d = *dos_;
  const Case cases[] = {
      {"usage append", m / "USEM12.Y26", [&] { return d.appendFile("C:\\MENUDIR\\USEM12.Y26", "rec\r\n"); }},
      {"group replace", m / "GROUP01.GRP", [&] { return d.replaceFile("C:\\MENUDIR\\GROUP01.GRP", "x"); }},
      {"menu replace", m / "SALES.MNU", [&] { return d.replaceFile("C:\\MENUDIR\\SALES.MNU", "x"); }},
      {"MENU.DAT create", m / "MENU.DAT",
       [&] { return d.create("C:\\MENUDIR\\MENU.DAT", Dos::Permissions::ownerOnly).isOpen(); }},
      {"open to write", m / "MENU.GLO",
       [&] { return d.open("C:\\MENUDIR\\MENU.GLO", Dos::Access::readWrite).isOpen(); }},
      {"message copy", m / "MESSAGES" / "MESS01.001",
       [&] { return d.createExclusive("C:\\MENUDIR\\MESSAGES\\MESS01.001").isOpen(); }},
      {"MENU.LOG", session / "MENU.LOG", [&] { return d.replaceFile("C:\\MENUDIR\\MENU.LOG", "log"); }},
      {"MTMP.BAT", session / "MTMP.BAT", [&] { return d.replaceFile("C:\\MENUDIR\\MTMP.BAT", "bat"); }},
      {"MENU.LOG append", session / "MENU.LOG", [&] { return d.appendFile("C:\\MENUDIR\\MENU.LOG", "x"); }},
      {"PRN.TXT", root_ / "PRN.TXT", [&] {
         platformtest::ScopedEnv noPrinter("ZARVEK_PRN", std::nullopt);
         CriticalErrorHook quiet;
         quiet.install([](const CriticalError&) {});
         platform::HostPrinter p(platform::HostPrinter::targetFromEnvironment(root_.string()), quiet);
         return p.write("page");
       }},
  };
  // Each round removes its link at the end, because session MENU.LOG is used by two cases, replace
  // and append.
  for (const Case& k : cases) {
    plantLink(k.link);
    EXPECT_FALSE(k.write()) << k.name;
    EXPECT_EQ(readHost(victim_), "the victim's own file\n") << k.name;
    // A replace that renamed a new file over the name would spare the victim but swap the link for
    // a regular file; this check catches that.
    EXPECT_TRUE(fs::is_symlink(k.link)) << k.name << ": the link itself is left alone";
    fs::remove(k.link);
  }
}

// The counterpart of the PRN.TXT case above: a link at the default name is refused, but a path
// given in ZARVEK_PRN is the user's own choice and may be a link.
TEST_F(WrittenNames, APrinterTheUserNamesIsFollowedAsGiven) {
  fs::path link = root_ / "my-printer";
  fs::create_symlink(victim_, link);
  platformtest::ScopedEnv named("ZARVEK_PRN", link.string());
  platform::HostPrinter p(platform::HostPrinter::targetFromEnvironment(root_.string()), hook_);
  EXPECT_TRUE(p.write("page\n"));
  // The page comes after the old text, so printing appends and does not truncate.
  EXPECT_EQ(readHost(victim_), "the victim's own file\npage\n");
}

TEST_F(WrittenNames, ThingsThatAreNoRegularFilesAreNotOpened) {
  const fs::path m = root_ / "C" / "MENUDIR";
  ASSERT_EQ(mkfifo((m / "USEM12.Y26").c_str(), 0660), 0);
  ASSERT_EQ(mkfifo((m / "SALES.MNU").c_str(), 0660), 0);
  // A FIFO would hang an open for writing until someone reads it.
  EXPECT_FALSE(dos_->appendFile("C:\\MENUDIR\\USEM12.Y26", "rec\r\n"));
  EXPECT_FALSE(dos_->replaceFile("C:\\MENUDIR\\SALES.MNU", "x"));
  EXPECT_FALSE(dos_->create("C:\\MENUDIR\\SALES.MNU").isOpen());
  // The refused replace must not have put a regular file in the place of the FIFO either.
  EXPECT_TRUE(fs::is_fifo(m / "SALES.MNU"));
}

// ---------------------------------------------------------- two accounts

constexpr uid_t kAlice = 4242, kBob = 4343, kCarol = 4444;
// User and group ids are separate number spaces, so kOutsider may equal kBob. What counts is that
// it differs from kOffice, which leaves Bob with only the permissions for others.
constexpr gid_t kOffice = 4242, kOutsider = 4343;

TEST(SharedDataDirectoryAccounts, MessagesAreUnreadableOutsideTheGroupWhateverTheUmask) {
  REQUIRE_ROOT_FOR_ACCOUNTS();
  for (mode_t mask : {mode_t{022}, mode_t{000}}) {
    platformtest::TempRoot root{"zarvek-accounts"};
    bool made = false;
    const fs::path data = platformtest::makeGroupDataDirectory(root.path(), kOffice, made);
    ASSERT_TRUE(made);
    auto dosAs = [&](const char* session) {
      // Static, so that the hook outlives this lambda and is still there while the returned Dos is
      // in use.
      static CriticalErrorHook quiet;
      quiet.install([](const CriticalError&) {});
      return std::make_unique<Dos>(Dos::Options{root.string(), {}, session}, quiet);
    };
    // Alice (in the office group) leaves a message and records a run.
    ASSERT_TRUE(asAccount(kAlice, kOffice, [&] {
      auto d = dosAs("vm-alice-pts-1");
      if (!d->makeDirectory("C:\\MENUDIR\\MESSAGES")) return false;
      platform::File f = d->createExclusive("C:\\MENUDIR\\MESSAGES\\MESS02.001");
      // The chain stops at the first failure and makes the account's result false. The last write
      // also creates Alice's session folder, which Carol is tested against below.
      return f.isOpen() && f.write("secret\r\n") && d->appendFile("C:\\MENUDIR\\USEM12.Y26", "run\r\n") &&
             d->replaceFile("C:\\MENUDIR\\MENU.LOG", "alice");
    }, mask));
    const fs::path message = data / "MESSAGES" / "MESS02.001";
    EXPECT_EQ(modeOf(message), 0660u) << "umask 0" << std::oct << mask;
    struct stat st;
    ASSERT_EQ(stat(message.c_str(), &st), 0);
    EXPECT_EQ(st.st_gid, kOffice) << "the setgid data directory gives its group";
    // Bob is outside the group: nothing of Alice's is his to read or change.
    EXPECT_TRUE(asAccount(kBob, kOutsider, [&] {
      // Opens the host paths directly, not through Dos, so it is the system's own permission check
      // that refuses Bob.
      return ::open(message.c_str(), O_RDONLY) < 0 && ::open((data / "USEM12.Y26").c_str(), O_WRONLY) < 0;
    }));
    // Carol is in the group: she reads the message and appends to the usage file,
    // but Alice's session folder stays closed to her.
    EXPECT_TRUE(asAccount(kCarol, kOffice, [&] {
      auto d = dosAs("vm-carol-pts-2");
      auto text = d->readFile("C:\\MENUDIR\\MESSAGES\\MESS02.001");
      // A failed read leaves the optional empty, which compares unequal to the text, so it needs
      // no check of its own.
      return text == "secret\r\n" && d->appendFile("C:\\MENUDIR\\USEM12.Y26", "run\r\n") &&
             ::open((data / ".session" / "vm-alice-pts-1" / "MENU.LOG").c_str(), O_RDONLY) < 0;
    }, mask));
    // One record from Alice and one from Carol: the second append neither failed nor overwrote the
    // first. The root is new for each mask, so nothing carries over.
    EXPECT_EQ(readHost(data / "USEM12.Y26"), "run\r\nrun\r\n");
  }
}

// The operator table of a shared data directory is read by every account of
// the group (each terminal's log-in checks passwords in it), never by others;
// outside a setgid folder it stays the owner's alone.
TEST(SharedDataDirectoryAccounts, TheOperatorTableOfASharedDataDirectoryIsTheGroupsAlone) {
  REQUIRE_ROOT_FOR_ACCOUNTS();
  platformtest::TempRoot root{"zarvek-table"};
  bool made = false;
  const fs::path data = platformtest::makeGroupDataDirectory(root.path(), kOffice, made);
  ASSERT_TRUE(made);
  // Both halves of the test use this same ownerOnly call under umask 000, so a difference in mode
  // can come only from the folder.
  auto makeTable = [&](const char* path) {
    return asAccount(kAlice, kOffice, [&] {
      CriticalErrorHook quiet;
      quiet.install([](const CriticalError&) {});
      Dos d(Dos::Options{root.string(), {}, "vm-alice-pts-1"}, quiet);
      platform::File f = d.create(path, Dos::Permissions::ownerOnly);
      return f.isOpen() && f.write("table");
    }, 000);
  };
  ASSERT_TRUE(makeTable("C:\\MENUDIR\\MENU.DAT"));
  // The setgid folder turns ownerOnly into 0660, so Carol can read the table while Bob is still
  // shut out.
  EXPECT_EQ(modeOf(data / "MENU.DAT"), 0660u);
  EXPECT_TRUE(asAccount(kCarol, kOffice, [&] { return readHost(data / "MENU.DAT") == "table"; }));
  EXPECT_TRUE(asAccount(kBob, kOutsider, [&] { return ::open((data / "MENU.DAT").c_str(), O_RDONLY) < 0; }));

  // A data directory of one account (no setgid): the owner's alone.
  fs::create_directories(root / "C" / "OWN");
  // Same owner, group and 0770 access as a shared directory would allow; what is absent is the
  // setgid bit, and that alone brings the table back to 0600.
  ASSERT_EQ(chown((root / "C" / "OWN").c_str(), kAlice, kOffice), 0);
  ASSERT_EQ(chmod((root / "C" / "OWN").c_str(), 0770), 0);
  ASSERT_TRUE(makeTable("C:\\OWN\\MENU.DAT"));
  EXPECT_EQ(modeOf(root / "C" / "OWN" / "MENU.DAT"), 0600u);
}

}  // namespace
