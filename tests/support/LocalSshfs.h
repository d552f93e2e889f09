#pragma once
// A folder and the same folder through a local sshfs mount: a throwaway
// account, an sshd of its own on a free local port (temporary host key, key
// authentication), the folder mounted without a directory cache. Root only;
// start() says why not when it cannot be had. Everything goes at the end:
// the mount (lazily), the sshd, the account's processes, the account.
#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/LocalPorts.h"
#include "tests/support/Tmux.h"

namespace harness {

class LocalSshfs {
 public:
  std::string dir, share, mnt;  // share: the folder itself; mnt: the same through the mount
  uid_t uid = 0;
  gid_t gid = 0;

  LocalSshfs() = default;
  LocalSshfs(const LocalSshfs&) = delete;
  LocalSshfs& operator=(const LocalSshfs&) = delete;
  ~LocalSshfs() { stop(); }

  // Empty when the mount is there, else why not.
  std::string start() {
    if (geteuid() != 0) return "a throwaway account, an sshd and a FUSE mount of the test's own need root";
    for (const char* p : {"/usr/sbin/sshd", "/usr/bin/ssh-keygen", "/usr/bin/sshfs", "/usr/sbin/useradd", "/usr/sbin/userdel"})
      if (access(p, X_OK) != 0) return std::string(p) + " is not installed (openssh-server, sshfs, passwd)";
    if (access("/dev/fuse", R_OK | W_OK) != 0) return "no /dev/fuse here";
    char pattern[] = "/tmp/zarvek-sshfs-XXXXXX";
    if (!mkdtemp(pattern)) return "cannot make a temporary folder";
    dir = pattern;
    chmod(dir.c_str(), 0755);
    share = dir + "/share";
    mnt = dir + "/mnt";
    std::filesystem::create_directories(share);
    std::filesystem::create_directories(mnt);
    user_ = "zvs" + std::to_string(getpid() % 1000000);
    if (run({"/usr/sbin/useradd", "-M", "-d", dir, "-s", "/bin/sh", "-p", "*", user_}) != 0) return "useradd failed";
    accountMade_ = true;
    const passwd* pw = getpwnam(user_.c_str());
    if (!pw) return "the new account is not found";
    uid = pw->pw_uid;
    gid = pw->pw_gid;
    // The folder belongs to the account the mount logs in as.
    if (chown(share.c_str(), uid, gid) != 0) return "cannot give the folder to the account";
    for (const char* key : {"host_key", "client_key"})
      if (run({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", dir + "/" + key}) != 0) return "ssh-keygen failed";
    std::filesystem::copy_file(dir + "/client_key.pub", dir + "/authorized_keys");
    std::filesystem::create_directories("/run/sshd");
    port_ = freePort();
    if (port_ <= 0) return "no free local port";
    std::ofstream(dir + "/sshd_config") << "Port " << port_ << "\nListenAddress 127.0.0.1\n"
                                        << "HostKey " << dir << "/host_key\nPidFile " << dir << "/sshd.pid\n"
                                        << "UsePAM no\nStrictModes no\nPasswordAuthentication no\n"
                                        << "KbdInteractiveAuthentication no\nPubkeyAuthentication yes\n"
                                        << "AuthorizedKeysFile " << dir << "/authorized_keys\n"
                                        << "AllowUsers " << user_ << "\n"
                                        << "Subsystem sftp internal-sftp\nLogLevel ERROR\n";
    sshd_ = fork();
    if (sshd_ == 0) {
      int fd = open((dir + "/sshd.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(fd, 1);
      dup2(fd, 2);
      execl("/usr/sbin/sshd", "/usr/sbin/sshd", "-D", "-e", "-f", (dir + "/sshd_config").c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 100 && !listening(port_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!listening(port_)) return "sshd did not start: " + slurp(dir + "/sshd.log");
    // No directory cache, so that each side sees the other's names at once.
    const int rc = run({"sshfs", "-p", std::to_string(port_), "-o", "IdentityFile=" + dir + "/client_key", "-o",
                        "StrictHostKeyChecking=no", "-o", "UserKnownHostsFile=/dev/null", "-o", "BatchMode=yes",
                        "-o", "ssh_command=ssh -F /dev/null", "-o", "dir_cache=no", "-o", "ConnectTimeout=5",
                        user_ + "@127.0.0.1:" + share, mnt},
                       dir + "/sshfs.log");
    if (rc != 0) return "sshfs could not mount (" + std::to_string(rc) + "): " + slurp(dir + "/sshfs.log");
    mounted_ = true;
    return "";
  }

  void stop() {
    if (mounted_ && run({"fusermount3", "-u", "-z", mnt}) != 0 && run({"fusermount", "-u", "-z", mnt}) != 0)
      umount2(mnt.c_str(), MNT_DETACH);
    mounted_ = false;
    if (sshd_ > 0) {
      kill(sshd_, SIGTERM);
      waitpid(sshd_, nullptr, 0);
      sshd_ = -1;
    }
    if (accountMade_) {
      // The sftp server of the mount, and whatever else of the account is left.
      std::error_code error;
      for (const auto& e : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = e.path().filename().string();
        struct stat st {};
        if (name.find_first_not_of("0123456789") == std::string::npos && stat(e.path().c_str(), &st) == 0 &&
            st.st_uid == uid)
          kill(std::atoi(name.c_str()), SIGKILL);
      }
      run({"/usr/sbin/userdel", user_});
      accountMade_ = false;
    }
    std::error_code ignored;
    if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    dir.clear();
  }

  // In a child: the rest of it runs as the account the mount logs in as, as
  // the processes of every host using a share would.
  void becomeTheAccount() const {
    if (setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0 || setresuid(uid, uid, uid) != 0) _exit(90);
  }
  // Runs `work` in a child as the account; true when it returned true.
  bool asTheAccount(const std::function<bool()>& work) const {
    pid_t pid = fork();
    if (pid == 0) {
      becomeTheAccount();
      _exit(work() ? 0 : 1);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  static std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  static int run(const std::vector<std::string>& argv, const std::string& log = "/dev/null") {
    const pid_t pid = harness::startInBackground(argv, log, true);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::string user_;
  bool accountMade_ = false, mounted_ = false;
  int port_ = -1;
  pid_t sshd_ = -1;
};

}  // namespace harness
