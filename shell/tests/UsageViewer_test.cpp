/*
 * Runs the usage viewer on a headless machine and checks its screens, and tests the loading,
 * summing and formatting behind them directly. The screen tests queue keys and lambdas first and
 * run the viewer afterwards; it takes them in that order, so a lambda sees the screen left by the
 * keys before it. Text is copied out there and compared after the run, while colours are checked
 * inside the lambdas, because a Snapshot holds text alone. The queued keys must end with the Escs
 * that leave the viewer, or runViewer does not report a normal end.
 */
#include "shell/UsageViewer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include "platform/Headless.h"
#include "screen/Colours.h"
#include "shell/UsageReport.h"
#include "shell/tests/UsageViewerFixture.h"

using namespace std::string_literals;

namespace shell {
namespace {

using namespace usagetest;

TEST_F(UsageViewerTest, MonthsOfTheShellsFilesAddUpNewestFirst) {
  recordSampleMonths();
  EXPECT_TRUE(h.dos().exists("C:\\MENUDIR\\USEM03.Y89"));
  EXPECT_TRUE(h.dos().exists("C:\\MENUDIR\\USEM04.Y89"));
  EXPECT_TRUE(h.dos().exists("C:\\MENUDIR\\USEM01.Y00"));

  std::vector<UsageMonthSummary> months = loadUsageMonths(h.dos(), settings.folder());
  ASSERT_EQ(months.size(), 3u);
  EXPECT_EQ(months[0].month, (UsageMonth{2000, 1}));
  EXPECT_EQ(months[1].month, (UsageMonth{1989, 4}));
  EXPECT_EQ(months[2].month, (UsageMonth{1989, 3}));

  const UsageMonthSummary& march = months[2];
  EXPECT_EQ(march.fileName, "USEM03.Y89");
  // Five runs began in March, but the one of 10 seconds left no record. The hour begun at 23:59 on
  // the 31st counts here in full, though nearly all of it fell in April.
  EXPECT_EQ(march.runs, 4);
  EXPECT_EQ(march.seconds, 1800 + 600 + 11 + 3600);
  EXPECT_EQ(march.skippedLines, 0u);

  // The fields of a total that are compared. Item and project rows carry operator number -1 and
  // operator rows an empty key; in the project view an empty key stands for runs without a
  // project.
  struct Row {
    int op;
    std::string key;
    int64_t runs, seconds;
  };
  // Indexed by operator number. Sorting by name needs it, since the totals themselves hold just
  // the number.
  const std::array<std::string, 64> names = loadOperatorNames(h.dos(), settings.folder());
  auto rowsOf = [&](UsageView view, UsageOrder order) {
    std::vector<Row> rows;
    for (const UsageTotal& t : orderedTotals(march, view, order, names))
      rows.push_back({t.operatorNumber, t.key, t.runs, t.seconds});
    return rows;
  };
  // Compares in order as well as in content, so a wrong sort fails just like a wrong sum.
  auto same = [](const std::vector<Row>& a, const std::vector<Row>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i].op != b[i].op || a[i].key != b[i].key || a[i].runs != b[i].runs ||
          a[i].seconds != b[i].seconds) {
        return false;
      }
    }
    return true;
  };
  EXPECT_TRUE(same(rowsOf(UsageView::byOperator, UsageOrder::byTime),
                   {{3, "", 1, 3600}, {7, "", 2, 2400}, {12, "", 1, 11}}));
  // By the shown names ANN, BOB, CAROL, not by number.
  EXPECT_TRUE(same(rowsOf(UsageView::byOperator, UsageOrder::byName),
                   {{7, "", 2, 2400}, {12, "", 1, 11}, {3, "", 1, 3600}}));
  EXPECT_TRUE(same(rowsOf(UsageView::byItem, UsageOrder::byTime),
                   {{-1, "Word Processor", 3, 6000}, {-1, "Ledger", 1, 11}}));
  EXPECT_TRUE(same(rowsOf(UsageView::byProject, UsageOrder::byTime),
                   {{-1, "BETA", 1, 3600}, {-1, "", 2, 2400}, {-1, "ALPHA", 1, 11}}));
  // The empty project sorts before the named ones, although the screen shows it as "(no project)".
  EXPECT_TRUE(same(rowsOf(UsageView::byProject, UsageOrder::byName),
                   {{-1, "", 2, 2400}, {-1, "ALPHA", 1, 11}, {-1, "BETA", 1, 3600}}));
}

TEST_F(UsageViewerTest, MonthListThenTheThreeViewsOfAMonth) {
  recordSampleMonths();
  const screen::ColourScheme c = screen::shellColours(true);
  Snapshot months, operators, items, projects, byName;
  // Queued before any key, so it catches the month list as the viewer opens.
  h.call([&](HeadlessMachine& m) { months = Snapshot::of(m); });
  h.key(downKey, 0).key(downKey, 0).type("\r");
  h.call([&](HeadlessMachine& m) {
    operators = Snapshot::of(m);
    // Row 2 holds the tabs and row 5 the first entry; both use the bar's colour, the tab for the
    // current view and the row for the current entry.
    EXPECT_EQ(m.attrAt(2, 3), attr(c.highlightBar));  // the F1 tab
    EXPECT_EQ(m.attrAt(5, 3), attr(c.highlightBar));
    EXPECT_EQ(m.attrAt(6, 3), attr(c.listRow));
  });
  h.key(f2, 0).call([&](HeadlessMachine& m) { items = Snapshot::of(m); });
  h.key(f3, 0).call([&](HeadlessMachine& m) { projects = Snapshot::of(m); });
  // The sort key is pressed in the projects view, so byName must hold the same projects as the
  // snapshot before it, in another order.
  h.type("s").call([&](HeadlessMachine& m) {
    byName = Snapshot::of(m);
    EXPECT_EQ(m.attrAt(2, 29), attr(c.highlightBar));  // the F3 tab
    EXPECT_EQ(m.attrAt(2, 3), attr(c.plainText));
  });
  h.type("\x1b").call([&](HeadlessMachine& m) {
    // Back on the month list, the bar still on March.
    EXPECT_EQ(m.attrAt(8, 21), attr(c.highlightBar));
    EXPECT_EQ(m.attrAt(6, 21), attr(c.listRow));
  });
  // The first Esc went from the month to the list; this one ends the viewer.
  h.type("\x1b");
  ASSERT_TRUE(runViewer(settings));

  // The month list: title centred on row 1, newest month first.
  EXPECT_TRUE(months.has(1, " USAGE TRACKING "));
  EXPECT_EQ(months.at(2), "Usage files in C:\\MENUDIR\\");
  EXPECT_TRUE(months.has(6, " January 2000        1        0:01:40 "));
  EXPECT_TRUE(months.has(7, " April 1989          1        0:02:00 "));
  EXPECT_TRUE(months.has(8, " March 1989          4        1:40:11 "));

  // Operators, longest time first, with their shown names.
  EXPECT_TRUE(operators.has(1, " USAGE: MARCH 1989 "));
  EXPECT_EQ(operators.at(4), "#   OPERATORS NAME                         RUNS        TIME   AVERAGE  SHARE");
  // The share is of the month's 6011 seconds: 3600 is 59.9%, 2400 is 39.9% and 11 is 0.2%.
  EXPECT_EQ(operators.at(5), "03) CAROL                                     1     1:00:00   1:00:00  59.9%");
  EXPECT_EQ(operators.at(6), "07) ANN                                       2     0:40:00   0:20:00  39.9%");
  EXPECT_EQ(operators.at(7), "12) BOB                                       1     0:00:11   0:00:11   0.2%");
  EXPECT_EQ(operators.at(8), "");
  // The total keeps its place on row 21 however short the list is. Its average is cut, not
  // rounded: 6011 / 4 = 1502.75 seconds shows as 0:25:02.
  EXPECT_EQ(operators.at(21), "TOTAL: 3 operators                            4     1:40:11   0:25:02 100.0%");
  EXPECT_EQ(operators.at(22), "F1 F2 F3 Tab-View   S-Sort   G-Chart   P-Print   [Esc]-Months");

  EXPECT_TRUE(items.has(4, "ITEM DESCRIPTION"));
  // Three runs by two operators in one row: 1800 + 600 + 3600 = 6000 seconds, 2000 on average.
  EXPECT_EQ(items.at(5), "Word Processor                                3     1:40:00   0:33:20  99.8%");
  EXPECT_EQ(items.at(6), "Ledger                                        1     0:00:11   0:00:11   0.2%");
  EXPECT_TRUE(items.has(21, "TOTAL: 2 items"));

  EXPECT_EQ(projects.at(5).substr(0, 12), "BETA        ");
  EXPECT_EQ(projects.at(6).substr(0, 12), "(no project)");
  EXPECT_EQ(projects.at(7).substr(0, 12), "ALPHA       ");
  EXPECT_TRUE(projects.has(2, "Sorted by time"));
  EXPECT_EQ(byName.at(5).substr(0, 12), "(no project)");
  EXPECT_EQ(byName.at(6).substr(0, 12), "ALPHA       ");
  EXPECT_TRUE(byName.has(2, "Sorted by name"));
}

TEST_F(UsageViewerTest, ColourOrMonochromeAsTheShellSaid) {
  recordSampleMonths();
  for (bool colour : {true, false}) {
    SCOPED_TRACE(colour ? "colour" : "monochrome");
    // A machine of its own for each pass, as a run uses up its queued keys and leaves its screen
    // behind.
    HeadlessMachine fresh;
    const screen::ColourScheme c = screen::shellColours(colour);
    // Same files on the fresh machine.
    ASSERT_TRUE(fresh.dos().makeDirectory("C:\\MENUDIR"));
    for (const char* name : {"USEM03.Y89", "USEM04.Y89", "USEM01.Y00", "MENU.DAT"}) {
      std::string path = "C:\\MENUDIR\\"s + name;
      // readFile's result is dereferenced unchecked, so the names above must be files that
      // recordSampleMonths made.
      ASSERT_TRUE(fresh.dos().replaceFile(path, *h.dos().readFile(path)));
    }
    // The fixture's ui is bound to h, so the fresh machine needs its own toolkit.
    screen::Toolkit t{fresh.machine()};
    fresh.key(downKey, 0).key(downKey, 0).type("\r").call([&](HeadlessMachine& m) {
      EXPECT_EQ(m.attrAt(1, 2), attr(c.screenFrame));
      EXPECT_EQ(m.attrAt(5, 3), attr(c.highlightBar));  // the bar on the first row
      EXPECT_EQ(m.attrAt(6, 3), attr(c.listRow));
      EXPECT_EQ(m.attrAt(4, 3), attr(c.columnHeading));
      EXPECT_EQ(m.attrAt(22, 3), attr(c.messageBox));
    });
    // Moving the bar must also restore the row it leaves, so both rows are looked at.
    fresh.key(downKey, 0).call([&](HeadlessMachine& m) {
      EXPECT_EQ(m.attrAt(5, 3), attr(c.listRow));
      EXPECT_EQ(m.attrAt(6, 3), attr(c.highlightBar));
    });
    fresh.type("\x1b\x1b");
    UsageViewerSettings where = settings;
    where.colourDisplay = colour;
    int status = -1;
    // The run gives back a stop when it ended otherwise, so false is the good case. The status
    // starts at -1 so that a viewer that never returned cannot pass for one that gave 0.
    EXPECT_FALSE(fresh.run([&] { status = runUsageViewer(t, where); }));
    EXPECT_EQ(status, 0);
  }
}

TEST_F(UsageViewerTest, NoUsageFilesYet) {
  h.call([&](HeadlessMachine& m) {
    EXPECT_NE(m.row(12).find("No usage recorded yet"), std::string::npos);
  });
  // Enter on the empty list must ring the bell and stay there; Esc then leaves.
  h.type("\r\x1b");
  ASSERT_TRUE(runViewer(settings));
  EXPECT_EQ(h.bells(), 1);  // Enter has no month to show
  // The screen is left black, the cursor at the top left.
  EXPECT_EQ(h.attrAt(12, 40), 0x07);
  // The cursor counts from 0, unlike the rows and columns given to row and attrAt, which count
  // from 1.
  EXPECT_EQ(h.screen().cursorRow(), 0);
  EXPECT_EQ(h.screen().cursorColumn(), 0);
}

// A drive that is not there is treated like a directory without usage files: the same message, and
// a normal end with status 0.
TEST_F(UsageViewerTest, AMissingDriveShowsNoMonths) {
  UsageViewerSettings elsewhere{'Q', "\\MENUDIR\\", true};
  bool empty = false;
  h.call([&](HeadlessMachine& m) { empty = m.row(12).find("No usage recorded yet") != std::string::npos; });
  h.type("\x1b");
  ASSERT_TRUE(runViewer(elsewhere));
  EXPECT_TRUE(empty);
}

TEST_F(UsageViewerTest, ForeignAndDamagedFilesNeitherStopNorFoolIt) {
  // One well-formed record, used under several file names. Its start is in March 1989, yet it
  // counts in whichever month the file is named for, as the June file below shows.
  std::string good = encodeUsageRecord("04-", "Mail", 605890800, 90);
  platform::Dos& dos = h.dos();
  // Garbage, then a record of operator 77: there are only 64.
  ASSERT_TRUE(dos.replaceFile("C:\\MENUDIR\\USEM03.Y89",
                              "\x01\x02garbage\r\n"s + std::string(5000, '\xff') + "\r\n" +
                                  encodeUsageRecord("77-", "Nobody", 605890800, 30) + good));
  ASSERT_TRUE(dos.replaceFile("C:\\MENUDIR\\USEM13.Y89", good));  // no month 13
  ASSERT_TRUE(dos.replaceFile("C:\\MENUDIR\\USEMXX.Y89", good));
  // A directory with a month's file name must not be listed as a month.
  ASSERT_TRUE(dos.makeDirectory("C:\\MENUDIR\\USEM05.Y89"));
  ASSERT_TRUE(dos.replaceFile("C:\\MENUDIR\\MENU.DAT", "short"));  // no names in it
  // A host file in small letters is still the month's file.
  std::ofstream(h.hostPathOfDrive('C') + "/MENUDIR/usem06.y89", std::ios::binary) << good << good;

  std::vector<UsageMonthSummary> months = loadUsageMonths(dos, settings.folder());
  // March and June alone are left: month 13, the XX name and the directory give no entry, not even
  // an empty one.
  ASSERT_EQ(months.size(), 2u);
  EXPECT_EQ(months[0].month, (UsageMonth{1989, 6}));
  EXPECT_EQ(months[0].runs, 2);
  EXPECT_EQ(months[1].month, (UsageMonth{1989, 3}));
  EXPECT_EQ(months[1].runs, 1);
  // Two garbage lines, the 5000 bytes being one of them, and the four lines of the record of
  // operator 77: 2 + 4 = 6.
  EXPECT_EQ(months[1].skippedLines, 6u);

  std::string report;
  // June is newer and stands first, so one step down reaches March.
  h.key(downKey, 0).type("\r").call([&](HeadlessMachine& m) { report = m.dump(); });
  h.type("\x1b\x1b");
  ASSERT_TRUE(runViewer(settings));
  EXPECT_NE(report.find("6 damaged lines passed over"), std::string::npos);
  // The refused record must not appear as a row either, beside being counted as damage.
  EXPECT_EQ(report.find("77)"), std::string::npos);
  EXPECT_NE(report.find("04)        "), std::string::npos);  // number only: no name known
}

TEST_F(UsageViewerTest, LongListsScrollWithTheBar) {
  nameOperators({{1, "ANN"}});
  for (int i = 0; i < 40; ++i) {
    char description[32];
    std::snprintf(description, sizeof description, "Item %02d", i);
    // Item i ran 1000 + i seconds, so by time the list runs Item 39 .. Item 00.
    runItem(1, "", description, {1989, 3, 1 + i / 2, 8 + i % 2, 0, 0}, 1000 + i);
  }
  std::vector<std::string> firstRows, lastRows;
  std::string afterPgDn;
  h.type("\r").key(f2, 0);
  // The window shows 16 rows, 5 to 20. PgDn moves the bar 15 entries, from Item 39 to Item 39 - 15
  // = 24, which is still in the first window, so the list has not scrolled yet.
  h.key(pgDnKey, 0).call([&](HeadlessMachine& m) {
    afterPgDn = m.row(20);
    EXPECT_EQ(m.attrAt(20, 3), attr(screen::shellColours(true).highlightBar));
  });
  // The last window is a full one: the 16 shortest items, 15 down to 00, with no blank rows after
  // them.
  h.key(endKey, 0).call([&](HeadlessMachine& m) {
    for (int r = 5; r <= 20; ++r) lastRows.push_back(trimmed(m.textAt(r, 3, 40)));
  });
  // Typed as a digit, 7 takes the list back to its top, so the first window must show again.
  h.type("7").call([&](HeadlessMachine& m) {
    for (int r = 5; r <= 20; ++r) firstRows.push_back(trimmed(m.textAt(r, 3, 40)));
  });
  h.type("\x1b\x1b");
  ASSERT_TRUE(runViewer(settings));
  // PgDn moves a window less one: the bar on the 16th row, Item 24.
  EXPECT_NE(afterPgDn.find("Item 24"), std::string::npos);
  ASSERT_EQ(lastRows.size(), 16u);
  EXPECT_EQ(lastRows.front(), "Item 15");
  EXPECT_EQ(lastRows.back(), "Item 00");
  EXPECT_EQ(firstRows.front(), "Item 39");
  EXPECT_EQ(firstRows.back(), "Item 24");
}

TEST(UsageViewerSettings, PathAndColourFromTheCommandLine) {
  HeadlessMachine h;
  platform::Dos& dos = h.dos();
  ASSERT_TRUE(dos.makeDirectory("C:\\MENUDIR"));
  ASSERT_TRUE(dos.makeDirectory("C:\\TOOLS"));
  // Made current so that two cases have something to resolve from: the relative path, and the
  // empty command line, which yields this directory.
  ASSERT_TRUE(dos.changeDirectory("C:\\TOOLS"));
  std::string hostUsage = h.hostPathOfDrive('C') + "/MENUDIR/USAGE.EXE";
  // The file is created so that the host path case names one that exists; its path must be turned
  // back into drive C and \MENUDIR\.
  std::ofstream(hostUsage) << "";
  // One way to start the viewer and the settings it must give. A Y or N decides the colour
  // whatever the mode, as "small letters" shows with Y in mode 7; without one, mode 3 means colour
  // and mode 7 monochrome.
  struct Case {
    const char* what;
    std::string programName;
    std::vector<std::string> args;
    int mode;
    char drive;
    std::string directory;
    bool colour;
  } cases[] = {
      {"as F7 starts it", "USAGE.EXE", {"C:\\MENUDIR\\USAGE.EXE", "Y"}, 3, 'C', "\\MENUDIR\\", true},
      {"monochrome", "USAGE.EXE", {"C:\\MENUDIR\\USAGE.EXE", "N"}, 3, 'C', "\\MENUDIR\\", false},
      {"small letters", "x", {"a:\\menudir\\usage.exe", "y"}, 7, 'A', "\\MENUDIR\\", true},
      {"path as argv[0] only", "C:\\MENUDIR\\USAGE.EXE", {"Y"}, 3, 'C', "\\MENUDIR\\", true},
      {"host path", "x", {hostUsage, "N"}, 3, 'C', "\\MENUDIR\\", false},
      {"relative path", "x", {"..\\MENUDIR\\USAGE.EXE"}, 3, 'C', "\\MENUDIR\\", true},
      {"nothing: current directory, mode decides", "USAGE.EXE", {}, 7, 'C', "\\TOOLS\\", false},
      {"at a root", "x", {"D:\\USAGE.EXE", "Y"}, 3, 'D', "\\", true},
  };
  for (const Case& c : cases) {
    UsageViewerSettings s = usageViewerSettings(dos, c.programName, c.args, c.mode);
    EXPECT_EQ(s.drive, c.drive) << c.what;
    EXPECT_EQ(s.directory, c.directory) << c.what;
    EXPECT_EQ(s.colourDisplay, c.colour) << c.what;
  }
}

TEST(UsageDurations, HoursMinutesSeconds) {
  EXPECT_EQ(formatDuration(0), "0:00:00");
  EXPECT_EQ(formatDuration(1800), "0:30:00");
  // Hours are not turned into days and may take more than two digits, while minutes and seconds
  // are padded to two.
  EXPECT_EQ(formatDuration(3600 * 1234 + 5 * 60 + 9), "1234:05:09");
  // A negative length shows as zero rather than with minus signs in its parts.
  EXPECT_EQ(formatDuration(-5), "0:00:00");
  EXPECT_EQ(monthTitle({1989, 3}), "March 1989");
  EXPECT_EQ(monthTitle({2000, 12}), "December 2000");
}

// A damaged length must not spoil a month's sum, whether it is far too large or below zero.
TEST(UsageSums, HugeOrNegativeTimesNeitherOverflowNorCount) {
  std::string bytes;
  // Added as they stand, a hundred of these would come to about 10^20, beyond the 9.2 * 10^18 an
  // int64_t can hold.
  for (int i = 0; i < 100; ++i) bytes += encodeUsageRecord("01-", "Big", 1, 999999999999999999LL);
  bytes += encodeUsageRecord("02-", "Back in time", 1, -50);
  UsageMonthSummary s = summarizeUsage({1989, 3}, bytes);
  EXPECT_EQ(s.runs, 100);
  // Each run counts for at most 10^12 seconds, so the sum is 10^14. The runs themselves are kept,
  // not refused as damage.
  EXPECT_EQ(s.seconds, 100 * 1000000000000LL);
  EXPECT_EQ(s.skippedLines, 4u);
  // The record with -50 seconds is passed over whole, four lines, so operator 2 gets no row.
  ASSERT_EQ(s.byOperator.size(), 1u);
}

}  // namespace
}  // namespace shell
