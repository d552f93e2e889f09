#pragma once
// `zarvek usage`: the usage records of a data directory out as text, CSV or
// JSON, each record or the totals as USAGE.EXE adds them up. It reads the
// files through UsageMonths, as USAGE.EXE does, and holds no more in memory
// than one month's totals, however many records.
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Dos.h"

namespace shell {

inline constexpr const char* usageCommandHelp =
    "Usage: zarvek usage [--from YYYY-MM] [--to YYYY-MM] [--csv|--json]\n"
    "                    [--by operator|item|project|month]\n"
    "The usage records of the machine's data directory C:\\MENUDIR\\.\n"
    "\n"
    "  --from YYYY-MM   from this month on (default: the first recorded)\n"
    "  --to YYYY-MM     up to this month, included (default: the last recorded)\n"
    "  --csv            CSV (RFC 4180) with a header line\n"
    "  --json           a JSON array of objects\n"
    "  --by WHAT        the totals by operator, item, project or month: runs,\n"
    "                   seconds and share in percent, as USAGE.EXE shows them;\n"
    "                   without it every record: operator number and shown name,\n"
    "                   project, item, start (ISO 8601 local time) and seconds\n"
    "  -h, --help       show this help and exit\n"
    "\n"
    "Text is turned from code page 437 to UTF-8. In CSV a text that a spreadsheet\n"
    "would take as a formula (it begins with = + - or @) gets a ' before it.\n"
    "Damaged records are passed over and counted on standard error. Exit status:\n"
    "0 done, 2 a wrong option, 4 no data directory, a usage file that cannot be\n"
    "read (the others are still written) or output that cannot be written.\n";

// Exit statuses, as the manual page of `zarvek` lists them.
enum class UsageCommandStatus : int { done = 0, wrongOption = 2, failed = 4 };

// Runs the command on a machine: `arguments` are those after "usage",
// `directory` is the data directory as a DOS path with its last backslash.
// Writes the records or totals on `out` and what went wrong on `err`; reads
// nothing but the directory's usage files and MENU.DAT, writes no file, and
// assumes nothing of the process it runs in.
[[nodiscard]] UsageCommandStatus runUsageCommand(const std::vector<std::string>& arguments,
                                                 std::ostream& out, std::ostream& err,
                                                 platform::Dos& dos,
                                                 std::string_view directory = "C:\\MENUDIR\\");

}  // namespace shell
