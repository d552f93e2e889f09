#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "messages/LeaveMessage.h"
#include "shell/Shell.h"

namespace messages {

// Entries on one page of the status screen (rows 4 to 20).
inline constexpr int statusPageEntries = 17;

// F5: lists, page by page, every waiting copy that the current operator sent,
// and lets him withdraw a copy or change it and send it again.
void messageStatus(shell::Shell& s, const RecipientGroups& groups);

// The recipient a found message file name carries in its characters 4 and 5
// ("MESSnn."), or nothing for a name that is no message file of an operator.
std::optional<int> recipientOfFileName(std::string_view foundName);

// One row of the list: "%02d) %-16.14s%-24.22s%-32.32s" with the entry
// number, the recipient's shown name, the date and time and the first text line.
std::string statusLine(int number, std::string_view recipientName, std::string_view dateTime,
                       std::string_view firstLine);

}  // namespace messages
