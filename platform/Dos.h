#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"
#include "platform/CriticalError.h"

namespace platform {

namespace host {
struct WholeRead;
class FileSystem;
FileSystem& kernel();
}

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

// A file a search found by name alone: the DOS name it shows under and the
// host file it stands for, which can be read without resolving the name again.
struct FoundFile {
  std::string name;
  std::string hostPath;
  char drive = 'C';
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
  [[nodiscard]] bool write(const void* buffer, size_t size);
  [[nodiscard]] bool write(std::string_view bytes) { return write(bytes.data(), bytes.size()); }
  [[nodiscard]] bool seek(int64_t offset);  // from the start
  // What was written reaches the disk (a power cut keeps it); false with a
  // disk error raised when it cannot.
  [[nodiscard]] bool sync();
  int64_t size() const;
  void close();
  // Hands the host descriptor over to the caller, who closes it (a
  // redirection gives it to a program); the File is closed after.
  [[nodiscard]] int release();

 private:
  friend class Dos;
  File(int fd, class Dos* dos, char drive) : fd_(fd), dos_(dos), drive_(drive) {}
  int fd_ = -1;
  class Dos* dos_ = nullptr;
  char drive_ = 'C';
};

// A file written piece by piece and put in its place whole (Dos::beginReplacement):
// the pieces go to a hidden temporary file beside it, which commit syncs and
// renames over the old file in one step, so that a kill at any moment leaves
// the old file or the new one, never neither. Dropped without a commit, the
// temporary file is removed.
class Replacement {
 public:
  Replacement() = default;
  Replacement(Replacement&& other) noexcept;
  Replacement& operator=(Replacement&& other) noexcept;
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;
  ~Replacement();

  bool isOpen() const { return fd_ >= 0; }
  // The descriptor the new bytes go to (for a program's output); the
  // replacement keeps it.
  int descriptor() const { return fd_; }
  // A failure goes through the critical-error hook when it is a disk error.
  [[nodiscard]] bool write(std::string_view bytes);
  // Synced, renamed over the old file (which keeps nothing of it: its
  // permissions and owner were taken over at the start), the folder synced.
  [[nodiscard]] bool commit();

 private:
  friend class Dos;
  void abandon();
  class Dos* dos_ = nullptr;
  int fd_ = -1;
  char drive_ = 'C';
  std::string temp_, target_;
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
    // A shared machine's program holding the machine account's rights: the
    // session folders are the machine's alone (.session 0711, nobody else makes one).
    bool machineRights = false;
  };

  // Every host file call goes through `fs` (the kernel's, unless a test
  // gives one that counts or fails them).
  Dos(Options options, CriticalErrorHook& hook, host::FileSystem& fs = host::kernel());

  // From the environment: ZARVEK_ROOT (default ${XDG_DATA_HOME:-$HOME/.local/share}/zarvek),
  // ZARVEK_DRIVE_X, ZARVEK_SESSION or the controlling terminal, and the current
  // drive and directories handed down by a parent program (or from the working directory).
  static Options optionsFromEnvironment();
  // The machine root the running program lies in (its drive C's parent), or
  // "" when it lies in none.
  static std::string rootOfOwnProgram();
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
  host::FileSystem& fileSystem() const { return fs_; }

  // Drives.
  bool driveExists(char drive) const;
  [[nodiscard]] std::optional<std::string> driveFolder(char drive) const;  // host folder of a drive
  char currentDrive() const { return currentDrive_; }
  [[nodiscard]] bool setCurrentDrive(char drive);  // fails for a drive that does not exist
  // Current directory of a drive in DOS form with leading backslash: "\" or "\MENUDIR".
  std::string currentDirectory(char drive) const;
  [[nodiscard]] bool changeDirectory(
      std::string_view dosPath);  // CD: may name a drive; does not change the current drive

  // Path resolution. A DOS path may be absolute ("C:\X\Y"), drive-relative
  // ("C:X"), rooted ("\X") or relative ("X\Y", ".."). The result names the
  // host file; for a missing last component it names the host file a create
  // would make (in capitals). Fails for a missing drive (raising a disk error),
  // a missing directory on the way, or a name that is not a valid DOS name.
  [[nodiscard]] std::optional<std::string> hostPath(std::string_view dosPath);
  // Absolute DOS form of a path, "C:\MENUDIR\MENU.DAT", without touching the disk.
  std::string fullDosPath(std::string_view dosPath) const;
  // The DOS path of a host path that lies on a drive, e.g. for the working directory.
  [[nodiscard]] std::optional<std::string> dosPathOfHost(std::string_view hostPath) const;

  // Files.
  enum class Access { read, write, readWrite };
  File open(std::string_view dosPath, Access access);   // existing file only
  // Host permissions of a file that create makes, whatever the umask: shared is
  // 0660 (0770 under a .EXE or .COM name), for the data directory's group;
  // ownerOnly is 0600 (MENU.LOG; MENU.DAT too, but 0660 in a setgid folder, which
  // every account of its group must read to log in), also applied to a file that create
  // truncates; groupOfFolder is shared in a setgid folder (a data directory
  // shared by a group) and the owner's alone elsewhere (0600, 0700 for a
  // program): what an operator's command makes. An existing file keeps its
  // mode. No write follows a symbolic link at the last component or opens
  // anything but a regular file, and none makes or writes a file under a DOS
  // device name (dosnames::deviceName: AUX, COM1, LPT2.TXT, ...).
  enum class Permissions { shared, ownerOnly, groupOfFolder };
  File create(std::string_view dosPath, Permissions permissions = Permissions::shared);  // create or truncate
  // Opens a file for writing at its end, made as create makes it when missing.
  File append(std::string_view dosPath, Permissions permissions = Permissions::shared);
  // The host mode create would give a new file of that DOS path (a writer of
  // its own, such as COPY's, makes it so); nothing when the path does not resolve.
  [[nodiscard]] std::optional<uint32_t> creationModeOf(std::string_view dosPath, Permissions permissions);
  File createExclusive(std::string_view dosPath);      // fails when it exists
  // Makes a file whole and never over another: the bytes are written and
  // synced under a hidden temporary name beside it and linked to its name,
  // the folder synced after; a reader never sees it half written, and a kill
  // leaves no file at all. Permissions as create gives them.
  enum class Created { made, exists, failed };
  [[nodiscard]] Created createNew(std::string_view dosPath, std::string_view bytes,
                                  Permissions permissions = Permissions::shared);
  // A replacement of the file (made or replaced whole by its commit): the old
  // file's permissions and owner go to the new one; a new file gets those
  // create gives. Temporary files that killed writers left in that folder are
  // removed first. Not open when the folder refuses it (reported), the path
  // names a folder or a link, or the file is read-only to this account.
  Replacement beginReplacement(std::string_view dosPath, Permissions permissions = Permissions::shared);
  // Folders are made 0770 (keeping the setgid bit they inherit).
  [[nodiscard]] bool exists(std::string_view dosPath);
  [[nodiscard]] bool remove(std::string_view dosPath);
  [[nodiscard]] bool makeDirectory(std::string_view dosPath);
  [[nodiscard]] bool removeDirectory(std::string_view dosPath);
  [[nodiscard]] bool rename(std::string_view from, std::string_view to);
  // Whole-file services.
  // At most limit bytes of the file; nothing when it is missing or unreadable.
  [[nodiscard]] std::optional<std::string> readFile(std::string_view dosPath,
                                                    size_t limit = 64 << 20);
  // Replaces the file whole: temporary file in the same directory (named as
  // host::isTemporaryName knows, never listed), fsync, then rename; the old
  // file keeps its permissions. Temporary files that killed writers left in
  // that folder are removed first. A symbolic link there is not replaced. On
  // failure the old file is left as it was and the result is false.
  [[nodiscard]] bool replaceFile(std::string_view dosPath, std::string_view bytes);
  // A session file (isSessionFileName) is replaced whole but not synced, and
  // swapped in where the file system can (the name then names the new file at
  // once and the old one lives on under a hidden temporary name): the old one
  // and what killed writers left in its folder are removed by
  // tidySessionFiles, which the shell calls once its screen is up, since
  // freeing a file just written costs a local file system more than the whole
  // write. What a run leaves untidied carries its process id and is removed
  // by the next run's tidy, as a killed writer's is.
  void tidySessionFiles();
  // Removes a file at once as a DOS name: a session file is renamed to a
  // hidden temporary name, and tidySessionFiles frees it (a program that
  // waits for a child calls it while the child runs). False when nothing
  // was removed.
  [[nodiscard]] bool removeSoon(std::string_view dosPath);
  // Removes the temporary files that killed writers left in a DOS directory
  // (as replaceFile does before it writes); the count removed. For writers of
  // their own that name temporaries with host::createTemporary.
  int sweepTemporaries(std::string_view dosDirectory);
  // Appends whole or not at all, under an fcntl lock on the file, so records of
  // several writers (also on other NFS clients) never interleave and a full
  // disk leaves no fragment; a file not ending in a line end gets one first.
  // A missing file is made whole with the bytes (written and synced under a
  // temporary name, then linked into place), so none is ever left empty.
  [[nodiscard]] bool appendFile(std::string_view dosPath, std::string_view bytes);
  // Whether a file is a program: .EXE, .COM or .BAT, or executable on the host.
  bool isProgram(const FindData& entry) const;
  // Whether a program or batch file (a host path, reached through links or
  // not) may be run by this account, by the rule of sshd's StrictModes: the
  // file and the folder it lies in (each link on the way and the folder it
  // lies in too) belong to the running account, root or the machine's own
  // account (the owner of the machine root), and no other account can write
  // them. Group write counts as nobody else's only for the owner's own
  // private group, or on a group machine (a setgid machine root), whose group
  // the administrator gave to accounts that trust each other: there a file of
  // that group may also belong to any of its members.
  [[nodiscard]] bool mayRun(const std::string& hostPath) const;

  // Publishes a new file whole and never over another: the bytes are written
  // and synced under a hidden temporary name in `dosFolder` (".zvtmp-..."),
  // which is then linked to the first of `names` (plain names in that folder)
  // that is free, and removed. No reader ever sees the file under its name
  // before it is whole; a name that another writer holds, or took meanwhile
  // (EEXIST, or any error after which the name exists, as a network mount
  // gives), is passed over. Temporary files left by killed writers in the
  // folder are removed first. A host failure is reported through the hook.
  struct Published {
    enum class Outcome { published, allTaken, failed } outcome = Outcome::failed;
    size_t index = 0;  // of the name taken, when published
  };
  [[nodiscard]] Published publishNew(std::string_view dosFolder,
                                     const std::vector<std::string>& names, std::string_view bytes);
  // The DOS names a search of `pattern` finds with every attribute (hidden,
  // system and directory entries included), in search order, from the
  // directory's entries alone: no file is looked at, so it stays cheap on a
  // folder of thousands of files or a network mount. Temporary files of
  // whole-file writes are never found.
  std::vector<std::string> findNames(std::string_view pattern);
  // The same search, each name with the host file it stands for.
  std::vector<FoundFile> findFiles(std::string_view pattern);
  // How many names the same search finds.
  size_t countNames(std::string_view pattern);
  // readFile of a file a search found, by its host path: one open and one
  // read for a small file, for readers that go through thousands of them.
  [[nodiscard]] std::optional<std::string> readFoundFile(const FoundFile& file,
                                                         size_t limit = 64 << 20);
  // readFoundFile of each of many files, the reads made side by side (a mount
  // serves many at once, where one after another each waits a round trip);
  // their failures are reported in the order of `files`.
  std::vector<std::optional<std::string>> readFoundFiles(const std::vector<FoundFile>& files,
                                                         size_t limit = 64 << 20);

  // Directory search with DOS wildcards (* and ?, 8.3 rules) and an attribute
  // mask: files with hidden, system or directory attributes are found only when
  // the mask includes them. "." and ".." come first below a drive's root, then
  // the entries in host-name order; this session's MENU.LOG and MTMP.BAT stand
  // in place of any shared ones. Entries that cannot be read are left out.
  // Returns false when nothing (more) matches.
  [[nodiscard]] bool findFirst(std::string_view pattern, uint8_t attributeMask, FindState& state,
                               FindData& out);
  [[nodiscard]] bool findNext(FindState& state, FindData& out);

  // Reports a host failure on a drive's folder through the hook.
  void raiseDiskError(char drive, bool writing, std::string detail);
  // The same for a host call that failed with `error`, when it is a disk error.
  void raiseDiskErrorOf(char drive, bool writing, int error, const std::string& what);

  // Environment to hand the machine to a child program: ZARVEK_ROOT,
  // ZARVEK_DRIVE_X, ZARVEK_SESSION, ZARVEK_CUR_DRIVE and ZARVEK_CWD_X.
  std::vector<std::pair<std::string, std::string>> stateForChild() const;
  // Takes back what a child left: "ZARVEK_CUR_DRIVE=X" and "ZARVEK_CWD_X=\DIR"
  // lines; a drive or directory that does not exist is not taken (the root instead).
  void takeStateFromChild(std::string_view stateText);

  // Session folders. <dir>/.session is sticky and open to the group; this
  // terminal's <dir>/.session/<session> is used only when it is a real folder
  // of the running account with no access for anyone else. Why the one under a
  // DOS directory cannot be used ("Session folder /srv/C/MENUDIR/.session/x
  // belongs to another account"), or nothing when it can (or is not made yet).
  std::optional<std::string> sessionFolderProblem(std::string_view dosDirectory);
  // What the last refused session folder was refused for; nothing when the
  // last check passed. A refused folder is never written to and what it holds
  // is never read as this session's.
  const std::optional<std::string>& sessionProblem() const { return sessionProblem_; }
  // This session's own folder under the machine root, made and checked (for
  // files of one run, such as a child's state file); nothing when it fails.
  std::optional<std::string> privateFolder();

  // The session name from ZARVEK_SESSION, else host, account and controlling
  // terminal ("vm-alice-pts-3"), so that no two terminals anywhere and no two
  // accounts share one; safe as one host file name.
  static std::string sessionFromEnvironment();
  static std::string defaultSessionName(std::string_view hostName, std::string_view account,
                                        std::string_view terminal);
  // At most 64 of [A-Za-z0-9._-], never starting with a dot; a longer name is
  // cut and tagged with a hash of the whole.
  static std::string sanitizeSessionName(std::string_view name);
  // Whether a DOS file name is kept per terminal session (MENU.LOG, MTMP.BAT,
  // and the boot id, hang-up stamp, prompt request, refused-password count and
  // the mark of a usage record not written beside them).
  static bool isSessionFileName(std::string_view dosName);

 private:
  struct Resolved;
  enum class Intent { look, create };
  bool resolve(std::string_view dosPath, Intent intent, bool writing, Resolved& out);
  bool prepareForCreate(Resolved& r);
  // The bytes of a whole read, its failure reported as a read of that file reports it.
  std::optional<std::string> reportedRead(const FoundFile& file, host::WholeRead&& read);
  // The search of findNames, giving each name found (with its host file when
  // asked) in search order; a count takes them in any order.
  enum class Detail { count, names, hostPaths };
  void search(std::string_view pattern, Detail detail,
              const std::function<void(std::string name, std::string hostPath)>& found,
              char* drive = nullptr);
  bool failWith(char drive, bool writing, int error, const char* what, const std::string& path);
  // Whether a resolved path is a folder; a look that fails (not for a
  // missing one) is a disk error.
  bool isFolder(const Resolved& r, bool writing);
  // The bytes written (and synced when durable) under a new temporary name in
  // a host folder; its path, or nothing (reported) when that fails.
  std::optional<std::string> writeTemporary(const std::string& folder, unsigned mode,
                                            std::string_view bytes, bool durable, char drive);
  // Gives a whole temporary file a name that no file holds: link(2), or a
  // rename that refuses to replace where the file system has no hard links
  // (linkWorks then turns false); with `alone` (one name to give, not the
  // first free of many) a rename that refuses to replace first, which leaves
  // no second name behind. Placed: the temporary's name is gone; taken: the
  // temporary stays for another name; vanished: the temporary went before it
  // was linked (another host's sweep), write it again.
  enum class Placed { placed, taken, vanished, failed };
  Placed placeTemporary(const std::string& temp, const std::string& target, bool& linkWorks, int& error,
                        bool alone = false);
  std::optional<std::string> checkSessionFolder(const std::string& hostDir, bool create);
  std::string sessionCopyPath(const std::string& hostDir, std::string_view name) const;
  // This account's session folder in a session folder whose plain name
  // another account took: one of its own named "<session>.own-XXXXXX".
  std::optional<std::string> ownSessionFolderBeside(const std::string& folder, bool create);
  // The session folder's name: the session's, or the one chosen beside it.
  std::string sessionFolderName() const;
  std::string sessionFolder_;
  std::vector<std::string> sessionCopiesIn(const std::string& hostDir);
  char driveOf(const std::string& hostDir) const;
  std::optional<std::string> sessionProblem_;
  Options options_;
  CriticalErrorHook& hook_;
  host::FileSystem& fs_;
  char currentDrive_ = 'C';
  std::string bootId_;
  std::map<char, std::string> currentDirs_;  // DOS form, "\X\Y"
  std::vector<std::string> replacedSessionFiles_;  // old copies, under temporary names
  std::set<std::string> untidySessionFolders_;     // not swept since a session file was replaced
};

// DOS date and time words of a date and time, clamped to 1980..2107.
uint16_t dosDateOf(const DateTime& t);
uint16_t dosTimeOf(const DateTime& t);

}  // namespace platform
