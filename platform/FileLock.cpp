#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <thread>

#include "platform/Dos.h"
#include "platform/DosText.h"
#include "platform/FileSystem.h"

namespace platform {

namespace {

// How long a lock is waited for. Holders keep one for a read and a write, a
// few milliseconds; one held longer belongs to a stopped process, and waiting
// for ever would hang this terminal too.
constexpr auto longestWait = std::chrono::seconds(5);

// Lock file bytes are spread over this many slots.
constexpr int64_t slotCount = int64_t{1} << 30;

bool isRegularFile(host::FileSystem& fs, int fd) {
  struct stat st;
  return fs.fstat(fd, st) == 0 && S_ISREG(st.st_mode);
}

// The host file of a DOS path. A missing drive is not asked about here: the
// write that follows the lock meets it and reports it once.
std::optional<std::string> hostFileOf(Dos& dos, std::string_view dosPath) {
  const std::string full = dos.fullDosPath(dosPath);
  if (full.empty() || !dos.driveExists(full[0])) return std::nullopt;
  return dos.hostPath(dosPath);
}

}  // namespace

FileLock::FileLock(FileLock&& other) noexcept : fs_(other.fs_), fd_(other.fd_) { other.fd_ = -1; }

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    release();
    fs_ = other.fs_;
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

FileLock::~FileLock() { release(); }

void FileLock::release() {
  // Closing the descriptor drops every lock taken through it.
  if (fd_ >= 0) fs_->close(fd_);
  fd_ = -1;
}

FileLock FileLock::lockDescriptor(host::FileSystem& fs, int fd, Kind kind, int64_t offset, int64_t length) {
  struct flock fl {};
  fl.l_type = kind == Kind::shared ? F_RDLCK : F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(length);
  fl.l_pid = 0;
  // Open-file-description locks belong to this descriptor alone: closing
  // another descriptor of the same file (as every read and write does) keeps
  // them, and two machines in one process (tests) exclude each other. Older
  // kernels and some file systems have only the classic per-process locks.
  int command = F_OFD_SETLK;
  const auto deadline = std::chrono::steady_clock::now() + longestWait;
  auto pause = std::chrono::microseconds(200);
  for (;;) {
    if (fs.lock(fd, command, fl) == 0) return FileLock(fs, fd);
    const int e = errno;
    if (e == EINTR) continue;
    if (e == EINVAL && command == F_OFD_SETLK) {
      command = F_SETLK;
      fl.l_pid = 0;
      continue;
    }
    if ((e == EAGAIN || e == EACCES) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(pause);
      if (pause < std::chrono::milliseconds(10)) pause *= 2;
      continue;
    }
    fs.close(fd);  // ENOLCK, EBADF (opened read-only), or waited too long
    return FileLock();
  }
}

FileLock FileLock::range(Dos& dos, std::string_view dosPath, Kind kind, int64_t offset,
                         int64_t length) {
  auto host = hostFileOf(dos, dosPath);
  if (!host) return FileLock();
  host::FileSystem& fs = dos.fileSystem();
  const int flags = (kind == Kind::shared ? O_RDONLY : O_RDWR) | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
  int fd = fs.open(*host, flags);
  if (fd < 0) return FileLock();
  if (!isRegularFile(fs, fd)) {
    fs.close(fd);
    return FileLock();
  }
  return lockDescriptor(fs, fd, kind, offset, length);
}

int64_t FileLock::slotOf(std::string_view dosName) {
  uint32_t hash = 2166136261u;  // FNV-1a
  for (char c : dosName) {
    hash ^= static_cast<uint8_t>(dostext::asciiUpper(c));
    hash *= 16777619u;
  }
  return static_cast<int64_t>(hash) % slotCount;
}

FileLock FileLock::forReplacing(Dos& dos, std::string_view dosPath) {
  auto host = hostFileOf(dos, dosPath);
  if (!host) return FileLock();
  const size_t slash = host->rfind('/');
  if (slash == std::string::npos) return FileLock();
  const std::string lockPath = host->substr(0, slash + 1) + std::string(lockFileName);
  const std::string full = dos.fullDosPath(dosPath);
  const std::string name = full.substr(full.rfind('\\') + 1);

  host::FileSystem& fs = dos.fileSystem();
  constexpr int flags = O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
  int fd = fs.open(lockPath, flags | O_CREAT | O_EXCL, 0660);
  if (fd >= 0) {
    // Every account of the data directory's group must be able to lock it.
    fs.fchmod(fd, 0660);
  } else if (errno == EEXIST) {
    fd = fs.open(lockPath, flags);
  }
  if (fd < 0) return FileLock();
  if (!isRegularFile(fs, fd)) {
    fs.close(fd);
    return FileLock();
  }
  return lockDescriptor(fs, fd, Kind::exclusive, slotOf(name), 1);
}

}  // namespace platform
