/*
 * Lets an operator type a message, mark its recipients on a grid, and have copies stored for them.
 * The state shared throughout is the recipient line: 64 characters with an X at each chosen
 * operator number, passed between the grid, the group calls and the sending loop. leaveMessage and
 * editMessage run the text editor, draw the grid, and only then call chooseRecipients, which needs
 * the grid on screen because a toggle repaints one cell. sendToRecipients then walks the line by
 * operator number, not by grid position, and leaves the writing of each file to the message store.
 */
#include "messages/LeaveMessage.h"

#include <algorithm>
#include <cstdio>

#include "platform/KeyPress.h"
#include "screen/Draw.h"
#include "screen/TextHelpers.h"
#include "screen/Keyboard.h"
#include "screen/Prompt.h"
#include "screen/TextEditor.h"

namespace messages {

using platform::KeyPress;

namespace {

constexpr const char* gridTitle = " OPERATORS ";
constexpr const char* firstHint = "Use Arrow key to move and space bar to select.  Press [Esc] when done";
constexpr const char* againHint = "Use Arrow key to move and space bar to select.  Press [ESC] to enter";
constexpr const char* allCellText = "|ALL          ";
constexpr int enter = platform::character::enter, esc = platform::character::esc,
              space = platform::character::space;
constexpr int groupNameLength = 8;

constexpr screen::EditorFrame messageWindow{4, 77, 3, 14};

void drawCell(shell::Shell& s, int top, int cell, bool marked) {
  screen::drawGridCell(s.ui, top, cell, recipientCellText(s.operators, cell), marked);
}

// Enter and Esc both end the name; what was typed is taken.
std::string askGroupName(shell::Shell& s, std::string_view prompt) {
  std::string name;
  screen::promptBox(s.ui, prompt, name, groupNameLength, false, 32, 90);
  return name;
}

// A recipient line of exactly 64 positions; missing positions are blanks.
std::string recipientLineOf(std::string_view text) {
  // Cuts a longer mask and pads a shorter one: 10 characters gain 54 blanks. chooseRecipients
  // relies on this when it indexes the line by operator number.
  std::string line(text.substr(0, recipientLineLength));
  line.resize(recipientLineLength, ' ');
  return line;
}

bool firstTwoLinesEmpty(const MessageText& text) { return text.length(0) == 0 && text.length(1) == 0; }

}  // namespace

RecipientCell recipientCell(const shell::OperatorTable& operators, int cell) {
  RecipientCell out;
  // A cell past the end of the list gives empty text and -1, so the drawing loop can ask for 64
  // cells however short the list is.
  if (cell < 0 || cell >= static_cast<int>(operators.sorted.size())) return out;
  const shell::OperatorListEntry& e = operators.sorted[cell];
  // The name bytes, then the number byte, then a zero.
  size_t end = 0;
  while (end < e.size() && e[end] != 0) ++end;
  if (end == 0) return out;  // an entry that was never filled
  // The number is stored one higher, as a zero byte would end the scan above. The bytes B, O, B,
  // 6, 0 give end = 4, operator 5 and the text "BOB".
  const int number = e[end - 1] - 1;
  out.operatorNumber = number >= 0 && number < 64 ? number : -1;
  out.text.assign(e.begin(), e.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(end - 1, 13)));
  // The blank also makes empty() true, so choosing this cell acts on all recipients, not on this
  // operator.
  if (!out.text.empty() && out.text.front() == '~') out.text.front() = ' ';
  return out;
}

std::string recipientCellText(const shell::OperatorTable& operators, int cell) {
  if (cell == recipientAllCell) return allCellText;
  return screen::formatted("|%-13.13s", recipientCell(operators, cell).text.c_str());
}

void drawRecipientGrid(shell::Shell& s, int top, bool marking, std::string_view recipients) {
  screen::drawGridWindow(s.ui, top, gridTitle);
  for (int cell = 0; cell < recipientAllCell; ++cell)
    drawCell(
        s, top, cell,
        marking && shell::maskMarks(recipients, recipientCell(s.operators, cell).operatorNumber));
  // Without marking, the ALL cell is left to the caller; leaveMessage draws it itself.
  if (marking) drawCell(s, top, recipientAllCell, isAllRecipients(recipients));
}

void chooseRecipients(shell::Shell& s, int top, std::string& recipients,
                      const RecipientGroups& groups) {
  recipients = recipientLineOf(recipients);
  RecipientCursor cursor;
  // For changes that can touch many marks at once, which are ALL and a loaded group.
  auto redrawAll = [&] {
    drawRecipientGrid(s, top, true, recipients);
    screen::drawGridHint(s.ui, top, againHint);
    screen::drawGridArrow(s.ui, top, cursor, true);
  };
  screen::drawGridHint(s.ui, top, firstHint);
  screen::drawGridArrow(s.ui, top, cursor, true);
  for (;;) {
    const KeyPress k = screen::readKey(s.ui);
    if (k.ch == esc) break;
    if (k.ch == enter || k.ch == space) {
      const int cell = cursor.cell();
      const RecipientCell entry = recipientCell(s.operators, cell);
      // An empty cell, or an entry without a usable number, acts like the ALL cell.
      if (cell == recipientAllCell || entry.empty() || entry.operatorNumber < 0) {
        // Any line short of 64 marks is filled first: 63 marks become 64, and the next press
        // clears them all.
        recipients.assign(recipientLineLength, isAllRecipients(recipients) ? ' ' : 'X');
        redrawAll();
      } else {
        char& mark = recipients[entry.operatorNumber];
        mark = mark == 'X' ? ' ' : 'X';
        drawCell(s, top, cell, mark == 'X');
      }
      continue;
    }
    if (k.ch == 'L' || k.ch == 'l') {
      const std::string name = askGroupName(s, "Group name to load:");
      // With no loader, or no such group, the marks stay as they were.
      if (groups.load)
        if (std::optional<std::string> mask = groups.load(s, name)) recipients = recipientLineOf(*mask);
      redrawAll();
      continue;
    }
    if (k.ch == 'S' || k.ch == 's') {
      // Only operator 0 can save a group; for others the key does nothing.
      if (s.session.operatorNumber == 0) {
        const std::string name = askGroupName(s, "Group name to save:");
        if (groups.save) groups.save(s, name, recipients);
        screen::drawGridArrow(s.ui, top, cursor, true);
      }
      continue;
    }
    screen::moveGridArrow(s.ui, top, cursor, k);
  }
  screen::drawGridArrow(s.ui, top, cursor, false);
}

SendResult sendToRecipients(shell::Shell& s, const MessageText& text, std::string_view recipients,
                            int sender) {
  SendResult result;
  const bool everyone = isAllRecipients(recipients);
  for (int i = 0; i < recipientLineLength; ++i) {
    if (!shell::maskMarks(recipients, i)) continue;
    // ALL also marks numbers without a usable name, and this test passes over them.
    if (screen::untilZero(s.operators.records[i].name).size() < 2) continue;
    // Marking all 64 one by one counts as ALL too. With 63 marks, one of them the current
    // operator's, that operator does get a copy.
    if (everyone && i == s.session.operatorNumber) continue;
    const WriteResult w = writeMessageCopyOrTell(s, text, recipients, i, sender);
    // An empty text counts as neither sent nor failed, so failed stays 0 for it.
    if (w.sent())
      ++result.sent;
    else if (w.outcome != WriteOutcome::emptyText)
      ++result.failed;
  }
  return result;
}

void leaveMessage(shell::Shell& s, const RecipientGroups& groups) {
  MessageText text;
  drawMessageScreen(s, " LEAVE MESSAGE ", 25);
  screen::editTextBlock(s.ui, "ENTER YOUR MESSAGE HERE", text, messageWindow, screen::keepCaseMode,
                        32, 126);
  // Text that begins on the third line or lower counts as nothing typed: no grid appears and
  // nothing is sent.
  if (!firstTwoLinesEmpty(text)) {
    std::string recipients(recipientLineLength, ' ');
    drawRecipientGrid(s, 3, false, recipients);
    drawCell(s, 3, recipientAllCell, false);
    // Esc ends the choosing, not the sending; to send nothing, the operator leaves no mark.
    chooseRecipients(s, 3, recipients, groups);
    sendToRecipients(s, text, recipients, s.session.operatorNumber);
  }
  screen::showCursor(s.ui, false);
}

SendResult editMessage(shell::Shell& s, MessageText& text, int sender, int addressee,
                       const RecipientGroups& groups) {
  drawMessageScreen(s, " EDIT MESSAGE ", 25);
  screen::writeAt(s.ui, "TO:" + shownOperatorName(s, addressee), 2, 4, s.ui.colours.plainText);
  screen::editTextBlock(s.ui, "EDIT YOUR MESSAGE HERE", text, messageWindow, screen::keepCaseMode,
                        32, 126);
  std::string recipients(recipientLineLength, ' ');
  // The addressee can be -1 when it comes from a damaged header; then nobody is marked beforehand.
  if (addressee >= 0 && addressee < recipientLineLength) recipients[addressee] = 'X';
  drawRecipientGrid(s, 3, true, recipients);
  chooseRecipients(s, 3, recipients, groups);
  // Ten empty lines send nothing: the writer refuses them.
  SendResult result = sendToRecipients(s, text, recipients, sender);
  screen::showCursor(s.ui, false);
  return result;
}

std::string shownOperatorName(const shell::Shell& s, int operatorNumber) {
  if (operatorNumber < 0 || operatorNumber >= static_cast<int>(s.operators.records.size())) return {};
  return screen::nameBeforeAt(screen::untilZero(s.operators.records[operatorNumber].name));
}

void drawMessageScreen(shell::Shell& s, std::string_view title, int bottomRow) {
  const screen::ColourScheme& c = s.ui.colours;
  screen::clearScreen(s.ui, c.screenBackground);
  // The frame comes before the title because both use row 1, and the frame would overwrite the
  // title.
  screen::drawFrame(s.ui, {1, 1, bottomRow, 80}, c.screenFrame.fg, c.screenFrame.bg);
  screen::writeCentred(s.ui, title, 1, c.screenTitle);
}

}  // namespace messages
