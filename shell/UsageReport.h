#pragma once
// The texts of USAGE.EXE's tables and charts, row by row, as the screen shows
// them and the printer prints them: pure, from totals to code page 437 text.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/UsageMonths.h"

namespace shell {

// "h:mm:ss" with as many hour digits as needed, e.g. "0:30:00", "1234:05:09".
std::string formatDuration(int64_t seconds);
// A time right-aligned in a field of `width` characters: "h:mm:ss" while it
// fits, else whole hours ("27777777h"), else the most hours the field can
// say (">9999999h"), so that a long time never pushes a column out of line.
std::string durationField(int64_t seconds, size_t width);
// A count right-aligned in `width` characters, ">99999" when it does not fit.
std::string countField(int64_t count, size_t width);
// "59.9%": part of whole in percent, one decimal; "0.0%" of nothing.
std::string shareText(int64_t part, int64_t whole);
// The share in tenths of a percent, as shareText rounds it.
int64_t shareTenths(int64_t part, int64_t whole);
// "March 1989".
std::string monthTitle(UsageMonth month);
// "Operators", "Items", "Projects".
std::string_view viewName(UsageView view);
// A row's name as shown: "03) CAROL" (number and shown name), an item's
// description or "(no description)", a project or "(no project)".
std::string usageLabel(const UsageTotal& total, UsageView view,
                       const std::array<std::string, 64>& names);

// A report row is 76 characters: screen columns 3 to 78.
inline constexpr size_t usageRowWidth = 76;

// The table of a view: name (40), runs, time, average, share.
std::string tableHeading(UsageView view);
std::string tableRow(std::string_view label, int64_t runs, int64_t seconds, int64_t whole);
// "TOTAL: 3 operators" with the summary's runs and time.
std::string tableTotalRow(const UsageSummary& summary, UsageView view);

// The month list: 39 characters a row, month, runs and time.
inline constexpr size_t monthListWidth = 39;
std::string monthListHeading();
std::string monthListRow(const UsageMonthSummary& month);

// A chart row: the name, a bar of full and half blocks (the longest bar is the
// largest total), and figures beside it.
struct ChartLayout {
  size_t labelWidth;  // the name, from the row's start
  size_t barColumn;   // where the bar starts in the row
  size_t barWidth;    // in cells
};
// A view's chart: name (22), bar (34), time, share.
inline constexpr ChartLayout viewChartLayout{22, 23, 34};
// The months' chart: month (14), bar (40), time, runs.
inline constexpr ChartLayout monthChartLayout{14, 15, 40};

// The bar of `value` when `largest` fills `width` cells, in half cells: the
// largest value gets all of them, any time above nothing at least one half.
int barHalves(int64_t value, int64_t largest, size_t width);
// The code page 437 cells of a bar: full blocks, a left half block for an odd
// half, blanks to the width.
std::string barCells(int halves, size_t width);
inline constexpr uint8_t fullBlock = 219, leftHalfBlock = 221, lightShade = 176;

std::string viewChartHeading(UsageView view);
std::string viewChartRow(std::string_view label, int64_t seconds, int64_t largest, int64_t whole);
// "TOTAL: 3 operators" with the time and share under the chart's figures.
std::string viewChartTotalRow(const UsageSummary& summary, UsageView view);
std::string monthChartHeading();
std::string monthChartRow(UsageMonth month, int64_t runs, int64_t seconds, int64_t largest);
// "TOTAL" with the time and runs of the twelve months under the chart's figures.
std::string monthChartTotalRow(const std::vector<UsageMonthSummary>& twelve);
// The figures after a chart row's bar, as the row text holds them.
std::string_view chartFigures(std::string_view row, const ChartLayout& layout);

// What P prints: lines of heading (repeated at the top of every page) and
// lines of body, both code page 437 text.
struct UsagePrintout {
  std::vector<std::string> heading;
  std::vector<std::string> body;
};
// The whole table or chart of a month's view (every row, not one screenful).
UsagePrintout viewPrintout(std::string_view directory, const UsageMonthSummary& month, UsageView view,
                           UsageOrder order, bool chart, const std::array<std::string, 64>& names);
// The month list, or the chart of the twelve months (oldest first).
UsagePrintout monthsPrintout(std::string_view directory, const std::vector<UsageMonthSummary>& months);
UsagePrintout twelveMonthsPrintout(std::string_view directory,
                                   const std::vector<UsageMonthSummary>& twelve);
// The print job's text before text-mode translation: pages of the printed
// page's length, each the heading, then body lines, then the page's footer
// and a form feed.
std::string printedUsageReport(const UsagePrintout& printout);

}  // namespace shell
