#pragma once
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace platform::host {

// The file system calls of the host layer: every stored file the DOS layer,
// its locks and the machine's deployment read or write goes through one of
// these. The kernel's is the one programs use; a test hands the layer its own
// (through Dos's constructor and the functions that take one), which may
// count the calls, fail one of them with an errno, or end the process at it.
// Each call keeps the contract of the system call it is named after: -1 (or a
// negative count) with errno set on failure.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual int open(const std::string& path, int flags, mode_t mode = 0);
  virtual int close(int fd);
  virtual ssize_t read(int fd, void* buffer, size_t size);
  virtual ssize_t pread(int fd, void* buffer, size_t size, off_t offset);
  virtual ssize_t write(int fd, const void* data, size_t size);
  virtual off_t lseek(int fd, off_t offset, int whence);
  virtual int fsync(int fd);
  virtual int ftruncate(int fd, off_t size);
  virtual int fstat(int fd, struct stat& st);
  virtual int stat(const std::string& path, struct stat& st);
  virtual int lstat(const std::string& path, struct stat& st);
  virtual int fchmod(int fd, mode_t mode);
  virtual int chmod(const std::string& path, mode_t mode);
  virtual int fchown(int fd, uid_t owner, gid_t group);
  virtual int futimens(int fd, const struct timespec times[2]);
  // renameat2: flags 0, RENAME_NOREPLACE or RENAME_EXCHANGE.
  virtual int rename(const std::string& from, const std::string& to, unsigned flags = 0);
  virtual int link(const std::string& from, const std::string& to);
  virtual int unlink(const std::string& path);
  virtual int mkdir(const std::string& path, mode_t mode);
  virtual int rmdir(const std::string& path);
  // getdents64 on a folder opened with O_DIRECTORY.
  virtual ssize_t getdents(int fd, void* buffer, size_t size);
  // fcntl with a record-lock command (F_SETLK, F_SETLKW, F_OFD_SETLK, ...).
  virtual int lock(int fd, int command, struct flock& lock);
};

// The kernel's file system: stateless, shared by every machine of a process.
FileSystem& kernel();

}  // namespace platform::host
