// The session side of the DOS layer: session names, the options and state a
// process takes from its environment and hands to a child, and the private
// session folders that hold each terminal's own copies of the session files.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "platform/Dos.h"
#include "platform/DosHost.h"
#include "platform/DosNames.h"
#include "platform/DosText.h"
#include "platform/HostIo.h"
#include "platform/Rights.h"

namespace platform {

using namespace doshost;

namespace {

// A part of a session name cut to at most `longest` characters; a cut part
// ends in a hash of the whole, so that long names that differ late stay apart.
std::string sessionPart(std::string_view part, size_t longest) {
  std::string clean;
  for (char c : part) {
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                c == '-' || c == '_' || c == '.';
    clean += keep ? c : '-';
  }
  if (clean.size() <= longest) return clean;
  uint32_t h = 2166136261u;
  for (char c : part) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  char tag[9];
  std::snprintf(tag, sizeof tag, "%08x", h);
  if (longest <= 9) return std::string(tag).substr(0, longest);
  return clean.substr(0, longest - 9) + "_" + tag;
}

}  // namespace

std::string Dos::sanitizeSessionName(std::string_view name) {
  if (name.substr(0, 5) == "/dev/") name.remove_prefix(5);
  std::string out;
  for (char c : name) {
    if (out.size() >= 64) break;
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                c == '-' || c == '_' || c == '.';
    out += keep ? c : '-';
  }
  if (!out.empty() && out[0] == '.') out[0] = '-';  // never ".", ".." or a hidden name
  if (out.empty()) out = "console";
  return out;
}

std::string Dos::defaultSessionName(std::string_view hostName, std::string_view account,
                                    std::string_view terminal) {
  std::string_view host = hostName.substr(0, hostName.find('.'));  // the short host name
  if (terminal.substr(0, 5) == "/dev/") terminal.remove_prefix(5);
  // 64 in all: the terminal whole (it tells the terminals of one host apart),
  // host and account cut with a hash when they are long.
  std::string tty = terminal.empty() ? std::string("console") : sessionPart(terminal, 20);
  std::string user = account.empty() ? std::string("nobody") : sessionPart(account, 20);
  std::string machine =
      host.empty() ? std::string("host") : sessionPart(host, 62 - tty.size() - user.size());
  return sanitizeSessionName(machine + "-" + user + "-" + tty);
}

std::string Dos::sessionFromEnvironment() {
  if (const char* s = std::getenv("ZARVEK_SESSION"); s && *s) return sanitizeSessionName(s);
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0) host[0] = 0;
  // The account that started the program, also when it runs with the machine's rights.
  std::string account;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name && *pw->pw_name)
    account = pw->pw_name;
  else
    account = "uid" + std::to_string(getuid());
  std::string terminal;
  for (int fd : {0, 1, 2}) {
    char buf[256];
    if (isatty(fd) && ttyname_r(fd, buf, sizeof buf) == 0) {
      terminal = buf;
      break;
    }
  }
  return defaultSessionName(host, account, terminal);
}

bool Dos::isSessionFileName(std::string_view dosName) {
  std::string n = dostext::upperCased(dosName);
  if (n.size() > 1 && n.back() == '.') n.pop_back();
  return n == "MENU.LOG" || n == "MTMP.BAT" || n == "MENU.BID" || n == "MENU.HUP" ||
         n == "MENU.DOS" || n == "MENU.TRY" || n == "MENU.ERR";
}

namespace {

// The machine a set-id program belongs to when it is not named: the folder
// that holds the drive folder the program lies in (root/C/MENUDIR/ZARVEK.EXE).
std::string ownProgramRoot() {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return {};
  std::string at(self, static_cast<size_t>(n));
  for (size_t slash = at.rfind('/'); slash != std::string::npos && slash > 0; slash = at.rfind('/')) {
    at.resize(slash);
    size_t parent = at.rfind('/');
    std::string_view name = std::string_view(at).substr(parent + 1);
    if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') return parent == 0 ? "/" : at.substr(0, parent);
  }
  return {};
}

}  // namespace

std::string Dos::rootOfOwnProgram() { return ownProgramRoot(); }

Dos::Options Dos::optionsFromEnvironment() {
  Options o;
  o.machineRights = rights::holdsMachineRights();
  if (const char* r = std::getenv("ZARVEK_ROOT"); r && *r) {
    o.root = r;
  } else if (o.machineRights) {
    // Never the caller's home: the machine the program itself belongs to.
    o.root = ownProgramRoot();
    if (o.root.empty()) o.root = "/nonexistent";
  } else {
    std::string data;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) {
      data = x;
    } else {
      const char* home = std::getenv("HOME");
      if (!home || !*home) {
        const passwd* pw = getpwuid(geteuid());
        home = pw && pw->pw_dir && *pw->pw_dir ? pw->pw_dir : "/";
      }
      data = std::string(home) + "/.local/share";
    }
    o.root = data + "/zarvek";
  }
  o.root = stripTrailingSlashes(absolutePath(o.root));
  for (char c = 'A'; c <= 'Z'; ++c) {
    std::string var = std::string("ZARVEK_DRIVE_") + c;
    if (const char* d = std::getenv(var.c_str()); d && *d)
      o.driveDirs[c] = stripTrailingSlashes(absolutePath(d));
  }
  o.session = sessionFromEnvironment();
  o.adoptEnvironment = true;
  return o;
}

std::optional<std::string> Dos::checkSessionFolder(const std::string& hostDir, bool create) {
  std::string folder = joinHost(hostDir, kSessionFolder);
  std::string mine = joinHost(folder, sessionFolderName());
  auto problem = [&](const std::string& path, const char* what) -> std::optional<std::string> {
    sessionProblem_ = "Session folder " + path + " " + what;
    return sessionProblem_;
  };
  const uid_t me = geteuid();
  struct stat st;
  if (fs_.lstat(folder, st) != 0) {
    if (errno != ENOENT || !create) return std::nullopt;  // nothing there yet: nothing to use
    if (!host::makeFolder(fs_, folder, options_.machineRights ? host::machineSessionsFolderMode : host::sessionsFolderMode) &&
        errno != EEXIST) {
      failWith(dostext::asciiUpper(driveOf(hostDir)), true, errno, "mkdir", folder);
      return problem(folder, "cannot be made");
    }
    if (fs_.lstat(folder, st) != 0) return problem(folder, "cannot be made");
  }
  if (S_ISLNK(st.st_mode)) return problem(folder, "is a link, not a folder");
  if (!S_ISDIR(st.st_mode)) return problem(folder, "is not a folder");
  if (st.st_uid == me) {
    // Made open by an earlier version: make it sticky, for the group only. On
    // a shared machine nobody but the machine makes session folders.
    mode_t want = options_.machineRights ? host::machineSessionsFolderMode
                                         : (st.st_mode & S_ISGID) | host::sessionsFolderMode;
    if ((st.st_mode & 07777) != want && fs_.chmod(folder, want) != 0)
      return problem(folder, "cannot be made sticky");
  } else if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(st.st_mode & S_ISVTX)) {
    return problem(folder, "lets other accounts replace session folders (not sticky)");
  }
  // A name another account took first (a folder, a link, a file of its own in
  // the group's sticky folder) keeps nobody out: this account's folder is then
  // one of its own under a name nobody can foresee.
  const std::string pending = options_.session + ".own-";  // no folder has this name
  if ((fs_.lstat(mine, st) == 0 && st.st_uid != me) || sessionFolder_ == pending) {
    std::optional<std::string> own = ownSessionFolderBeside(folder, create);
    if (!own) {
      // Until it is made, this session's files are nowhere, never another's.
      sessionFolder_ = pending;
      return create ? problem(joinHost(folder, pending + "XXXXXX"), "cannot be made") : std::nullopt;
    }
    sessionFolder_ = *own;
    mine = joinHost(folder, sessionFolder_);
  }
  if (fs_.lstat(mine, st) != 0) {
    if (errno != ENOENT || !create) return std::nullopt;
    // Owner-only: MENU.LOG holds the operator's (scrambled) password.
    if (!host::makeFolder(fs_, mine, host::privateFolderMode) && errno != EEXIST) {
      failWith(dostext::asciiUpper(driveOf(hostDir)), true, errno, "mkdir", mine);
      return problem(mine, "cannot be made");
    }
    if (fs_.lstat(mine, st) != 0) return problem(mine, "cannot be made");
  }
  if (S_ISLNK(st.st_mode)) return problem(mine, "is a link, not a folder");
  if (!S_ISDIR(st.st_mode)) return problem(mine, "is not a folder");
  if (st.st_uid != me) return problem(mine, "belongs to another account");
  if (st.st_mode & 077) return problem(mine, "is open to other accounts");
  sessionProblem_.reset();
  return std::nullopt;
}

std::optional<std::string> Dos::ownSessionFolderBeside(const std::string& folder, bool create) {
  const uid_t me = geteuid();
  const std::string prefix = options_.session + ".own-";
  std::optional<std::string> found;
  (void)host::forEachName(fs_, folder, [&](std::string_view name) {
    if (found || name.substr(0, prefix.size()) != prefix) return;
    struct stat st;
    std::string path = joinHost(folder, std::string(name));
    if (fs_.lstat(path, st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == me && !(st.st_mode & 077))
      found = std::string(name);
  });
  if (found || !create) return found;
  // A name nobody can foresee, made as mkdtemp makes one: 0700, never over another.
  static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device random;
  std::string path;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = prefix;
    for (int i = 0; i < 6; ++i) name += letters[random() % (sizeof letters - 1)];
    path = joinHost(folder, name);
    if (fs_.mkdir(path, 0700) == 0) return name;
    if (errno != EEXIST) break;
  }
  failWith(dostext::asciiUpper(driveOf(folder)), true, errno, "mkdir", path);
  return std::nullopt;
}

std::string Dos::sessionFolderName() const { return sessionFolder_.empty() ? options_.session : sessionFolder_; }

std::string Dos::sessionCopyPath(const std::string& hostDir, std::string_view name) const {
  return joinHost(joinHost(joinHost(hostDir, kSessionFolder), sessionFolderName()), std::string(name));
}

// This session's MENU.LOG and MTMP.BAT of a folder, as a search shows them:
// only from a session folder that passes its check.
std::vector<std::string> Dos::sessionCopiesIn(const std::string& hostDir) {
  std::vector<std::string> out;
  if (checkSessionFolder(hostDir, false)) return out;
  for (const char* name : {"MENU.LOG", "MTMP.BAT"}) {
    struct stat st;
    if (fs_.stat(sessionCopyPath(hostDir, name), st) == 0) out.push_back(name);
  }
  return out;
}

char Dos::driveOf(const std::string& hostDir) const {
  for (char d = 'A'; d <= 'Z'; ++d) {
    auto folder = driveFolder(d);
    if (folder &&
        (hostDir == *folder || hostDir.compare(0, folder->size() + 1, *folder + "/") == 0))
      return d;
  }
  return currentDrive_;
}

std::optional<std::string> Dos::sessionFolderProblem(std::string_view dosDirectory) {
  Resolved r;
  if (!resolve(dosDirectory, Intent::look, false, r) || !r.exists || !isFolder(r, false))
    return std::nullopt;
  return checkSessionFolder(r.hostPath, false);
}

std::optional<std::string> Dos::privateFolder() {
  std::string base = isDirectory(fs_, options_.root) ? options_.root : driveFolder('C').value_or("");
  if (base.empty() || !isDirectory(fs_, base)) return std::nullopt;
  if (checkSessionFolder(base, true)) return std::nullopt;
  return joinHost(joinHost(base, kSessionFolder), sessionFolderName());
}

void Dos::adoptEnvironmentState() {
  bool handedDown = false;
  for (char d = 'A'; d <= 'Z'; ++d) {
    std::string var = std::string("ZARVEK_CWD_") + d;
    const char* v = std::getenv(var.c_str());
    if (!v || !driveExists(d)) continue;
    // A directory that is gone leaves the drive at its root.
    if (!changeDirectory(std::string(1, d) + ":\\" + v)) currentDirs_[d] = "\\";
    handedDown = true;
  }
  if (const char* cur = std::getenv("ZARVEK_CUR_DRIVE"); cur && cur[0]) {
    if (setCurrentDrive(cur[0])) return;
  }
  if (handedDown) return;
  char buf[4096];
  if (getcwd(buf, sizeof buf)) {
    if (auto dos = dosPathOfHost(buf)) {
      char d = (*dos)[0];
      if (setCurrentDrive(d)) {
        // a directory gone since leaves the drive at its root.
        (void)changeDirectory(*dos);
        return;
      }
    }
  }
  // C is there whenever a working directory lies on no drive.
  (void)setCurrentDrive('C');
}

std::vector<std::pair<std::string, std::string>> Dos::stateForChild() const {
  std::vector<std::pair<std::string, std::string>> env;
  env.emplace_back("ZARVEK_ROOT", options_.root);
  for (const auto& [d, dir] : options_.driveDirs)
    env.emplace_back(std::string("ZARVEK_DRIVE_") + d, dir);
  env.emplace_back("ZARVEK_SESSION", options_.session);
  env.emplace_back("ZARVEK_CUR_DRIVE", std::string(1, currentDrive_));
  for (const auto& [d, dir] : currentDirs_) env.emplace_back(std::string("ZARVEK_CWD_") + d, dir);
  return env;
}

void Dos::takeStateFromChild(std::string_view stateText) {
  char newDrive = 0;
  size_t i = 0;
  while (i < stateText.size()) {
    size_t j = stateText.find('\n', i);
    if (j == std::string_view::npos) j = stateText.size();
    std::string_view line = stateText.substr(i, j - i);
    i = j + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "ZARVEK_CUR_DRIVE" && value.size() == 1) {
      newDrive = dostext::asciiUpper(value[0]);
    } else if (key.size() == 12 && key.substr(0, 11) == "ZARVEK_CWD_") {
      char d = dostext::asciiUpper(key[11]);
      if (d < 'A' || d > 'Z' || !driveExists(d)) continue;
      if (!changeDirectory(std::string(1, d) + ":\\" + std::string(value))) currentDirs_[d] = "\\";
    }
  }
  // a drive the state names but this machine lacks keeps the current one.
  if (newDrive) (void)setCurrentDrive(newDrive);
}

}  // namespace platform
