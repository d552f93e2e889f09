#include "platform/Printer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/HostIo.h"
#include "platform/HostProcesses.h"
#include "platform/Rights.h"

namespace platform {

namespace {

bool isPipeTarget(const std::string& target) { return !target.empty() && target[0] == '|'; }

// Writes everything with SIGPIPE ignored, so that a printing program that
// quits early gives EPIPE instead of ending us.
bool writeAllNoSigpipe(int fd, const char* data, size_t size) {
  struct sigaction ign {}, old;
  ign.sa_handler = SIG_IGN;
  sigemptyset(&ign.sa_mask);
  sigaction(SIGPIPE, &ign, &old);
  bool ok = host::writeAll(fd, std::string_view(data, size));
  int e = errno;
  sigaction(SIGPIPE, &old, nullptr);
  errno = e;
  return ok;
}

}  // namespace

HostPrinter::HostPrinter(std::string target, CriticalErrorHook& hook) : target_(std::move(target)), hook_(hook) {}

HostPrinter::~HostPrinter() { finish(false); }

std::string HostPrinter::targetFromEnvironment(const std::string& machineRoot) {
  if (const char* t = std::getenv("ZARVEK_PRN"); t && *t) return t;
  return machineRoot + "/PRN.TXT";
}

bool HostPrinter::fail(std::string detail) {
  jobFailed_ = true;
  CriticalError e;
  e.kind = CriticalError::Kind::device;
  e.writing = true;
  e.detail = std::move(detail);
  hook_.raise(e);
  return false;
}

bool HostPrinter::ready() {
  if (isPipeTarget(target_)) {
    if (childPid_ > 0) return true;
    auto words = host::splitWords(target_.substr(1));
    return !words.empty() && host::findProgram(words[0]).has_value();
  }
  if (target_.empty()) return false;
  struct stat st;
  if (stat(target_.c_str(), &st) == 0)
    return !S_ISDIR(st.st_mode) && faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) == 0;
  // Not there yet: ready when it could be made.
  size_t slash = target_.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : target_.substr(0, slash);
  return faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

bool HostPrinter::startProgram() {
  auto words = host::splitWords(target_.substr(1));
  if (words.empty()) return false;
  auto file = host::findProgram(words[0]);
  if (!file) return false;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  host::SpawnOptions options;
  options.stdinFd = fds[0];
  options.stdoutFd = devnull;
  options.stderrFd = devnull;
  // The printer is the caller's to name: its program runs with the caller's rights.
  options.dropRights = rights::holdsMachineRights();
  pid_t pid = host::spawn(*file, words, options);
  close(fds[0]);
  if (devnull >= 0) close(devnull);
  if (pid < 0) {
    close(fds[1]);
    return false;
  }
  pipeFd_ = fds[1];
  childPid_ = static_cast<int>(pid);
  return true;
}

bool HostPrinter::write(std::string_view bytes) {
  if (isPipeTarget(target_)) {
    // The rest of a job whose program failed must not start it again with
    // only the tail of the printout; the failure was reported once.
    if (jobFailed_) return false;
    if (pipeFd_ < 0 && !startProgram()) return fail("cannot start " + target_.substr(1));
    if (writeAllNoSigpipe(pipeFd_, bytes.data(), bytes.size())) return true;
    std::string why = std::strerror(errno);
    finish(false);
    return fail("write to " + target_.substr(1) + ": " + why);
  }
  // A printer the user names is followed as given; the default PRN.TXT in the
  // shared machine root is never reached through a link, and is for the group.
  const char* named = std::getenv("ZARVEK_PRN");
  // Opened with the caller's rights: a set-id program never writes a file of
  // the machine's because the caller named it.
  rights::AsCaller asCaller;
  int fd = named && target_ == named
               ? ::open(target_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666)
               : host::openForWriting(host::kernel(), target_, O_WRONLY | O_APPEND, host::sharedFileMode);
  if (fd < 0) return fail("open " + target_ + ": " + std::strerror(errno));
  bool ok = writeAllNoSigpipe(fd, bytes.data(), bytes.size());
  int e = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    e = errno;
  }
  if (!ok) return fail("write " + target_ + ": " + std::strerror(e));
  return true;
}

bool HostPrinter::drained() {
  for (;;) {
    int pending = 0;
    if (ioctl(pipeFd_, FIONREAD, &pending) != 0) return true;  // cannot tell: its status decides
    if (pending == 0) return true;
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(childPid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == childPid_)
      return false;  // ended with bytes of the job still in the pipe
    struct timespec pause = {0, 2 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
}

bool HostPrinter::finish(bool report) {
  if (childPid_ < 0) return true;
  // The program has taken the job only once it has read every byte: one
  // that quits early with status 0 printed nothing of the rest.
  const bool tookAll = drained();
  close(pipeFd_);
  pipeFd_ = -1;
  int status = host::waitFor(childPid_);
  childPid_ = -1;
  if (report && status != 0) return fail(target_.substr(1) + " ended with status " + std::to_string(status));
  if (report && !tookAll) return fail(target_.substr(1) + " ended before it read the whole printout");
  return status == 0 && tookAll;
}

bool HostPrinter::endJob() {
  // A write that failed already ended a program's job quietly and was reported.
  bool ok = finish(true) && !jobFailed_;
  jobFailed_ = false;
  return ok;
}

}  // namespace platform
