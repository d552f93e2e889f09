// The DOS of one machine: its drives, their current directories, the disk
// errors it reports, and DOS paths resolved to host files. Its files are
// DosFiles.cpp, its searches DosSearch.cpp, its sessions DosSession.cpp.
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/Dos.h"
#include "platform/DosHost.h"
#include "platform/DosNames.h"
#include "platform/DosText.h"
#include "platform/HostIo.h"

namespace platform {

using namespace doshost;
using namespace dosnames;

Dos::Dos(Options options, CriticalErrorHook& hook, host::FileSystem& fs)
    : options_(std::move(options)), hook_(hook), fs_(fs) {
  options_.root = stripTrailingSlashes(options_.root);
  std::map<char, std::string> dirs;
  for (auto& [letter, dir] : options_.driveDirs)
    if (!dir.empty()) dirs[dostext::asciiUpper(letter)] = stripTrailingSlashes(dir);
  options_.driveDirs = std::move(dirs);
  options_.session = sanitizeSessionName(options_.session);
  if (options_.adoptEnvironment) {
    adoptEnvironmentState();
    if (const char* boot = std::getenv("ZARVEK_BOOT")) bootId_ = boot;
  }
}

std::optional<std::string> Dos::driveFolder(char drive) const {
  drive = dostext::asciiUpper(drive);
  if (drive < 'A' || drive > 'Z') return std::nullopt;
  auto it = options_.driveDirs.find(drive);
  if (it != options_.driveDirs.end()) return it->second;
  return options_.root + "/" + drive;
}

bool Dos::driveExists(char drive) const {
  auto folder = driveFolder(drive);
  return folder && isDirectory(fs_, *folder);
}

bool Dos::setCurrentDrive(char drive) {
  drive = dostext::asciiUpper(drive);
  const std::optional<std::string> folder = driveFolder(drive);
  struct stat st;
  if (!folder) return false;
  if (fs_.stat(*folder, st) != 0) {
    // A drive whose folder cannot be looked at is not ready: a disk error, as on DOS.
    if (errno != ENOENT && errno != ENOTDIR) failWith(drive, false, errno, "stat", *folder);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) return false;
  currentDrive_ = drive;
  return true;
}

std::string Dos::currentDirectory(char drive) const {
  auto it = currentDirs_.find(dostext::asciiUpper(drive));
  if (it == currentDirs_.end() || it->second.empty()) return "\\";
  return it->second;
}

void Dos::raiseDiskError(char drive, bool writing, std::string detail) {
  CriticalError e;
  e.kind = CriticalError::Kind::disk;
  e.drive = dostext::asciiUpper(drive);
  e.writing = writing;
  e.detail = std::move(detail);
  hook_.raise(e);
}

void Dos::raiseDiskErrorOf(char drive, bool writing, int error, const std::string& what) {
  if (isDiskErrno(error)) raiseDiskError(drive, writing, what + ": " + std::strerror(error));
  errno = error;
}

bool Dos::isFolder(const Resolved& r, bool writing) {
  struct stat st;
  if (fs_.stat(r.hostPath, st) == 0) return S_ISDIR(st.st_mode);
  if (errno != ENOENT && errno != ENOTDIR) failWith(r.drive, writing, errno, "stat", r.hostPath);
  return false;
}

bool Dos::failWith(char drive, bool writing, int error, const char* what, const std::string& path) {
  if (isDiskErrno(error)) raiseDiskError(drive, writing, std::string(what) + " " + path + ": " + std::strerror(error));
  errno = error;
  return false;
}

bool Dos::resolve(std::string_view dosPath, Intent intent, bool writing, Resolved& out) {
  out = Resolved{};
  if (dosPath.find('\0') != std::string_view::npos) return false;
  char drive = currentDrive_;
  std::string_view rest = dosPath;
  if (rest.size() >= 2 && rest[1] == ':') {
    char d = dostext::asciiUpper(rest[0]);
    if (d < 'A' || d > 'Z') return false;
    drive = d;
    rest.remove_prefix(2);
  }
  out.drive = drive;
  if (!driveExists(drive)) {
    raiseDiskError(drive, writing, "drive folder missing: " + driveFolder(drive).value_or("?"));
    errno = ENODEV;
    return false;
  }
  std::vector<std::string> base;
  if (rest.empty() || !isSeparator(rest[0])) base = splitDosDirectory(currentDirectory(drive));
  std::vector<std::string> parts = normalizeComponents(std::move(base), rest);

  std::string dir = *driveFolder(drive);
  out.hostDir = dir;
  out.hostPath = dir;
  if (parts.empty()) {
    out.root = true;
    out.exists = true;
    return true;
  }
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    std::string host;
    if (int e = findInDirectory(fs_, dir, parts[i], host)) return failWith(drive, writing, e, "search", dir);
    dir = joinHost(dir, host);
    struct stat folder;
    if (fs_.stat(dir, folder) != 0) {
      // Gone between the listing and now is no folder; anything else is a disk error.
      if (errno == ENOENT || errno == ENOTDIR) {
        errno = ENOTDIR;
        return false;
      }
      return failWith(drive, writing, errno, "stat", dir);
    }
    if (!S_ISDIR(folder.st_mode)) {
      errno = ENOTDIR;
      return false;
    }
    // The DOS name is the one the directory shows; looked up again only for long names.
    std::string shown = dostext::upperCased(host);
    if (!dostext::isValid83(host)) {
      std::vector<NamedEntry> entries;
      listDirectory(fs_, dir.substr(0, dir.size() - host.size() - 1), entries);
      for (const NamedEntry& e : entries)
        if (e.host == host) shown = e.dos;
    }
    out.dosNames.push_back(shown);
  }
  out.hostDir = dir;
  const std::string& last = parts.back();
  if ((intent == Intent::create || writing) && deviceName(last)) {
    errno = EINVAL;  // a device, as DOS treats the name: never a file made or written
    return false;
  }
  if (isSessionFileName(last)) {
    std::string name = dostext::upperCased(last);
    if (name.back() == '.') name.pop_back();
    out.session = true;
    out.dosNames.push_back(name);
    // What a folder that fails the check holds is never taken for this session's.
    const bool usable = !checkSessionFolder(dir, false);
    out.hostPath = joinHost(joinHost(joinHost(dir, kSessionFolder), sessionFolderName()), name);
    struct stat st;
    out.exists = usable && fs_.lstat(out.hostPath, st) == 0;
    // A copy that cannot be looked at is no missing one: a disk error.
    if (usable && !out.exists && errno != ENOENT && errno != ENOTDIR)
      return failWith(drive, writing, errno, "stat", out.hostPath);
    return true;
  }
  std::string host;
  int e = findInDirectory(fs_, dir, last, host);
  if (e == 0) {
    out.exists = true;
    out.hostPath = joinHost(dir, host);
    std::string shown = dostext::upperCased(host);
    if (!dostext::isValid83(host)) {
      std::vector<NamedEntry> entries;
      listDirectory(fs_, dir, entries);
      for (const NamedEntry& n : entries)
        if (n.host == host) shown = n.dos;
    }
    out.dosNames.push_back(shown);
    return true;
  }
  if (e != ENOENT) return failWith(drive, writing, e, "search", dir);
  auto name = creationName(last);
  if (!name) {
    errno = intent == Intent::create ? EINVAL : ENOENT;
    return false;
  }
  out.exists = false;
  out.hostPath = joinHost(dir, *name);
  out.dosNames.push_back(*name);
  return true;
}

bool Dos::prepareForCreate(Resolved& r) {
  if (!r.session) return true;
  if (checkSessionFolder(r.hostDir, true)) {
    errno = EPERM;
    return false;
  }
  // The check may have found (or made) this account's folder under another name.
  r.hostPath = sessionCopyPath(r.hostDir, r.dosNames.back());
  return true;
}

std::optional<std::string> Dos::hostPath(std::string_view dosPath) {
  Resolved r;
  if (!resolve(dosPath, Intent::look, false, r)) return std::nullopt;
  return r.hostPath;
}

std::string Dos::fullDosPath(std::string_view dosPath) const {
  char drive = currentDrive_;
  std::string_view rest = dosPath;
  if (rest.size() >= 2 && rest[1] == ':') {
    drive = dostext::asciiUpper(rest[0]);
    rest.remove_prefix(2);
  }
  std::vector<std::string> base;
  if (rest.empty() || !isSeparator(rest[0])) base = splitDosDirectory(currentDirectory(drive));
  std::string out = std::string(1, drive) + ":";
  std::vector<std::string> parts = normalizeComponents(std::move(base), rest);
  if (parts.empty()) return out + "\\";
  for (const std::string& p : parts) out += "\\" + dostext::upperCased(p);
  return out;
}

std::optional<std::string> Dos::dosPathOfHost(std::string_view hostPathIn) const {
  std::string path(hostPathIn);
  if (char* real = realpath(path.c_str(), nullptr)) {
    path = real;
    std::free(real);
  }
  path = stripTrailingSlashes(path);
  char best = 0;
  std::string bestFolder;
  // The drive folders in the root, from one listing of it rather than a look
  // at each of the 26 names (a letter in either case: the root may be on a
  // file system that ignores case); a drive given a folder of its own is
  // looked at.
  std::array<bool, 26> inRoot{};
  const bool listed = host::forEachName(fs_, options_.root, [&](std::string_view name) {
    if (name.size() != 1) return;
    const char letter = dostext::asciiUpper(name[0]);
    if (letter >= 'A' && letter <= 'Z') inRoot[static_cast<size_t>(letter - 'A')] = true;
  }) == 0;
  for (char d = 'A'; d <= 'Z'; ++d) {
    if (listed && !inRoot[static_cast<size_t>(d - 'A')] && !options_.driveDirs.count(d)) continue;
    auto folder = driveFolder(d);
    if (!folder || !isDirectory(fs_, *folder)) continue;
    std::string f = *folder;
    if (char* real = realpath(f.c_str(), nullptr)) {
      f = real;
      std::free(real);
    }
    f = stripTrailingSlashes(f);
    bool inside = path == f || (path.size() > f.size() && path.compare(0, f.size(), f) == 0 &&
                                (f == "/" || path[f.size()] == '/'));
    if (inside && f.size() > bestFolder.size()) {
      best = d;
      bestFolder = f;
    }
  }
  if (!best) return std::nullopt;
  std::string out = std::string(1, best) + ":";
  std::string dir = bestFolder;
  std::string_view rest = std::string_view(path).substr(std::min(path.size(), bestFolder.size()));
  bool any = false;
  size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && rest[i] == '/') ++i;
    size_t j = i;
    while (j < rest.size() && rest[j] != '/') ++j;
    if (j > i) {
      std::string host(rest.substr(i, j - i));
      std::string shown = dostext::upperCased(host);
      if (!dostext::isValid83(host) || host != shown) {
        std::vector<NamedEntry> entries;
        listDirectory(fs_, dir, entries);
        for (const NamedEntry& e : entries)
          if (e.host == host) shown = e.dos;
      }
      out += "\\" + shown;
      dir = joinHost(dir, host);
      any = true;
    }
    i = j;
  }
  if (!any) out += "\\";
  return out;
}

bool Dos::changeDirectory(std::string_view dosPath) {
  Resolved r;
  if (!resolve(dosPath, Intent::look, false, r)) return false;
  if (!r.exists || !isDirectory(fs_, r.hostPath)) return false;
  std::string dir;
  for (const std::string& n : r.dosNames) dir += "\\" + n;
  currentDirs_[r.drive] = dir.empty() ? "\\" : dir;
  return true;
}

}  // namespace platform
