/*
 * Adds up the monthly usage files of a data directory per operator, item and project, and shows
 * them on two screens: a list of months and the report of one month. usageViewerSettings works out
 * the directory, loadUsageMonths turns each month's file into a summary, and the Viewer then sorts
 * and draws from those summaries. The files are read once when the Viewer starts running, so
 * records appended later do not appear until the next run.
 */
#include "shell/UsageViewer.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <map>
#include <optional>

#include "platform/DosText.h"
#include "platform/KeyPress.h"
#include "screen/Colours.h"
#include "screen/Draw.h"
#include "screen/TextHelpers.h"
#include "screen/Keyboard.h"
#include "shell/OperatorFile.h"

namespace shell {

namespace {

using platform::KeyPress;
namespace scan = platform::scan;

// A run longer than this is taken as this long: no sum of times can overflow.
constexpr int64_t longestRun = 1000000000000LL;
// 32u << 20 is 33,554,432 bytes. loadUsageMonths passes this to readFile as its limit and marks a
// month as truncated when that many bytes came back.
constexpr size_t usageFileLimit = 32u << 20;

bool isColourFlag(std::string_view a) {
  return a.size() == 1 && (a[0] == 'Y' || a[0] == 'y' || a[0] == 'N' || a[0] == 'n');
}

bool looksLikeDosPath(std::string_view p) {
  return p.size() >= 2 && p[1] == ':' &&
         ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
}

const char* const monthNames[12] = {"January", "February", "March",     "April",
                                    "May",     "June",     "July",      "August",
                                    "September", "October", "November", "December"};

// The rows of one view, keyed for adding up.
struct Accumulator {
  // The maps keep one total per key, and each total also carries its own key, because valuesOf
  // hands on only the mapped values.
  std::map<int, UsageTotal> operators;
  std::map<std::string, UsageTotal> items, projects;
};

// Sums stop at the largest value instead of wrapping, however many records.
void addSaturating(int64_t& sum, int64_t value) {
  // The room left is compared before adding, so the sum itself never overflows. This needs a value
  // of zero or more, since INT64_MAX minus a negative number would overflow; summarizeUsage drops
  // negative times first.
  sum = sum > INT64_MAX - value ? INT64_MAX : sum + value;
}

void add(UsageTotal& total, int64_t seconds) {
  addSaturating(total.runs, 1);
  addSaturating(total.seconds, seconds);
}

template <typename Map>
std::vector<UsageTotal> valuesOf(const Map& m) {
  std::vector<UsageTotal> v;
  v.reserve(m.size());
  for (const auto& [key, total] : m) v.push_back(total);
  return v;
}

}  // namespace

// Nothing is put between directory and file name, so directory must begin and end with a
// backslash. An empty file name gives the directory itself, as the month screen shows it.
std::string UsageViewerSettings::path(std::string_view fileName) const {
  std::string p;
  p += drive;
  p += ':';
  p += directory;
  p += fileName;
  return p;
}

const std::vector<UsageTotal>& UsageMonthSummary::totals(UsageView view) const {
  switch (view) {
    case UsageView::byItem: return byItem;
    case UsageView::byProject: return byProject;
    case UsageView::byOperator: break;
  }
  return byOperator;
}

UsageViewerSettings usageViewerSettings(platform::Dos& dos, std::string_view programName,
                                        const std::vector<std::string>& arguments,
                                        int videoMode) {
  UsageViewerSettings s;
  // Modes 7, 2 and 0 count as monochrome here, as in chosenTextMode; a Y or N argument below
  // overrides this.
  s.colourDisplay = videoMode != 7 && videoMode != 2 && videoMode != 0;
  // A host path (a parent that turned the argument into one, or argv[0] of
  // a start from a Linux shell) stands for the DOS path of its file.
  auto asDosPath = [&](std::string_view p) -> std::optional<std::string> {
    if (p.empty()) return std::nullopt;
    // A name without "/" is kept as it stands, even a relative one, and fullDosPath completes it
    // later. Only a name with "/" and no drive letter goes through the host path conversion.
    if (looksLikeDosPath(p) || p.find('/') == std::string_view::npos) return std::string(p);
    return dos.dosPathOfHost(p);
  };
  std::optional<std::string> ownPath;
  bool pathGiven = false;
  // The colour flag may stand before or after the path. The first other non-empty argument is the
  // path and further ones are ignored. pathGiven is set even if the conversion yields nothing, so
  // the program name is then not tried and the current directory is used.
  for (const std::string& a : arguments) {
    if (isColourFlag(a)) {
      s.colourDisplay = platform::dostext::asciiUpper(a[0]) == 'Y';
    } else if (!pathGiven && !a.empty()) {
      pathGiven = true;
      ownPath = asDosPath(a);
    }
  }
  // argv[0] counts only as a path: a bare program name says nothing of its directory.
  if (!pathGiven && (looksLikeDosPath(programName) || programName.find('/') != std::string_view::npos)) {
    ownPath = asDosPath(programName);
  }
  if (ownPath) {
    std::string full = dos.fullDosPath(*ownPath);
    size_t slash = full.rfind('\\');
    // What follows the last backslash is dropped as a file name. In "C:\MENUDIR\USAGE.EXE" the
    // last backslash is at index 10, so 9 characters from index 2 give "\MENUDIR\"; for
    // "C:\USAGE.EXE" it is at index 2 and one character, "\", remains.
    if (looksLikeDosPath(full) && slash != std::string::npos && slash >= 2) {
      s.drive = platform::dostext::asciiUpper(full[0]);
      s.directory = full.substr(2, slash - 1);
      return s;
    }
  }
  // No usable path: the current drive and directory.
  s.drive = dos.currentDrive();
  s.directory = dos.currentDirectory(s.drive);
  // The closing backslash is added first, which also makes an empty directory non-empty before
  // front() is called. "MENUDIR" becomes "\MENUDIR\", and an empty one becomes a single "\".
  if (s.directory.empty() || s.directory.back() != '\\') s.directory += '\\';
  if (s.directory.front() != '\\') s.directory.insert(s.directory.begin(), '\\');
  return s;
}

UsageMonthSummary summarizeUsage(UsageMonth month, std::string_view bytes) {
  UsageMonthSummary summary;
  summary.month = month;
  Accumulator acc;
  size_t damaged = 0;
  size_t skipped = forEachUsageRecord(bytes, [&](const UsageRecord& r) {
    // A record with a negative time is well formed, so forEachUsageRecord does not count it as
    // skipped. It is left out of all sums here, and its four lines are added to the damaged ones.
    if (r.seconds < 0) {
      damaged += 4;
      return;
    }
    // The same capped time goes into the month's sums and into all three groupings, so the totals
    // of every view agree with the month's own.
    int64_t seconds = std::min(r.seconds, longestRun);
    addSaturating(summary.runs, 1);
    addSaturating(summary.seconds, seconds);
    // The first use of a key creates its entry with empty sums; later records with that key add to
    // the same entry.
    UsageTotal& op = acc.operators[r.operatorNumber];
    op.operatorNumber = r.operatorNumber;
    add(op, seconds);
    UsageTotal& item = acc.items[r.description];
    item.key = r.description;
    add(item, seconds);
    UsageTotal& project = acc.projects[r.project];
    project.key = r.project;
    add(project, seconds);
  });
  // One stray line and one record with a negative time, for example, give 1 + 4 = 5.
  summary.skippedLines = skipped + damaged;
  summary.byOperator = valuesOf(acc.operators);
  summary.byItem = valuesOf(acc.items);
  summary.byProject = valuesOf(acc.projects);
  return summary;
}

std::vector<UsageMonthSummary> loadUsageMonths(platform::Dos& dos,
                                               const UsageViewerSettings& settings) {
  std::vector<UsageMonthSummary> months;
  platform::FindState state;
  platform::FindData found;
  std::vector<std::pair<UsageMonth, std::string>> names;
  for (bool more = dos.findFirst(settings.path("USEM*.*"), 0, state, found); more;
       more = dos.findNext(state, found)) {
    if (found.attributes & platform::attr::directory) continue;
    // The search pattern also matches names such as "USEMXX.TXT", so the exact form is checked
    // here.
    std::optional<UsageMonth> m = monthOfUsageFileName(found.name);
    if (!m) continue;
    // Two names can stand for the same month only if they differ in letter case. The first one
    // found is kept, so that a month is neither listed nor counted twice.
    bool known = std::any_of(names.begin(), names.end(),
                             [&](const auto& n) { return n.first == *m; });
    if (!known) names.emplace_back(*m, found.name);
  }
  for (const auto& [month, name] : names) {
    std::optional<std::string> bytes = dos.readFile(settings.path(name), usageFileLimit);
    // A file that could not be read still gets a summary without records, so its month is listed
    // as unreadable instead of disappearing.
    UsageMonthSummary summary = summarizeUsage(month, bytes ? std::string_view(*bytes) : "");
    summary.fileName = name;
    summary.readable = bytes.has_value();
    // A file of exactly the limit is marked too, since the bytes alone do not tell whether more
    // followed.
    summary.truncated = bytes && bytes->size() >= usageFileLimit;
    months.push_back(std::move(summary));
  }
  // Newest month first: UsageMonth compares the year, then the month.
  std::sort(months.begin(), months.end(),
            [](const UsageMonthSummary& a, const UsageMonthSummary& b) { return a.month > b.month; });
  return months;
}

std::array<std::string, 64> loadOperatorNames(platform::Dos& dos,
                                              const UsageViewerSettings& settings) {
  std::array<std::string, 64> names{};
  std::optional<std::string> bytes = dos.readFile(settings.path("MENU.DAT"), operatorFileSize);
  // Without MENU.DAT the names stay empty, and the report shows operator numbers alone.
  if (!bytes) return names;
  OperatorTable table;
  parseOperatorTable(*bytes, table);
  for (int k = 0; k < 64; ++k) names[k] = screen::nameBeforeAt(table.records[k].name);
  return names;
}

std::vector<UsageTotal> orderedTotals(const UsageMonthSummary& summary, UsageView view,
                                      UsageOrder order) {
  std::vector<UsageTotal> v = summary.totals(view);
  // In the operator view the numbers differ and decide, so "by name" means by operator number
  // there. Items and projects leave operatorNumber untouched, so their keys decide.
  auto byName = [](const UsageTotal& a, const UsageTotal& b) {
    if (a.operatorNumber != b.operatorNumber) return a.operatorNumber < b.operatorNumber;
    return a.key < b.key;
  };
  if (order == UsageOrder::byName) {
    std::sort(v.begin(), v.end(), byName);
  } else {
    std::sort(v.begin(), v.end(), [&](const UsageTotal& a, const UsageTotal& b) {
      // Equal times fall back to byName. runReport sorts again on each pass, and a fully settled
      // order keeps the bar on the same row from one drawing to the next.
      if (a.seconds != b.seconds) return a.seconds > b.seconds;
      return byName(a, b);
    });
  }
  return v;
}

std::string formatDuration(int64_t seconds) {
  // Hours are not limited to two digits: 3725 gives "1:02:05" and 360000 gives "100:00:00".
  if (seconds < 0) seconds = 0;
  return screen::formatted("%lld:%02d:%02d", static_cast<long long>(seconds / 3600),
                           static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
}

std::string monthTitle(UsageMonth month) {
  int m = std::clamp(month.month, 1, 12);
  return std::string(monthNames[m - 1]) + " " + std::to_string(month.year);
}

// The screens.

namespace {

constexpr int listTop = 5;        // first list row of the report
// The same row counts go to moveBar as its window, so drawing and scrolling must use these
// constants together. Row 21 below the report holds the totals.
constexpr int reportRows = 16;    // rows 5..20
constexpr int monthListTop = 6;   // first list row of the month panel
constexpr int monthRows = 14;     // rows 6..19

struct ViewInfo {
  UsageView view;
  const char* tab;       // on row 2
  int tabColumn;
  const char* heading;   // over the first column
  const char* counted;   // in the totals line, "%lld operators"
};

// The columns leave one blank between tabs: the first tab is 14 characters wide and covers columns
// 3..16, so the next starts at 18.
const ViewInfo views[] = {
    {UsageView::byOperator, " F1 Operators ", 3, "#   OPERATORS NAME", "operator"},
    {UsageView::byItem, " F2 Items ", 18, "ITEM DESCRIPTION", "item"},
    {UsageView::byProject, " F3 Projects ", 29, "PROJECT", "project"},
};

const ViewInfo& infoOf(UsageView v) {
  for (const ViewInfo& i : views)
    if (i.view == v) return i;
  return views[0];
}

UsageView nextView(UsageView v, int step) {
  // Adding 3 keeps the remainder from going negative: from 0 a step of -1 gives (0 - 1 + 3) % 3 =
  // 2. This relies on the views having the values 0, 1 and 2.
  int i = (static_cast<int>(v) + step + 3) % 3;
  return static_cast<UsageView>(i);
}

std::string fitted(std::string text, size_t width) {
  if (text.size() > width) text.resize(width);
  return text;
}

// "#####" in a field too narrow for the number, as a spreadsheet would.
std::string numberField(const std::string& text, size_t width) {
  if (text.size() <= width) return std::string(width - text.size(), ' ') + text;
  return std::string(width, '#');
}

std::string shareText(int64_t part, int64_t whole) {
  // A month whose runs all took zero seconds has no whole to divide by, so each of its shares is
  // shown as 0.0%.
  if (whole <= 0) return "0.0%";
  double share = 100.0 * static_cast<double>(part) / static_cast<double>(whole);
  return screen::formatted("%.1f%%", std::clamp(share, 0.0, 100.0));
}

// The 76 characters of a report row: name, runs, time, average, share.
std::string reportLine(const std::string& label, int64_t runs, int64_t seconds, int64_t whole) {
  // fitted cuts a long label and resize pads a short one, so the columns after it line up. The
  // widths are 40 + 6 + 11 + 9 + 6 and four blanks, 76 in all; the heading in drawReport follows
  // the same widths.
  std::string line = fitted(label, 40);
  line.resize(40, ' ');
  line += ' ';
  line += numberField(std::to_string(runs), 6);
  line += ' ';
  line += numberField(formatDuration(seconds), 11);
  line += ' ';
  // The average drops fractions of a second: 10 seconds over 3 runs show as 0:00:03. The test on
  // runs avoids a division by zero in the totals line of an empty month.
  line += numberField(formatDuration(runs > 0 ? seconds / runs : 0), 9);
  line += ' ';
  line += numberField(shareText(seconds, whole), 6);
  return line;
}

// Runs the two screens as nested loops: run() shows the months, and runReport takes over for one
// month until Esc brings the list back. The toolkit, its colours and the settings are held by
// reference, so they must outlive the Viewer.
class Viewer {
 public:
  Viewer(screen::Toolkit& t, const UsageViewerSettings& settings)
      : t_(t), c_(t.colours), settings_(settings) {}

  void run() {
    months_ = loadUsageMonths(t_.machine.dos, settings_);
    names_ = loadOperatorNames(t_.machine.dos, settings_);
    for (;;) {
      drawMonthScreen();
      KeyPress k = screen::readKey(t_);
      if (k.ch == platform::character::esc) return;
      if (k.ch == platform::character::enter) {
        // With no months the bar is still 0, and using it as an index would read past the end of
        // the empty vector.
        if (months_.empty()) {
          screen::beep(t_);
          continue;
        }
        // The report may hold a reference because months_ does not change after loading. monthBar_
        // is left alone, so Esc returns to the same month.
        runReport(months_[static_cast<size_t>(monthBar_)]);
        continue;
      }
      moveBar(k, static_cast<int>(months_.size()), monthRows, monthBar_, monthTop_);
    }
  }

 private:
  // Bar movement shared by both lists; the keypad digits act as their keys.
  static bool moveBar(KeyPress k, int count, int window, int& bar, int& top) {
    // An empty list has no valid bar position, and std::clamp below must not be called with an
    // upper bound of -1.
    if (count <= 0) return false;
    int old = bar;
    // A scan code counts only when the key has no character; otherwise just the digits below move
    // the bar.
    uint8_t s = k.ch == 0 ? k.scan : 0;
    switch (k.ch) {
      case '2': s = scan::down; break;
      case '8': s = scan::up; break;
      case '3': s = scan::pgDn; break;
      case '9': s = scan::pgUp; break;
      case '7': s = scan::home; break;
      case '1': s = scan::end; break;
      default: break;
    }
    switch (s) {
      case scan::down: bar += 1; break;
      case scan::up: bar -= 1; break;
      // A page is one row less than the window, so one row stays in view. With 16 rows and a long
      // list, the bar goes from 0 to 15 to 30, and the last step sets top to 15.
      case scan::pgDn: bar += window - 1; break;
      case scan::pgUp: bar -= window - 1; break;
      case scan::home: bar = 0; break;
      case scan::end: bar = count - 1; break;
      default: return false;
    }
    bar = std::clamp(bar, 0, count - 1);
    // The window follows the bar only when the bar leaves it. The final clamp keeps the window
    // filled at the end of the list and holds top at 0 when the list is shorter than the window.
    if (bar < top) top = bar;
    if (bar >= top + window) top = bar - window + 1;
    top = std::clamp(top, 0, std::max(0, count - window));
    return bar != old;
  }

  void drawScreenFrame(std::string_view title) {
    screen::clearScreen(t_, c_.screenBackground);
    screen::showCursor(t_, false);
    screen::drawFrame(t_, {1, 1, 24, 80}, c_.screenFrame.fg, c_.screenFrame.bg);
    // The title shares row 1 with the frame's upper edge, so it must be written after the frame.
    screen::writeCentred(t_, title, 1, c_.screenTitle);
  }

  void promptLine(std::string_view text) {
    screen::repeatCharAt(t_, ' ', 80, 25, 1, c_.plainText.fg, c_.screenBackground);
    screen::writeCentred(t_, text, 25, c_.messageBox);
  }

  void drawMonthScreen() {
    drawScreenFrame(" USAGE TRACKING ");
    screen::writeAt(t_, fitted("Usage files in " + settings_.path(""), 76), 2, 3, c_.plainText);
    screen::drawShadowPanel(t_, {4, 19, 20, 59}, c_.windowFrame.fg, c_.windowFrame.bg, c_.shadow.fg,
                            c_.shadow.bg);
    screen::writeCentred(t_, " MONTHS ", 4, c_.screenTitle);
    screen::writeAt(t_, " MONTH            RUNS           TIME  ", 5, 20, c_.columnHeading);
    int count = static_cast<int>(months_.size());
    if (count == 0) {
      screen::writeCentred(t_, "No usage recorded yet", 12, c_.windowFrame);
    }
    for (int row = 0; row < monthRows; ++row) {
      int i = monthTop_ + row;
      if (i >= count) break;
      const UsageMonthSummary& m = months_[static_cast<size_t>(i)];
      std::string line = " " + fitted(monthTitle(m.month), 15);
      line.resize(16, ' ');
      // Both branches produce 21 characters, so the row is 37 wide either way. Padding to 39 lets
      // the bar's colour fill the panel between its side lines, columns 20 to 58.
      if (m.readable) {
        line += numberField(std::to_string(m.runs), 6) + " " + numberField(formatDuration(m.seconds), 14);
      } else {
        line += "    (unreadable)     ";
      }
      line.resize(39, ' ');
      screen::ColourPair colour = i == monthBar_ ? c_.highlightBar : c_.listRow;
      screen::writeAt(t_, line, monthListTop + row, 20, colour);
    }
    screen::writeAt(t_, "Enter-Show Month   [Esc]-Done", 22, 3, c_.messageBox);
    promptLine("Use cursor keys to move bar over a month and press (Enter or [Esc])");
  }

  void runReport(const UsageMonthSummary& month) {
    UsageView view = UsageView::byOperator;
    UsageOrder order = UsageOrder::byTime;
    int bar = 0, top = 0;
    for (;;) {
      // The rows are built anew on each pass, so moveBar below always gets the count of the list
      // just drawn.
      std::vector<UsageTotal> rows = orderedTotals(month, view, order);
      drawReport(month, view, order, rows, bar, top);
      KeyPress k = screen::readKey(t_);
      UsageView before = view;
      if (k.ch == platform::character::esc) return;
      if (k.ch == 9) {
        view = nextView(view, 1);
      } else if (k.ch == 0 && k.scan == scan::tab) {
        view = nextView(view, -1);  // Shift+Tab
      } else if (k.ch == 0 && (k.scan == scan::f1 || k.scan == scan::f1 + 45)) {
        view = UsageView::byOperator;
      } else if (k.ch == 0 && (k.scan == scan::f2 || k.scan == scan::f2 + 45)) {
        view = UsageView::byItem;
      } else if (k.ch == 0 && (k.scan == scan::f3 || k.scan == scan::f3 + 45)) {
        view = UsageView::byProject;
      } else if (k.ch == 0 && k.scan == scan::right) {
        view = nextView(view, 1);
      } else if (k.ch == 0 && k.scan == scan::left) {
        view = nextView(view, -1);
      } else if (k.ch == 's' || k.ch == 'S') {
        // The bar is an index, not a chosen row; after a new sort the same index would point to a
        // different entry, so it goes back to the top.
        order = order == UsageOrder::byTime ? UsageOrder::byName : UsageOrder::byTime;
        bar = 0;
        top = 0;
      } else {
        moveBar(k, static_cast<int>(rows.size()), reportRows, bar, top);
      }
      // Only a real change of view resets the bar: F1 pressed in the operator view leaves it where
      // it was.
      if (view != before) {
        bar = 0;
        top = 0;
      }
    }
  }

  std::string labelOf(const UsageTotal& total, UsageView view) const {
    switch (view) {
      case UsageView::byOperator: {
        const std::string number =
            screen::formatted("%02d) ", std::clamp(total.operatorNumber, 0, 99));
        std::string name;
        // A usage record can carry operator numbers up to 99, but there are only 64 names. Number
        // 70, for example, is shown as "70) " without a name.
        if (total.operatorNumber >= 0 && total.operatorNumber < 64) {
          name = names_[static_cast<size_t>(total.operatorNumber)];
        }
        return number + name;
      }
      case UsageView::byItem:
        return total.key.empty() ? "(no description)" : total.key;
      case UsageView::byProject:
        return total.key.empty() ? "(no project)" : total.key;
    }
    return total.key;
  }

  void drawReport(const UsageMonthSummary& month, UsageView view, UsageOrder order,
                  const std::vector<UsageTotal>& rows, int bar, int top) {
    std::string title = " USAGE: " + monthTitle(month.month) + " ";
    for (char& ch : title) ch = platform::dostext::asciiUpper(ch);
    drawScreenFrame(title);

    for (const ViewInfo& v : views) {
      screen::ColourPair colour = v.view == view ? c_.highlightBar : c_.plainText;
      screen::writeAt(t_, v.tab, 2, v.tabColumn, colour);
    }
    screen::writeAt(t_, order == UsageOrder::byTime ? "Sorted by time" : "Sorted by name", 2,
                    65, c_.plainText);

    std::string info = "File " + month.fileName;
    if (!month.readable) info += "   cannot be read";
    // The "32 MB" in this text repeats usageFileLimit, so the two must be changed together.
    if (month.truncated) info += "   only its first 32 MB read";
    if (month.skippedLines > 0) {
      info += "   " + std::to_string(month.skippedLines) + " damaged lines passed over";
    }
    screen::writeAt(t_, fitted(info, 76), 3, 3, c_.plainText);

    screen::repeatCharAt(t_, ' ', 77, 4, 3, c_.columnHeading.fg, c_.columnHeading.bg);
    std::string heading = infoOf(view).heading;
    // After the 40 label characters, each heading word ends where its number column in reportLine
    // ends.
    heading.resize(40, ' ');
    heading += "   RUNS        TIME   AVERAGE  SHARE";
    screen::writeAt(t_, heading, 4, 3, c_.columnHeading);

    int count = static_cast<int>(rows.size());
    if (count == 0) {
      screen::writeCentred(t_, "No usage recorded in this month", 12, c_.plainText);
    }
    for (int row = 0; row < reportRows; ++row) {
      int i = top + row;
      if (i >= count) break;
      const UsageTotal& total = rows[static_cast<size_t>(i)];
      screen::ColourPair colour = i == bar ? c_.highlightBar : c_.listRow;
      // The row is first cleared over 77 columns in the list colour; the text then covers 76 of
      // them, so the bar stops one column earlier.
      screen::repeatCharAt(t_, ' ', 77, listTop + row, 3, c_.listRow.fg, c_.listRow.bg);
      screen::writeAt(t_, reportLine(labelOf(total, view), total.runs, total.seconds, month.seconds),
                      listTop + row, 3, colour);
    }

    const ViewInfo& info2 = infoOf(view);
    std::string counted = "TOTAL: " + std::to_string(count) + " " + info2.counted + (count == 1 ? "" : "s");
    // The month is measured against itself, so its share is 100.0%, or 0.0% when no time was
    // recorded.
    screen::writeAt(t_, reportLine(counted, month.runs, month.seconds, month.seconds), 21, 3,
                    c_.plainText);

    screen::writeAt(t_, "F1-Operators  F2-Items  F3-Projects  Tab-Next View  S-Sort  [Esc]-Months",
                    22, 3, c_.messageBox);
    promptLine("Use cursor keys to move bar; PgUp/PgDn a page, Home/End first/last");
  }

  screen::Toolkit& t_;
  const screen::ColourScheme& c_;
  const UsageViewerSettings& settings_;
  std::vector<UsageMonthSummary> months_;
  std::array<std::string, 64> names_{};
  // monthBar_ is an index into months_ and monthTop_ the first month shown; moveBar keeps the bar
  // within the visible rows.
  int monthBar_ = 0, monthTop_ = 0;
};

}  // namespace

int runUsageViewer(screen::Toolkit& t, const UsageViewerSettings& settings) {
  // The colours must be set before run() draws anything; the Viewer sees them through its
  // reference to t.colours.
  t.colours = screen::shellColours(settings.colourDisplay);
  Viewer viewer(t, settings);
  viewer.run();
  screen::clearScreen(t, 0);
  screen::placeCursor(t, 1, 1, true);
  return 0;
}

}  // namespace shell
