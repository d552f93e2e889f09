// A file written piece by piece and put in its place whole (Dos::beginReplacement).
#include <cerrno>

#include "platform/Dos.h"
#include "platform/FileSystem.h"
#include "platform/HostIo.h"

namespace platform {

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

}  // namespace platform
