#include "admin/OperatorEditor.h"

#include <cstdio>
#include <string>
#include <vector>

#include "admin/BarList.h"
#include "admin/OperatorAccess.h"
#include "admin/OperatorGrid.h"
#include "messages/MessageFile.h"
#include "platform/Dos.h"
#include "platform/DosText.h"
#include "platform/KeyPress.h"
#include "screen/Draw.h"
#include "screen/TextHelpers.h"
#include "screen/Keyboard.h"
#include "screen/Prompt.h"
#include "screen/TextEditor.h"
#include "shell/Audit.h"
#include "shell/MenuFile.h"
#include "shell/OperatorFile.h"
#include "shell/Startup.h"

namespace admin {

using platform::KeyPress;

namespace {

constexpr int enter = platform::character::enter, esc = platform::character::esc;
constexpr int listHeight = 16;
constexpr uint8_t searchAttributes =
    platform::attr::hidden | platform::attr::system | platform::attr::directory;  // 0x16

constexpr const char* keysText = "D-Delete    E-Edit    A-Add    P-Password Edit (Y/N)  [Esc]-Done";
constexpr const char* promptText =
    "Use cursor keys to move bar over item and press (D/E/A/P or [Esc])";
constexpr const char* editPasswordTitle = " Edit Password ";
constexpr const char* keyPasswordTitle = " Enter Key Password ";
constexpr const char* nameTitle = " Edit Operators Name ";
constexpr const char* deleteQuestion = "Delete..Are you sure (Y/N)";
constexpr const char* changedElsewhereText =
    "Operator changed at another terminal..Not saved...Press Enter";
constexpr const char* notWrittenText = "Operator not saved..Disk error...Press Enter";
constexpr const char* messagesNotRemovedText = "Messages not deleted..Disk error...Press Enter";

constexpr screen::EditorFrame passwordFrame{29, 50, 9, 11};
constexpr screen::EditorFrame nameFrame{24, 54, 14, 16};


bool validOperator(int k) {
  return k >= 0 && k < shell::operatorCount;
}

// One one-line field edited in place, trailing blanks dropped afterwards.
void editField(shell::Shell& s, std::string_view title, std::string& text, int width,
               screen::EditorFrame frame, screen::CaseMode caseMode, int lowest, int highest) {
  auto field = screen::TextBlock::oneLine(width, text);
  screen::editTextBlock(s.ui, title, field, frame, caseMode, lowest, highest);
  screen::showCursor(s.ui, false);
  text = field.line(0);
  screen::trimTrailingSpaces(text);
}

class OperatorEditor {
 public:
  explicit OperatorEditor(shell::Shell& s) : s_(s) {
    // End: t = 48, b = 16, the bar on operator 63.
    window_ = editorListWindow(s.ui.colours, 78, true,
                               [this](int k, int row, bool underBar) { drawRow(k, row, underBar); });
  }

  void run();

 private:
  shell::OperatorRecord& record(int k) { return s_.operators.records[k]; }
  bool keyPasswordEmpty() const { return s_.operators.keyPassword().empty(); }

  void drawScreen();
  void drawList() {
    drawBarWindow(s_.ui, list_, window_);
    showPromptLine(s_.ui, promptText);
  }
  void drawRow(int k, int row, bool underBar);
  void redrawCurrentRow() { drawCurrentRow(list_, window_); }

  bool writeRecord(int k);
  // A change on the audit trail: the key operator, then the operator changed as `who` names him.
  void auditChange(std::string_view what, int k, const shell::OperatorRecord& who) {
    shell::OperatorTable named;
    named.records[static_cast<size_t>(k)] = who;
    shell::AuditFields fields;
    shell::addOperatorFields(fields, named, k, "changed");
    shell::audit(s_, platform::AuditFacility::user, what, std::move(fields));
  }
  void editPasswordAndName(int k, std::string_view passwordTitle);
  void deleteOperator(int k);
  void flipOwnPassword(int k);
  void addOperator(int k);
  void editOperator(int k);
  bool mayLeave();

  shell::Shell& s_;
  BarList list_{shell::operatorCount, listHeight, 0, 1};
  BarWindow window_;
  bool keyPasswordEdited_ = false;
};

void OperatorEditor::drawRow(int k, int row, bool underBar) {
  const screen::ColourScheme& c = s_.ui.colours;
  screen::repeatCharAt(s_.ui, ' ', 77, row, 3, c.listRow.fg, c.listRow.bg);
  if (!validOperator(k)) return;
  const shell::OperatorRecord& r = record(k);
  const screen::ColourPair colours = underBar ? c.highlightBar : c.listRow;
  const std::string number = screen::formatted("%02d) ", k);
  // The key operator has no flag or date, so his dots run on to column 38.
  screen::writeAt(s_.ui, std::string(number) + std::string(k == 0 ? 32 : 30, '.'), row, 3, colours);
  screen::writeAt(s_.ui, r.password.substr(0, passwordWidth), row, 7, colours);
  if (k != 0) {
    screen::writeAt(s_.ui, r.ownPassword == 'Y' ? "Yes" : "No ", row, 38, colours);
    if (!r.password.empty()) screen::writeAt(s_.ui, r.lastChange.substr(0, 5), row, 43, colours);
  }
  screen::writeAt(s_.ui, r.name.substr(0, nameWidth), row, 50, colours);
}

void OperatorEditor::drawScreen() {
  const screen::ColourScheme& c = s_.ui.colours;
  screen::showCursor(s_.ui, false);
  screen::clearScreen(s_.ui, c.screenBackground);
  screen::drawFrame(s_.ui, {1, 1, 24, 80}, c.screenFrame.fg, c.screenFrame.bg);
  screen::writeCentred(s_.ui, " EDIT PASSWORDS ", 1, c.screenTitle);
  screen::writeAt(s_.ui, "#", 3, 4, c.columnHeading);
  screen::writeAt(s_.ui, "PASSWORD", 3, 7, c.columnHeading);
  screen::writeAt(s_.ui, "EDIT", 3, 38, c.columnHeading);
  screen::writeAt(s_.ui, "LAST", 3, 43, c.columnHeading);
  screen::writeAt(s_.ui, "OPERATORS NAME", 3, 50, c.columnHeading);
  screen::writeAt(s_.ui, keysText, 22, 3, c.messageBox);
  drawList();
}

// Writes operator k; when that is refused (another terminal changed the same
// fields of him meanwhile) or fails, the operator is told, the list shows him
// as the file has him, and the result is false.
bool OperatorEditor::writeRecord(int k) {
  const shell::SaveOutcome outcome = shell::writeOperatorRecord(s_, k);
  if (shell::isSaved(outcome)) return true;
  screen::beep(s_.ui);
  screen::showMessageBox(s_.ui, outcome == shell::SaveOutcome::refused ? changedElsewhereText : notWrittenText);
  return false;
}

void OperatorEditor::editPasswordAndName(int k, std::string_view passwordTitle) {
  shell::OperatorRecord& r = record(k);
  editField(s_, passwordTitle, r.password, passwordWidth, passwordFrame, screen::upperCaseMode,
            passwordLowest, passwordHighest);
  editField(s_, nameTitle, r.name, nameWidth, nameFrame, screen::keepCaseMode, nameLowest,
            nameHighest);
}

void OperatorEditor::deleteOperator(int k) {
  screen::beep(s_.ui);
  blankPromptLine(s_.ui);
  if (screen::showMessageBox(s_.ui, deleteQuestion) != 'Y') return;
  shell::OperatorRecord& r = record(k);
  const shell::OperatorRecord deleted = r;
  // The own-password flag keeps its value.
  r.password.clear();
  r.name.clear();
  r.lastChange.clear();
  // The record first: when another terminal has just given this number to
  // someone else, his menus and messages stay his.
  if (writeRecord(k)) {
    removeOperatorFromAllMenus(s_, k);
    if (removeWaitingMessages(s_, k) != 0) {
      screen::beep(s_.ui);
      screen::showMessageBox(s_.ui, messagesNotRemovedText);
    }
    auditChange("operator deleted", k, deleted);
  }
  drawList();
}

void OperatorEditor::flipOwnPassword(int k) {
  shell::OperatorRecord& r = record(k);
  r.ownPassword = r.ownPassword == 'Y' ? 'N' : 'Y';
  if (writeRecord(k)) auditChange("operator set", k, record(k));
  redrawCurrentRow();
}

void OperatorEditor::addOperator(int k) {
  blankPromptLine(s_.ui);
  const shell::OperatorRecord before = record(k);
  editPasswordAndName(k, editPasswordTitle);
  shell::OperatorRecord& r = record(k);
  if (r.password.empty()) {
    // Nothing is written, so an operator whose password was blanked here is
    // still in MENU.DAT: the list must go on showing him as he is there.
    if (!before.password.empty()) r = before;
    drawList();
    return;
  }
  // The record first: when another terminal has just taken this number, the
  // menus are not opened to his operator.
  if (writeRecord(k)) {
    auditChange("operator set", k, record(k));
    runAddOperatorToMenus(s_, k);
  }
  drawList();
}

void OperatorEditor::editOperator(int k) {
  blankPromptLine(s_.ui);
  editPasswordAndName(k, k == 0 && keyPasswordEmpty() ? keyPasswordTitle : editPasswordTitle);
  if (writeRecord(k)) auditChange("operator set", k, record(k));
  keyPasswordEdited_ = true;
  drawList();
}

bool OperatorEditor::mayLeave() {
  const LeaveRefusal refusal = leaveRefusal(s_.operators);
  if (refusal == LeaveRefusal::none) return true;
  screen::beep(s_.ui);
  screen::showMessageBox(s_.ui, leaveRefusalText(refusal));
  drawList();
  return false;
}

void OperatorEditor::run() {
  drawScreen();
  for (;;) {
    const int k = list_.current();
    // The first opening goes straight to the key password.
    if (keyPasswordEmpty() && !keyPasswordEdited_) {
      editOperator(k);
      continue;
    }
    const KeyPress key = screen::readKey(s_.ui);
    const char ch = static_cast<char>(platform::dostext::asciiUpper(key.ch));
    if (ch == 'D') {
      deleteOperator(k);
    } else if (ch == 'P') {
      flipOwnPassword(k);
    } else if (ch == 'A' || key.ch == enter) {
      addOperator(k);
    } else if (ch == 'E') {
      editOperator(k);
    } else if (key.ch == esc) {
      if (mayLeave()) break;
    } else {
      const BarMove move = barMoveOf(key);
      if (!moveBar(s_.ui, list_, window_, move)) {
        redrawCurrentRow();
      } else if (move == BarMove::home || move == BarMove::end) {
        showPromptLine(s_.ui, promptText);
      }
    }
  }
  shell::rebuildOperatorList(s_);
}

std::vector<std::string> foundNames(platform::Dos& dos, const std::string& pattern) {
  std::vector<std::string> names;
  platform::FindState state;
  platform::FindData entry;
  for (bool found = dos.findFirst(pattern, searchAttributes, state, entry); found;
       found = dos.findNext(state, entry)) {
    if (entry.attributes & platform::attr::directory) continue;
    names.push_back(entry.name);
  }
  return names;
}

}  // namespace

LeaveRefusal leaveRefusal(const shell::OperatorTable& operators) {
  const std::string& key = operators.keyPassword();
  bool othersHavePasswords = false;
  for (int k = 1; k < shell::operatorCount; ++k) {
    const std::string& p = operators.records[k].password;
    if (p.empty()) continue;
    if (p == key) return LeaveRefusal::duplicateKeyPassword;
    othersHavePasswords = true;
  }
  if (othersHavePasswords && key.empty()) return LeaveRefusal::keyPasswordNeeded;
  // A password is the whole log-in: of two operators sharing one, only the
  // higher number could ever log in, and the other would be let in as him.
  for (int k = 1; k < shell::operatorCount; ++k) {
    const std::string& p = operators.records[k].password;
    if (p.empty()) continue;
    for (int j = k + 1; j < shell::operatorCount; ++j)
      if (operators.records[j].password == p) return LeaveRefusal::duplicatePassword;
  }
  return LeaveRefusal::none;
}

std::string_view leaveRefusalText(LeaveRefusal refusal) {
  switch (refusal) {
    case LeaveRefusal::duplicateKeyPassword:
    case LeaveRefusal::duplicatePassword:
      return "Duplicate Password...Press Enter";
    case LeaveRefusal::keyPasswordNeeded:
      return "Key Password 00 Needed...Press Enter";
    case LeaveRefusal::none:
      break;
  }
  return {};
}

bool withdrawOperator(shell::MenuPage& page, int operatorNumber) {
  bool changed = false;
  for (shell::MenuItem& item : page.items) {
    if (allMarked(item.allowedMask)) continue;  // open to every operator, present and future
    if (isMarked(item.allowedMask, operatorNumber)) {
      item.allowedMask[operatorNumber] = ' ';
      changed = true;
    }
  }
  return changed;
}

void removeOperatorFromAllMenus(shell::Shell& s, int operatorNumber) {
  if (!validOperator(operatorNumber)) return;
  shell::showPleaseWait(s);
  const MenuWithdrawal done = withdrawFromAllMenus(s.files(), operatorNumber);
  for (size_t i = 0; i < done.refused.size(); ++i) shell::tellMenuChangedElsewhere(s);
  if (!done.failed.empty()) {
    screen::beep(s.ui);
    screen::showMessageBox(s.ui, shell::menuNotSavedText(shell::SaveOutcome::failed));
  }
  // The page in memory shows what the current menu's file now holds.
  s.page = shell::loadMenuPage(s, s.session.currentMenu, s.session.previousMenu);
}

MenuWithdrawal withdrawFromAllMenus(const shell::DataFiles& files, int operatorNumber) {
  MenuWithdrawal done;
  if (!validOperator(operatorNumber)) return done;
  for (const std::string& found : foundNames(files.dos, files.settings.dataPath("*.MNU"))) {
    const std::string menu = found.substr(0, found.find('.'));
    // Only a menu read from its file is written back: the default page that
    // loading gives for an unreadable one must never replace it.
    // The save merges the withdrawal with whatever another terminal wrote since this read.
    auto page = shell::readMenuFile(files, menu);
    if (!page || !withdrawOperator(*page, operatorNumber)) continue;
    switch (shell::storeMenuPage(files, menu, *page, "")) {
      case shell::SaveOutcome::written:
      case shell::SaveOutcome::merged: done.written.push_back(menu); break;
      case shell::SaveOutcome::refused: done.refused.push_back(menu); break;
      case shell::SaveOutcome::failed: done.failed.push_back(menu); break;
    }
  }
  return done;
}

int removeWaitingMessages(shell::Shell& s, int operatorNumber) {
  return removeWaitingMessages(s.files(), operatorNumber);
}

int removeWaitingMessages(const shell::DataFiles& files, int operatorNumber) {
  if (!validOperator(operatorNumber)) return 0;
  const std::string pattern = screen::formatted("MESS%02d.*", operatorNumber);
  int notRemoved = 0;
  for (const std::string& found : foundNames(files.dos, files.settings.dataPath(pattern))) {
    auto name = messages::parseMessageFileName(found);
    if (name && name->recipient == operatorNumber && !messages::deleteMessageFile(files, found)) ++notRemoved;
  }
  return notRemoved;
}

void runOperatorEditor(shell::Shell& s) {
  // Another terminal may have changed operators since this one logged in.
  shell::reloadOperatorTable(s);
  OperatorEditor(s).run();
}

}  // namespace admin
