// One data directory used directly and through a local sshfs mount (a
// stand-in for a network share; a real sshd on a local port, a throwaway
// account, as root): messages sent from both sides at once are all kept
// whole, each side counts what the other sent, files rewritten on one side
// are read on the other, and a number the other side holds is passed over
// through the mount without a disk error, whatever the mount answers the link
// with (EEXIST from a server with hard links, EPERM from others).
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <thread>

#include "messages/MessageFile.h"
#include "platform/Dos.h"
#include "platform/Headless.h"
#include "screen/Toolkit.h"
#include "shell/OperatorFile.h"
#include "shell/Shell.h"

namespace messages {
namespace {

namespace fs = std::filesystem;

int run(const std::vector<std::string>& argv, const std::string& log = "/dev/null") {
  pid_t pid = fork();
  if (pid == 0) {
    int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(fd, 1);
    dup2(fd, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int freePort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  int port = -1;
  if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) == 0)
    port = ntohs(a.sin_port);
  if (s >= 0) close(s);
  return port;
}

bool listening(int port) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = s >= 0 && connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  if (s >= 0) close(s);
  return ok;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A shell on a machine whose root is `root`: the folder itself or the mount.
struct Side {
  platform::HeadlessMachine hm;
  screen::Toolkit ui{hm.machine()};
  shell::Shell s{ui};
  Side(const std::string& root, const std::string& session) : hm(root, session) {
    for (int k : {3, 4, 7}) {
      s.operators.records[k].name = "OP" + std::to_string(k);
      s.operators.records[k].password = "PW" + std::to_string(k);
    }
    shell::rebuildOperatorList(s);
    s.machine().criticalErrors.install([this](const platform::CriticalError&) { ++errors; });
  }
  int errors = 0;
};

MessageText textOf(const std::string& line) {
  MessageText t;
  t.setLine(0, line);
  return t;
}

const std::string nobody(64, ' ');

class MessagesOverSshfs : public ::testing::Test {
 protected:
  std::string dir, share, mnt, user;
  uid_t uid = 0;
  gid_t gid = 0;
  bool accountMade = false, mounted = false;
  int port = -1;
  pid_t sshd = -1;

  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "a throwaway account, an sshd and a FUSE mount of the test's own need root";
    for (const char* p : {"/usr/sbin/sshd", "/usr/bin/ssh-keygen", "/usr/bin/sshfs", "/usr/sbin/useradd", "/usr/sbin/userdel"})
      if (access(p, X_OK) != 0) GTEST_SKIP() << p << " is not installed (openssh-server, sshfs, passwd)";
    if (access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "no /dev/fuse here";
    char pattern[] = "/tmp/zarvek-sshfs-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    chmod(dir.c_str(), 0755);
    share = dir + "/share";
    mnt = dir + "/mnt";
    fs::create_directories(share + "/C/MENUDIR");
    fs::create_directories(share + "/A");
    fs::create_directories(mnt);
    user = "zvs" + std::to_string(getpid() % 1000000);
    ASSERT_EQ(run({"/usr/sbin/useradd", "-M", "-d", dir, "-s", "/bin/sh", "-p", "*", user}), 0);
    accountMade = true;
    const passwd* pw = getpwnam(user.c_str());
    ASSERT_NE(pw, nullptr);
    uid = pw->pw_uid;
    gid = pw->pw_gid;
    // The share belongs to the account the mount logs in as.
    ASSERT_EQ(run({"chown", "-R", std::to_string(uid) + ":" + std::to_string(pw->pw_gid), share}), 0);
    for (const char* key : {"host_key", "client_key"})
      ASSERT_EQ(run({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", dir + "/" + key}), 0);
    fs::copy_file(dir + "/client_key.pub", dir + "/authorized_keys");
    fs::create_directories("/run/sshd");
    port = freePort();
    ASSERT_GT(port, 0);
    std::ofstream(dir + "/sshd_config") << "Port " << port << "\nListenAddress 127.0.0.1\n"
                                        << "HostKey " << dir << "/host_key\nPidFile " << dir << "/sshd.pid\n"
                                        << "UsePAM no\nStrictModes no\nPasswordAuthentication no\n"
                                        << "KbdInteractiveAuthentication no\nPubkeyAuthentication yes\n"
                                        << "AuthorizedKeysFile " << dir << "/authorized_keys\n"
                                        << "AllowUsers " << user << "\n"
                                        << "Subsystem sftp internal-sftp\nLogLevel ERROR\n";
    sshd = fork();
    if (sshd == 0) {
      int fd = open((dir + "/sshd.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(fd, 1);
      dup2(fd, 2);
      execl("/usr/sbin/sshd", "/usr/sbin/sshd", "-D", "-e", "-f", (dir + "/sshd_config").c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 100 && !listening(port); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(listening(port)) << slurp(dir + "/sshd.log");
    // No directory cache, so that each side sees the other's names at once.
    const int mountedRc = run({"sshfs", "-p", std::to_string(port), "-o", "IdentityFile=" + dir + "/client_key",
                               "-o", "StrictHostKeyChecking=no", "-o", "UserKnownHostsFile=/dev/null", "-o",
                               "BatchMode=yes", "-o", "ssh_command=ssh -F /dev/null", "-o", "dir_cache=no",
                               "-o", "ConnectTimeout=5", user + "@127.0.0.1:" + share, mnt},
                              dir + "/sshfs.log");
    if (mountedRc != 0) GTEST_SKIP() << "sshfs could not mount (" << mountedRc << "): " << slurp(dir + "/sshfs.log");
    mounted = true;
    ASSERT_TRUE(fs::is_directory(mnt + "/C/MENUDIR"));
  }

  void TearDown() override {
    if (mounted && run({"fusermount3", "-u", "-z", mnt}) != 0 && run({"fusermount", "-u", "-z", mnt}) != 0)
      umount2(mnt.c_str(), MNT_DETACH);
    if (sshd > 0) {
      kill(sshd, SIGTERM);
      waitpid(sshd, nullptr, 0);
    }
    if (accountMade) {
      // The sftp server of the mount, and whatever else of the account is left.
      std::error_code error;
      for (const auto& e : fs::directory_iterator("/proc", error)) {
        const std::string name = e.path().filename().string();
        struct stat st {};
        if (name.find_first_not_of("0123456789") == std::string::npos && stat(e.path().c_str(), &st) == 0 &&
            st.st_uid == uid)
          kill(std::atoi(name.c_str()), SIGKILL);
      }
      run({"/usr/sbin/userdel", user});
    }
    std::error_code ignored;
    if (!dir.empty()) fs::remove_all(dir, ignored);
  }

  // In a child: this host's side runs as the same account the mount logs in
  // as, as both hosts of a share would.
  void becomeTheAccount() const {
    if (setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0 || setresuid(uid, uid, uid) != 0) _exit(90);
  }
  // Runs `work` in a child as the account; true when it returned true.
  bool directly(const std::function<bool()>& work) const {
    pid_t pid = fork();
    if (pid == 0) {
      becomeTheAccount();
      _exit(work() ? 0 : 1);
    }
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  std::vector<std::string> messageNames() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(share + "/C/MENUDIR"))
      if (e.path().filename().string().rfind("MESS", 0) == 0) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(MessagesOverSshfs, SendsFromBothSidesAtOnceAreAllKeptAndCountedOnBoth) {
  constexpr int perSide = 60;
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  std::vector<pid_t> writers;
  for (int side = 0; side < 2; ++side) {
    pid_t pid = fork();
    if (pid == 0) {
      close(go[1]);
      if (side == 0) becomeTheAccount();
      Side here(side == 0 ? share : mnt, side == 0 ? "direct" : "mount");
      char c;
      while (read(go[0], &c, 1) < 0) {
      }
      for (int i = 0; i < perSide; ++i) {
        const std::string line = std::string(side == 0 ? "direct" : "mount") + " copy " + std::to_string(i);
        if (!writeMessageCopy(here.s, textOf(line), nobody, 7, side == 0 ? 3 : 4).sent()) _exit(1);
      }
      _exit(here.errors == 0 ? 0 : 2);
    }
    writers.push_back(pid);
  }
  close(go[0]);
  close(go[1]);
  for (pid_t p : writers) {
    int status = 0;
    ASSERT_EQ(waitpid(p, &status, 0), p);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  ASSERT_EQ(messageNames().size(), 2u * perSide);
  Side direct(share, "direct"), over(mnt, "mount");
  std::set<std::string> lines;
  for (int n = 0; n < 2 * perSide; ++n) {
    const StoredMessage m = readMessageCopy(over.s, 7, n);
    ASSERT_EQ(m.lineCount, 1) << n;
    EXPECT_EQ(m.text.line(0).rfind(m.sender == 3 ? "direct copy " : "mount copy ", 0), 0u) << m.text.line(0);
    lines.insert(m.text.line(0));
  }
  EXPECT_EQ(lines.size(), 2u * perSide);  // none lost, none mixed, none twice
  EXPECT_EQ(countWaitingMessages(direct.s, 7), 2 * perSide);
  EXPECT_EQ(countWaitingMessages(over.s, 7), 2 * perSide);
  EXPECT_EQ(direct.errors + over.errors, 0);
}

TEST_F(MessagesOverSshfs, FilesRewrittenOnOneSideAreReadOnTheOther) {
  Side over(mnt, "mount");
  std::string table(shell::operatorFileSize, '\0');
  for (char version : {'1', '2', '3', '4'}) {
    SCOPED_TRACE(version);
    table[0] = version;
    if (version % 2) {
      ASSERT_TRUE(directly([&] {
        Side direct(share, "direct");
        return direct.hm.dos().replaceFile("C:\\MENUDIR\\MENU.DAT", table) && direct.errors == 0;
      }));
      EXPECT_TRUE(over.hm.dos().readFile("C:\\MENUDIR\\MENU.DAT") == table);
    } else {
      ASSERT_TRUE(over.hm.dos().replaceFile("C:\\MENUDIR\\MENU.DAT", table));
      EXPECT_TRUE(directly([&] {
        Side direct(share, "direct");
        return direct.hm.dos().readFile("C:\\MENUDIR\\MENU.DAT") == table;
      }));
    }
  }
  EXPECT_EQ(over.errors, 0);
}

TEST_F(MessagesOverSshfs, ANumberTakenOnTheOtherSideIsPassedOverThroughTheMount) {
  Side direct(share, "direct"), over(mnt, "mount");
  ASSERT_TRUE(writeMessageCopy(direct.s, textOf("Sent here first"), nobody, 7, 3).sent());
  // What the mount says to a link onto a name that is there.
  std::ofstream(mnt + "/C/MENUDIR/probe") << "x";
  const int linked = link((mnt + "/C/MENUDIR/probe").c_str(), (mnt + "/C/MENUDIR/MESS07.000").c_str());
  const int error = errno;
  fs::remove(mnt + "/C/MENUDIR/probe");
  ASSERT_NE(linked, 0);
  RecordProperty("link_onto_a_taken_name", strerror(error));
  std::printf("a link onto a taken name over the mount: %s\n", strerror(error));
  // The number the other side holds is passed over without a disk error.
  const platform::Dos::Published p =
      over.hm.dos().publishNew("C:\\MENUDIR\\", {"MESS07.000", "MESS07.001"}, "mine");
  ASSERT_EQ(p.outcome, platform::Dos::Published::Outcome::published) << strerror(error);
  EXPECT_EQ(p.index, 1u);
  EXPECT_EQ(readMessageCopy(direct.s, 7, 0).text.line(0), "Sent here first");
  EXPECT_EQ(slurp(share + "/C/MENUDIR/MESS07.001"), "mine");
  EXPECT_EQ(over.errors, 0);
  EXPECT_EQ(messageNames(), (std::vector<std::string>{"MESS07.000", "MESS07.001"}));
}

}  // namespace
}  // namespace messages
