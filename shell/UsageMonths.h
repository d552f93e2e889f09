#pragma once
// The usage files of a data directory, month by month: found by their names,
// each read as a stream (in memory that does not grow with the records) and
// added up by operator, item and project. USAGE.EXE and `zarvek usage` both
// read and add up the files here and nowhere else.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Dos.h"
#include "shell/UsageFile.h"

namespace shell {

// There are 64 operators, 00 to 63.
inline constexpr int usageOperators = 64;
// A run longer than this is taken as this long, so that no sum of times can
// overflow before it saturates.
inline constexpr int64_t longestUsageRun = 1000000000000LL;

// Time and runs of one operator, item or project.
struct UsageTotal {
  std::string key;          // item description or project; operators: empty
  int operatorNumber = -1;  // operators only
  int64_t runs = 0;
  int64_t seconds = 0;
};

enum class UsageView { byOperator, byItem, byProject };
enum class UsageOrder { byTime, byName };

// Months from `from` to `to`, both included; an end left out is open.
struct UsageRange {
  std::optional<UsageMonth> from, to;
  bool holds(UsageMonth m) const { return (!from || !(m < *from)) && (!to || !(*to < m)); }
};

// Records added up: the whole and each operator, item and project.
struct UsageSummary {
  int64_t runs = 0;
  int64_t seconds = 0;
  size_t skippedLines = 0;  // damaged lines passed over
  std::vector<UsageTotal> byOperator, byItem, byProject;  // in name order

  const std::vector<UsageTotal>& totals(UsageView view) const;
};

// One month's file, read and added up.
struct UsageMonthSummary : UsageSummary {
  UsageMonth month;
  std::string fileName;   // as the directory search shows it
  bool readable = true;   // false when it could not be opened, or a read failed
                          // (the sums then hold what came before)
};

// A usage file a search found.
struct UsageFileEntry {
  UsageMonth month;
  std::string fileName;
};

// The usage files of a DOS directory ("C:\MENUDIR\"; search "USEM*.*") whose
// months the range holds, oldest first, one a month. Names that are no
// month's file, and folders, are passed over.
std::vector<UsageFileEntry> findUsageFiles(platform::Dos& dos, std::string_view directory,
                                           const UsageRange& range = {});

// Streams a usage file through a reader, piece by piece, and finishes it.
// False when it could not be opened or a read failed.
[[nodiscard]] bool readUsageFile(platform::Dos& dos, std::string_view path, UsageRecordReader& reader);

// Adds up the records of a usage file's bytes. A time is taken as at most
// longestUsageRun seconds, and sums saturate.
UsageMonthSummary summarizeUsage(UsageMonth month, std::string_view bytes);

// The usage files of the directory whose months the range holds, each read
// and added up, newest month first. An unreadable file is listed as such.
std::vector<UsageMonthSummary> loadUsageMonths(platform::Dos& dos, std::string_view directory,
                                               const UsageRange& range = {});

// The months added up into one: each operator's, item's and project's
// runs and time over all of them.
UsageSummary combinedUsage(const std::vector<UsageMonthSummary>& months);

// The twelve calendar months that end with `last`, oldest first: each the
// summary of its file among `months`, or an empty one (no file name) for a
// month without usage.
std::vector<UsageMonthSummary> twelveMonthsTo(const std::vector<UsageMonthSummary>& months,
                                              UsageMonth last);

// Shown names of the 64 operators from MENU.DAT of the directory; all empty
// when it is missing or unreadable. The file is only read, never created.
std::array<std::string, 64> loadOperatorNames(platform::Dos& dos, std::string_view directory);

// The totals of one view in the order asked for: by time, longest first, or
// by name, each as it is shown: an operator's shown name (`names`), an item's
// description, a project's name, compared without regard to case; an empty
// one comes first, ties by operator number and then byte order.
std::vector<UsageTotal> orderedTotals(const UsageSummary& summary, UsageView view, UsageOrder order,
                                      const std::array<std::string, 64>& names);

}  // namespace shell
