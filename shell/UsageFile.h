#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// The monthly usage files "USEMmm.Yyy" of the data directory. A file is a DOS
// text file of records appended one after another, 4 lines each:
//   1  operator number as two digits, "-", project name   ("07-ALPHA")
//   2  description of the item                            ("Word Processor")
//   3  start time, seconds since 1970 UTC, then a zero byte
//   4  seconds the item ran, then a zero byte
// The shell writes them (recordUsage); USAGE.EXE and `zarvek usage` read them.

// One record as read back.
struct UsageRecord {
  int operatorNumber = 0;    // the two digits of line 1 (0..63)
  std::string project;       // line 1 after the "-"; empty when none was asked
  std::string description;   // line 2
  int64_t startTime = 0;     // line 3
  int64_t seconds = 0;       // line 4
};

// A month of the calendar, as usage files are kept.
struct UsageMonth {
  int year = 1980;  // full year
  int month = 1;    // 1..12
  bool operator==(const UsageMonth&) const = default;
  auto operator<=>(const UsageMonth&) const = default;
};

// The file name of a month, "USEM03.Y89" for March 1989. The year part is the
// year less 1900 for the years up to 1999; from 2000 on it is the year's last
// two digits ("USEM01.Y00" for January 2000), because "Y100" is no valid DOS
// extension and DOS would cut it to "Y10", pouring ten years into one file.
// Months outside 1..12 are clamped to that range.
std::string usageFileName(UsageMonth m);
// The file name for a record started at `startTime` (seconds since 1970 UTC),
// by the month of that moment in the host's local time.
std::string usageFileNameForStart(int64_t startTime);
// The month a usage file name stands for ("USEM03.Y89", any case), or none for
// any other name. Two-digit years below 80 are read as 20yy, the rest as 19yy.
std::optional<UsageMonth> monthOfUsageFileName(std::string_view fileName);
// The month of a start time in the host's local time.
UsageMonth monthOfStart(int64_t startTime);

// The bytes of one record exactly as the shell appends it in text mode (LF
// becomes CR LF):
//   operatorLine CR LF   description CR LF   start NUL CR LF   seconds NUL CR LF
// operatorLine is line 4 of MENU.LOG ("07-" or "12-ALPHA"), with or without
// its line end. A field is cut at a zero byte, CR or LF within it, so that a
// record is always exactly 4 lines.
std::string encodeUsageRecord(std::string_view operatorLine, std::string_view description,
                              int64_t startTime, int64_t seconds);

// One record as the reader finds it: the texts are views into the reader's
// own lines, valid only while the record is handed over.
struct UsageRecordView {
  int operatorNumber = 0;
  std::string_view project;
  std::string_view description;
  int64_t startTime = 0;
  int64_t seconds = 0;
};

// Reads the records of a usage file from its bytes, fed in pieces of any size,
// in memory that does not grow with the file. Any content is accepted: a
// record whose first line does not begin with two digits and "-", or whose
// time lines are no decimal numbers, is skipped line by line until the next
// one that fits, so that a damaged or foreign part never hides the records
// after it. A record that fits but names an operator over 63 (there are 64)
// or a negative time is damaged: its four lines are passed over. Lines are
// read as text (CR LF, Ctrl-Z ends the file); over-long lines are cut to 255
// characters. Each good record is handed to `onRecord` as it is found.
class UsageRecordReader {
 public:
  using OnRecord = std::function<void(const UsageRecordView&)>;
  explicit UsageRecordReader(OnRecord onRecord);
  void feed(std::string_view bytes);
  // The file has ended: a last line without line end counts, and lines that
  // make no record are passed over.
  void finish();
  // The lines passed over so far, damaged records' included.
  size_t skippedLines() const { return skipped_; }

  static constexpr size_t maxLine = 255;

 private:
  // A line as kept: its first maxLine + 1 bytes (one more than is used, so
  // that a CR before the line end is known), and whether more were dropped.
  struct Line {
    char text[maxLine + 1];
    size_t size = 0;
    bool cut = false;
  };
  void append(const char* bytes, size_t count);
  void endLine(bool atLineFeed);
  void take();  // tries the window of lines for a record

  OnRecord onRecord_;
  // A ring: the window of the next four lines, then the line being read,
  // lines_[(first_ + held_) % 4].
  Line lines_[4];
  size_t first_ = 0, held_ = 0;
  bool lineBegun_ = false;
  bool ended_ = false;  // Ctrl-Z seen
  size_t skipped_ = 0;
};

// Reads the records of a usage file's bytes held whole, as the reader above.
// Returns the number of lines skipped.
size_t forEachUsageRecord(std::string_view bytes,
                          const std::function<void(const UsageRecord&)>& onRecord);

struct UsageFileContents {
  std::vector<UsageRecord> records;
  size_t skippedLines = 0;
};
UsageFileContents decodeUsageFile(std::string_view bytes);

}  // namespace shell
