#include "shell/SessionLoop.h"

#include <cstdio>

#include "platform/DosText.h"
#include "platform/KeyPress.h"
#include "screen/Draw.h"
#include "screen/KeyboardStatus.h"
#include "screen/TextHelpers.h"
#include "screen/Keyboard.h"
#include "screen/Prompt.h"
#include "shell/Audit.h"
#include "shell/LoginDelay.h"
#include "shell/LoginScreen.h"
#include "shell/MenuFile.h"
#include "shell/MenuScreen.h"
#include "shell/OperatorFile.h"
#include "shell/RunItem.h"
#include "shell/Startup.h"

namespace shell {

namespace {

std::optional<std::string> sessionFolderProblem(Shell& s) {
  std::string folder;
  folder += s.settings.dataDrive;
  folder += ':';
  folder += s.settings.dataDirectory;
  return s.dos().sessionFolderProblem(folder);
}

using platform::KeyPress;
namespace scan = platform::scan;

enum class BarMove { none, first, last, next, back, columnOn, columnBack };

// F1..F10 alone or with Alt as 1..10; 0 for any other key.
int functionKeyOf(KeyPress k) {
  if (k.ch != 0) return 0;
  if (k.scan >= scan::f1 && k.scan <= scan::f10) return k.scan - scan::f1 + 1;
  if (k.scan >= scan::altF1 && k.scan <= scan::altF10) return k.scan - scan::altF1 + 1;
  return 0;
}

// The bar keys of the menu: the navigation keys by scan code, the digits of
// the number pad layout as typed, and Space as Down.
BarMove barMoveOf(KeyPress k) {
  struct ByScan { uint8_t scan; BarMove move; };
  struct ByChar { char ch; BarMove move; };
  static constexpr ByScan scans[] = {{scan::home, BarMove::first},  {scan::end, BarMove::last},
                                     {scan::down, BarMove::next},   {scan::up, BarMove::back},
                                     {scan::right, BarMove::columnOn}, {scan::left, BarMove::columnBack}};
  static constexpr ByChar chars[] = {{'7', BarMove::first}, {'1', BarMove::last},
                                     {'2', BarMove::next},  {' ', BarMove::next},
                                     {'8', BarMove::back},  {'6', BarMove::columnOn},
                                     {'4', BarMove::columnBack}};
  if (k.ch == 0) {
    for (const auto& m : scans)
      if (m.scan == k.scan) return m.move;
    return BarMove::none;
  }
  for (const auto& m : chars)
    if (m.ch == static_cast<char>(k.ch)) return m.move;
  return BarMove::none;
}

int barTarget(BarMove move, int current, int n) {
  switch (move) {
    case BarMove::first: return 1;
    case BarMove::last: return n;
    case BarMove::next: return current < n ? current + 1 : current;
    case BarMove::back: return current > 1 ? current - 1 : current;
    case BarMove::columnOn: return current + 8 <= n ? current + 8 : current;
    case BarMove::columnBack: return current - 8 >= 1 ? current - 8 : current;
    case BarMove::none: break;
  }
  return current;
}

int logoffMinuteFrom(Shell& s) {
  int minute = s.machine().clock.now().minute + s.settings.logoffMinutes;
  return minute > 59 ? minute - 60 : minute;
}

// What keeps everyone out on this terminal, on the audit trail once each
// time it changes: a session folder refused, no data directory, an operator
// table that cannot be read or made.
void auditRefusalOfEveryone(Shell& s) {
  using State = OperatorFileState;
  std::string what;
  AuditFields fields;
  if (s.session.sessionFolderProblem) {
    what = "session folder refused";
    fields = {{"problem", *s.session.sessionFolderProblem}};
  } else if (s.operators.state == State::noDataDirectory) {
    what = "data directory missing";
  } else if (s.operators.state == State::unreadable || s.operators.state == State::notCreated) {
    what = s.operators.state == State::unreadable ? "operator table unreadable" : "operator table missing";
  }
  if (what == s.session.refusalAudited) return;
  s.session.refusalAudited = what;
  if (what.empty()) return;
  fields.emplace_back("data-directory", std::string(1, s.settings.dataDrive) + ":" + s.settings.dataDirectory);
  auditAnonymous(s, platform::AuditFacility::user, what, std::move(fields));
}

void auditLogOff(Shell& s, std::string_view cause) {
  if (!s.session.loggedIn) return;
  s.session.loggedIn = false;
  audit(s, platform::AuditFacility::authpriv, "logoff", {{"cause", std::string(cause)}});
}

KeyOutcome runItem(Shell& s, int position) {
  return runSelectedItem(s, position) == RunOutcome::ended ? KeyOutcome::end : KeyOutcome::redraw;
}

void runUsageProgram(Shell& s) {
  showPleaseWait(s);
  std::string program = s.settings.dataPath("USAGE.EXE");
  s.machine().processes.run(program, {program, s.settings.colourDisplay ? "Y" : "N"});
}

bool isKeyOperator(const Shell& s) { return s.session.operatorNumber == 0; }

KeyOutcome runHook(Shell& s, const std::function<void(Shell&)>& hook) {
  if (!hook) return KeyOutcome::stay;
  hook(s);
  return KeyOutcome::redraw;
}

KeyOutcome dispatchFunctionKey(Shell& s, const SessionScreens& screens, int f) {
  bool key = isKeyOperator(s);
  bool waiting = s.session.waitingCount != 0;
  switch (f) {
    case 1:
      if (key) {
        if (!screens.operatorEditor) return KeyOutcome::stay;
        screens.operatorEditor(s);
        if (!s.operators.keyPassword().empty()) {
          s.session.entryMode = EntryMode::keyPasswordSet;
          // He stays logged in under the key password as it now stands, so that
          // the next item run resumes him instead of asking for a password he
          // has just set (first use) or changed.
          s.session.enteredPassword = s.operators.keyPassword();
        }
        return KeyOutcome::redraw;
      }
      if (mayChangeOwnPassword(s)) {
        changeOwnPassword(s);
        return KeyOutcome::redraw;
      }
      return KeyOutcome::stay;
    case 2: return key ? runHook(s, screens.menuItemEditor) : KeyOutcome::stay;
    case 3: return runHook(s, screens.leaveMessage);
    case 4:
    case 6:
      if (!waiting || !screens.readMessages) return KeyOutcome::stay;
      screens.readMessages(s, f == 6);
      return KeyOutcome::redraw;
    case 5: return runHook(s, screens.messageStatus);
    case 7:
      if (!key || !s.settings.usageTracking) return KeyOutcome::stay;
      runUsageProgram(s);
      return KeyOutcome::redraw;
    case 8:
      if (!key) return KeyOutcome::stay;
      if (!exitToDos(s)) return KeyOutcome::redraw;
      audit(s, platform::AuditFacility::user, "exit to DOS");
      deleteSessionLog(s);
      return KeyOutcome::end;
    case 9:
      if (!key) return KeyOutcome::stay;
      editGlobalMessage(s);
      return KeyOutcome::redraw;
    case 10: showHelpBoxUntilMinute(s, s.session.logoffMinute); return KeyOutcome::stay;
  }
  return KeyOutcome::stay;
}

// Shows the operator's menu and dispatches keys. False when the shell is to end.
bool runMenuCycle(Shell& s, const SessionScreens& screens) {
  auto& ss = s.session;
  auto& console = s.machine().console;
  const auto& c = s.ui.colours;
  for (;;) {
    int remembered = ss.currentItem;
    int n = drawMenuScreen(s);
    ss.currentItem = ss.entryMode == EntryMode::typedPassword ? 1 : remembered;
    if (ss.currentItem < 1 || ss.currentItem > n) ss.currentItem = 1;
    if (n != 0) highlightItem(s, ss.currentItem, true);

    ss.waitingCount = screens.countWaitingMessages ? screens.countWaitingMessages(s) : 0;
    if (ss.waitingCount != 0) {
      const std::string text = screen::formatted("F4-MESSAGES: %02d", ss.waitingCount);
      screen::writeAt(s.ui, text, 24, 65, c.alert);
    }
    ss.logoffMinute = logoffMinuteFrom(s);
    screen::writeCentred(s.ui, readGlobalMessage(s), 23, c.globalMessage);
    if (isKeyOperator(s)) tellUnrecordedUsage(s);

    if (n == 0) {
      if (isKeyOperator(s)) {
        if (ss.entryMode == EntryMode::firstUse)
          screen::writeAt(s.ui, "Add Passwords first ---->", 8, 3, c.messageBox);
        else if (ss.entryMode != EntryMode::resumed)
          screen::writeAt(s.ui, "Add Menu Items Next ---->", 9, 3, c.messageBox);
      }
      showHelpBoxUntilMinute(s, ss.logoffMinute);
      screen::repeatCharAt(s.ui, ' ', 25, 8, 3, c.plainText.fg, c.screenBackground);
      screen::repeatCharAt(s.ui, ' ', 25, 9, 3, c.plainText.fg, c.screenBackground);
    }

    for (;;) {
      if (s.settings.mouseButtons != 0) screen::mouseReset(s.ui);
      KeyPress k;
      ClockTick tick;
      bool timedOut = false;
      for (;;) {
        // One reading of the clock a poll serves the clock boxes and the log-off minute.
        const platform::DateTime now = s.machine().clock.now();
        if (tick.due(now)) drawMenuClock(s);
        screen::writeAt(s.ui, screen::keyboardStatusText(s.ui), 25, 65, c.keyboardStatus);
        // The poll starts from Esc, so that the log-off minute logs off.
        k = KeyPress{0, platform::character::esc};
        screen::mouseAsKey(s.ui, k);
        if (k.scan != 0 || k.ch == platform::character::enter) break;
        if (console.keyWaiting()) break;
        if (now.minute == ss.logoffMinute) {
          timedOut = true;
          break;
        }
        // The menu is on the screen (keyWaiting brought it up to date): what
        // replacing the session files left behind goes now, out of the run
        // cycle's way.
        s.dos().tidySessionFiles();
        // Nothing here changes before the next second but by input.
        console.waitInput(ClockTick::msToNextSecond(now));
      }
      if (console.keyWaiting()) k = screen::readKey(s.ui);
      ss.logoffMinute = logoffMinuteFrom(s);
      KeyOutcome outcome = dispatchMenuKey(s, screens, k);
      if (outcome == KeyOutcome::stay) continue;
      if (outcome == KeyOutcome::logOff) {
        auditLogOff(s, timedOut && k.ch == platform::character::esc ? "timer" : "Esc");
        return true;
      }
      if (outcome == KeyOutcome::end) return false;
      break;  // redraw
    }
  }
}

}  // namespace

namespace {
constexpr const char* passwordChangedElsewhereText =
    "Operator changed at another terminal..Not saved...Press Enter";
constexpr const char* passwordNotWrittenText = "Password not saved..Disk error...Press Enter";
}  // namespace

KeyOutcome dispatchMenuKey(Shell& s, const SessionScreens& screens, KeyPress k) {
  auto& ss = s.session;
  int n = s.view.count;
  if (k.ch == platform::character::enter && n > 0) return runItem(s, ss.currentItem);

  uint8_t ch = platform::dostext::asciiUpper(k.ch);
  if (n > 0 && ch != 0) {
    size_t at = s.view.letters.find(static_cast<char>(ch));
    if (at != std::string::npos) {
      highlightItem(s, ss.currentItem, false);
      ss.currentItem = static_cast<int>(at) + 1;
      highlightItem(s, ss.currentItem, true);
      return runItem(s, ss.currentItem);
    }
  }
  if (ch == '!') {
    std::string message;
    screen::promptBox(s.ui, "Log off Message:", message, 50, true, 1, 254);
    ss.logoffMessage = message;
    return KeyOutcome::redraw;
  }
  if (ch == platform::character::esc) {
    deleteSessionLog(s);
    return KeyOutcome::logOff;
  }
  if (ch == '?' && isKeyOperator(s)) {
    audit(s, platform::AuditFacility::user, "installer started");
    handOverToInstaller(s);
    // Back here only when INSTALL.EXE could not be started; the screen was
    // given back, so the shell's mode and menu come again after a notice.
    applyTextMode(s);
    screen::showCursor(s.ui, false);
    screen::showMessageBox(s.ui, "INSTALL.EXE COULD NOT BE STARTED...PRESS ANY KEY");
    return KeyOutcome::redraw;
  }
  if (int f = functionKeyOf(k)) return dispatchFunctionKey(s, screens, f);
  BarMove move = barMoveOf(KeyPress{k.scan, ch});
  if (move == BarMove::none || n == 0) return KeyOutcome::stay;
  highlightItem(s, ss.currentItem, false);
  ss.currentItem = barTarget(move, ss.currentItem, n);
  highlightItem(s, ss.currentItem, true);
  return KeyOutcome::stay;
}

void changeOwnPassword(Shell& s) {
  auto& ss = s.session;
  std::string kept = ss.enteredPassword;
  readPassword(s, PasswordVariant::oldPassword);
  int op = ss.operatorNumber;
  if (findOperatorByPassword(s, ss.enteredPassword) != op) {
    ss.enteredPassword = kept;
    return;
  }
  std::string typed;
  screen::promptBox(s.ui, "Enter New Password:", typed, 20, false, 32, 90);
  screen::trimTrailingSpaces(typed);
  bool taken = false;
  for (int k = 0; k < 64; ++k)
    if (k != op && s.operators.records[k].password == typed) taken = true;
  auto& record = s.operators.records[op];
  if (taken) {
    screen::beep(s.ui);
    screen::showMessageBox(s.ui, "Invalid Password...Press Enter");
  } else {
    record.password = typed;
  }
  // Not written: the record stays as the file holds it, and the operator is told.
  const SaveOutcome outcome = writeOperatorRecord(s, op);
  if (!isSaved(outcome)) {
    screen::beep(s.ui);
    screen::showMessageBox(s.ui, outcome == SaveOutcome::refused ? passwordChangedElsewhereText : passwordNotWrittenText);
  } else if (!taken) {
    audit(s, platform::AuditFacility::user, "own password changed");
  }
  ss.enteredPassword = record.password;
}

void runSessionLoop(Shell& s, const SessionScreens& screens) {
  auto& ss = s.session;
  // A hang-up at any screen (a bracket prompt included) ends the session as
  // Esc would: the next person on a terminal of this name gets the log-in screen.
  s.machine().console.setHangUpAction([&s] {
    auditLogOff(s, "hang-up");
    deleteSessionLog(s);
  });
  for (;;) {
    ss.currentMenu = s.settings.startMenu;
    loadOperatorTable(s);
    if (s.settings.colourDisplay) s.machine().console.screen().setBorder(s.ui.colours.border);

    // Only a table that nobody has a password in, read from a file we could
    // also write, lets the key operator in unasked: an empty key password among
    // set ones (a damaged file) leaves him out and the others log in as ever.
    ss.entryMode = s.operators.firstUse() ? EntryMode::firstUse : EntryMode::typedPassword;
    // A session folder that fails its check is never written into, so nobody
    // logs in on this terminal until it is mended; the log-in screen says why.
    ss.sessionFolderProblem = sessionFolderProblem(s);
    if (ss.sessionFolderProblem)
      ss.entryMode = EntryMode::typedPassword;
    else if (resumeFromSessionLog(s))
      ss.entryMode = EntryMode::resumed;
    // The count of a restart on this terminal (a refused session folder
    // gives none: this run's own count stands).
    if (!ss.sessionFolderProblem) ss.refusals = readRefusalCount(s.files());
    auditRefusalOfEveryone(s);

    for (;;) {
      ss.operatorNumber = 0;
      const bool typed = ss.entryMode == EntryMode::typedPassword;
      if (typed) {
        readPassword(s, PasswordVariant::login);
        ss.currentItem = 1;
      }
      screen::showCursor(s.ui, false);
      if (!ss.sessionFolderProblem) {
        if (s.operators.firstUse()) break;  // no check
        int op = findOperatorByPassword(s, ss.enteredPassword);
        if (op >= 0) {
          ss.operatorNumber = op;
          break;
        }
      }
      screen::beep(s.ui);
      if (typed) {
        ss.refusals = noteRefusedPassword(s.files(), ss.refusals);
        auditAnonymous(s, platform::AuditFacility::authpriv, "password refused",
                       {{"in-a-row", std::to_string(ss.refusals.count)}});
      }
      ss.entryMode = EntryMode::typedPassword;
      loadOperatorTable(s);
      ss.sessionFolderProblem = sessionFolderProblem(s);
      auditRefusalOfEveryone(s);
    }
    if (ss.refusals.count != 0) {
      clearRefusalCount(s.files());
      ss.refusals = RefusalCount{};
    }
    ss.loggedIn = true;
    audit(s, platform::AuditFacility::authpriv, "login",
          {{"how", ss.entryMode == EntryMode::resumed    ? "resumed"
                   : ss.entryMode == EntryMode::firstUse ? "first use"
                                                         : "typed"}});

    ss.logoffMessage.clear();
    screen::clearScreen(s.ui, s.ui.colours.screenBackground);
    if (ss.entryMode == EntryMode::typedPassword && ss.enteredPassword != ss.previousPassword)
      runLoginBatch(s, ss.operatorNumber);
    ss.previousPassword = ss.enteredPassword;

    if (!runMenuCycle(s, screens)) return;
  }
}

}  // namespace shell
