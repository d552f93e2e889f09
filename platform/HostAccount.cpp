#include "platform/HostAccount.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::host {

Account realAccount() {
  Account a;
  a.uid = static_cast<unsigned>(getuid());
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name && *pw->pw_name)
    a.name = pw->pw_name;
  else
    a.name = "uid " + std::to_string(a.uid);
  return a;
}

std::optional<unsigned> ownerOf(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<unsigned>(st.st_uid);
}

std::optional<std::string> actAsOwnerOf(const std::string& path) {
  if (geteuid() != 0) return std::nullopt;
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || st.st_uid == 0) return std::nullopt;
  const passwd* pw = getpwuid(st.st_uid);
  const gid_t group = pw ? pw->pw_gid : st.st_gid;
  // The groups first: once the user id is no longer root's, they cannot be set.
  const int grouped = pw ? initgroups(pw->pw_name, group) : setgroups(1, &group);
  if (grouped != 0 || setegid(group) != 0 || seteuid(st.st_uid) != 0)
    return "cannot act as the owner of " + path + ": " + std::strerror(errno);
  return std::nullopt;
}

bool withCallerRights(const std::function<void()>& body) {
  const uid_t user = geteuid();
  const gid_t group = getegid();
  if (user == getuid() && group == getgid()) {
    body();
    return true;
  }
  // To the caller (allowed: his are the real ids), then back to what the
  // process had (allowed: kept as the saved ids, or root's right). The group
  // goes while the user may still set it, and comes back once he may again.
  const bool groupSwitched = setegid(getgid()) == 0;
  if (seteuid(getuid()) != 0) return false;  // nothing was read: the caller sees a refusal
  const bool groupAfter = groupSwitched || setegid(getgid()) == 0;
  body();
  const bool groupBack = setegid(group) == 0;
  if (seteuid(user) != 0) return false;
  return (groupBack || setegid(group) == 0) && groupAfter;
}

}  // namespace platform::host
