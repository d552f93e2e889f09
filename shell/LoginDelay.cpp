#include "shell/LoginDelay.h"

#include <algorithm>
#include <optional>

#include "platform/TextFile.h"
#include "shell/SessionLog.h"

namespace shell {

namespace {

constexpr int highestCount = 9999;
constexpr size_t readLimit = 64;

// Leading digits of a word as a number, at most `highest`; nothing without digits.
std::optional<int64_t> digitsAt(std::string_view text, size_t& at, int64_t highest) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  const size_t start = at;
  int64_t value = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    const int digit = text[at++] - '0';
    value = value > (highest - digit) / 10 ? highest : value * 10 + digit;
  }
  if (at == start) return std::nullopt;
  return value;
}

}  // namespace

int64_t refusalDelayMs(int count) {
  if (count <= 0) return 0;
  int64_t delay = firstRefusalDelayMs;
  for (int i = 1; i < count && delay < longestRefusalDelayMs; ++i) delay *= 2;
  return std::min(delay, longestRefusalDelayMs);
}

std::string encodeRefusalCount(const RefusalCount& refusals) {
  return platform::TextWriter::line(std::to_string(std::clamp(refusals.count, 0, highestCount)) + " " +
                                    std::to_string(std::max<int64_t>(refusals.lastMs, 0)));
}

RefusalCount parseRefusalCount(std::string_view bytes) {
  RefusalCount r;
  size_t at = 0;
  const auto count = digitsAt(bytes, at, highestCount);
  if (!count) return r;
  r.count = static_cast<int>(*count);
  r.lastMs = digitsAt(bytes, at, INT64_MAX / 10).value_or(0);
  return r;
}

int64_t clockMs(platform::Clock& clock) {
  const platform::DateTime now = clock.now();
  return secondsSinceEpochOfLocal(now) * 1000 + now.hundredths * 10;
}

int64_t remainingRefusalDelayMs(const RefusalCount& refusals, int64_t nowMs) {
  const int64_t delay = refusalDelayMs(refusals.count);
  const int64_t passed = nowMs - refusals.lastMs;
  return std::clamp<int64_t>(delay - std::max<int64_t>(passed, 0), 0, delay);
}

RefusalCount readRefusalCount(const DataFiles& files) {
  auto bytes = files.dos.readFile(files.settings.dataPath(refusalsFileName), readLimit);
  return bytes ? parseRefusalCount(*bytes) : RefusalCount{};
}

RefusalCount noteRefusedPassword(const DataFiles& files, const RefusalCount& known) {
  RefusalCount next = readRefusalCount(files);
  next.count = std::min(std::max(next.count, known.count) + 1, highestCount);
  next.lastMs = clockMs(files.clock);
  // Nothing is made where no installation is (a share gone, its empty mount
  // point): the count stays this run's.
  if (!files.dos.exists(files.settings.dataPath("INSTALL.EXE"))) return next;
  // a count that cannot be written stays this run's (the caller keeps it); a disk error was asked about
  (void)files.dos.replaceFile(files.settings.dataPath(refusalsFileName), encodeRefusalCount(next));
  return next;
}

void clearRefusalCount(const DataFiles& files) {
  const std::string path = files.settings.dataPath(refusalsFileName);
  // a count already gone is cleared; a disk error was asked about
  if (files.dos.exists(path)) (void)files.dos.remove(path);
}

}  // namespace shell
