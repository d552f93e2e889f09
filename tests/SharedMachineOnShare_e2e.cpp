// A shared machine kept by several hosts: its files lie on a share mounted
// nosuid (a tmpfs in a mount namespace of the test), and each host runs the
// machine's programs from copies on its own disk that the machine links to. A
// second host is this process in mount and host-name namespaces of its own,
// with a disk of its own at the programs' folder and its own account files.
// Driven as operators made for the test use it: the real host command,
// COMMAND.COM and ZARVEK.EXE in tmux.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "shell/MenuFile.h"
#include "shell/UsageFile.h"
#include "tests/support/Machine.h"
#include "tests/support/MenuPane.h"
#include "tests/support/Operators.h"
#include "tests/support/TmuxTest.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kOperator = 4546;  // an account of nobody's, made for the test

std::string bytesOf(const fs::path& p) { return harness::fileBytes(p).value_or("(missing)"); }

// This process as one host after another: each `enter` gives it mount and
// host-name namespaces of its own, copies of the current ones (so a share
// mounted before is the same share there); the namespaces it came from are
// entered again at the end.
class Hosts {
 public:
  Hosts() {
    homeMounts_ = open("/proc/self/ns/mnt", O_RDONLY | O_CLOEXEC);
    homeName_ = open("/proc/self/ns/uts", O_RDONLY | O_CLOEXEC);
    cwd_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  ~Hosts() {
    if (entered_) {
      (void)setns(homeMounts_, CLONE_NEWNS);
      (void)setns(homeName_, CLONE_NEWUTS);
    }
    if (cwd_ >= 0) (void)!fchdir(cwd_);
    for (int fd : {homeMounts_, homeName_, cwd_})
      if (fd >= 0) close(fd);
  }
  Hosts(const Hosts&) = delete;
  Hosts& operator=(const Hosts&) = delete;

  // Why this process could not become the host `name`; "" when it did.
  std::string enter(const std::string& name) {
    if (homeMounts_ < 0 || homeName_ < 0) return "cannot keep this process's namespaces";
    if (unshare(CLONE_NEWNS | CLONE_NEWUTS) != 0) return failed("unshare");
    entered_ = true;
    // Nothing mounted here reaches the namespace it came from.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return failed("make / private");
    if (sethostname(name.data(), name.size()) != 0) return failed("sethostname");
    return "";
  }

  static std::string mountTmpfs(const std::string& at, const std::string& options, unsigned long flags = 0) {
    fs::create_directories(at);
    if (mount("tmpfs", at.c_str(), "tmpfs", flags, options.c_str()) != 0) return failed("mount a tmpfs on " + at);
    return "";
  }

  // This host's account files: /etc as it is, the lines of `account` in the
  // password and group files (and their shadows) replaced by `lines` (none
  // to go without it), in an overlay kept in `work`.
  static std::string ownAccounts(const std::string& work, const std::string& account,
                                 const std::vector<std::pair<std::string, std::string>>& lines) {
    if (std::string p = mountTmpfs(work, "mode=0700,size=16m"); !p.empty()) return p;
    fs::create_directories(work + "/upper");
    fs::create_directories(work + "/work");
    const std::string options = "lowerdir=/etc,upperdir=" + work + "/upper,workdir=" + work + "/work";
    if (mount("overlay", "/etc", "overlay", 0, options.c_str()) != 0) return failed("mount an overlay on /etc");
    for (const char* file : {"passwd", "group", "shadow", "gshadow"}) {
      const std::string path = std::string("/etc/") + file;
      std::ifstream in(path);
      if (!in) continue;
      std::string kept, line;
      while (std::getline(in, line))
        if (line.rfind(account + ":", 0) != 0) kept += line + "\n";
      for (const auto& [which, text] : lines)
        if (which == file) kept += text + "\n";
      in.close();
      std::ofstream(path, std::ios::trunc) << kept;
    }
    return "";
  }

 private:
  static std::string failed(const std::string& what) { return what + ": " + std::strerror(errno); }
  int homeMounts_ = -1, homeName_ = -1, cwd_ = -1;
  bool entered_ = false;
};

class SharedMachineOnShare : public ::testing::Test {
 protected:
  harness::TempFolder temp{"zarvek-hosts"};
  Hosts hosts;
  harness::Tmux paneA{"hosts-a", std::chrono::seconds(10), std::chrono::milliseconds(50)};
  harness::Tmux paneB{"hosts-b", std::chrono::seconds(10), std::chrono::milliseconds(50)};
  std::string share, root, data, programs, work;
  uid_t machineUid = 0;
  gid_t machineGid = 0;

  void SetUp() override {
    REQUIRE_TMUX();
    if (geteuid() != 0) GTEST_SKIP() << "needs root for mount namespaces, a shared machine and an operator's account";
    ASSERT_EQ(chmod(temp.path().c_str(), 0755), 0);
    harness::Ran reach = asOperator({"test", "-r", std::string(ZARVEK_DIST_DIR) + "/COMMAND.COM"});
    if (reach.status != 0) GTEST_SKIP() << "the build lies where another account cannot read it";
    if (std::string p = hosts.enter("hosta"); !p.empty()) GTEST_SKIP() << p;
    share = temp.path() + "/share";
    // The share: set-id is not honoured there.
    ASSERT_EQ(Hosts::mountTmpfs(share, "mode=0755,size=256m", MS_NOSUID), "");
    root = share + "/office";
    data = root + "/C/MENUDIR";
    programs = temp.path() + "/lib/zarvek";
    work = temp.path() + "/work";
    fs::create_directories(work);
    ASSERT_EQ(chown(work.c_str(), kOperator, kOperator), 0);
    const passwd* pw = getpwnam("zarvek");
    if (pw) {
      machineUid = pw->pw_uid;
      machineGid = pw->pw_gid;
    }
  }

  harness::Ran asOperator(const std::vector<std::string>& command) {
    std::vector<std::string> argv = {"setpriv", "--reuid=" + std::to_string(kOperator),
                                     "--regid=" + std::to_string(kOperator), "--clear-groups"};
    argv.insert(argv.end(), command.begin(), command.end());
    return harness::run(argv, {}, harness::Stderr::Merged);
  }

  // Root's command on a host, the key password on its standard input.
  harness::Ran zarvekAsRoot(const std::string& options) {
    return harness::run({"sh", "-c", "echo keyword | " + harness::shellWord(harness::hostCommand) + " " + options},
                        {}, harness::Stderr::Merged);
  }
  std::string onShare() { return "--make --shared --root " + harness::shellWord(root) + " --programs " +
                                 harness::shellWord(programs); }

  void machineAccount() {
    const passwd* pw = getpwnam("zarvek");
    ASSERT_NE(pw, nullptr);
    machineUid = pw->pw_uid;
    machineGid = pw->pw_gid;
  }

  void operatorsAndMenu() {
    harness::writeOperators(data, {{0, "KEYWORD", "Key"}, {1, "OPONE", "Operator one"}});
    ASSERT_EQ(chown((data + "/MENU.DAT").c_str(), machineUid, machineGid), 0);
    ASSERT_EQ(chmod((data + "/MENU.DAT").c_str(), 0600), 0);
    shell::MenuPage page;
    page.heading = "Office";
    page.items[0] = shell::MenuItem{'A', "Who am I", "XX" + std::string(62, ' '), {"C:\\BIN\\WHO", "PAUSE"}};
    const std::string menu = data + "/MAIN.MNU";
    std::ofstream(menu, std::ios::binary) << shell::encodeMenuPage(page);
    ASSERT_EQ(chown(menu.c_str(), machineUid, machineGid), 0);
    ASSERT_EQ(chmod(menu.c_str(), 0600), 0);
    // An item's program: where it runs, as whom, and whether it reaches the
    // operator table.
    fs::create_directories(root + "/C/BIN");
    const std::string who = root + "/C/BIN/WHO.COM";
    std::ofstream(who) << "#!/bin/sh\n"
                       << "out=" << work << "/who-$(hostname).txt\n"
                       << "hostname > $out\n"
                       << "grep -E '^(Uid|Gid):' /proc/self/status >> $out\n"
                       << "cat " << data << "/MENU.DAT >> $out 2>&1\n"
                       << "echo ITEM RAN >> $out\n";
    ASSERT_EQ(chmod(who.c_str(), 0755), 0);
  }

  void boot(harness::Tmux& pane) {
    const std::string line = "setpriv --reuid=" + std::to_string(kOperator) + " --regid=" + std::to_string(kOperator) +
                             " --clear-groups env TERM=xterm-256color ZARVEK_DRIVE_D=" + work + " " +
                             harness::shellWord(harness::hostCommand) + " --root " + harness::shellWord(root) +
                             "; echo \"ENDED WITH $?\"; sleep 60";
    ASSERT_EQ(pane.start(line).status, 0);
  }

  void logIn(harness::Tmux& pane, const std::string& password) { harness::logInAt(pane, password); }

  void runItem(harness::Tmux& pane, const std::string& letter) {
    pane.keys(letter);
    ASSERT_TRUE(pane.waitForText("Press any key")) << pane.screen();
    pane.keys("Enter");
    ASSERT_TRUE(pane.waitForText("Office")) << pane.screen();
  }

  // What the item's program saw on `host`: its host, the operator's ids
  // alone, and no byte of the operator table.
  void itemRanAsTheOperatorOn(const std::string& host, const std::string& table) {
    const std::string seen = bytesOf(work + "/who-" + host + ".txt");
    EXPECT_NE(seen.find("ITEM RAN"), std::string::npos) << seen;
    EXPECT_EQ(seen.rfind(host + "\n", 0), 0u) << seen;
    const std::string ids = std::to_string(kOperator);
    EXPECT_NE(seen.find("Uid:\t" + ids + "\t" + ids + "\t" + ids + "\t" + ids), std::string::npos) << seen;
    EXPECT_NE(seen.find("Gid:\t" + ids + "\t" + ids + "\t" + ids + "\t" + ids), std::string::npos) << seen;
    EXPECT_NE(seen.find("Permission denied"), std::string::npos) << seen;
    EXPECT_EQ(seen.find(table.substr(1, 4)), std::string::npos) << seen;
  }

  // The second host: a disk of its own where the first keeps the programs,
  // account files of its own (given the machine account's lines, or none).
  void enterSecondHost(const std::vector<std::pair<std::string, std::string>>& accountLines) {
    ASSERT_EQ(hosts.enter("hostb"), "");
    ASSERT_EQ(Hosts::mountTmpfs(programs, "mode=0755,size=256m"), "");
    ASSERT_EQ(Hosts::ownAccounts(temp.path() + "/etc-b", "zarvek", accountLines), "");
  }

  struct Mode {
    uid_t uid;
    gid_t gid;
    mode_t mode;
  };
  static Mode modeOf(const std::string& path) {
    struct stat st{};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return {st.st_uid, st.st_gid, st.st_mode & 07777};
  }
};

TEST_F(SharedMachineOnShare, EachHostRunsItsOwnProgramsOnTheOneSharedDataDirectory) {
  // The first host makes the machine on the share, its programs on its own disk.
  harness::Ran made = zarvekAsRoot(onShare());
  ASSERT_EQ(made.status, 0) << made.out;
  machineAccount();
  for (const char* name : {"ZARVEK.EXE", "INSTALL.EXE", "USAGE.EXE"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(fs::read_symlink(data + "/" + name), programs + "/" + name);
  }
  EXPECT_EQ(fs::read_symlink(root + "/C/COMMAND.COM"), programs + "/COMMAND.COM");
  const Mode menu = modeOf(programs + "/ZARVEK.EXE");
  EXPECT_EQ(menu.uid, machineUid);
  EXPECT_EQ(menu.gid, machineGid);
  EXPECT_EQ(menu.mode, 06755u);
  for (const char* name : {"COMMAND.COM", "INSTALL.EXE", "USAGE.EXE"}) {
    const Mode m = modeOf(programs + "/" + name);
    EXPECT_EQ(m.uid, 0u) << name;
    EXPECT_EQ(m.mode, 0755u) << name;
  }
  EXPECT_EQ(modeOf(data + "/MENU.DAT").mode, 0600u);
  EXPECT_EQ(modeOf(data + "/MENU.DAT").uid, machineUid);

  operatorsAndMenu();
  if (HasFatalFailure()) return;
  const std::string table = bytesOf(data + "/MENU.DAT");
  boot(paneA);
  logIn(paneA, "OPONE");
  if (HasFatalFailure()) return;
  runItem(paneA, "A");
  if (HasFatalFailure()) return;
  itemRanAsTheOperatorOn("hosta", table);
  paneA.stop();

  // A further host: no account zarvek yet, nothing where the programs go.
  enterSecondHost({});
  if (HasFatalFailure()) return;
  ASSERT_EQ(getpwnam("zarvek"), nullptr);
  harness::Ran early = asOperator({harness::hostCommand, "--make", "--root", root});
  EXPECT_EQ(early.status, 4) << early.out;
  EXPECT_NE(early.out.find("which this host lacks"), std::string::npos) << early.out;

  // The same command there: the account with the machine's ids, this host's copies.
  harness::Ran joined = zarvekAsRoot(onShare());
  ASSERT_EQ(joined.status, 0) << joined.out;
  EXPECT_EQ(joined.out.find("Key password"), std::string::npos) << joined.out;  // the machine is there
  const passwd* here = getpwnam("zarvek");
  ASSERT_NE(here, nullptr);
  EXPECT_EQ(here->pw_uid, machineUid);
  EXPECT_EQ(here->pw_gid, machineGid);
  EXPECT_EQ(modeOf(programs + "/ZARVEK.EXE").mode, 06755u);
  EXPECT_EQ(bytesOf(data + "/MENU.DAT"), table);

  boot(paneB);
  logIn(paneB, "OPONE");
  if (HasFatalFailure()) return;
  runItem(paneB, "A");
  if (HasFatalFailure()) return;
  itemRanAsTheOperatorOn("hostb", table);
  paneB.keys("Escape");  // log off

  // A month's usage on the share, the machine account's alone: the key
  // operator's F7 on the second host shows it, so USAGE.EXE (this host's copy)
  // held the machine's rights.
  const int64_t started = static_cast<int64_t>(std::time(nullptr)) - 3600;
  const std::string usage = data + "/" + shell::usageFileNameForStart(started);
  std::ofstream(usage, std::ios::binary) << shell::encodeUsageRecord("01-", "Who am I", started, 600);
  ASSERT_EQ(chown(usage.c_str(), machineUid, machineGid), 0);
  ASSERT_EQ(chmod(usage.c_str(), 0600), 0);
  ASSERT_TRUE(paneB.waitForText("Please enter your password")) << paneB.screen();
  paneB.literal("KEYWORD");
  paneB.keys("Enter");
  ASSERT_TRUE(paneB.waitForText("Office")) << paneB.screen();
  paneB.keys("F7");
  ASSERT_TRUE(paneB.waitForText(1, "USAGE TRACKING")) << paneB.screen();
  std::vector<std::string> rows = paneB.rows();
  EXPECT_NE(rows[5].find(" 1 "), std::string::npos) << paneB.screen();
}

TEST_F(SharedMachineOnShare, AHostWhoseAccountHasOtherIdsIsRefusedWithOneLine) {
  harness::Ran made = zarvekAsRoot(onShare());
  ASSERT_EQ(made.status, 0) << made.out;
  machineAccount();
  enterSecondHost({{"passwd", "zarvek:x:4590:4590::/nonexistent:/usr/sbin/nologin"},
                   {"group", "zarvek:x:4590:"},
                   {"shadow", "zarvek:!:19000::::::"},
                   {"gshadow", "zarvek:!::"}});
  if (HasFatalFailure()) return;
  const std::string carried = "uid " + std::to_string(machineUid) + " and gid " + std::to_string(machineGid);
  harness::Ran booted = asOperator({harness::hostCommand, "--make", "--root", root});
  EXPECT_EQ(booted.status, 4) << booted.out;
  EXPECT_NE(booted.out.find(carried + ", but this host's account zarvek has uid 4590 and gid 4590"), std::string::npos)
      << booted.out;
  EXPECT_EQ(std::count(booted.out.begin(), booted.out.end(), '\n'), 1) << booted.out;
  // Root's command to join does not take it either, and puts nothing on this host.
  harness::Ran joined = zarvekAsRoot(onShare());
  EXPECT_EQ(joined.status, 4) << joined.out;
  EXPECT_NE(joined.out.find(carried), std::string::npos) << joined.out;
  EXPECT_TRUE(fs::is_empty(programs));
}

// The programs on the share itself: set-id does not hold there, so the
// machine is refused in one line rather than run without its rights, and
// root's command with --programs moves them to the host.
TEST_F(SharedMachineOnShare, ProgramsOnTheNosuidShareAreRefusedUntilTheHostKeepsThem) {
  harness::Ran made = zarvekAsRoot("--make --shared --root " + harness::shellWord(root));
  EXPECT_EQ(made.status, 4) << made.out;
  const std::string refusal = data + "/ZARVEK.EXE lies on a file system mounted nosuid";
  EXPECT_NE(made.out.find(refusal), std::string::npos) << made.out;
  machineAccount();
  harness::Ran booted = asOperator({harness::hostCommand, "--make", "--root", root});
  EXPECT_EQ(booted.status, 4) << booted.out;
  EXPECT_NE(booted.out.find(refusal), std::string::npos) << booted.out;
  EXPECT_EQ(std::count(booted.out.begin(), booted.out.end(), '\n'), 1) << booted.out;
  // Started by hand it holds no rights, and says so.
  harness::Ran byHand = harness::run({"sh", "-c", "echo keyword | ZARVEK_ROOT=" + harness::shellWord(root) +
                                                      " setpriv --reuid=" + std::to_string(kOperator) + " --regid=" +
                                                      std::to_string(kOperator) + " --clear-groups " +
                                                      harness::shellWord(data + "/ZARVEK.EXE") +
                                                      " --admin operator list"},
                                     {}, harness::Stderr::Merged);
  EXPECT_EQ(byHand.status, 4) << byHand.out;
  EXPECT_NE(byHand.out.find("runs without the machine's rights"), std::string::npos) << byHand.out;

  const std::string table = bytesOf(data + "/MENU.DAT");
  harness::Ran moved = zarvekAsRoot(onShare());
  ASSERT_EQ(moved.status, 0) << moved.out;
  EXPECT_EQ(fs::read_symlink(data + "/ZARVEK.EXE"), programs + "/ZARVEK.EXE");
  EXPECT_EQ(fs::read_symlink(data + "/USAGE.EXE"), programs + "/USAGE.EXE");
  EXPECT_EQ(bytesOf(data + "/MENU.DAT"), table);
  harness::Ran now = asOperator({harness::hostCommand, "--make", "--root", root});
  EXPECT_EQ(now.status, 0) << now.out;
}

// Root's start on a host brings that host's copies up to date from a newer
// package, owners and set-id bits kept, and writes nothing on the share
// (where root may be squashed to an account of nobody's).
TEST_F(SharedMachineOnShare, RootsStartUpdatesThisHostsCopiesAndNeedsNoWriteOnTheShare) {
  harness::Ran made = zarvekAsRoot(onShare());
  ASSERT_EQ(made.status, 0) << made.out;
  machineAccount();
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
  for (const char* name : {"ZARVEK.EXE", "COMMAND.COM"}) fs::last_write_time(programs + "/" + name, old);
  ASSERT_EQ(mount(nullptr, share.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID, nullptr), 0)
      << std::strerror(errno);
  harness::Ran updated = harness::run({harness::hostCommand, "--make", "--root", root}, {}, harness::Stderr::Merged);
  EXPECT_EQ(updated.status, 0) << updated.out;
  for (const char* name : {"ZARVEK.EXE", "COMMAND.COM"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(updated.out.find("brought " + programs + "/" + name + " up to date"), std::string::npos) << updated.out;
    EXPECT_EQ(fs::last_write_time(programs + "/" + name), fs::last_write_time(harness::dist + "/" + name));
    EXPECT_EQ(fs::read_symlink((std::string(name) == "COMMAND.COM" ? root + "/C/" : data + "/") + name),
              programs + "/" + name);
  }
  const Mode menu = modeOf(programs + "/ZARVEK.EXE");
  EXPECT_EQ(menu.uid, machineUid);
  EXPECT_EQ(menu.mode, 06755u);
  EXPECT_EQ(modeOf(programs + "/COMMAND.COM").uid, 0u);
  harness::Ran booted = asOperator({harness::hostCommand, "--make", "--root", root});
  EXPECT_EQ(booted.status, 0) << booted.out;
}

TEST_F(SharedMachineOnShare, AMachineOnAShareChangedByHandIsRefusedWithTheFileNamed) {
  harness::Ran made = zarvekAsRoot(onShare());
  ASSERT_EQ(made.status, 0) << made.out;
  machineAccount();
  const std::string theirs = temp.path() + "/theirs", elsewhere = temp.path() + "/elsewhere",
                    onTheShare = share + "/programs", alias = temp.path() + "/alias";
  // Places a link of the machine's, as the account's.
  auto relink = [&](const std::string& place, const std::string& target) {
    fs::remove(place);
    fs::create_symlink(target, place);
    EXPECT_EQ(lchown(place.c_str(), machineUid, machineGid), 0);
  };
  // A copy of this host's program `name` in `folder` of `owner`, as `copyOwner`.
  auto copyTo = [&](const std::string& folder, uid_t owner, const std::string& name, uid_t copyOwner, gid_t group,
                    mode_t mode) {
    fs::create_directories(folder);
    EXPECT_EQ(chown(folder.c_str(), owner, owner), 0);
    EXPECT_EQ(chmod(folder.c_str(), 0755), 0);
    fs::copy_file(programs + "/" + name, folder + "/" + name, fs::copy_options::overwrite_existing);
    EXPECT_EQ(chown((folder + "/" + name).c_str(), copyOwner, group), 0);
    EXPECT_EQ(chmod((folder + "/" + name).c_str(), mode), 0);
  };
  const std::string zarvekLink = data + "/ZARVEK.EXE", installLink = data + "/INSTALL.EXE",
                    usageLink = data + "/USAGE.EXE", menuBat = root + "/C/MENU.BAT";
  const std::string menuBatBytes = bytesOf(menuBat);
  struct Case {
    const char* what;
    std::function<void()> change;
    std::string named;
  };
  const Case cases[] = {
      {"a link to a copy of another account's",
       [&] {
         copyTo(elsewhere, 0, "INSTALL.EXE", kOperator, kOperator, 0755);
         relink(installLink, elsewhere + "/INSTALL.EXE");
       },
       installLink + " is a link to " + elsewhere + "/INSTALL.EXE, which does not belong to root"},
      {"a link into a folder of another account's",
       [&] {
         copyTo(theirs, kOperator, "ZARVEK.EXE", machineUid, machineGid, 06755);
         relink(zarvekLink, theirs + "/ZARVEK.EXE");
       },
       zarvekLink + " is a link to " + theirs + "/ZARVEK.EXE: " + theirs + " does not belong to root"},
      {"a link to a set-id copy on the share",
       [&] {
         copyTo(onTheShare, 0, "ZARVEK.EXE", machineUid, machineGid, 06755);
         relink(zarvekLink, onTheShare + "/ZARVEK.EXE");
       },
       zarvekLink + " is a link to " + onTheShare + "/ZARVEK.EXE: " + onTheShare + " lies on a file system mounted nosuid"},
      {"a link through a link", [&] { fs::create_directory_symlink(programs, alias); relink(zarvekLink, alias + "/ZARVEK.EXE"); },
       zarvekLink + " is a link to " + alias + "/ZARVEK.EXE: " + alias + " is a link"},
      {"a link that stays on the share", [&] { relink(usageLink, "../../../programs/USAGE.EXE"); },
       usageLink + " is a link to ../../../programs/USAGE.EXE, not to a copy in a folder of this host's"},
      {"a link to another program", [&] { relink(usageLink, programs + "/INSTALL.EXE"); },
       usageLink + " is a link to " + programs + "/INSTALL.EXE, not to a USAGE.EXE"},
      {"a boot file made a link", [&] { relink(menuBat, programs + "/COMMAND.COM"); }, menuBat + " is a link"},
      {"this host's folder open to others", [&] { chmod(programs.c_str(), 0777); },
       ": " + programs + " can be changed by other accounts"},
      {"this host's ZARVEK.EXE without its set-id bits", [&] { chmod((programs + "/ZARVEK.EXE").c_str(), 0755); },
       zarvekLink + " is a link to " + programs + "/ZARVEK.EXE, which is not set-user-id and set-group-id to zarvek"},
      {"one program a copy of the machine's own",
       [&] {
         fs::remove(installLink);
         fs::copy_file(programs + "/INSTALL.EXE", installLink);
         EXPECT_EQ(chown(installLink.c_str(), machineUid, machineGid), 0);
         chmod(installLink.c_str(), 0755);
       },
       installLink + " is a copy of the machine's own, while its other programs are this host's in " + programs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    harness::Ran ran = asOperator({harness::hostCommand, "--make", "--root", root});
    EXPECT_EQ(ran.status, 4) << ran.out;
    EXPECT_NE(ran.out.find(c.named), std::string::npos) << ran.out;
    EXPECT_EQ(std::count(ran.out.begin(), ran.out.end(), '\n'), 1) << ran.out;
    // Nothing repaired on a guess: put back by the test for the next case.
    for (const char* name : {"ZARVEK.EXE", "INSTALL.EXE", "USAGE.EXE"}) relink(data + "/" + name, programs + "/" + name);
    fs::remove(menuBat);
    std::ofstream(menuBat, std::ios::binary) << menuBatBytes;
    EXPECT_EQ(chown(menuBat.c_str(), machineUid, machineGid), 0);
    chmod(menuBat.c_str(), 0644);
    chmod(programs.c_str(), 0755);
    chmod((programs + "/ZARVEK.EXE").c_str(), 06755);
    std::error_code ignored;
    for (const std::string& f : {theirs, elsewhere, onTheShare, alias}) fs::remove_all(f, ignored);
    harness::Ran sound = asOperator({harness::hostCommand, "--make", "--root", root});
    ASSERT_EQ(sound.status, 0) << sound.out;
  }
}

}  // namespace
