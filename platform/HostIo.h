#pragma once
#include <string_view>

namespace platform::host {

// Writes all the bytes to a descriptor, going on after a signal interrupts a
// write. False with errno set when it cannot (ENOSPC for a write that took
// nothing). Not for signal handlers: those keep their own loop.
bool writeAll(int fd, std::string_view bytes);

}  // namespace platform::host
