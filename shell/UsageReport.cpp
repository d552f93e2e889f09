/*
 * Turns usage totals into fixed-width rows of text, and those rows into printouts and a paged
 * print job. The field functions keep times and counts within their columns, the row functions
 * join the fields to line up under the headings, and the printout functions collect heading and
 * body lines for printedUsageReport to split into pages. No state is kept between calls. The
 * viewer draws its screens with the same row functions, so a change of a column width shows on
 * screen and paper alike.
 */
#include "shell/UsageReport.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "screen/PrintedPage.h"
#include "screen/TextHelpers.h"

namespace shell {

namespace {

const char* const monthNames[12] = {"January", "February", "March",     "April",
                                    "May",     "June",     "July",      "August",
                                    "September", "October", "November", "December"};

// Cuts as well as pads, so the next column starts at the same place whatever the length of the
// name. Width is counted in bytes, which are characters in code page 437.
std::string fitted(std::string_view text, size_t width) {
  std::string s(text.substr(0, std::min(text.size(), width)));
  s.resize(width, ' ');
  return s;
}

// A text that is already too wide comes back whole, so callers must shorten it first, as
// durationField and countField do.
std::string rightAligned(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

const char* countedWord(UsageView view) {
  switch (view) {
    case UsageView::byItem: return "item";
    case UsageView::byProject: return "project";
    case UsageView::byOperator: break;
  }
  return "operator";
}

const char* tableNameHeading(UsageView view) {
  switch (view) {
    case UsageView::byItem: return "ITEM DESCRIPTION";
    case UsageView::byProject: return "PROJECT";
    case UsageView::byOperator: break;
  }
  return "#   OPERATORS NAME";
}

const char* chartNameHeading(UsageView view) {
  switch (view) {
    case UsageView::byItem: return "ITEM";
    case UsageView::byProject: return "PROJECT";
    case UsageView::byOperator: break;
  }
  return "OPERATOR";
}

std::string_view orderName(UsageOrder order) {
  return order == UsageOrder::byTime ? "Sorted by time" : "Sorted by name";
}

std::string countedText(const UsageSummary& summary, UsageView view) {
  const size_t count = summary.totals(view).size();
  // Counts the rows of the view, not the runs: one row gives "TOTAL: 1 item", none gives "TOTAL: 0
  // items".
  return "TOTAL: " + std::to_string(count) + " " + countedWord(view) + (count == 1 ? "" : "s");
}

void addSaturating(int64_t& sum, int64_t value) {
  // The months' sums may already stand at the limit, so adding them up needs the test before the
  // addition. The value must not be negative.
  sum = sum > INT64_MAX - value ? INT64_MAX : sum + value;
}

std::string titleLine(std::string_view directory) {
  return "USAGE TRACKING   " + std::string(directory);
}

}  // namespace

std::string formatDuration(int64_t seconds) {
  // Remainders of a negative number are negative and would put minus signs into the minutes and
  // seconds. As an example of the split, 3725 seconds give 1 hour, 62 % 60 = 2 minutes and 5
  // seconds: "1:02:05".
  if (seconds < 0) seconds = 0;
  return screen::formatted("%lld:%02d:%02d", static_cast<long long>(seconds / 3600),
                           static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
}

std::string durationField(int64_t seconds, size_t width) {
  if (seconds < 0) seconds = 0;
  std::string text = formatDuration(seconds);
  // In a field of 9, 3600000 seconds would be "1000:00:00", ten characters, and so become "1000h".
  // Only when the hours do not fit either does the next line put the ">" form, which fills the
  // width exactly.
  if (text.size() > width) text = std::to_string(seconds / 3600) + "h";
  if (text.size() > width) text = width >= 3 ? ">" + std::string(width - 2, '9') + "h" : std::string(width, '>');
  return rightAligned(text, width);
}

std::string countField(int64_t count, size_t width) {
  std::string text = std::to_string(std::max<int64_t>(count, 0));
  // In a field of 6, 999999 still fits and 1000000 becomes ">99999". A field of one character has
  // room for the sign alone.
  if (text.size() > width) text = width >= 2 ? ">" + std::string(width - 1, '9') : std::string(width, '>');
  return rightAligned(text, width);
}

int64_t shareTenths(int64_t part, int64_t whole) {
  if (whole <= 0 || part <= 0) return 0;
  // Worked out in floating point because 1000 * part would overflow an int64_t for large sums.
  // Each share is rounded by itself, so a column need not add up to 100%: three equal parts give
  // 333 tenths each, 99.9% together. The clamp holds a part larger than the whole at 1000.
  const double share = 1000.0 * static_cast<double>(part) / static_cast<double>(whole);
  return static_cast<int64_t>(std::clamp(std::round(share), 0.0, 1000.0));
}

std::string shareText(int64_t part, int64_t whole) {
  // Rounding is done once, in tenths, so the digit after the point is always 0 to 9 and a carry
  // has already reached the whole percent.
  const int64_t tenths = shareTenths(part, whole);
  return screen::formatted("%lld.%lld%%", static_cast<long long>(tenths / 10),
                           static_cast<long long>(tenths % 10));
}

std::string monthTitle(UsageMonth month) {
  // Held to 1 to 12 so that the index stays inside the table of names.
  int m = std::clamp(month.month, 1, 12);
  return std::string(monthNames[m - 1]) + " " + std::to_string(month.year);
}

std::string_view viewName(UsageView view) {
  switch (view) {
    case UsageView::byItem: return "Items";
    case UsageView::byProject: return "Projects";
    case UsageView::byOperator: break;
  }
  return "Operators";
}

std::string usageLabel(const UsageTotal& total, UsageView view,
                       const std::array<std::string, 64>& names) {
  switch (view) {
    case UsageView::byOperator: {
      // The clamp keeps the number at two digits, so that names line up. The name is looked up
      // with the unclamped number, and only when that is within the table.
      std::string label = screen::formatted("%02d) ", std::clamp(total.operatorNumber, 0, 99));
      if (total.operatorNumber >= 0 && total.operatorNumber < usageOperators)
        label += names[static_cast<size_t>(total.operatorNumber)];
      return label;
    }
    case UsageView::byItem: return total.key.empty() ? "(no description)" : total.key;
    case UsageView::byProject: return total.key.empty() ? "(no project)" : total.key;
  }
  return total.key;
}

std::string tableHeading(UsageView view) {
  // The heading's text matches the fields of tableRow, each with a blank before it: 40 + 7 + 12 +
  // 10 + 7 = 76 characters. A width changed in one must be changed in the other.
  return fitted(tableNameHeading(view), 40) + "   RUNS        TIME   AVERAGE  SHARE";
}

std::string tableRow(std::string_view label, int64_t runs, int64_t seconds, int64_t whole) {
  std::string line = fitted(label, 40);
  line += ' ';
  line += countField(runs, 6);
  line += ' ';
  line += durationField(seconds, 11);
  line += ' ';
  // The average drops the fraction: 100 seconds in 3 runs show as 0:00:33. Without runs it is
  // zero, which also avoids a division by zero.
  line += durationField(runs > 0 ? seconds / runs : 0, 9);
  line += ' ';
  line += rightAligned(shareText(seconds, whole), 6);
  return line;
}

std::string tableTotalRow(const UsageSummary& summary, UsageView view) {
  // The summary's time is both part and whole, so the share reads 100.0%, or 0.0% when no time was
  // recorded.
  return tableRow(countedText(summary, view), summary.runs, summary.seconds, summary.seconds);
}

std::string monthListHeading() { return " MONTH            RUNS           TIME  "; }

std::string monthListRow(const UsageMonthSummary& m) {
  std::string line = " " + fitted(monthTitle(m.month), 15);
  // An unreadable month has 16 characters of text where runs and time take 21; the resize below
  // brings both kinds of row to the same width, so the highlight bar is equally long on each.
  if (m.readable)
    line += countField(m.runs, 6) + " " + durationField(m.seconds, 14);
  else
    line += "    (unreadable)";
  line.resize(monthListWidth, ' ');
  return line;
}

int barHalves(int64_t value, int64_t largest, size_t width) {
  if (value <= 0 || largest <= 0) return 0;
  const double halves = 2.0 * static_cast<double>(width) * static_cast<double>(value) /
                        static_cast<double>(largest);
  // A width of 34 cells has 68 halves, so a quarter of the largest value gets 17. A value of 1
  // against 1000000 would round to 0, and the lower bound lifts it to one half.
  return static_cast<int>(std::clamp(std::round(halves), 1.0, 2.0 * static_cast<double>(width)));
}

std::string barCells(int halves, size_t width) {
  // A negative count would turn into a huge string length, and one above 2 * width would run over
  // the bar. An odd count after the clamp is below 2 * width, so the half block still has a cell:
  // 17 halves in 34 cells are 8 full blocks, one half and 25 blanks.
  halves = std::clamp(halves, 0, static_cast<int>(2 * width));
  std::string cells(static_cast<size_t>(halves / 2), static_cast<char>(fullBlock));
  if (halves % 2) cells += static_cast<char>(leftHalfBlock);
  cells.resize(width, ' ');
  return cells;
}

std::string viewChartHeading(UsageView view) {
  std::string line = fitted(chartNameHeading(view), viewChartLayout.barColumn);
  line += fitted("TIME, THE LONGEST BAR FULL", viewChartLayout.barWidth);
  line += "        TIME  SHARE";
  return line;
}

std::string viewChartRow(std::string_view label, int64_t seconds, int64_t largest, int64_t whole) {
  const ChartLayout& l = viewChartLayout;
  std::string line = fitted(label, l.labelWidth);
  // The bar starts one column after the label's 22, so a name that was cut still has a blank
  // before its bar.
  line.resize(l.barColumn, ' ');
  line += barCells(barHalves(seconds, largest, l.barWidth), l.barWidth);
  line += ' ';
  line += durationField(seconds, 11);
  line += ' ';
  line += rightAligned(shareText(seconds, whole), 6);
  return line;
}

std::string viewChartTotalRow(const UsageSummary& summary, UsageView view) {
  const ChartLayout& l = viewChartLayout;
  // The text takes the room of name and bar together, 23 + 34 = 57 columns, so the figures stand
  // under those of the rows.
  return fitted(countedText(summary, view), l.barColumn + l.barWidth) + " " +
         durationField(summary.seconds, 11) + " " +
         rightAligned(shareText(summary.seconds, summary.seconds), 6);
}

std::string monthChartHeading() {
  std::string line = fitted("MONTH", monthChartLayout.barColumn);
  line += fitted("TIME PER MONTH, THE LONGEST BAR FULL", monthChartLayout.barWidth);
  line += "        TIME     RUNS";
  return line;
}

std::string monthChartRow(UsageMonth month, int64_t runs, int64_t seconds, int64_t largest) {
  const ChartLayout& l = monthChartLayout;
  std::string line = fitted(monthTitle(month), l.labelWidth);
  line.resize(l.barColumn, ' ');
  line += barCells(barHalves(seconds, largest, l.barWidth), l.barWidth);
  line += ' ';
  line += durationField(seconds, 11);
  line += ' ';
  line += countField(runs, 8);
  return line;
}

std::string monthChartTotalRow(const std::vector<UsageMonthSummary>& twelve) {
  const ChartLayout& l = monthChartLayout;
  int64_t runs = 0, seconds = 0;
  for (const UsageMonthSummary& m : twelve) {
    addSaturating(runs, m.runs);
    addSaturating(seconds, m.seconds);
  }
  return fitted("TOTAL", l.barColumn + l.barWidth) + " " + durationField(seconds, 11) + " " +
         countField(runs, 8);
}

std::string_view chartFigures(std::string_view row, const ChartLayout& layout) {
  // A row shorter than the layout gives an empty view, where substr would otherwise throw. The
  // result points into the row and is valid only as long as the row's text.
  const size_t from = std::min(row.size(), layout.barColumn + layout.barWidth);
  return row.substr(from);
}

UsagePrintout viewPrintout(std::string_view directory, const UsageMonthSummary& month, UsageView view,
                           UsageOrder order, bool chart, const std::array<std::string, 64>& names) {
  UsagePrintout p;
  p.heading.push_back(titleLine(directory) + "   " + month.fileName);
  p.heading.push_back(monthTitle(month.month) + "   " + std::string(viewName(view)) + "   " +
                      std::string(orderName(order)) + (chart ? "   Chart" : ""));
  p.heading.emplace_back();
  p.heading.push_back(chart ? viewChartHeading(view) : tableHeading(view));
  const std::vector<UsageTotal> rows = orderedTotals(month, view, order, names);
  // The bars are scaled to the largest row of the view, while the shares are taken of the month's
  // whole time.
  int64_t largest = 0;
  for (const UsageTotal& t : rows) largest = std::max(largest, t.seconds);
  for (const UsageTotal& t : rows) {
    const std::string label = usageLabel(t, view, names);
    p.body.push_back(chart ? viewChartRow(label, t.seconds, largest, month.seconds)
                           : tableRow(label, t.runs, t.seconds, month.seconds));
  }
  if (rows.empty()) p.body.emplace_back("No usage recorded in this month");
  p.body.emplace_back();
  p.body.push_back(chart ? viewChartTotalRow(month, view) : tableTotalRow(month, view));
  if (month.skippedLines > 0)
    p.body.push_back(std::to_string(month.skippedLines) + " damaged lines passed over");
  if (!month.readable) p.body.emplace_back("The file cannot be read whole: the sums hold what was read");
  return p;
}

UsagePrintout monthsPrintout(std::string_view directory, const std::vector<UsageMonthSummary>& months) {
  UsagePrintout p;
  p.heading.push_back(titleLine(directory));
  p.heading.emplace_back("Months, newest first");
  p.heading.emplace_back();
  p.heading.push_back(monthListHeading());
  int64_t runs = 0, seconds = 0;
  for (const UsageMonthSummary& m : months) {
    p.body.push_back(monthListRow(m));
    addSaturating(runs, m.runs);
    addSaturating(seconds, m.seconds);
  }
  if (months.empty()) p.body.emplace_back("No usage recorded yet");
  p.body.emplace_back();
  // The same field widths as in monthListRow, so that the sums stand under their columns.
  p.body.push_back(" " + fitted("TOTAL", 15) + countField(runs, 6) + " " + durationField(seconds, 14));
  return p;
}

UsagePrintout twelveMonthsPrintout(std::string_view directory,
                                   const std::vector<UsageMonthSummary>& twelve) {
  UsagePrintout p;
  p.heading.push_back(titleLine(directory));
  // An empty list has no last month to name, and back() on it would be undefined.
  p.heading.push_back(twelve.empty() ? std::string("Time per month")
                                     : "Time per month, the twelve months to " +
                                           monthTitle(twelve.back().month));
  p.heading.emplace_back();
  p.heading.push_back(monthChartHeading());
  int64_t largest = 0;
  for (const UsageMonthSummary& m : twelve) largest = std::max(largest, m.seconds);
  for (const UsageMonthSummary& m : twelve)
    p.body.push_back(monthChartRow(m.month, m.runs, m.seconds, largest));
  p.body.emplace_back();
  p.body.push_back(monthChartTotalRow(twelve));
  return p;
}

std::string printedUsageReport(const UsagePrintout& printout) {
  std::string job;
  const int headingLines = static_cast<int>(printout.heading.size());
  // At least one body line goes on each page; with a heading as long as the page, the loop below
  // would otherwise never move on.
  const int perPage = std::max(1, screen::printedPageLines - headingLines);
  const size_t count = printout.body.size();
  int page = 0;
  size_t next = 0;
  // The body is tested after the page, so an empty one still prints a page with heading and
  // footer.
  do {
    ++page;
    for (const std::string& line : printout.heading) job += line + "\n";
    // Counts the lines really put on the page, heading included, because the last page may be
    // short and pageEnd is told how far down the page the text has come.
    int onPage = headingLines;
    for (int i = 0; i < perPage && next < count; ++i, ++next, ++onPage) job += printout.body[next] + "\n";
    job += screen::pageEnd(onPage, page);
    job += screen::formFeed;
  } while (next < count);
  return job;
}

}  // namespace shell
