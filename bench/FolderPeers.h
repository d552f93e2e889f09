#pragma once
// The peers of the message store's figures: the plainest reads of what a
// count, a listing or the status screen must read, with nothing of ZARVEK's
// in them (no DOS names, no matching, no parsing).
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace bench {

// The names of a folder read alone: opendir and readdir, counting them.
inline size_t namesReadAlone(const std::string& folder) {
  size_t names = 0;
  if (DIR* d = opendir(folder.c_str())) {
    while (readdir(d)) ++names;
    closedir(d);
  }
  return names;
}

// The folder's names, then each file opened and its first 4 KiB read: what a
// screen that must look into every file cannot do without.
inline size_t filesReadAlone(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    closedir(d);
  }
  size_t bytes = 0;
  char buffer[4096];
  for (const std::string& name : names) {
    const int fd = open((folder + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) bytes += static_cast<size_t>(n);
    close(fd);
  }
  return bytes;
}

}  // namespace bench
