// The DOS layer's shared look at host folders: DOS names of a folder's
// entries, a component found by its DOS name, the attributes of a host file,
// and which host errors are disk errors.
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <unordered_map>
#include <unordered_set>

#include "platform/DosHost.h"
#include "platform/DosNames.h"
#include "platform/DosText.h"
#include "platform/HostIo.h"

namespace platform::doshost {

using namespace dosnames;

bool isDiskErrno(int e) {
  switch (e) {
    case EACCES: case EPERM: case EROFS: case EIO: case ENOSPC: case EDQUOT:
    case ENODEV: case ENXIO: case ESTALE: case ENOMEDIUM: case EFBIG:
      return true;
    default:
      return false;
  }
}

int listDirectory(host::FileSystem& fs, const std::string& dir, std::vector<NamedEntry>& out) {
  out.clear();
  std::vector<std::string> names;
  if (int e = host::forEachName(fs, dir, [&](std::string_view n) {
        if (!host::isTemporaryName(n)) names.emplace_back(n);  // a whole-file write in progress or killed
      }))
    return e;
  std::sort(names.begin(), names.end());
  out.reserve(names.size());
  // A valid name in capitals always shows as itself: no name before it in
  // byte order differs from it only in case. So only the names with small
  // letters and the aliases need a set of their own; a folder of capitals,
  // as this system makes them, needs none.
  std::unordered_set<std::string> claimed;
  auto isClaimed = [&](const std::string& dos) {
    return claimed.count(dos) != 0 || (std::binary_search(names.begin(), names.end(), dos) && dostext::isValid83(dos));
  };
  std::vector<size_t> pending;
  for (size_t i = 0; i < names.size(); ++i) {
    out.push_back(NamedEntry{names[i], {}});
    if (dostext::isValid83(names[i])) {
      std::string dos = dostext::upperCased(names[i]);
      if (dos == names[i]) {
        out.back().dos = std::move(dos);
        continue;
      }
      if (!isClaimed(dos)) {
        claimed.insert(dos);
        out.back().dos = std::move(dos);
        continue;
      }
    }
    pending.push_back(i);
  }
  std::unordered_map<std::string, int> nextNumber;  // per stem, so thousands of aliases stay linear
  for (size_t i : pending) {
    AliasStem stem = aliasStem(out[i].host);
    std::string key = stem.base + "." + stem.ext;
    int& n = nextNumber[key];
    for (;;) {
      ++n;
      std::string suffix = "~" + std::to_string(n);
      size_t keep = suffix.size() >= 8 ? 0 : std::min(stem.base.size(), 8 - suffix.size());
      std::string alias = stem.base.substr(0, keep) + suffix;
      if (!stem.ext.empty()) alias += "." + stem.ext;
      if (!isClaimed(alias)) {
        claimed.insert(alias);
        out[i].dos = std::move(alias);
        break;
      }
    }
  }
  return 0;
}

int findInDirectory(host::FileSystem& fs, const std::string& dir, std::string_view component, std::string& host) {
  std::string want = dostext::upperCased(component);
  if (want.size() > 1 && want.back() == '.' && want != "..") want.pop_back();  // "NAME." is NAME
  bool valid = dostext::isValid83(want);
  struct stat st;
  if (valid && fs.lstat(joinHost(dir, want), st) == 0) {
    host = want;  // a host name in capitals always shows under itself
    return 0;
  }
  if (valid && want.find('~') == std::string::npos) {
    // No alias can be meant: the name is the first host name that differs
    // only in case, which needs no sorted listing with aliases.
    bool found = false;
    if (int e = host::forEachName(fs, dir, [&](std::string_view n) {
          if (n.size() == want.size() && strncasecmp(n.data(), want.data(), n.size()) == 0 &&
              (!found || host > n) && !host::isTemporaryName(n)) {
            host = n;
            found = true;
          }
        }))
      return e;
    return found ? 0 : ENOENT;
  }
  std::vector<NamedEntry> entries;
  if (int e = listDirectory(fs, dir, entries)) return e;
  for (const NamedEntry& entry : entries)
    if (entry.dos == want) {
      host = entry.host;
      return 0;
    }
  for (const NamedEntry& entry : entries)
    if (dostext::upperCased(entry.host) == want) {
      host = entry.host;
      return 0;
    }
  return ENOENT;
}

uint8_t attributesOf(const std::string& hostName, const std::string& hostPath, const struct stat& st) {
  uint8_t a = 0;
  if (S_ISDIR(st.st_mode)) {
    a |= attr::directory;
  } else if (S_ISREG(st.st_mode)) {
    a |= attr::archive;
  } else {
    a |= attr::system;  // a device, FIFO or socket: nothing a DOS program should open
  }
  if (!hostName.empty() && hostName[0] == '.') a |= attr::hidden;
  // What this account may write, by its effective ids and all its groups (a
  // read-only mount too); a file without any write permission is read-only
  // even for root, who may write anything: there it is the owner's mark.
  if ((st.st_mode & 0222) == 0 || faccessat(AT_FDCWD, hostPath.c_str(), W_OK, AT_EACCESS) != 0)
    a |= attr::readOnly;
  return a;
}

}  // namespace platform::doshost
