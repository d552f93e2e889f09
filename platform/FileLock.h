#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class Dos;
namespace host {
class FileSystem;
}

// An advisory lock on a byte range of a file, held until the object goes.
// Terminals that share a data directory take one around each read-compare-
// write of a shared file, so that two of them never interleave. The locks are
// fcntl record locks (open-file-description locks where the kernel has them),
// which local and network file systems both honour; a process that dies
// loses its locks with it. Nothing is locked while a screen waits for a key.
//
// A lock that cannot be had (no such file, no right to open it, a file
// system without locks, a holder that keeps it for seconds) is simply not
// held: callers go on as they did before locking, so a lock never stops a
// save that would otherwise succeed.
class FileLock {
 public:
  enum class Kind { shared, exclusive };

  FileLock() = default;
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

  // Locks bytes [offset, offset + length) of the existing file a DOS path
  // names, as MENU.DAT's records are locked; length 0 reaches past any end.
  // A shared lock keeps writers out, an exclusive one everybody.
  static FileLock range(Dos& dos, std::string_view dosPath, Kind kind, int64_t offset,
                        int64_t length);
  // Locks a file that is replaced whole (a menu, a group): such a file gets a
  // new inode with every write, so the lock is taken in its folder's lock
  // file ".locks", on a byte chosen by the file's DOS name. Two names may
  // share a byte; that only makes one wait for the other.
  static FileLock forReplacing(Dos& dos, std::string_view dosPath);

  bool held() const { return fd_ >= 0; }
  void release();

  // The host name of the lock file of a folder.
  static constexpr std::string_view lockFileName = ".locks";
  // The byte of the lock file that stands for a DOS file name (case does not count).
  static int64_t slotOf(std::string_view dosName);

 private:
  FileLock(host::FileSystem& fs, int fd) : fs_(&fs), fd_(fd) {}
  static FileLock lockDescriptor(host::FileSystem& fs, int fd, Kind kind, int64_t offset, int64_t length);
  host::FileSystem* fs_ = nullptr;
  int fd_ = -1;
};

}  // namespace platform
