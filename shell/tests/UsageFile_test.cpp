#include "shell/UsageFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "platform/tests/ScopedEnv.h"

using namespace std::string_literals;

namespace shell {
namespace {

// The shell's clock rule: local time by TZ; these tests pin the zone the
// examples are given in.
class EasternTime : public ::testing::Test {
 private:
  // Set for the life of each test that uses this fixture. Tests that turn a start time into a
  // month need it, as the same second can fall in different months in different zones.
  platformtest::ScopedEnv tz_{"TZ", "EST5EDT"};
};

// 1989-03-14 10:00:00 EST.
constexpr int64_t march14at10 = 605890800;

TEST(UsageFileName, MonthAndYearOfTheFile) {
  struct Case {
    UsageMonth month;
    const char* name;
  } cases[] = {
      {{1989, 3}, "USEM03.Y89"}, {{1980, 1}, "USEM01.Y80"}, {{1999, 12}, "USEM12.Y99"},
      // From 2000 the last two digits: "Y100" is no DOS extension.
      {{2000, 1}, "USEM01.Y00"}, {{2026, 12}, "USEM12.Y26"}, {{2079, 6}, "USEM06.Y79"},
      // Out-of-range months are kept to the calendar.
      {{1989, 0}, "USEM01.Y89"}, {{1989, 13}, "USEM12.Y89"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(usageFileName(c.month), c.name) << c.month.year << "-" << c.month.month;
  }
}

// Two year digits can tell 100 years apart, and this range is just that long: 80 to 99 read as
// 1980 to 1999, and 00 to 79 as 2000 to 2079. One more year would give two months the same name.
TEST(UsageFileName, EveryMonthFrom1980To2079ReadsBackAsItself) {
  for (int year = 1980; year <= 2079; ++year) {
    for (int month = 1; month <= 12; ++month) {
      std::string name = usageFileName({year, month});
      ASSERT_EQ(name.size(), 10u);
      std::optional<UsageMonth> back = monthOfUsageFileName(name);
      ASSERT_TRUE(back) << name;
      EXPECT_EQ(*back, (UsageMonth{year, month})) << name;
    }
  }
}

TEST(UsageFileName, OtherNamesAreNoUsageFiles) {
  // Most of these miss the pattern in one place: a month off the calendar, a digit too few or too
  // many, a wrong extension letter or no dot.
  for (const char* name : {"USEM13.Y89", "USEM00.Y89", "USEM3.Y89", "USEM03.Y8", "USEM03.Y100",
                           "USEM03.X89", "USEMAB.Y89", "MESS03.001", "MENU.DAT", "", "USEM03Y89",
                           "USEM03.Y8A"}) {
    EXPECT_FALSE(monthOfUsageFileName(name)) << name;
  }
  // Letter case does not matter when reading a name, though names are written in capitals.
  EXPECT_EQ(monthOfUsageFileName("usem03.y89"), (UsageMonth{1989, 3}));
}

TEST_F(EasternTime, FileOfAStartTimeIsItsLocalMonth) {
  EXPECT_EQ(usageFileNameForStart(march14at10), "USEM03.Y89");
  // 23:59 on 31 March local time is already April in UTC.
  EXPECT_EQ(usageFileNameForStart(607409940), "USEM03.Y89");
  // Sixty seconds later it is midnight local time, the first second of April.
  EXPECT_EQ(usageFileNameForStart(607409940 + 60), "USEM04.Y89");
  EXPECT_EQ(usageFileNameForStart(947955600), "USEM01.Y00");
}

TEST(UsageRecordEncoding, BytesAsTheShellAppendsThem) {
  // The s suffix keeps the zero bytes; as a plain char pointer the expected text would end at the
  // first one, after 605890800.
  EXPECT_EQ(encodeUsageRecord("07-", "Word Processor", march14at10, 1800),
            "07-\r\nWord Processor\r\n605890800\0\r\n1800\0\r\n"s);
  // MENU.LOG's line 4 comes with its line end; it is written once.
  EXPECT_EQ(encodeUsageRecord("12-ALPHA\n", "Ledger", 1, 11),
            "12-ALPHA\r\nLedger\r\n1\0\r\n11\0\r\n"s);
}

TEST(UsageRecordEncoding, FieldsNeverSplitTheRecord) {
  // A zero byte ends a field as "%s" would; a line end inside would make a
  // fifth line and shift every record after it.
  EXPECT_EQ(encodeUsageRecord("03-X\r\nY", "Calc\0junk"s, 5, 20),
            "03-X\r\nCalc\r\n5\0\r\n20\0\r\n"s);
  // The description stops at its first line end, so "lines" is dropped rather than joined on.
  EXPECT_EQ(encodeUsageRecord("03-", "two\nlines", 5, 20), "03-\r\ntwo\r\n5\0\r\n20\0\r\n"s);
  // An empty description still gets its own line, since a record is found by its four lines. A
  // negative start time is written with its sign.
  EXPECT_EQ(encodeUsageRecord("03-", "", -5, 20), "03-\r\n\r\n-5\0\r\n20\0\r\n"s);
}

TEST(UsageFileReading, RecordsComeBackAsWritten) {
  std::string bytes = encodeUsageRecord("07-", "Word Processor", march14at10, 1800) +
                      encodeUsageRecord("12-ALPHA\n", "Ledger", march14at10 + 4000, 11) +
                      encodeUsageRecord("63-", "", march14at10 + 9000, 123456789);
  UsageFileContents c = decodeUsageFile(bytes);
  ASSERT_EQ(c.records.size(), 3u);
  EXPECT_EQ(c.skippedLines, 0u);
  EXPECT_EQ(c.records[0].operatorNumber, 7);
  EXPECT_EQ(c.records[0].project, "");
  EXPECT_EQ(c.records[0].description, "Word Processor");
  EXPECT_EQ(c.records[0].startTime, march14at10);
  EXPECT_EQ(c.records[0].seconds, 1800);
  EXPECT_EQ(c.records[1].operatorNumber, 12);
  // The project is what follows the dash of the first line; "07-" above gives an empty one.
  EXPECT_EQ(c.records[1].project, "ALPHA");
  EXPECT_EQ(c.records[1].seconds, 11);
  EXPECT_EQ(c.records[2].operatorNumber, 63);
  EXPECT_EQ(c.records[2].description, "");
  EXPECT_EQ(c.records[2].seconds, 123456789);
}

TEST(UsageFileReading, DamagedPartsAreSkippedAndTheRestIsRead) {
  std::string good1 = encodeUsageRecord("01-", "Mail", 100, 50);
  std::string good2 = encodeUsageRecord("02-P", "Draw", 200, 60);
  struct Case {
    const char* what;
    std::string bytes;
    size_t records;
    size_t skipped = 0;
  } cases[] = {
      {"empty file", "", 0},
      {"garbage before", "hello\r\n\x01\x02\r\n" + good1 + good2, 2},
      {"garbage between", good1 + "##\r\n" + good2, 2},
      {"half a record between", good1 + "05-\r\nCut off\r\n" + good2, 2},
      {"last record cut short", good1 + good2.substr(0, good2.size() - 6), 1},
      {"time line not a number", good1 + "03-\r\nX\r\n12ab\0\r\n5\0\r\n"s + good2, 2},
      {"plain LF line ends", "04-\nEdit\n7\0\n30\0\n"s, 1},
      {"no line end at the very end", "04-\r\nEdit\r\n7\0\r\n30"s, 1},
      {"Ctrl-Z ends the file", good1 + "\x1a" + good2, 1},
      {"operator without digits", "AB-\r\nEdit\r\n7\0\r\n30\0\r\n"s + good1, 1},
      {"a number past 64 bits", "04-\r\nEdit\r\n7\0\r\n99999999999999999999\0\r\n"s + good1, 1},
      // There are 64 operators: a record of another is damaged, all four lines.
      {"operator over 63", "64-\r\nEdit\r\n7\0\r\n30\0\r\n"s + good1, 1, 4},
      {"operator 99", good1 + "99-X\r\nEdit\r\n7\0\r\n30\0\r\n"s + good2, 2, 4},
      {"a negative time", good1 + "05-\r\nBack\r\n7\0\r\n-30\0\r\n"s, 1, 4},
  };
  for (const Case& c : cases) {
    UsageFileContents contents = decodeUsageFile(c.bytes);
    EXPECT_EQ(contents.records.size(), c.records) << c.what;
    if (c.skipped) {
      EXPECT_EQ(contents.skippedLines, c.skipped) << c.what;
    }
    for (const UsageRecord& r : contents.records) EXPECT_LT(r.operatorNumber, 64) << c.what;
  }
}

TEST(UsageFileReading, OverLongLinesAreCutNotSplit) {
  std::string longDescription(10000, 'D');
  std::string bytes = encodeUsageRecord("08-", longDescription, 300, 40) +
                      encodeUsageRecord("09-", "After", 400, 41);
  UsageFileContents c = decodeUsageFile(bytes);
  ASSERT_EQ(c.records.size(), 2u);
  EXPECT_EQ(c.records[0].description, std::string(255, 'D'));
  EXPECT_EQ(c.records[1].description, "After");

  // Lines about the cut, fed a byte at a time: 255 characters and CR LF, 254
  // and a lone CR before more, 256 and CR LF.
  const std::string edge = "01-\r\n"s + std::string(255, 'a') + "\r\n1\0\r\n2\0\r\n"s + "02-\r\n"s +
                           std::string(254, 'b') + "\rzz\r\n1\0\r\n2\0\r\n"s + "03-\r\n"s +
                           std::string(256, 'c') + "\r\n1\0\r\n2\0\r\n"s;
  std::vector<std::string> descriptions;
  UsageRecordReader reader([&](const UsageRecordView& r) { descriptions.emplace_back(r.description); });
  for (char ch : edge) reader.feed(std::string_view(&ch, 1));
  reader.finish();
  EXPECT_EQ(reader.skippedLines(), 0u);
  // The lone CR ends the text of a field, as it does when the file is read whole.
  EXPECT_EQ(descriptions, (std::vector<std::string>{std::string(255, 'a'), std::string(254, 'b'),
                                                    std::string(255, 'c')}));
  std::vector<std::string> whole;
  for (const UsageRecord& r : decodeUsageFile(edge).records) whole.push_back(r.description);
  EXPECT_EQ(whole, descriptions);
}

TEST(UsageFileReading, AnyBytesAreReadWithoutHarm) {
  std::mt19937 random(7);
  std::string good = encodeUsageRecord("10-", "Found", 500, 77);
  for (int round = 0; round < 300; ++round) {
    size_t length = random() % 2000;
    std::string bytes(length, '\0');
    for (char& ch : bytes) {
      // Mostly line ends, digits and zero bytes, so that near-records occur.
      static const char alphabet[] = "\r\n\r\n0123456789-\0\x1a xA";
      ch = (random() % 4 == 0) ? static_cast<char>(random() % 256)
                               : alphabet[random() % (sizeof alphabet - 1)];
    }
    std::vector<UsageRecord> whole;
    const size_t skipped = forEachUsageRecord(bytes, [&](const UsageRecord& r) {
      EXPECT_GE(r.operatorNumber, 0);
      EXPECT_LE(r.operatorNumber, 63);
      EXPECT_LE(r.description.size(), 255u);
      whole.push_back(r);
    });
    // Fed in pieces of any size, the same records and the same lines passed over.
    std::vector<UsageRecord> pieces;
    UsageRecordReader reader([&](const UsageRecordView& r) {
      pieces.push_back({r.operatorNumber, std::string(r.project), std::string(r.description), r.startTime, r.seconds});
    });
    for (size_t at = 0; at < bytes.size();) {
      const size_t n = std::min(bytes.size() - at, 1 + static_cast<size_t>(random() % 300));
      reader.feed(std::string_view(bytes).substr(at, n));
      at += n;
    }
    reader.finish();
    EXPECT_EQ(reader.skippedLines(), skipped) << round;
    ASSERT_EQ(pieces.size(), whole.size()) << round;
    for (size_t i = 0; i < whole.size(); ++i) {
      EXPECT_EQ(pieces[i].description, whole[i].description) << round;
      EXPECT_EQ(pieces[i].project, whole[i].project) << round;
      EXPECT_EQ(pieces[i].startTime, whole[i].startTime) << round;
      EXPECT_EQ(pieces[i].seconds, whole[i].seconds) << round;
    }
    // A good record after a line end is always found, whatever came before,
    // unless the garbage held a Ctrl-Z, which ends a text file.
    if (bytes.find('\x1a') == std::string::npos) {
      UsageFileContents c = decodeUsageFile(bytes + "\r\n" + good);
      ASSERT_FALSE(c.records.empty()) << round;
      EXPECT_EQ(c.records.back().description, "Found") << round;
      EXPECT_EQ(c.records.back().seconds, 77) << round;
    }
  }
}

}  // namespace
}  // namespace shell
