#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "messages/MessageFile.h"
#include "platform/KeyPress.h"
#include "screen/CellGrid.h"
#include "shell/Shell.h"

namespace messages {

// Operator groups belong to the administration editors; messaging reaches
// them only through these two calls, which the program supplies.
// Load gives the group's 64-position mask, or nothing when there is no such
// group; save writes the mask under the name and says whether it did.
using GroupLoader = std::function<std::optional<std::string>(shell::Shell&, std::string_view name)>;
using GroupSaver = std::function<bool(shell::Shell&, std::string_view name, std::string_view mask)>;
struct RecipientGroups {
  GroupLoader load;  // empty: no group is ever found
  GroupSaver save;   // empty: nothing is saved
};

// The recipient grid: the sorted operator list in 5 columns of 13 cells in a
// framed window from column 2 to 79 and from a top row t to t + 14; cell 64
// (column 4, row 12) is ALL. Cell c = column * 13 + row.
inline constexpr int recipientColumns = screen::gridColumns, recipientRows = screen::gridRows;
inline constexpr int recipientAllCell = 64;

using RecipientCursor = screen::GridCursor;
// Moves the cursor for a cursor key or its keypad digit; false for any other key.
inline bool moveRecipientCursor(RecipientCursor& cursor, platform::KeyPress k) {
  return screen::moveGridCursor(cursor, k);
}

// What a cell of the sorted operator list shows and stands for: its text
// (up to 13 characters, a leading "~" shown as a blank) and the operator
// number it carries, -1 when the entry carries none. A cell whose text is
// empty or begins with a blank is an empty cell.
struct RecipientCell {
  std::string text;
  int operatorNumber = -1;
  bool empty() const { return text.empty() || text.front() == ' '; }
};
RecipientCell recipientCell(const shell::OperatorTable& operators, int cell);
// "|%-13.13s" for a cell, "|ALL          " for the ALL cell.
std::string recipientCellText(const shell::OperatorTable& operators, int cell);

// Whether all 64 positions of a recipient line are "X".
inline bool isAllRecipients(std::string_view recipients) {
  return shell::maskMarksAll(recipients);
}

// Draws the window, title and the 64 cells. Marking off: every cell in the
// grid colours and no ALL cell. Marking on: cells whose operator is "X" in
// black on light grey, and the ALL cell so when all 64 positions are "X".
void drawRecipientGrid(shell::Shell& s, int top, bool marking, std::string_view recipients);
// The cursor on the grid already drawn until Esc, editing the recipient line
// (64 characters) in place.
void chooseRecipients(shell::Shell& s, int top, std::string& recipients,
                      const RecipientGroups& groups);

struct SendResult {
  int sent = 0;    // copies written
  int failed = 0;  // copies that could not be written (the operator was told)
};
// One copy for each operator marked "X" whose stored name has at least two
// characters; with ALL chosen the current operator gets none.
SendResult sendToRecipients(shell::Shell& s, const MessageText& text, std::string_view recipients,
                            int sender);

// F3: write a message and choose its recipients.
void leaveMessage(shell::Shell& s, const RecipientGroups& groups);
// Changes a message and sends it again, the addressee already chosen.
SendResult editMessage(shell::Shell& s, MessageText& text, int sender, int addressee,
                       const RecipientGroups& groups);

// Shared by the messaging screens.
// An operator's shown name (before the at sign); empty for a number outside 00..63.
std::string shownOperatorName(const shell::Shell& s, int operatorNumber);
// Clears the screen and draws the full-screen frame down to `bottomRow` and the title.
void drawMessageScreen(shell::Shell& s, std::string_view title, int bottomRow);

}  // namespace messages
