#pragma once
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileSystem.h"

namespace platform::host {

// Writes all the bytes to a descriptor, going on after a signal interrupts a
// write. False with errno set when it cannot (ENOSPC for a write that took
// nothing). Not for signal handlers: those keep their own loop. The first form
// is for terminals and pipes, the second for files.
bool writeAll(int fd, std::string_view bytes);
bool writeAll(FileSystem& fs, int fd, std::string_view bytes);
// writeAll for a terminal, whose descriptor may be non-blocking (shared with
// a program that set O_NONBLOCK): when it takes nothing now (EAGAIN) it is
// waited for, until `stallMs` pass without a byte going out. False with errno
// set when not every byte went out.
bool writeAllWaiting(FileSystem& fs, int fd, std::string_view bytes, int stallMs);

// ---------------------------------------------------------------- folders
// Calls `each` with every name of a folder but "." and "..", in the order the
// file system gives them, from one pass of large directory reads: no entry is
// looked at, nothing is allocated per name, and a name is valid only during
// its call. A folder of thousands of files costs what the kernel's reading of
// it costs. 0, or the errno of a failure (of the open, or of a read part-way,
// after the names before it were given).
int forEachName(FileSystem& fs, const std::string& folder, const std::function<void(std::string_view)>& each);

// -------------------------------------------------------------- whole reads
// What reading a file whole gave.
struct WholeRead {
  enum class Outcome { read, openFailed, notRegular, readFailed } outcome = Outcome::openFailed;
  int error = 0;      // the errno of a failed open or read
  std::string bytes;  // at most the limit, when read
};
// Reads at most `limit` bytes of a regular file (reached through links, as
// reads may be); O_NONBLOCK keeps a FIFO from hanging the open. The size the
// open sees saves the read that would only find the end of a small file.
WholeRead readRegularFile(FileSystem& fs, const std::string& path, size_t limit);
// At most `limit` bytes of an open regular file from its start (pread, so the
// file's offset stays); nothing on a read error.
std::optional<std::string> readWholeDescriptor(int fd, size_t limit);
// readRegularFile of each path, on a few threads side by side, in the order
// of `paths`. The threads touch nothing but their files and take no signal.
std::vector<WholeRead> readRegularFiles(FileSystem& fs, const std::vector<std::string>& paths,
                                        size_t limit);

// ---------------------------------------------------------------- ownership
// One data directory serves several host accounts of one host group (the
// directory setgid to it): what the system creates there is for owner and
// group only, whatever the umask. Secrets (MENU.DAT, MENU.LOG) stay the owner's.
inline constexpr mode_t sharedFileMode = 0660;
inline constexpr mode_t programFileMode = 0770;  // .EXE and .COM files
inline constexpr mode_t ownerOnlyMode = 0600;
inline constexpr mode_t ownerProgramMode = 0700;  // .EXE and .COM files an operator makes alone
inline constexpr mode_t sharedFolderMode = 0770;
inline constexpr mode_t privateFolderMode = 0700;
// The folder that holds every terminal's session folder: open to the group,
// sticky so that no account can rename or replace another's folder.
inline constexpr mode_t sessionsFolderMode = 01770;
// A shared machine's: only the machine's programs make, list or enter them.
inline constexpr mode_t machineSessionsFolderMode = 0711;

// Opens a file for writing (flags: O_WRONLY or O_RDWR, with O_APPEND or
// O_TRUNC as wanted) that must be a regular file reached through no symbolic
// link at its last component. A missing file is made with exactly `mode` when
// `create` is set; an existing file keeps its mode. Returns the descriptor or
// -1 with errno: ELOOP for a link, EISDIR or EINVAL for something that is no
// regular file, else open(2)'s.
int openForWriting(FileSystem& fs, const std::string& path, int flags, mode_t mode,
                   bool create = true);

// ------------------------------------------------------------- who wrote it
// Whom a program to be run must come from, as sshd's StrictModes judges a key
// file: the accounts that may own it and the folder it lies in, and the group
// whose write permission counts as trusted (a group machine's: its files may
// belong to any of its members). An owner's private group (named as the
// account, with no other member) counts as the owner alone.
struct TrustedWriters {
  std::vector<uid_t> owners;
  bool hasSharedGroup = false;
  gid_t sharedGroup = 0;
};
// Whether a regular file, the folder it lies in, and every link on the way to
// it with the folder that holds the link, belong to trusted owners and can be
// written by nobody else. False for anything missing or not a regular file.
bool writableOnlyByTrusted(FileSystem& fs, const std::string& path, const TrustedWriters& writers);

// Makes a folder with exactly `mode` (a setgid bit it inherits from its parent
// is kept). False with errno, EEXIST when something is there already.
bool makeFolder(FileSystem& fs, const std::string& path, mode_t mode);

// Appends the bytes whole or not at all under an fcntl write lock on the whole
// file (record locks work between NFS clients; flock does not). A file whose
// last byte is no line end gets `freshLine` first, so the record never extends
// a damaged tail. On a short write the file is cut back to its old size.
// False with errno set.
bool appendWhole(FileSystem& fs, int fd, std::string_view bytes, std::string_view freshLine = "\r\n");

// ----------------------------------------------------------- whole-file writes
// Temporary files of whole-file writes are named ".zvtmp-<host>-<pid>-<random>"
// in the folder of the file they replace, so a writer killed before its rename
// leaves a name that the next writer of that folder recognises and removes.
bool isTemporaryName(std::string_view hostName);
// A fresh temporary name in a folder (nothing is made there).
std::string temporaryPath(const std::string& folder);
// Makes a new temporary file in a folder with exactly `mode`; sets path.
// Returns the descriptor or -1 with errno.
int createTemporary(FileSystem& fs, const std::string& folder, mode_t mode, std::string& path);
// Removes the temporary files in a folder whose writers are gone: on this host
// when their process has ended, from other hosts a day after they last
// changed. The later of the modification and change times counts: a file made
// with an exclusive create over NFS carries the create verifier in its
// modification time until its writer sets the times, so that time alone can
// make a file being written look a day old (or years). Returns the count.
int sweepTemporaries(FileSystem& fs, const std::string& folder);
// How long another host's temporary file is kept after it last changed.
inline constexpr long abandonedAfterSeconds = 24 * 3600;

// Renames without replacing: false with EEXIST when the target exists. Where
// the file system has no RENAME_NOREPLACE, link + unlink does the same
// atomically (also on NFS).
bool renameNoReplace(FileSystem& fs, const std::string& from, const std::string& to);

// Makes what was renamed or linked into a folder survive a power cut: the
// folder's own entries synced. False with errno when the folder cannot be.
bool syncFolder(FileSystem& fs, const std::string& folder);
// The folder part of a host path ("/a/b" of "/a/b/c").
std::string folderOf(const std::string& path);

}  // namespace platform::host
