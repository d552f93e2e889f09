#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Dos.h"
#include "platform/FileSystem.h"

// Host path helpers that the DOS layer's files share. Internal to platform/.
namespace platform::doshost {

// The folder of each drive's session copies (one subfolder per session).
inline constexpr const char* kSessionFolder = ".session";

inline std::string joinHost(const std::string& dir, std::string_view name) {
  std::string out = dir;
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

inline bool isDirectory(host::FileSystem& fs, const std::string& path) {
  struct stat st;
  return fs.stat(path, st) == 0 && S_ISDIR(st.st_mode);
}

inline std::string absolutePath(std::string path) {
  if (path.empty() || path[0] == '/') return path;
  char buf[4096];
  if (!getcwd(buf, sizeof buf)) return path;
  return joinHost(buf, path);
}

inline std::string stripTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Whether a host call's errno is a disk error, which the critical-error hook
// is told of (a missing file is none).
bool isDiskErrno(int e);

// One entry of a host directory with the DOS name it shows under.
struct NamedEntry {
  std::string host;
  std::string dos;
};

// Lists a host directory with DOS names: names sorted by bytes; valid 8.3
// names show as themselves in capitals (the first of several that differ only
// in case), every other name under an alias that no listed name takes.
// Returns 0 or the errno of the failure.
int listDirectory(host::FileSystem& fs, const std::string& dir, std::vector<NamedEntry>& out);

// Finds the host name of a DOS component in a host directory: by its DOS
// name, else by its whole host name without regard to case.
// Returns 0 and sets host, ENOENT when there is none, or the listing's errno.
int findInDirectory(host::FileSystem& fs, const std::string& dir, std::string_view component, std::string& host);

// The DOS attributes of a host file as a search shows them.
uint8_t attributesOf(const std::string& hostName, const std::string& hostPath, const struct stat& st);

}  // namespace platform::doshost

namespace platform {

// A DOS path resolved to the host, as Dos::resolve gives it.
struct Dos::Resolved {
  char drive = 'C';
  std::string hostDir;                // host folder that holds the last component
  std::string hostPath;               // the host file (or folder) the path names
  std::vector<std::string> dosNames;  // DOS names of the components
  bool exists = false;
  bool root = false;
  bool session = false;
};

}  // namespace platform
