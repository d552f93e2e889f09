// An SSH kiosk account: a real sshd on a local port, a throwaway account whose
// login shell is the installed `zarvek`, and an ssh client in tmux. An
// interactive login reaches the menu and runs an item; commands, scp, sftp, a
// session without a terminal and port forwarding are refused; a connection
// dropped at the menu leaves nothing the next login resumes. The same on a
// shared machine made by root, in each way sshd can point the account at it:
// items run with the kiosk account's ids alone and reach none of the
// machine's files, a dropped connection changes none of them, what a client
// sends steers nothing that holds the machine's rights, and refusals and
// log-ins are on the machine's audit trail.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "shell/MenuFile.h"
#include "shell/OperatorFile.h"
#include "tests/support/LocalPorts.h"
#include "tests/support/Machine.h"
#include "tests/support/MenuPane.h"
#include "tests/support/Operators.h"
#include "tests/support/SyslogReceiver.h"
#include "tests/support/TmuxTest.h"

namespace {

namespace fs = std::filesystem;
using harness::Ran;
using harness::shellWord;
using harness::Stderr;
using harness::connectTo;
using harness::freePort;

constexpr const char* kSshd = "/usr/sbin/sshd";

// What a connection to the port says within `wait`.
std::string firstWords(int port, std::chrono::milliseconds wait) {
  int s = connectTo(port);
  if (s < 0) return "<no connection>";
  std::string got;
  pollfd p{s, POLLIN, 0};
  char buffer[256];
  if (poll(&p, 1, static_cast<int>(wait.count())) > 0) {
    ssize_t n = read(s, buffer, sizeof buffer);
    if (n > 0) got.assign(buffer, static_cast<size_t>(n));
  }
  close(s);
  return got;
}

// Whether a local port takes a connection within the time.
bool acceptsWithin(int port, std::chrono::milliseconds time) {
  return harness::waitUntil(
      [&] {
        int s = connectTo(port);
        if (s >= 0) close(s);
        return s >= 0;
      },
      time);
}

void stopProcess(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int status;
  waitpid(pid, &status, 0);
  pid = -1;
}

// The processes of an account, by /proc.
std::vector<pid_t> processesOf(uid_t uid) {
  std::vector<pid_t> out;
  std::error_code error;
  for (const auto& e : fs::directory_iterator("/proc", error)) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    struct stat st {};
    if (stat(e.path().c_str(), &st) == 0 && st.st_uid == uid) out.push_back(std::atoi(name.c_str()));
  }
  return out;
}

std::string slurp(const std::string& path) { return harness::fileBytes(path).value_or(""); }

// The kiosk settings an administrator puts beside the account.
const char* kKioskBlock =
    "  AllowTcpForwarding no\n"
    "  X11Forwarding no\n"
    "  AllowAgentForwarding no\n"
    "  PermitTunnel no\n"
    "  PermitTTY yes\n";

class SshKiosk : public ::testing::Test {
 protected:
  harness::TempFolder temp{"zarvek-ssh"};
  const std::string dir = temp.path();
  const std::string prefix = dir + "/usr", zarvek = prefix + "/bin/zarvek", home = dir + "/home";
  const std::string user = "zvk" + std::to_string(getpid() % 1000000);
  const std::string machine = home + "/.local/share/zarvek";
  uid_t uid = 0;
  gid_t gid = 0;
  bool accountMade = false;
  int port = -1;
  pid_t sshd = -1;
  harness::Tmux pane{"ssh", std::chrono::seconds(10), std::chrono::milliseconds(50)};

  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "a throwaway account and an sshd of the test's own need root";
    for (const char* p : {kSshd, "/usr/bin/ssh", "/usr/bin/ssh-keygen", "/usr/sbin/useradd", "/usr/sbin/userdel"})
      if (access(p, X_OK) != 0) GTEST_SKIP() << p << " is not installed (openssh-server, openssh-client, passwd)";
    REQUIRE_TMUX();
    if (std::string missing = harness::missingProgram(); !missing.empty()) GTEST_SKIP() << missing << " is not built";
    ASSERT_FALSE(dir.empty());
    chmod(dir.c_str(), 0755);  // the account reaches the installed package through it

    // The package installed as an administrator installs it.
    Ran installed = harness::run({"cmake", "--install", ZARVEK_BINARY_DIR, "--prefix", prefix}, {}, Stderr::Merged);
    ASSERT_EQ(installed.status, 0) << installed.out;
    ASSERT_EQ(access(zarvek.c_str(), X_OK), 0);

    fs::create_directories(home);
    Ran made =
        harness::run({"/usr/sbin/useradd", "-M", "-d", home, "-s", accountShell(), "-p", "*", user},
                     {}, Stderr::Merged);
    ASSERT_EQ(made.status, 0) << made.out;
    accountMade = true;
    const passwd* pw = getpwnam(user.c_str());
    ASSERT_NE(pw, nullptr);
    uid = pw->pw_uid;
    gid = pw->pw_gid;
    ASSERT_EQ(chown(home.c_str(), uid, gid), 0);

    for (const char* key : {"host_key", "client_key"}) {
      Ran k = harness::run({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", dir + "/" + key}, {}, Stderr::Merged);
      ASSERT_EQ(k.status, 0) << k.out;
    }
    fs::copy_file(dir + "/client_key.pub", dir + "/authorized_keys");
    fs::create_directories("/run/sshd");
  }

  // The login shell of the kiosk account.
  virtual std::string accountShell() const { return zarvek; }

  void TearDown() override {
    stopProcess(sshd);
    pane.stop();
    // Whatever of the account's sessions is left ends with it.
    if (uid != 0)
      for (pid_t p : processesOf(uid)) kill(p, SIGKILL);
    if (accountMade) harness::run({"/usr/sbin/userdel", user}, {}, Stderr::Dropped);
    std::error_code ignored;
    fs::remove_all(home, ignored);
  }

  // Starts sshd on a free local port, with `matchBlock` for the account.
  void startSshd(const std::string& matchBlock) {
    port = freePort();
    ASSERT_GT(port, 0);
    std::ofstream(dir + "/sshd_config") << "Port " << port << "\n"
                                        << "ListenAddress 127.0.0.1\n"
                                        << "HostKey " << dir << "/host_key\n"
                                        << "PidFile " << dir << "/sshd.pid\n"
                                        << "UsePAM no\n"
                                        << "StrictModes no\n"
                                        << "PasswordAuthentication no\n"
                                        << "KbdInteractiveAuthentication no\n"
                                        << "PubkeyAuthentication yes\n"
                                        << "AuthorizedKeysFile " << dir << "/authorized_keys\n"
                                        << "AllowUsers " << user << "\n"
                                        << "Subsystem sftp /usr/lib/openssh/sftp-server\n"
                                        << "LogLevel ERROR\n"
                                        << "Match User " << user << "\n"
                                        << matchBlock;
    sshd = harness::startInBackground({kSshd, "-D", "-e", "-f", dir + "/sshd_config"}, dir + "/sshd.log");
      ASSERT_TRUE(acceptsWithin(port, std::chrono::seconds(5))) << slurp(dir + "/sshd.log");
  }

  std::vector<std::string> ssh(const std::vector<std::string>& more) const {
    std::vector<std::string> argv = {"ssh", "-F", "/dev/null", "-i", dir + "/client_key", "-p", std::to_string(port),
                                     "-o", "StrictHostKeyChecking=no", "-o", "UserKnownHostsFile=/dev/null",
                                     "-o", "BatchMode=yes", "-o", "LogLevel=ERROR"};
    argv.insert(argv.end(), more.begin(), more.end());
    return argv;
  }
  std::string at() const { return user + "@127.0.0.1"; }

  // The machine of the account, made as its first login would, with a key
  // password and an item that leaves a mark.
  void prepareMachine() {
    Ran made = harness::run({"setpriv", "--reuid=" + std::to_string(uid), "--regid=" + std::to_string(gid),
                             "--clear-groups", "env", "HOME=" + home, zarvek, "--make"},
                            {}, Stderr::Merged);
    ASSERT_EQ(made.status, 0) << made.out;
    const std::string data = machine + "/C/MENUDIR";
    harness::writeOperators(data, {{0, "KEY", "Boss"}});
    shell::MenuPage page;
    page.items[0] = shell::MenuItem{'A', "Leave A Mark", std::string(64, 'X'), {"touch C:\\MENUDIR\\MARK.TXT"}};
    std::ofstream(data + "/MAIN.MNU", std::ios::binary) << shell::encodeMenuPage(page);
    for (const char* f : {"/MENU.DAT", "/MAIN.MNU"}) {
      ASSERT_EQ(chown((data + f).c_str(), uid, gid), 0);
      chmod((data + f).c_str(), 0600);
    }
  }

  // An interactive login in the pane; `sent` are variables the client sets
  // and sends (SendEnv).
  void login(const harness::Environment& sent = {}) { loginIn(pane, sent); }
  void loginIn(harness::Tmux& where, const harness::Environment& sent = {}) {
    std::vector<std::string> options = {"-t"};
    for (const auto& [name, value] : sent) options.insert(options.end(), {"-o", "SendEnv=" + name});
    options.push_back(at());
    std::string line;
    for (const std::string& w : ssh(options)) line += (line.empty() ? "" : " ") + shellWord(w);
    if (!sent.empty()) line = harness::withEnvironment(sent, line);
    ASSERT_EQ(where.start(line + "; echo \"SSH ENDED $?\"; sleep 60").status, 0);
  }

  // The kiosk served, a login over it, the key operator at the menu.
  void atTheMenuOverSsh() {
    startSshd(kKioskBlock);
    prepareMachine();
    login();
    ASSERT_TRUE(pane.waitForText("Please enter your password")) << pane.screen() << slurp(dir + "/sshd.log");
    pane.literal("KEY");
    pane.keys("Enter");
    ASSERT_TRUE(pane.waitForText("Leave A Mark")) << pane.screen();
  }

  // Drops the connection as a network failure would: the client dies.
  void dropConnection() {
    pane.stop();
    ASSERT_TRUE(harness::waitUntil([&] { return processesOf(uid).empty(); }, std::chrono::seconds(10)))
        << "the account's processes outlived the connection";
  }
};

TEST_F(SshKiosk, AnInteractiveLoginReachesTheLogInScreenAndRunsAnItem) {
  ASSERT_NO_FATAL_FAILURE(atTheMenuOverSsh());
  pane.keys("A");
  ASSERT_TRUE(harness::waitUntil([&] { return fs::exists(machine + "/C/MENUDIR/MARK.TXT"); }, std::chrono::seconds(5)))
      << pane.screen();
  ASSERT_TRUE(pane.waitForText("Leave A Mark")) << pane.screen();
}

// The next login may get the same pseudo-terminal number: it must not resume
// the operator whose connection dropped.
TEST_F(SshKiosk, AConnectionDroppedAtTheMenuLeavesNoSessionTheNextLoginResumes) {
  ASSERT_NO_FATAL_FAILURE(atTheMenuOverSsh());

  // The connection drops at the menu; the next login asks for a password.
  dropConnection();
  login();
  ASSERT_TRUE(pane.waitForText("Please enter your password")) << pane.screen();
  EXPECT_EQ(pane.screen().find("Leave A Mark"), std::string::npos) << pane.screen();
}

TEST_F(SshKiosk, CommandsCopiesAndSessionsWithoutATerminalAreRefused) {
  startSshd(kKioskBlock);
  const std::string mark = dir + "/ran";
  // ssh host CMD: sshd hands it to the login shell with -c.
  Ran command = harness::run(ssh({at(), "id; touch " + mark}), {}, Stderr::Merged);
  EXPECT_EQ(command.status, 6) << command.out;
  EXPECT_NE(command.out.find("commands (-c) are not run"), std::string::npos) << command.out;
  EXPECT_EQ(command.out.find("uid="), std::string::npos) << command.out;

  // No terminal and no command: the login shell without a terminal.
  Ran noTerminal = harness::run(ssh({"-T", at()}), {}, Stderr::Merged);
  EXPECT_EQ(noTerminal.status, 5) << noTerminal.out;
  EXPECT_NE(noTerminal.out.find("zarvek: needs a terminal"), std::string::npos) << noTerminal.out;

  // scp in both of its protocols, and sftp.
  std::ofstream(dir + "/payload") << "payload";
  const std::vector<std::string> copyOptions = {
      "-F", "/dev/null", "-i", dir + "/client_key", "-P", std::to_string(port), "-o", "StrictHostKeyChecking=no",
      "-o", "UserKnownHostsFile=/dev/null", "-o", "BatchMode=yes", "-o", "LogLevel=ERROR"};
  for (const std::vector<std::string>& protocol : {std::vector<std::string>{}, std::vector<std::string>{"-O"}}) {
    std::vector<std::string> argv = {"scp"};
    argv.insert(argv.end(), protocol.begin(), protocol.end());
    argv.insert(argv.end(), copyOptions.begin(), copyOptions.end());
    argv.insert(argv.end(), {dir + "/payload", at() + ":" + mark});
    Ran copied = harness::run(argv, {}, Stderr::Merged);
    EXPECT_NE(copied.status, 0) << copied.out;
  }
  std::ofstream(dir + "/batch") << "put " << dir << "/payload " << mark << "\n";
  std::vector<std::string> sftp = {"sftp", "-b", dir + "/batch"};
  sftp.insert(sftp.end(), copyOptions.begin(), copyOptions.end());
  sftp.push_back(at());
  Ran transferred = harness::run(sftp, {}, Stderr::Merged);
  EXPECT_NE(transferred.status, 0) << transferred.out;
  EXPECT_FALSE(fs::exists(mark));
  // Nothing was made for the refused sessions.
  EXPECT_FALSE(fs::exists(machine));
}

TEST_F(SshKiosk, AForceCommandKioskGivesTheMenuAndNoForwarding) {
  startSshd(std::string(kKioskBlock) + "  ForceCommand " + zarvek + "\n");
  login();
  ASSERT_TRUE(pane.waitForText("Add Passwords first ---->")) << pane.screen() << slurp(dir + "/sshd.log");
  pane.stop();

  Ran command = harness::run(ssh({at(), "id"}), {}, Stderr::Merged);
  EXPECT_EQ(command.status, 6) << command.out;
  EXPECT_NE(command.out.find("commands, scp and sftp are not run"), std::string::npos) << command.out;
  EXPECT_EQ(command.out.find("uid="), std::string::npos) << command.out;

  // ssh -N -L: the tunnel's far end is sshd itself, which would greet us.
  const int local = freePort();
  pid_t tunnel = harness::startInBackground(
      ssh({"-N", "-L", std::to_string(local) + ":127.0.0.1:" + std::to_string(port), at()}), dir + "/tunnel.log");
  ASSERT_TRUE(acceptsWithin(local, std::chrono::seconds(5))) << slurp(dir + "/tunnel.log");
  EXPECT_EQ(firstWords(local, std::chrono::milliseconds(1500)).find("SSH-"), std::string::npos);
  stopProcess(tunnel);
}

// ---------------------------------------------------------------------------
// A shared machine reached over SSH as a deployment reaches it: made by root
// in a system-wide folder (every folder above it root's and 0755), its files
// the system account's, the kiosk account pointed at it by sshd.

// How sshd points the kiosk account at the shared machine.
enum class Deployment {
  loginShell,          // login shell zarvek, ZARVEK_ROOT set by sshd (SetEnv)
  loginShellAndForce,  // the same, with ForceCommand zarvek as well
  forceCommandRoot,    // ForceCommand `zarvek --root DIR`, through a plain login shell
};

std::string nameOf(Deployment d) {
  switch (d) {
    case Deployment::loginShell:
      return "LoginShell";
    case Deployment::loginShellAndForce:
      return "LoginShellAndForceCommand";
    case Deployment::forceCommandRoot:
      return "ForceCommandWithRoot";
  }
  return "?";
}

// What a folder holds, each entry by its path below it: its kind, owner,
// group, mode and (for a file) its bytes.
struct Entry {
  char kind = '?';  // d, f, l or o
  uid_t uid = 0;
  gid_t gid = 0;
  mode_t mode = 0;
  std::string bytes;
  bool operator==(const Entry&) const = default;
};
using Tree = std::map<std::string, Entry>;

Tree treeOf(const std::string& top) {
  Tree tree;
  std::error_code error;
  for (fs::recursive_directory_iterator it(top, error), end; !error && it != end;
       it.increment(error)) {
    const std::string path = it->path().string();
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) continue;
    Entry e;
    e.kind = S_ISDIR(st.st_mode)   ? 'd'
             : S_ISREG(st.st_mode) ? 'f'
             : S_ISLNK(st.st_mode) ? 'l'
                                   : 'o';
    e.uid = st.st_uid;
    e.gid = st.st_gid;
    e.mode = st.st_mode & 07777;
    if (e.kind == 'f') e.bytes = slurp(path);
    tree[path.substr(top.size())] = e;
  }
  return tree;
}

std::string describe(const Entry& e) {
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(e.mode));
  return std::string(1, e.kind) + " " + std::to_string(e.uid) + ":" + std::to_string(e.gid) + " " +
         mode + " " + std::to_string(e.bytes.size()) + " bytes";
}

// What changed between two trees, a line for each path.
std::string changes(const Tree& before, const Tree& after) {
  std::string out;
  for (const auto& [path, e] : before) {
    auto it = after.find(path);
    if (it == after.end())
      out += "gone: " + path + "\n";
    else if (!(it->second == e))
      out += "changed: " + path + " " + describe(e) + " -> " + describe(it->second) +
             (it->second.bytes != e.bytes ? " (other bytes)" : "") + "\n";
  }
  for (const auto& [path, e] : after)
    if (!before.count(path)) out += "new: " + path + " " + describe(e) + "\n";
  return out;
}

// The processes running a program that lies at `program`, by /proc (as root
// also those of other accounts and those that may not be traced).
std::vector<pid_t> processesRunning(const std::string& program) {
  std::vector<pid_t> out;
  std::error_code error;
  for (const auto& e : fs::directory_iterator("/proc", error)) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code unreadable;
    if (fs::read_symlink(e.path() / "exe", unreadable).string() == program)
      out.push_back(std::atoi(name.c_str()));
  }
  return out;
}

// A line of /proc/PID/status ("Uid:\t..."), or "".
std::string statusLine(pid_t pid, const std::string& key) {
  for (const std::string& line : harness::lines(slurp("/proc/" + std::to_string(pid) + "/status")))
    if (line.rfind(key + ":", 0) == 0) return line;
  return "";
}

// The four ids of a status line: real, effective, saved and file system.
std::string idsLine(const std::string& key, unsigned real, unsigned effective) {
  const std::string r = std::to_string(real), e = std::to_string(effective);
  return key + ":\t" + r + "\t" + e + "\t" + e + "\t" + e;
}

class SharedSshKiosk : public SshKiosk {
 protected:
  Deployment deployment = Deployment::loginShell;
  const std::string root = dir + "/srv/zarvek", data = root + "/C/MENUDIR", work = home + "/work";
  const std::string menuProgram = data + "/ZARVEK.EXE";
  uid_t machineUid = 0;
  gid_t machineGid = 0;

  std::string accountShell() const override {
    return deployment == Deployment::forceCommandRoot ? "/bin/sh" : zarvek;
  }

  void SetUp() override {
    SshKiosk::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    fs::create_directories(dir + "/srv");
    ASSERT_EQ(chmod((dir + "/srv").c_str(), 0755), 0);
    // Made as the administrator makes it, with the installed package.
    Ran made = harness::run(
        {"sh", "-c",
         "echo keyword | " + shellWord(zarvek) + " --make --shared --root " + shellWord(root)},
        {}, Stderr::Merged);
    ASSERT_EQ(made.status, 0) << made.out;
    const passwd* pw = getpwnam("zarvek");
    ASSERT_NE(pw, nullptr);
    machineUid = pw->pw_uid;
    machineGid = pw->pw_gid;

    harness::writeOperators(data, {{0, "KEYWORD", "Key"}, {1, "OPONE", "Operator one"}});
    ASSERT_NO_FATAL_FAILURE(asMachine(data + "/MENU.DAT", 0600));
    shell::MenuPage page;
    page.heading = "Office";
    const std::string both = "XX" + std::string(62, ' ');
    page.items[0] = shell::MenuItem{'A', "Show my ids", both, {"C:\\BIN\\IDS", "PAUSE"}};
    page.items[1] = shell::MenuItem{'B', "Type a file", both, {"TYPE [File:]", "PAUSE"}};
    page.items[2] = shell::MenuItem{'C', "Delete a file", both, {"DEL [File:]", "PAUSE"}};
    page.items[3] = shell::MenuItem{'D', "Copy a file", both, {"COPY [From:] [To:]", "PAUSE"}};
    page.items[4] = shell::MenuItem{'E', "Write a file", both, {"ECHO x > [Target:]", "PAUSE"}};
    std::ofstream(data + "/MAIN.MNU", std::ios::binary) << shell::encodeMenuPage(page);
    ASSERT_NO_FATAL_FAILURE(asMachine(data + "/MAIN.MNU", 0600));
    // A program put in for an item by the administrator: the ids it runs
    // with, and whether it can read the operator table.
    fs::create_directories(root + "/C/BIN");
    ASSERT_NO_FATAL_FAILURE(asMachine(root + "/C/BIN", 0755));
    const std::string ids = root + "/C/BIN/IDS.COM";
    std::ofstream(ids)
        << "#!/bin/sh\n"
        << "{ grep -E '^(Uid|Gid|Groups):' /proc/$$/status\n"
        << "  if cat " << data
        << "/MENU.DAT > /dev/null 2>&1; then echo 'TABLE READ'; else echo 'TABLE REFUSED'; fi\n"
        << "} > " << work << "/ids.txt\n"
        << "cat " << work << "/ids.txt\n";
    ASSERT_NO_FATAL_FAILURE(asMachine(ids, 0755));
    // The kiosk account's own place to work: drive D.
    fs::create_directories(work);
    ASSERT_EQ(chown(work.c_str(), uid, gid), 0);
  }

  void TearDown() override {
    SshKiosk::TearDown();
    // The menu holds the machine's rights, so it is not found by its account's ids.
    for (pid_t p : processesRunning(menuProgram)) kill(p, SIGKILL);
  }

  void asMachine(const std::string& path, mode_t mode) {
    ASSERT_EQ(chown(path.c_str(), machineUid, machineGid), 0) << path;
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
  }

  // What changed in the machine since `before` that a session may not
  // change: anything outside the session folders, and anything in them that
  // is not the machine account's or is open to other accounts.
  std::string machineChanges(const Tree& before) const {
    const std::string sessions = "/C/MENUDIR/.session/";
    const Tree after = treeOf(root);
    Tree kept = before, now = after;
    std::string out;
    for (Tree* t : {&kept, &now})
      std::erase_if(*t, [&](const auto& entry) { return entry.first.rfind(sessions, 0) == 0; });
    out = changes(kept, now);
    for (const auto& [path, e] : after)
      if (path.rfind(sessions, 0) == 0 && (e.uid != machineUid || e.gid != machineGid ||
                                           (e.mode & 07) != 0 || (e.kind != 'f' && e.kind != 'd')))
        out += "session file open to others: " + path + " " + describe(e) + "\n";
    return out;
  }

  // The kiosk's Match block for the deployment, and `more` after it.
  std::string matchBlock(const std::string& more = "") const {
    std::string block = kKioskBlock;
    switch (deployment) {
      case Deployment::loginShell:
        block += "  SetEnv ZARVEK_ROOT=" + root + " ZARVEK_DRIVE_D=" + work + "\n";
        break;
      case Deployment::loginShellAndForce:
        block += "  SetEnv ZARVEK_ROOT=" + root + " ZARVEK_DRIVE_D=" + work + "\n  ForceCommand " +
                 zarvek + "\n";
        break;
      case Deployment::forceCommandRoot:
        block += "  SetEnv ZARVEK_DRIVE_D=" + work + "\n  ForceCommand " + zarvek + " --root " +
                 root + "\n";
        break;
    }
    return block + more;
  }

  void logIn(const std::string& password) { logInAt(pane, password); }
  void logInAt(harness::Tmux& where, const std::string& password) {
    harness::logInAt(where, password, "Office", [&] { return slurp(dir + "/sshd.log"); });
  }
  std::string runItem(const std::string& letter, const std::vector<std::string>& answers) {
    return harness::runItemAt(pane, letter, answers);
  }

  // The connection dropped as a network failure drops it; every program of
  // the session, the menu with the machine's rights among them, has ended.
  void dropSharedConnection() {
    pane.stop();
    ASSERT_TRUE(harness::waitUntil(
        [&] { return processesOf(uid).empty() && processesRunning(menuProgram).empty(); },
        std::chrono::seconds(10)))
        << "the session's processes outlived the connection";
  }
};

class SharedSshKioskDeployments : public SharedSshKiosk,
                                  public ::testing::WithParamInterface<Deployment> {
 protected:
  SharedSshKioskDeployments() { deployment = GetParam(); }
};

TEST_P(SharedSshKioskDeployments,
       ALoginReachesTheLogInScreenAndAnItemRunsWithTheKioskAccountAlone) {
  startSshd(matchBlock());
  login();
  ASSERT_TRUE(pane.waitForText("Please enter your password"))
      << pane.screen() << slurp(dir + "/sshd.log");
  EXPECT_EQ(pane.screen().find("Add Passwords first"), std::string::npos) << pane.screen();
  // The menu that asks holds the machine's rights, for the kiosk account.
  std::vector<pid_t> menus = processesRunning(menuProgram);
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(statusLine(menus[0], "Uid"), idsLine("Uid", uid, machineUid));
  EXPECT_EQ(statusLine(menus[0], "Gid"), idsLine("Gid", gid, machineGid));

  ASSERT_NO_FATAL_FAILURE(logIn("OPONE"));
  const std::string shown = runItem("A", {});
  const std::string seen = slurp(work + "/ids.txt");
  EXPECT_NE(seen.find(idsLine("Uid", uid, uid)), std::string::npos) << seen;
  EXPECT_NE(seen.find(idsLine("Gid", gid, gid)), std::string::npos) << seen;
  EXPECT_EQ(seen.find(std::to_string(machineGid)), std::string::npos) << seen;  // nor in its groups
  EXPECT_NE(seen.find("TABLE REFUSED"), std::string::npos) << seen;
  EXPECT_NE(shown.find("TABLE REFUSED"), std::string::npos) << shown;
}

// Every way in but the menu on a terminal, refused before anything of the
// machine is read or written.
TEST_P(SharedSshKioskDeployments, CommandsCopiesAndSessionsWithoutATerminalAreRefused) {
  startSshd(matchBlock());
  const Tree before = treeOf(root);
  const std::string mark = work + "/ran";
  Ran command =
      harness::run(ssh({at(), "id; cat " + data + "/MENU.DAT; touch " + mark}), {}, Stderr::Merged);
  EXPECT_EQ(command.status, 6) << command.out;
  EXPECT_NE(command.out.find("are not run"), std::string::npos) << command.out;
  EXPECT_EQ(command.out.find("uid="), std::string::npos) << command.out;

  // A terminal asked for with a command is no menu either.
  Ran withTerminal = harness::run(ssh({"-tt", at(), "/bin/sh"}), {}, Stderr::Merged);
  EXPECT_EQ(withTerminal.status, 6) << withTerminal.out;

  Ran noTerminal = harness::run(ssh({"-T", at()}), {}, Stderr::Merged);
  EXPECT_EQ(noTerminal.status, 5) << noTerminal.out;
  EXPECT_NE(noTerminal.out.find("zarvek: needs a terminal"), std::string::npos) << noTerminal.out;

  const std::vector<std::string> copyOptions = {"-F", "/dev/null",
                                                "-i", dir + "/client_key",
                                                "-P", std::to_string(port),
                                                "-o", "StrictHostKeyChecking=no",
                                                "-o", "UserKnownHostsFile=/dev/null",
                                                "-o", "BatchMode=yes",
                                                "-o", "LogLevel=ERROR"};
  std::ofstream(dir + "/payload") << "payload";
  for (const std::vector<std::string>& protocol :
       {std::vector<std::string>{}, std::vector<std::string>{"-O"}}) {
    // Onto the machine's boot file, and the operator table out.
    for (const auto& [from, to] : {std::pair{dir + "/payload", at() + ":" + root + "/C/MENU.BAT"},
                                   std::pair{at() + ":" + data + "/MENU.DAT", dir + "/stolen"},
                                   std::pair{dir + "/payload", at() + ":" + mark}}) {
      std::vector<std::string> argv = {"scp"};
      argv.insert(argv.end(), protocol.begin(), protocol.end());
      argv.insert(argv.end(), copyOptions.begin(), copyOptions.end());
      argv.insert(argv.end(), {from, to});
      Ran copied = harness::run(argv, {}, Stderr::Merged);
      EXPECT_NE(copied.status, 0) << from << " -> " << to << "\n" << copied.out;
    }
  }
  std::ofstream(dir + "/batch") << "get " << data << "/MENU.DAT " << dir << "/stolen\n"
                                << "put " << dir << "/payload " << mark << "\n";
  std::vector<std::string> sftp = {"sftp", "-b", dir + "/batch"};
  sftp.insert(sftp.end(), copyOptions.begin(), copyOptions.end());
  sftp.push_back(at());
  Ran transferred = harness::run(sftp, {}, Stderr::Merged);
  EXPECT_NE(transferred.status, 0) << transferred.out;

  EXPECT_FALSE(fs::exists(mark));
  EXPECT_FALSE(fs::exists(dir + "/stolen"));
  EXPECT_EQ(changes(before, treeOf(root)), "");
}

TEST_F(SharedSshKiosk, FileItemsAnsweredWithTheMachinesFilesAreRefusedAndChangeNothing) {
  for (const char* mine : {"/EVIL.BAT", "/MINE.TXT", "/SHOWN.TXT"}) {
    std::ofstream(work + mine) << "ECHO taken\r\n";
    ASSERT_EQ(chown((work + mine).c_str(), uid, gid), 0);
  }
  startSshd(matchBlock());
  const Tree before = treeOf(root);
  login();
  ASSERT_NO_FATAL_FAILURE(logIn("OPONE"));

  // The same items on the kiosk account's own files work: what is refused
  // below is refused for the machine's files alone.
  EXPECT_NE(runItem("B", {"D:\\SHOWN.TXT"}).find("ECHO taken"), std::string::npos);
  runItem("C", {"D:\\MINE.TXT"});
  runItem("D", {"D:\\EVIL.BAT", "D:\\COPIED.BAT"});
  runItem("E", {"D:\\WRITTEN.TXT"});
  EXPECT_FALSE(fs::exists(work + "/MINE.TXT"));
  EXPECT_EQ(slurp(work + "/COPIED.BAT"), "ECHO taken\r\n");
  EXPECT_EQ(slurp(work + "/WRITTEN.TXT"), "x \r\n");

  // Each refused as COMMAND.COM refuses what the host will not let the
  // account read or write: "Access denied", never "File not found" or
  // another line for a file that is there.
  struct Case {
    const char* letter;
    std::vector<std::string> answers;
  };
  const Case cases[] = {
      {"B", {"C:\\MENUDIR\\MENU.DAT"}},
      {"B", {"C:\\MENUDIR\\MAIN.MNU"}},
      {"C", {"C:\\MENUDIR\\MENU.DAT"}},
      {"C", {"C:\\MENU.BAT"}},
      {"C", {"C:\\AUTOEXEC.BAT"}},
      {"C", {"C:\\MENUDIR\\MAIN.MNU"}},
      {"D", {"C:\\MENUDIR\\MENU.DAT", "D:\\STOLEN.DAT"}},
      {"D", {"D:\\EVIL.BAT", "C:\\MENU.BAT"}},
      {"D", {"D:\\EVIL.BAT", "C:\\AUTOEXEC.BAT"}},
      {"D", {"D:\\EVIL.BAT", "C:\\MENUDIR\\MENU01.BAT"}},
      {"D", {"D:\\EVIL.BAT", "C:\\MENUDIR\\MENU.GLO"}},
      {"E", {"C:\\MENU.BAT"}},
      {"E", {"C:\\MENUDIR\\MENU.GLO"}},
      {"E", {"C:\\MENUDIR\\MENU01.BAT"}},
  };
  // The key password as scrambled, in the characters the screen shows for it.
  const std::string secret = slurp(data + "/MENU.DAT").substr(1, 3);
  for (const Case& c : cases) {
    std::string what = c.letter;
    for (const std::string& a : c.answers) what += " " + a;
    SCOPED_TRACE(what);
    const std::string shown = runItem(c.letter, c.answers);
    EXPECT_NE(shown.find("Access denied"), std::string::npos) << shown;
    for (const char* other : {"File not found", "Read error", "File creation error"})
      EXPECT_EQ(shown.find(other), std::string::npos) << shown;
    EXPECT_EQ(shown.find(secret), std::string::npos) << shown;
  }
  EXPECT_FALSE(fs::exists(work + "/STOLEN.DAT"));
  EXPECT_EQ(machineChanges(before), "");
}

// The client killed at each point of a session: the machine's files stay as
// they were, owners and modes included, and the next login on the same
// terminal asks for a password and works.
TEST_F(SharedSshKiosk, AConnectionDroppedAnywhereLeavesTheMachineAsItWasAndTheNextLoginWorks) {
  struct Case {
    const char* where;
    std::function<void()> reach;
  };
  const Case cases[] = {
      {"at the log-in screen",
       [&] { ASSERT_TRUE(pane.waitForText("Please enter your password")) << pane.screen(); }},
      {"half a password typed",
       [&] {
         ASSERT_TRUE(pane.waitForText("Please enter your password")) << pane.screen();
         pane.literal("OPO");
       }},
      {"at the menu", [&] { logIn("OPONE"); }},
      {"at a bracket prompt",
       [&] {
         logIn("OPONE");
         pane.keys("B");
         ASSERT_TRUE(pane.waitForText("File:")) << pane.screen();
         pane.literal("C:\\MENUDIR\\MEN");
       }},
      {"inside an item",
       [&] {
         logIn("OPONE");
         pane.keys("A");
         ASSERT_TRUE(pane.waitForText("Press any key")) << pane.screen();
       }},
  };
  startSshd(matchBlock());
  const Tree before = treeOf(root);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    login();
    c.reach();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(dropSharedConnection());
    EXPECT_EQ(machineChanges(before), "");

    fs::remove(work + "/ids.txt");
    login();
    ASSERT_TRUE(pane.waitForText("Please enter your password")) << pane.screen();
    EXPECT_EQ(pane.screen().find("Office"), std::string::npos) << pane.screen();
    ASSERT_NO_FATAL_FAILURE(logIn("OPONE"));
    runItem("A", {});
    EXPECT_NE(slurp(work + "/ids.txt").find(idsLine("Uid", uid, uid)), std::string::npos);
    ASSERT_NO_FATAL_FAILURE(dropSharedConnection());
    EXPECT_EQ(machineChanges(before), "");
  }
}

// sshd told to accept what a client sends (AcceptEnv, as an administrator
// might for the locale and more): the menu that holds the machine's rights
// takes no machine, session, library or terminal description from it.
TEST_P(SharedSshKioskDeployments, WhatTheClientSendsSteersNothingThatHoldsTheMachinesRights) {
  // What only the machine's account may read: a library that notes where it
  // is loaded, and a terminal description that sets the window's title.
  const std::string closed = dir + "/machine-only", library = closed + "/libmark.so",
                    terminfo = closed + "/terminfo", marks = dir + "/marks";
  fs::create_directories(closed);
  fs::copy_file(ZARVEK_LOAD_MARK, library);
  std::ofstream(marks).flush();
  ASSERT_EQ(chmod(marks.c_str(), 0666), 0);
  Ran described = harness::run({"infocmp", "-x", "xterm-256color"});
  ASSERT_EQ(described.status, 0);
  const size_t smcup = described.out.find("smcup=");
  ASSERT_NE(smcup, std::string::npos) << described.out;
  std::ofstream(dir + "/entry.src")
      << described.out.insert(smcup + 6, "\\E]2;CLIENT-TERMINFO\\007");
  Ran compiled =
      harness::run({"tic", "-x", "-o", terminfo, dir + "/entry.src"}, {}, Stderr::Merged);
  ASSERT_EQ(compiled.status, 0) << compiled.out;
  ASSERT_EQ(harness::run({"chown", "-R",
                          std::to_string(machineUid) + ":" + std::to_string(machineGid), closed})
                .status,
            0);
  ASSERT_EQ(harness::run({"chmod", "-R", "go-rwx", closed}).status, 0);
  // Both work for a program of the machine's account that honours them.
  const std::string asMachine =
      "setpriv --reuid=" + std::to_string(machineUid) + " --regid=" + std::to_string(machineGid) +
      " --clear-groups env LOAD_MARK_FILE=" + marks + " LD_PRELOAD=" + library +
      " TERMINFO=" + terminfo + " TERM=xterm-256color ";
  Ran control = harness::run({"sh", "-c", asMachine + "tput smcup"}, {}, Stderr::Merged);
  EXPECT_NE(control.out.find("CLIENT-TERMINFO"), std::string::npos) << control.out;
  EXPECT_NE(slurp(marks).find(" " + std::to_string(machineUid) + " " + std::to_string(machineUid)),
            std::string::npos);
  std::ofstream(marks, std::ios::trunc).flush();

  // Another terminal's operator inside an item: the key operator, whom the
  // menu will resume from his session's log when the item ends.
  harness::Tmux other{"ssh-other", std::chrono::seconds(10), std::chrono::milliseconds(50)};
  startSshd(matchBlock(
      "  AcceptEnv ZARVEK_ROOT ZARVEK_SESSION LD_PRELOAD LOAD_MARK_FILE TERMINFO LANG LC_*\n"));
  loginIn(other);
  ASSERT_NO_FATAL_FAILURE(logInAt(other, "KEYWORD"));
  other.keys("A");
  ASSERT_TRUE(other.waitForText("Press any key")) << other.screen();
  std::vector<std::string> sessions;
  for (const auto& e : fs::directory_iterator(data + "/.session"))
    sessions.push_back(e.path().filename().string());
  ASSERT_EQ(sessions.size(), 1u);
  const Tree otherSession = treeOf(data + "/.session/" + sessions[0]);

  const std::string clientRoot = work + "/mine";
  login({{"TERM", "xterm-256color"},
         {"ZARVEK_ROOT", clientRoot},
         {"ZARVEK_SESSION", sessions[0]},
         {"LD_PRELOAD", library},
         {"LOAD_MARK_FILE", marks},
         {"TERMINFO", terminfo},
         {"LC_ALL", "../../../" + closed}});
  // The shared machine asks for a password: no other machine, and no other
  // terminal's log-in resumed.
  ASSERT_TRUE(pane.waitForText("Please enter your password"))
      << pane.screen() << slurp(dir + "/sshd.log");
  EXPECT_EQ(pane.screen().find("Add Passwords first"), std::string::npos) << pane.screen();
  EXPECT_EQ(pane.screen().find("Office"), std::string::npos) << pane.screen();

  // The menu was handed all of it, and holds the machine's rights.
  pid_t menu = -1;
  for (pid_t p : processesRunning(menuProgram))
    if (slurp("/proc/" + std::to_string(p) + "/environ").find("LD_PRELOAD=") != std::string::npos)
      menu = p;
  ASSERT_GT(menu, 0);
  const std::string handed = slurp("/proc/" + std::to_string(menu) + "/environ");
  for (const char* v : {"ZARVEK_SESSION=", "TERMINFO=", "LOAD_MARK_FILE=", "LC_ALL="})
    EXPECT_NE(handed.find(v), std::string::npos) << v;
  EXPECT_EQ(statusLine(menu, "Uid"), idsLine("Uid", uid, machineUid));
  EXPECT_EQ(slurp("/proc/" + std::to_string(menu) + "/maps").find(library), std::string::npos);

  ASSERT_NO_FATAL_FAILURE(logIn("OPONE"));
  runItem("A", {});
  EXPECT_NE(slurp(work + "/ids.txt").find(idsLine("Uid", uid, uid)), std::string::npos);
  EXPECT_EQ(pane.format("#{pane_title}").find("CLIENT-TERMINFO"), std::string::npos);
  for (const std::string& line : harness::lines(slurp(marks)))
    EXPECT_EQ(line.find(" " + std::to_string(machineUid)), std::string::npos) << line;
  EXPECT_FALSE(fs::exists(clientRoot));
  // This terminal's session is a folder of its own; the other's is as it was.
  EXPECT_EQ(changes(otherSession, treeOf(data + "/.session/" + sessions[0])), "");
  size_t now = 0;
  for (const auto& e : fs::directory_iterator(data + "/.session")) now += e.is_directory() ? 1 : 0;
  EXPECT_EQ(now, 2u);
  other.keys("Enter");
  EXPECT_TRUE(other.waitForText("Office")) << other.screen();
}

// The audit trail of the shared machine, as syslog receives it from the
// kiosk's sessions (sshd and all it starts log into the test's receiver).
class SharedSshKioskAudited : public SharedSshKioskDeployments {
 protected:
  void SetUp() override {
    if (!syslog.problem().empty()) GTEST_SKIP() << syslog.problem();
    SharedSshKioskDeployments::SetUp();
  }
  bool sawLine(int facility, const std::vector<std::string>& parts) {
    return pane.waitFor([&] { return harness::holdsLine(syslog.received(), facility, parts); });
  }
  std::string everything() { return syslog.everything(); }
  harness::SyslogNamespace syslog;
};

TEST_P(SharedSshKioskAudited, RefusalsAndLogInsOverSshAreOnTheMachinesAuditTrail) {
  startSshd(matchBlock());
  Ran command = harness::run(ssh({at(), "id"}), {}, Stderr::Merged);
  EXPECT_EQ(command.status, 6) << command.out;
  EXPECT_TRUE(sawLine(harness::user, {"zarvek[", "refused: root=" + root + " "})) << everything();

  login();
  ASSERT_TRUE(pane.waitForText("Please enter your password")) << pane.screen();
  pane.literal("GUESS");
  pane.keys("Enter");
  EXPECT_TRUE(sawLine(harness::authpriv, {"password refused: root=" + root + " ", "in-a-row=1"}))
      << everything();
  // Keys are taken again once the refusal's delay is over.
  ASSERT_TRUE(harness::waitUntil(
      [&] {
        pane.literal("OPONE");
        pane.keys("Enter");
        return pane.waitForText("Office", std::chrono::milliseconds(500));
      },
      std::chrono::seconds(10)))
      << pane.screen();
  EXPECT_TRUE(sawLine(harness::authpriv, {"login: root=" + root + " ", "operator=01", "how=typed"}))
      << everything();
  for (const std::string& d : syslog.received()) {
    EXPECT_EQ(d.find("OPONE"), std::string::npos) << d;
    EXPECT_EQ(d.find("GUESS"), std::string::npos) << d;
  }
}

INSTANTIATE_TEST_SUITE_P(, SharedSshKioskAudited,
                         ::testing::Values(Deployment::loginShell, Deployment::loginShellAndForce,
                                           Deployment::forceCommandRoot),
                         [](const ::testing::TestParamInfo<Deployment>& i) {
                           return nameOf(i.param);
                         });

INSTANTIATE_TEST_SUITE_P(, SharedSshKioskDeployments,
                         ::testing::Values(Deployment::loginShell, Deployment::loginShellAndForce,
                                           Deployment::forceCommandRoot),
                         [](const ::testing::TestParamInfo<Deployment>& i) {
                           return nameOf(i.param);
                         });

}  // namespace
