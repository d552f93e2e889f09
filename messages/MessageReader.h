#pragma once
#include <string>
#include <string_view>

#include "messages/LeaveMessage.h"
#include "messages/MessageFile.h"
#include "shell/Shell.h"

namespace messages {

// The reader visits the current operator's copies numbered 000 to 100.
inline constexpr int lastReadSequence = 100;

// F4 (printAll false): shows the current operator's waiting messages one by
// one, with print, reply, delete, edit and return, and the recipients.
// F6 (printAll true): prints them all without a screen, then offers to delete
// those printed. The printout ends with a form feed and goes to PRN as one job.
// The reader's "P" prints one message and a form feed as a job of its own.
// A message counts as printed only once the printer took its whole job, and
// a delete removes a copy only while it still holds the message shown.
void readMessages(shell::Shell& s, bool printAll, const RecipientGroups& groups);

// What one message adds to the printout, as PRN in text mode gets it (every
// line ended by CR LF): an empty line, "FROM:name   TO:name   date time", an
// empty line, the text lines read, a rule of 76 "-".
std::string printedMessage(const StoredMessage& m, std::string_view senderName,
                           std::string_view readerName);

}  // namespace messages
