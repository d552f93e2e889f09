/*
 * Reads, opens and closes descriptors and makes nameless scratch files. A failed read or open
 * comes back as -1 with errno set. No state is kept between calls.
 */
#include "platform/Streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/FileSystem.h"
#include "platform/HostIo.h"

namespace platform::host {

long readSome(int fd, void* buffer, size_t size) { return static_cast<long>(::read(fd, buffer, size)); }

int openNullDevice() { return ::open("/dev/null", O_RDWR | O_CLOEXEC | O_NOCTTY); }

int openHeldFile(FileSystem& fs, const std::string& folder) {
  sweepTemporaries(fs, folder);
  int fd = fs.open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, ownerOnlyMode);
  // Any failure here, whatever its errno, leads to the named way below.
  if (fd >= 0) return fd;
  // createTemporary's names, but open for reading back too.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = temporaryPath(folder);
    fd = fs.open(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, ownerOnlyMode);
    if (fd >= 0) {
      // The open descriptor keeps the file's data alive without its name.
      fs.unlink(name);
      return fd;
    }
    // Only a name already taken earns another try.
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

std::string hostTemporaryFolder() {
  const char* dir = std::getenv("TMPDIR");
  // A relative "tmp" or an empty value gives /tmp.
  return dir && *dir == '/' ? dir : "/tmp";
}

void closeDescriptor(int fd) {
  // The -1 of a failed open may be passed in.
  if (fd >= 0) ::close(fd);
}

}  // namespace platform::host
