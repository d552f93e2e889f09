/*
 * Keeps operator messages as text files in the data directory, one file for each recipient's copy,
 * named from recipient and sequence number. formatMessageFile and parseMessageFile are the two
 * sides of one layout (header with sender, date and time, then the recipient line, then the text)
 * and have to change together. Writing runs from a scan of the taken numbers to publishNew;
 * reading ends in a StoredMessage that stays at its defaults when the file cannot be read. Nothing
 * is remembered between calls, so the checked deletions read the file again and compare it with
 * the message shown before removing it.
 */
#include "messages/MessageFile.h"

#include <cstdio>

#include "platform/Dos.h"
#include "platform/DosText.h"
#include "platform/TextFile.h"
#include "screen/DateText.h"
#include "screen/TextHelpers.h"
#include "screen/Keyboard.h"
#include "screen/Prompt.h"

namespace messages {

namespace {

// More than any message file holds; a bigger (foreign) file is read this far.
constexpr size_t readLimit = 1 << 20;

// One whole line of a DOS text file, its line end removed; an over-long line
// is read to its end, not split into further lines.
bool readWholeLine(platform::TextReader& in, std::string& line) {
  // A piece that does not end in a newline means that the line goes on or the input is over, so
  // pieces are joined until one of the two is certain. Without this the tail of an over-long
  // header would be taken for the recipient line.
  std::string piece;
  if (!in.getLine(piece, 4096)) return false;
  line = piece;
  while (!line.empty() && line.back() != '\n' && in.getLine(piece, 4096)) line += piece;
  screen::stripNewline(line);
  return true;
}

using platform::dostext::isAsciiDigit;

// The header's first two characters as the C library's number reading takes
// them (leading blanks, a sign), limited to an operator number.
int senderOf(std::string_view header) {
  // "07", " 7" and "7x" all give 7 and "-0" gives 0; "-1", "64", "x7" and an empty header give -1,
  // which stands for no valid sender.
  std::string_view two = header.substr(0, 2);
  size_t i = 0;
  while (i < two.size() && two[i] == ' ') ++i;
  bool negative = false;
  if (i < two.size() && (two[i] == '+' || two[i] == '-')) negative = two[i++] == '-';
  if (i >= two.size() || !isAsciiDigit(two[i])) return -1;
  int n = 0;
  while (i < two.size() && isAsciiDigit(two[i])) n = n * 10 + (two[i++] - '0');
  if (negative) n = -n;
  return n >= 0 && n <= 63 ? n : -1;
}

// The sequence numbers of a recipient that a file (or directory) holds, from
// the directory's names alone.
std::vector<bool> takenSequences(shell::Shell& s, int recipient) {
  // The index is built from three digits and can reach 999, so highestSequence must not be lower
  // than that. findMessageCopies relies on the same.
  std::vector<bool> taken(highestSequence + 1, false);
  const std::string pattern = screen::formatted("MESS%02d.???", recipient);
  for (const std::string& name : s.dos().findNames(s.settings.dataPath(pattern))) {
    // For "MESS07.012" this is "012" and marks number 12. In a name without a dot, npos + 1 wraps
    // to 0 and the whole name is taken, which the length test then turns away. Extensions that are
    // not three digits, such as BAK, occupy no number.
    std::string_view ext = std::string_view(name).substr(name.find('.') + 1);
    if (ext.size() == 3 && isAsciiDigit(ext[0]) && isAsciiDigit(ext[1]) && isAsciiDigit(ext[2]))
      taken[(ext[0] - '0') * 100 + (ext[1] - '0') * 10 + (ext[2] - '0')] = true;
  }
  return taken;
}

bool sameMessage(const StoredMessage& a, const StoredMessage& b) {
  // The line counts are compared first, so the loop below can use the count of a for both
  // messages.
  if (a.lineCount != b.lineCount || a.sender != b.sender || a.dateTime != b.dateTime ||
      a.recipients != b.recipients)
    return false;
  for (int k = 0; k < a.lineCount && k < messageLines; ++k)
    if (a.text.line(k) != b.text.line(k)) return false;
  return true;
}

}  // namespace

std::string messageFileName(const shell::ShellSettings& settings, int recipient, int sequence) {
  // Recipient 7 and sequence 12 give MESS07.012. The zero padding gives the fixed positions that
  // parseMessageFileName reads.
  const std::string name = screen::formatted("MESS%02d.%03d", recipient, sequence);
  return settings.dataPath(name);
}

std::optional<MessageName> parseMessageFileName(std::string_view n) {
  // The form is exact: ten characters, capital letters, the dot at index 6. The recipient is not
  // limited to operator numbers here, so MESS99.000 is accepted with recipient 99 and a caller
  // that cares must check.
  if (n.size() != 10 || n.substr(0, 4) != "MESS" || n[6] != '.') return std::nullopt;
  for (size_t i : {4, 5, 7, 8, 9})
    if (!isAsciiDigit(n[i])) return std::nullopt;
  return MessageName{(n[4] - '0') * 10 + (n[5] - '0'),
                     (n[7] - '0') * 100 + (n[8] - '0') * 10 + (n[9] - '0')};
}

bool isEmptyText(const MessageText& text) {
  // Uses the same measure as formatMessageFile does to find the last line, so a text that is not
  // empty here has at least one line written.
  for (int k = 0; k < text.lines(); ++k)
    if (text.length(k) > 0) return false;
  return true;
}

std::string formatMessageFile(const MessageText& text, std::string_view recipientLine, int sender,
                              const platform::DateTime& when, int dateOrder) {
  platform::TextWriter out;
  // The sender must be the first two characters, with the date following at once: senderOf reads
  // those two and parseMessageFile takes the date from the third on.
  const std::string number = screen::formatted("%02d", sender);
  out.putLine(std::string(number) + screen::formatDateOf(when, dateOrder) + " " +
              screen::formatTimeOf(when, true));
  std::string recipients(recipientLine.substr(0, recipientLineLength));
  // A short line is filled with blanks and a long one was cut above, so the stored line has one
  // fixed width.
  recipients.resize(recipientLineLength, ' ');
  out.putLine(recipients);
  // Empty lines at the end are dropped, those in between are kept: with lengths 5, 0, 3, 0 last
  // becomes 2 and three lines are written. For a text without content it stays -1 and only the two
  // head lines are written.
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
  // A file that ends early gives what was read so far: no header leaves all defaults, a header
  // alone leaves recipients and text at theirs.
  if (!readWholeLine(in, line)) return m;
  m.sender = senderOf(line);
  // The size test comes first because substr throws when its start lies past the end, as it would
  // for a header of one character.
  m.dateTime = line.size() > 2 ? line.substr(2, 22) : std::string();
  if (!readWholeLine(in, line)) return m;
  m.recipients = line.substr(0, recipientLineLength);
  // The count is tested before the read, so lines beyond messageLines are ignored and never reach
  // setLine.
  while (m.lineCount < messageLines && readWholeLine(in, line)) {
    m.text.setLine(m.lineCount, line);  // cut to 72
    ++m.lineCount;
  }
  return m;
}

// Reads the header line alone, which lets messageFrom pass over other senders' files without
// parsing their text.
int parseMessageSender(std::string_view bytes) {
  platform::TextReader in(bytes);
  std::string line;
  return readWholeLine(in, line) ? senderOf(line) : -1;
}

WriteResult writeMessageCopy(shell::Shell& s, const MessageText& text,
                             std::string_view recipientLine, int recipient, int sender) {
  WriteResult result;
  // Turned away before the directory is searched or a number is used.
  if (isEmptyText(text)) {
    result.outcome = WriteOutcome::emptyText;
    return result;
  }
  // One search tells every number taken; the copy is written whole under a
  // temporary name and linked to the first free one, which settles a race
  // with another writer (another number is tried) and never shows a copy
  // that is not whole.
  std::vector<bool> taken = takenSequences(s, recipient);
  std::vector<std::string> names;
  std::vector<int> numbers;
  for (int seq = 0; seq <= highestSequence; ++seq) {
    if (taken[seq]) continue;
    // Names without the directory: publishNew gets the data directory as an argument of its own.
    const std::string name = screen::formatted("MESS%02d.%03d", recipient, seq);
    names.emplace_back(name);
    // Kept in step with names, because publishNew answers with a position in the list and not with
    // a sequence. With 0 and 2 taken the list starts 1, 3, 4, and index 1 means sequence 3.
    numbers.push_back(seq);
  }
  if (names.empty()) {
    result.outcome = WriteOutcome::noFreeNumber;
    return result;
  }
  platform::Clock& clock = s.machine().clock;
  const std::string bytes = formatMessageFile(text, recipientLine, sender, clock.now(), clock.dateOrder());
  const platform::Dos::Published p = s.dos().publishNew(s.settings.dataPath(""), names, bytes);
  switch (p.outcome) {
    case platform::Dos::Published::Outcome::published:
      result.outcome = WriteOutcome::written;
      result.sequence = numbers[p.index];
      break;
    // Numbers were free at the search, but other writers took every one of them before this copy
    // could be linked; for the caller that is the same full mailbox as an empty list above.
    case platform::Dos::Published::Outcome::allTaken: result.outcome = WriteOutcome::noFreeNumber; break;
    case platform::Dos::Published::Outcome::failed: result.outcome = WriteOutcome::notCreated; break;
  }
  return result;
}

std::string notSentText(const WriteResult& result, int recipient) {
  char text[80];
  switch (result.outcome) {
    case WriteOutcome::written:
    // An empty result means there is nothing to tell. That includes the empty text, which was not
    // written either, so a caller that must know the difference has to look at the outcome.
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
  // The box is only a notice: the result goes back unchanged, so the caller can still count or
  // react to the failure.
  if (!tell.empty()) {
    screen::beep(s.ui);
    screen::showMessageBox(s.ui, tell);
  }
  return r;
}

StoredMessage readMessageFile(shell::Shell& s, std::string_view foundName) {
  std::optional<std::string> bytes = s.dos().readFile(s.settings.dataPath(foundName), readLimit);
  // An unreadable file and an empty one look alike to the caller: both give a message at its
  // defaults, without lines.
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
  // Counts by name without opening a file. The pattern accepts any extension, while takenSequences
  // and findMessageCopies go by three digits.
  const std::string pattern = screen::formatted("MESS%02d.*", operatorNumber);
  return static_cast<int>(s.dos().countNames(s.settings.dataPath(pattern)));
}

int countWaitingMessages(shell::Shell& s) {
  return countWaitingMessages(s, s.session.operatorNumber);
}

std::vector<std::string> listMessageFiles(shell::Shell& s) {
  // The pattern is wider than the form of a message name, so the list can hold names that
  // parseMessageFileName refuses.
  return s.dos().findNames(s.settings.dataPath("MESS*.*"));
}

std::vector<platform::FoundFile> findMessageFiles(shell::Shell& s) {
  return s.dos().findFiles(s.settings.dataPath("MESS*.*"));
}

namespace {
StoredMessage messageFrom(const std::optional<std::string>& bytes, int sender) {
  if (!bytes) return StoredMessage{};
  StoredMessage other;
  other.sender = parseMessageSender(*bytes);
  // A file from someone else gives back its sender and nothing more, so it has no lines, as if
  // unread. Asking for sender -1 selects the files whose header holds no valid number, and those
  // are parsed whole.
  return other.sender == sender ? parseMessageFile(*bytes) : other;
}
}  // namespace

StoredMessage readFoundMessageFile(shell::Shell& s, const platform::FoundFile& file) {
  std::optional<std::string> bytes = s.dos().readFoundFile(file, readLimit);
  return bytes ? parseMessageFile(*bytes) : StoredMessage{};
}

StoredMessage readFoundMessageFile(shell::Shell& s, const platform::FoundFile& file, int sender) {
  return messageFrom(s.dos().readFoundFile(file, readLimit), sender);
}

std::vector<StoredMessage> readFoundMessageFiles(shell::Shell& s, const std::vector<platform::FoundFile>& files,
                                                 int sender) {
  std::vector<StoredMessage> out;
  out.reserve(files.size());
  for (const std::optional<std::string>& bytes : s.dos().readFoundFiles(files, readLimit))
    out.push_back(messageFrom(bytes, sender));
  return out;
}

std::vector<std::optional<platform::FoundFile>> findMessageCopies(shell::Shell& s, int recipient) {
  // Slot n belongs to sequence n, and an empty slot means that there is no such copy: MESS07.012
  // goes to slot 12.
  std::vector<std::optional<platform::FoundFile>> copies(highestSequence + 1);
  const std::string pattern = screen::formatted("MESS%02d.???", recipient);
  // The pattern lets any three-character extension through, so the name is parsed before its
  // sequence serves as an index. That also has to come before the move, which takes the name out
  // of f.
  for (platform::FoundFile& f : s.dos().findFiles(s.settings.dataPath(pattern)))
    if (const std::optional<MessageName> n = parseMessageFileName(f.name); n && n->recipient == recipient)
      copies[static_cast<size_t>(n->sequence)] = std::move(f);
  return copies;
}

namespace {

// Removes a file of the data directory; a file already gone is removed.
bool removeDataFile(platform::Dos& dos, const std::string& path) {
  // Removal is tried first and existence asked only after a failure. Another terminal may delete
  // the file at any moment, and testing beforehand would report a failure for a file that is gone
  // as wanted.
  return dos.remove(path) || !dos.exists(path);
}

}  // namespace

bool deleteMessageCopy(shell::Shell& s, int recipient, int sequence) {
  return removeDataFile(s.dos(), messageFileName(s.settings, recipient, sequence));
}

bool deleteMessageFile(shell::Shell& s, std::string_view foundName) { return deleteMessageFile(s.files(), foundName); }

// Needs only the file access and the settings, for callers that hold these without a Shell; the
// Shell form above passes its own on to it.
bool deleteMessageFile(const shell::DataFiles& files, std::string_view foundName) {
  return removeDataFile(files.dos, files.settings.dataPath(foundName));
}

bool isSameMessage(const StoredMessage& a, const StoredMessage& b) { return sameMessage(a, b); }

DeleteOutcome deleteMessageFileIfSame(shell::Shell& s, std::string_view foundName, const StoredMessage& shown) {
  // A message without lines may come from a read that failed. It would compare equal to an empty
  // file and allow its deletion, so it is refused before anything is read.
  if (shown.lineCount == 0) return DeleteOutcome::notTheSame;
  const std::string path = s.settings.dataPath(foundName);
  std::optional<std::string> bytes = s.dos().readFile(path, readLimit);
  // There but unreadable: what it holds cannot be told, so it stays.
  if (!bytes) return s.dos().exists(path) ? DeleteOutcome::failed : DeleteOutcome::notTheSame;
  // Another terminal may have withdrawn the copy shown and a new message
  // taken its number since: that one is not the operator's to delete.
  if (!sameMessage(parseMessageFile(*bytes), shown)) return DeleteOutcome::notTheSame;
  return removeDataFile(s.dos(), path) ? DeleteOutcome::deleted : DeleteOutcome::failed;
}

DeleteOutcome deleteMessageCopyIfSame(shell::Shell& s, int recipient, int sequence, const StoredMessage& shown) {
  // The bare name, not messageFileName: deleteMessageFileIfSame puts the data path in front
  // itself.
  const std::string name = screen::formatted("MESS%02d.%03d", recipient, sequence);
  return deleteMessageFileIfSame(s, name, shown);
}

DeleteOutcome deleteMessageFileOrTell(shell::Shell& s, std::string_view foundName, const StoredMessage& shown) {
  const DeleteOutcome outcome = deleteMessageFileIfSame(s, foundName, shown);
  // Only a failed removal is announced. notTheSame goes back without a word, and the caller has to
  // deal with a copy that has vanished or been replaced.
  if (outcome == DeleteOutcome::failed) {
    screen::beep(s.ui);
    screen::showMessageBox(s.ui, notDeletedText);
  }
  return outcome;
}

DeleteOutcome deleteMessageCopyOrTell(shell::Shell& s, int recipient, int sequence, const StoredMessage& shown) {
  return deleteMessageFileOrTell(s, screen::formatted("MESS%02d.%03d", recipient, sequence), shown);
}

}  // namespace messages
