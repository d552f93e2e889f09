/*
 * Searches a directory for monthly usage files, streams each one through a UsageRecordReader and
 * adds its records up in a Tally, which then fills a summary by operator, item and project. Each
 * file gets a fresh Tally and reader, so months share no state. Finished summaries can go through
 * another Tally to be combined, be laid out as twelve calendar months, or be sorted for display. A
 * Tally must be filled into its summary only after the reader has been finished.
 */
#include "shell/UsageMonths.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <unordered_map>

#include "platform/DosText.h"
#include "screen/TextHelpers.h"
#include "shell/OperatorFile.h"

namespace shell {

namespace {

constexpr size_t readPiece = 128 * 1024;

// Sums stop at the largest value instead of wrapping, however many records.
void addSaturating(int64_t& sum, int64_t value) {
  // The test subtracts from the limit because a signed addition that overflows is undefined. With
  // sum at INT64_MAX - 5, a value of 5 is still added and 6 gives the limit. The value must not be
  // negative, or the subtraction itself would overflow.
  sum = sum > INT64_MAX - value ? INT64_MAX : sum + value;
}

void add(UsageTotal& total, int64_t runs, int64_t seconds) {
  addSaturating(total.runs, runs);
  addSaturating(total.seconds, seconds);
}

// Item and project names looked up by the reader's views without a copy.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
using TotalsByName = std::unordered_map<std::string, UsageTotal, TextHash, std::equal_to<>>;

// A name is copied only when first met; later records find its entry by view. The key is stored in
// the total too, because inNameOrder hands the totals out without the map.
UsageTotal& totalOf(TotalsByName& totals, std::string_view key) {
  auto found = totals.find(key);
  if (found == totals.end()) {
    found = totals.emplace(std::string(key), UsageTotal{}).first;
    found->second.key = found->first;
  }
  return found->second;
}

// The map has no order of its own, so the copies are sorted here. Keys are compared by bytes, so
// "Zeta" comes before "alpha".
std::vector<UsageTotal> inNameOrder(const TotalsByName& totals) {
  std::vector<UsageTotal> v;
  v.reserve(totals.size());
  for (const auto& entry : totals) v.push_back(entry.second);
  std::sort(v.begin(), v.end(), [](const UsageTotal& a, const UsageTotal& b) { return a.key < b.key; });
  return v;
}

// The sums being made: the whole, 64 operators, and items and projects by name.
class Tally {
 public:
  // The operator number indexes the array unchecked and must be 0 to 63. An empty item or project
  // name is a key like any other.
  void add(int operatorNumber, std::string_view project, std::string_view item, int64_t runs,
           int64_t seconds) {
    addSaturating(runs_, runs);
    addSaturating(seconds_, seconds);
    // The shell:: is needed: inside the class the plain name finds the member and hides the free
    // function.
    shell::add(operators_[static_cast<size_t>(operatorNumber)], runs, seconds);
    shell::add(totalOf(items_, item), runs, seconds);
    shell::add(totalOf(projects_, project), runs, seconds);
  }
  void addRecord(const UsageRecordView& r) {
    // One record is one run. A time of 5000000000000 seconds counts as 1000000000000.
    add(r.operatorNumber, r.project, r.description, 1, std::min(r.seconds, longestUsageRun));
  }
  void addSummary(const UsageSummary& s) {
    for (const UsageTotal& t : s.byOperator) {
      // A total that was never given an operator number holds -1, which would index far outside
      // the array.
      if (t.operatorNumber < 0 || t.operatorNumber >= usageOperators) continue;
      shell::add(operators_[static_cast<size_t>(t.operatorNumber)], t.runs, t.seconds);
    }
    for (const UsageTotal& t : s.byItem) shell::add(totalOf(items_, t.key), t.runs, t.seconds);
    for (const UsageTotal& t : s.byProject) shell::add(totalOf(projects_, t.key), t.runs, t.seconds);
    addSaturating(runs_, s.runs);
    addSaturating(seconds_, s.seconds);
  }
  void fill(UsageSummary& s) const {
    s.runs = runs_;
    s.seconds = seconds_;
    s.byOperator.clear();
    for (int k = 0; k < usageOperators; ++k) {
      UsageTotal t = operators_[static_cast<size_t>(k)];
      // Operators without runs are left out, so a position in byOperator is not the operator
      // number; that is why the number is written into the copy.
      if (t.runs == 0) continue;
      t.operatorNumber = k;
      s.byOperator.push_back(t);
    }
    s.byItem = inNameOrder(items_);
    s.byProject = inNameOrder(projects_);
  }

 private:
  int64_t runs_ = 0, seconds_ = 0;
  std::array<UsageTotal, usageOperators> operators_{};
  TotalsByName items_, projects_;
};

// A-Z before a-z never matters in a name order: compared as capitals.
int compareNoCase(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Compared as unsigned, so that characters above 127 sort after the ASCII ones even where char
    // is signed.
    const unsigned char x = static_cast<unsigned char>(platform::dostext::asciiUpper(a[i]));
    const unsigned char y = static_cast<unsigned char>(platform::dostext::asciiUpper(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

const std::vector<UsageTotal>& UsageSummary::totals(UsageView view) const {
  switch (view) {
    case UsageView::byItem: return byItem;
    case UsageView::byProject: return byProject;
    case UsageView::byOperator: break;
  }
  return byOperator;
}

std::vector<UsageFileEntry> findUsageFiles(platform::Dos& dos, std::string_view directory,
                                           const UsageRange& range) {
  std::vector<UsageFileEntry> files;
  platform::FindState state;
  platform::FindData found;
  // The directory is joined as it stands and must end in a backslash: "C:\MENUDIR\" gives
  // "C:\MENUDIR\USEM*.*".
  const std::string pattern = std::string(directory) + "USEM*.*";
  for (bool more = dos.findFirst(pattern, 0, state, found); more; more = dos.findNext(state, found)) {
    if (found.attributes & platform::attr::directory) continue;
    std::optional<UsageMonth> m = monthOfUsageFileName(found.name);
    if (!m || !range.holds(*m)) continue;
    // Two host names of one month ("USEM03.Y89", "usem03.y89"): the first found.
    const bool known = std::any_of(files.begin(), files.end(),
                                   [&](const UsageFileEntry& f) { return f.month == *m; });
    if (!known) files.push_back({*m, found.name});
  }
  std::sort(files.begin(), files.end(),
            [](const UsageFileEntry& a, const UsageFileEntry& b) { return a.month < b.month; });
  return files;
}

bool readUsageFile(platform::Dos& dos, std::string_view path, UsageRecordReader& reader) {
  platform::File file = dos.open(path, platform::Dos::Access::read);
  bool whole = file.isOpen();
  if (whole) {
    std::vector<char> piece(readPiece);
    for (;;) {
      // A short read does not end the loop, only zero or a failure does. A piece may stop in the
      // middle of a record, so the reader has to carry on across calls.
      const long n = file.read(piece.data(), piece.size());
      if (n == 0) break;
      if (n < 0) {
        whole = false;  // what came before the failure is kept
        break;
      }
      reader.feed(std::string_view(piece.data(), static_cast<size_t>(n)));
    }
  }
  // Reached on every path, even when the file did not open, so callers can take the reader's
  // results without finishing it themselves.
  reader.finish();
  return whole;
}

UsageMonthSummary summarizeUsage(UsageMonth month, std::string_view bytes) {
  UsageMonthSummary summary;
  summary.month = month;
  Tally tally;
  UsageRecordReader reader([&](const UsageRecordView& r) { tally.addRecord(r); });
  reader.feed(bytes);
  reader.finish();
  tally.fill(summary);
  summary.skippedLines = reader.skippedLines();
  return summary;
}

std::vector<UsageMonthSummary> loadUsageMonths(platform::Dos& dos, std::string_view directory,
                                               const UsageRange& range) {
  std::vector<UsageMonthSummary> months;
  for (const UsageFileEntry& f : findUsageFiles(dos, directory, range)) {
    UsageMonthSummary summary;
    summary.month = f.month;
    summary.fileName = f.fileName;
    // Declared before the reader, whose callback refers to it, and made anew for each file so that
    // months do not mix.
    Tally tally;
    UsageRecordReader reader([&](const UsageRecordView& r) { tally.addRecord(r); });
    summary.readable = readUsageFile(dos, std::string(directory) + f.fileName, reader);
    tally.fill(summary);
    summary.skippedLines = reader.skippedLines();
    months.push_back(std::move(summary));
  }
  // The search gives the oldest first; Viewer::lastTwelve relies on the newest being at the front.
  std::reverse(months.begin(), months.end());
  return months;
}

UsageSummary combinedUsage(const std::vector<UsageMonthSummary>& months) {
  Tally tally;
  size_t skipped = 0;
  for (const UsageMonthSummary& m : months) {
    tally.addSummary(m);
    skipped += m.skippedLines;
  }
  UsageSummary s;
  tally.fill(s);
  s.skippedLines = skipped;
  return s;
}

std::vector<UsageMonthSummary> twelveMonthsTo(const std::vector<UsageMonthSummary>& months,
                                              UsageMonth last) {
  std::vector<UsageMonthSummary> twelve(12);
  // Stepping back turns the year only at month 1, so the month is brought into 1 to 12 first.
  UsageMonth m{last.year, std::clamp(last.month, 1, 12)};
  // Filled from the back: for March 1990, slot 11 is March, slot 9 January 1990, slot 8 December
  // 1989 and slot 0 April 1989.
  for (size_t i = 12; i-- > 0;) {
    auto found = std::find_if(months.begin(), months.end(),
                              [&](const UsageMonthSummary& s) { return s.month == m; });
    if (found != months.end()) {
      twelve[i] = *found;
    } else {
      twelve[i].month = m;
    }
    m = m.month == 1 ? UsageMonth{m.year - 1, 12} : UsageMonth{m.year, m.month - 1};
  }
  return twelve;
}

std::array<std::string, 64> loadOperatorNames(platform::Dos& dos, std::string_view directory) {
  std::array<std::string, 64> names{};
  std::optional<std::string> bytes =
      dos.readFile(std::string(directory) + "MENU.DAT", operatorFileSize);
  if (!bytes) return names;
  OperatorTable table;
  parseOperatorTable(*bytes, table);
  for (int k = 0; k < 64; ++k) names[k] = screen::nameBeforeAt(table.records[k].name);
  return names;
}

std::vector<UsageTotal> orderedTotals(const UsageSummary& summary, UsageView view, UsageOrder order,
                                      const std::array<std::string, 64>& names) {
  // Sorted in a copy, so the summary keeps its own order.
  std::vector<UsageTotal> v = summary.totals(view);
  auto shownName = [&](const UsageTotal& t) -> std::string_view {
    if (view != UsageView::byOperator) return t.key;
    if (t.operatorNumber < 0 || t.operatorNumber >= usageOperators) return {};
    return names[static_cast<size_t>(t.operatorNumber)];
  };
  // std::sort does not keep the order of equal elements, so ties are settled down to the bytes:
  // "Lotus" and "LOTUS" match without case, and "LOTUS" then comes first.
  auto byName = [&](const UsageTotal& a, const UsageTotal& b) {
    if (int c = compareNoCase(shownName(a), shownName(b)); c != 0) return c < 0;
    if (a.operatorNumber != b.operatorNumber) return a.operatorNumber < b.operatorNumber;
    return a.key < b.key;
  };
  if (order == UsageOrder::byName) {
    std::sort(v.begin(), v.end(), byName);
  } else {
    std::sort(v.begin(), v.end(), [&](const UsageTotal& a, const UsageTotal& b) {
      if (a.seconds != b.seconds) return a.seconds > b.seconds;
      return byName(a, b);
    });
  }
  return v;
}

}  // namespace shell
