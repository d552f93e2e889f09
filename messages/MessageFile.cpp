#include "messages/MessageFile.h"

#include <cstdio>

#include "platform/Dos.h"
#include "platform/TextFile.h"
#include "screen/Helpers.h"
#include "screen/Keyboard.h"
#include "screen/Prompt.h"

namespace messages {

namespace {

// Search attribute mask: normal, hidden, system and directory entries.
constexpr uint8_t searchMask = 0x16;
// More than any message file holds; a bigger (foreign) file is read this far.
constexpr size_t readLimit = 1 << 20;

// One whole line of a DOS text file, its line end removed; an over-long line
// is read to its end, not split into further lines.
bool readWholeLine(platform::TextReader& in, std::string& line) {
  std::string piece;
  if (!in.getLine(piece, 4096)) return false;
  line = piece;
  while (!line.empty() && line.back() != '\n' && in.getLine(piece, 4096)) line += piece;
  screen::stripNewline(line);
  return true;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The header's first two characters as the C library's number reading takes
// them (leading blanks, a sign), limited to an operator number.
int senderOf(std::string_view header) {
  std::string_view two = header.substr(0, 2);
  size_t i = 0;
  while (i < two.size() && two[i] == ' ') ++i;
  bool negative = false;
  if (i < two.size() && (two[i] == '+' || two[i] == '-')) negative = two[i++] == '-';
  if (i >= two.size() || !isDigit(two[i])) return -1;
  int n = 0;
  while (i < two.size() && isDigit(two[i])) n = n * 10 + (two[i++] - '0');
  if (negative) n = -n;
  return n >= 0 && n <= 63 ? n : -1;
}

// The sequence numbers of a recipient that a file (or directory) holds.
std::vector<bool> takenSequences(shell::Shell& s, int recipient) {
  std::vector<bool> taken(highestSequence + 1, false);
  char pattern[32];
  std::snprintf(pattern, sizeof pattern, "MESS%02d.???", recipient);
  platform::FindState state;
  platform::FindData found;
  platform::Dos& dos = s.dos();
  for (bool more = dos.findFirst(s.settings.dataPath(pattern), searchMask, state, found); more;
       more = dos.findNext(state, found)) {
    std::string_view ext = std::string_view(found.name).substr(found.name.find('.') + 1);
    if (ext.size() == 3 && isDigit(ext[0]) && isDigit(ext[1]) && isDigit(ext[2]))
      taken[(ext[0] - '0') * 100 + (ext[1] - '0') * 10 + (ext[2] - '0')] = true;
  }
  return taken;
}

}  // namespace

std::string messageFileName(const shell::ShellSettings& settings, int recipient, int sequence) {
  char name[32];
  std::snprintf(name, sizeof name, "MESS%02d.%03d", recipient, sequence);
  return settings.dataPath(name);
}

std::optional<MessageName> parseMessageFileName(std::string_view n) {
  if (n.size() != 10 || n.substr(0, 4) != "MESS" || n[6] != '.') return std::nullopt;
  for (size_t i : {4, 5, 7, 8, 9})
    if (!isDigit(n[i])) return std::nullopt;
  return MessageName{(n[4] - '0') * 10 + (n[5] - '0'),
                     (n[7] - '0') * 100 + (n[8] - '0') * 10 + (n[9] - '0')};
}

bool isEmptyText(const MessageText& text) {
  for (int k = 0; k < text.lines(); ++k)
    if (text.length(k) > 0) return false;
  return true;
}

std::string formatMessageFile(const MessageText& text, std::string_view recipientLine, int sender,
                              const platform::DateTime& when, int dateOrder) {
  platform::TextWriter out;
  char number[16];
  std::snprintf(number, sizeof number, "%02d", sender);
  out.putLine(std::string(number) + screen::formatDateOf(when, dateOrder) + " " +
              screen::formatTimeOf(when, true));
  std::string recipients(recipientLine.substr(0, recipientLineLength));
  recipients.resize(recipientLineLength, ' ');
  out.putLine(recipients);
  int last = -1;
  for (int k = 0; k < text.lines(); ++k)
    if (text.length(k) > 0) last = k;
  for (int k = 0; k <= last; ++k) out.putLine(text.line(k));
  return out.bytes();
}

StoredMessage parseMessageFile(std::string_view bytes) {
  StoredMessage m;
  platform::TextReader in(bytes);
  std::string line;
  if (!readWholeLine(in, line)) return m;
  m.sender = senderOf(line);
  m.dateTime = line.size() > 2 ? line.substr(2, 22) : std::string();
  if (!readWholeLine(in, line)) return m;
  m.recipients = line.substr(0, recipientLineLength);
  while (m.lineCount < messageLines && readWholeLine(in, line)) {
    m.text.setLine(m.lineCount, line);  // cut to 72
    ++m.lineCount;
  }
  return m;
}

WriteResult writeMessageCopy(shell::Shell& s, const MessageText& text,
                             std::string_view recipientLine, int recipient, int sender) {
  WriteResult result;
  if (isEmptyText(text)) {
    result.outcome = WriteOutcome::emptyText;
    return result;
  }
  platform::Dos& dos = s.dos();
  // The probe from 000 tests each number for a file; one search tells them
  // all at once, and the exclusive create settles a race with another writer.
  std::vector<bool> taken = takenSequences(s, recipient);
  for (int seq = 0; seq <= highestSequence; ++seq) {
    if (taken[seq]) continue;
    std::string name = messageFileName(s.settings, recipient, seq);
    platform::File f = dos.createExclusive(name);
    if (!f.isOpen()) {
      // Another writer took this number between the test and the create.
      if (dos.exists(name)) continue;
      result.outcome = WriteOutcome::notCreated;
      return result;
    }
    platform::Clock& clock = s.machine().clock;
    std::string bytes = formatMessageFile(text, recipientLine, sender, clock.now(), clock.dateOrder());
    bool ok = f.write(bytes);
    f.close();
    if (!ok) {
      // Half a message would be shown as a whole one; it was not sent.
      dos.remove(name);
      result.outcome = WriteOutcome::notCreated;
      return result;
    }
    result.outcome = WriteOutcome::written;
    result.sequence = seq;
    return result;
  }
  result.outcome = WriteOutcome::noFreeNumber;
  return result;
}

std::string notSentText(const WriteResult& result, int recipient) {
  char text[80];
  switch (result.outcome) {
    case WriteOutcome::written:
    case WriteOutcome::emptyText: return {};
    case WriteOutcome::noFreeNumber:
      std::snprintf(text, sizeof text, "MESSAGE NOT SENT TO %02d..MAILBOX FULL..PRESS ENTER",
                    recipient);
      break;
    case WriteOutcome::notCreated:
      std::snprintf(text, sizeof text, "MESSAGE NOT SENT TO %02d..DISK ERROR..PRESS ENTER",
                    recipient);
      break;
  }
  return text;
}

WriteResult writeMessageCopyOrTell(shell::Shell& s, const MessageText& text,
                                   std::string_view recipientLine, int recipient, int sender) {
  WriteResult r = writeMessageCopy(s, text, recipientLine, recipient, sender);
  std::string tell = notSentText(r, recipient);
  if (!tell.empty()) {
    screen::beep(s.ui);
    screen::showMessageBox(s.ui, tell);
  }
  return r;
}

StoredMessage readMessageFile(shell::Shell& s, std::string_view foundName) {
  std::optional<std::string> bytes = s.dos().readFile(s.settings.dataPath(foundName), readLimit);
  if (!bytes) return StoredMessage{};
  return parseMessageFile(*bytes);
}

StoredMessage readMessageCopy(shell::Shell& s, int recipient, int sequence) {
  std::optional<std::string> bytes =
      s.dos().readFile(messageFileName(s.settings, recipient, sequence), readLimit);
  if (!bytes) return StoredMessage{};
  return parseMessageFile(*bytes);
}

int countWaitingMessages(shell::Shell& s, int operatorNumber) {
  char pattern[32];
  std::snprintf(pattern, sizeof pattern, "MESS%02d.*", operatorNumber);
  platform::FindState state;
  platform::FindData found;
  int count = 0;
  platform::Dos& dos = s.dos();
  for (bool more = dos.findFirst(s.settings.dataPath(pattern), searchMask, state, found); more;
       more = dos.findNext(state, found))
    ++count;
  return count;
}

int countWaitingMessages(shell::Shell& s) {
  return countWaitingMessages(s, s.session.operatorNumber);
}

std::vector<std::string> listMessageFiles(shell::Shell& s) {
  std::vector<std::string> names;
  platform::FindState state;
  platform::FindData found;
  platform::Dos& dos = s.dos();
  for (bool more = dos.findFirst(s.settings.dataPath("MESS*.*"), searchMask, state, found); more;
       more = dos.findNext(state, found))
    names.push_back(found.name);
  return names;
}

void deleteMessageCopy(shell::Shell& s, int recipient, int sequence) {
  s.dos().remove(messageFileName(s.settings, recipient, sequence));
}

void deleteMessageFile(shell::Shell& s, std::string_view foundName) {
  s.dos().remove(s.settings.dataPath(foundName));
}

}  // namespace messages
