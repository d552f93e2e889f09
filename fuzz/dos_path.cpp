// DOS path resolution and short-name aliases over hostile host names: the
// input names host files of one folder (one per line) and then DOS paths to
// resolve. Every name a search shows is a valid, unique 8.3 name that finds
// its own host file again, and no path resolves outside its drive's folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DosNames.h"
#include "platform/DosText.h"
#include "platform/Headless.h"
#include "platform/HostIo.h"

namespace {

bool validShownName(const std::string& n) {
  if (n == "." || n == "..") return true;
  size_t dot = n.find('.');
  std::string base = n.substr(0, dot), ext = dot == std::string::npos ? "" : n.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3 || (dot != std::string::npos && ext.empty())) return false;
  for (char c : base + ext) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
    if (!ok) return false;
  }
  return true;
}

bool inside(const std::string& path, const std::string& folder) {
  if (path.compare(0, folder.size(), folder) != 0) return false;
  if (path.size() > folder.size() && path[folder.size()] != '/') return false;
  // No component may climb back out.
  return path.find("/../") == std::string::npos && path.find("/./") == std::string::npos &&
         (path.size() < 3 || path.substr(path.size() - 3) != "/..");
}

// The pure name logic on its own, for any name: an alias stem fits its
// fields in DOS characters, a created name is a valid 8.3 name, and the quick
// FCB match agrees with the one that builds the form for every valid 8.3 name.
void checkPureNames(std::string_view name) {
  namespace names = platform::dosnames;
  names::AliasStem stem = names::aliasStem(name);
  if (stem.base.empty() || stem.base.size() > 8 || stem.ext.size() > 3) abort();
  for (char c : stem.base + stem.ext)
    if (!platform::dostext::isDosNameChar(c)) abort();
  if (std::optional<std::string> made = names::creationName(name);
      made && !platform::dostext::isValid83(*made))
    abort();
  // A device name is one of DOS's, whatever the path around it.
  if (std::optional<std::string> device = names::deviceName(name);
      device && (device->size() < 3 || device->size() > 4 || !platform::dostext::isValid83(*device)))
    abort();
  const std::string form = names::fcbForm(name);
  if (form.size() != 11) abort();
  if (platform::dostext::isValid83(name))  // the only names whose match it decides
    for (const char* pattern : {"*.*", "????????.???", "A*.B?", "*"}) {
      const std::string want = names::fcbForm(pattern);
      if (names::plainNameMatches(want, name) != names::fcbMatches(want, form)) abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static platform::HeadlessMachine hm;
  platform::Dos& dos = hm.dos();
  const std::string drive = hm.hostPathOfDrive('C');
  const std::string folder = drive + "/F";
  std::filesystem::remove_all(folder);
  mkdir(folder.c_str(), 0700);

  std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t split = input.find(std::string_view("\0\0", 2));
  std::string_view names = input.substr(0, split);
  std::string_view paths = split == std::string_view::npos ? std::string_view{} : input.substr(split + 2);

  // Host files under hostile names: any bytes but '/' and NUL.
  std::set<std::string> made;
  size_t i = 0;
  while (i < names.size() && made.size() < 24) {
    size_t j = names.find('\n', i);
    if (j == std::string_view::npos) j = names.size();
    std::string name(names.substr(i, std::min<size_t>(j - i, 200)));
    i = j + 1;
    checkPureNames(name);
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos)
      continue;
    std::string path = folder + "/" + name;
    if (name.back() == '\\' ? mkdir(path.c_str(), 0700) == 0 : ::close(::creat(path.c_str(), 0600)) == 0)
      // A write in progress is never shown; shared MENU.LOG and MTMP.BAT give
      // way to this session's own.
      if (!platform::host::isTemporaryName(name) && !platform::Dos::isSessionFileName(name)) made.insert(name);
  }

  // Every entry shows under a valid, unique name that finds its own host file.
  std::set<std::string> shown;
  platform::FindState st;
  platform::FindData fd;
  size_t count = 0;
  for (bool ok = dos.findFirst("C:\\F\\*.*", 0xFF, st, fd); ok; ok = dos.findNext(st, fd)) {
    if (!validShownName(fd.name)) abort();
    if (!shown.insert(fd.name).second) abort();
    if (fd.name == "." || fd.name == "..") continue;
    ++count;
    std::optional<std::string> back = dos.hostPath("C:\\F\\" + fd.name);
    if (!back || *back != fd.hostPath) abort();
    if (!inside(*back, folder)) abort();
  }
  if (count != made.size()) abort();  // nothing hidden, nothing shown twice

  // Any DOS path resolves within the drive, or not at all.
  i = 0;
  while (i < paths.size()) {
    size_t j = paths.find('\n', i);
    if (j == std::string_view::npos) j = paths.size();
    std::string_view p = paths.substr(i, std::min<size_t>(j - i, 300));
    i = j + 1;
    std::string full = dos.fullDosPath(p);
    if (full.size() < 3 || full[1] != ':' || full[2] != '\\') abort();
    if (full.find("\\..\\") != std::string::npos || full.find("\\.\\") != std::string::npos) abort();
    std::optional<std::string> host = dos.hostPath(p);
    if (!host) continue;
    std::string drivePath = hm.hostPathOfDrive(full[0]);
    if (!inside(*host, drivePath)) abort();
  }
  return 0;
}
