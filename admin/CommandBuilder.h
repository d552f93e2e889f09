#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Dos.h"
#include "screen/TextEditor.h"
#include "screen/Toolkit.h"

namespace admin {

// The DOS command builder: a file browser over directories and programs that
// hands back the chosen program's drive, directory and file name.

inline constexpr int builderMaxEntries = 59;

// "###,###,###" and the like: the digits from the right, other mask
// characters copied, stopping when the digits run out.
std::string formatWithMask(uint64_t number, std::string_view mask);

// The size field of a file's line, at most 10 characters so that the columns
// after it stay in place: the mask form while it fits (below 100,000,000),
// then the plain digits (up to 9,999,999,999), beyond that whole K, M or G.
std::string sizeField(uint64_t size);

// One line of the file list, "%c%-8s %-3s%10s  %02d-%02d-%02d  %02d:%02d:%02d  [%5s]",
// with the type ('D' or 'F') first; the year is 80 plus the entry's year field.
std::string formatListLine(const platform::FindData& entry);

struct BuilderEntry {
  std::string line;  // as formatListLine gives it
  std::string name;  // the DOS name to select ("EDIT.COM", "..")
  bool isDirectory() const { return !line.empty() && line[0] == 'D'; }
};

// The directories (".." included, "." left out) and programs of the current
// directory of the current drive, the first 59 in search order, sorted by
// their lines.
std::vector<BuilderEntry> readBuilderList(platform::Dos& dos);

// The current directory as the window shows it in 39 cells: a longer path
// keeps its end, with its start cut.
std::string shownDirectory(std::string_view path);

// Runs the builder; the current drive and directory and the screen are put
// back when it ends. An Esc typed while a directory is being read is taken as
// Esc once the list is up (it never ends the program). While it runs, its critical-error handler is installed (it stays
// installed): a disk error asks for another drive letter (A-Z makes it
// current, Enter retries); a device error asks to turn the printer on. Either
// way the call fails.
std::optional<screen::DosCommandChoice> runCommandBuilder(screen::Toolkit& t);

}  // namespace admin
