#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"
#include "platform/Dos.h"
#include "screen/TextEditor.h"
#include "shell/Shell.h"

namespace messages {

// The message store: one DOS text file per copy, "%c:%sMESS%02d.%03d" with
// the recipient's operator number and a sequence number. The directory is the
// store; a message exists exactly as long as its file does.

inline constexpr int messageLines = 10;
inline constexpr int messageLineLength = 72;
inline constexpr int messageStride = 80;
inline constexpr int recipientLineLength = 64;
inline constexpr int highestSequence = 999;

// 10 lines of at most 72 characters in 80-byte slots, as the editor edits it.
struct MessageText : screen::TextBlock {
  MessageText() : screen::TextBlock(messageLines, messageStride, messageLineLength) {}
};

// A message copy as read from its file.
struct StoredMessage {
  MessageText text;
  int lineCount = 0;       // text lines read; 0 means there is no message
  std::string recipients;  // the recipient line, at most 64 characters
  // The operator number in the header's first two characters; -1 when they
  // name no operator 00..63 (a damaged file): check before indexing operators.
  int sender = -1;
  std::string dateTime;  // the header after the sender, at most 22 characters
};

// "%c:%sMESS%02d.%03d" in the data directory.
std::string messageFileName(const shell::ShellSettings& settings, int recipient, int sequence);

// Recipient and sequence number of a found name MESSnn.sss (positions 4-5
// and 7-9); nothing when the name is not of that form.
struct MessageName {
  int recipient = 0;
  int sequence = 0;
};
std::optional<MessageName> parseMessageFileName(std::string_view foundName);

// The file's bytes: header "%02d%s %s" (sender, date text, time text with
// seconds), the recipient line "%-64.64s", then the text from its first line
// up to its last line that is not empty; every line ended by CR LF.
std::string formatMessageFile(const MessageText& text, std::string_view recipientLine, int sender,
                              const platform::DateTime& when, int dateOrder);
// Reads a message file's bytes as the reader does: the header whole, the
// recipient line cut to 64, then up to 10 lines cut to 72. Never fails; bytes
// that hold no text line give lineCount 0.
StoredMessage parseMessageFile(std::string_view bytes);
// The sender parseMessageFile finds, from the header line alone.
int parseMessageSender(std::string_view bytes);

// The text has no line that is not empty.
bool isEmptyText(const MessageText& text);

enum class WriteOutcome {
  written,
  emptyText,     // ten empty lines: nothing is written
  noFreeNumber,  // the recipient's 000 to 999 are all taken
  notCreated,    // the file could not be created or written (no directory, full disk)
};
struct WriteResult {
  WriteOutcome outcome = WriteOutcome::notCreated;
  int sequence = -1;  // the copy's number when written
  bool sent() const { return outcome == WriteOutcome::written; }
};

// Writes one copy for `recipient` under the first free sequence number from
// 000. The copy appears under its name only once whole, and never over
// another's: two writers never share a number, and a writer killed half-way
// leaves no copy (only a temporary file, removed by the next writer).
WriteResult writeMessageCopy(shell::Shell& s, const MessageText& text,
                             std::string_view recipientLine, int recipient, int sender);
// The same, telling the operator in a message box when the copy was not sent.
WriteResult writeMessageCopyOrTell(shell::Shell& s, const MessageText& text,
                                   std::string_view recipientLine, int recipient, int sender);
// The text of that message box, empty for a copy that was sent.
std::string notSentText(const WriteResult& result, int recipient);

// Reads one copy; lineCount 0 when it cannot be opened or holds no text line.
StoredMessage readMessageCopy(shell::Shell& s, int recipient, int sequence);
// Reads a file of the data directory by the name a search found.
StoredMessage readMessageFile(shell::Shell& s, std::string_view foundName);

// Every entry "%c:%sMESS%02d.*" finds (mask 0x16), whatever its extension,
// counted from the directory's names alone.
int countWaitingMessages(shell::Shell& s, int operatorNumber);
// The current operator's count, for the menu's "F4-MESSAGES: %02d".
int countWaitingMessages(shell::Shell& s);

// The names "%c:%sMESS*.*" finds (mask 0x16), in search order.
std::vector<std::string> listMessageFiles(shell::Shell& s);

// The same files, each with the host file it stands for, and the reading of
// one of them as readMessageFile reads it by name: the status screen goes
// through every copy of the store, and a copy costs one open and one read.
std::vector<platform::FoundFile> findMessageFiles(shell::Shell& s);
StoredMessage readFoundMessageFile(shell::Shell& s, const platform::FoundFile& file);
// The same, but a copy of another sender is not read past its header: its
// lineCount is 0 and only its sender is set.
StoredMessage readFoundMessageFile(shell::Shell& s, const platform::FoundFile& file, int sender);
// The same for many files, read side by side.
std::vector<StoredMessage> readFoundMessageFiles(shell::Shell& s, const std::vector<platform::FoundFile>& files,
                                                 int sender);

// A recipient's copies by number (MESSnn.000 to .999), from one search of
// the directory's names: a number the search did not find holds nothing, so
// that reading them in turn costs one read of the folder, not one for each
// number that is free.
std::vector<std::optional<platform::FoundFile>> findMessageCopies(shell::Shell& s, int recipient);

// Removes a copy; a missing file is no error and reports nothing. False when
// the copy is still there (a disk error: nothing is shown).
bool deleteMessageCopy(shell::Shell& s, int recipient, int sequence);
bool deleteMessageFile(shell::Shell& s, std::string_view foundName);
bool deleteMessageFile(const shell::DataFiles& files, std::string_view foundName);

// Whether two copies as read hold the same message: sender, date and time,
// recipients and text.
bool isSameMessage(const StoredMessage& a, const StoredMessage& b);
// Removes the copy only while it still holds the message that was shown
// (read before); a number that now holds another message is left alone.
enum class DeleteOutcome {
  deleted,     // the copy shown is gone
  notTheSame,  // gone already, or the number holds another message now: left alone
  failed,      // the copy is still there: it could not be read or removed
};
DeleteOutcome deleteMessageFileIfSame(shell::Shell& s, std::string_view foundName, const StoredMessage& shown);
DeleteOutcome deleteMessageCopyIfSame(shell::Shell& s, int recipient, int sequence, const StoredMessage& shown);
// The same, telling the operator in a message box when the copy could not be removed.
DeleteOutcome deleteMessageCopyOrTell(shell::Shell& s, int recipient, int sequence, const StoredMessage& shown);
DeleteOutcome deleteMessageFileOrTell(shell::Shell& s, std::string_view foundName, const StoredMessage& shown);
// The text of that message box.
inline constexpr std::string_view notDeletedText = "Message not deleted..Disk error...Press Enter";

}  // namespace messages
