// A year of usage files with 1,000,000 records: USAGE.EXE's months list (the
// real program in a pseudo-terminal, from its start until the list is drawn)
// and `zarvek usage --by item` (the real command, its output thrown away),
// each beside awk summing the same files, and the peak memory of both for
// that year and for a year of a tenth as many records.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/PtyProgram.h"
#include "platform/Clock.h"
#include "shell/OperatorFile.h"
#include "shell/UsageFile.h"
#include "tests/support/Timing.h"

namespace {

namespace fs = std::filesystem;

constexpr int year = 2025;

// A machine root whose C:\MENUDIR\ holds twelve months of `records` records
// of 64 operators, 60 items and 30 projects (a third of the runs without
// one), each run 11 seconds to two hours. Returns the usage files' host paths.
std::vector<std::string> makeYear(const std::string& root, int records) {
  const std::string menudir = root + "/C/MENUDIR";
  fs::create_directories(menudir);
  std::string table(shell::operatorFileSize, '\0');
  for (int op = 0; op < 64; ++op) {
    shell::OperatorRecord r;
    r.password = "PW" + std::to_string(op);
    r.name = "Operator " + std::to_string(op);
    table.replace(static_cast<size_t>(op) * shell::operatorRecordSize, shell::operatorRecordSize,
                  shell::encodeOperatorRecord(r, platform::DateTime{}));
  }
  std::ofstream(menudir + "/MENU.DAT", std::ios::binary) << table;
  std::vector<std::string> items, projects;
  for (int i = 0; i < 60; ++i) items.push_back("Program number " + std::to_string(i));
  for (int i = 0; i < 30; ++i) projects.push_back("PROJ" + std::to_string(i));
  std::mt19937 random(1989);
  std::vector<std::string> files;
  for (int month = 1; month <= 12; ++month) {
    const int count = records / 12 + (month <= records % 12 ? 1 : 0);
    std::string bytes;
    bytes.reserve(static_cast<size_t>(count) * 60);
    // 1 January 2025 00:00 UTC, then about 30.4 days a month.
    const int64_t monthStart = 1735689600LL + static_cast<int64_t>(month - 1) * 2629800LL + 86400;
    for (int i = 0; i < count; ++i) {
      const int op = static_cast<int>(random() % 64);
      const unsigned p = random() % 45;
      const std::string operatorLine =
          (op < 10 ? "0" : "") + std::to_string(op) + "-" + (p < 30 ? projects[p] : std::string());
      bytes += shell::encodeUsageRecord(operatorLine, items[random() % items.size()],
                                        monthStart + random() % 2400000, 11 + random() % 7190);
    }
    char name[16];
    std::snprintf(name, sizeof name, "USEM%02d.Y%02d", month, year % 100);
    files.push_back(menudir + "/" + name);
    std::ofstream(files.back(), std::ios::binary) << bytes;
  }
  return files;
}

struct Ran {
  double ms = 0;
  long peakKiB = 0;
  int status = -1;
};

// A program with its output to /dev/null: the wall time to its end and its peak memory.
Ran runQuiet(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& env) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const auto start = bench::SteadyClock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
    execvp(args[0], args.data());
    _exit(127);
  }
  Ran r;
  int status = 0;
  struct rusage usage {};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return r;
  r.ms = bench::msBetween(start, bench::SteadyClock::now());
  r.peakKiB = usage.ru_maxrss;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

// USAGE.EXE from its start until its months list is on the terminal.
Ran monthsList(const std::string& usageExe, const std::string& root) {
  bench::PtyProgram p({usageExe, "C:\\MENUDIR\\USAGE.EXE", "Y"}, {{"ZARVEK_ROOT", root}, {"TZ", "UTC"}});
  Ran r;
  const auto shown = p.waitFor("Enter-Show", 0, 60);
  if (!shown) return r;
  r.ms = bench::msBetween(p.started(), *shown);
  r.peakKiB = static_cast<long>(p.peakKiB());
  r.status = 0;
  p.stop();
  return r;
}

std::string awkProgram() {
  for (const char* a : {"/usr/bin/mawk", "/usr/bin/gawk", "/usr/bin/awk"})
    if (access(a, X_OK) == 0) return a;
  return "awk";
}

double medianOf(std::vector<double> v) { return harness::spreadOf(std::move(v)).median; }

}  // namespace

int main() {
  const char* binary = std::getenv("ZARVEK_BINARY_DIR");
  const char* dist = std::getenv("ZARVEK_DIST_DIR");
  if (!binary || !dist) {
    std::fprintf(stderr, "run through bench/run (ZARVEK_BINARY_DIR and ZARVEK_DIST_DIR)\n");
    return 1;
  }
  const std::string zarvek = std::string(binary) + "/bin/zarvek";
  const std::string usageExe = std::string(dist) + "/USAGE.EXE";
  const std::string awk = awkProgram();
  const fs::path base = fs::temp_directory_path() / ("zarvek-bench-usage-" + std::to_string(getpid()));
  const std::string big = (base / "year").string(), small = (base / "tenth").string();
  const std::vector<std::string> bigFiles = makeYear(big, 1000000);
  const std::vector<std::string> smallFiles = makeYear(small, 100000);
  uintmax_t bytes = 0;
  for (const std::string& f : bigFiles) bytes += fs::file_size(f);
  std::printf("a year of 1,000,000 records in 12 files, %.1f MB; the peer is %s\n", bytes / 1e6, awk.c_str());

  // The peers: awk summing each file's runs and seconds, and each item's.
  auto awkRun = [&](const std::string& program, const std::vector<std::string>& files) {
    std::vector<std::string> argv = {awk, program};
    argv.insert(argv.end(), files.begin(), files.end());
    return runQuiet(argv, {});
  };
  const std::string awkMonths =
      "FNR % 4 == 0 { n[FILENAME]++; s[FILENAME] += $0 } END { for (f in n) print f, n[f], s[f] }";
  const std::string awkItems =
      "FNR % 4 == 2 { d = $0 } FNR % 4 == 0 { n[d]++; s[d] += $0 } END { for (d in n) print d, n[d], s[d] }";
  auto byItem = [&](const std::string& root) {
    return runQuiet({zarvek, "--root", root, "usage", "--by", "item"}, {{"TZ", "UTC"}});
  };

  // Once each to warm the page cache and to check that all of them run.
  if (awkRun(awkMonths, bigFiles).status != 0 || byItem(big).status != 0 || monthsList(usageExe, big).status != 0) {
    std::fprintf(stderr, "a program did not run: %s, %s or %s\n", awk.c_str(), zarvek.c_str(), usageExe.c_str());
    fs::remove_all(base);
    return 1;
  }
  std::vector<double> listMs, awkListMs, itemMs, awkItemMs;
  long listPeak = 0, itemPeak = 0;
  for (int round = 0; round < 7; ++round) {
    awkListMs.push_back(awkRun(awkMonths, bigFiles).ms);
    const Ran list = monthsList(usageExe, big);
    listMs.push_back(list.ms);
    listPeak = std::max(listPeak, list.peakKiB);
    awkItemMs.push_back(awkRun(awkItems, bigFiles).ms);
    const Ran items = byItem(big);
    itemMs.push_back(items.ms);
    itemPeak = std::max(itemPeak, items.peakKiB);
  }
  const Ran listSmall = monthsList(usageExe, small), itemSmall = byItem(small);

  const double list = medianOf(listMs), awkList = medianOf(awkListMs);
  const double items = medianOf(itemMs), awkItem = medianOf(awkItemMs);
  std::printf("USAGE.EXE, start to the months list drawn: %8.1f ms   %s summing each file: %8.1f ms   %.2fx\n",
              list, awk.c_str(), awkList, list / awkList);
  std::printf("zarvek usage --by item:                    %8.1f ms   %s summing each item: %8.1f ms   %.2fx\n",
              items, awk.c_str(), awkItem, items / awkItem);
  std::printf("peak memory (VmHWM): USAGE.EXE %.2f MiB for 1,000,000 records, %.2f MiB for 100,000; "
              "zarvek usage %.2f MiB and %.2f MiB\n",
              listPeak / 1024.0, listSmall.peakKiB / 1024.0, itemPeak / 1024.0, itemSmall.peakKiB / 1024.0);
  std::printf("figure: usage_months %.2f %.2f\n", list, awkList);
  std::printf("figure: usage_by_item %.2f %.2f\n", items, awkItem);
  std::printf("figure: usage_peak_viewer %.3f %.3f\n", listPeak / 1024.0, listSmall.peakKiB / 1024.0);
  std::printf("figure: usage_peak_command %.3f %.3f\n", itemPeak / 1024.0, itemSmall.peakKiB / 1024.0);
  fs::remove_all(base);
  return 0;
}
