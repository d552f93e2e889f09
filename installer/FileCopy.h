#pragma once
#include <string>
#include <string_view>

#include "platform/Dos.h"

namespace installer {

// Results of copyFile.
enum class CopyResult {
  ok,
  sourceMissing,  // the source cannot be opened
  cannotCreate,   // the destination cannot be created
  readFailed,
  writeFailed,
};

// Copies a file as raw bytes between DOS paths. When the destination's
// directory is missing it is created and the copy tried once more. The copy
// goes to a hidden temporary file beside the destination (swept, when a kill
// leaves it, by the next writer of that folder), which is synced and renamed
// over the destination in one step once it is whole: a failed or killed copy
// leaves the file that was there before as it was, never no file. A
// read-only destination is refused, as DOS does.
[[nodiscard]] CopyResult copyFile(platform::Dos& dos, std::string_view source,
                                  std::string_view destination);

// The text the installer shows for a copy result.
std::string_view copyErrorText(CopyResult result);

}  // namespace installer
