// USAGE.EXE's charts (G): a month's view as bars of time, the months list as
// the last twelve months, in colour and monochrome, at 80x25 and 80x24.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/RowFit.h"
#include "screen/TextHelpers.h"
#include "shell/UsageReport.h"
#include "shell/tests/UsageViewerFixture.h"

namespace shell {
namespace {

using namespace usagetest;

constexpr int barLeft = 3 + static_cast<int>(viewChartLayout.barColumn);  // screen column
constexpr int barWidth = static_cast<int>(viewChartLayout.barWidth);
constexpr int monthBarLeft = 3 + static_cast<int>(monthChartLayout.barColumn);
constexpr int monthBarWidth = static_cast<int>(monthChartLayout.barWidth);
constexpr uint8_t fullBlock = 219, halfBlock = 221, shade = 176;

// A bar as drawn: its length in half cells, and the cells' look.
struct DrawnBar {
  int halves = 0;
  bool wellFormed = true;  // full blocks, at most one half block, then the shaded track
  uint8_t barAttr = 0, trackAttr = 0;
};

DrawnBar barAt(HeadlessMachine& m, int row, int left, int width) {
  DrawnBar bar;
  bool inTrack = false;
  for (int c = left; c < left + width; ++c) {
    const uint8_t ch = m.charAt(row, c);
    if (!inTrack && ch == fullBlock) {
      bar.halves += 2;
      bar.barAttr = m.attrAt(row, c);
    } else if (!inTrack && ch == halfBlock) {
      bar.halves += 1;
      bar.barAttr = m.attrAt(row, c);
      inTrack = true;
    } else if (ch == shade) {
      inTrack = true;
      bar.trackAttr = m.attrAt(row, c);
    } else {
      bar.wellFormed = false;
    }
  }
  return bar;
}

// The row left out on 24 rows holds nothing of the chart: no text, no bar.
void expectChartWholeOn24Rows(HeadlessMachine& m) {
  const platform::RowFit fit = platform::fitRows(m.screen(), 24);
  ASSERT_GE(fit.leftOut, 0);
  for (int c = 0; c < 80; ++c) {
    const uint8_t ch = m.screen().cell(fit.leftOut, c).ch;
    EXPECT_FALSE(platform::isTextCharacter(ch) || ch == fullBlock || ch == halfBlock || ch == shade)
        << "row " << fit.leftOut + 1 << " column " << c + 1;
  }
}

class UsageCharts : public UsageViewerTest {
 protected:
  // March 1989 of recordSampleMonths and twenty more items of operator 20,
  // so that the items' chart fills its rows.
  void recordFullMonth() {
    recordSampleMonths();
    for (int i = 0; i < 20; ++i)
      runItem(20, "", screen::formatted("Item %02d", i), {1989, 3, 1, 8 + i % 10, i, 0}, 60 + 30 * i);
  }
};

TEST_F(UsageCharts, BarsFollowTheTotalsTheLongestFull) {
  recordSampleMonths();
  struct Seen {
    std::vector<DrawnBar> bars;
    std::vector<std::string> rows;
  } byTime, byName, items;
  auto take = [](Seen& into) {
    return [&into](HeadlessMachine& m) {
      for (int r = 5; r <= 7; ++r) {
        into.bars.push_back(barAt(m, r, barLeft, barWidth));
        into.rows.push_back(trimmed(m.textAt(r, 3, 76)));
      }
    };
  };
  std::string keyLine, helpLine, heading;
  h.key(downKey, 0).key(downKey, 0).type("\r").type("g").call(take(byTime)).call([&](HeadlessMachine& m) {
    keyLine = trimmed(m.textAt(22, 3, 76));
    helpLine = m.row(25);
    heading = trimmed(m.textAt(4, 3, 76));
  });
  h.type("s").call(take(byName));
  h.key(f2, 0).call(take(items));
  h.type("\x1b\x1b\x1b");
  ASSERT_TRUE(runViewer(settings));

  // Operators by time: 03 3600 s, 07 2400 s, 12 11 s of 6011 s.
  const int64_t seconds[] = {3600, 2400, 11};
  for (int i = 0; i < 3; ++i) {
    const DrawnBar& bar = byTime.bars[static_cast<size_t>(i)];
    EXPECT_TRUE(bar.wellFormed) << i;
    // In proportion to the largest; any time at all at least a half cell.
    const double share = std::max(1.0, 2.0 * barWidth * static_cast<double>(seconds[i]) / 3600.0);
    EXPECT_LE(std::abs(bar.halves - share), 0.5) << i;
    EXPECT_EQ(bar.barAttr, attr({14, 1}));
    if (bar.halves < 2 * barWidth) {
      EXPECT_EQ(bar.trackAttr, attr({3, 1}));
    }
  }
  EXPECT_EQ(byTime.bars[0].halves, 2 * barWidth);  // the largest total: the whole width
  EXPECT_EQ(byTime.bars[2].halves, 1);             // 11 seconds: still seen
  EXPECT_EQ(byTime.rows[0].substr(0, 9), "03) CAROL");
  EXPECT_NE(byTime.rows[0].find(" 1:00:00  59.9%"), std::string::npos) << byTime.rows[0];
  EXPECT_NE(byTime.rows[2].find(" 0:00:11   0.2%"), std::string::npos) << byTime.rows[2];
  EXPECT_EQ(heading.substr(0, 8), "OPERATOR");
  EXPECT_EQ(keyLine, "F1 F2 F3 Tab-View   S-Sort   G-Table   P-Print   [Esc]-Table");
  EXPECT_NE(helpLine.find("G or Esc goes back to the table, P prints this chart"), std::string::npos);

  // By name the bars go with their rows: ANN, BOB, CAROL.
  EXPECT_EQ(byName.rows[0].substr(0, 7), "07) ANN");
  EXPECT_EQ(byName.bars[0].halves, byTime.bars[1].halves);
  EXPECT_EQ(byName.bars[1].halves, byTime.bars[2].halves);
  EXPECT_EQ(byName.bars[2].halves, byTime.bars[0].halves);

  // Items, by name: Ledger 11 s, Word Processor 6000 s, the longest.
  EXPECT_EQ(items.rows[0].substr(0, 6), "Ledger");
  EXPECT_EQ(items.bars[0].halves, 1);
  EXPECT_EQ(items.bars[1].halves, 2 * barWidth);
}

TEST_F(UsageCharts, MonochromeBarsAndTrack) {
  recordSampleMonths();
  settings.colourDisplay = false;
  DrawnBar first, last;
  h.key(downKey, 0).key(downKey, 0).type("\rG").call([&](HeadlessMachine& m) {
    first = barAt(m, 5, barLeft, barWidth);
    last = barAt(m, 7, barLeft, barWidth);
  });
  h.type("\x1b\x1b\x1b");
  ASSERT_TRUE(runViewer(settings));
  EXPECT_EQ(first.halves, 2 * barWidth);
  EXPECT_EQ(first.barAttr, attr({15, 0}));
  EXPECT_EQ(last.trackAttr, attr({7, 0}));
  EXPECT_NE(first.barAttr, last.trackAttr);
}

TEST_F(UsageCharts, GAndEscGoBetweenTableAndChart) {
  recordSampleMonths();
  std::string chart, table, months;
  h.key(downKey, 0).key(downKey, 0).type("\rG").call([&](HeadlessMachine& m) { chart = m.row(4); });
  h.type("g").call([&](HeadlessMachine& m) { table = m.row(4); });
  h.type("G\x1b").call([&](HeadlessMachine& m) { table += "|" + m.row(22); });
  h.type("\x1b").call([&](HeadlessMachine& m) { months = m.row(1); });
  h.type("\x1b");
  ASSERT_TRUE(runViewer(settings));
  EXPECT_NE(chart.find("TIME, THE LONGEST BAR FULL"), std::string::npos) << chart;
  EXPECT_NE(table.find("RUNS        TIME   AVERAGE  SHARE"), std::string::npos) << table;
  EXPECT_NE(table.find("G-Chart"), std::string::npos) << "Esc on the chart: the table again";
  EXPECT_NE(months.find("USAGE TRACKING"), std::string::npos);
}

TEST_F(UsageCharts, TheMonthsChartIsTheLastTwelveMonths) {
  nameOperators({{1, "ANN"}});
  // Usage from January 1989 to February 1990, nothing in June 1989; each
  // month m (1..14) ran m hours, in m runs of an hour.
  for (int m = 1; m <= 14; ++m) {
    if (m == 6) continue;
    for (int run = 0; run < m; ++run)
      runItem(1, "", "Work", {1989 + (m - 1) / 12, (m - 1) % 12 + 1, 2 + run, 9, 0, 0}, 3600);
  }
  std::vector<std::string> rows;
  std::vector<DrawnBar> bars;
  std::string total, keyLine, helpLine;
  bool wholeOn24 = false;
  h.type("g").call([&](HeadlessMachine& m) {
    for (int r = 5; r <= 16; ++r) {
      rows.push_back(trimmed(m.textAt(r, 3, 76)));
      bars.push_back(barAt(m, r, monthBarLeft, monthBarWidth));
    }
    total = trimmed(m.textAt(18, 3, 76));
    keyLine = trimmed(m.textAt(22, 3, 76));
    helpLine = m.row(25);
    expectChartWholeOn24Rows(m);
    wholeOn24 = true;
  });
  h.type("\x1b\x1b");
  ASSERT_TRUE(runViewer(settings));
  ASSERT_TRUE(wholeOn24);
  ASSERT_EQ(rows.size(), 12u);
  // March 1989 to February 1990, oldest first.
  EXPECT_EQ(rows.front().substr(0, 10), "March 1989");
  EXPECT_EQ(rows[3].substr(0, 9), "June 1989");
  EXPECT_EQ(rows.back().substr(0, 13), "February 1990");
  EXPECT_EQ(rows[3].substr(rows[3].size() - 20), "    0:00:00        0");  // the empty month
  EXPECT_EQ(bars[3].halves, 0);
  EXPECT_EQ(rows.back().substr(rows.back().size() - 20), "   14:00:00       14");
  EXPECT_EQ(bars.back().halves, 2 * monthBarWidth);
  for (size_t i = 0; i < 12; ++i) {
    const int month = static_cast<int>(i) + 3;  // March 1989 is month 3
    if (month == 6) continue;
    EXPECT_TRUE(bars[i].wellFormed) << i;
    EXPECT_LE(std::abs(bars[i].halves - 2.0 * monthBarWidth * month / 14.0), 0.5) << i;
  }
  // 3 + 4 + 5 + 7 + ... + 14 hours: 96 in 96 runs.
  EXPECT_EQ(total.substr(0, 5), "TOTAL");
  EXPECT_EQ(total.substr(total.size() - 20), "   96:00:00       96");
  EXPECT_EQ(keyLine, "G-Month List   P-Print   [Esc]-Month List");
  EXPECT_NE(helpLine.find("G or Esc goes back to the list, P prints this chart"), std::string::npos);
}

TEST_F(UsageCharts, NoMonthsNoChart) {
  std::string row;
  h.type("g").call([&](HeadlessMachine& m) { row = m.row(12); });
  h.type("\x1b");
  ASSERT_TRUE(runViewer(settings));
  EXPECT_EQ(h.bells(), 1);
  EXPECT_NE(row.find("No usage recorded yet"), std::string::npos);
}

TEST_F(UsageCharts, AFullChartShowsWholeOn24Rows) {
  recordFullMonth();
  for (bool colour : {true, false}) {
    SCOPED_TRACE(colour ? "colour" : "monochrome");
    settings.colourDisplay = colour;
    int checked = 0;
    h.key(downKey, 0).key(downKey, 0).type("\r").key(f2, 0).type("G").call([&](HeadlessMachine& m) {
      // Sixteen rows of bars: every one of them has a name and a bar.
      for (int r = 5; r <= 20; ++r) {
        EXPECT_GT(barAt(m, r, barLeft, barWidth).halves, 0) << r;
        EXPECT_NE(trimmed(m.textAt(r, 3, 20)), "") << r;
      }
      expectChartWholeOn24Rows(m);
      ++checked;
    });
    h.type("\x1b\x1b\x1b");
    ASSERT_TRUE(runViewer(settings));
    EXPECT_EQ(checked, 1);
  }
}

TEST(UsageFields, LongTimesAndCountsKeepTheirColumns) {
  struct Case {
    int64_t seconds;
    size_t width;
    const char* shown;
  } cases[] = {
      {0, 11, "    0:00:00"},
      {3599, 9, "  0:59:59"},
      {999 * 3600 + 3599, 9, "999:59:59"},
      {1000 * 3600, 9, "    1000h"},         // h:mm:ss no longer fits: hours
      {99999 * 3600 + 59, 11, "99999:00:59"},
      {1000000000000LL, 11, " 277777777h"},
      {INT64_MAX, 11, ">999999999h"},       // nothing fits: the most it can say
      {100 * 1000000000000LL, 14, "  27777777777h"},
      {INT64_MAX, 14, ">999999999999h"},
      {-5, 9, "  0:00:00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(durationField(c.seconds, c.width), c.shown) << c.seconds;
    EXPECT_EQ(durationField(c.seconds, c.width).size(), c.width) << c.seconds;
  }
  EXPECT_EQ(countField(999999, 6), "999999");
  EXPECT_EQ(countField(1000000, 6), ">99999");

  // A table row of huge figures lines up with its heading, field by field.
  const std::string heading = tableHeading(UsageView::byItem);
  for (const std::string& row : {tableRow("Huge", 1234567, INT64_MAX, INT64_MAX),
                                 tableRow("Long", 3, 1000000000000LL * 3, INT64_MAX),
                                 tableRow("Short", 1, 11, 6011)}) {
    EXPECT_EQ(row.size(), heading.size()) << row;
    EXPECT_EQ(row.find('#'), std::string::npos) << row;
    for (const char* column : {"RUNS", "TIME", "AVERAGE", "SHARE"}) {
      const size_t end = heading.find(column) + std::string(column).size() - 1;
      EXPECT_NE(row[end], ' ') << column << " in " << row;
      if (end + 1 < row.size()) {
        EXPECT_EQ(row[end + 1], ' ') << column << " in " << row;
      }
    }
  }
}

}  // namespace
}  // namespace shell
