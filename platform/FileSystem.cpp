#include "platform/FileSystem.h"

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::host {

int FileSystem::open(const std::string& path, int flags, mode_t mode) {
  return ::open(path.c_str(), flags, mode);
}
int FileSystem::close(int fd) { return ::close(fd); }
ssize_t FileSystem::read(int fd, void* buffer, size_t size) { return ::read(fd, buffer, size); }
ssize_t FileSystem::pread(int fd, void* buffer, size_t size, off_t offset) {
  return ::pread(fd, buffer, size, offset);
}
ssize_t FileSystem::write(int fd, const void* data, size_t size) { return ::write(fd, data, size); }
off_t FileSystem::lseek(int fd, off_t offset, int whence) { return ::lseek(fd, offset, whence); }
int FileSystem::fsync(int fd) { return ::fsync(fd); }
int FileSystem::ftruncate(int fd, off_t size) { return ::ftruncate(fd, size); }
int FileSystem::fstat(int fd, struct stat& st) { return ::fstat(fd, &st); }
int FileSystem::stat(const std::string& path, struct stat& st) { return ::stat(path.c_str(), &st); }
int FileSystem::lstat(const std::string& path, struct stat& st) { return ::lstat(path.c_str(), &st); }
int FileSystem::fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int FileSystem::chmod(const std::string& path, mode_t mode) { return ::chmod(path.c_str(), mode); }
int FileSystem::fchown(int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); }
int FileSystem::futimens(int fd, const struct timespec times[2]) { return ::futimens(fd, times); }
int FileSystem::rename(const std::string& from, const std::string& to, unsigned flags) {
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags);
}
int FileSystem::link(const std::string& from, const std::string& to) { return ::link(from.c_str(), to.c_str()); }
int FileSystem::unlink(const std::string& path) { return ::unlink(path.c_str()); }
int FileSystem::mkdir(const std::string& path, mode_t mode) { return ::mkdir(path.c_str(), mode); }
int FileSystem::rmdir(const std::string& path) { return ::rmdir(path.c_str()); }
ssize_t FileSystem::getdents(int fd, void* buffer, size_t size) { return ::getdents64(fd, buffer, size); }
int FileSystem::lock(int fd, int command, struct flock& lock) { return ::fcntl(fd, command, &lock); }

FileSystem& kernel() {
  static FileSystem theKernel;
  return theKernel;
}

}  // namespace platform::host
