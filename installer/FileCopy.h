#pragma once
#include <string>
#include <string_view>

#include "platform/Dos.h"

namespace installer {

// Results of copyFile.
inline constexpr int copyOk = 0;
inline constexpr int copySourceMissing = -1;  // the source cannot be opened
inline constexpr int copyCannotCreate = -2;   // the destination cannot be created
inline constexpr int copyReadFailed = -3;
inline constexpr int copyWriteFailed = -4;

// Copies a file as raw bytes between DOS paths. When the destination's
// directory is missing it is created and the copy tried once more. The copy
// goes to a temporary file beside the destination, which takes the
// destination's name only once it is whole: a failed copy leaves the file that
// was there before as it was. A read-only destination is refused, as DOS does.
int copyFile(platform::Dos& dos, std::string_view source, std::string_view destination);

// The text the installer shows for a copy result.
std::string_view copyErrorText(int result);

}  // namespace installer
