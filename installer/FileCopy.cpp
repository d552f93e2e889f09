#include "installer/FileCopy.h"

#include <vector>

namespace installer {

namespace {

// Large enough that a package file goes across in a few reads.
constexpr size_t copyBufferSize = 64000;

// The directory to make for a destination whose directory is missing: the
// drive and directory without its trailing backslash, or nothing for a root.
std::string directoryToMake(std::string_view destination) {
  const size_t slash = destination.find_last_of("\\:");
  if (slash == std::string_view::npos) return {};
  std::string d(destination.substr(0, slash + 1));
  if (d.empty() || d.back() != '\\') return {};
  d.pop_back();
  if (d.empty() || d.back() == ':') return {};
  return d;
}

bool isReadOnlyOrDirectory(platform::Dos& dos, std::string_view path) {
  if (!dos.exists(path)) return false;
  platform::FindState state;
  platform::FindData found;
  if (!dos.findFirst(path, platform::attr::hidden | platform::attr::system, state, found))
    return true;  // there, but not as a file: a directory
  return (found.attributes & platform::attr::readOnly) != 0;
}

}  // namespace

CopyResult copyFile(platform::Dos& dos, std::string_view source, std::string_view destination) {
  platform::File in = dos.open(source, platform::Dos::Access::read);
  if (!in.isOpen()) return CopyResult::sourceMissing;
  if (isReadOnlyOrDirectory(dos, destination)) return CopyResult::cannotCreate;

  // The copy is written beside the destination under a hidden temporary name
  // and takes the destination's name in one rename, synced first: a copy
  // killed at any moment leaves the old file or the new one.
  platform::Replacement out = dos.beginReplacement(destination);
  if (!out.isOpen()) {
    const std::string directory = directoryToMake(destination);
    if (!directory.empty()) {
      (void)dos.makeDirectory(directory);  // a failure shows in the second try
      out = dos.beginReplacement(destination);
    }
  }
  if (!out.isOpen()) return CopyResult::cannotCreate;

  // Dropped without a commit, the replacement takes its temporary file away.
  std::vector<char> buffer(copyBufferSize);
  for (;;) {
    const long n = in.read(buffer.data(), buffer.size());
    if (n < 0) return CopyResult::readFailed;
    if (n == 0) break;
    if (!out.write(std::string_view(buffer.data(), static_cast<size_t>(n)))) return CopyResult::writeFailed;
  }
  in.close();
  return out.commit() ? CopyResult::ok : CopyResult::writeFailed;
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
