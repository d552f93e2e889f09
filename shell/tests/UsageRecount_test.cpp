// The totals USAGE.EXE shows and the rows `zarvek usage` writes, against a
// recount of crafted usage files: the good records the test put in them, and
// the damaged lines it put between them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Headless.h"
#include "platform/tests/HostAccounts.h"
#include "platform/tests/ScopedEnv.h"
#include "screen/TextHelpers.h"
#include "shell/OperatorFile.h"
#include "shell/SessionLog.h"
#include "shell/UsageExport.h"
#include "shell/UsageFile.h"
#include "shell/UsageMonths.h"

using namespace std::string_literals;

namespace shell {
namespace {

using platform::DateTime;

// One piece of a crafted file: a good record (the shell's bytes) or damage.
struct Piece {
  int op = -1;  // -1: damage
  std::string project, item;
  DateTime start;
  int64_t seconds = 0;
  // For a good record: the CSV field its project becomes (code page 437 made
  // UTF-8, a formula kept a text). For damage: the bytes and how many of
  // their lines the reader must pass over.
  std::string projectInCsv;
  std::string damage;
  size_t damagedLines = 0;
};

// The CSV form of the project is given by hand, so the expected row does not depend on the
// conversion under test.
Piece record(int op, std::string project, std::string item, DateTime start, int64_t seconds,
             std::string projectInCsv) {
  Piece p;
  p.op = op;
  p.project = std::move(project);
  p.item = std::move(item);
  p.start = start;
  p.seconds = seconds;
  p.projectInCsv = std::move(projectInCsv);
  return p;
}

// Leaves op at -1, the mark by which SetUp, goodRecords and the recount tell damage from records.
// `lines` is how much the reader's count of damaged lines must grow: a refused record of four
// lines counts 4, not 1.
Piece damage(std::string bytes, size_t lines) {
  Piece p;
  p.damage = std::move(bytes);
  p.damagedLines = lines;
  return p;
}

// The pieces stand in the order of their bytes in the file. The files must be listed oldest month
// first, since the CSV rows are compared one by one with the records in this order.
struct CraftedFile {
  std::string name;
  std::vector<Piece> pieces;
};

// RFC 4180 lines to fields (quoted fields, doubled quotes, CR LF line ends).
std::vector<std::vector<std::string>> parseCsv(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  // `quoted` is true between an opening and a closing quote, where commas and line ends are plain
  // data. `any` tells an empty text, which is valid and has no rows, from one that breaks off.
  bool quoted = false, any = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // Two quotes inside a quoted field stand for one, so this must be tested before the closing
      // quote. The field "A,""B""" comes out as A,"B": both pairs give a quote and the last quote
      // closes the field.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      row.push_back(field);
      field.clear();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      row.push_back(field);
      rows.push_back(row);
      row.clear();
      field.clear();
      // Skips the LF of the pair, which would otherwise begin the next row's first field.
      ++i;
    } else {
      field += c;
    }
    any = true;
  }
  // A proper last line leaves row and field empty, so anything still held means its CR LF is
  // absent. EXPECT is used because ASSERT cannot return from a function that gives back a value.
  EXPECT_TRUE(!any || (row.empty() && field.empty())) << "the last line has no CR LF";
  return rows;
}

// Starts at zero, so a map's operator[] can make an entry at its first use and add to it at once.
// The defaulted comparison lets whole maps be compared with EXPECT_EQ.
struct Sum {
  int64_t runs = 0, seconds = 0;
  bool operator==(const Sum&) const = default;
};

// Holds the crafted files twice over: as pieces, from which the tests recount, and as the bytes
// SetUp writes for the code under test to read. A new piece in `files` therefore changes the
// expected sums by itself, but not the figures spelled out in the tests.
class UsageRecount : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(h.dos().makeDirectory("C:\\MENUDIR"));
    // Every operator has a slot of fixed size at number times record size, and zero bytes fill the
    // unused ones. Operator 12 is left without a name on purpose of the recount: its CSV name must
    // be empty.
    std::string table(operatorFileSize, '\0');
    for (const auto& [op, name] : std::vector<std::pair<int, std::string>>{{3, "CAROL@ACCOUNTS"}, {7, "ANN"}}) {
      OperatorRecord r;
      r.password = "PW";
      r.name = name;
      table.replace(static_cast<size_t>(op) * operatorRecordSize, operatorRecordSize,
                    encodeOperatorRecord(r, DateTime{}));
    }
    ASSERT_TRUE(h.dos().replaceFile("C:\\MENUDIR\\MENU.DAT", table));
    for (const CraftedFile& f : files) {
      std::string bytes;
      for (const Piece& p : f.pieces) {
        if (p.op < 0) {
          // Damage goes in byte for byte at its place, so the reader has to find the next good
          // record after it.
          bytes += p.damage;
          continue;
        }
        const int64_t start = secondsSinceEpochOfLocal(p.start);
        // Each record lies in the file the shell would append it to.
        EXPECT_EQ(usageFileNameForStart(start), f.name) << p.item;
        // The operator number and project share the record's first field: operator 7 with ALPHA
        // gives "07-ALPHA", and without a project "07-".
        bytes += encodeUsageRecord(screen::formatted("%02d-", p.op) + p.project, p.item, start, p.seconds);
      }
      ASSERT_TRUE(h.dos().replaceFile("C:\\MENUDIR\\" + f.name, bytes));
    }
  }

  // `zarvek usage` with these arguments: status, standard output and error.
  struct Ran {
    UsageCommandStatus status;
    std::string out, err;
  };
  // Runs the command inside the test on this fixture's disk, with string streams in place of
  // standard output and error, so both can be compared whole.
  Ran command(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const UsageCommandStatus status = runUsageCommand(args, out, err, h.dos());
    return {status, out.str(), err.str()};
  }

  // The good records of the files whose month is from..to (YYYYMM, both included).
  std::vector<const Piece*> goodRecords(int from = 0, int to = 999999) const {
    std::vector<const Piece*> good;
    for (const CraftedFile& f : files) {
      // Dereferenced unchecked, so each name in `files` must be a valid month's file name.
      const UsageMonth m = *monthOfUsageFileName(f.name);
      // Year times 100 plus month keeps the order of dates in one number: March 1989 is 198903,
      // and the defaults 0 and 999999 take in all of them.
      if (m.year * 100 + m.month < from || m.year * 100 + m.month > to) continue;
      for (const Piece& p : f.pieces)
        if (p.op >= 0) good.push_back(&p);
    }
    return good;
  }

  // Declared before h, so it is built first and destroyed last. The local starts become seconds
  // under this zone: 10:00 on 14 March 1989 is 605890800.
  platformtest::ScopedEnv tz_{"TZ", "EST5EDT"};
  platform::HeadlessMachine h;
  // March has four good records of 1800 + 11 + 600 + 1200 = 3611 seconds and 1 + 4 + 4 + 2 = 11
  // damaged lines; April has 120 + 4000 = 4120 seconds and no damage. The s suffix on some damage
  // keeps its zero bytes, where a plain literal would end at the first.
  const std::vector<CraftedFile> files = {
      {"USEM03.Y89",
       {
           damage("\x01\x02 not a record\r\n", 1),
           record(7, "", "Word Processor", {1989, 3, 14, 10, 0, 0}, 1800, ""),
           record(12, "A,\"B\"", "Ledger", {1989, 3, 20, 14, 0, 0}, 11, "A,\"B\""),
           damage("77-\r\nNo such operator\r\n605890800\0\r\n60\0\r\n"s, 4),
           record(3, "=SUM(A1)", "Word Processor", {1989, 3, 22, 9, 0, 0}, 600, "'=SUM(A1)"),
           damage("05-\r\nBack in time\r\n605890800\0\r\n-60\0\r\n"s, 4),
           // Started before midnight at the month's end, ended in April: March's.
           record(7, "ALPHA", "Calc", {1989, 3, 31, 23, 59, 50}, 1200, "ALPHA"),
           damage("05-\r\nCut off\r\n", 2),
       }},
      {"USEM04.Y89",
       {
           record(3, "CAF\x82", "Draw", {1989, 4, 1, 8, 0, 0}, 120, "CAF\xc3\xa9"),
           record(7, "ALPHA", "Calc", {1989, 4, 30, 17, 0, 0}, 4000, "ALPHA"),
       }},
      {"USEM05.Y89", {}},  // an empty month
      {"USEM06.Y89", {damage("garbage\r\nmore garbage\r\n", 2)}},
  };
};

TEST_F(UsageRecount, EveryMonthsTotalsAreTheRecount) {
  const std::vector<UsageMonthSummary> months = loadUsageMonths(h.dos(), "C:\\MENUDIR\\");
  ASSERT_EQ(months.size(), files.size());
  for (const CraftedFile& f : files) {
    SCOPED_TRACE(f.name);
    const UsageMonth month = *monthOfUsageFileName(f.name);
    // Looked up by month, since loadUsageMonths lists the newest first and `files` the oldest
    // first.
    auto found = std::find_if(months.begin(), months.end(), [&](const UsageMonthSummary& m) { return m.month == month; });
    ASSERT_NE(found, months.end());
    Sum whole;
    size_t damaged = 0;
    std::map<int, Sum> operators;
    std::map<std::string, Sum> items, projects;
    for (const Piece& p : f.pieces) {
      damaged += p.damagedLines;
      if (p.op < 0) continue;
      // One record counts in four sums: the month's and those of its operator, item and project.
      // The projects are keyed by the file's own bytes, so CAF\x82 and =SUM(A1) appear here
      // without the changes made for CSV.
      for (Sum* s : {&whole, &operators[p.op], &items[p.item], &projects[p.project]}) {
        s->runs += 1;
        s->seconds += p.seconds;
      }
    }
    // Damage alone does not make a file unreadable: June, which holds nothing else, must be
    // readable with no runs.
    EXPECT_TRUE(found->readable);
    EXPECT_EQ(found->runs, whole.runs);
    EXPECT_EQ(found->seconds, whole.seconds);
    EXPECT_EQ(found->skippedLines, damaged);
    std::map<int, Sum> shownOperators;
    std::map<std::string, Sum> shownItems, shownProjects;
    // A key listed twice would overwrite its first entry and leave too small a sum, so the
    // comparison also catches totals that were not merged.
    for (const UsageTotal& t : found->byOperator) shownOperators[t.operatorNumber] = {t.runs, t.seconds};
    for (const UsageTotal& t : found->byItem) shownItems[t.key] = {t.runs, t.seconds};
    for (const UsageTotal& t : found->byProject) shownProjects[t.key] = {t.runs, t.seconds};
    EXPECT_EQ(shownOperators, operators);
    EXPECT_EQ(shownItems, items);
    EXPECT_EQ(shownProjects, projects);
  }
}

TEST_F(UsageRecount, EveryGoodRecordIsACsvRowAndTheDamageIsCounted) {
  const Ran ran = command({"--csv"});
  EXPECT_EQ(ran.status, UsageCommandStatus::done);
  const auto rows = parseCsv(ran.out);
  const std::vector<const Piece*> good = goodRecords();
  // One row more than the records, for the heading. A damaged piece taken for a record would show
  // here first.
  ASSERT_EQ(rows.size(), good.size() + 1);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"operator", "name", "project", "item", "start", "seconds"}));
  // The names as shown, without the part from the @ that CAROL has in MENU.DAT.
  const std::map<int, std::string> names = {{3, "CAROL"}, {7, "ANN"}};
  for (size_t i = 0; i < good.size(); ++i) {
    const Piece& p = *good[i];
    SCOPED_TRACE(p.item);
    // The start is written in local time without a zone, just as the piece states it.
    const std::string start = screen::formatted("%04d-%02d-%02dT%02d:%02d:%02d", p.start.year, p.start.month,
                                                p.start.day, p.start.hour, p.start.minute, p.start.second);
    EXPECT_EQ(rows[i + 1], (std::vector<std::string>{std::to_string(p.op), names.count(p.op) ? names.at(p.op) : "",
                                                     p.projectInCsv, p.item, start, std::to_string(p.seconds)}));
  }
  // The quotes as RFC 4180 writes them.
  EXPECT_NE(ran.out.find("\r\n12,,\"A,\"\"B\"\"\",Ledger,"), std::string::npos) << ran.out;
  // Damage is told on standard error, one line for each file that has some, so the CSV stays clean
  // and the status is still done. April and May have none and are not named.
  EXPECT_EQ(ran.err,
            "zarvek usage: USEM03.Y89: 11 damaged lines passed over\n"
            "zarvek usage: USEM06.Y89: 2 damaged lines passed over\n");
}

TEST_F(UsageRecount, TotalsByItemAndByMonthAreTheRecountOfTheMonthsAsked) {
  // The range as it is typed, in both the `--from X` and the `--from=X` form, beside the same
  // range as numbers for goodRecords.
  struct Case {
    std::vector<std::string> range;
    int from, to;
  } cases[] = {
      {{}, 0, 999999},
      {{"--from", "1989-04"}, 198904, 999999},
      {{"--from=1989-03", "--to=1989-03"}, 198903, 198903},
      {{"--to", "1989-02"}, 0, 198902},  // no month at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.range));
    std::map<std::string, Sum> items;
    int64_t whole = 0;
    for (const Piece* p : goodRecords(c.from, c.to)) {
      items[p->item].runs += 1;
      items[p->item].seconds += p->seconds;
      whole += p->seconds;
    }
    std::vector<std::string> args = c.range;
    args.insert(args.end(), {"--by", "item", "--csv"});
    const Ran ran = command(args);
    EXPECT_EQ(ran.status, UsageCommandStatus::done);
    const auto rows = parseCsv(ran.out);
    // With no month in the range the heading is the only row; the loop below then does not run,
    // and nothing is divided by a `whole` of zero.
    ASSERT_EQ(rows.size(), items.size() + 1);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"item", "runs", "seconds", "share"}));
    int64_t longest = INT64_MAX;
    for (size_t i = 1; i < rows.size(); ++i) {
      ASSERT_EQ(rows[i].size(), 4u);
      ASSERT_TRUE(items.count(rows[i][0])) << rows[i][0];
      const Sum& s = items.at(rows[i][0]);
      EXPECT_EQ(rows[i][1], std::to_string(s.runs));
      EXPECT_EQ(rows[i][2], std::to_string(s.seconds));
      // The share is rounded to a tenth of a percent. Over all months Calc has 5200 of 7731
      // seconds: 1000 * 5200 / 7731 = 672.6 becomes 673, written 67.3.
      const long tenths = std::lround(1000.0 * static_cast<double>(s.seconds) / static_cast<double>(whole));
      EXPECT_EQ(rows[i][3], std::to_string(tenths / 10) + "." + std::to_string(tenths % 10));
      // Equal times may follow each other in either order; just a rise fails.
      EXPECT_LE(s.seconds, longest) << "longest first";
      longest = s.seconds;
    }
  }

  // By month: the empty month and the month of damage alone are there with nothing.
  const Ran months = command({"--by", "month", "--json"});
  EXPECT_EQ(months.status, UsageCommandStatus::done);
  // The shares are of all 3611 + 4120 = 7731 seconds: 3611 is 46.7% and 4120 is 53.3%.
  EXPECT_EQ(months.out,
            "[\n"
            "{\"month\":\"1989-03\",\"runs\":4,\"seconds\":3611,\"share\":46.7},\n"
            "{\"month\":\"1989-04\",\"runs\":2,\"seconds\":4120,\"share\":53.3},\n"
            "{\"month\":\"1989-05\",\"runs\":0,\"seconds\":0,\"share\":0.0},\n"
            "{\"month\":\"1989-06\",\"runs\":0,\"seconds\":0,\"share\":0.0}\n"
            "]\n");
  // No month in the range is no error in JSON either: the list is merely empty.
  const Ran none = command({"--json", "--to", "1989-01"});
  EXPECT_EQ(none.out, "[]\n");
}

TEST_F(UsageRecount, RecordsAsJsonAndAsTextInUtf8) {
  const Ran json = command({"--json", "--from", "1989-04", "--to", "1989-04"});
  EXPECT_EQ(json.out,
            "[\n"
            "{\"operator\":3,\"name\":\"CAROL\",\"project\":\"CAF\xc3\xa9\",\"item\":\"Draw\","
            "\"start\":\"1989-04-01T08:00:00\",\"seconds\":120},\n"
            "{\"operator\":7,\"name\":\"ANN\",\"project\":\"ALPHA\",\"item\":\"Calc\","
            "\"start\":\"1989-04-30T17:00:00\",\"seconds\":4000}\n"
            "]\n");
  const Ran quoted = command({"--json", "--to", "1989-03"});
  // JSON marks a quote with a backslash, where CSV doubles it.
  EXPECT_NE(quoted.out.find("\"project\":\"A,\\\"B\\\"\""), std::string::npos) << quoted.out;

  const Ran text = command({"--from", "1989-04"});
  std::istringstream lines(text.out);
  std::string heading, first;
  std::getline(lines, heading);
  std::getline(lines, first);
  EXPECT_EQ(heading.rfind("OP  NAME", 0), 0u);
  // Eight spaces follow the é, as many as a four-character name needs in this column; padding by
  // bytes would give seven.
  EXPECT_EQ(first, "03  CAROL            CAF\xc3\xa9        Draw" + std::string(35, ' ') +
                       "  1989-04-01T08:00:00           120");
  // The columns line up under the heading, counted in characters.
  EXPECT_EQ(heading.find("SECONDS") + 7, first.size() - 1) << "é is one character of two bytes";

  const Ran byOperator = command({"--by", "operator"});
  // ANN's three runs in two months: 1800 + 1200 + 4000 = 7000 seconds, which is 1:56:40.
  EXPECT_NE(byOperator.out.find("07) ANN                                       3     1:56:40"), std::string::npos)
      << byOperator.out;
}

// Each wrong command line must give its own message and the hint, and leave standard output empty,
// so that no half-made export is taken for a whole one.
TEST_F(UsageRecount, WrongOptionsAreRefusedAndNothingIsWritten) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--csv", "--json"}, "--csv and --json cannot go together"},
      {{"--from", "1989-3"}, "--from needs a month as YYYY-MM, not '1989-3'"},
      {{"--to=1989-13"}, "--to needs a month as YYYY-MM, not '1989-13'"},
      {{"--from", "1989-05", "--to", "1989-04"}, "--from 1989-05 is after --to 1989-04"},
      {{"--by", "week"}, "--by needs operator, item, project or month, not 'week'"},
      {{"--by"}, "--by needs a value"},
      {{"--all"}, "unknown option '--all'"},
      {{"USEM03.Y89"}, "unexpected argument 'USEM03.Y89'"},
  };
  for (const Case& c : cases) {
    const Ran ran = command(c.args);
    EXPECT_EQ(ran.status, UsageCommandStatus::wrongOption) << c.says;
    EXPECT_EQ(ran.out, "") << c.says;
    EXPECT_EQ(ran.err, "zarvek usage: "s + c.says + "\nTry 'zarvek usage --help' for more information.\n");
  }
  const Ran help = command({"--help"});
  EXPECT_EQ(help.status, UsageCommandStatus::done);
  EXPECT_EQ(help.out, usageCommandHelp);
}

// Both ways to fail: without the directory nothing is written, while a single unreadable file is
// named and the rows of the others still come out.
TEST(UsageCommand, NoDataDirectoryOrAFileThatCannotBeReadFails) {
  platformtest::ScopedEnv tz{"TZ", "EST5EDT"};
  platform::HeadlessMachine h;
  std::ostringstream out, err;
  EXPECT_EQ(runUsageCommand({}, out, err, h.dos()), UsageCommandStatus::failed);
  EXPECT_EQ(err.str(), "zarvek usage: no data directory C:\\MENUDIR\\ in the machine " + h.root() + "\n");

  REQUIRE_ROOT_FOR_ACCOUNTS();
  ASSERT_TRUE(h.dos().makeDirectory("C:\\MENUDIR"));
  // No MENU.DAT is written here, so the name stays empty in the row expected below, as does the
  // project of "01-".
  ASSERT_TRUE(h.dos().replaceFile("C:\\MENUDIR\\USEM03.Y89", encodeUsageRecord("01-", "Mail", 605890800, 50)));
  ASSERT_TRUE(h.dos().replaceFile("C:\\MENUDIR\\USEM04.Y89", encodeUsageRecord("02-", "Draw", 607410000, 60)));
  namespace fs = std::filesystem;
  // The other account must be able to pass through every directory from MENUDIR up to the
  // machine's root, so each is opened to it; the loop ends on reaching the root's parent.
  for (fs::path p = h.hostPathOfDrive('C') + "/MENUDIR"; p != fs::path(h.root()).parent_path(); p = p.parent_path())
    ASSERT_EQ(chmod(p.c_str(), 0755), 0) << p;
  ASSERT_EQ(chmod((h.hostPathOfDrive('C') + "/MENUDIR/USEM03.Y89").c_str(), 0644), 0);
  // Mode 0 does not keep root from reading, so the command has to run under another account to
  // meet the failure.
  ASSERT_EQ(chmod((h.hostPathOfDrive('C') + "/MENUDIR/USEM04.Y89").c_str(), 0), 0);
  // Another account may read March but not April: March is still written.
  EXPECT_TRUE(platformtest::asAccount(64123, 64123, [&] {
    // The streams and comparisons are inside the lambda, so a single bool carries the whole result
    // out.
    std::ostringstream o, e;
    return runUsageCommand({"--csv"}, o, e, h.dos()) == UsageCommandStatus::failed &&
           o.str() == "operator,name,project,item,start,seconds\r\n1,,,Mail,1989-03-14T10:00:00,50\r\n" &&
           e.str() == "zarvek usage: C:\\MENUDIR\\USEM04.Y89 cannot be read whole\n";
  }));
}

}  // namespace
}  // namespace shell
