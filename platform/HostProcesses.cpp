#include "platform/HostProcesses.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string_view>

#include "platform/Dos.h"
#include "platform/TerminalSignals.h"
#include "platform/HandOver.h"
#include "platform/Rights.h"

extern char** environ;

namespace platform {

std::string commandProcessorPath() {
  const char* comspec = std::getenv("COMSPEC");
  if (comspec && *comspec) return comspec;
  return "C:\\COMMAND.COM";
}

namespace host {

void resetSignals() {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig)
    if (sig != SIGKILL && sig != SIGSTOP) sigaction(sig, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

namespace {

// What the child of spawnSharingMemory needs; it runs in this process's
// memory, on a stack of its own, while this process waits for its exec.
struct SharedSpawn {
  const char* file;
  char* const* argv;
  char* const* envp;
  const SpawnOptions* options;
  int error = 0;  // the child's errno when it could not exec
};

// Only system calls here: the memory is the parent's.
int sharedSpawnChild(void* data) {
  auto* job = static_cast<SharedSpawn*>(data);
  const SpawnOptions& o = *job->options;
  auto place = [](int fd, int target) {
    if (fd < 0) return 0;
    if (fd == target) return fcntl(target, F_SETFD, 0);  // keep it open across the exec
    return dup2(fd, target) < 0 ? -1 : 0;
  };
  int e = 0;
  if (place(o.stdinFd, 0) != 0 || place(o.stdoutFd, 1) != 0 || place(o.stderrFd, 2) != 0) e = errno;
  if (e == 0 && o.keepFd >= 0 && fcntl(o.keepFd, F_SETFD, 0) != 0) e = errno;
  if (e == 0 && o.dropRights) e = rights::dropInChild();
  if (e == 0 && !o.workingDirectory.empty() && chdir(o.workingDirectory.c_str()) != 0) e = errno;
  if (e == 0) {
    resetSignals();  // every disposition to the default, then nothing blocked
    execve(job->file, job->argv, job->envp);
    e = errno;
  }
  job->error = e;
  _exit(127);
}

// fork and exec without copying this process's memory first (the command
// processor starts two children in every item cycle): the child shares it
// until its exec, as vfork's does, with every signal blocked until it has
// set them all to their defaults, so no handler of ours runs in it.
pid_t spawnSharingMemory(const std::string& file, char* const* argv, char* const* envp,
                         const SpawnOptions& options) {
  constexpr size_t stackSize = 256 * 1024;
  void* stack = mmap(nullptr, stackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (stack == MAP_FAILED) return -1;
  SharedSpawn job{file.c_str(), argv, envp, &options};
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  pid_t pid = clone(sharedSpawnChild, static_cast<char*>(stack) + stackSize, CLONE_VM | CLONE_VFORK | SIGCHLD, &job);
  int e = errno;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  munmap(stack, stackSize);
  if (pid < 0) {
    errno = e;
    return -1;
  }
  if (job.error != 0) {
    waitFor(pid);
    errno = job.error;
    return -1;
  }
  return pid;
}

}  // namespace

pid_t spawn(const std::string& file, const std::vector<std::string>& argv, const SpawnOptions& options) {
  // Everything the child needs is built before the fork.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> env;
  for (const std::string& e : options.environment) env.push_back(const_cast<char*>(e.c_str()));
  env.push_back(nullptr);
  char* const* envp = options.environment.empty() ? environ : env.data();

  if (!options.inChild) return spawnSharingMemory(file, args.data(), envp, options);

  int report[2];  // the exec's errno comes back through it; closed by a successful exec
  if (pipe2(report, O_CLOEXEC) != 0) return -1;
  pid_t pid = fork();
  if (pid < 0) {
    int e = errno;
    close(report[0]);
    close(report[1]);
    errno = e;
    return -1;
  }
  if (pid == 0) {
    close(report[0]);
    // Pre: no wanted descriptor is 0, 1 or 2 unless it is that one itself.
    auto place = [](int fd, int target) {
      if (fd < 0) return;
      if (fd == target) {
        fcntl(target, F_SETFD, 0);  // keep it open across the exec
      } else {
        dup2(fd, target);
      }
    };
    place(options.stdinFd, 0);
    place(options.stdoutFd, 1);
    place(options.stderrFd, 2);
    int e = options.keepFd >= 0 && fcntl(options.keepFd, F_SETFD, 0) != 0 ? errno : 0;
    if (e == 0 && options.dropRights) e = rights::dropInChild();
    if (e == 0 && !options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0) e = errno;
    if (e == 0) {
      resetSignals();
      if (options.inChild) options.inChild();
      execve(file.c_str(), args.data(), envp);
      e = errno;
    }
    ssize_t ignored = write(report[1], &e, sizeof e);
    (void)ignored;
    _exit(127);
  }
  close(report[1]);
  int childErrno = 0;
  ssize_t n;
  do {
    n = read(report[0], &childErrno, sizeof childErrno);
  } while (n < 0 && errno == EINTR);
  close(report[0]);
  if (n == static_cast<ssize_t>(sizeof childErrno)) {
    waitFor(pid);
    errno = childErrno;
    return -1;
  }
  return pid;
}

int waitFor(pid_t pid) {
  int status = 0;
  for (;;) {
    // A child stopped by Ctrl-Z would leave us waiting for ever with nobody
    // at the keyboard able to go on: it is continued at once.
    pid_t r = waitpid(pid, &status, WUNTRACED);
    if (r == pid && WIFSTOPPED(status)) {
      kill(pid, SIGCONT);
      continue;
    }
    if (r == pid) break;
    if (r < 0 && errno == EINTR) continue;
    return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

namespace {
bool isExecutableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) &&
         access(path.c_str(), X_OK) == 0;
}
}  // namespace

std::optional<std::string> findProgram(const std::string& name) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string::npos) {
    if (isExecutableFile(name)) return name;
    return std::nullopt;
  }
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t i = 0;
  while (i <= dirs.size()) {
    size_t j = dirs.find(':', i);
    if (j == std::string::npos) j = dirs.size();
    std::string dir = dirs.substr(i, j - i);
    if (dir.empty()) dir = ".";
    std::string candidate = dir + "/" + name;
    if (isExecutableFile(candidate)) return candidate;
    i = j + 1;
  }
  return std::nullopt;
}

std::vector<std::string> splitWords(const std::string& line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
    if (j > i) words.push_back(line.substr(i, j - i));
    i = j;
  }
  return words;
}

std::string ownExecutable() {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  return n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string();
}

namespace {

constexpr std::string_view kStatePrefix = "zvstate-";

// State files still to be removed when the program exits without unwinding
// (std::exit on a hang-up). Leaked on purpose: used from an atexit handler.
std::set<std::string>& liveStateFiles() {
  static auto* files = new std::set<std::string>;
  return *files;
}

pid_t stateFileOwner = 0;  // a forked copy that exits leaves the parent's files alone

void removeLiveStateFiles() {
  if (getpid() != stateFileOwner) return;
  for (const std::string& path : liveStateFiles()) unlink(path.c_str());
  liveStateFiles().clear();
}

// Removes the state files that processes now ended left in a session folder
// (one killed outright leaves its file). The session name holds the host
// name, so the process ids in a session folder are this host's.
void sweepStateFiles(const std::string& folder) {
  DIR* d = opendir(folder.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    std::string_view name = e->d_name;
    if (!ChildStateFile::isStateFileName(name)) continue;
    std::string_view rest = name.substr(kStatePrefix.size());
    long pid = std::strtol(std::string(rest.substr(0, rest.find('-'))).c_str(), nullptr, 10);
    if (pid > 0 && pid != getpid() && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
      unlinkat(dirfd(d), e->d_name, 0);
  }
  closedir(d);
}

}  // namespace

bool ChildStateFile::isStateFileName(std::string_view name) {
  if (name.substr(0, kStatePrefix.size()) != kStatePrefix) return false;
  std::string_view rest = name.substr(kStatePrefix.size());
  size_t dash = rest.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash > 10) return false;
  for (char c : rest.substr(0, dash))
    if (c < '0' || c > '9') return false;
  return true;
}

ChildStateFile::ChildStateFile(Dos& dos) { make(dos); }

void ChildStateFile::make(Dos& dos) {
  std::optional<std::string> folder = dos.privateFolder();
  if (!folder) return;
  sweepStateFiles(*folder);
  path_ = *folder + "/" + std::string(kStatePrefix) + std::to_string(getpid()) + "-XXXXXX";
  int fd = mkostemp(path_.data(), O_CLOEXEC);  // 0600
  if (fd < 0) {
    path_.clear();
    return;
  }
  close(fd);
  static const bool registered = std::atexit(removeLiveStateFiles) == 0;
  (void)registered;
  stateFileOwner = getpid();
  liveStateFiles().insert(path_);
}

void ChildStateFile::drop() {
  if (path_.empty()) return;
  unlink(path_.c_str());
  liveStateFiles().erase(path_);
  path_.clear();
}

ChildStateFile::~ChildStateFile() { drop(); }

void ChildStateFile::prepare(Dos& dos) {
  if (!path_.empty()) {
    struct stat st;
    if (lstat(path_.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid()) {
      holdsReport_ = st.st_size != 0;
      empty();
      if (!path_.empty()) return;
    } else {
      drop();
    }
  }
  make(dos);
}

void ChildStateFile::takeBack(Dos& dos) {
  if (path_.empty()) return;
  int in = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
  if (in < 0) {
    drop();  // taken away or replaced by the child: made again for the next one
    return;
  }
  std::string text;
  char buf[4096];
  ssize_t n;
  while (text.size() < (1 << 16) && (n = ::read(in, buf, sizeof buf)) > 0)
    text.append(buf, static_cast<size_t>(n));
  close(in);
  holdsReport_ = !text.empty();
  if (!text.empty()) dos.takeStateFromChild(text);
}

void ChildStateFile::empty() {
  if (path_.empty() || !holdsReport_) return;
  int fd = ::open(path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
  if (fd < 0) {
    drop();
  } else {
    close(fd);
  }
  holdsReport_ = false;
}

}  // namespace host

namespace {

bool isStateVariable(std::string_view entry) {
  size_t eq = entry.find('=');
  std::string_view key = entry.substr(0, eq);
  return key == "ZARVEK_CUR_DRIVE" || key == "ZARVEK_STATE_RETURN" || key == "ZARVEK_ROOT" ||
         key == "ZARVEK_SESSION" || key == host::handOverVariable || key.substr(0, 11) == "ZARVEK_CWD_" ||
         key.substr(0, 13) == "ZARVEK_DRIVE_";
}

std::string stateText(const Dos& dos) {
  std::string text;
  for (const auto& [key, value] : dos.stateForChild())
    if (key == "ZARVEK_CUR_DRIVE" || key.rfind("ZARVEK_CWD_", 0) == 0) text += key + "=" + value + "\n";
  return text;
}

}  // namespace

HostProcesses::HostProcesses(Dos& dos) : dos_(dos) {
  // The channel a parent passed is this program's alone: no child inherits it.
  if (const char* v = std::getenv(host::handOverVariable); v && *v) {
    int fd = std::atoi(v);
    if (fd > 2) fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
}

namespace {

// A program of the machine's own that a set-id program starts with its
// rights kept: INSTALL.EXE and USAGE.EXE of a folder only the machine can change.
bool keepsRights(const std::string& file) {
  if (!rights::holdsMachineRights()) return false;
  std::string name = file.substr(file.rfind('/') + 1);
  return (name == "INSTALL.EXE" || name == "USAGE.EXE") && !rights::untrustedFile(file);
}

}  // namespace

bool HostProcesses::handOverBatch(const std::string& dosPath, bool prompt) {
  if (handOver_) close(handOver_->fd);
  handOver_.reset();
  // Without a channel (a start by hand) there is nobody to hand it to; a
  // command processor may still run the file by its name, but not one of a
  // shared machine, which cannot open it.
  if (!host::haveHandOverChannel()) return !rights::holdsMachineRights();
  const std::string full = dos_.fullDosPath(dosPath);
  const std::optional<std::string> file = dos_.hostPath(full);
  const int fd = file ? host::openForHandOver(*file) : -1;
  if (fd < 0) return false;
  handOver_ = PendingHandOver{full, fd, prompt};
  return true;
}

std::optional<std::string> HostProcesses::sendHandOver() {
  if (!handOver_) return std::nullopt;
  std::optional<std::string> problem;
  if (!host::handOver(handOver_->dosPath, handOver_->fd, handOver_->prompt))
    problem = "ZARVEK.EXE: " + handOver_->dosPath +
              " could not be handed to the command processor: " + std::strerror(errno) + "\n";
  close(handOver_->fd);
  handOver_.reset();
  return problem;
}

namespace {

// Checked when it was asked for, a hand-over fails only when the processor
// has gone or the host is out of memory: said on the terminal once the menu
// has handed it back.
void sayOnTerminal(const std::optional<std::string>& problem) {
  if (problem && ::write(STDERR_FILENO, problem->data(), problem->size()) < 0) {
    // Nowhere left to say it.
  }
}

}  // namespace

HostProcesses::~HostProcesses() {
  returnStateToParent();
  if (handOver_) close(handOver_->fd);
}

std::optional<std::string> HostProcesses::programFile(const std::string& dosProgram) {
  if (dosProgram.empty()) return std::nullopt;
  std::string file;
  if (dosProgram[0] == '/') {
    file = dosProgram;
  } else {
    auto host = dos_.hostPath(dosProgram);
    if (!host) return std::nullopt;
    file = *host;
  }
  struct stat st;
  if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(file.c_str(), X_OK) != 0) return std::nullopt;
  return file;
}

std::vector<std::string> HostProcesses::childEnvironment(const std::string& stateFile, bool withRights) const {
  std::vector<std::string> env;
  // A program that runs with the caller's rights gets the caller's own
  // environment; one of the machine's own keeps the environment checked at the start.
  if (!withRights && !rights::callerEnvironment().empty()) {
    for (const std::string& e : rights::callerEnvironment())
      if (!isStateVariable(e)) env.push_back(e);
  } else {
    for (char** e = environ; e && *e; ++e)
      if (!isStateVariable(*e)) env.emplace_back(*e);
  }
  for (const auto& [key, value] : dos_.stateForChild()) env.push_back(key + "=" + value);
  if (!stateFile.empty()) env.push_back("ZARVEK_STATE_RETURN=" + stateFile);
  return env;
}

std::string HostProcesses::hostWorkingDirectory() {
  char d = dos_.currentDrive();
  if (!dos_.driveExists(d)) return {};
  auto host = dos_.hostPath(std::string(1, d) + ":" + dos_.currentDirectory(d));
  return host ? *host : std::string();
}

int HostProcesses::run(const std::string& dosProgram, const std::vector<std::string>& args) {
  auto file = programFile(dosProgram);
  if (!file) return -1;

  if (!stateFile_) {
    stateFile_ = std::make_unique<host::ChildStateFile>(dos_);
  } else {
    stateFile_->prepare(dos_);
  }
  std::vector<std::string> argv{*file};
  argv.insert(argv.end(), args.begin(), args.end());
  host::SpawnOptions options;
  const bool withRights = keepsRights(*file);
  options.dropRights = rights::holdsMachineRights() && !withRights;
  options.environment = childEnvironment(options.dropRights ? "" : stateFile_->path(), withRights);
  options.workingDirectory = hostWorkingDirectory();
  options.inChild = inChild;

  if (beforeRun) beforeRun();
  pid_t pid = host::spawn(*file, argv, options);
  // A hang-up meanwhile ends the child first: this program ends once it has.
  if (pid > 0) terminalSignals::forwardHangUpTo(pid);
  int status = pid < 0 ? -1 : host::waitFor(pid);
  terminalSignals::forwardHangUpTo(0);
  if (afterRun) afterRun();
  stateFile_->takeBack(dos_);
  stateFile_->empty();
  return status;
}

bool HostProcesses::replace(const std::string& dosProgram, const std::vector<std::string>& args) {
  auto file = programFile(dosProgram);
  if (!file) return false;
  std::vector<std::string> argv{*file};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> argp;
  for (std::string& a : argv) argp.push_back(a.data());
  argp.push_back(nullptr);
  // The replacement inherits the parent's ZARVEK_STATE_RETURN and reports there.
  const char* ret = std::getenv("ZARVEK_STATE_RETURN");
  const bool withRights = keepsRights(*file);
  std::vector<std::string> env = childEnvironment(ret ? ret : "", withRights);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  int here = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::string cwd = hostWorkingDirectory();
  const std::optional<std::string> notHanded = sendHandOver();
  if (beforeExec) beforeExec();
  sayOnTerminal(notHanded);
  // Anything but the machine's own program runs with the caller's rights alone.
  if (rights::holdsMachineRights() && !withRights && rights::dropInChild() != 0) {
    if (afterExecFailed) afterExecFailed();
    return false;
  }
  if (!cwd.empty() && chdir(cwd.c_str()) != 0) {
    // Runs in the folder it was started from.
  }
  execve(file->c_str(), argp.data(), envp.data());
  if (here >= 0) {
    if (fchdir(here) != 0) {
      // Nothing left to restore to.
    }
    close(here);
  }
  if (afterExecFailed) afterExecFailed();
  return false;
}

void HostProcesses::returnStateToParent() {
  const char* path = std::getenv("ZARVEK_STATE_RETURN");
  if (!path || !*path) return;
  // The parent made the file; never create one elsewhere.
  int fd = ::open(path, O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
  if (fd < 0) return;
  std::string text = stateText(dos_);
  ssize_t ignored = ::write(fd, text.data(), text.size());
  (void)ignored;
  close(fd);
}

void HostProcesses::exit(int status) {
  const std::optional<std::string> notHanded = sendHandOver();
  returnStateToParent();
  if (beforeExit) beforeExit();
  sayOnTerminal(notHanded);
  std::fflush(nullptr);
  std::exit(status);
}

}  // namespace platform
