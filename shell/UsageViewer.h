#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Dos.h"
#include "screen/Toolkit.h"
#include "shell/UsageFile.h"

namespace shell {

// USAGE.EXE, the viewer of the usage files that the shell appends to: for a
// month picked from those found in its directory, the time and the number of
// runs by operator, by item and by project.

// What the viewer works on: the directory of its own path, and the colours.
struct UsageViewerSettings {
  char drive = 'C';
  std::string directory = "\\MENUDIR\\";  // with leading and trailing backslash
  bool colourDisplay = true;

  std::string path(std::string_view fileName) const;
};

// Reads the command line as F7 gives it: the program's own full DOS path and
// "Y" (colour) or "N". Either may be missing: without a path, `programName`
// (argv[0]) is used when it is a DOS path or a host path on a drive, else the
// current directory; without "Y" or "N", colour follows the screen's mode
// (monochrome in mode 7 or 2). A relative path is taken from the current
// drive and directory; a host path stands for the DOS path of its file.
UsageViewerSettings usageViewerSettings(platform::Dos& dos, std::string_view programName,
                                        const std::vector<std::string>& arguments,
                                        int videoMode);

// Time and runs of one operator, item or project.
struct UsageTotal {
  std::string key;          // item description or project; operators: empty
  int operatorNumber = -1;  // operators only
  int64_t runs = 0;
  int64_t seconds = 0;
};

enum class UsageView { byOperator, byItem, byProject };
enum class UsageOrder { byTime, byName };

// One month's file, read and added up.
struct UsageMonthSummary {
  UsageMonth month;
  std::string fileName;  // as the directory search shows it
  bool readable = true;
  bool truncated = false;  // too long: only its first part was read
  int64_t runs = 0;
  int64_t seconds = 0;
  size_t skippedLines = 0;
  std::vector<UsageTotal> byOperator, byItem, byProject;  // in name order

  const std::vector<UsageTotal>& totals(UsageView view) const;
};

// Adds up the records of a usage file's bytes. Records with a negative time
// count as damaged and are left out; a time is taken as at most 10^12 seconds,
// so that no sum can overflow.
UsageMonthSummary summarizeUsage(UsageMonth month, std::string_view bytes);

// The usage files of the directory (search "USEM*.*"), read and added up,
// newest month first. Names that are no month's file are passed over; an
// unreadable file is listed as such, with nothing in it.
std::vector<UsageMonthSummary> loadUsageMonths(platform::Dos& dos,
                                               const UsageViewerSettings& settings);

// Shown names of the 64 operators from MENU.DAT of the directory; all empty
// when it is missing or unreadable. The file is only read, never created.
std::array<std::string, 64> loadOperatorNames(platform::Dos& dos,
                                              const UsageViewerSettings& settings);

// The totals of one view in the order asked for: by time, longest first, or
// by name (operator number, description, project), ties by name.
std::vector<UsageTotal> orderedTotals(const UsageMonthSummary& summary, UsageView view,
                                      UsageOrder order);

// "h:mm:ss" with as many hour digits as needed, e.g. "0:30:00", "1234:05:09".
std::string formatDuration(int64_t seconds);
// "March 1989".
std::string monthTitle(UsageMonth month);

// The whole program on a machine: the month list, then the report of the
// month chosen, until Esc on the month list. Returns the exit status, 0.
int runUsageViewer(screen::Toolkit& t, const UsageViewerSettings& settings);

}  // namespace shell
