#include "installer/FileCopy.h"

#include <cstdio>
#include <vector>

namespace installer {

namespace {

// Large enough that a package file goes across in a few reads.
constexpr size_t copyBufferSize = 64000;

struct SplitPath {
  std::string directory;  // with its trailing backslash, "C:\MENUDIR\" or "C:\" or ""
  std::string extension;  // with its dot, ".EXE", or ""
};

SplitPath splitPath(std::string_view path) {
  SplitPath s;
  const size_t slash = path.find_last_of("\\:");
  std::string_view name = path;
  if (slash != std::string_view::npos) {
    s.directory = std::string(path.substr(0, slash + 1));
    name = path.substr(slash + 1);
  }
  const size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) s.extension = std::string(name.substr(dot));
  return s;
}

// The directory to make for a destination whose directory is missing: the
// drive and directory without its trailing backslash, or nothing for a root.
std::string directoryToMake(const SplitPath& s) {
  std::string d = s.directory;
  if (d.empty() || d.back() != '\\') return {};
  d.pop_back();
  if (d.empty() || d.back() == ':') return {};
  return d;
}

// A free name beside the destination that keeps its extension, so that a
// program's copy is created as a program.
std::string freeName(const SplitPath& s, const char* stem, int index) {
  char name[16];
  std::snprintf(name, sizeof name, "%s%02d", stem, index);
  return s.directory + name + s.extension;
}

platform::File createTemporary(platform::Dos& dos, const SplitPath& s, std::string& path) {
  for (int i = 0; i < 100; ++i) {
    path = freeName(s, "INSTMP", i);
    if (dos.exists(path)) continue;
    platform::File f = dos.createExclusive(path);
    if (f.isOpen()) return f;
    if (!dos.exists(path)) break;  // not a clash: the directory refuses the file
  }
  path.clear();
  return platform::File();
}

bool isReadOnlyOrDirectory(platform::Dos& dos, std::string_view path) {
  if (!dos.exists(path)) return false;
  platform::FindState state;
  platform::FindData found;
  if (!dos.findFirst(path, platform::attr::hidden | platform::attr::system, state, found))
    return true;  // there, but not as a file: a directory
  return (found.attributes & platform::attr::readOnly) != 0;
}

// Puts the finished temporary file in the destination's place. An old file is
// first moved aside and comes back if the new one cannot take its name.
bool putInPlace(platform::Dos& dos, const SplitPath& s, const std::string& temp,
                std::string_view destination) {
  if (!dos.exists(destination)) return dos.rename(temp, destination);
  std::string aside;
  for (int i = 0; i < 100 && aside.empty(); ++i) {
    std::string candidate = freeName(s, "INSOLD", i);
    if (!dos.exists(candidate)) aside = candidate;
  }
  if (aside.empty() || !dos.rename(destination, aside)) return false;
  if (!dos.rename(temp, destination)) {
    // putting the old file back is all that is left to try.
    (void)dos.rename(aside, destination);
    return false;
  }
  // the new file is in place; the old one set aside is only tidied.
  (void)dos.remove(aside);
  return true;
}

}  // namespace

CopyResult copyFile(platform::Dos& dos, std::string_view source, std::string_view destination) {
  platform::File in = dos.open(source, platform::Dos::Access::read);
  if (!in.isOpen()) return CopyResult::sourceMissing;
  if (isReadOnlyOrDirectory(dos, destination)) return CopyResult::cannotCreate;

  const SplitPath split = splitPath(destination);
  std::string temp;
  platform::File out = createTemporary(dos, split, temp);
  if (!out.isOpen()) {
    const std::string directory = directoryToMake(split);
    if (!directory.empty()) {
      (void)dos.makeDirectory(directory);  // a failure shows in the second try
      out = createTemporary(dos, split, temp);
    }
  }
  if (!out.isOpen()) return CopyResult::cannotCreate;

  std::vector<char> buffer(copyBufferSize);
  for (;;) {
    const long n = in.read(buffer.data(), buffer.size());
    if (n < 0) {
      in.close();
      out.close();
      // the copy has failed already; this only tidies.
      (void)dos.remove(temp);
      return CopyResult::readFailed;
    }
    if (n == 0) break;
    if (!out.write(buffer.data(), static_cast<size_t>(n))) {
      in.close();
      out.close();
      // the copy has failed already; this only tidies.
      (void)dos.remove(temp);
      return CopyResult::writeFailed;
    }
  }
  in.close();
  out.close();
  if (!putInPlace(dos, split, temp, destination)) {
    // the copy has failed already; this only tidies.
    (void)dos.remove(temp);
    return CopyResult::writeFailed;
  }
  return CopyResult::ok;
}

std::string_view copyErrorText(CopyResult result) {
  switch (result) {
    case CopyResult::sourceMissing:
      return "Error...File Not Found";
    case CopyResult::cannotCreate:
      return "Error Creating File";
    case CopyResult::readFailed:
      return "Error Reading File";
    case CopyResult::writeFailed:
      return "Error Writing File";
    default: return "Error Copying File";
  }
}

}  // namespace installer
