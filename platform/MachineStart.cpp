// Where a machine's programs come from and how it is started: the package
// folder, and the exec of its command processor or of its own ZARVEK.EXE.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "platform/MachinePaths.h"
#include "platform/MachineRoot.h"

// Chooses and checks a package folder, then replaces the running process by a program inside the
// machine. findPackage reports where it looked and what exists, while packageProblem separately
// tests whether such a folder can boot a machine. Both exec functions pass the root on through
// this process's own environment, so when they return a failure text those changes, and any change
// of working directory, stay in force.
extern char** environ;

namespace platform::machine {

namespace fs = std::filesystem;

// Compares device and inode after stat has followed links, so two hard links to one file match as
// well. An empty or missing path matches nothing, not even itself.
bool sameProgram(const std::string& a, const std::string& b) {
  struct stat x, y;
  return !a.empty() && !b.empty() && stat(a.c_str(), &x) == 0 && stat(b.c_str(), &y) == 0 && S_ISREG(x.st_mode) &&
         x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

PackageSearch findPackage(const std::string& ownExecutable, const std::string& given) {
  PackageSearch search;
  std::vector<std::string> candidates;
  // The sources exclude each other: a given folder or a set variable that names no existing folder
  // leaves found empty instead of falling back to the next source.
  if (!given.empty()) {
    candidates.push_back(given);
  } else if (const char* d = std::getenv("ZARVEK_DIST_DIR"); d && *d) {
    candidates.push_back(d);
  } else if (!ownExecutable.empty()) {
    std::error_code error;
    // Links are resolved first, so a program started through a link elsewhere still leads to its
    // real tree: /opt/z/bin/zarvek gives /opt/z/share/zarvek/dist, then /opt/z/dist.
    fs::path exe = fs::weakly_canonical(ownExecutable, error);
    if (error) exe = ownExecutable;
    const fs::path bin = exe.parent_path();
    candidates.push_back((bin.parent_path() / "share/zarvek/dist").string());
    candidates.push_back((bin.parent_path() / "dist").string());
  }
  for (const std::string& c : candidates) {
    search.tried.push_back(c);
    // The first hit wins, but the loop runs on so that tried lists the later candidates too.
    if (!search.found && isDirectory(c)) {
      std::error_code error;
      fs::path absolute = fs::absolute(c, error);
      search.found = error ? c : absolute.lexically_normal().string();
    }
  }
  return search;
}

std::optional<std::string> packageProblem(const std::string& package) {
  if (!isDirectory(package)) return package + " is not a folder";
  for (const char* name : requiredPrograms) {
    const std::string path = join(package, name);
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return failed("the package has no " + std::string(name) + " (" + path + ")");
    if (!S_ISREG(st.st_mode)) return path + " is not a regular file";
    if (st.st_size == 0) return path + " is empty";
    if (access(path.c_str(), X_OK) != 0) return path + " is not executable";
  }
  return std::nullopt;
}

std::string execCommandProcessor(const std::string& root, const std::string& package, bool boot,
                                 const std::vector<std::pair<std::string, std::string>>& variables) {
  // A fresh start: no drive or directory handed down from a program that ran us.
  std::vector<std::string> stale;
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry(*e);
    std::string_view key = entry.substr(0, entry.find('='));
    // Drive C is the machine's own: one named in the environment (sent by an
    // SSH client, say) would boot from a folder somebody else chose.
    if (key == "ZARVEK_CUR_DRIVE" || key == "ZARVEK_STATE_RETURN" || key.rfind("ZARVEK_CWD_", 0) == 0 ||
        key == "ZARVEK_DRIVE_C")
      stale.emplace_back(key);
  }
  // Removal waits until the scan is over, because unsetenv changes the array that the loop above
  // walks.
  for (const std::string& key : stale) unsetenv(key.c_str());
  setenv("ZARVEK_ROOT", root.c_str(), 1);
  setenv("ZARVEK_DRIVE_A", package.c_str(), 1);
  // Applied last, so a pair given here can override the root and drive A set just above, or bring
  // back a key removed as stale.
  for (const auto& [key, value] : variables) {
    if (value.empty())
      unsetenv(key.c_str());
    else
      setenv(key.c_str(), value.c_str(), 1);
  }
  const std::string c = driveC(root), program = join(c, "COMMAND.COM");
  if (chdir(c.c_str()) != 0) return failed("cannot enter " + c);
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  if (boot) argv.push_back(const_cast<char*>("--boot"));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  return failed("cannot start " + program);
}

std::string execMachineAdministration(const std::string& root, const std::vector<std::string>& words) {
  const std::string program = join(join(driveC(root), kDataDirectory), "ZARVEK.EXE");
  setenv("ZARVEK_ROOT", root.c_str(), 1);
  std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>("--admin")};
  for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  return failed("cannot start " + program);
}

}  // namespace platform::machine
