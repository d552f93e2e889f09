// The DOS layer's directory searches: find first and next with their
// attributes, dates and sizes, and the cheap searches by name alone.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <unordered_set>

#include "platform/Clock.h"
#include "platform/Dos.h"
#include "platform/DosHost.h"
#include "platform/DosNames.h"
#include "platform/DosText.h"
#include "platform/HostIo.h"

namespace platform {

using namespace doshost;
using namespace dosnames;

namespace {

void fillTimes(FindData& d, const struct stat& st) {
  DateTime t = fromSecondsSinceEpochLocal(static_cast<int64_t>(st.st_mtime));
  d.dosDate = dosDateOf(t);
  d.dosTime = dosTimeOf(t);
}

FindData findDataOf(std::string dosName, const std::string& hostName, const std::string& hostPath,
                    const struct stat& st) {
  FindData d;
  d.name = std::move(dosName);
  d.attributes = attributesOf(hostName, hostPath, st);
  if (S_ISREG(st.st_mode)) {
    d.fullSize = static_cast<uint64_t>(st.st_size);
    d.size = d.fullSize > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(d.fullSize);
  }
  fillTimes(d, st);
  d.hostPath = hostPath;
  return d;
}

// The host names of a folder that are valid 8.3 names matching an FCB
// pattern; 0 or the errno of the failure.
int matchingPlainNames(host::FileSystem& fs, const std::string& dir, const std::string& want,
                       std::vector<std::string>& out) {
  return host::forEachName(fs, dir, [&](std::string_view n) {
    if (n.size() <= 12 && plainNameMatches(want, n) && dostext::isValid83(n)) out.emplace_back(n);
  });
}

}  // namespace

// ---------------------------------------------------------------- date words

uint16_t dosDateOf(const DateTime& t) {
  if (t.year < 1980) return (1 << 5) | 1;
  if (t.year > 2107) return static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
  return static_cast<uint16_t>(((t.year - 1980) << 9) | ((t.month & 15) << 5) | (t.day & 31));
}

uint16_t dosTimeOf(const DateTime& t) {
  if (t.year < 1980) return 0;
  if (t.year > 2107) return static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
  return static_cast<uint16_t>(((t.hour & 31) << 11) | ((t.minute & 63) << 5) | ((t.second / 2) & 31));
}

// ------------------------------------------------------------------- search

bool Dos::findFirst(std::string_view pattern, uint8_t attributeMask, FindState& state, FindData& out) {
  state = FindState{};
  if (pattern.find('\0') != std::string_view::npos) return false;
  std::string_view dirPart, namePart;
  splitPattern(pattern, dirPart, namePart);
  if (namePart.empty()) return false;
  Resolved r;
  if (!resolve(dirPart, Intent::look, false, r) || !r.exists || !isFolder(r, false)) return false;
  const std::string& dir = r.hostPath;

  std::vector<NamedEntry> entries;
  if (int e = listDirectory(fs_, dir, entries)) {
    failWith(r.drive, false, e, "search", dir);
    return false;
  }
  const std::string want = fcbForm(namePart);
  const uint8_t excluded = static_cast<uint8_t>(~attributeMask & (attr::hidden | attr::system | attr::directory));
  auto consider = [&](const std::string& dosName, const std::string& hostName, const std::string& hostPath) {
    if (!fcbMatches(want, fcbForm(dosName))) return;
    struct stat st;
    if (fs_.stat(hostPath, st) != 0) {
      // A dangling link is not shown; a file that cannot be looked at is a disk error.
      if (errno != ENOENT && errno != ENOTDIR && errno != ELOOP) failWith(r.drive, false, errno, "stat", hostPath);
      return;
    }
    FindData d = findDataOf(dosName, hostName, hostPath, st);
    if (d.attributes & excluded) return;
    state.matches.push_back(std::move(d));
  };
  if (!r.root) {
    consider(".", "", dir);
    consider("..", "", dir.substr(0, dir.rfind('/')));
  }
  for (const NamedEntry& e : entries) {
    if (isSessionFileName(e.host)) continue;  // this session's copies stand in their place
    consider(e.dos, e.host, joinHost(dir, e.host));
  }
  for (const std::string& name : sessionCopiesIn(dir)) consider(name, name, sessionCopyPath(dir, name));
  return findNext(state, out);
}

bool Dos::findNext(FindState& state, FindData& out) {
  if (state.next >= state.matches.size()) return false;
  out = state.matches[state.next++];
  return true;
}

std::vector<std::string> Dos::findNames(std::string_view pattern) {
  std::vector<std::string> out;
  search(pattern, Detail::names, [&](std::string name, std::string) { out.push_back(std::move(name)); });
  return out;
}

std::vector<FoundFile> Dos::findFiles(std::string_view pattern) {
  std::vector<FoundFile> out;
  char drive = currentDrive_;
  search(pattern, Detail::hostPaths, [&](std::string name, std::string hostPath) {
    out.push_back(FoundFile{std::move(name), std::move(hostPath), drive});
  }, &drive);
  return out;
}

size_t Dos::countNames(std::string_view pattern) {
  size_t n = 0;
  search(pattern, Detail::count, [&](std::string, std::string) { ++n; });
  return n;
}

void Dos::search(std::string_view pattern, Detail detail,
                 const std::function<void(std::string name, std::string hostPath)>& found, char* drive) {
  if (pattern.find('\0') != std::string_view::npos) return;
  std::string_view dirPart, namePart;
  splitPattern(pattern, dirPart, namePart);
  if (namePart.empty()) return;
  Resolved r;
  if (!resolve(dirPart, Intent::look, false, r) || !r.exists || !isFolder(r, false)) return;
  if (drive) *drive = r.drive;
  const std::string& dir = r.hostPath;
  const std::string want = fcbForm(namePart);
  auto hostPathOf = [&](const std::string& host) { return detail == Detail::hostPaths ? joinHost(dir, host) : std::string(); };
  auto dots = [&](const char* name) {
    if (r.root || !fcbMatches(want, fcbForm(name))) return;
    found(name, detail != Detail::hostPaths ? std::string() : std::string(name) == "." ? dir : dir.substr(0, dir.rfind('/')));
  };
  dots(".");
  dots("..");
  // Every alias holds a "~" in its name part: a pattern whose name part is
  // spelt out without one ("MESS05.*") can match none, so no sorted listing
  // with aliases is needed, only the names that show as themselves.
  if (want.substr(0, 8).find_first_of("?~") == std::string::npos) {
    std::vector<std::string> hostNames;
    if (int e = matchingPlainNames(fs_, dir, want, hostNames)) {
      failWith(r.drive, false, e, "search", dir);
      return;
    }
    // The first of several names that differ only in case shows; one in
    // capitals comes first in byte order. A count needs no order, and a
    // folder without small letters in its names no set.
    bool smallLetters = false;
    for (const std::string& host : hostNames)
      smallLetters = smallLetters || dostext::upperCased(host) != host;
    if (detail != Detail::count) std::sort(hostNames.begin(), hostNames.end());
    std::unordered_set<std::string> claimed;
    for (std::string& host : hostNames) {
      if (isSessionFileName(host)) continue;
      std::string dos = dostext::upperCased(host);
      if (smallLetters && !claimed.insert(dos).second) continue;
      std::string path = hostPathOf(host);
      found(std::move(dos), std::move(path));
    }
  } else {
    std::vector<NamedEntry> entries;
    if (int e = listDirectory(fs_, dir, entries)) {
      failWith(r.drive, false, e, "search", dir);
      return;
    }
    for (NamedEntry& e : entries)
      if (!isSessionFileName(e.host) && fcbMatches(want, fcbForm(e.dos))) {
        std::string path = hostPathOf(e.host);
        found(std::move(e.dos), std::move(path));
      }
  }
  // Only a pattern that can match one looks into the session folder: over a
  // mount, each look is a round trip that a count of messages need not make.
  if (!fcbMatches(want, fcbForm("MENU.LOG")) && !fcbMatches(want, fcbForm("MTMP.BAT"))) return;
  for (const std::string& name : sessionCopiesIn(dir))
    if (fcbMatches(want, fcbForm(name))) found(std::string(name), detail == Detail::hostPaths ? sessionCopyPath(dir, name) : std::string());
}

}  // namespace platform
