#include "platform/HostAccount.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace platform::host
