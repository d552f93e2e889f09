// The pager's loader: any document, fed whole or in pieces, gives the same
// lines, never more than the table holds nor wider than a screen line, and
// prints without fault.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "installer/Document.h"
#include "platform/TextFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> whole = installer::documentLines(bytes);
  if (whole.size() > installer::documentCapacity) abort();
  for (const std::string& line : whole)
    if (line.size() > 80) abort();

  installer::DocumentReader pieces;
  size_t step = size > 0 ? 1 + data[0] % 7 : 1;
  for (size_t i = 0; i < size && !pieces.full(); i += step) pieces.feed(bytes.substr(i, step));
  pieces.finish();
  if (pieces.lines() != whole) abort();

  for (const std::string& chunk : installer::printedDocument(whole)) platform::TextWriter::text(chunk);
  return 0;
}
