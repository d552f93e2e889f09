#pragma once
#include <cstddef>
#include <string>

namespace platform::host {

class FileSystem;

// The descriptors a command reads and writes besides stored files: its
// input (a terminal, a pipe, a file), the null device, and the unnamed files
// that hold a command's output until it has ended.

// One read(2): the count, 0 at the end, -1 with errno set. An interruption
// by a signal (EINTR) is the caller's to act on (a hang-up, a Ctrl-C).
long readSome(int fd, void* buffer, size_t size);

// The null device, open for reading and writing (nothing to read, every
// write taken); -1 with errno set.
int openNullDevice();

// An unnamed file in `folder` for bytes held until a command ends, open for
// reading and writing and for this account alone: unnamed from the start
// where the file system can make one so (O_TMPFILE), else made under a name
// of the whole-file writers' scheme (createTemporary) that is removed at
// once, so that a kill between the two leaves a name that sweepTemporaries
// takes. What killed writers left in the folder goes first. -1 with errno set.
int openHeldFile(FileSystem& fs, const std::string& folder);

// The host's folder for temporary files: TMPDIR when it is an absolute path,
// else /tmp.
std::string hostTemporaryFolder();

// Closes a descriptor of this program's own (one handed to a child, one of
// the above); an interruption still frees it, so it is never closed twice.
void closeDescriptor(int fd);

}  // namespace platform::host
