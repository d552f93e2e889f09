// An SSH kiosk account: a real sshd on a local port, a throwaway account whose
// login shell is the installed `zarvek`, and an ssh client in tmux. An
// interactive login reaches the menu and runs an item; commands, scp, sftp, a
// session without a terminal and port forwarding are refused; a connection
// dropped at the menu leaves nothing the next login resumes.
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
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "shell/MenuFile.h"
#include "shell/OperatorFile.h"
#include "tests/support/LocalPorts.h"
#include "tests/support/Machine.h"
#include "tests/support/Operators.h"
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
    Ran made = harness::run({"/usr/sbin/useradd", "-M", "-d", home, "-s", zarvek, "-p", "*", user}, {}, Stderr::Merged);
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

  // An interactive login in the pane.
  void login() {
    std::string line;
    for (const std::string& w : ssh({"-t", at()})) line += (line.empty() ? "" : " ") + shellWord(w);
    ASSERT_EQ(pane.start(line + "; echo \"SSH ENDED $?\"; sleep 60").status, 0);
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

}  // namespace
