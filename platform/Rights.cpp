#include "platform/Rights.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/auxv.h>
#include <sys/fsuid.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/HostProcesses.h"

extern char** environ;

namespace platform::rights {

namespace {

// Process-wide by nature, as the ids themselves are: set once, before main's
// first real step, and only read afterwards.
struct State {
  bool holds = false;
  uid_t ruid = 0, euid = 0;
  gid_t rgid = 0, egid = 0;
  std::vector<std::string> callerEnvironment;
};

State& state() {
  static State s{false, getuid(), geteuid(), getgid(), getegid(), {}};
  return s;
}

bool allOf(std::string_view v, std::string_view allowed, size_t longest) {
  if (v.empty() || v.size() > longest) return false;
  for (char c : v) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              allowed.find(c) != std::string_view::npos;
    if (!ok) return false;
  }
  return true;
}

bool printable(std::string_view v, size_t longest) {
  if (v.size() > longest) return false;
  for (unsigned char c : v)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

// A folder the caller named, as the path a set-id program goes on with: its
// real path, and only when that and every folder above it are trusted. A link
// of the caller's own on the way is resolved now, so that it cannot be turned
// elsewhere once the folder has been checked.
std::optional<std::string> trustedFolderPath(std::string_view v) {
  if (v.empty() || v.front() != '/' || !printable(v, PATH_MAX)) return std::nullopt;
  char real[PATH_MAX];
  if (!realpath(std::string(v).c_str(), real) || untrustedFolder(real)) return std::nullopt;
  return std::string(real);
}

// The hand-over channel a parent program passed: a socket, nothing else.
int channelDescriptor() {
  const char* v = std::getenv("ZARVEK_HANDOVER_FD");
  if (!v || !allOf(v, "", 9)) return -1;
  long fd = std::strtol(v, nullptr, 10);
  if (fd < 3 || fd > INT_MAX) return -1;
  struct stat st;
  if (fstat(static_cast<int>(fd), &st) != 0 || !S_ISSOCK(st.st_mode)) return -1;
  return static_cast<int>(fd);
}

// The variables other than folders that a set-id start keeps, each value checked.
bool keptVariable(std::string_view name, std::string_view value) {
  if (name == "TERM") return allOf(value, "._+-", 64);
  if (name == "LANG" || name == "LANGUAGE" || name.substr(0, 3) == "LC_") return allOf(value, "._@-:", 64);
  if (name == "TZ") return printable(value, 64) && value.find("..") == std::string_view::npos;
  if (name == "NO_COLOR") return true;
  if (name == "COLUMNS" || name == "LINES") return allOf(value, "", 5);
  if (name == "ZARVEK_CUR_DRIVE") return allOf(value, "", 1);
  if (name.size() == 12 && name.substr(0, 11) == "ZARVEK_CWD_") return printable(value, 260);
  if (name == "ZARVEK_BOOT") return allOf(value, ".-", 64);
  if (name == "ZARVEK_DATE_ORDER") return allOf(value, "", 1);
  // Used with the caller's rights only (Printer, AsCaller).
  if (name == "ZARVEK_PRN") return printable(value, PATH_MAX);
  if (name == "ZARVEK_MACHINE") return allOf(value, "", 8);
  // Run only with the caller's rights (a child that drops them).
  if (name == "COMSPEC") return printable(value, PATH_MAX);
  return false;
}

// What a set-id start keeps of its environment: the terminal and locale, the
// machine's settings that steer nothing outside it; a folder as its real path.
std::optional<std::string> keptValue(std::string_view name, std::string_view value) {
  if (name == "ZARVEK_ROOT" || (name.size() == 14 && name.substr(0, 13) == "ZARVEK_DRIVE_"))
    return trustedFolderPath(value);
  if (keptVariable(name, value)) return std::string(value);
  return std::nullopt;
}

void closeInheritedDescriptors(int keep) {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // A missing standard descriptor would be taken by the next file opened.
    int null = ::open("/dev/null", O_RDWR);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
  auto closeRange = [](unsigned first, unsigned last) {
    if (first > last) return;
#ifdef SYS_close_range
    if (syscall(SYS_close_range, first, last, 0) == 0) return;
#endif
    long most = sysconf(_SC_OPEN_MAX);
    unsigned top = most > 0 && static_cast<unsigned long>(most) < last ? static_cast<unsigned>(most) : last;
    for (unsigned fd = first; fd <= top && fd != UINT_MAX; ++fd) close(static_cast<int>(fd));
  };
  if (keep < 3) {
    closeRange(3, UINT_MAX);
  } else {
    closeRange(3, static_cast<unsigned>(keep) - 1);
    closeRange(static_cast<unsigned>(keep) + 1, UINT_MAX);
  }
}

void cutEnvironment(int channel) {
  State& s = state();
  std::vector<std::pair<std::string, std::string>> kept;
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry = *e;
    s.callerEnvironment.emplace_back(entry);
    size_t eq = entry.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view name = entry.substr(0, eq), value = entry.substr(eq + 1);
    if (std::optional<std::string> keep = keptValue(name, value))
      kept.emplace_back(name, std::move(*keep));
  }
  clearenv();
  for (const auto& [name, value] : kept) setenv(name.c_str(), value.c_str(), 1);
  setenv("PATH", "/usr/bin:/bin", 1);
  if (channel >= 0) setenv("ZARVEK_HANDOVER_FD", std::to_string(channel).c_str(), 1);
}

[[noreturn]] void cannotDrop() {
  static const char line[] = "The machine's rights cannot be given up; nothing is run.\n";
  ssize_t ignored = write(2, line, sizeof line - 1);
  (void)ignored;
  _exit(126);
}

void dropForGood() {
  State& s = state();
  if (setresgid(s.rgid, s.rgid, s.rgid) != 0 || setresuid(s.ruid, s.ruid, s.ruid) != 0) cannotDrop();
  if (geteuid() != s.ruid || getegid() != s.rgid) cannotDrop();
  s.euid = s.ruid;
  s.egid = s.rgid;
  s.holds = false;
}

std::optional<uid_t>& cachedMachineUid() {
  static std::optional<uid_t> uid = [] {
    std::optional<uid_t> found;
    if (const passwd* pw = getpwnam(machineAccount)) found = pw->pw_uid;
    return found;
  }();
  return uid;
}

std::optional<std::string> ownerProblem(const std::string& path, const struct stat& st, bool folder) {
  std::optional<uid_t> machine = machineAccountUid();
  std::optional<gid_t> machineGroup = machineAccountGid();
  if (st.st_uid != 0 && (!machine || st.st_uid != *machine))
    return path + " belongs to another account";
  bool sticky = folder && (st.st_mode & S_ISVTX);
  if ((st.st_mode & S_IWOTH) && !sticky) return path + " can be changed by other accounts";
  if ((st.st_mode & S_IWGRP) && !sticky && st.st_gid != 0 && (!machineGroup || st.st_gid != *machineGroup))
    return path + " can be changed by its group";
  return std::nullopt;
}

}  // namespace

void secureStart(bool mayHoldRights) {
  State& s = state();
  bool setId = s.ruid != s.euid || s.rgid != s.egid || getauxval(AT_SECURE) != 0;
  if (!setId) return;
  std::optional<uid_t> machine = machineAccountUid();
  std::optional<gid_t> machineGroup = machineAccountGid();
  if (!mayHoldRights || !machine || s.euid != *machine || !machineGroup || s.egid != *machineGroup) {
    dropForGood();
    return;
  }
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  struct rlimit none {0, 0};
  setrlimit(RLIMIT_CORE, &none);
  umask(077);
  host::resetSignals();  // dispositions and mask the caller left are not ours
  int channel = channelDescriptor();
  closeInheritedDescriptors(channel);
  cutEnvironment(channel);
  s.holds = true;
}

bool holdsMachineRights() { return state().holds; }
uid_t callerUid() { return state().ruid; }
gid_t callerGid() { return state().rgid; }
uid_t effectiveUid() { return state().euid; }

std::optional<uid_t> machineAccountUid() { return cachedMachineUid(); }

std::optional<gid_t> machineAccountGid() {
  static std::optional<gid_t> gid = [] {
    std::optional<gid_t> found;
    if (const passwd* pw = getpwnam(machineAccount)) found = pw->pw_gid;
    return found;
  }();
  return gid;
}

const std::vector<std::string>& callerEnvironment() { return state().callerEnvironment; }

int dropInChild() {
  const State& s = state();
  if (syscall(SYS_setresgid, s.rgid, s.rgid, s.rgid) != 0) return errno;
  if (syscall(SYS_setresuid, s.ruid, s.ruid, s.ruid) != 0) return errno;
  return 0;
}

AsCaller::AsCaller() {
  const State& s = state();
  if (!s.holds) return;
  setfsgid(s.rgid);
  setfsuid(s.ruid);
  switched_ = true;
}

AsCaller::~AsCaller() {
  if (!switched_) return;
  const State& s = state();
  setfsuid(s.euid);
  setfsgid(s.egid);
}

std::optional<std::string> untrustedFolder(const std::string& path) {
  char real[PATH_MAX];
  if (!realpath(path.c_str(), real)) return path + " cannot be found";
  std::string at = real;
  for (;;) {
    struct stat st;
    if (lstat(at.c_str(), &st) != 0) return at + " cannot be read";
    if (!S_ISDIR(st.st_mode)) return at + " is not a folder";
    if (std::optional<std::string> problem = ownerProblem(at, st, true)) return problem;
    if (at == "/") return std::nullopt;
    size_t slash = at.rfind('/');
    at = slash == 0 ? "/" : at.substr(0, slash);
  }
}

std::optional<std::string> untrustedFile(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return path + " cannot be found";
  if (S_ISLNK(st.st_mode)) {
    char real[PATH_MAX];
    if (!realpath(path.c_str(), real) || stat(real, &st) != 0) return path + " is a link that leads nowhere";
    return untrustedFile(real);
  }
  if (!S_ISREG(st.st_mode)) return path + " is not a regular file";
  if (std::optional<std::string> problem = ownerProblem(path, st, false)) return problem;
  // Where the host honours no set-id (a share mounted nosuid), it trusts the
  // code there with no rights: neither does the machine.
  struct statvfs vfs;
  if (statvfs(path.c_str(), &vfs) != 0) return path + " cannot be read";
  if (vfs.f_flag & ST_NOSUID) return path + " lies on a file system mounted nosuid";
  size_t slash = path.rfind('/');
  return untrustedFolder(slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash));
}

}  // namespace platform::rights

#if defined(__SANITIZE_ADDRESS__)
#define ZARVEK_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZARVEK_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef ZARVEK_ADDRESS_SANITIZER
// Sanitizer builds only. The leak check at exit traces the process, which the
// kernel forbids for one started set-id (and such a start cannot read its
// own environment for ASAN_OPTIONS): it is left out there, and only there,
// so that a set-id run ends with its own status.
extern "C" const char* __asan_default_options() { return getauxval(AT_SECURE) ? "detect_leaks=0" : ""; }
#endif
