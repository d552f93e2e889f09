#include "platform/HostIo.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <new>
#include <system_error>
#include <thread>

namespace platform::host {

namespace {

constexpr std::string_view kTemporaryPrefix = ".zvtmp-";

// A short stable tag of this host, so that temporary files made by another
// host on a shared folder are told from this host's. Taken afresh each time
// (one uname): a process that comes to another host name, as a forked child
// in a namespace of its own does, tags and sweeps as that host.
std::string hostTag() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) name[0] = 0;
  uint32_t h = 2166136261u;
  for (const char* p = name; *p; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 16777619u;
  char out[9];
  std::snprintf(out, sizeof out, "%08x", h);
  return std::string(out);
}

bool allHex(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

bool allDigits(std::string_view s) {
  if (s.empty() || s.size() > 10) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The parts of a temporary name: host tag and process id (none for the
// older ".<name>.<16 hex>.tmp" form).
struct TemporaryName {
  std::string_view host, pid;
};

bool parseTemporaryName(std::string_view name, TemporaryName& out) {
  out = {};
  if (name.substr(0, kTemporaryPrefix.size()) == kTemporaryPrefix) {
    std::string_view rest = name.substr(kTemporaryPrefix.size());
    size_t a = rest.find('-');
    if (a == std::string_view::npos) return false;
    size_t b = rest.find('-', a + 1);
    if (b == std::string_view::npos) return false;
    out.host = rest.substr(0, a);
    out.pid = rest.substr(a + 1, b - a - 1);
    return out.host.size() == 8 && allHex(out.host) && allDigits(out.pid) && allHex(rest.substr(b + 1));
  }
  // The form earlier versions used: ".<leaf>.<16 hex digits>.tmp".
  if (name.size() < 23 || name[0] != '.' || name.substr(name.size() - 4) != ".tmp") return false;
  std::string_view hex = name.substr(name.size() - 20, 16);
  return name[name.size() - 21] == '.' && allHex(hex);
}

}  // namespace

int forEachName(FileSystem& fs, const std::string& folder, const std::function<void(std::string_view)>& each) {
  const int fd = fs.open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return errno;
  // Twice readdir's 32 KiB: fewer calls on a big folder, each of which is a
  // round trip over some mounts; on the stack, so that `each` may list too.
  alignas(dirent64) char buffer[64 * 1024];
  int error = 0;
  for (;;) {
    const ssize_t n = fs.getdents(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const dirent64*>(buffer + at);
      at += e->d_reclen;
      const std::string_view name(e->d_name);
      if (name != "." && name != "..") each(name);
    }
  }
  fs.close(fd);
  return error;
}

WholeRead readRegularFile(FileSystem& fs, const std::string& path, size_t limit) {
  WholeRead r;
  const int fd = fs.open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    r.error = errno;
    return r;
  }
  struct stat st;
  if (fs.fstat(fd, st) != 0 || !S_ISREG(st.st_mode)) {
    fs.close(fd);
    r.outcome = WholeRead::Outcome::notRegular;
    return r;
  }
  // O_NONBLOCK stays: it does nothing to reads of a regular file, and clearing
  // it would cost a call on each of the thousands of files a folder holds.
  const size_t expected = std::min(static_cast<size_t>(std::max<off_t>(st.st_size, 0)), limit);
  std::string& data = r.bytes;
  data.resize(std::min(expected + 1, limit));  // one byte more tells a grown file at once
  size_t got = 0;
  r.outcome = WholeRead::Outcome::read;
  while (got < limit) {
    if (got == data.size()) data.resize(std::min(limit, std::max<size_t>(data.size() * 2, 65536)));
    const ssize_t n = fs.read(fd, data.data() + got, data.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      r.outcome = WholeRead::Outcome::readFailed;
      r.error = errno;
      break;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
    // All it held when opened, and a short read: its end. A file that grew,
    // or whose size a mount reported stale, is read on until a read finds it.
    if (got == expected && got < data.size()) break;
  }
  fs.close(fd);
  data.resize(r.outcome == WholeRead::Outcome::read ? got : 0);
  return r;
}

std::optional<std::string> readWholeDescriptor(int fd, size_t limit) {
  std::string data;
  size_t got = 0;
  while (got < limit) {
    if (got == data.size()) data.resize(std::min(limit, std::max<size_t>(data.size() * 2, 4096)));
    const ssize_t n = ::pread(fd, data.data() + got, data.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  data.resize(got);
  return data;
}

std::vector<WholeRead> readRegularFiles(FileSystem& fs, const std::vector<std::string>& paths, size_t limit) {
  std::vector<WholeRead> out(paths.size());
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t k; (k = next.fetch_add(1)) < paths.size();) {
      try {
        out[k] = readRegularFile(fs, paths[k], limit);
      } catch (const std::bad_alloc&) {
        out[k] = WholeRead{WholeRead::Outcome::readFailed, ENOMEM, {}};  // on a thread, it has nowhere to go
      }
    }
  };
  // Enough to keep a mount's round trips overlapping; a few files need none.
  const size_t threads = std::min<size_t>(6, paths.size() / 16);
  std::vector<std::thread> pool;
  if (threads > 1) {
    // The threads start with every signal blocked: the program's handlers
    // run on the thread that waits for keys, as they always do.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    for (size_t t = 0; t < threads; ++t) {
      try {
        pool.emplace_back(work);
      } catch (const std::system_error&) {
        break;  // no more threads to be had: the ones there and this one do it
      }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }
  work();
  for (std::thread& t : pool) t.join();
  return out;
}

bool writeAll(int fd, std::string_view bytes) { return writeAll(kernel(), fd, bytes); }

bool writeAll(FileSystem& fs, int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = fs.write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool writeAllWaiting(FileSystem& fs, int fd, std::string_view bytes, int stallMs) {
  using clock = std::chrono::steady_clock;
  auto giveUp = clock::now() + std::chrono::milliseconds(stallMs);
  while (!bytes.empty()) {
    const ssize_t n = fs.write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      giveUp = clock::now() + std::chrono::milliseconds(stallMs);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = ENOSPC;
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - clock::now());
    if (left.count() <= 0) return false;  // errno is still EAGAIN
    struct pollfd p {fd, POLLOUT, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) return false;
  }
  return true;
}

int openForWriting(FileSystem& fs, const std::string& path, int flags, mode_t mode, bool create) {
  const int base = flags | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW;
  int fd = -1;
  bool made = false;
  for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
    if (create) {
      // Made here: the mode is ours to set. O_EXCL never follows a link.
      fd = fs.open(path, (base & ~O_TRUNC) | O_CREAT | O_EXCL, mode);
      if (fd >= 0) {
        made = true;
        break;
      }
      if (errno != EEXIST) return -1;
    }
    // O_NONBLOCK keeps a FIFO from hanging the open; cleared once it is known
    // to be a regular file.
    fd = fs.open(path, base | O_NONBLOCK);
    if (fd < 0 && errno == ENOENT && create) continue;  // removed in between: make it
    if (fd < 0) return -1;
  }
  if (fd < 0) return -1;
  struct stat st;
  if (fs.fstat(fd, st) != 0 || !S_ISREG(st.st_mode)) {
    int e = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    fs.close(fd);
    errno = e;
    return -1;
  }
  if (made) {
    fs.fchmod(fd, mode);  // exactly, whatever the umask
  } else {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  }
  return fd;
}

namespace {

// Whether a group is an account's own: its primary group, of its name, with
// nobody else listed in it (the private group that useradd makes).
bool isPrivateGroupOf(gid_t gid, uid_t uid) {
  std::vector<char> buffer(16384);
  struct passwd pw, *account = nullptr;
  if (getpwuid_r(uid, &pw, buffer.data(), buffer.size(), &account) != 0 || !account || account->pw_gid != gid)
    return false;
  const std::string name = account->pw_name;
  std::vector<char> groupBuffer(65536);
  struct group gr, *found = nullptr;
  if (getgrgid_r(gid, &gr, groupBuffer.data(), groupBuffer.size(), &found) != 0 || !found || name != found->gr_name)
    return false;
  for (char** member = found->gr_mem; member && *member; ++member)
    if (name != *member) return false;
  return true;
}

bool ownedAndWrittenByTrusted(const struct stat& st, const TrustedWriters& writers) {
  const bool sharedGroup = writers.hasSharedGroup && st.st_gid == writers.sharedGroup;
  const bool owner = std::find(writers.owners.begin(), writers.owners.end(), st.st_uid) != writers.owners.end();
  if (!owner && !sharedGroup) return false;
  if (st.st_mode & S_IWOTH) return false;
  return !(st.st_mode & S_IWGRP) || sharedGroup || isPrivateGroupOf(st.st_gid, st.st_uid);
}

}  // namespace

bool writableOnlyByTrusted(FileSystem& fs, const std::string& path, const TrustedWriters& writers) {
  std::string at = path;
  // A link is followed one step at a time: whoever may change a link, or the
  // folder that holds it, may change what runs.
  for (int step = 0; step < 40; ++step) {
    const std::string folder = folderOf(at);
    struct stat st;
    if (fs.stat(folder, st) != 0 || !S_ISDIR(st.st_mode) || !ownedAndWrittenByTrusted(st, writers)) return false;
    if (fs.lstat(at, st) != 0) return false;
    if (!S_ISLNK(st.st_mode)) return S_ISREG(st.st_mode) && ownedAndWrittenByTrusted(st, writers);
    char target[4096];
    const ssize_t n = readlink(at.c_str(), target, sizeof target - 1);
    if (n <= 0) return false;
    target[n] = 0;
    at = target[0] == '/' ? std::string(target) : (folder == "/" ? "" : folder) + "/" + target;
  }
  return false;  // a loop of links
}

bool makeFolder(FileSystem& fs, const std::string& path, mode_t mode) {
  if (fs.mkdir(path, mode & 0777) != 0) return false;
  struct stat st;
  // The setgid bit a folder inherits keeps new files in the directory's group.
  mode_t inherited = fs.lstat(path, st) == 0 ? (st.st_mode & S_ISGID) : 0;
  fs.chmod(path, (mode & 07777) | inherited);
  return true;
}

bool appendWhole(FileSystem& fs, int fd, std::string_view bytes, std::string_view freshLine) {
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // the whole file, however long it grows
  bool locked = false;
  for (;;) {
    if (fs.lock(fd, F_SETLKW, lock) == 0) {
      locked = true;
      break;
    }
    if (errno != EINTR) break;  // no lock manager: append as O_APPEND alone allows
  }
  struct stat st;
  bool ok = fs.fstat(fd, st) == 0;
  int e = errno;
  if (ok) {
    const off_t oldSize = st.st_size;
    std::string record;
    char last = '\n';
    if (oldSize > 0 && fs.pread(fd, &last, 1, oldSize - 1) == 1 && last != '\n') record.assign(freshLine);
    record.append(bytes);
    ok = writeAll(fs, fd, record);
    e = errno;
    if (!ok && fs.ftruncate(fd, oldSize) != 0) {
      // Nothing more can be done: the file system refuses even that.
    }
  }
  if (locked) {
    lock.l_type = F_UNLCK;
    fs.lock(fd, F_SETLK, lock);
  }
  errno = e;
  return ok;
}

bool isTemporaryName(std::string_view hostName) {
  TemporaryName parts;
  return parseTemporaryName(hostName, parts);
}

std::string temporaryPath(const std::string& folder) {
  static std::mt19937_64 rng{std::random_device{}()};
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  char suffix[17];
  std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(rng()));
  return path + std::string(kTemporaryPrefix) + hostTag() + "-" + std::to_string(getpid()) + "-" + suffix;
}

int createTemporary(FileSystem& fs, const std::string& folder, mode_t mode, std::string& path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    path = temporaryPath(folder);
    int fd = fs.open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, mode & 0777);
    if (fd >= 0) {
      fs.fchmod(fd, mode);
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

int sweepTemporaries(FileSystem& fs, const std::string& folder) {
  std::vector<std::string> found;
  if (forEachName(fs, folder, [&](std::string_view name) {
        if (isTemporaryName(name)) found.emplace_back(name);
      }) != 0)
    return 0;
  const time_t now = std::time(nullptr);
  const std::string here = hostTag();
  const std::string base = folder.empty() || folder.back() != '/' ? folder + "/" : folder;
  int removed = 0;
  for (const std::string& name : found) {
    TemporaryName parts;
    parseTemporaryName(name, parts);
    const std::string path = base + name;
    struct stat st;
    if (fs.lstat(path, st) != 0 || S_ISDIR(st.st_mode)) continue;
    bool gone;
    if (!parts.pid.empty() && parts.host == here) {
      long pid = std::strtol(std::string(parts.pid).c_str(), nullptr, 10);
      gone = pid > 0 && pid != getpid() && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
    } else {
      // Another host's writer, or an older form: only a file that has not
      // changed for a day is surely abandoned.
      const time_t changed = std::max(st.st_mtime, st.st_ctime);
      gone = now - changed > abandonedAfterSeconds;
    }
    if (gone && fs.unlink(path) == 0) ++removed;
  }
  return removed;
}

bool renameNoReplace(FileSystem& fs, const std::string& from, const std::string& to) {
  if (fs.rename(from, to, RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // link(2) fails with EEXIST when the name is taken, atomically, also on NFS.
  if (fs.link(from, to) == 0) {
    if (fs.unlink(from) == 0) return true;
    int e = errno;
    fs.unlink(to);
    errno = e;
    return false;
  }
  if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK && errno != ENOSYS) return false;
  // A folder, or a file system without hard links: no atomic form is left.
  struct stat st;
  if (fs.lstat(to, st) == 0) {
    errno = EEXIST;
    return false;
  }
  return fs.rename(from, to) == 0;
}

bool syncFolder(FileSystem& fs, const std::string& folder) {
  const int fd = fs.open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  const bool ok = fs.fsync(fd) == 0;
  const int e = errno;
  fs.close(fd);
  errno = e;
  return ok;
}

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace platform::host
