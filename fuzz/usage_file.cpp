// Usage files: any bytes read into records without harm, fed whole or in
// pieces alike, the sums never overflow, and every record read writes back
// to bytes that read as the same record.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "shell/UsageFile.h"
#include "shell/UsageMonths.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<shell::UsageRecord> whole;
  const size_t skipped = shell::forEachUsageRecord(bytes, [&](const shell::UsageRecord& r) {
    if (r.operatorNumber < 0 || r.operatorNumber > 63 || r.seconds < 0 || r.description.size() > 255)
      abort();
    char number[3] = {static_cast<char>('0' + r.operatorNumber / 10),
                      static_cast<char>('0' + r.operatorNumber % 10), 0};
    std::string again = shell::encodeUsageRecord(std::string(number) + "-" + r.project,
                                                 r.description, r.startTime, r.seconds);
    shell::UsageFileContents back = shell::decodeUsageFile(again);
    if (back.records.size() != 1 || back.skippedLines != 0) abort();
    const shell::UsageRecord& b = back.records[0];
    if (b.operatorNumber != r.operatorNumber || b.project != r.project ||
        b.description != r.description || b.startTime != r.startTime || b.seconds != r.seconds) {
      abort();
    }
    whole.push_back(r);
  });

  // The same bytes in pieces of a size the input chooses.
  size_t count = 0;
  shell::UsageRecordReader pieces([&](const shell::UsageRecordView& r) {
    if (count >= whole.size() || whole[count].description != r.description ||
        whole[count].project != r.project || whole[count].seconds != r.seconds)
      abort();
    ++count;
  });
  const size_t step = size > 0 ? 1 + data[0] % 13 : 1;
  for (size_t i = 0; i < size; i += step) pieces.feed(bytes.substr(i, step));
  pieces.finish();
  if (count != whole.size() || pieces.skippedLines() != skipped) abort();

  shell::UsageMonthSummary s = shell::summarizeUsage({1989, 3}, bytes);
  if (s.seconds < 0 || s.runs < 0) abort();
  return 0;
}
