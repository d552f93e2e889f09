#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"
#include "platform/CriticalError.h"

namespace platform {

// DOS file attributes.
namespace attr {
inline constexpr uint8_t readOnly = 0x01, hidden = 0x02, system = 0x04, volume = 0x08,
                         directory = 0x10, archive = 0x20;
}

// One match of a directory search, as DOS's find first/next gives it.
struct FindData {
  std::string name;  // DOS name in capitals, e.g. "MENU.DAT" or the alias "LONGNA~1.TXT"
  uint8_t attributes = 0;
  uint32_t size = 0;        // saturates at 0xFFFFFFFF
  uint64_t fullSize = 0;    // the host's size, unsaturated
  uint16_t dosDate = 0;     // (year-1980)<<9 | month<<5 | day
  uint16_t dosTime = 0;     // hour<<11 | minute<<5 | seconds/2
  std::string hostPath;     // the host file it stands for
};

// State of a find first / find next sequence.
struct FindState {
  std::vector<FindData> matches;
  size_t next = 0;
};

// An open file handle; closes on destruction. Raw bytes, no translation.
class File {
 public:
  File() = default;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  bool isOpen() const { return fd_ >= 0; }
  // Reads up to size bytes; returns the count read, 0 at end, -1 on error.
  long read(void* buffer, size_t size);
  // Writes all bytes or fails; a failure goes through the critical-error hook
  // when it is a disk error.
  bool write(const void* buffer, size_t size);
  bool write(std::string_view bytes) { return write(bytes.data(), bytes.size()); }
  bool seek(int64_t offset);  // from the start
  int64_t size() const;
  void close();

 private:
  friend class Dos;
  File(int fd, class Dos* dos, char drive) : fd_(fd), dos_(dos), drive_(drive) {}
  int fd_ = -1;
  class Dos* dos_ = nullptr;
  char drive_ = 'C';
};

// The DOS of one machine: the drive map, current drive and directories, path
// resolution, files and directory search. DOS paths are resolved component by
// component without regard to case; new names are created in capitals; ".."
// never leaves a drive; MENU.LOG and MTMP.BAT are kept per terminal session
// (in <dir>/.session/<session>/). A host name that is no valid 8.3 name is
// shown and found under a VFAT-like alias (LONGNA~1.TXT), numbered in the byte
// order of the directory's host names; it is found by its whole name too.
class Dos {
 public:
  struct Options {
    std::string root;                       // machine root; drive X is root/X
    std::map<char, std::string> driveDirs;  // ZARVEK_DRIVE_X overrides
    std::string session = "console";        // names this terminal's MENU.LOG and MTMP.BAT
    // Set by optionsFromEnvironment: the constructor then calls adoptEnvironmentState.
    bool adoptEnvironment = false;
  };

  Dos(Options options, CriticalErrorHook& hook);

  // From the environment: ZARVEK_ROOT (default ${XDG_DATA_HOME:-$HOME/.local/share}/zarvek),
  // ZARVEK_DRIVE_X, ZARVEK_SESSION or the controlling terminal, and the current
  // drive and directories handed down by a parent program (or from the working directory).
  static Options optionsFromEnvironment();
  // Takes over the current drive and directories that the environment hands down,
  // or the ones of the host working directory, or C:\.
  void adoptEnvironmentState();

  const Options& options() const { return options_; }
  // ZARVEK_BOOT of the environment the machine was adopted from: which boot of
  // the terminal this program runs under (empty when no booted COMMAND.COM
  // started it).
  const std::string& bootId() const { return bootId_; }
  void setBootId(std::string id) { bootId_ = std::move(id); }
  CriticalErrorHook& criticalErrors() { return hook_; }

  // Drives.
  bool driveExists(char drive) const;
  std::optional<std::string> driveFolder(char drive) const;  // host folder of a drive
  char currentDrive() const { return currentDrive_; }
  bool setCurrentDrive(char drive);  // fails for a drive that does not exist
  // Current directory of a drive in DOS form with leading backslash: "\" or "\MENUDIR".
  std::string currentDirectory(char drive) const;
  bool changeDirectory(std::string_view dosPath);  // CD: may name a drive; does not change the current drive

  // Path resolution. A DOS path may be absolute ("C:\X\Y"), drive-relative
  // ("C:X"), rooted ("\X") or relative ("X\Y", ".."). The result names the
  // host file; for a missing last component it names the host file a create
  // would make (in capitals). Fails for a missing drive (raising a disk error),
  // a missing directory on the way, or a name that is not a valid DOS name.
  std::optional<std::string> hostPath(std::string_view dosPath);
  // Absolute DOS form of a path, "C:\MENUDIR\MENU.DAT", without touching the disk.
  std::string fullDosPath(std::string_view dosPath) const;
  // The DOS path of a host path that lies on a drive, e.g. for the working directory.
  std::optional<std::string> dosPathOfHost(std::string_view hostPath) const;

  // Files.
  enum class Access { read, write, readWrite };
  File open(std::string_view dosPath, Access access);   // existing file only
  // Host permissions of a file that create makes: shared is 0666 (0777 under a
  // .EXE or .COM name) less the umask; ownerOnly is 0600 (MENU.DAT), also
  // applied to a file that create truncates.
  enum class Permissions { shared, ownerOnly };
  File create(std::string_view dosPath, Permissions permissions = Permissions::shared);  // create or truncate
  File createExclusive(std::string_view dosPath);      // fails when it exists
  bool exists(std::string_view dosPath);
  bool remove(std::string_view dosPath);
  bool makeDirectory(std::string_view dosPath);
  bool removeDirectory(std::string_view dosPath);
  bool rename(std::string_view from, std::string_view to);
  // Whole-file services.
  // At most limit bytes of the file; nothing when it is missing or unreadable.
  std::optional<std::string> readFile(std::string_view dosPath, size_t limit = 64 << 20);
  // Replaces the file whole: temporary file in the same directory, fsync, then
  // rename; the old file keeps its permissions. On failure the old file is left
  // as it was and the result is false.
  bool replaceFile(std::string_view dosPath, std::string_view bytes);
  // Appends in one write, so records of several writers never interleave.
  bool appendFile(std::string_view dosPath, std::string_view bytes);
  // Whether a file is a program: .EXE, .COM or .BAT, or executable on the host.
  bool isProgram(const FindData& entry) const;

  // Directory search with DOS wildcards (* and ?, 8.3 rules) and an attribute
  // mask: files with hidden, system or directory attributes are found only when
  // the mask includes them. "." and ".." come first below a drive's root, then
  // the entries in host-name order; this session's MENU.LOG and MTMP.BAT stand
  // in place of any shared ones. Entries that cannot be read are left out.
  // Returns false when nothing (more) matches.
  bool findFirst(std::string_view pattern, uint8_t attributeMask, FindState& state, FindData& out);
  bool findNext(FindState& state, FindData& out);

  // Reports a host failure on a drive's folder through the hook.
  void raiseDiskError(char drive, bool writing, std::string detail);

  // Environment to hand the machine to a child program: ZARVEK_ROOT,
  // ZARVEK_DRIVE_X, ZARVEK_SESSION, ZARVEK_CUR_DRIVE and ZARVEK_CWD_X.
  std::vector<std::pair<std::string, std::string>> stateForChild() const;
  // Takes back what a child left: "ZARVEK_CUR_DRIVE=X" and "ZARVEK_CWD_X=\DIR"
  // lines; a drive or directory that does not exist is not taken (the root instead).
  void takeStateFromChild(std::string_view stateText);

  // The session name from ZARVEK_SESSION, else the controlling terminal
  // ("/dev/pts/3" gives "pts-3"), else "console"; safe as one host file name.
  static std::string sessionFromEnvironment();
  static std::string sanitizeSessionName(std::string_view name);
  // Whether a DOS file name is kept per terminal session (MENU.LOG, MTMP.BAT,
  // and the boot id, hang-up stamp and prompt request beside them).
  static bool isSessionFileName(std::string_view dosName);

 private:
  struct Resolved;
  enum class Intent { look, create };
  bool resolve(std::string_view dosPath, Intent intent, bool writing, Resolved& out);
  bool prepareForCreate(const Resolved& r);
  bool failWith(char drive, bool writing, int error, const char* what, const std::string& path);
  Options options_;
  CriticalErrorHook& hook_;
  char currentDrive_ = 'C';
  std::string bootId_;
  std::map<char, std::string> currentDirs_;  // DOS form, "\X\Y"
};

// DOS date and time words of a date and time, clamped to 1980..2107.
uint16_t dosDateOf(const DateTime& t);
uint16_t dosTimeOf(const DateTime& t);

}  // namespace platform
