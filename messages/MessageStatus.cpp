#include "messages/MessageStatus.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "messages/MessageFile.h"
#include "platform/DosText.h"
#include "screen/Colours.h"
#include "screen/Draw.h"
#include "screen/Keyboard.h"
#include "screen/Prompt.h"
#include "screen/TextHelpers.h"

namespace messages {

namespace {

constexpr const char* actionLine = "D)elete  E)dit  ENTER)Continue:";
using screen::colour::white;
constexpr int firstRow = 4;
constexpr size_t firstLineLimit = 39;
constexpr size_t firstBatch = 32, lastBatch = 1024;  // copies read side by side

struct Heading {
  const char* text;
  int column;
};
constexpr Heading headings[] = {{"#", 3}, {"SENT TO", 7}, {"DATE", 23}, {"TIME", 34}, {"MESSAGE", 47}};


class Status {
 public:
  Status(shell::Shell& s, const RecipientGroups& groups)
      : s_(s), groups_(groups), me_(s.session.operatorNumber) {}

  void run() {
    drawHeading();
    std::vector<Entry> page;  // the page table: entry k is page[k - 1]
    std::vector<platform::FoundFile> files;
    for (platform::FoundFile& f : findMessageFiles(s_))
      if (recipientOfFileName(f.name)) files.push_back(std::move(f));
    // The copies are read a batch at a time, side by side, just before their
    // turn; once the operator has dealt with a page, what was read ahead is
    // read again, so that a copy its recipient deleted in the meantime is left
    // out. Batches start small after each page, so that a run of the
    // operator's own copies is not read ahead far in vain.
    size_t next = 0, batchSize = firstBatch;
    while (next < files.size()) {
      const size_t end = std::min(files.size(), next + batchSize);
      const std::vector<platform::FoundFile> batch(files.begin() + static_cast<std::ptrdiff_t>(next),
                                                   files.begin() + static_cast<std::ptrdiff_t>(end));
      const std::vector<StoredMessage> read = readFoundMessageFiles(s_, batch, me_);
      bool waited = false;
      size_t k = 0;
      for (; k < batch.size() && !waited; ++k) {
        const StoredMessage& m = read[k];
        if (m.sender != me_) continue;   // another operator's, or not readable
        if (m.lineCount == 0) continue;  // holds no text: no message
        if (page.size() == statusPageEntries) {
          pageActions(page);
          drawHeading();
          page.clear();
          waited = true;
        }
        show(page, batch[k].name, m);
      }
      next += k;
      batchSize = waited ? firstBatch : std::min(batchSize * 2, lastBatch);
    }
    pageActions(page);
    screen::showCursor(s_.ui, false);
  }

 private:
  void drawHeading() {
    drawMessageScreen(s_, " MESSAGE STATUS ", 24);
    for (const Heading& h : headings) screen::writeAt(s_.ui, h.text, 3, h.column, s_.ui.colours.columnHeading);
  }

  // A listed copy: its name and the message as shown, which alone "D" and
  // "E" may remove (the number may hold another message by then).
  struct Entry {
    std::string name;  // empty once withdrawn on this page
    StoredMessage shown;
  };

  // Adds a copy to the page and shows its line.
  void show(std::vector<Entry>& page, const std::string& name, const StoredMessage& m) {
    page.push_back(Entry{name, m});
    showLine(static_cast<int>(page.size()), page.back());
  }
  void showLine(int number, const Entry& entry) {
    const std::string first = entry.shown.text.line(0).substr(0, firstLineLimit);
    screen::writeAt(s_.ui,
                    statusLine(number, shownOperatorName(s_, *recipientOfFileName(entry.name)), entry.shown.dateTime, first),
                    number + firstRow - 1, 3, s_.ui.colours.plainText);
  }

  void pageActions(std::vector<Entry>& page) {
    const int n = static_cast<int>(page.size());
    for (;;) {
      screen::writeAt(s_.ui, actionLine, 23, 3, s_.ui.colours.messageBox);
      screen::placeCursor(s_.ui, 23, 34, true);
      const int key = platform::dostext::asciiUpper(screen::readKey(s_.ui).ch);
      if (key == 'D') {
        const int k = askLineNumber();
        if (k >= 1 && k <= n) {
          Entry& entry = page[k - 1];
          screen::repeatCharAt(s_.ui, ' ', 77, k + firstRow - 1, 2, white, s_.ui.colours.screenBackground);
          if (!entry.name.empty() && deleteMessageFileOrTell(s_, entry.name, entry.shown) == DeleteOutcome::failed) {
            showLine(k, entry);  // still there: listed as before
          } else {
            entry.name.clear();
          }
        }
        continue;
      }
      if (key == 'E') {
        const int k = askLineNumber();
        if (k >= 1 && k <= n) edit(page[k - 1]);
      }
      return;
    }
  }

  // The copy is changed and sent again; the old copy goes unless a new one
  // could not be written, so that a full disk loses nothing.
  void edit(const Entry& entry) {
    const std::optional<int> recipient = recipientOfFileName(entry.name);
    StoredMessage m = entry.name.empty() ? StoredMessage{} : readMessageFile(s_, entry.name);
    if (!recipient || m.sender != me_ || !isSameMessage(m, entry.shown)) {
      // Withdrawn on this page, or deleted by its recipient since it was
      // listed (and perhaps its number taken by another message).
      screen::beep(s_.ui);
      return;
    }
    if (editMessage(s_, m.text, me_, *recipient, groups_).failed == 0)
      deleteMessageFileOrTell(s_, entry.name, entry.shown);
  }

  int askLineNumber() {
    const screen::ColourScheme& c = s_.ui.colours;
    screen::repeatCharAt(s_.ui, ' ', 60, 23, 3, white, c.screenBackground);
    screen::writeAt(s_.ui, "Enter line #", 23, 3, c.messageBox);
    std::string digits;
    screen::inputField(s_.ui, digits, 23, 15, 2, false, '0', '9', c.editText.fg, c.editText.bg);
    int value = 0;
    for (char d : digits) value = value * 10 + (d - '0');
    return value;
  }

  shell::Shell& s_;
  const RecipientGroups& groups_;
  const int me_;
};

}  // namespace

std::optional<int> recipientOfFileName(std::string_view name) {
  if (name.size() < 7 || name.substr(0, 4) != "MESS" || name[6] != '.') return std::nullopt;
  if (name[4] < '0' || name[4] > '9' || name[5] < '0' || name[5] > '9') return std::nullopt;
  const int n = (name[4] - '0') * 10 + (name[5] - '0');
  if (n > 63) return std::nullopt;
  return n;
}

std::string statusLine(int number, std::string_view recipientName, std::string_view dateTime,
                       std::string_view firstLine) {
  const std::string name(recipientName), when(dateTime), first(firstLine);
  return screen::formatted("%02d) %-16.14s%-24.22s%-32.32s", number, name.c_str(), when.c_str(),
                           first.c_str());
}

void messageStatus(shell::Shell& s, const RecipientGroups& groups) { Status(s, groups).run(); }

}  // namespace messages
