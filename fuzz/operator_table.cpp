// MENU.DAT: any bytes load into fields no wider than the record's, the sorted
// list stays a permutation of the 64 operators, and a record written from what
// was loaded loads back the same.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shell/OperatorFile.h"
#include "fuzz/support/HeadlessShell.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  shell::OperatorTable table;
  shell::parseOperatorTable(bytes, table);
  bool seen[65] = {};
  for (const auto& entry : table.sorted) {
    uint8_t number = 0;
    for (uint8_t b : entry) {
      if (b == 0) break;
      number = b;  // the number byte is the last before the zero
    }
    if (number != 0) {
      if (number > 64 || seen[number]) abort();
      seen[number] = true;
    }
  }
  platform::DateTime today;
  today.month = 12;
  today.day = 22;
  for (const shell::OperatorRecord& r : table.records)
    if (r.password.size() > 20 || r.name.size() > 29 || r.lastChange.size() > 5) abort();
  // One record, chosen by the input, goes out and comes back.
  {
    int k = static_cast<int>(size % shell::operatorCount);
    const shell::OperatorRecord& r = table.records[k];
    std::string record = shell::encodeOperatorRecord(r, today);
    if (record.size() != shell::operatorRecordSize) abort();
    std::string file(shell::operatorFileSize, '\0');
    file.replace(static_cast<size_t>(k) * shell::operatorRecordSize, record.size(), record);
    shell::OperatorTable back;
    shell::parseOperatorTable(file, back);
    if (back.records[k].password != r.password || back.records[k].name != r.name) abort();
  }

  // The same bytes as MENU.DAT of a data directory, through the loader.
  fuzzsupport::HeadlessShell& h = fuzzsupport::headlessShell();
  if (!h.put("MENU.DAT", bytes)) abort();
  shell::loadOperatorTable(h.s);
  for (int k = 0; k < shell::operatorCount; ++k)
    if (h.s.operators.records[k].password != table.records[k].password) abort();
  if (h.hm.dos().readFile(h.s.settings.dataPath("MENU.DAT")) != std::string(bytes)) abort();  // reading never changes it
  return 0;
}
