#include "shell/UsageFile.h"

#include <algorithm>
#include <cstdio>
#include <deque>

#include "platform/Clock.h"
#include "platform/DosText.h"
#include "platform/TextFile.h"
#include "screen/TextHelpers.h"

namespace shell {

namespace {

constexpr size_t maxLine = 255;

using platform::dostext::isAsciiDigit;

// A field as "%s" writes it: up to the first zero byte; a line end inside
// would split the record, so it ends the field too.
std::string_view fieldText(std::string_view text) {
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
bool parseOperatorLine(std::string_view line, UsageRecord& r) {
  if (line.size() < 3 || !isAsciiDigit(line[0]) || !isAsciiDigit(line[1]) || line[2] != '-') return false;
  r.operatorNumber = (line[0] - '0') * 10 + (line[1] - '0');
  std::string_view project = fieldText(line.substr(3));
  while (!project.empty() && project.back() == ' ') project.remove_suffix(1);
  r.project = std::string(project);
  return true;
}

// The logical lines of a text file, each without its LF, cut to maxLine.
class LineSource {
 public:
  explicit LineSource(std::string_view bytes) : reader_(bytes) {}
  bool next(std::string& line) {
    std::string piece;
    if (!reader_.getLine(piece, maxLine + 1)) return false;
    line = piece;
    bool ended = !piece.empty() && piece.back() == '\n';
    // The rest of an over-long line comes in further pieces; drop them.
    while (!ended && reader_.getLine(piece, maxLine + 1)) {
      ended = !piece.empty() && piece.back() == '\n';
    }
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (line.size() > maxLine) line.resize(maxLine);
    return true;
  }

 private:
  platform::TextReader reader_;
};

}  // namespace

std::string usageFileName(UsageMonth m) {
  int month = std::clamp(m.month, 1, 12);
  int yearPart = m.year - 1900;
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

size_t forEachUsageRecord(std::string_view bytes,
                          const std::function<void(const UsageRecord&)>& onRecord) {
  // A window of the next four lines slides over the file: a record that fits
  // takes all four, anything else gives up its first line.
  LineSource source(bytes);
  std::deque<std::string> window;
  size_t skipped = 0;
  for (;;) {
    std::string line;
    while (window.size() < 4 && source.next(line)) window.push_back(std::move(line));
    if (window.empty()) break;
    UsageRecord r;
    std::optional<int64_t> start, seconds;
    bool fits = window.size() == 4 && parseOperatorLine(window[0], r) &&
                (start = parseNumberLine(window[2])) && (seconds = parseNumberLine(window[3]));
    if (!fits) {
      ++skipped;
      window.pop_front();
      continue;
    }
    r.description = std::string(fieldText(window[1]));
    r.startTime = *start;
    r.seconds = *seconds;
    onRecord(r);
    window.clear();
  }
  return skipped;
}

UsageFileContents decodeUsageFile(std::string_view bytes) {
  UsageFileContents contents;
  contents.skippedLines =
      forEachUsageRecord(bytes, [&](const UsageRecord& r) { contents.records.push_back(r); });
  return contents;
}

}  // namespace shell
