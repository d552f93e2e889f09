#include "messages/MessageReader.h"

#include <vector>

#include "platform/DosText.h"
#include "platform/KeyPress.h"
#include "platform/TextFile.h"
#include "screen/Colours.h"
#include "screen/Draw.h"
#include "screen/Keyboard.h"
#include "screen/PrintedPage.h"
#include "screen/Prompt.h"
#include "screen/TextEditor.h"

namespace messages {

namespace {

constexpr const char* keyLine =
    "P)rint  R)eply  D)elete  E)dit & return  C)opy  S)top  ENTER)next message:";
constexpr const char* deleteQuestion = "Delete message..Are you sure (Y/N [Enter]=Y)";
constexpr const char* deleteAllQuestion = "Delete all printed messages (Y/N [Enter]=Y)";
constexpr const char* noSenderText = "REPLY NOT POSSIBLE..MESSAGE NAMES NO SENDER..PRESS ENTER";
constexpr int enter = platform::character::enter, esc = platform::character::esc;
using screen::colour::white;
constexpr int ruleLength = 76;
constexpr screen::EditorFrame replyWindow{4, 77, 16, 23};

bool isYes(int key) { return key == 'Y' || key == enter; }

// What the loop does after a key.
enum class Next { nextMessage, sameMessage, stop };

class Reader {
 public:
  Reader(shell::Shell& s, bool printAll, const RecipientGroups& groups)
      : s_(s), printAll_(printAll), groups_(groups), me_(s.session.operatorNumber) {}

  void run() {
    // The numbers are taken from one search of the folder's names, made
    // again after each message the operator dealt with, so that a copy sent
    // meanwhile is read in its turn; a free number costs no look at the disk.
    std::vector<std::optional<platform::FoundFile>> copies = findMessageCopies(s_, me_);
    int n = 0;
    while (n <= lastReadSequence) {
      const std::optional<platform::FoundFile>& copy = copies[static_cast<size_t>(n)];
      StoredMessage m = copy ? readFoundMessageFile(s_, *copy) : StoredMessage{};
      if (m.lineCount == 0) {
        ++n;
        continue;
      }
      const Next next = act(printAll_ ? 'P' : askKey(m), n, m);
      if (next == Next::stop) break;
      if (next == Next::nextMessage) ++n;
      copies = findMessageCopies(s_, me_);
    }
    finish();
    screen::showCursor(s_.ui, false);
  }

 private:
  int askKey(const StoredMessage& m) {
    const screen::ColourScheme& c = s_.ui.colours;
    drawMessageScreen(s_, " READ MESSAGE ", 25);
    screen::drawShadowPanel(s_.ui, {3, 4, 14, 77}, c.windowFrame.fg, c.windowFrame.bg, c.shadow.fg,
                            c.shadow.bg);
    screen::writeAt(s_.ui, fromText(m), 2, 4, c.plainText);
    screen::writeAt(s_.ui, m.dateTime, 2, 56, c.plainText);
    screen::drawTextBlock(s_.ui, m.text, messageLines, 0, 0, messageLineLength, 3, 4);
    screen::writeAt(s_.ui, keyLine, 23, 3, c.messageBox);
    screen::placeCursor(s_.ui, 23, 77, true);
    const platform::KeyPress k = screen::readKey(s_.ui);
    screen::repeatCharAt(s_.ui, ' ', 76, 23, 3, c.plainText.fg, c.plainText.bg);
    return platform::dostext::asciiUpper(k.ch);
  }

  Next act(int key, int n, StoredMessage& m) {
    switch (key) {
      case esc:
      case 'S': return Next::stop;
      case 'P':
        // A message the printer did not take is shown again, so that it can be
        // printed once the printer is on, and is never offered for deletion
        // as printed.
        if (!print(n, m) && !printAll_) return Next::sameMessage;
        if (!printAll_ && !askDelete(n, m)) return Next::sameMessage;
        return Next::nextMessage;
      case 'D':
        if (!printAll_ && !askDelete(n, m)) return Next::sameMessage;
        return Next::nextMessage;
      case 'R': reply(m); return Next::sameMessage;
      case 'E':
        // The edited copies replace this one; should any copy not be written,
        // the original stays so that nothing is lost.
        // A copy another terminal put under this number meanwhile stays (and is shown next).
        {
          const StoredMessage shown = m;
          if (editMessage(s_, m.text, me_, m.sender, groups_).failed == 0)
            deleteMessageCopyOrTell(s_, me_, n, shown);
        }
        return Next::sameMessage;  // its file is gone, so the next one follows
      case 'C': showRecipients(m); return Next::sameMessage;
      default: return Next::nextMessage;
    }
  }

  std::string fromText(const StoredMessage& m) const { return "FROM:" + shownOperatorName(s_, m.sender); }

  // The reader prints each message as a job of its own, ended by a form
  // feed, so that it counts as printed (and is offered for deletion) only
  // once the printer took the whole job. Print-all sends one job for the run.
  bool print(int n, const StoredMessage& m) {
    platform::Printer& printer = s_.machine().printer;
    bool ok = printer.write(printedMessage(m, shownOperatorName(s_, m.sender), shownOperatorName(s_, me_)));
    if (!printAll_) {
      if (ok) ok = printer.write(std::string(1, screen::formFeed));
      // A job that failed is ended all the same, so the next one starts afresh.
      ok = printer.endJob() && ok;
    }
    if (!ok) return false;
    if (printAll_) printed_.push_back({n, m});
    return true;
  }

  // False when the message asked about is still there: it could not be
  // removed (the operator was told), and is shown again.
  bool askDelete(int n, const StoredMessage& shown) {
    screen::beep(s_.ui);
    if (!isYes(screen::showMessageBox(s_.ui, deleteQuestion))) return true;
    return deleteMessageCopyOrTell(s_, me_, n, shown) != DeleteOutcome::failed;
  }

  void reply(const StoredMessage& m) {
    if (m.sender < 0) {
      // A damaged header names nobody to answer: said before anything is typed.
      screen::beep(s_.ui);
      screen::showMessageBox(s_.ui, noSenderText);
      return;
    }
    MessageText text;
    screen::editTextBlock(s_.ui, "ENTER YOUR MESSAGE HERE", text, replyWindow, screen::keepCaseMode,
                          32, 126);
    if (text.length(0) == 0 && text.length(1) == 0) return;
    writeMessageCopyOrTell(s_, text, std::string(recipientLineLength, ' '), m.sender, me_);
  }

  void showRecipients(const StoredMessage& m) {
    const screen::ColourScheme& c = s_.ui.colours;
    drawRecipientGrid(s_, 8, true, m.recipients);
    screen::repeatCharAt(s_.ui, ' ', 76, 23, 3, white, c.screenBackground);
    screen::writeAt(s_.ui, "Press ENTER", 22, 4, c.messageBox);
    screen::waitKey(s_.ui);
  }

  void finish() {
    if (!printAll_) return;
    platform::Printer& printer = s_.machine().printer;
    printer.write(std::string(1, screen::formFeed));
    // A job the printer refused printed nothing: every message is kept, and
    // none is offered for deletion as printed.
    if (!printer.endJob()) return;
    screen::beep(s_.ui);
    if (!isYes(screen::showMessageBox(s_.ui, deleteAllQuestion))) return;
    bool allDeleted = true;
    for (const Printed& p : printed_)
      allDeleted = deleteMessageCopyIfSame(s_, me_, p.sequence, p.message) != DeleteOutcome::failed && allDeleted;
    if (!allDeleted) {
      screen::beep(s_.ui);
      screen::showMessageBox(s_.ui, notDeletedText);
    }
  }

  shell::Shell& s_;
  const bool printAll_;
  const RecipientGroups& groups_;
  const int me_;
  struct Printed {
    int sequence;
    StoredMessage message;  // as printed: only this is deleted as printed
  };
  std::vector<Printed> printed_;  // print-all's, in the order printed
};

}  // namespace

std::string printedMessage(const StoredMessage& m, std::string_view senderName,
                           std::string_view readerName) {
  platform::TextWriter out;
  out.put("\n");
  out.put("FROM:" + std::string(senderName) + "   TO:" + std::string(readerName) + "   " + m.dateTime +
          "\n\n");
  for (int k = 0; k < m.lineCount && k < messageLines; ++k) out.putLine(m.text.line(k));
  out.putLine(std::string(ruleLength, '-'));
  return out.bytes();
}

void readMessages(shell::Shell& s, bool printAll, const RecipientGroups& groups) {
  Reader(s, printAll, groups).run();
}

}  // namespace messages
