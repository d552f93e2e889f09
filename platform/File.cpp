// An open file of the DOS layer (Dos::open, create, append, ...).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Dos.h"
#include "platform/DosHost.h"
#include "platform/FileSystem.h"
#include "platform/HostIo.h"

namespace platform {

using namespace doshost;

// Owns one host descriptor and passes file operations to the file system of the Dos behind dos_,
// which must outlive any open File because even closing goes through it. An fd_ of -1 means
// closed, and moving leaves the source in that state so that the descriptor is closed once.
// Failures return -1 or false; read, write and sync can also raise a disk error for drive_.
File::File(File&& other) noexcept : fd_(other.fd_), dos_(other.dos_), drive_(other.drive_) {
  other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    // Without this the descriptor held so far would leak when fd_ is overwritten.
    close();
    fd_ = other.fd_;
    dos_ = other.dos_;
    drive_ = other.drive_;
    other.fd_ = -1;
  }
  return *this;
}

File::~File() { close(); }

// May return fewer bytes than asked; 0 means end of file.
long File::read(void* buffer, size_t size) {
  if (fd_ < 0) return -1;
  for (;;) {
    ssize_t n = dos_->fileSystem().read(fd_, buffer, size);
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    // Saved first, since later calls may change errno.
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

// The caller must close the returned descriptor; the destructor then finds -1 and does nothing.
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

}  // namespace platform
