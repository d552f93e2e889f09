// Terminal input: any bytes decode into keys, mouse reports or rejections,
// always consuming at least one byte and never more than given.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/KeyDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::KeyDecoder decoder;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  uint8_t flags = size > 0 ? data[0] : 0;
  while (!rest.empty()) {
    auto r = decoder.decode(rest, false, flags);
    if (r.outcome == platform::KeyDecoder::Outcome::needMore) r = decoder.decode(rest, true, flags);
    if (r.outcome == platform::KeyDecoder::Outcome::needMore) abort();  // final input must resolve
    if (r.consumed == 0 || r.consumed > rest.size()) abort();
    rest.remove_prefix(r.consumed);
  }
  return 0;
}
