// Message copies: any bytes read into at most 10 lines of at most 72
// characters, a sender that is an operator number or -1, and a message
// written from what was read reads back the same.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "messages/MessageFile.h"
#include "fuzz/support/HeadlessShell.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  messages::StoredMessage m = messages::parseMessageFile(bytes);
  if (m.lineCount < 0 || m.lineCount > messages::messageLines) abort();
  if (m.sender < -1 || m.sender > 63) abort();
  if (m.recipients.size() > messages::recipientLineLength) abort();
  for (int i = 0; i < messages::messageLines; ++i)
    if (m.text.line(i).size() > messages::messageLineLength) abort();
  messages::parseMessageFileName(bytes);

  platform::DateTime when;
  std::string file = messages::formatMessageFile(m.text, m.recipients, m.sender < 0 ? 0 : m.sender,
                                                 when, 0);
  messages::StoredMessage back = messages::parseMessageFile(file);
  for (int i = 0; i < back.lineCount; ++i)
    if (back.text.line(i) != m.text.line(i)) abort();

  // The same bytes as a waiting copy, through the reader and the counter.
  fuzzsupport::HeadlessShell& h = fuzzsupport::headlessShell();
  if (!h.put("MESS07.000", bytes)) abort();
  messages::StoredMessage read = messages::readMessageCopy(h.s, 7, 0);
  if (read.lineCount != m.lineCount || read.sender != m.sender) abort();
  if (messages::countWaitingMessages(h.s, 7) < 0) abort();
  messages::listMessageFiles(h.s);
  return 0;
}
