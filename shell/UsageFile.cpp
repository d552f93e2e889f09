/*
 * Names the monthly usage files, writes one record as bytes and reads records back. The reader
 * collects bytes into a ring of four lines; whenever four are held it tries them as a record,
 * which either uses them all up or gives up the first one. Pieces must be fed in file order and
 * followed by finish, which settles the last line and counts what is left over. The helpers for
 * contents held whole make both calls themselves.
 */
#include "shell/UsageFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/Clock.h"
#include "platform/DosText.h"
#include "platform/TextFile.h"
#include "screen/TextHelpers.h"

namespace shell {

namespace {

using platform::dostext::isAsciiDigit;

// A field as "%s" writes it: up to the first zero byte; a line end inside
// would split the record, so it ends the field too.
std::string_view fieldText(std::string_view text) {
  // The length 3 is given because the set begins with a zero byte; built from the literal alone
  // the view would be empty and nothing would be cut.
  size_t end = text.find_first_of(std::string_view("\0\r\n", 3));
  return end == std::string_view::npos ? text : text.substr(0, end);
}

// A decimal number as "%ld" wrote it, then optionally its zero byte(s) and
// trailing blanks. None for anything else or a value past 64 bits.
std::optional<int64_t> parseNumberLine(std::string_view line) {
  size_t i = 0;
  bool negative = false;
  if (i < line.size() && (line[i] == '-' || line[i] == '+')) {
    negative = line[i] == '-';
    ++i;
  }
  size_t firstDigit = i;
  uint64_t value = 0;
  while (i < line.size() && isAsciiDigit(line[i])) {
    // At most 18 digits, leading zeros included, keep the value below 10^18, so neither the cast
    // nor the minus sign can overflow.
    if (i - firstDigit >= 18) return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(line[i] - '0');
    ++i;
  }
  if (i == firstDigit) return std::nullopt;
  for (; i < line.size(); ++i) {
    char c = line[i];
    if (c != '\0' && c != ' ' && c != '\r') return std::nullopt;
  }
  int64_t v = static_cast<int64_t>(value);
  return negative ? -v : v;
}

// "dd-project": the operator number and the project.
bool parseOperatorLine(std::string_view line, UsageRecordView& r) {
  // Any two digits pass here; take sorts out the numbers from 64 up, so that such a record is
  // dropped as four lines and not line by line.
  if (line.size() < 3 || !isAsciiDigit(line[0]) || !isAsciiDigit(line[1]) || line[2] != '-') return false;
  r.operatorNumber = (line[0] - '0') * 10 + (line[1] - '0');
  std::string_view project = fieldText(line.substr(3));
  while (!project.empty() && project.back() == ' ') project.remove_suffix(1);
  r.project = project;
  return true;
}

constexpr int operatorCount = 64;

}  // namespace

std::string usageFileName(UsageMonth m) {
  int month = std::clamp(m.month, 1, 12);
  int yearPart = m.year - 1900;
  // A remainder can be negative in C++, so 100 is added before the second one. For 2005 the year
  // part 105 is replaced by 5, which gives "Y05".
  if (yearPart < 0 || yearPart > 99) yearPart = ((m.year % 100) + 100) % 100;
  return screen::formatted("USEM%02d.Y%02d", month, yearPart);
}

UsageMonth monthOfStart(int64_t startTime) {
  platform::DateTime t = platform::fromSecondsSinceEpochLocal(startTime);
  return UsageMonth{t.year, t.month};
}

std::string usageFileNameForStart(int64_t startTime) {
  return usageFileName(monthOfStart(startTime));
}

std::optional<UsageMonth> monthOfUsageFileName(std::string_view name) {
  // USEMmm.Yyy: exactly ten characters.
  if (name.size() != 10) return std::nullopt;
  const auto upper = [](char c) { return platform::dostext::asciiUpper(c); };
  const char* prefix = "USEM";
  for (int i = 0; i < 4; ++i) {
    if (upper(name[i]) != prefix[i]) return std::nullopt;
  }
  if (!isAsciiDigit(name[4]) || !isAsciiDigit(name[5]) || name[6] != '.' || upper(name[7]) != 'Y' ||
      !isAsciiDigit(name[8]) || !isAsciiDigit(name[9])) {
    return std::nullopt;
  }
  int month = (name[4] - '0') * 10 + (name[5] - '0');
  int yy = (name[8] - '0') * 10 + (name[9] - '0');
  if (month < 1 || month > 12) return std::nullopt;
  return UsageMonth{yy < 80 ? 2000 + yy : 1900 + yy, month};
}

std::string encodeUsageRecord(std::string_view operatorLine, std::string_view description,
                              int64_t startTime, int64_t seconds) {
  std::string text;
  text += fieldText(operatorLine);
  text += '\n';
  text += fieldText(description);
  text += '\n';
  text += std::to_string(startTime);
  text += '\0';
  text += '\n';
  text += std::to_string(seconds);
  text += '\0';
  text += '\n';
  platform::TextWriter writer;
  writer.put(text);
  return writer.bytes();
}

UsageRecordReader::UsageRecordReader(OnRecord onRecord) : onRecord_(std::move(onRecord)) {}

void UsageRecordReader::append(const char* bytes, size_t count) {
  Line& line = lines_[(first_ + held_) % 4];
  const size_t room = sizeof line.text - line.size;
  if (count > room) {
    line.cut = true;
    count = room;
  }
  std::memcpy(line.text + line.size, bytes, count);
  line.size += count;
}

void UsageRecordReader::endLine(bool atLineFeed) {
  Line& line = lines_[(first_ + held_) % 4];
  // CR LF is one line end; a CR elsewhere is a character of the line.
  if (atLineFeed && !line.cut && line.size > 0 && line.text[line.size - 1] == '\r') --line.size;
  // A line of 255 characters and a CR fills all 256 bytes, and its CR is gone by now; a 256th byte
  // that is no CR is dropped here.
  if (line.size > maxLine) line.size = maxLine;
  ++held_;
  lineBegun_ = false;
  take();
  // Cleared only after take, which may just have handed out views of this slot or given it up as
  // the oldest line.
  Line& next = lines_[(first_ + held_) % 4];
  next.size = 0;
  next.cut = false;
}

void UsageRecordReader::take() {
  // A window of the next four lines slides over the file: a record that fits
  // takes all four, anything else gives up its first line.
  while (held_ == 4) {
    auto text = [&](size_t i) {
      const Line& line = lines_[(first_ + i) % 4];
      return std::string_view(line.text, line.size);
    };
    UsageRecordView r;
    std::optional<int64_t> start, seconds;
    if (!parseOperatorLine(text(0), r) || !(start = parseNumberLine(text(2))) ||
        !(seconds = parseNumberLine(text(3)))) {
      // Only the first line is given up, since a record may begin at the next: a stray line before
      // a record counts as 1 skipped, and its slot then takes the record's fourth line.
      ++skipped_;
      first_ = (first_ + 1) % 4;
      held_ = 3;
      continue;
    }
    // All four lines are used up either way. Their bytes stay in place until endLine clears the
    // next slot, so the views in r hold during onRecord_.
    held_ = 0;
    if (r.operatorNumber >= operatorCount || *seconds < 0) {
      skipped_ += 4;
      return;
    }
    r.description = fieldText(text(1));
    r.startTime = *start;
    r.seconds = *seconds;
    onRecord_(r);
  }
}

void UsageRecordReader::feed(std::string_view bytes) {
  if (ended_) return;
  if (const void* z = std::memchr(bytes.data(), platform::endOfFileMark, bytes.size())) {
    bytes = bytes.substr(0, static_cast<size_t>(static_cast<const char*>(z) - bytes.data()));
    ended_ = true;
  }
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  while (p < end) {
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    if (lf == nullptr) {
      append(p, static_cast<size_t>(end - p));
      lineBegun_ = true;
      break;
    }
    // A line may arrive over several pieces. When a CR ends one piece and the LF begins the next,
    // the count here is zero and endLine still finds the CR in the kept text.
    append(p, static_cast<size_t>(lf - p));
    endLine(true);
    p = lf + 1;
  }
}

void UsageRecordReader::finish() {
  // This must come before the count below, as a last line without a line end may complete a
  // record.
  if (lineBegun_) endLine(false);
  // Fewer than four lines are left: none of them begins a record.
  skipped_ += held_;
  held_ = 0;
}

size_t forEachUsageRecord(std::string_view bytes,
                          const std::function<void(const UsageRecord&)>& onRecord) {
  UsageRecordReader reader([&](const UsageRecordView& v) {
    onRecord(UsageRecord{v.operatorNumber, std::string(v.project), std::string(v.description),
                         v.startTime, v.seconds});
  });
  reader.feed(bytes);
  reader.finish();
  return reader.skippedLines();
}

UsageFileContents decodeUsageFile(std::string_view bytes) {
  UsageFileContents contents;
  contents.skippedLines =
      forEachUsageRecord(bytes, [&](const UsageRecord& r) { contents.records.push_back(r); });
  return contents;
}

}  // namespace shell
