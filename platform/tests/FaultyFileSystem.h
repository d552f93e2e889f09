#pragma once
// A file system for tests: the kernel's, with a hook that sees every call the
// host layer makes before it is made and may fail it with an errno, let a
// write through only in part, or end the process there. Handed to a Dos (or a
// HeadlessMachine) in place of the kernel's.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileSystem.h"

namespace platformtest {

enum class Call {
  open, close, read, pread, write, lseek, fsync, ftruncate, fstat, stat, lstat, fchmod, chmod,
  fchown, futimens, rename, link, unlink, mkdir, rmdir, getdents, lock,
};

inline const char* callName(Call c) {
  static const char* const names[] = {"open",  "close",  "read",   "pread",  "write",    "lseek",
                                      "fsync", "ftruncate", "fstat", "stat", "lstat", "fchmod",
                                      "chmod", "fchown", "futimens", "rename", "link", "unlink",
                                      "mkdir", "rmdir",  "getdents", "lock"};
  return names[static_cast<int>(c)];
}

struct CallInfo {
  Call call = Call::open;
  std::string path, path2;  // the paths a call names (rename and link: from and to)
  int fd = -1;
  int flags = 0;            // open's flags, rename's flags, lock's command
  size_t size = 0;          // of a read or write
  // Whether the call can meet a full disk: it makes a name (a create, link,
  // rename, folder), grows a file, or writes back what was cached (fsync).
  bool takesSpace = false;
  // Whether the call changes what is on the disk.
  bool changes = false;
};

// What the hook makes of a call.
struct Verdict {
  int error = 0;                       // fail with this errno (0: make the call)
  std::optional<size_t> writeOnly;     // a write: let this many bytes go out, as a full disk does
  static Verdict proceed() { return {}; }
  static Verdict fail(int e) { return Verdict{e, std::nullopt}; }
};

class FaultyFileSystem : public platform::host::FileSystem {
 public:
  using Hook = std::function<Verdict(const CallInfo&)>;
  FaultyFileSystem() = default;
  explicit FaultyFileSystem(Hook h) : hook(std::move(h)) {}

  // Called before each call, one at a time (the host layer reads files on
  // several threads at once).
  Hook hook;
  // Called with what a stat, lstat or fstat found (the path empty for
  // fstat), to change what the layer is told: a file's times, as another host
  // would have set them.
  std::function<void(const std::string& path, struct stat& st)> onStat;

  int open(const std::string& path, int flags, mode_t mode = 0) override {
    CallInfo c{Call::open, path, {}, -1, flags};
    c.takesSpace = (flags & O_CREAT) || (flags & O_TRUNC);
    c.changes = c.takesSpace;
    if (int e = decide(c).error) return failed(e);
    return kernel_.open(path, flags, mode);
  }
  int close(int fd) override {
    if (int e = decide(info(Call::close, {}, {}, fd)).error) {
      ::close(fd);  // close(2) frees the descriptor even when it fails
      return failed(e);
    }
    return kernel_.close(fd);
  }
  ssize_t read(int fd, void* buffer, size_t size) override {
    if (int e = decide(info(Call::read, {}, {}, fd, 0, size)).error) return failed(e);
    return kernel_.read(fd, buffer, size);
  }
  ssize_t pread(int fd, void* buffer, size_t size, off_t offset) override {
    if (int e = decide(info(Call::pread, {}, {}, fd, 0, size)).error) return failed(e);
    return kernel_.pread(fd, buffer, size, offset);
  }
  ssize_t write(int fd, const void* data, size_t size) override {
    CallInfo c{Call::write, {}, {}, fd, 0, size};
    c.takesSpace = grows(fd, size);
    c.changes = true;
    Verdict v = decide(c);
    if (v.error) return failed(v.error);
    if (v.writeOnly && *v.writeOnly < size) {
      if (*v.writeOnly == 0) return failed(ENOSPC);
      return kernel_.write(fd, data, *v.writeOnly);
    }
    return kernel_.write(fd, data, size);
  }
  off_t lseek(int fd, off_t offset, int whence) override {
    if (int e = decide(info(Call::lseek, {}, {}, fd)).error) return failed(e);
    return kernel_.lseek(fd, offset, whence);
  }
  int fsync(int fd) override {
    CallInfo c{Call::fsync, {}, {}, fd};
    c.takesSpace = true;
    if (int e = decide(c).error) return failed(e);
    return kernel_.fsync(fd);
  }
  int ftruncate(int fd, off_t size) override {
    CallInfo c{Call::ftruncate, {}, {}, fd};
    c.changes = true;
    struct stat st;
    c.takesSpace = ::fstat(fd, &st) == 0 && size > st.st_size;
    if (int e = decide(c).error) return failed(e);
    return kernel_.ftruncate(fd, size);
  }
  int fstat(int fd, struct stat& st) override {
    if (int e = decide(info(Call::fstat, {}, {}, fd)).error) return failed(e);
    return seen({}, kernel_.fstat(fd, st), st);
  }
  int stat(const std::string& path, struct stat& st) override {
    if (int e = decide(info(Call::stat, path)).error) return failed(e);
    return seen(path, kernel_.stat(path, st), st);
  }
  int lstat(const std::string& path, struct stat& st) override {
    if (int e = decide(info(Call::lstat, path)).error) return failed(e);
    return seen(path, kernel_.lstat(path, st), st);
  }
  int fchmod(int fd, mode_t mode) override {
    CallInfo c{Call::fchmod, {}, {}, fd};
    c.changes = true;
    if (int e = decide(c).error) return failed(e);
    return kernel_.fchmod(fd, mode);
  }
  int chmod(const std::string& path, mode_t mode) override {
    CallInfo c = info(Call::chmod, path);
    c.changes = true;
    if (int e = decide(c).error) return failed(e);
    return kernel_.chmod(path, mode);
  }
  int fchown(int fd, uid_t owner, gid_t group) override {
    CallInfo c{Call::fchown, {}, {}, fd};
    c.changes = true;
    if (int e = decide(c).error) return failed(e);
    return kernel_.fchown(fd, owner, group);
  }
  int futimens(int fd, const struct timespec times[2]) override {
    CallInfo c{Call::futimens, {}, {}, fd};
    c.changes = true;
    if (int e = decide(c).error) return failed(e);
    return kernel_.futimens(fd, times);
  }
  int rename(const std::string& from, const std::string& to, unsigned flags = 0) override {
    CallInfo c = info(Call::rename, from, to, -1, static_cast<int>(flags));
    c.takesSpace = c.changes = true;
    if (int e = decide(c).error) return failed(e);
    return kernel_.rename(from, to, flags);
  }
  int link(const std::string& from, const std::string& to) override {
    CallInfo c = info(Call::link, from, to);
    c.takesSpace = c.changes = true;
    if (int e = decide(c).error) return failed(e);
    return kernel_.link(from, to);
  }
  int unlink(const std::string& path) override {
    CallInfo c = info(Call::unlink, path);
    c.changes = true;
    if (int e = decide(c).error) return failed(e);
    return kernel_.unlink(path);
  }
  int mkdir(const std::string& path, mode_t mode) override {
    CallInfo c = info(Call::mkdir, path);
    c.takesSpace = c.changes = true;
    if (int e = decide(c).error) return failed(e);
    return kernel_.mkdir(path, mode);
  }
  int rmdir(const std::string& path) override {
    CallInfo c = info(Call::rmdir, path);
    c.changes = true;
    if (int e = decide(c).error) return failed(e);
    return kernel_.rmdir(path);
  }
  ssize_t getdents(int fd, void* buffer, size_t size) override {
    if (int e = decide(info(Call::getdents, {}, {}, fd, 0, size)).error) return failed(e);
    return kernel_.getdents(fd, buffer, size);
  }
  int lock(int fd, int command, struct flock& l) override {
    if (int e = decide(info(Call::lock, {}, {}, fd, command)).error) return failed(e);
    return kernel_.lock(fd, command, l);
  }

 private:
  static CallInfo info(Call call, std::string path = {}, std::string path2 = {}, int fd = -1, int flags = 0,
                       size_t size = 0) {
    CallInfo c;
    c.call = call;
    c.path = std::move(path);
    c.path2 = std::move(path2);
    c.fd = fd;
    c.flags = flags;
    c.size = size;
    return c;
  }
  Verdict decide(const CallInfo& c) {
    if (!hook) return {};
    std::lock_guard<std::mutex> one(mutex_);
    return hook(c);
  }
  int seen(const std::string& path, int result, struct stat& st) {
    if (result == 0 && onStat) onStat(path, st);
    return result;
  }
  static int failed(int e) {
    errno = e;
    return -1;
  }
  // Whether a write of `size` bytes makes the file longer.
  static bool grows(int fd, size_t size) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (::fcntl(fd, F_GETFL) & O_APPEND) return size > 0;
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    return at < 0 || at + static_cast<off_t>(size) > st.st_size;
  }

  platform::host::FileSystem kernel_;
  std::mutex mutex_;
};

// A hook that fails every call of these kinds with `error`: a disk that takes
// no more writes (EIO), or no more names (ENOSPC on link and rename).
inline FaultyFileSystem::Hook failing(std::vector<Call> calls, int error) {
  return [calls, error](const CallInfo& c) {
    return std::find(calls.begin(), calls.end(), c.call) != calls.end() ? Verdict::fail(error) : Verdict::proceed();
  };
}

// A hook that runs `action` before every link the layer makes (and fails
// the link with what it returns, 0 to let it go on): the moment a copy is
// written whole and not yet named.
inline FaultyFileSystem::Hook beforeEachLink(std::function<int(const std::string& target)> action) {
  return [action](const CallInfo& c) {
    return c.call == Call::link ? Verdict::fail(action(c.path2)) : Verdict::proceed();
  };
}

}  // namespace platformtest
