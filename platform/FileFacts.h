#pragma once
#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace platform::host {

class FileSystem;

// A moment as the file system stamps files: seconds and nanoseconds since the epoch.
struct FileTime {
  int64_t seconds = 0;
  int64_t nanoseconds = 0;
  auto operator<=>(const FileTime&) const = default;
};

// What a look at a host file tells, as plain values, so that a caller needs
// none of the host's own structures.
struct FileFacts {
  enum class Kind { regular, folder, link, other };
  Kind kind = Kind::other;
  uint64_t device = 0, inode = 0;  // which file it is
  uint64_t size = 0;
  uint32_t mode = 0;  // the permission bits, 07777
  uint32_t owner = 0, group = 0;
  FileTime modified, changed;

  bool isRegular() const { return kind == Kind::regular; }
  bool isFolder() const { return kind == Kind::folder; }
  bool sameFileAs(const FileFacts& other) const { return device == other.device && inode == other.inode; }
};

// The file a path names, reached through links (stat); nothing with errno
// set when it cannot be looked at.
std::optional<FileFacts> look(FileSystem& fs, const std::string& path);
// The path's own entry, a link not followed (lstat).
std::optional<FileFacts> lookAtEntry(FileSystem& fs, const std::string& path);
// An open file (fstat).
std::optional<FileFacts> lookAt(FileSystem& fs, int fd);

// Whether this account may execute the file, as the kernel judges it at exec.
bool mayExecute(const std::string& path);

// Now on the clock the file system stamps files by (a coarse one, so that a
// file changed right after this moment never carries an earlier time).
FileTime fileClockNow();

// Gives an open file the modification time `modified` (its access time now).
// 0, or -1 with errno set.
int setModified(FileSystem& fs, int fd, FileTime modified);

}  // namespace platform::host
