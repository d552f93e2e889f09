#include "platform/Dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "platform/DosHost.h"
#include "platform/DosNames.h"
#include "platform/DosText.h"
#include "platform/HostIo.h"

namespace platform {

using namespace doshost;
using namespace dosnames;

namespace {

bool isDiskErrno(int e) {
  switch (e) {
    case EACCES: case EPERM: case EROFS: case EIO: case ENOSPC: case EDQUOT:
    case ENODEV: case ENXIO: case ESTALE: case ENOMEDIUM: case EFBIG:
      return true;
    default:
      return false;
  }
}

// One entry of a host directory with the DOS name it shows under.
struct NamedEntry {
  std::string host;
  std::string dos;
};

// Lists a host directory with DOS names: names sorted by bytes; valid 8.3
// names show as themselves in capitals (the first of several that differ only
// in case), every other name under an alias that no listed name takes.
// Returns 0 or the errno of the failure.
int listDirectory(host::FileSystem& fs, const std::string& dir, std::vector<NamedEntry>& out) {
  out.clear();
  std::vector<std::string> names;
  if (int e = host::forEachName(fs, dir, [&](std::string_view n) {
        if (!host::isTemporaryName(n)) names.emplace_back(n);  // a whole-file write in progress or killed
      }))
    return e;
  std::sort(names.begin(), names.end());
  out.reserve(names.size());
  // A valid name in capitals always shows as itself: no name before it in
  // byte order differs from it only in case. So only the names with small
  // letters and the aliases need a set of their own; a folder of capitals,
  // as this system makes them, needs none.
  std::unordered_set<std::string> claimed;
  auto isClaimed = [&](const std::string& dos) {
    return claimed.count(dos) != 0 || (std::binary_search(names.begin(), names.end(), dos) && dostext::isValid83(dos));
  };
  std::vector<size_t> pending;
  for (size_t i = 0; i < names.size(); ++i) {
    out.push_back(NamedEntry{names[i], {}});
    if (dostext::isValid83(names[i])) {
      std::string dos = dostext::upperCased(names[i]);
      if (dos == names[i]) {
        out.back().dos = std::move(dos);
        continue;
      }
      if (!isClaimed(dos)) {
        claimed.insert(dos);
        out.back().dos = std::move(dos);
        continue;
      }
    }
    pending.push_back(i);
  }
  std::unordered_map<std::string, int> nextNumber;  // per stem, so thousands of aliases stay linear
  for (size_t i : pending) {
    AliasStem stem = aliasStem(out[i].host);
    std::string key = stem.base + "." + stem.ext;
    int& n = nextNumber[key];
    for (;;) {
      ++n;
      std::string suffix = "~" + std::to_string(n);
      size_t keep = suffix.size() >= 8 ? 0 : std::min(stem.base.size(), 8 - suffix.size());
      std::string alias = stem.base.substr(0, keep) + suffix;
      if (!stem.ext.empty()) alias += "." + stem.ext;
      if (!isClaimed(alias)) {
        claimed.insert(alias);
        out[i].dos = std::move(alias);
        break;
      }
    }
  }
  return 0;
}

// Finds the host name of a DOS component in a host directory: by its DOS
// name, else by its whole host name without regard to case.
// Returns 0 and sets host, ENOENT when there is none, or the listing's errno.
int findInDirectory(host::FileSystem& fs, const std::string& dir, std::string_view component, std::string& host) {
  std::string want = dostext::upperCased(component);
  if (want.size() > 1 && want.back() == '.' && want != "..") want.pop_back();  // "NAME." is NAME
  bool valid = dostext::isValid83(want);
  struct stat st;
  if (valid && fs.lstat(joinHost(dir, want), st) == 0) {
    host = want;  // a host name in capitals always shows under itself
    return 0;
  }
  if (valid && want.find('~') == std::string::npos) {
    // No alias can be meant: the name is the first host name that differs
    // only in case, which needs no sorted listing with aliases.
    bool found = false;
    if (int e = host::forEachName(fs, dir, [&](std::string_view n) {
          if (n.size() == want.size() && strncasecmp(n.data(), want.data(), n.size()) == 0 &&
              (!found || host > n) && !host::isTemporaryName(n)) {
            host = n;
            found = true;
          }
        }))
      return e;
    return found ? 0 : ENOENT;
  }
  std::vector<NamedEntry> entries;
  if (int e = listDirectory(fs, dir, entries)) return e;
  for (const NamedEntry& entry : entries)
    if (entry.dos == want) {
      host = entry.host;
      return 0;
    }
  for (const NamedEntry& entry : entries)
    if (dostext::upperCased(entry.host) == want) {
      host = entry.host;
      return 0;
    }
  return ENOENT;
}

// Swaps two names at once (the target then names the new file, the temporary
// name the old one); false, with nothing changed, where the file system
// cannot (a network mount) or the target went away meanwhile.
bool swapNames(host::FileSystem& fs, const std::string& temp, const std::string& target) {
  return fs.rename(temp, target, RENAME_EXCHANGE) == 0;
}

// A symbolic link to nothing: creating through it would make a file wherever
// it points, perhaps outside the drive.
bool isDanglingLink(host::FileSystem& fs, const std::string& path) {
  struct stat st;
  return fs.lstat(path, st) == 0 && S_ISLNK(st.st_mode) && fs.stat(path, st) != 0;
}

// Opens a host file that must be a regular file. O_NONBLOCK keeps a FIFO from
// hanging the open; it is cleared once the file is known to be one. Returns
// the descriptor, openFailed with errno from open(2), or notRegularFile for
// anything else (closed again).
constexpr int openFailed = -1, notRegularFile = -2;
int openRegularFile(host::FileSystem& fs, const std::string& hostPath, int flags) {
  int fd = fs.open(hostPath, flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return openFailed;
  struct stat st;
  if (fs.fstat(fd, st) != 0 || !S_ISREG(st.st_mode)) {
    fs.close(fd);
    return notRegularFile;
  }
  // F_SETFL changes only the status flags, of which `flags` holds the ones wanted.
  fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

// Whether a folder is shared by the accounts of one group (setgid, as the
// shared data directory is set up).
bool isGroupSharedFolder(host::FileSystem& fs, const std::string& hostPath) {
  struct stat st;
  std::string folder = hostPath.substr(0, hostPath.rfind('/'));
  return fs.stat(folder, st) == 0 && (st.st_mode & S_ISGID);
}

// The mode a new file gets: for owner and group only, whatever the umask.
// MENU.DAT is the owner's alone, except in a data directory shared by a group:
// there every account of the group must read it to let its operators log in.
mode_t creationMode(host::FileSystem& fs, std::string_view dosName, Dos::Permissions permissions,
                    const std::string& hostPath) {
  std::string name = dostext::upperCased(dosName);
  if (name == "MENU.DAT") return isGroupSharedFolder(fs, hostPath) ? host::sharedFileMode : host::ownerOnlyMode;
  if (permissions == Dos::Permissions::ownerOnly || name == "MENU.LOG") return host::ownerOnlyMode;
  const bool program = hasExtension(dosName, "EXE") || hasExtension(dosName, "COM");
  if (permissions == Dos::Permissions::groupOfFolder && !isGroupSharedFolder(fs, hostPath))
    return program ? host::ownerProgramMode : host::ownerOnlyMode;
  return program ? host::programFileMode : host::sharedFileMode;
}

uint8_t attributesOf(const std::string& hostName, const std::string& hostPath, const struct stat& st) {
  uint8_t a = 0;
  if (S_ISDIR(st.st_mode)) {
    a |= attr::directory;
  } else if (S_ISREG(st.st_mode)) {
    a |= attr::archive;
  } else {
    a |= attr::system;  // a device, FIFO or socket: nothing a DOS program should open
  }
  if (!hostName.empty() && hostName[0] == '.') a |= attr::hidden;
  // What this account may write, by its effective ids and all its groups (a
  // read-only mount too); a file without any write permission is read-only
  // even for root, who may write anything: there it is the owner's mark.
  if ((st.st_mode & 0222) == 0 || faccessat(AT_FDCWD, hostPath.c_str(), W_OK, AT_EACCESS) != 0)
    a |= attr::readOnly;
  return a;
}

void fillTimes(FindData& d, const struct stat& st) {
  DateTime t = fromSecondsSinceEpochLocal(static_cast<int64_t>(st.st_mtime));
  d.dosDate = dosDateOf(t);
  d.dosTime = dosTimeOf(t);
}

FindData findDataOf(std::string dosName, const std::string& hostName, const std::string& hostPath,
                    const struct stat& st) {
  FindData d;
  d.name = std::move(dosName);
  d.attributes = attributesOf(hostName, hostPath, st);
  if (S_ISREG(st.st_mode)) {
    d.fullSize = static_cast<uint64_t>(st.st_size);
    d.size = d.fullSize > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(d.fullSize);
  }
  fillTimes(d, st);
  d.hostPath = hostPath;
  return d;
}

}  // namespace

// ---------------------------------------------------------------- date words

uint16_t dosDateOf(const DateTime& t) {
  if (t.year < 1980) return (1 << 5) | 1;
  if (t.year > 2107) return static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
  return static_cast<uint16_t>(((t.year - 1980) << 9) | ((t.month & 15) << 5) | (t.day & 31));
}

uint16_t dosTimeOf(const DateTime& t) {
  if (t.year < 1980) return 0;
  if (t.year > 2107) return static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
  return static_cast<uint16_t>(((t.hour & 31) << 11) | ((t.minute & 63) << 5) | ((t.second / 2) & 31));
}

// ---------------------------------------------------------------------- File

File::File(File&& other) noexcept : fd_(other.fd_), dos_(other.dos_), drive_(other.drive_) {
  other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    dos_ = other.dos_;
    drive_ = other.drive_;
    other.fd_ = -1;
  }
  return *this;
}

File::~File() { close(); }

long File::read(void* buffer, size_t size) {
  if (fd_ < 0) return -1;
  for (;;) {
    ssize_t n = dos_->fileSystem().read(fd_, buffer, size);
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    int e = errno;
    if (dos_ && isDiskErrno(e)) dos_->raiseDiskError(drive_, false, std::string("read: ") + std::strerror(e));
    return -1;
  }
}

bool File::write(const void* buffer, size_t size) {
  if (fd_ < 0) return false;
  if (host::writeAll(dos_->fileSystem(), fd_, std::string_view(static_cast<const char*>(buffer), size))) return true;
  int e = errno;
  if (dos_ && isDiskErrno(e)) dos_->raiseDiskError(drive_, true, std::string("write: ") + std::strerror(e));
  return false;
}

bool File::seek(int64_t offset) {
  if (fd_ < 0 || offset < 0) return false;
  return dos_->fileSystem().lseek(fd_, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
}

bool File::sync() {
  if (fd_ < 0) return false;
  if (dos_->fileSystem().fsync(fd_) == 0) return true;
  dos_->raiseDiskErrorOf(drive_, true, errno, "sync");
  return false;
}

int64_t File::size() const {
  struct stat st;
  if (fd_ < 0 || dos_->fileSystem().fstat(fd_, st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

int File::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void File::close() {
  if (fd_ >= 0) {
    dos_->fileSystem().close(fd_);
    fd_ = -1;
  }
}

// --------------------------------------------------------------- Replacement

Replacement::Replacement(Replacement&& other) noexcept
    : dos_(other.dos_), fd_(other.fd_), drive_(other.drive_), temp_(std::move(other.temp_)),
      target_(std::move(other.target_)) {
  other.fd_ = -1;
}

Replacement& Replacement::operator=(Replacement&& other) noexcept {
  if (this != &other) {
    abandon();
    dos_ = other.dos_;
    fd_ = other.fd_;
    drive_ = other.drive_;
    temp_ = std::move(other.temp_);
    target_ = std::move(other.target_);
    other.fd_ = -1;
  }
  return *this;
}

Replacement::~Replacement() { abandon(); }

void Replacement::abandon() {
  if (fd_ < 0) return;
  host::FileSystem& fs = dos_->fileSystem();
  fs.close(fd_);
  fs.unlink(temp_);  // a temporary that stays is swept by the next writer of the folder
  fd_ = -1;
}

bool Replacement::write(std::string_view bytes) {
  if (fd_ < 0) return false;
  if (host::writeAll(dos_->fileSystem(), fd_, bytes)) return true;
  dos_->raiseDiskErrorOf(drive_, true, errno, "write " + temp_);
  return false;
}

bool Replacement::commit() {
  if (fd_ < 0) return false;
  host::FileSystem& fs = dos_->fileSystem();
  // Synced before it takes the name: after a power cut the name holds the whole file.
  bool ok = fs.fsync(fd_) == 0;
  int e = errno;
  if (fs.close(fd_) != 0 && ok) {
    ok = false;
    e = errno;
  }
  fd_ = -1;
  if (ok && fs.rename(temp_, target_) != 0) {
    ok = false;
    e = errno;
  }
  if (!ok) {
    fs.unlink(temp_);
    dos_->raiseDiskErrorOf(drive_, true, e, "replace " + target_);
    return false;
  }
  // The rename itself survives a power cut; the file has its new bytes whatever this gives.
  (void)host::syncFolder(fs, host::folderOf(target_));
  return true;
}

// ----------------------------------------------------------------------- Dos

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
  if (!driveExists(drive)) return false;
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
    if (!isDirectory(fs_, dir)) {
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

// --------------------------------------------------------------------- files

File Dos::open(std::string_view dosPath, Access access) {
  bool writing = access != Access::read;
  Resolved r;
  if (!resolve(dosPath, Intent::look, writing, r) || !r.exists || r.root) return File();
  int flags = access == Access::read ? O_RDONLY : access == Access::write ? O_WRONLY : O_RDWR;
  if (writing) flags |= O_NOFOLLOW;  // a link never turns a write to another account's file
  int fd = openRegularFile(fs_, r.hostPath, flags);
  if (fd == openFailed) failWith(r.drive, writing, errno, "open", r.hostPath);
  if (fd < 0) return File();
  return File(fd, this, r.drive);
}

File Dos::create(std::string_view dosPath, Permissions permissions) {
  Resolved r;
  if (!resolve(dosPath, Intent::create, true, r) || r.root) return File();
  if (r.exists && (isDirectory(fs_, r.hostPath) || isDanglingLink(fs_, r.hostPath))) return File();
  if (!prepareForCreate(r)) return File();
  mode_t mode = creationMode(fs_, r.dosNames.back(), permissions, r.hostPath);
  int fd = host::openForWriting(fs_, r.hostPath, O_RDWR | O_TRUNC, mode);
  if (fd < 0 && errno == EACCES) fd = host::openForWriting(fs_, r.hostPath, O_WRONLY | O_TRUNC, mode, false);  // write-only
  if (fd < 0) {
    failWith(r.drive, true, errno, "create", r.hostPath);
    return File();
  }
  if (permissions == Permissions::ownerOnly) fs_.fchmod(fd, mode);
  return File(fd, this, r.drive);
}

File Dos::append(std::string_view dosPath, Permissions permissions) {
  Resolved r;
  if (!resolve(dosPath, Intent::create, true, r) || r.root) return File();
  if (r.exists && (isDirectory(fs_, r.hostPath) || isDanglingLink(fs_, r.hostPath))) return File();
  if (!prepareForCreate(r)) return File();
  int fd = host::openForWriting(fs_, r.hostPath, O_WRONLY | O_APPEND,
                                creationMode(fs_, r.dosNames.back(), permissions, r.hostPath));
  if (fd < 0) {
    failWith(r.drive, true, errno, "open", r.hostPath);
    return File();
  }
  return File(fd, this, r.drive);
}

std::optional<uint32_t> Dos::creationModeOf(std::string_view dosPath, Permissions permissions) {
  Resolved r;
  if (!resolve(dosPath, Intent::create, true, r) || r.root) return std::nullopt;
  return creationMode(fs_, r.dosNames.back(), permissions, r.hostPath);
}

File Dos::createExclusive(std::string_view dosPath) {
  Resolved r;
  if (!resolve(dosPath, Intent::create, true, r) || r.root || r.exists) return File();
  if (!prepareForCreate(r)) return File();
  mode_t mode = creationMode(fs_, r.dosNames.back(), Permissions::shared, r.hostPath);
  int fd = fs_.open(r.hostPath, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, mode & 0777);
  if (fd < 0) {
    if (errno != EEXIST) failWith(r.drive, true, errno, "create", r.hostPath);
    return File();
  }
  fs_.fchmod(fd, mode);  // exactly, whatever the umask
  return File(fd, this, r.drive);
}

Replacement Dos::beginReplacement(std::string_view dosPath) {
  Replacement out;
  Resolved r;
  if (!resolve(dosPath, Intent::create, true, r) || r.root) return out;
  struct stat old;
  const bool hadOld = fs_.lstat(r.hostPath, old) == 0;
  // Only a regular file is replaced: a link there is not this system's to change.
  if (hadOld && !S_ISREG(old.st_mode)) {
    errno = S_ISLNK(old.st_mode) ? ELOOP : EISDIR;
    return out;
  }
  if (!prepareForCreate(r)) return out;
  const std::string folder = host::folderOf(r.hostPath);
  host::sweepTemporaries(fs_, folder);
  const mode_t mode = hadOld ? (old.st_mode & 07777) : creationMode(fs_, r.dosNames.back(), Permissions::shared, r.hostPath);
  std::string temp;
  const int fd = host::createTemporary(fs_, folder, mode, temp);
  if (fd < 0) {
    failWith(r.drive, true, errno, "create", joinHost(folder, "(temporary)"));
    return out;
  }
  if (hadOld && (old.st_uid != geteuid() || old.st_gid != getegid())) {
    if (fs_.fchown(fd, old.st_uid, old.st_gid) != 0) {
      // Only root may give a file away; the replacement is then ours.
    }
    fs_.fchmod(fd, mode);  // chown clears setuid and setgid bits
  }
  out.dos_ = this;
  out.fd_ = fd;
  out.drive_ = r.drive;
  out.temp_ = std::move(temp);
  out.target_ = r.hostPath;
  return out;
}

Dos::Created Dos::createNew(std::string_view dosPath, std::string_view bytes, Permissions permissions) {
  Resolved r;
  if (!resolve(dosPath, Intent::create, true, r) || r.root) return Created::failed;
  if (r.exists) return Created::exists;
  if (!prepareForCreate(r)) return Created::failed;
  const std::string folder = host::folderOf(r.hostPath);
  const bool durable = !isSessionFileName(r.dosNames.back());
  if (durable) host::sweepTemporaries(fs_, folder);
  const mode_t mode = creationMode(fs_, r.dosNames.back(), permissions, r.hostPath);
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::optional<std::string> temp = writeTemporary(folder, mode, bytes, durable, r.drive);
    if (!temp) return Created::failed;
    bool linkWorks = true;
    int error = 0;
    switch (placeTemporary(*temp, r.hostPath, linkWorks, error)) {
      case Placed::placed:
        if (durable) (void)host::syncFolder(fs_, folder);  // the new name survives a power cut
        return Created::made;
      case Placed::taken: fs_.unlink(*temp); return Created::exists;
      case Placed::vanished: continue;  // another host's sweep took it: written again
      case Placed::failed:
        fs_.unlink(*temp);
        failWith(r.drive, true, error, "link", r.hostPath);
        return Created::failed;
    }
  }
  failWith(r.drive, true, ENOENT, "link", r.hostPath);
  return Created::failed;
}

bool Dos::exists(std::string_view dosPath) {
  Resolved r;
  return resolve(dosPath, Intent::look, false, r) && r.exists;
}

bool Dos::remove(std::string_view dosPath) {
  Resolved r;
  if (!resolve(dosPath, Intent::look, true, r) || !r.exists || r.root) return false;
  struct stat st;
  if (fs_.lstat(r.hostPath, st) != 0 || S_ISDIR(st.st_mode)) return false;
  if (fs_.unlink(r.hostPath) != 0) return failWith(r.drive, true, errno, "unlink", r.hostPath);
  return true;
}

bool Dos::removeSoon(std::string_view dosPath) {
  Resolved r;
  if (!resolve(dosPath, Intent::look, true, r) || !r.exists || r.root) return false;
  struct stat st;
  if (r.session && fs_.lstat(r.hostPath, st) == 0 && S_ISREG(st.st_mode)) {
    const std::string folder = r.hostPath.substr(0, r.hostPath.rfind('/'));
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string aside = host::temporaryPath(folder);
      if (host::renameNoReplace(fs_, r.hostPath, aside)) {
        replacedSessionFiles_.push_back(aside);
        return true;
      }
      if (errno != EEXIST) break;
    }
  }
  return remove(dosPath);
}

bool Dos::makeDirectory(std::string_view dosPath) {
  Resolved r;
  if (!resolve(dosPath, Intent::create, true, r) || r.root || r.exists) return false;
  if (!prepareForCreate(r)) return false;
  if (!host::makeFolder(fs_, r.hostPath, host::sharedFolderMode)) {
    if (errno != EEXIST) failWith(r.drive, true, errno, "mkdir", r.hostPath);
    return false;
  }
  return true;
}

bool Dos::removeDirectory(std::string_view dosPath) {
  Resolved r;
  if (!resolve(dosPath, Intent::look, true, r) || !r.exists || r.root) return false;
  if (!isDirectory(fs_, r.hostPath)) return false;
  // DOS refuses to remove a drive's current directory.
  std::string mine;
  for (const std::string& n : r.dosNames) mine += "\\" + n;
  if (mine == currentDirectory(r.drive)) return false;
  if (fs_.rmdir(r.hostPath) != 0) {
    int e = errno;
    if (e != ENOTEMPTY && e != EEXIST && e != EBUSY) failWith(r.drive, true, e, "rmdir", r.hostPath);
    return false;
  }
  return true;
}

bool Dos::rename(std::string_view from, std::string_view to) {
  Resolved a, b;
  if (!resolve(from, Intent::look, true, a) || !a.exists || a.root) return false;
  if (!resolve(to, Intent::create, true, b) || b.exists || b.root) return false;
  if (a.drive != b.drive) return false;  // DOS renames within a drive only
  if (!prepareForCreate(b)) return false;
  if (host::renameNoReplace(fs_, a.hostPath, b.hostPath)) {
    // The new name survives a power cut (a session file's is passing state).
    if (!b.session) (void)host::syncFolder(fs_, host::folderOf(b.hostPath));
    return true;
  }
  if (errno == EEXIST) return false;
  return failWith(a.drive, true, errno, "rename", a.hostPath);
}

std::optional<std::string> Dos::readFile(std::string_view dosPath, size_t limit) {
  Resolved r;
  if (!resolve(dosPath, Intent::look, false, r) || !r.exists || r.root) return std::nullopt;
  return readFoundFile(FoundFile{r.dosNames.back(), r.hostPath, r.drive}, limit);
}

bool Dos::replaceFile(std::string_view dosPath, std::string_view bytes) {
  Resolved r;
  if (!resolve(dosPath, Intent::create, true, r) || r.root) return false;
  struct stat old;
  bool hadOld = fs_.lstat(r.hostPath, old) == 0;
  // Only a regular file is replaced: a link there is not this system's to change.
  if (hadOld && !S_ISREG(old.st_mode)) {
    errno = S_ISLNK(old.st_mode) ? ELOOP : EISDIR;
    return false;
  }
  if (!prepareForCreate(r)) return false;
  const std::string folder = host::folderOf(r.hostPath);
  // A session file is this terminal's passing state, which a crash of the
  // host ends anyway: it is replaced whole, but neither it nor its folder is
  // synced, which would cost the run cycle milliseconds for each of its
  // writes; its folder is swept by tidySessionFiles.
  const bool durable = !isSessionFileName(r.dosNames.back());
  if (durable) {
    host::sweepTemporaries(fs_, folder);
  } else {
    untidySessionFolders_.insert(folder);
  }
  mode_t mode = hadOld ? (old.st_mode & 07777) : creationMode(fs_, r.dosNames.back(), Permissions::shared, r.hostPath);
  std::string temp;
  int fd = host::createTemporary(fs_, folder, mode, temp);
  if (fd < 0) return failWith(r.drive, true, errno, "create", joinHost(folder, "(temporary)"));
  if (hadOld && (old.st_uid != geteuid() || old.st_gid != getegid())) {
    if (fs_.fchown(fd, old.st_uid, old.st_gid) != 0) {
      // Only root may give a file away; the replacement is then ours.
    }
    fs_.fchmod(fd, mode);  // chown clears setuid and setgid bits
  }
  bool ok = host::writeAll(fs_, fd, bytes) && (!durable || fs_.fsync(fd) == 0);
  int e = errno;
  if (fs_.close(fd) != 0 && ok) {
    ok = false;
    e = errno;
  }
  if (ok && !durable && hadOld && swapNames(fs_, temp, r.hostPath)) {
    replacedSessionFiles_.push_back(temp);  // the old copy, now under the temporary name
    return true;
  }
  if (ok && fs_.rename(temp, r.hostPath) != 0) {
    ok = false;
    e = errno;
  }
  if (!ok) {
    fs_.unlink(temp);
    return failWith(r.drive, true, e, "replace", r.hostPath);
  }
  // The rename itself survives a power cut. The new file has its name
  // whatever this gives: a failure here cannot be undone, and telling the
  // operator "not saved" of a file that shows his change would be wrong.
  if (durable) (void)host::syncFolder(fs_, folder);
  return true;
}

void Dos::tidySessionFiles() {
  for (const std::string& old : replacedSessionFiles_) fs_.unlink(old);
  replacedSessionFiles_.clear();
  for (const std::string& folder : untidySessionFolders_) host::sweepTemporaries(fs_, folder);
  untidySessionFolders_.clear();
}

int Dos::sweepTemporaries(std::string_view dosDirectory) {
  Resolved r;
  if (!resolve(dosDirectory, Intent::look, false, r) || !r.exists || !isDirectory(fs_, r.hostPath)) return 0;
  return host::sweepTemporaries(fs_, r.hostPath);
}

std::optional<std::string> Dos::writeTemporary(const std::string& folder, mode_t mode,
                                               std::string_view bytes, bool durable, char drive) {
  std::string temp;
  int fd = host::createTemporary(fs_, folder, mode, temp);
  if (fd < 0) {
    failWith(drive, true, errno, "create", joinHost(folder, "(temporary)"));
    return std::nullopt;
  }
  // Synced before it gets its name: after a power cut the name holds the whole file.
  bool ok = host::writeAll(fs_, fd, bytes) && (!durable || fs_.fsync(fd) == 0);
  int e = errno;
  if (fs_.close(fd) != 0 && ok) {
    ok = false;
    e = errno;
  }
  if (!ok) {
    fs_.unlink(temp);
    failWith(drive, true, e, "write", temp);
    return std::nullopt;
  }
  return temp;
}

Dos::Placed Dos::placeTemporary(const std::string& temp, const std::string& target, bool& linkWorks,
                                int& error) {
  struct stat st;
  if (linkWorks) {
    if (fs_.link(temp, target) == 0) {
      fs_.unlink(temp);  // the name holds the file whether or not this goes
      return Placed::placed;
    }
    error = errno;
    // A name another writer holds, or took meanwhile (any error after which
    // the name exists, as a network mount may give).
    if (error == EEXIST || fs_.lstat(target, st) == 0) return Placed::taken;
    if (error == ENOENT && fs_.lstat(temp, st) != 0) return Placed::vanished;
    if (error != EPERM && error != EOPNOTSUPP && error != ENOSYS && error != EMLINK) return Placed::failed;
    // A file system without hard links (FAT, some shares): a rename that
    // refuses to replace is just as exclusive.
    linkWorks = false;
  }
  if (fs_.rename(temp, target, RENAME_NOREPLACE) == 0) return Placed::placed;
  error = errno;
  if (error == EEXIST || fs_.lstat(target, st) == 0) return Placed::taken;
  if (error == ENOENT && fs_.lstat(temp, st) != 0) return Placed::vanished;
  return Placed::failed;
}

bool Dos::appendFile(std::string_view dosPath, std::string_view bytes) {
  Resolved r;
  if (!resolve(dosPath, Intent::create, true, r) || r.root) return false;
  if (r.exists && isDirectory(fs_, r.hostPath)) return false;
  if (!prepareForCreate(r)) return false;
  const mode_t mode = creationMode(fs_, r.dosNames.back(), Permissions::shared, r.hostPath);
  const std::string folder = host::folderOf(r.hostPath);
  const bool durable = !isSessionFileName(r.dosNames.back());
  const bool create = bytes.empty();
  for (int attempt = 0; attempt < 8; ++attempt) {
    struct stat st;
    if (!create && fs_.lstat(r.hostPath, st) != 0 && errno == ENOENT) {
      // A new file is made whole with its first record, so that a full disk
      // never leaves an empty one and no reader sees it half written; when
      // another writer made it meanwhile, the record is appended to that one.
      if (durable) host::sweepTemporaries(fs_, folder);
      std::optional<std::string> temp = writeTemporary(folder, mode, bytes, durable, r.drive);
      if (!temp) return false;
      bool linkWorks = true;
      int error = 0;
      const Placed placed = placeTemporary(*temp, r.hostPath, linkWorks, error);
      if (placed == Placed::placed) {
        if (durable) (void)host::syncFolder(fs_, folder);  // the new name survives a power cut
        return true;
      }
      if (placed != Placed::vanished) fs_.unlink(*temp);
      if (placed == Placed::failed) return failWith(r.drive, true, error, "link", r.hostPath);
      if (placed == Placed::vanished) continue;
    }
    // Read access too: the last byte tells whether the file ends in a line end.
    int fd = host::openForWriting(fs_, r.hostPath, O_RDWR | O_APPEND, mode, create);
    if (fd < 0 && errno == EACCES)
      fd = host::openForWriting(fs_, r.hostPath, O_WRONLY | O_APPEND, mode, false);  // write-only: no tail check
    if (fd < 0 && errno == ENOENT && !create) continue;  // removed in between: made anew
    if (fd < 0) return failWith(r.drive, true, errno, "open", r.hostPath);
    if (create) {
      fs_.close(fd);
      return true;
    }
    bool ok = host::appendWhole(fs_, fd, bytes);
    int e = errno;
    fs_.close(fd);
    if (!ok) return failWith(r.drive, true, e, "append", r.hostPath);
    return true;
  }
  return failWith(r.drive, true, ENOENT, "open", r.hostPath);
}

bool Dos::mayRun(const std::string& hostPath) const {
  host::TrustedWriters writers;
  writers.owners = {geteuid(), 0};
  struct stat root;
  if (fs_.stat(options_.root, root) == 0 && S_ISDIR(root.st_mode)) {
    writers.owners.push_back(root.st_uid);  // the machine's own account
    if (root.st_mode & S_ISGID) {
      writers.hasSharedGroup = true;
      writers.sharedGroup = root.st_gid;
    }
  }
  return host::writableOnlyByTrusted(fs_, hostPath, writers);
}

bool Dos::isProgram(const FindData& entry) const {
  if (entry.attributes & attr::directory) return false;
  if (hasExtension(entry.name, "EXE") || hasExtension(entry.name, "COM") || hasExtension(entry.name, "BAT"))
    return true;
  struct stat st;
  return !entry.hostPath.empty() && fs_.stat(entry.hostPath, st) == 0 && S_ISREG(st.st_mode) &&
         (st.st_mode & 0111);
}

// ------------------------------------------------------------------- search

bool Dos::findFirst(std::string_view pattern, uint8_t attributeMask, FindState& state, FindData& out) {
  state = FindState{};
  if (pattern.find('\0') != std::string_view::npos) return false;
  std::string_view dirPart, namePart;
  splitPattern(pattern, dirPart, namePart);
  if (namePart.empty()) return false;
  Resolved r;
  if (!resolve(dirPart, Intent::look, false, r) || !r.exists || !isDirectory(fs_, r.hostPath)) return false;
  const std::string& dir = r.hostPath;

  std::vector<NamedEntry> entries;
  if (int e = listDirectory(fs_, dir, entries)) {
    failWith(r.drive, false, e, "search", dir);
    return false;
  }
  const std::string want = fcbForm(namePart);
  const uint8_t excluded = static_cast<uint8_t>(~attributeMask & (attr::hidden | attr::system | attr::directory));
  auto consider = [&](const std::string& dosName, const std::string& hostName, const std::string& hostPath) {
    if (!fcbMatches(want, fcbForm(dosName))) return;
    struct stat st;
    if (fs_.stat(hostPath, st) != 0) return;  // dangling link or unreadable: not shown
    FindData d = findDataOf(dosName, hostName, hostPath, st);
    if (d.attributes & excluded) return;
    state.matches.push_back(std::move(d));
  };
  if (!r.root) {
    consider(".", "", dir);
    consider("..", "", dir.substr(0, dir.rfind('/')));
  }
  for (const NamedEntry& e : entries) {
    if (isSessionFileName(e.host)) continue;  // this session's copies stand in their place
    consider(e.dos, e.host, joinHost(dir, e.host));
  }
  for (const std::string& name : sessionCopiesIn(dir)) consider(name, name, sessionCopyPath(dir, name));
  return findNext(state, out);
}

bool Dos::findNext(FindState& state, FindData& out) {
  if (state.next >= state.matches.size()) return false;
  out = state.matches[state.next++];
  return true;
}

}  // namespace platform

// ----------------------------------------------------------- whole publish

namespace platform {

namespace {

// The host names of a folder that are valid 8.3 names matching an FCB
// pattern; 0 or the errno of the failure.
int matchingPlainNames(host::FileSystem& fs, const std::string& dir, const std::string& want,
                       std::vector<std::string>& out) {
  return host::forEachName(fs, dir, [&](std::string_view n) {
    if (n.size() <= 12 && plainNameMatches(want, n) && dostext::isValid83(n)) out.emplace_back(n);
  });
}

}  // namespace

Dos::Published Dos::publishNew(std::string_view dosFolder, const std::vector<std::string>& names,
                               std::string_view bytes) {
  Published result;
  Resolved r;
  if (!resolve(dosFolder, Intent::look, true, r) || !r.exists || !isDirectory(fs_, r.hostPath)) return result;
  const std::string& folder = r.hostPath;
  host::sweepTemporaries(fs_, folder);

  const mode_t mode = creationMode(fs_, names.empty() ? "" : names[0], Permissions::shared, joinHost(folder, "x"));
  std::optional<std::string> temp = writeTemporary(folder, mode, bytes, true, r.drive);
  if (!temp) return result;
  bool linkWorks = true;
  int rewritten = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    std::optional<std::string> leaf = creationName(names[i]);
    if (!leaf) continue;
    const std::string target = joinHost(folder, *leaf);
    int error = 0;
    const Placed placed = placeTemporary(*temp, target, linkWorks, error);
    if (placed == Placed::taken) continue;
    if (placed == Placed::vanished && ++rewritten <= 3) {
      // Another host's sweep took the temporary for an abandoned one: the
      // copy is written again and this name tried once more.
      if (!(temp = writeTemporary(folder, mode, bytes, true, r.drive))) return result;
      --i;
      continue;
    }
    if (placed != Placed::placed) {
      if (placed == Placed::failed) fs_.unlink(*temp);
      failWith(r.drive, true, placed == Placed::vanished ? ENOENT : error, "link", target);
      return result;
    }
    (void)host::syncFolder(fs_, folder);  // the new name survives a power cut
    result.outcome = Published::Outcome::published;
    result.index = i;
    return result;
  }
  fs_.unlink(*temp);
  result.outcome = Published::Outcome::allTaken;
  return result;
}

std::vector<std::string> Dos::findNames(std::string_view pattern) {
  std::vector<std::string> out;
  search(pattern, Detail::names, [&](std::string name, std::string) { out.push_back(std::move(name)); });
  return out;
}

std::vector<FoundFile> Dos::findFiles(std::string_view pattern) {
  std::vector<FoundFile> out;
  char drive = currentDrive_;
  search(pattern, Detail::hostPaths, [&](std::string name, std::string hostPath) {
    out.push_back(FoundFile{std::move(name), std::move(hostPath), drive});
  }, &drive);
  return out;
}

size_t Dos::countNames(std::string_view pattern) {
  size_t n = 0;
  search(pattern, Detail::count, [&](std::string, std::string) { ++n; });
  return n;
}

void Dos::search(std::string_view pattern, Detail detail,
                 const std::function<void(std::string name, std::string hostPath)>& found, char* drive) {
  if (pattern.find('\0') != std::string_view::npos) return;
  std::string_view dirPart, namePart;
  splitPattern(pattern, dirPart, namePart);
  if (namePart.empty()) return;
  Resolved r;
  if (!resolve(dirPart, Intent::look, false, r) || !r.exists || !isDirectory(fs_, r.hostPath)) return;
  if (drive) *drive = r.drive;
  const std::string& dir = r.hostPath;
  const std::string want = fcbForm(namePart);
  auto hostPathOf = [&](const std::string& host) { return detail == Detail::hostPaths ? joinHost(dir, host) : std::string(); };
  auto dots = [&](const char* name) {
    if (r.root || !fcbMatches(want, fcbForm(name))) return;
    found(name, detail != Detail::hostPaths ? std::string() : std::string(name) == "." ? dir : dir.substr(0, dir.rfind('/')));
  };
  dots(".");
  dots("..");
  // Every alias holds a "~" in its name part: a pattern whose name part is
  // spelt out without one ("MESS05.*") can match none, so no sorted listing
  // with aliases is needed, only the names that show as themselves.
  if (want.substr(0, 8).find_first_of("?~") == std::string::npos) {
    std::vector<std::string> hostNames;
    if (int e = matchingPlainNames(fs_, dir, want, hostNames)) {
      failWith(r.drive, false, e, "search", dir);
      return;
    }
    // The first of several names that differ only in case shows; one in
    // capitals comes first in byte order. A count needs no order, and a
    // folder without small letters in its names no set.
    bool smallLetters = false;
    for (const std::string& host : hostNames)
      smallLetters = smallLetters || dostext::upperCased(host) != host;
    if (detail != Detail::count) std::sort(hostNames.begin(), hostNames.end());
    std::unordered_set<std::string> claimed;
    for (std::string& host : hostNames) {
      if (isSessionFileName(host)) continue;
      std::string dos = dostext::upperCased(host);
      if (smallLetters && !claimed.insert(dos).second) continue;
      std::string path = hostPathOf(host);
      found(std::move(dos), std::move(path));
    }
  } else {
    std::vector<NamedEntry> entries;
    if (int e = listDirectory(fs_, dir, entries)) {
      failWith(r.drive, false, e, "search", dir);
      return;
    }
    for (NamedEntry& e : entries)
      if (!isSessionFileName(e.host) && fcbMatches(want, fcbForm(e.dos))) {
        std::string path = hostPathOf(e.host);
        found(std::move(e.dos), std::move(path));
      }
  }
  // Only a pattern that can match one looks into the session folder: over a
  // mount, each look is a round trip that a count of messages need not make.
  if (!fcbMatches(want, fcbForm("MENU.LOG")) && !fcbMatches(want, fcbForm("MTMP.BAT"))) return;
  for (const std::string& name : sessionCopiesIn(dir))
    if (fcbMatches(want, fcbForm(name))) found(std::string(name), detail == Detail::hostPaths ? sessionCopyPath(dir, name) : std::string());
}

std::optional<std::string> Dos::readFoundFile(const FoundFile& file, size_t limit) {
  return reportedRead(file, host::readRegularFile(fs_, file.hostPath, limit));
}

std::vector<std::optional<std::string>> Dos::readFoundFiles(const std::vector<FoundFile>& files, size_t limit) {
  std::vector<std::string> paths;
  paths.reserve(files.size());
  for (const FoundFile& f : files) paths.push_back(f.hostPath);
  std::vector<host::WholeRead> reads = host::readRegularFiles(fs_, paths, limit);
  std::vector<std::optional<std::string>> out;
  out.reserve(files.size());
  for (size_t k = 0; k < files.size(); ++k) out.push_back(reportedRead(files[k], std::move(reads[k])));
  return out;
}

std::optional<std::string> Dos::reportedRead(const FoundFile& file, host::WholeRead&& read) {
  using Outcome = host::WholeRead::Outcome;
  switch (read.outcome) {
    case Outcome::read: return std::move(read.bytes);
    case Outcome::notRegular: return std::nullopt;
    case Outcome::openFailed: failWith(file.drive, false, read.error, "open", file.hostPath); return std::nullopt;
    case Outcome::readFailed:
      if (isDiskErrno(read.error)) raiseDiskError(file.drive, false, std::string("read: ") + std::strerror(read.error));
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace platform
