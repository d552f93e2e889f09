// USAGE.EXE's P: the shown table or chart printed as one job, with a heading
// and the page footers of the system's printouts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/TextHelpers.h"
#include "shell/UsageReport.h"
#include "shell/tests/UsageViewerFixture.h"

namespace shell {
namespace {

using namespace usagetest;

// ASCII form feed, which PrintedPages::of takes as the end of a page.
constexpr char formFeed = 12;

// A job cut into its pages, each into its lines; every line must end in CR LF.
struct PrintedPages {
  std::vector<std::vector<std::string>> pages;
  bool crlfOnly = true;
  bool endsWithFormFeed = false;

  // Walks the job once: CR LF closes a line, a form feed closes a page, and other text is added to
  // the open line. Faults are kept in the flags rather than asserted here, so a test can check
  // them beside its page count.
  static PrintedPages of(const std::string& job) {
    PrintedPages p;
    p.endsWithFormFeed = !job.empty() && job.back() == formFeed;
    std::vector<std::string> page;
    std::string line;
    for (size_t i = 0; i < job.size(); ++i) {
      const char c = job[i];
      if (c == formFeed) {
        if (!line.empty()) p.crlfOnly = false;
        p.pages.push_back(page);
        page.clear();
      } else if (c == '\r' && i + 1 < job.size() && job[i + 1] == '\n') {
        page.push_back(line);
        line.clear();
        // Steps over the LF of the pair; read on its own it would count as a lone line end and
        // clear crlfOnly.
        ++i;
      } else if (c == '\n' || c == '\r') {
        p.crlfOnly = false;
      } else {
        line += c;
      }
    }
    // Text after the last form feed counts as one more page. A job that ends in a form feed leaves
    // nothing open here, so it gets no empty page at its end.
    if (!page.empty() || !line.empty()) p.pages.push_back(page);
    return p;
  }
};

// The whole footer line, compared exactly: 35 spaces, then the page number counted from 1.
std::string footer(int page) { return std::string(35, ' ') + "PAGE " + std::to_string(page); }

class UsagePrintout : public UsageViewerTest {
 protected:
  // The month list on March 1989 of recordSampleMonths, then `keys`.
  void printMarch(const std::string& keys) {
    // The list runs January 2000, April 1989, March 1989, so two steps down and Enter open March.
    // All input is queued before runViewer, which plays it in this order.
    h.key(downKey, 0).key(downKey, 0).type("\r" + keys);
    // Taken after `keys`, so it holds the very view that was printed.
    h.call([&](HeadlessMachine& m) { shown = Snapshot::of(m); });
    h.type("\x1b\x1b\x1b");
    ASSERT_TRUE(runViewer(settings));
  }
  Snapshot shown;
};

TEST_F(UsagePrintout, TheTableIsOneJobWithItsHeadingAndTheFooter) {
  recordSampleMonths();
  printMarch("sP");
  ASSERT_EQ(h.printJobs().size(), 1u);
  const PrintedPages printed = PrintedPages::of(h.printJobs()[0]);
  EXPECT_TRUE(printed.crlfOnly);
  EXPECT_TRUE(printed.endsWithFormFeed);
  ASSERT_EQ(printed.pages.size(), 1u);
  const std::vector<std::string>& page = printed.pages[0];
  // 58 lines, then the footer.
  ASSERT_EQ(page.size(), 59u);
  EXPECT_EQ(page[0], "USAGE TRACKING   C:\\MENUDIR\\   USEM03.Y89");
  EXPECT_EQ(page[1], "March 1989   Operators   Sorted by name");
  EXPECT_EQ(page[2], "");
  // The heading and the rows as the screen shows them, by name as it was sorted.
  EXPECT_EQ(page[3], tableHeading(UsageView::byOperator));
  // Snapshot cuts trailing spaces, while the printed row keeps the full 76 columns of the screen's
  // inner text; the padding makes the two comparable.
  EXPECT_EQ(page[4], shown.at(5) + std::string(76 - shown.at(5).size(), ' '));
  EXPECT_EQ(page[4].substr(0, 7), "07) ANN");
  EXPECT_EQ(page[6].substr(0, 9), "03) CAROL");
  EXPECT_EQ(page[7], "");
  EXPECT_EQ(page[8].substr(0, 18), "TOTAL: 3 operators");
  // A short page is filled with blank lines up to index 57, so the footer stands on the 59th line
  // however few rows there are.
  for (size_t i = 9; i < 58; ++i) EXPECT_EQ(page[i], "") << i;
  EXPECT_EQ(page[58], footer(1));
}

TEST_F(UsagePrintout, ALongViewRunsOverPagesEachWithItsHeading) {
  nameOperators({{1, "ANN"}});
  // Ten runs a day from 8 o'clock, each under an hour, so none overlaps the next. The length grows
  // with i, which gives every item a place of its own when sorted by time.
  for (int i = 0; i < 70; ++i)
    runItem(1, "", screen::formatted("Item %02d", i), {1989, 3, 1 + i / 10, 8 + i % 10, 0, 0}, 1000 + i);
  // March 1989 is the one month here, so Enter opens it without moving the bar.
  h.type("\r").key(f2, 0).type("p");
  h.type("\x1b\x1b");
  ASSERT_TRUE(runViewer(settings));
  ASSERT_EQ(h.printJobs().size(), 1u);
  const PrintedPages printed = PrintedPages::of(h.printJobs()[0]);
  ASSERT_EQ(printed.pages.size(), 2u);
  std::vector<std::string> items;
  for (int p = 0; p < 2; ++p) {
    const std::vector<std::string>& page = printed.pages[static_cast<size_t>(p)];
    ASSERT_EQ(page.size(), 59u) << p;
    EXPECT_EQ(page[1], "March 1989   Items   Sorted by time") << p;
    EXPECT_EQ(page[3], tableHeading(UsageView::byItem)) << p;
    EXPECT_EQ(page[58], footer(p + 1));
    // Takes the item rows alone; the blank lines and the total do not begin with "Item ". Seven
    // characters are the name without its figures.
    for (size_t i = 4; i < 58; ++i)
      if (page[i].rfind("Item ", 0) == 0) items.push_back(page[i].substr(0, 7));
  }
  // Every item once, longest first: Item 69 .. Item 00, 54 on the first page.
  ASSERT_EQ(items.size(), 70u);
  EXPECT_EQ(items.front(), "Item 69");
  EXPECT_EQ(items[53], "Item 16");
  EXPECT_EQ(printed.pages[1][4].substr(0, 7), "Item 15");
  EXPECT_EQ(items.back(), "Item 00");
}

TEST_F(UsagePrintout, TheChartPrintsItsBars) {
  recordSampleMonths();
  printMarch("GP");
  ASSERT_EQ(h.printJobs().size(), 1u);
  const std::vector<std::string> page = PrintedPages::of(h.printJobs()[0]).pages.at(0);
  EXPECT_EQ(page[1], "March 1989   Operators   Sorted by time   Chart");
  EXPECT_EQ(page[3], viewChartHeading(UsageView::byOperator));
  // CAROL's is the longest bar, in code page 437 full blocks; BOB's 11 seconds a half block.
  EXPECT_EQ(page[4].substr(0, 9), "03) CAROL");
  EXPECT_EQ(page[4].substr(viewChartLayout.barColumn, viewChartLayout.barWidth),
            std::string(viewChartLayout.barWidth, '\xdb'));
  // 11 seconds against CAROL's 3600 is about 0.3% of the full bar, yet a time above zero still
  // shows as half a cell.
  EXPECT_EQ(page[6].substr(viewChartLayout.barColumn, 2), "\xdd ");
  EXPECT_NE(page[4].find("1:00:00  59.9%"), std::string::npos);
  EXPECT_EQ(page[8], viewChartTotalRow(loadUsageMonths(h.dos(), settings.folder())[2], UsageView::byOperator));
  EXPECT_EQ(page[58], footer(1));
}

TEST_F(UsagePrintout, TheMonthListAndTheMonthsChart) {
  recordSampleMonths();
  // The first p prints the list; g turns to the chart and the second p prints that, which makes
  // two jobs in one run.
  h.type("p").type("gp").type("\x1b\x1b");
  ASSERT_TRUE(runViewer(settings));
  ASSERT_EQ(h.printJobs().size(), 2u);
  const std::vector<std::string> list = PrintedPages::of(h.printJobs()[0]).pages.at(0);
  EXPECT_EQ(list[1], "Months, newest first");
  EXPECT_EQ(list[3], monthListHeading());
  EXPECT_EQ(list[4].substr(0, 13), " January 2000");
  EXPECT_EQ(list[6].substr(0, 11), " March 1989");
  EXPECT_EQ(list[8].substr(0, 6), " TOTAL");
  const std::vector<std::string> chart = PrintedPages::of(h.printJobs()[1]).pages.at(0);
  EXPECT_EQ(chart[1], "Time per month, the twelve months to January 2000");
  EXPECT_EQ(chart[4].substr(0, 13), "February 1999");
  EXPECT_EQ(chart[15].substr(0, 12), "January 2000");
  // The bars are scaled to the longest month shown: January 2000 fills the width with its 100
  // seconds, because March 1989 with 6011 seconds lies outside the twelve months.
  EXPECT_EQ(chart[15].substr(monthChartLayout.barColumn, monthChartLayout.barWidth),
            std::string(monthChartLayout.barWidth, '\xdb'));
  EXPECT_EQ(chart[58], footer(1));
}

TEST_F(UsagePrintout, APrinterNotReadyOrRefusingTheJobIsTold) {
  recordSampleMonths();
  h.setPrinterReady(false);
  std::string notReady, retried, refused;
  // Not ready: Esc gives up, R tries again once the printer is on.
  h.type("p").call([&](HeadlessMachine& m) { notReady = m.dump(); });
  // The second p brings the question up again; the printer is switched on while it waits, so that
  // the r after it succeeds.
  h.type("\x1b").type("p").call([&](HeadlessMachine& m) { m.setPrinterReady(true); });
  h.type("r").call([&](HeadlessMachine& m) { retried = m.row(1); });
  // A job the printer program refuses.
  h.call([&](HeadlessMachine& m) { m.setPrinterRefusesJobs(true); });
  h.type("p").call([&](HeadlessMachine& m) { refused = m.dump(); });
  // Enter puts away the refusal message, then Esc leaves the viewer from the month list.
  h.type("\r\x1b");
  ASSERT_TRUE(runViewer(settings));
  EXPECT_NE(notReady.find("Printer not ready...Press R to retry, any other key to cancel"), std::string::npos)
      << notReady;
  EXPECT_NE(retried.find("USAGE TRACKING"), std::string::npos);
  ASSERT_EQ(h.printJobs().size(), 2u);  // the retried one and the refused one; nothing for Esc
  // Both jobs are the same unchanged list, so they must agree byte for byte.
  EXPECT_EQ(h.printJobs()[0], h.printJobs()[1]);
  EXPECT_NE(refused.find("The printer did not take the report...Press Enter"), std::string::npos) << refused;
}

}  // namespace
}  // namespace shell
