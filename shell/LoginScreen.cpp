#include "shell/LoginScreen.h"

#include <memory>

#include "platform/BackgroundRead.h"
#include "platform/DosText.h"
#include "platform/KeyPress.h"
#include "screen/Draw.h"
#include "screen/DateText.h"
#include "screen/Keyboard.h"
#include "shell/LoginDelay.h"
#include "shell/MenuFile.h"
#include "shell/MenuScreen.h"

namespace shell {

namespace {

const std::string entryDots(37, '.');
constexpr size_t noticeWidth = 78;  // within the frame

// Both rows grow together, so the small boxes stay eight rows above the prompt box.
struct LoginLayout {
  int promptRow = firstPromptRow;
  int boxTop = 2;  // top row of the clock and date boxes
  std::string globalMessage;
};

void drawSmallBoxes(Shell& s, int top) {
  const auto& c = s.ui.colours;
  screen::drawShadowPanel(s.ui, {top, 63, top + 2, 77}, c.clockBox.fg, c.clockBox.bg, c.shadow.fg,
                          c.shadow.bg);
  screen::drawShadowPanel(s.ui, {top, 4, top + 2, 17}, c.dateBox.fg, c.dateBox.bg, c.shadow.fg,
                          c.shadow.bg);
}

// Writes only the text inside the two boxes, so the tick of each second can refresh it without
// redrawing the panels.
void drawDateAndTime(Shell& s, int boxTop) {
  screen::writeAt(s.ui, screen::formatDate(s.ui), boxTop + 1, 6, s.ui.colours.dateBox);
  screen::writeAt(s.ui, screen::formatTime(s.ui, true), boxTop + 1, 65, s.ui.colours.clockBox);
}

void drawPromptBox(Shell& s, int row, const char* text) {
  const auto& c = s.ui.colours;
  screen::drawShadowPanel(s.ui, {row, 20, row + 3, 60}, c.messageBox.fg, c.messageBox.bg,
                          c.shadow.fg, c.shadow.bg);
  screen::writeAt(s.ui, text, row + 1, 21, c.messageBox);
  screen::writeAt(s.ui, entryDots, row + 2, firstEntryColumn, c.messageBox);
}

// The prompt box with the messages above and below it, and the cursor in the field.
void drawPromptWithMessages(Shell& s, const LoginLayout& l) {
  const auto& c = s.ui.colours;
  drawPromptBox(s, l.promptRow, " Please enter your password for access ");
  screen::writeCentred(s.ui, s.session.logoffMessage, l.promptRow - 1, c.globalMessage);
  screen::writeCentred(s.ui, l.globalMessage, l.promptRow + 5, c.globalMessage);
  screen::writeCentred(s.ui, loginNotice(s), l.promptRow + 6, c.alert);
  screen::placeCursor(s.ui, l.promptRow + 2, firstEntryColumn, true);
}

// The title and the banner lie on the frame's own rows, 1 and 25, so the frame has to be drawn
// before them. The prompt comes last and leaves the cursor in the entry field.
void drawWholeLoginScreen(Shell& s, const LoginLayout& l) {
  const auto& c = s.ui.colours;
  screen::showCursor(s.ui, false);
  screen::clearScreen(s.ui, c.screenBackground);
  screen::drawFrame(s.ui, {1, 1, 25, 80}, c.screenFrame.fg, c.screenFrame.bg);
  screen::writeCentred(s.ui, loginTitle, 1, c.loginTitle);
  screen::writeCentred(s.ui, loginBanner, 25, c.plainText);
  drawSmallBoxes(s, l.boxTop);
  drawDateAndTime(s, l.boxTop);
  drawPromptWithMessages(s, l);
}

// MENU.GLO for each drawing of the whole log-in screen. The first of a
// showing reads it as the log-in cycle reads MENU.DAT just before. The
// drawings after it (the wandering box coming back to the top, every two
// minutes) read it on a thread of their own and wait only a moment: a
// network share that stops answering while the screen is up must not stop
// its clock, nor leave the screen as it was cleared for the drawing. The
// message as last read stands meanwhile, and a later drawing takes what the
// read found once it ends.
class GlobalMessageReads {
 public:
  static constexpr int waitMs = 250;
  static constexpr size_t readLimit = 4096;

  std::string next(Shell& s) {
    if (!path_) {
      path_ = s.dos().hostPath(s.settings.dataPath("MENU.GLO")).value_or("");
      message_ = readGlobalMessage(s);
      return message_;
    }
    if (path_->empty()) return message_;
    if (!pending_) pending_ = std::make_unique<platform::BackgroundRead>(s.dos().fileSystem(), *path_, readLimit);
    if (pending_->waitFor(waitMs)) {
      message_ = parseGlobalMessage(pending_->result().value_or(""));
      pending_.reset();
    }
    return message_;
  }

 private:
  std::optional<std::string> path_;  // resolved once a showing, where the first read waits anyway
  std::unique_ptr<platform::BackgroundRead> pending_;
  std::string message_;
};

// One subtraction is enough for a second of 0 to 59 and a delta of up to 60: 45 plus 30 gives 75,
// which becomes 15.
int secondsLater(int second, int delta) {
  int target = second + delta;
  return target > 59 ? target - 60 : target;
}

// Shows the log-in screen and lets its prompt box wander until a key waits;
// returns the prompt row the entry happens on. After a refused password no
// key is taken until the delay has run: keys typed meanwhile are dropped.
int waitAtLoginScreen(Shell& s) {
  auto& console = s.machine().console;
  auto& clock = s.machine().clock;
  GlobalMessageReads globalMessage;
  const int64_t keysFrom = clock.monotonicMs() + remainingRefusalDelayMs(s.session.refusals, clockMs(clock));
  auto keyTaken = [&] {
    while (console.keyWaiting()) {
      if (clock.monotonicMs() >= keysFrom) return true;
      (void)console.readKey();  // typed during the delay: dropped
    }
    return false;
  };
  for (;;) {
    LoginLayout l;
    l.globalMessage = globalMessage.next(s);
    drawWholeLoginScreen(s, l);
    int target = secondsLater(clock.now().second, 30);
    bool restart = false;
    ClockTick tick;
    while (!restart && !keyTaken()) {
      platform::DateTime now = clock.now();
      if (tick.due(now)) drawDateAndTime(s, l.boxTop);
      int second = now.second;
      if (second != target) {
        // The clock and the box's step both fall on a second.
        console.waitInput(ClockTick::msToNextSecond(now));
        continue;
      }
      ++l.promptRow;
      ++l.boxTop;
      screen::clearScreen(s.ui, s.ui.colours.screenBackground);
      if (l.promptRow > lastPromptRow) {
        restart = true;
        break;
      }
      drawSmallBoxes(s, l.boxTop);
      drawDateAndTime(s, l.boxTop);
      drawPromptWithMessages(s, l);
      tick = ClockTick{};
      target = secondsLater(clock.now().second, 10);
    }
    if (!restart) return l.promptRow;
  }
}

// The masked entry on the field of the prompt box at `row`.
void enterPassword(Shell& s, int row) {
  std::string typed;
  int column = firstEntryColumn;
  for (;;) {
    screen::placeCursor(s.ui, row + 2, column, true);
    platform::KeyPress k = s.machine().console.readKey();
    if (k.ch == platform::character::enter) break;
    // The columns 22 to 59 take 38 characters. Further keys only beep and are dropped, but Enter
    // still ends the entry.
    if (column < entryColumnLimit) {
      screen::echoCharAt(s.ui, 'X', row + 2, column, s.ui.colours.editText.fg,
                         s.ui.colours.editText.bg);
      typed += static_cast<char>(k.ch);
      ++column;
    } else {
      screen::beep(s.ui);
    }
  }
  // A key without a character is stored as a zero, which ends the text.
  typed.resize(std::min(typed.size(), typed.find('\0')));
  // Without a zero, find gives npos and the whole text stays. The keys a, b, one without a
  // character, then c give "AB".
  s.session.enteredPassword = platform::dostext::upperCased(typed);
}

}  // namespace

std::string loginNotice(const Shell& s) {
  const OperatorTable& t = s.operators;
  if (const std::optional<std::string>& refused = s.session.sessionFolderProblem) {
    const std::string& problem = *refused;
    // "Session folder <path> <what is wrong>": the path gives way from its
    // start, so that what is wrong always shows.
    if (problem.size() <= noticeWidth) return problem;
    const std::string_view lead = "Session folder ...";
    return std::string(lead) + problem.substr(problem.size() - (noticeWidth - lead.size()));
  }
  switch (t.state) {
    case OperatorFileState::noDataDirectory: {
      std::string line = "DATA DIRECTORY ";
      line += s.settings.dataDrive;
      line += ':';
      line += s.settings.dataDirectory;
      line += " CANNOT BE FOUND - NOBODY CAN LOG IN";
      return line.size() <= noticeWidth ? line : std::string(noDataDirectoryText);
    }
    case OperatorFileState::notCreated: return operatorsNotCreatedText;
    case OperatorFileState::unreadable: return unreadableOperatorsText;
    case OperatorFileState::missing: return missingOperatorsText;
    case OperatorFileState::noKeyPassword: return sharedWithoutKeyText;
    case OperatorFileState::readOnly:
      if (!t.anyPassword()) return readOnlyWithoutPasswordsText;
      break;
    case OperatorFileState::readWrite: break;
  }
  if (t.keyPassword().empty() && t.anyPassword()) return noKeyPasswordText;
  if (t.state == OperatorFileState::readOnly) return readOnlyOperatorsText;
  return {};
}

void readPassword(Shell& s, PasswordVariant variant) {
  int row = firstPromptRow;
  if (variant == PasswordVariant::login) {
    row = waitAtLoginScreen(s);
  } else {
    drawPromptBox(s, row, "    Please enter your OLD password ");
    screen::placeCursor(s.ui, row + 2, firstEntryColumn, true);
  }
  enterPassword(s, row);
}

}  // namespace shell
