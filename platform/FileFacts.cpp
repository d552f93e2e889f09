#include "platform/FileFacts.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/FileSystem.h"

namespace platform::host {

namespace {

FileTime timeOf(const struct timespec& t) { return FileTime{static_cast<int64_t>(t.tv_sec), static_cast<int64_t>(t.tv_nsec)}; }

FileFacts factsOf(const struct stat& st) {
  FileFacts f;
  f.kind = S_ISREG(st.st_mode)   ? FileFacts::Kind::regular
           : S_ISDIR(st.st_mode) ? FileFacts::Kind::folder
           : S_ISLNK(st.st_mode) ? FileFacts::Kind::link
                                 : FileFacts::Kind::other;
  f.device = static_cast<uint64_t>(st.st_dev);
  f.inode = static_cast<uint64_t>(st.st_ino);
  f.size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
  f.mode = static_cast<uint32_t>(st.st_mode & 07777);
  f.owner = st.st_uid;
  f.group = st.st_gid;
  f.modified = timeOf(st.st_mtim);
  f.changed = timeOf(st.st_ctim);
  return f;
}

}  // namespace

std::optional<FileFacts> look(FileSystem& fs, const std::string& path) {
  struct stat st;
  if (fs.stat(path, st) != 0) return std::nullopt;
  return factsOf(st);
}

std::optional<FileFacts> lookAtEntry(FileSystem& fs, const std::string& path) {
  struct stat st;
  if (fs.lstat(path, st) != 0) return std::nullopt;
  return factsOf(st);
}

std::optional<FileFacts> lookAt(FileSystem& fs, int fd) {
  struct stat st;
  if (fs.fstat(fd, st) != 0) return std::nullopt;
  return factsOf(st);
}

bool mayExecute(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

FileTime fileClockNow() {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME_COARSE, &now);
  return timeOf(now);
}

int setModified(FileSystem& fs, int fd, FileTime modified) {
  const struct timespec times[2] = {{0, UTIME_NOW},
                                    {static_cast<time_t>(modified.seconds), static_cast<long>(modified.nanoseconds)}};
  return fs.futimens(fd, times);
}

}  // namespace platform::host
