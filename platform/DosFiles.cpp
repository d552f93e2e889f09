// The DOS layer's files: open, create, append and replace, whole-file
// writes and reads, removes and renames, folders, and whether a file is a
// program this account may run.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/Dos.h"
#include "platform/DosHost.h"
#include "platform/DosNames.h"
#include "platform/DosText.h"
#include "platform/HostIo.h"

namespace platform {

using namespace doshost;
using namespace dosnames;

namespace {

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
  if (fs.fstat(fd, st) != 0) {
    const int e = errno;
    fs.close(fd);
    errno = e;
    return openFailed;
  }
  if (!S_ISREG(st.st_mode)) {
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

}  // namespace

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

Replacement Dos::beginReplacement(std::string_view dosPath, Permissions permissions) {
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
  // A file this account may not write is not replaced behind its back either.
  if (hadOld && (attributesOf(r.dosNames.back(), r.hostPath, old) & attr::readOnly)) {
    errno = EACCES;
    return out;
  }
  if (!prepareForCreate(r)) return out;
  const std::string folder = host::folderOf(r.hostPath);
  host::sweepTemporaries(fs_, folder);
  const mode_t mode = hadOld ? (old.st_mode & 07777) : creationMode(fs_, r.dosNames.back(), permissions, r.hostPath);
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
    switch (placeTemporary(*temp, r.hostPath, linkWorks, error, true)) {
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
                                int& error, bool alone) {
  struct stat st;
  if (alone) {
    // One rename that refuses to replace: the temporary's name is gone in the
    // same step, so nothing is left for a sweep however the process ends.
    // Where the file system has none (a network mount), a link as below.
    if (fs_.rename(temp, target, RENAME_NOREPLACE) == 0) return Placed::placed;
    error = errno;
    if (error == EEXIST) return Placed::taken;
    if (error != EINVAL && error != ENOSYS) {
      if (fs_.lstat(target, st) == 0) return Placed::taken;
      if (error == ENOENT && fs_.lstat(temp, st) != 0) return Placed::vanished;
      return Placed::failed;
    }
  }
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
      const Placed placed = placeTemporary(*temp, r.hostPath, linkWorks, error, true);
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

Dos::Published Dos::publishNew(std::string_view dosFolder, const std::vector<std::string>& names,
                               std::string_view bytes) {
  Published result;
  Resolved r;
  if (!resolve(dosFolder, Intent::look, true, r) || !r.exists || !isFolder(r, true)) return result;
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
