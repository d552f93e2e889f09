#include "platform/MachineRoot.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string_view>

#include "platform/Dos.h"
#include "platform/HostIo.h"
#include "platform/HostProcesses.h"
#include "platform/MachinePaths.h"
#include "platform/Rights.h"

namespace platform::machine {

namespace {

namespace fs = std::filesystem;

// Why a step could not be done; nothing when it was.
using Problem = std::optional<std::string>;

// The bytes of INSTALL's MENU.BAT for C:\MENUDIR\ with the options of a colour
// monitor and usage tracking (none, so the start line ends in a blank), and a
// new AUTOEXEC.BAT of the single start line.
constexpr std::string_view kMenuBat = "ECHO OFF\r\nC:\\MENUDIR\\ZARVEK C:\\MENUDIR\\ \r\nC:\\MENUDIR\\MTMP\r\n";
constexpr std::string_view kAutoexecBat = "C:\\MENU\r\n";
// The programs of the data directory that a newer package replaces.
constexpr const char* kDataPrograms[] = {"INSTALL.EXE", "ZARVEK.EXE", "USAGE.EXE"};

// The shared-data-directory model: owner and group, never others.
constexpr mode_t kFolderMode = 0770, kProgramMode = 0770, kFileMode = 0660;
// Per-terminal session folders go below it; the sticky bit keeps one account
// from renaming another's.
constexpr mode_t kSessionFolderMode = 01770;

// Everything the machine is made of is the owner's and the group's only.
class Umask {
 public:
  // The mask belongs to the whole process, so the destructor puts the caller's back on every
  // return path. Copying is deleted because a second object would restore it twice.
  Umask() : caller_(umask(007)) {}
  ~Umask() { umask(caller_); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t caller_;
};

// Decides between the modes 0770 and 0660 in drive C. The match is case-sensitive and needs a name
// before the extension: "USAGE.EXE" is a program, ".EXE" alone is not.
bool isProgramName(std::string_view name) {
  return name.size() > 4 && (name.substr(name.size() - 4) == ".EXE" || name.substr(name.size() - 4) == ".COM");
}

// Strictly newer, with nanoseconds deciding within the same second: 100 s + 5 ns beats 100 s + 3
// ns. Equal times give false, so a fresh copy is not replaced again.
bool newer(const struct stat& a, const struct stat& b) {
  return a.st_mtim.tv_sec != b.st_mtim.tv_sec ? a.st_mtim.tv_sec > b.st_mtim.tv_sec
                                              : a.st_mtim.tv_nsec > b.st_mtim.tv_nsec;
}

// Copies a regular file's bytes into an open file, which gets `mode` (whatever
// the umask) and the source's modification time and is flushed to the disk.
Problem copyInto(host::FileSystem& files, const std::string& from, int out, const std::string& to, mode_t mode) {
  int in = files.open(from, O_RDONLY | O_CLOEXEC);
  if (in < 0) return failed("cannot read " + from);
  struct stat st;
  if (files.fstat(in, st) != 0 || !S_ISREG(st.st_mode)) {
    files.close(in);
    return from + " is not a regular file";
  }
  Problem problem;
  char buffer[65536];
  for (;;) {
    ssize_t n = files.read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      problem = failed("cannot read " + from);
      break;
    }
    if (n == 0) break;
    if (!host::writeAll(files, out, std::string_view(buffer, static_cast<size_t>(n)))) {
      problem = failed("cannot write " + to);
      break;
    }
  }
  const timespec times[2] = {st.st_atim, st.st_mtim};
  if (!problem && files.fchmod(out, mode) != 0) problem = failed("cannot set the mode of " + to);
  if (!problem && files.futimens(out, times) != 0) problem = failed("cannot set the time of " + to);
  if (!problem && files.fsync(out) != 0) problem = failed("cannot write " + to);
  files.close(in);
  return problem;
}

// Copies a regular file's bytes into a new file of `mode`, as copyInto does.
Problem copyFile(const std::string& from, const std::string& to, mode_t mode) {
  host::FileSystem& files = host::kernel();
  int out = files.open(to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (out < 0) return failed("cannot create " + to);
  Problem problem = copyInto(files, from, out, to, mode);
  if (files.close(out) != 0 && !problem) problem = failed("cannot write " + to);
  return problem;
}

Problem writeNewFile(const std::string& path, std::string_view bytes, mode_t mode) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return failed("cannot create " + path);
  Problem problem;
  if (!host::writeAll(fd, bytes)) problem = failed("cannot write " + path);
  if (!problem && fchmod(fd, mode) != 0) problem = failed("cannot set the mode of " + path);
  if (!problem && fsync(fd) != 0) problem = failed("cannot write " + path);
  if (close(fd) != 0 && !problem) problem = failed("cannot write " + path);
  return problem;
}

// Sets a folder's mode, keeping the setgid bit it took over from a folder of a group.
Problem setFolderMode(const std::string& path, mode_t mode) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return failed("cannot read " + path);
  if (chmod(path.c_str(), mode | (st.st_mode & S_ISGID)) != 0) return failed("cannot set the mode of " + path);
  return std::nullopt;
}

Problem makeFolder(const std::string& path, mode_t mode) {
  if (mkdir(path.c_str(), mode) != 0) return failed("cannot make " + path);
  return setFolderMode(path, mode);
}

// Makes the missing folders of `path`, the last one with `mode`.
Problem makeFolders(const std::string& path, mode_t mode) {
  if (isDirectory(path)) return std::nullopt;
  const std::string parent = fs::path(path).parent_path().string();
  if (!parent.empty() && parent != path) {
    if (Problem problem = makeFolders(parent, kFolderMode)) return problem;
  }
  if (mkdir(path.c_str(), mode) != 0 && errno != EEXIST) return failed("cannot make " + path);
  if (!isDirectory(path)) return path + " is not a folder";
  return std::nullopt;
}

// Gives every folder and file below `top` (and `top`) to the group, folders setgid.
Problem shareWithGroup(const std::string& top, gid_t gid) {
  auto give = [gid](const std::string& path) -> Problem {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return failed("cannot read " + path);
    if (lchown(path.c_str(), static_cast<uid_t>(-1), gid) != 0) return failed("cannot give " + path + " to the group");
    if (S_ISDIR(st.st_mode) && chmod(path.c_str(), (st.st_mode & 07777) | S_ISGID) != 0)
      return failed("cannot set the mode of " + path);
    return std::nullopt;
  };
  if (Problem problem = give(top)) return problem;
  std::error_code error;
  if (!isDirectory(top)) return std::nullopt;
  for (fs::recursive_directory_iterator it(top, error), end; !error && it != end; it.increment(error))
    if (Problem problem = give(it->path().string())) return problem;
  if (error) return "cannot read " + top + ": " + error.message();
  return std::nullopt;
}

// A shared machine: the system account's alone. Folders and what COMMAND.COM
// runs (as the operator) are readable, never writable, by others; ZARVEK.EXE
// is set-user-id to the account; the stored files are the account's only.
constexpr mode_t kSharedFolderMode = 0755, kSharedSessionsMode = 0711, kSharedReadableMode = 0644,
                 kSharedProgramMode = 0755, kSharedStoredMode = 0600;
// Set-user-id and set-group-id: what it makes belongs to the account's group too.
constexpr mode_t kSharedMenuProgramMode = 06755;

struct MachineAccount {
  uid_t uid;
  gid_t gid;
};

std::optional<MachineAccount> machineAccount() {
  if (const passwd* pw = getpwnam(rights::machineAccount)) return MachineAccount{pw->pw_uid, pw->pw_gid};
  return std::nullopt;
}

bool isReadableByOperators(std::string_view name) {
  for (std::string_view n : {"COMMAND.COM", "MENU.BAT", "AUTOEXEC.BAT", "INSTALL.EXE", "USAGE.EXE", "ZARVEK.EXE",
                             "ZARVEK.DOC", "ZARVEK.PRO", "ZARVEK.TIP", "PACKING.LST"})
    if (name == n) return true;
  // Programs and batch files the administrator put in for items (an operator's
  // log-in batch file MENUnn.BAT among them), which COMMAND.COM runs for him;
  // MTMP.BAT is handed over, never read by name.
  const bool runnable = name.size() > 4 && (name.substr(name.size() - 4) == ".COM" ||
                                             name.substr(name.size() - 4) == ".EXE" ||
                                             name.substr(name.size() - 4) == ".BAT");
  return runnable && name != "MTMP.BAT";
}

mode_t sharedModeOf(std::string_view name, bool folder) {
  if (folder) return name == ".session" ? kSharedSessionsMode : kSharedFolderMode;
  if (name == "ZARVEK.EXE") return kSharedMenuProgramMode;
  if (name == "COMMAND.COM" || name == "INSTALL.EXE" || name == "USAGE.EXE") return kSharedProgramMode;
  return isReadableByOperators(name) ? kSharedReadableMode : kSharedStoredMode;
}

// The programs a shared machine may keep on each host instead of in itself,
// and where the machine has them: COMMAND.COM in drive C, the rest in the data
// directory. ZARVEK.EXE holds the account's rights by its own set-id bits;
// INSTALL.EXE and USAGE.EXE when ZARVEK.EXE starts them: none of them may be
// code from the share.
struct HostProgram {
  const char* name;
  bool inDataDirectory;
};
constexpr HostProgram kHostPrograms[] = {
    {"COMMAND.COM", false}, {"ZARVEK.EXE", true}, {"INSTALL.EXE", true}, {"USAGE.EXE", true}};
constexpr mode_t kHostProgramsFolderMode = 0755;

std::string hostProgramPlace(const std::string& root, const HostProgram& p) {
  const std::string c = driveC(root);
  return join(p.inDataDirectory ? join(c, kDataDirectory) : c, p.name);
}

// The program of the machine whose place `path` is, if it is one.
const HostProgram* hostProgramAt(const std::string& root, const std::string& path) {
  for (const HostProgram& p : kHostPrograms)
    if (hostProgramPlace(root, p) == path) return &p;
  return nullptr;
}

bool isMenuProgram(std::string_view name) { return name == "ZARVEK.EXE"; }

// Why `folder` cannot hold this host's copies of a shared machine's programs:
// it is named by an absolute path without a link in it (what a link leads to
// can change under a check), every folder of it is root's and nobody else may
// change it (a sticky folder above aside, whose entries are their owners'),
// and it lies where set-id holds. Nothing when it can.
Problem programsFolderProblem(const std::string& folder) {
  if (folder.empty() || folder.front() != '/') return folder + " is not an absolute path";
  std::vector<std::string> parts;
  for (size_t at = 1; at <= folder.size();) {
    size_t slash = folder.find('/', at);
    if (slash == std::string::npos) slash = folder.size();
    const std::string part = folder.substr(at, slash - at);
    if (part.empty() || part == "." || part == "..") return folder + " is not a plain path";
    parts.push_back(part);
    at = slash + 1;
  }
  std::string at = "/";
  for (size_t i = 0; i <= parts.size(); ++i) {
    if (i > 0) at = join(at, parts[i - 1]);
    const bool last = i == parts.size();
    struct stat st;
    if (lstat(at.c_str(), &st) != 0) return failed(at);
    if (S_ISLNK(st.st_mode)) return at + " is a link";
    if (!S_ISDIR(st.st_mode)) return at + " is not a folder";
    if (st.st_uid != 0) return at + " does not belong to root";
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) && (last || !(st.st_mode & S_ISVTX)))
      return at + " can be changed by other accounts";
  }
  struct statvfs vfs;
  if (statvfs(folder.c_str(), &vfs) != 0) return failed(folder);
  if (vfs.f_flag & ST_NOSUID) return folder + " lies on a file system mounted nosuid: set-id would not hold there";
  return std::nullopt;
}

// Why the link `link`, the machine's place of `program`, is no sound link to
// this host's copy of it (nothing when it is); the folder it leads into.
Problem hostProgramLinkProblem(const std::string& link, const HostProgram& program,
                                   const MachineAccount& account, std::string& folder) {
  char buffer[PATH_MAX];
  const ssize_t n = readlink(link.c_str(), buffer, sizeof buffer - 1);
  if (n <= 0) return failed("cannot read the link " + link);
  const std::string target(buffer, static_cast<size_t>(n));
  const std::string leads = link + " is a link to " + target;
  if (target.front() != '/') return leads + ", not to a copy in a folder of this host's";
  folder = host::folderOf(target);
  if (target.substr(folder.size() + (folder == "/" ? 0 : 1)) != program.name)
    return leads + ", not to a " + program.name;
  if (Problem p = programsFolderProblem(folder)) return leads + ": " + *p;
  struct stat st;
  if (lstat(target.c_str(), &st) != 0) return leads + ": " + lastError();
  if (!S_ISREG(st.st_mode)) return leads + ", which is not a regular file";
  if (isMenuProgram(program.name)) {
    if (st.st_uid != account.uid || st.st_gid != account.gid)
      return leads + ", which does not belong to " + rights::machineAccount;
    if ((st.st_mode & (S_ISUID | S_ISGID)) != (S_ISUID | S_ISGID))
      return leads + ", which is not set-user-id and set-group-id to " + rights::machineAccount;
  } else {
    if (st.st_uid != 0) return leads + ", which does not belong to root";
    if (st.st_mode & (S_ISUID | S_ISGID)) return leads + ", which is set-user-id";
  }
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return leads + ", which can be changed by other accounts";
  if (!(st.st_mode & S_IXOTH)) return leads + ", which other accounts cannot run";
  return std::nullopt;
}

// Puts a copy of `from` at `target` in one rename of a synced copy, owned by
// `uid`:`gid` with exactly `mode` (set after the owner, which clears set-id).
Problem placeProgram(host::FileSystem& files, const std::string& from, const std::string& target, uid_t uid,
                         gid_t gid, mode_t mode) {
  const std::string folder = host::folderOf(target);
  std::string temp;
  int fd = host::createTemporary(files, folder, 0700, temp);
  if (fd < 0) return failed("cannot write in " + folder);
  Problem problem;
  if (files.fchown(fd, uid, gid) != 0) problem = failed("cannot give " + temp + " its owner");
  if (!problem) problem = copyInto(files, from, fd, temp, mode);
  if (files.close(fd) != 0 && !problem) problem = failed("cannot write " + target);
  if (!problem && files.rename(temp, target) != 0) problem = failed("cannot replace " + target);
  if (problem) {
    files.unlink(temp);
    return problem;
  }
  (void)host::syncFolder(files, folder);
  return std::nullopt;
}

// Makes the missing folders of `folder`, root's and open to be passed through.
Problem makeProgramsFolder(const std::string& folder) {
  if (folder.empty() || folder.front() != '/') return folder + " is not an absolute path";
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string at = slash == std::string::npos ? folder : folder.substr(0, slash);
    if (mkdir(at.c_str(), kHostProgramsFolderMode) == 0) {
      if (chmod(at.c_str(), kHostProgramsFolderMode) != 0) return failed("cannot set the mode of " + at);
    } else if (errno != EEXIST) {
      return failed("cannot make " + at);
    }
    if (slash == std::string::npos) return std::nullopt;
  }
}

// This host's copies of the programs in `programs`, from the package where
// they are missing or older: ZARVEK.EXE the account's with its set-id bits,
// the others root's. A copy there is never taken for a program unless it is
// the regular file a check of it passes.
Problem fillProgramsFolder(host::FileSystem& files, const std::string& programs, const std::string& package,
                               const MachineAccount& account, Outcome& outcome) {
  if (Problem p = makeProgramsFolder(programs)) return p;
  if (Problem p = programsFolderProblem(programs)) return p;
  for (const HostProgram& program : kHostPrograms) {
    const std::string from = join(package, program.name), target = join(programs, program.name);
    struct stat source, copy;
    if (stat(from.c_str(), &source) != 0 || !S_ISREG(source.st_mode)) continue;
    const bool have = lstat(target.c_str(), &copy) == 0;
    if (have && !S_ISREG(copy.st_mode)) return target + " is not a regular file";
    if (have && !newer(source, copy)) continue;
    const bool menu = isMenuProgram(program.name);
    if (Problem p = placeProgram(files, from, target, menu ? account.uid : 0, menu ? account.gid : 0,
                                 menu ? kSharedMenuProgramMode : kSharedProgramMode))
      return p;
    outcome.notes.push_back((have ? "brought " : "put ") + target + (have ? " up to date" : " in place"));
  }
  return std::nullopt;
}

// Makes `place` a link to `target` in one rename, the link the account's.
Problem linkInto(const std::string& place, const std::string& target, const MachineAccount& account) {
  const std::string folder = host::folderOf(place);
  std::string temp;
  for (int attempt = 0;; ++attempt) {
    temp = host::temporaryPath(folder);
    if (symlink(target.c_str(), temp.c_str()) == 0) break;
    if (errno != EEXIST || attempt >= 100) return failed("cannot make a link in " + folder);
  }
  Problem problem;
  if (lchown(temp.c_str(), account.uid, account.gid) != 0) problem = failed("cannot give " + temp + " to the account");
  if (!problem && rename(temp.c_str(), place.c_str()) != 0) problem = failed("cannot replace " + place);
  if (problem) {
    unlink(temp.c_str());
    return problem;
  }
  (void)host::syncFolder(host::kernel(), folder);
  return std::nullopt;
}

// Gives everything below `top` (and `top`) to the machine account, with the
// shared machine's modes (set after the owner, which clears set-user-id).
Problem giveToMachine(const std::string& top, const MachineAccount& account) {
  auto give = [&](const std::string& path) -> Problem {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return failed("cannot read " + path);
    const std::string name = fs::path(path).filename().string();
    bool hostProgram = false;
    for (const HostProgram& p : kHostPrograms) hostProgram = hostProgram || name == p.name;
    if (S_ISLNK(st.st_mode) && !hostProgram) return path + " is a link";
    if (lchown(path.c_str(), account.uid, account.gid) != 0) return failed("cannot give " + path + " to the account");
    if (S_ISLNK(st.st_mode)) return std::nullopt;  // a link to this host's copy, which keeps its own owner and mode
    if (chmod(path.c_str(), sharedModeOf(fs::path(path).filename().string(), S_ISDIR(st.st_mode))) != 0)
      return failed("cannot set the mode of " + path);
    return std::nullopt;
  };
  if (Problem problem = give(top)) return problem;
  std::error_code error;
  for (fs::recursive_directory_iterator it(top, error), end; !error && it != end; it.increment(error))
    if (Problem problem = give(it->path().string())) return problem;
  if (error) return "cannot read " + top + ": " + error.message();
  return std::nullopt;
}

Problem sharedEntryProblem(const std::string& path, const MachineAccount& account, bool& isFolder) {
  struct stat st;
  isFolder = false;
  if (lstat(path.c_str(), &st) != 0) return failed(path);
  if (S_ISLNK(st.st_mode)) return path + " is a link";
  if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) return path + " is not a regular file or a folder";
  isFolder = S_ISDIR(st.st_mode);
  if (st.st_uid != account.uid && st.st_uid != 0) return path + " belongs to another account";
  // The account's own group holds the account alone.
  const bool ownGroup = st.st_gid == account.gid;
  if ((st.st_mode & S_IWOTH) || ((st.st_mode & S_IWGRP) && !ownGroup))
    return path + " can be changed by other accounts";
  const std::string name = fs::path(path).filename().string();
  if ((st.st_mode & (S_ISUID | S_ISGID)) && !isFolder && name != "ZARVEK.EXE") return path + " is set-user-id";
  if (!isFolder && !isReadableByOperators(name) && ((st.st_mode & S_IROTH) || ((st.st_mode & S_IRGRP) && !ownGroup)))
    return path + " can be read by other accounts";
  return std::nullopt;
}

// Puts drive C together in `work`; with `programs`, the programs of this
// host's copies there are links to them.
Problem fillDriveC(const std::string& work, const std::string& package, const std::string& programs,
                       Outcome& outcome) {
  auto place = [&](const std::string& from, const std::string& to, mode_t mode) -> Problem {
    const std::string name = fs::path(to).filename().string();
    bool hostProgram = false;
    for (const HostProgram& p : kHostPrograms) hostProgram = hostProgram || name == p.name;
    if (programs.empty() || !hostProgram) return copyFile(from, to, mode);
    if (symlink(join(programs, name).c_str(), to.c_str()) != 0) return failed("cannot make the link " + to);
    return std::nullopt;
  };
  if (Problem p = place(join(package, "COMMAND.COM"), join(work, "COMMAND.COM"), kProgramMode))
    return p;
  const std::string data = join(work, kDataDirectory);
  if (Problem p = makeFolder(data, kFolderMode)) return p;
  for (const char* name : packageFiles) {
    const std::string from = join(package, name);
    if (access(from.c_str(), F_OK) != 0) {
      outcome.notes.push_back(std::string(name) + " is not in " + package + "; the machine goes without it");
      continue;
    }
    if (Problem p = place(from, join(data, name), isProgramName(name) ? kProgramMode : kFileMode))
      return p;
  }
  if (Problem p = makeFolder(join(data, ".session"), kSessionFolderMode)) return p;
  if (Problem p = writeNewFile(join(work, "MENU.BAT"), kMenuBat, kFileMode)) return p;
  return writeNewFile(join(work, "AUTOEXEC.BAT"), kAutoexecBat, kFileMode);
}

// What a start killed while making drive C leaves: its hidden folder
// ".C.XXXXXX", whose modification time moves with every name made in it (and,
// from earlier versions, a program's copy ".NAME.XXXXXX"; the copies of this
// one are the host layer's temporaries, swept by their writer's process).
// Swept once it is old enough that no start can still be working on it.
void sweepLeftovers(const std::string& folder, const std::vector<std::string>& stems) {
  constexpr time_t kAbandoned = 15 * 60;
  const time_t now = time(nullptr);
  std::error_code error;
  for (const auto& e : fs::directory_iterator(folder, error)) {
    // The six extra characters are the ones mkdtemp or mkostemp put for XXXXXX: the stem ".C."
    // matches ".C.a1B2c3" but neither "C" nor ".C.old".
    const std::string name = e.path().filename().string();
    bool ours = false;
    for (const std::string& stem : stems)
      ours = ours || (name.size() == stem.size() + 6 && name.compare(0, stem.size(), stem) == 0);
    struct stat st;
    if (!ours || lstat(e.path().c_str(), &st) != 0 || now - st.st_mtime < kAbandoned) continue;
    // Sweeping is best effort: what cannot be removed stays, and the caller is not told.
    std::error_code ignored;
    fs::remove_all(e.path(), ignored);
  }
}

// Replaces `target` by a copy of `from` in one rename, through a temporary
// file beside it (named and swept as the host layer's), keeping the target's
// mode and group; a missing target is made with `mode`. The copy is on the
// disk before it takes the name, and the name before this returns.
Problem replaceProgram(host::FileSystem& files, const std::string& from, const std::string& target, mode_t mode) {
  struct stat old;
  const bool had = files.lstat(target, old) == 0;
  if (had && !S_ISREG(old.st_mode)) return target + " is not a regular file; it is left as it is";
  const std::string folder = host::folderOf(target);
  const mode_t keep = had ? (old.st_mode & 07777) : mode;
  std::string temp;
  int fd = host::createTemporary(files, folder, keep & 0777, temp);
  if (fd < 0) return failed("cannot write in " + folder);
  Problem problem;
  if (had && (old.st_uid != geteuid() || old.st_gid != getegid())) {
    // Owner and group stay the machine's where this account may give them
    // (root, on a shared machine, whose ZARVEK.EXE must stay the system
    // account's: never root's with set-user-id); else the group alone, or ours.
    if (files.fchown(fd, old.st_uid, old.st_gid) != 0) (void)files.fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    struct stat made;
    if (files.fstat(fd, made) == 0 && (keep & S_ISUID) && made.st_uid != old.st_uid)
      problem = "cannot keep " + target + " the account's; it is left as it is";
  }
  // The mode after the owner: chown clears the set-user-id bit.
  if (!problem) problem = copyInto(files, from, fd, temp, keep);
  if (files.close(fd) != 0 && !problem) problem = failed("cannot write " + target);
  if (!problem && files.rename(temp, target) != 0) problem = failed("cannot replace " + target);
  if (problem) {
    files.unlink(temp);
    return problem;
  }
  (void)host::syncFolder(files, folder);  // the rename survives a power cut
  return std::nullopt;
}

}  // namespace

std::string lastError() { return std::strerror(errno); }

// An empty folder gives the bare name, and a trailing slash is not doubled: "/" and "C" give "/C".
std::string join(const std::string& folder, std::string_view name) {
  return folder.empty() || folder.back() == '/' ? folder + std::string(name) : folder + "/" + std::string(name);
}

bool isDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Reads errno, so call it right after the failing call, before a close() or other cleanup can
// overwrite the reason.
std::string failed(const std::string& what) { return what + ": " + lastError(); }

std::string machineRoot(const std::string& given) {
  if (given.empty()) return Dos::optionsFromEnvironment().root;
  return absoluteFolder(given);
}

std::string absoluteFolder(const std::string& given) {
  std::error_code error;
  fs::path absolute = fs::absolute(given, error);
  std::string folder = error ? given : absolute.lexically_normal().string();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::string driveC(const std::string& root) { return join(root, "C"); }

bool machineExists(const std::string& root) { return isDirectory(driveC(root)); }

// A name wins over a number, so a group whose name is "100" is found by that name first.
std::optional<unsigned> groupId(const std::string& group) {
  if (group.empty()) return std::nullopt;
  if (const struct group* g = getgrnam(group.c_str())) return g->gr_gid;
  char* end = nullptr;
  unsigned long n = std::strtoul(group.c_str(), &end, 10);
  // strtoul would also take blanks or a sign, so the first character must be a digit and nothing
  // may follow the number: "-1" and "100x" are refused. The number must also belong to an existing
  // group.
  if (end && *end == 0 && group[0] >= '0' && group[0] <= '9') {
    if (const struct group* g = getgrgid(static_cast<gid_t>(n))) return g->gr_gid;
  }
  return std::nullopt;
}

std::optional<std::string> ensureMachineAccount(std::optional<AccountIds> ids) {
  const std::string name = rights::machineAccount;
  if (machineAccount()) return std::nullopt;
  auto runTool = [](const std::string& tool, std::vector<std::string> args) -> std::optional<std::string> {
    std::optional<std::string> program = host::findProgram("/usr/sbin/" + tool);
    if (!program) return "there is no " + tool + " to make it with";
    args.insert(args.begin(), *program);
    pid_t pid = host::spawn(*program, args, {});
    int status = pid < 0 ? -1 : host::waitFor(pid);
    if (status != 0) return tool + " ended with " + std::to_string(status);
    return std::nullopt;
  };
  std::vector<std::string> account = {"--system", "--home-dir", "/nonexistent", "--no-create-home",
                                      "--shell",  "/usr/sbin/nologin", "--comment", "menu shell machines"};
  if (ids) {
    // Root's ids are never taken, nor a group of another name: its members
    // would read what the account's group may.
    if (ids->uid == 0 || ids->gid == 0)
      return "cannot make the system account " + name + " with root's ids";
    const struct group* g = getgrnam(name.c_str());
    if (g && g->gr_gid != ids->gid)
      return "the group " + name + " has the id " + std::to_string(g->gr_gid) + ", the machine's files " +
             std::to_string(ids->gid);
    if (!g) {
      if (std::optional<std::string> p = runTool("groupadd", {"--system", "--gid", std::to_string(ids->gid), name}))
        return "cannot make the group " + name + " with the id " + std::to_string(ids->gid) + " (" + *p + ")";
    }
    account.insert(account.end(), {"--uid", std::to_string(ids->uid), "--gid", std::to_string(ids->gid)});
  } else {
    account.push_back("--user-group");
  }
  account.push_back(name);
  std::optional<std::string> p = runTool("useradd", account);
  std::optional<MachineAccount> made = machineAccount();
  if (p || !made) return "cannot make the system account " + name + " (" + p.value_or("it is not there after") + ")";
  if (ids && (made->uid != ids->uid || made->gid != ids->gid))
    return "the system account " + name + " was made with other ids than the machine's files carry";
  return std::nullopt;
}

std::optional<AccountIds> sharedMachineIds(const std::string& root) {
  struct stat top, menu;
  const std::string zarvek = join(join(driveC(root), kDataDirectory), "ZARVEK.EXE");
  // A machine of root's or of the caller's own is never one kept by a system account.
  if (stat(root.c_str(), &top) != 0 || !S_ISDIR(top.st_mode) || top.st_uid == 0 || top.st_uid == geteuid())
    return std::nullopt;
  if (lstat(zarvek.c_str(), &menu) != 0) return std::nullopt;
  const bool marked = S_ISLNK(menu.st_mode) || (S_ISREG(menu.st_mode) && (menu.st_mode & S_ISUID));
  if (!marked) return std::nullopt;
  return AccountIds{top.st_uid, top.st_gid};
}

std::optional<std::string> accountProblem(const std::string& root) {
  std::optional<AccountIds> ids = sharedMachineIds(root);
  if (!ids) return std::nullopt;
  const std::string name = rights::machineAccount;
  const std::string carried = "uid " + std::to_string(ids->uid) + " and gid " + std::to_string(ids->gid);
  std::optional<MachineAccount> account = machineAccount();
  if (!account)
    return "the shared machine in " + root + " belongs to the system account " + name + " (" + carried +
           "), which this host lacks: every host of it needs " + name + " with the same ids";
  if (account->uid != ids->uid || account->gid != ids->gid)
    return "the shared machine in " + root + " belongs to " + carried + ", but this host's account " + name +
           " has uid " + std::to_string(account->uid) + " and gid " + std::to_string(account->gid) +
           ": every host of it needs " + name + " with the same ids";
  return std::nullopt;
}

std::optional<std::string> programsFolderOf(const std::string& root) {
  const std::string zarvek = join(join(driveC(root), kDataDirectory), "ZARVEK.EXE");
  char buffer[PATH_MAX];
  const ssize_t n = readlink(zarvek.c_str(), buffer, sizeof buffer - 1);
  if (n <= 0) return std::nullopt;
  return host::folderOf(std::string(buffer, static_cast<size_t>(n)));
}

Outcome keepProgramsOnThisHost(const std::string& root, const std::string& package, const std::string& programs,
                               host::FileSystem& files) {
  Umask shared;
  Outcome outcome;
  std::optional<MachineAccount> account = machineAccount();
  if (geteuid() != 0) {
    outcome.problem = "a shared machine's programs are put on a host by root";
    return outcome;
  }
  if (!account || !isSharedMachine(root)) {
    outcome.problem = "the machine in " + root + " is no shared machine of this host's account " +
                      rights::machineAccount;
    return outcome;
  }
  if (std::optional<std::string> there = programsFolderOf(root); there && *there != programs) {
    outcome.problem = "the machine in " + root + " keeps its programs in " + *there + " on every host, not in " +
                      programs;
    return outcome;
  }
  if (Problem p = fillProgramsFolder(files, programs, package, *account, outcome)) {
    outcome.problem = *p;
    return outcome;
  }
  for (const HostProgram& program : kHostPrograms) {
    const std::string place = hostProgramPlace(root, program), copy = join(programs, program.name);
    struct stat st;
    if (lstat(copy.c_str(), &st) != 0) continue;  // the package goes without it
    const bool have = lstat(place.c_str(), &st) == 0;
    if (have && S_ISLNK(st.st_mode)) {
      std::error_code error;
      const fs::path target = fs::read_symlink(place, error);
      if (!error && target == copy) continue;
      outcome.problem = place + " is a link to " + (error ? "nothing readable" : target.string()) +
                        ", not to this host's " + copy + "; it is left as it is";
      return outcome;
    }
    if (have && !S_ISREG(st.st_mode)) {
      outcome.problem = place + " is not a regular file; it is left as it is";
      return outcome;
    }
    if (Problem p = linkInto(place, copy, *account)) {
      outcome.problem = *p;
      return outcome;
    }
    outcome.notes.push_back("made " + place + " a link to this host's " + copy);
  }
  return outcome;
}

bool isSharedMachine(const std::string& root) {
  std::optional<MachineAccount> account = machineAccount();
  struct stat st;
  return account && stat(root.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == account->uid;
}

std::optional<std::string> sharedMachineProblem(const std::string& root) {
  std::optional<MachineAccount> account = machineAccount();
  if (!account) return "there is no account " + std::string(rights::machineAccount);
  bool folder = false;
  if (Problem p = sharedEntryProblem(root, *account, folder)) return p;
  if (std::optional<std::string> p = rights::untrustedFolder(root)) return *p;
  const std::string c = driveC(root);
  if (Problem p = sharedEntryProblem(c, *account, folder)) return p;
  // The programs are all the machine's own copies, or all links to this host's.
  std::optional<std::string> programsFolder;
  std::string ownCopy;
  std::error_code error;
  for (fs::recursive_directory_iterator it(c, error), end; !error && it != end; it.increment(error)) {
    const std::string path = it->path().string();
    struct stat st;
    const HostProgram* program = hostProgramAt(root, path);
    if (program && lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      if (st.st_uid != account->uid && st.st_uid != 0) return path + " belongs to another account";
      std::string into;
      if (Problem p = hostProgramLinkProblem(path, *program, *account, into)) return p;
      if (programsFolder && *programsFolder != into)
        return path + " is a link into " + into + ", the machine's other programs into " + *programsFolder;
      programsFolder = into;
      continue;
    }
    if (program && ownCopy.empty()) ownCopy = path;
    if (Problem p = sharedEntryProblem(path, *account, folder)) return p;
    // The session folders are the machine's to check (ZARVEK.EXE does, at each
    // start): nobody else may even list them.
    if (folder && fs::path(path).filename() == ".session") it.disable_recursion_pending();
  }
  if (error) return "cannot read " + c + ": " + error.message();
  if (programsFolder && !ownCopy.empty())
    return ownCopy + " is a copy of the machine's own, while its other programs are this host's in " +
           *programsFolder;
  struct stat menu;
  const std::string zarvek = join(join(c, kDataDirectory), "ZARVEK.EXE");
  struct statvfs vfs;
  if (statvfs(zarvek.c_str(), &vfs) == 0 && (vfs.f_flag & ST_NOSUID))
    return zarvek + " lies on a file system mounted nosuid: it would run without the machine's rights (root's "
                    "zarvek --make --shared --programs DIR keeps the programs on each host instead)";
  if (stat(zarvek.c_str(), &menu) == 0 && (menu.st_mode & (S_ISUID | S_ISGID)) != (S_ISUID | S_ISGID))
    return zarvek + " is not set-user-id and set-group-id to " + rights::machineAccount;
  return std::nullopt;
}

Outcome makeMachine(const std::string& root, const std::string& package, const Sharing& sharing) {
  Umask shared;
  Outcome outcome;
  std::optional<MachineAccount> account;
  if (sharing.shared) {
    if (geteuid() != 0) {
      outcome.problem = "a shared machine is made by root";
      return outcome;
    }
    if (std::optional<std::string> p = ensureMachineAccount()) {
      outcome.problem = *p;
      return outcome;
    }
    account = machineAccount();
  }
  if (!sharing.programs.empty() && !account) {
    outcome.problem = "a machine's programs are kept on its hosts only for a shared machine";
    return outcome;
  }
  std::optional<unsigned> gid;
  if (!sharing.group.empty() && !(gid = groupId(sharing.group))) {
    outcome.problem = "there is no host group " + sharing.group;
    return outcome;
  }
  const bool hadRoot = isDirectory(root);
  if (Problem p = makeFolders(root, kFolderMode)) {
    outcome.problem = "cannot make the machine root " + root + ": " + *p;
    return outcome;
  }
  // A root made here is the group's too; one that was there is the administrator's own.
  if (gid && !hadRoot) {
    if (Problem p = shareWithGroup(root, static_cast<gid_t>(*gid))) {
      outcome.problem = *p;
      return outcome;
    }
  }
  sweepLeftovers(root, {".C."});
  if (machineExists(root)) return outcome;

  std::string work = join(root, ".C.XXXXXX");
  if (!mkdtemp(work.data())) {
    outcome.problem = failed("cannot make the machine in " + root);
    return outcome;
  }
  Problem problem;
  if (!sharing.programs.empty()) problem = fillProgramsFolder(host::kernel(), sharing.programs, package, *account, outcome);
  if (!problem) problem = fillDriveC(work, package, sharing.programs, outcome);
  if (!problem) problem = setFolderMode(work, kFolderMode);
  if (!problem && gid) problem = shareWithGroup(work, static_cast<gid_t>(*gid));
  if (!problem && account) {
    problem = writeNewFile(join(join(work, kDataDirectory), "MENU.DAT"), sharing.operatorTable, kSharedStoredMode);
    if (!problem) problem = giveToMachine(work, *account);
    if (!problem && (chown(root.c_str(), account->uid, account->gid) != 0 ||
                            chmod(root.c_str(), kSharedFolderMode) != 0))
      problem = failed("cannot give " + root + " to the account");
    if (!problem)
      if (std::optional<std::string> p = rights::untrustedFolder(root)) problem = *p + ": the machine's programs would not trust it";
  }
  // The names made in drive C's folders are on the disk before it takes its
  // name, and that name before the machine is called made (the files were
  // synced as they were written).
  if (!problem)
    for (const std::string& folder : {join(work, kDataDirectory), work}) (void)host::syncFolder(host::kernel(), folder);
  const bool placed = !problem && rename(work.c_str(), driveC(root).c_str()) == 0;
  if (placed) (void)host::syncFolder(host::kernel(), root);
  if (!problem && !placed) {
    // Another start may have made it meanwhile: that one stands.
    if ((errno == EEXIST || errno == ENOTEMPTY) && machineExists(root))
      outcome.notes.push_back("the machine in " + root + " was made by another start meanwhile");
    else
      problem = failed("cannot put drive C in place in " + root);
  }
  if (problem || machineExists(root)) {
    std::error_code ignored;
    if (isDirectory(work)) fs::remove_all(work, ignored);
  }
  if (problem) {
    outcome.problem = "cannot make the machine in " + root + ": " + *problem;
    return outcome;
  }
  outcome.notes.insert(outcome.notes.begin(), "made the machine in " + root + " (drive A is " + package + ")");
  return outcome;
}

Outcome updatePrograms(const std::string& root, const std::string& package, host::FileSystem& files) {
  Umask shared;
  Outcome outcome;
  const std::string c = driveC(root), data = join(c, kDataDirectory);
  struct Pair {
    std::string from, to;
    bool evenWhenMissing;
  };
  sweepLeftovers(root, {".C."});
  sweepLeftovers(c, {".COMMAND.COM."});
  std::vector<std::string> stems;
  for (const char* name : kDataPrograms) stems.push_back("." + std::string(name) + ".");
  sweepLeftovers(data, stems);
  host::sweepTemporaries(files, c);
  host::sweepTemporaries(files, data);
  std::vector<Pair> pairs = {{join(package, "COMMAND.COM"), join(c, "COMMAND.COM"), true}};
  for (const char* name : kDataPrograms) pairs.push_back({join(package, name), join(data, name), false});
  const std::optional<MachineAccount> account = machineAccount();
  for (Pair& p : pairs) {
    struct stat from, to;
    if (stat(p.from.c_str(), &from) != 0 || !S_ISREG(from.st_mode)) continue;
    bool have = lstat(p.to.c_str(), &to) == 0;
    const HostProgram* program = hostProgramAt(root, p.to);
    if (have && S_ISLNK(to.st_mode) && program && account && isSharedMachine(root)) {
      // This host's copy, when the link is sound; any other is the check's to refuse.
      std::string into;
      if (hostProgramLinkProblem(p.to, *program, *account, into)) continue;
      p.to = join(into, program->name);
      have = lstat(p.to.c_str(), &to) == 0;
    }
    if (have ? !newer(from, to) : !p.evenWhenMissing) continue;
    if (Problem problem = replaceProgram(files, p.from, p.to, kProgramMode)) {
      outcome.problem = *problem;
      return outcome;
    }
    outcome.notes.push_back("brought " + p.to + " up to date");
  }
  return outcome;
}

std::optional<std::string> writeProblem(const std::string& root) {
  fs::path existing = root;
  while (!existing.empty() && !isDirectory(existing.string()) && existing != existing.parent_path())
    existing = existing.parent_path();
  struct statvfs vfs;
  if (!existing.empty() && statvfs(existing.c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY))
    return root + " is on a read-only file system";
  const std::string c = driveC(root);
  for (const std::string& folder : {root, c, join(c, kDataDirectory)}) {
    if (isDirectory(folder) && access(folder.c_str(), W_OK | X_OK) != 0)
      return failed("cannot write in " + folder);
  }
  return std::nullopt;
}

bool haveTerminal() { return isatty(0) == 1; }

}  // namespace platform::machine
