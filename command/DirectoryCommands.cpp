// The internal commands of drives and directories: CD and DIR (and, in the
// command table, X:, MD and RD).
#include "command/CommandProcessor.h"

#include <cstdio>

#include "platform/Dos.h"
#include "platform/DosText.h"

namespace command {

using namespace platform;
using dostext::asciiUpper;

// Shows or changes a drive's current directory and lists directories, with paths and searches
// resolved by dos_. A listing first settles what the typed name means, turning a directory into a
// wildcard pattern, then prints a heading, a line per entry and a total. Neither command returns a
// result: failures are reported through complain().
void CommandProcessor::changeDirectoryCommand(std::string_view argument, const Streams& io) {
  if (argument.empty()) {
    say(io, currentDirectoryText(dos_.currentDrive()));
    return;
  }
  if (argument.size() == 2 && argument[1] == ':' && isLetter(argument[0])) {
    char d = asciiUpper(argument[0]);
    if (!dos_.driveExists(d))
      complain(io, "Invalid drive specification");
    else
      say(io, currentDirectoryText(d));
    return;
  }
  // Tested before the change is tried, so that a missing drive gets its own message and not
  // "Invalid directory".
  if (argument.size() >= 2 && argument[1] == ':' && isLetter(argument[0]) &&
      !dos_.driveExists(asciiUpper(argument[0]))) {
    complain(io, "Invalid drive specification");
    return;
  }
  if (!dos_.changeDirectory(argument)) complain(io, "Invalid directory");
}

void CommandProcessor::dirCommand(std::string_view argument, const Streams& io) {
  std::string_view rest = argument;
  std::string pattern = unquoted(firstWord(rest));
  if (pattern.empty()) pattern = "*.*";
  FindState probe;
  FindData entry;
  // A name without wildcards whose single match is a directory stands for its contents. This probe
  // also asks for hidden and system entries, which the listing's own search does not.
  bool isDirectory = pattern.find_first_of("*?") == std::string::npos &&
                     dos_.findFirst(pattern, attr::directory | attr::hidden | attr::system, probe, entry) &&
                     (entry.attributes & attr::directory) && probe.matches.size() == 1;
  if (isDirectory || pattern.back() == '\\' || pattern.back() == ':')
    pattern += (pattern.back() == '\\' || pattern.back() == ':') ? "*.*" : "\\*.*";
  std::string where = dos_.fullDosPath(directoryPartOf(pattern).empty() ? "." : directoryPartOf(pattern));
  // The root keeps its backslash: "C:\" is just three characters long.
  if (where.size() > 3 && where.back() == '\\') where.pop_back();
  say(io, "");
  say(io, " Directory of " + where);
  say(io, "");
  FindState state;
  size_t files = 0;
  uint64_t bytes = 0;
  for (bool more = dos_.findFirst(pattern, attr::directory, state, entry); more;
       more = dos_.findNext(state, entry)) {
    std::string name = entry.name, ext;
    // The entries "." and ".." stay whole: a dot at position 0 starts no extension, and ".." is
    // excluded by name.
    if (size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0 && name != "..") {
      ext = name.substr(dot + 1);
      name.resize(dot);
    }
    char line[96];
    // A date of 0x279F unpacks to month 12, day 31 and year 19 + 1980, shown as 99.
    int month = (entry.dosDate >> 5) & 15, day = entry.dosDate & 31,
        year = ((entry.dosDate >> 9) + 1980) % 100;
    int hour = entry.dosTime >> 11, minute = (entry.dosTime >> 5) & 63;
    char half = hour >= 12 ? 'p' : 'a';
    int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    if (entry.attributes & attr::directory) {
      std::snprintf(line, sizeof line, "%-8.8s %-3.3s   <DIR>    %2d-%02d-%02d %2d:%02d%c",
                    name.c_str(), ext.c_str(), month, day, year, hour12, minute, half);
    } else {
      std::snprintf(line, sizeof line, "%-8.8s %-3.3s %9lu  %2d-%02d-%02d %2d:%02d%c", name.c_str(),
                    ext.c_str(), static_cast<unsigned long>(entry.size), month, day, year, hour12,
                    minute, half);
      bytes += entry.fullSize;
    }
    say(io, line);
    // Directories count in the total too, but add no bytes.
    ++files;
  }
  if (files == 0) {
    complain(io, "File not found");
    return;
  }
  say(io, "       " + std::to_string(files) + " File(s)  " + std::to_string(bytes) + " bytes");
}

}  // namespace command
