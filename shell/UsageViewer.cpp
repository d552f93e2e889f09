/*
 * Works out the directory and colours of the usage viewer and runs its keyboard screens.
 * runUsageViewer sets the colours and starts Viewer::run, which loads the months and operator
 * names once and then loops: draw the whole screen, wait for a key, change the state. That loop
 * serves the month list and the twelve-month chart; runReport, entered from the list, does the
 * same for one month's table and chart until Esc leaves it. Printing builds its text from the same
 * state as the screen. Usage written after the load does not appear until the viewer is run again.
 */
#include "shell/UsageViewer.h"

#include <algorithm>
#include <optional>

#include "platform/DosText.h"
#include "platform/KeyPress.h"
#include "platform/TextFile.h"
#include "screen/Colours.h"
#include "screen/Draw.h"
#include "screen/Keyboard.h"
#include "screen/Prompt.h"
#include "shell/UsageReport.h"

namespace shell {

namespace {

using platform::KeyPress;
namespace scan = platform::scan;

// Only a single letter counts as a flag, so a path such as "N:\" is still taken as a path.
bool isColourFlag(std::string_view a) {
  return a.size() == 1 && (a[0] == 'Y' || a[0] == 'y' || a[0] == 'N' || a[0] == 'n');
}

// Looks at the drive letter and colon only; "C:MENU" passes too, and usageViewerSettings checks
// for a backslash after making the path full.
bool looksLikeDosPath(std::string_view p) {
  return p.size() >= 2 && p[1] == ':' &&
         ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
}

}  // namespace

// Plain joining, which relies on the directory having a backslash at both ends, as
// usageViewerSettings leaves it: C, "\MENU\" and "MENU.DAT" give "C:\MENU\MENU.DAT".
std::string UsageViewerSettings::path(std::string_view fileName) const {
  std::string p;
  p += drive;
  p += ':';
  p += directory;
  p += fileName;
  return p;
}

UsageViewerSettings usageViewerSettings(platform::Dos& dos, std::string_view programName,
                                        const std::vector<std::string>& arguments,
                                        int videoMode) {
  UsageViewerSettings s;
  // Modes 0 and 2 are the text modes without colour and 7 is the monochrome one; other modes start
  // as colour. A Y or N argument below overrides this, and of several the last one counts.
  s.colourDisplay = videoMode != 7 && videoMode != 2 && videoMode != 0;
  // A host path (a parent that turned the argument into one, or argv[0] of
  // a start from a Linux shell) stands for the DOS path of its file.
  auto asDosPath = [&](std::string_view p) -> std::optional<std::string> {
    if (p.empty()) return std::nullopt;
    // A name without a slash is passed on unchanged, to be completed by fullDosPath below.
    if (looksLikeDosPath(p) || p.find('/') == std::string_view::npos) return std::string(p);
    return dos.dosPathOfHost(p);
  };
  std::optional<std::string> ownPath;
  bool pathGiven = false;
  for (const std::string& a : arguments) {
    if (isColourFlag(a)) {
      s.colourDisplay = platform::dostext::asciiUpper(a[0]) == 'Y';
    } else if (!pathGiven && !a.empty()) {
      // Only the first argument that is neither a flag nor empty is the path. It is marked as
      // given even when no DOS path comes of it, and then the current directory is used rather
      // than the program's own.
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
    // The path names a file, so what follows the last backslash is dropped. In "C:\MENU\USAGE.EXE"
    // that backslash is at 7, and 6 characters from position 2 are "\MENU\"; in "C:\USAGE.EXE" it
    // is at 2, which leaves "\".
    size_t slash = full.rfind('\\');
    if (looksLikeDosPath(full) && slash != std::string::npos && slash >= 2) {
      s.drive = platform::dostext::asciiUpper(full[0]);
      s.directory = full.substr(2, slash - 1);
      return s;
    }
  }
  // No usable path: the current drive and directory.
  s.drive = dos.currentDrive();
  s.directory = dos.currentDirectory(s.drive);
  // Backslashes are put at both ends, so "MENU" becomes "\MENU\". The end comes first: it gives an
  // empty directory its one character, without which front() on the next line would be undefined.
  if (s.directory.empty() || s.directory.back() != '\\') s.directory += '\\';
  if (s.directory.front() != '\\') s.directory.insert(s.directory.begin(), '\\');
  return s;
}

// The screens.

namespace {

constexpr int listTop = 5;        // first list row of the report and the charts
// Sixteen rows end just above row 21, where the total row stands, with the key line on 22. More
// rows would write over both.
constexpr int reportRows = 16;    // rows 5..20
constexpr int monthListTop = 6;   // first list row of the month panel
// The panel's frame is on rows 4 and 20 and the heading on 5, which leaves these fourteen rows.
constexpr int monthRows = 14;     // rows 6..19
constexpr int keyLineRow = 22;

constexpr std::string_view notReadyText = "Printer not ready...Press R to retry, any other key to cancel";
constexpr std::string_view notPrintedText = "The printer did not take the report...Press Enter";

// The keys of each screen on its key line (row 22), and what they do on its help line (row 25).
struct ScreenKeys {
  const char* keyLine;
  const char* helpLine;
};
constexpr ScreenKeys monthListKeys{"Enter-Show Month   G-Chart   P-Print   [Esc]-Done",
                                   "Enter shows the month, G charts the last 12 months, P prints this list"};
constexpr ScreenKeys monthChartKeys{"G-Month List   P-Print   [Esc]-Month List",
                                    "The last 12 months: G or Esc goes back to the list, P prints this chart"};
constexpr ScreenKeys tableKeys{"F1 F2 F3 Tab-View   S-Sort   G-Chart   P-Print   [Esc]-Months",
                               "Cursor keys move the bar; G shows the chart, P prints this table"};
constexpr ScreenKeys viewChartKeys{"F1 F2 F3 Tab-View   S-Sort   G-Table   P-Print   [Esc]-Table",
                                   "Cursor keys scroll; G or Esc goes back to the table, P prints this chart"};

// The charts' own colours, each with its monochrome value: the bar in full
// and half blocks, the rest of its track in a light shade.
struct ChartColours {
  screen::ColourPair bar, track;
};
constexpr ChartColours chartColours{{14, 1}, {3, 1}};
constexpr ChartColours chartMonochrome{{15, 0}, {7, 0}};

struct ViewInfo {
  UsageView view;
  const char* tab;       // on row 2
  int tabColumn;
};

// Each tab starts one blank after the one before: " F1 Operators " is 14 characters, columns 3 to
// 16, so the next begins at 18. A longer text needs the later columns moved.
const ViewInfo views[] = {
    {UsageView::byOperator, " F1 Operators ", 3},
    {UsageView::byItem, " F2 Items ", 18},
    {UsageView::byProject, " F3 Projects ", 29},
};

UsageView nextView(UsageView v, int step) {
  // The 3 added keeps the left side of % from being negative: one step back from the first view is
  // (0 - 1 + 3) % 3 = 2, the last. This relies on the enumeration having exactly three values, in
  // the order of the tabs.
  int i = (static_cast<int>(v) + step + 3) % 3;
  return static_cast<UsageView>(i);
}

// Only cuts and does not pad, unlike the function of the same name in UsageReport.cpp.
std::string fitted(std::string text, size_t width) {
  if (text.size() > width) text.resize(width);
  return text;
}

bool isKey(KeyPress k, char letter) {
  // The letter must be given as a capital, since the small one is worked out from it. Keys without
  // a character have 0 here and match no letter.
  return k.ch == static_cast<uint8_t>(letter) ||
         k.ch == static_cast<uint8_t>(letter - 'A' + 'a');
}

// The view keys of a month's table and chart; true when `k` was one.
bool changeView(KeyPress k, UsageView& view) {
  // Tab arrives as a character, the other view keys as a scan code with character 0. Any other
  // character is refused before scan codes are looked at, so a typed letter cannot be taken for a
  // function key.
  if (k.ch == platform::character::tab) {
    view = nextView(view, 1);
  } else if (k.ch != 0) {
    return false;
  } else if (k.scan == scan::tab) {
    view = nextView(view, -1);  // Shift+Tab
  } else if (k.scan == scan::f1 || k.scan == scan::f1 + 45) {
    view = UsageView::byOperator;
  } else if (k.scan == scan::f2 || k.scan == scan::f2 + 45) {
    view = UsageView::byItem;
  } else if (k.scan == scan::f3 || k.scan == scan::f3 + 45) {
    view = UsageView::byProject;
  } else if (k.scan == scan::right) {
    view = nextView(view, 1);
  } else if (k.scan == scan::left) {
    view = nextView(view, -1);
  } else {
    return false;
  }
  return true;
}

// Holds what outlasts a single screen: the loaded months, the operator names and the place in the
// month list. The place is kept while a month is open, so Esc from its report comes back to the
// same line. The toolkit and its colours are held by reference and must outlive the object.
class Viewer {
 public:
  Viewer(screen::Toolkit& t, const UsageViewerSettings& settings)
      : t_(t),
        c_(t.colours),
        chart_(settings.colourDisplay ? chartColours : chartMonochrome),
        folder_(settings.folder()) {}

  void run() {
    // Both loads come before the first drawing, and months_ is not changed afterwards, so the
    // reference handed to runReport stays valid while the report is open.
    months_ = loadUsageMonths(t_.machine.dos, folder_);
    names_ = loadOperatorNames(t_.machine.dos, folder_);
    bool chart = false;
    for (;;) {
      if (chart)
        drawMonthsChart();
      else
        drawMonthScreen();
      KeyPress k = screen::readKey(t_);
      if (k.ch == platform::character::esc) {
        // Esc closes the chart first; only from the list does it end the viewer.
        if (!chart) return;
        chart = false;
      } else if (isKey(k, 'G')) {
        if (months_.empty()) {
          screen::beep(t_);
        } else {
          chart = !chart;
        }
      } else if (isKey(k, 'P')) {
        // G and P are tested before the chart's own branch, because they work on both screens.
        print(chart ? twelveMonthsPrintout(folder_, lastTwelve()) : monthsPrintout(folder_, months_));
      } else if (chart) {
        // Other keys do nothing on the chart; passed on, they would move the bar of the list that
        // is out of sight.
        continue;
      } else if (k.ch == platform::character::enter) {
        if (months_.empty()) {
          screen::beep(t_);
          continue;
        }
        // The index is valid here: the list is not empty, and moveBar keeps the bar within it.
        runReport(months_[static_cast<size_t>(monthBar_)]);
      } else {
        moveBar(k, static_cast<int>(months_.size()), monthRows, monthBar_, monthTop_);
      }
    }
  }

 private:
  // Bar movement shared by both lists; the keypad digits act as their keys.
  static bool moveBar(KeyPress k, int count, int window, int& bar, int& top) {
    // An empty list has no row for the bar, and the clamp to count - 1 would get an upper bound
    // below its lower one, which is undefined.
    if (count <= 0) return false;
    int old = bar;
    // Cursor keys come with character 0 and are told by their scan code. For a key with a
    // character the scan code is ignored, and only the digits below are given one.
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
      // A page is one row less than the window, so a row stays in sight. With 16 rows of 40, the
      // bar goes from 0 to 15 with the top still at 0, then to 30 with the top at 15: the last row
      // of one page is the first of the next.
      case scan::pgDn: bar += window - 1; break;
      case scan::pgUp: bar -= window - 1; break;
      case scan::home: bar = 0; break;
      case scan::end: bar = count - 1; break;
      default: return false;
    }
    // The bar is brought into the list before the window follows it, and the window moves only as
    // far as needed: with 16 rows and the top at 0, bar 16 makes the top 1. The last clamp stops a
    // long list from scrolling past its end and keeps a short one at 0.
    bar = std::clamp(bar, 0, count - 1);
    if (bar < top) top = bar;
    if (bar >= top + window) top = bar - window + 1;
    top = std::clamp(top, 0, std::max(0, count - window));
    return bar != old;
  }

  std::vector<UsageMonthSummary> lastTwelve() const {
    // The twelve months end with the newest one on file, not with today's date; the list has the
    // newest first. For an empty list a default month stands in, though run does not open the
    // chart then.
    return twelveMonthsTo(months_, months_.empty() ? UsageMonth{} : months_.front().month);
  }

  // One print job of what the screen shows; a printer that is not ready may
  // be tried again, and a job it did not take whole is told.
  void print(const UsagePrintout& printout) {
    platform::Printer& printer = t_.machine.printer;
    // The printer is asked again after each R. Any other key gives up before anything has been
    // written.
    while (!printer.ready()) {
      screen::beep(t_);
      if (screen::showMessageBox(t_, notReadyText) != 'R') return;
    }
    promptLine("Printing...");
    // The result is kept instead of tested at once: endJob must be called whatever it is, and
    // stands first in the condition because && would skip it after a failed write.
    const bool written = printer.write(platform::TextWriter::text(printedUsageReport(printout)));
    // A job that failed is ended all the same, so that the next one starts afresh.
    if (printer.endJob() && written) return;
    screen::beep(t_);
    screen::showMessageBox(t_, notPrintedText);
  }

  // Clears the whole screen, so it has to come before anything else a screen draws. The title is
  // written after the frame because it lies on the frame's top line.
  void drawScreenFrame(std::string_view title) {
    screen::clearScreen(t_, c_.screenBackground);
    screen::showCursor(t_, false);
    screen::drawFrame(t_, {1, 1, 24, 80}, c_.screenFrame.fg, c_.screenFrame.bg);
    screen::writeCentred(t_, title, 1, c_.screenTitle);
  }

  void promptLine(std::string_view text) {
    // The whole row is blanked first, so a short text leaves nothing of a longer one on either
    // side.
    screen::repeatCharAt(t_, ' ', 80, 25, 1, c_.plainText.fg, c_.screenBackground);
    screen::writeCentred(t_, text, 25, c_.messageBox);
  }

  void keys(const ScreenKeys& k) {
    screen::writeAt(t_, k.keyLine, keyLineRow, 3, c_.messageBox);
    promptLine(k.helpLine);
  }

  void heading(std::string_view text, int row) {
    // The band covers columns 3 to 79, up to the frame at 80, and is one cell wider than the 76
    // characters of the heading's text.
    screen::repeatCharAt(t_, ' ', 77, row, 3, c_.columnHeading.fg, c_.columnHeading.bg);
    screen::writeAt(t_, text, row, 3, c_.columnHeading);
  }

  // A chart row: its name (highlighted when `marked`), the bar over its
  // shaded track, and the figures beside it.
  void drawChartRow(const std::string& row, const ChartLayout& layout, int halves, int screenRow,
                    bool marked) {
    // Only the name and the figures are taken from the row's text. The bar cells in it serve the
    // printer; on screen the bar is painted from halves, in its own colours and with a shaded
    // track in place of blanks.
    const int left = 3;
    screen::writeAt(t_, row.substr(0, layout.labelWidth), screenRow, left,
                    marked ? c_.highlightBar : c_.listRow);
    const int barLeft = left + static_cast<int>(layout.barColumn);
    const int width = static_cast<int>(layout.barWidth);
    const int full = std::min(halves / 2, width);
    screen::repeatCharAt(t_, fullBlock, full, screenRow, barLeft, chart_.bar.fg, chart_.bar.bg);
    int drawn = full;
    // With 17 halves in 34 cells, 8 full blocks are followed by one half block, and the track
    // below takes the remaining 25. A bar that already fills the width gets no half block, which
    // would fall on the figures.
    if (halves % 2 && drawn < width) {
      screen::repeatCharAt(t_, leftHalfBlock, 1, screenRow, barLeft + drawn, chart_.bar.fg,
                           chart_.bar.bg);
      ++drawn;
    }
    screen::repeatCharAt(t_, lightShade, width - drawn, screenRow, barLeft + drawn, chart_.track.fg,
                         chart_.track.bg);
    screen::writeAt(t_, chartFigures(row, layout), screenRow, barLeft + width, c_.listRow);
  }

  void drawMonthScreen() {
    drawScreenFrame(" USAGE TRACKING ");
    screen::writeAt(t_, fitted("Usage files in " + folder_, 76), 2, 3, c_.plainText);
    // Drawn before the list, which it would cover. Its frame at columns 19 and 59 leaves 39 cells
    // inside, exactly monthListWidth.
    screen::drawShadowPanel(t_, {4, 19, 20, 59}, c_.windowFrame.fg, c_.windowFrame.bg, c_.shadow.fg,
                            c_.shadow.bg);
    screen::writeCentred(t_, " MONTHS ", 4, c_.screenTitle);
    screen::writeAt(t_, monthListHeading(), 5, 20, c_.columnHeading);
    int count = static_cast<int>(months_.size());
    if (count == 0) {
      screen::writeCentred(t_, "No usage recorded yet", 12, c_.windowFrame);
    }
    for (int row = 0; row < monthRows; ++row) {
      int i = monthTop_ + row;
      // The window may reach past the end of a short list; the rows left over keep the panel's
      // background.
      if (i >= count) break;
      screen::ColourPair colour = i == monthBar_ ? c_.highlightBar : c_.listRow;
      screen::writeAt(t_, monthListRow(months_[static_cast<size_t>(i)]), monthListTop + row, 20, colour);
    }
    keys(monthListKeys);
  }

  void drawMonthsChart() {
    // Always twelve entries, so back() below has one to return.
    const std::vector<UsageMonthSummary> twelve = lastTwelve();
    drawScreenFrame(" USAGE TRACKING ");
    screen::writeAt(t_, fitted("Usage files in " + folder_, 76), 2, 3, c_.plainText);
    screen::writeAt(t_, "Time per month, the twelve months to " + monthTitle(twelve.back().month), 3, 3,
                    c_.plainText);
    heading(monthChartHeading(), 4);
    // When no month has any time this stays 0, and barHalves then gives empty bars instead of
    // dividing by zero.
    int64_t largest = 0;
    for (const UsageMonthSummary& m : twelve) largest = std::max(largest, m.seconds);
    int row = listTop;
    for (const UsageMonthSummary& m : twelve) {
      screen::repeatCharAt(t_, ' ', 77, row, 3, c_.listRow.fg, c_.listRow.bg);
      drawChartRow(monthChartRow(m.month, m.runs, m.seconds, largest), monthChartLayout,
                   barHalves(m.seconds, largest, monthChartLayout.barWidth), row, false);
      ++row;
    }
    // After twelve rows from row 5 the counter stands at 17, so the total goes on row 18 with a
    // blank row above it.
    screen::writeAt(t_, monthChartTotalRow(twelve), row + 1, 3, c_.plainText);
    keys(monthChartKeys);
  }

  void runReport(const UsageMonthSummary& month) {
    // Each month opens afresh with operators, longest time first; view and order are not carried
    // over from the month seen before.
    UsageView view = UsageView::byOperator;
    UsageOrder order = UsageOrder::byTime;
    bool chart = false;
    int bar = 0, top = 0;
    for (;;) {
      // Sorted again on every pass, so the rows drawn always fit the current view and order, and
      // their count is the one moveBar needs for the key that follows.
      std::vector<UsageTotal> rows = orderedTotals(month, view, order, names_);
      if (chart)
        drawViewChart(month, view, order, rows, bar, top);
      else
        drawReport(month, view, order, rows, bar, top);
      KeyPress k = screen::readKey(t_);
      UsageView before = view;
      if (k.ch == platform::character::esc) {
        if (!chart) return;
        chart = false;
      } else if (isKey(k, 'G')) {
        // Bar and top are kept: table and chart show the same rows in the same order and window,
        // so the same entry stays marked.
        chart = !chart;
      } else if (isKey(k, 'P')) {
        print(viewPrintout(folder_, month, view, order, chart, names_));
      } else if (isKey(k, 'S')) {
        order = order == UsageOrder::byTime ? UsageOrder::byName : UsageOrder::byTime;
        // Another order puts other entries at the old position, so the list starts from its top
        // again.
        bar = 0;
        top = 0;
      } else if (!changeView(k, view)) {
        // Reached only when changeView did not know the key, so Left and Right change the view and
        // the remaining cursor keys move the bar.
        moveBar(k, static_cast<int>(rows.size()), reportRows, bar, top);
      }
      // Compared with the view before the key, so that F1 pressed on the operators keeps the place
      // in the list.
      if (view != before) {
        bar = 0;
        top = 0;
      }
    }
  }

  // Rows 1 to 3 of a month's table and chart: title, view tabs and order, the file.
  void drawMonthHeader(const UsageMonthSummary& month, UsageView view, UsageOrder order) {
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
    if (!month.readable) info += "   cannot be read whole";
    if (month.skippedLines > 0) {
      info += "   " + std::to_string(month.skippedLines) + " damaged lines passed over";
    }
    // Cut to 76 characters, because a long file name with both notes could run over the frame.
    screen::writeAt(t_, fitted(info, 76), 3, 3, c_.plainText);
  }

  void drawReport(const UsageMonthSummary& month, UsageView view, UsageOrder order,
                  const std::vector<UsageTotal>& rows, int bar, int top) {
    drawMonthHeader(month, view, order);
    heading(tableHeading(view), 4);
    int count = static_cast<int>(rows.size());
    if (count == 0) {
      screen::writeCentred(t_, "No usage recorded in this month", 12, c_.plainText);
    }
    for (int row = 0; row < reportRows; ++row) {
      int i = top + row;
      if (i >= count) break;
      const UsageTotal& total = rows[static_cast<size_t>(i)];
      screen::ColourPair colour = i == bar ? c_.highlightBar : c_.listRow;
      // The full band is painted first in the list's colours; the highlight then covers only the
      // 76 characters of the row's text.
      screen::repeatCharAt(t_, ' ', 77, listTop + row, 3, c_.listRow.fg, c_.listRow.bg);
      // The share is taken of the month's whole time, not of the rows in sight, so it does not
      // change with scrolling.
      screen::writeAt(t_, tableRow(usageLabel(total, view, names_), total.runs, total.seconds, month.seconds),
                      listTop + row, 3, colour);
    }
    screen::writeAt(t_, tableTotalRow(month, view), 21, 3, c_.plainText);
    keys(tableKeys);
  }

  void drawViewChart(const UsageMonthSummary& month, UsageView view, UsageOrder order,
                     const std::vector<UsageTotal>& rows, int bar, int top) {
    drawMonthHeader(month, view, order);
    heading(viewChartHeading(view), 4);
    int count = static_cast<int>(rows.size());
    if (count == 0) {
      screen::writeCentred(t_, "No usage recorded in this month", 12, c_.plainText);
    }
    // The scale is the largest total of the view, not of the rows shown, so
    // that bars on every page compare.
    int64_t largest = 0;
    for (const UsageTotal& t : rows) largest = std::max(largest, t.seconds);
    for (int row = 0; row < reportRows; ++row) {
      int i = top + row;
      if (i >= count) break;
      const UsageTotal& total = rows[static_cast<size_t>(i)];
      screen::repeatCharAt(t_, ' ', 77, listTop + row, 3, c_.listRow.fg, c_.listRow.bg);
      // Row text and bar length are worked out from the same largest total and width, so the bar
      // on screen is as long as the printed one.
      drawChartRow(viewChartRow(usageLabel(total, view, names_), total.seconds, largest, month.seconds),
                   viewChartLayout, barHalves(total.seconds, largest, viewChartLayout.barWidth),
                   listTop + row, i == bar);
    }
    screen::writeAt(t_, viewChartTotalRow(month, view), 21, 3, c_.plainText);
    keys(viewChartKeys);
  }

  screen::Toolkit& t_;
  const screen::ColourScheme& c_;
  const ChartColours chart_;
  const std::string folder_;
  // Newest first, as loadUsageMonths returns them.
  std::vector<UsageMonthSummary> months_;
  std::array<std::string, 64> names_{};
  // Index of the highlighted month and of the first one in the window; moveBar keeps the bar
  // between the top and the thirteen rows after it.
  int monthBar_ = 0, monthTop_ = 0;
};

}  // namespace

int runUsageViewer(screen::Toolkit& t, const UsageViewerSettings& settings) {
  // Set before the first drawing, because the Viewer reads the toolkit's colours through a
  // reference.
  t.colours = screen::shellColours(settings.colourDisplay);
  Viewer viewer(t, settings);
  viewer.run();
  // The screens hide the cursor, so it is shown again at the top left of a cleared screen before
  // control goes back.
  screen::clearScreen(t, 0);
  screen::placeCursor(t, 1, 1, true);
  return 0;
}

}  // namespace shell
