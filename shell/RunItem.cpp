#include <algorithm>
#include <cstdio>

#include "platform/Cp437.h"
#include "platform/DosText.h"
#include "platform/Processes.h"
#include "platform/TextFile.h"
#include "screen/Draw.h"
#include "screen/TextHelpers.h"
#include "screen/Prompt.h"
#include "shell/Audit.h"
#include "shell/RunItem.h"
#include "shell/SessionLog.h"
#include "shell/Startup.h"

namespace shell {

namespace {

constexpr std::string_view mtmpName = "MTMP.BAT";
constexpr std::string_view projectPrompt = "Please enter your project name:";
constexpr int projectNameLength = 10;
constexpr int bracketPromptWidth = 70;
constexpr std::string_view welcomeLine = "ECHO Welcome to DOS.  To return to menu type: MENU";
constexpr std::string_view promptRequestName = "MENU.DOS";
constexpr std::string_view mtmpFailedText = "MTMP.BAT CANNOT BE WRITTEN...PRESS ANY KEY";

// "%c:\MENU": the way back through MENU.BAT in the root of the data drive.
std::string wayBackLine(const Shell& s) { return std::string(1, s.settings.dataDrive) + ":\\MENU"; }

// MTMP.BAT goes out whole: a failed write leaves the previous one as it was
// (the command processor removes each MTMP.BAT once it has run it).
[[nodiscard]] bool writeMtmp(Shell& s, std::string_view bytes) {
  return s.dos().replaceFile(s.settings.dataPath(mtmpName), bytes);
}

// The command processor runs the MTMP.BAT it is handed, and only that; a
// batch file without the way back ends at the DOS prompt, which the booted
// processor gives only when it is asked for. False when MTMP.BAT cannot be
// handed over: then nothing would run it.
[[nodiscard]] bool handOverMtmp(Shell& s, bool wanted) {
  if (!s.machine().processes.handOverBatch(s.settings.dataPath(mtmpName), wanted)) return false;
  std::string path = s.settings.dataPath(promptRequestName);
  if (wanted)
    (void)s.dos().replaceFile(path, platform::TextWriter::line(""));
  else if (s.dos().exists(path))
    // a failed remove was asked about as a disk error
    (void)s.dos().remove(path);
  return true;
}

// Characters that are syntax in some command line an item may hold: word
// separators (blanks, "=", ",", ";"), FOR's parentheses, COPY's "+" and
// switches, quotes, batch variables and redirection. An answer holding one is
// one quoted word.
bool isSyntaxCharacter(char c) {
  return std::string_view(" =,;()\"%<>|+/").find(c) != std::string_view::npos;
}

}  // namespace

bool beginsWithKeyword(std::string_view line, std::string_view keyword) {
  if (line.size() < keyword.size()) return false;
  for (size_t i = 0; i < keyword.size(); ++i)
    if (platform::dostext::asciiUpper(line[i]) != platform::dostext::asciiUpper(keyword[i]))
      return false;
  return true;
}

bool isSubmenuLine(std::string_view firstLine) { return beginsWithKeyword(firstLine, "CM"); }

std::string submenuName(std::string_view firstLine) {
  int backslash = screen::findChar(firstLine, '\\');
  int start = backslash >= 1 ? backslash + 1 : 3;
  std::string name = screen::substringOf(firstLine, start, 8).value_or("");
  if (size_t dot = name.find('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  if (size_t blank = name.find(' '); blank != std::string::npos && blank > 0) name.resize(blank);
  return name;
}

std::string withOperatorNumber(std::string_view line, int operatorNumber) {
  std::string out(line);
  for (size_t i = 0; i + 1 < out.size(); ++i) {
    if (platform::dostext::asciiUpper(out[i]) == 'U' && out[i + 1] == '#') {
      const std::string number = screen::formatted("%02d", operatorNumber);
      out.replace(i, 2, number);
      break;
    }
  }
  return out;
}

std::optional<BracketParts> splitBracket(std::string_view line) {
  size_t open = line.find('[');
  if (open == std::string_view::npos) return std::nullopt;
  BracketParts p;
  p.prefix = std::string(line.substr(0, open));
  std::string_view after = line.substr(open + 1);
  size_t close = after.find(']');
  if (close == std::string_view::npos) {
    p.prompt = std::string(after);
  } else {
    p.prompt = std::string(after.substr(0, close));
    p.rest = std::string(after.substr(close + 1));
  }
  return p;
}

int bracketAnswerLimit(const BracketParts& parts) {
  int byPrompt = bracketPromptWidth - static_cast<int>(parts.prompt.size());
  int byLine = static_cast<int>(commandLineWidth) -
               static_cast<int>(parts.prefix.size() + parts.rest.size());
  int limit = byPrompt < byLine ? byPrompt : byLine;
  return limit < 0 ? 0 : limit;
}

std::string joinBracketAnswer(const BracketParts& parts, std::string_view answer) {
  bool insideQuotes = false;
  for (char c : parts.prefix)
    if (c == '"') insideQuotes = !insideQuotes;
  // Quotes cannot be written inside a DOS word, and control characters would
  // end the batch line or the batch file: both are dropped.
  std::string value;
  bool needsQuotes = false;
  for (char c : answer) {
    if (c == '\t') c = ' ';
    if (static_cast<unsigned char>(c) < 32 || c == '\x7f' || c == '"') continue;
    needsQuotes = needsQuotes || isSyntaxCharacter(c);
    if (c == '%')
      value += "%%";  // the batch file gives the program the "%" that was typed
    else
      value += c;
  }
  size_t used = parts.prefix.size() + parts.rest.size();
  size_t room = used < commandLineWidth ? commandLineWidth - used : 0;
  auto cut = [](std::string& text, size_t width) {
    if (text.size() <= width) return;
    text.resize(width);
    size_t percents = 0;
    while (percents < text.size() && text[text.size() - 1 - percents] == '%') ++percents;
    if (percents % 2 == 1) text.pop_back();  // never half of a "%%"
  };
  std::string whole = value;
  cut(value, room);
  needsQuotes = needsQuotes && !insideQuotes &&
                std::any_of(value.begin(), value.end(), isSyntaxCharacter);
  // A plain word that IF would read as its keyword ("IF [X] == Y" answered EXIST).
  if (!insideQuotes && !value.empty())
    for (std::string_view keyword : {"NOT", "EXIST", "ERRORLEVEL"})
      if (beginsWithKeyword(value, keyword) && value.size() == keyword.size()) needsQuotes = true;
  if (needsQuotes) {
    if (room < 2) return parts.prefix + parts.rest;
    value = whole;
    cut(value, room - 2);
    value = "\"" + value + "\"";
  }
  return parts.prefix + value + parts.rest;
}

std::string askBracketParameter(Shell& s, std::string_view commandLine) {
  std::optional<BracketParts> parts = splitBracket(commandLine);
  if (!parts) return std::string(commandLine);
  std::string answer;
  // What was typed counts whether the entry ended with Enter or Esc.
  screen::promptBox(s.ui, parts->prompt, answer, bracketAnswerLimit(*parts), true, 1, 254);
  return joinBracketAnswer(*parts, answer);
}

RunOutcome runSelectedItem(Shell& s, int position) {
  screen::clearScreen(s.ui, s.ui.colours.screenBackground);
  if (position < 1 || position > s.view.count) return RunOutcome::menuChanged;
  const MenuViewEntry& entry = s.view.entries[static_cast<size_t>(position)];
  if (entry.slot < 1 || entry.slot > static_cast<int>(s.page.items.size()))
    return RunOutcome::menuChanged;
  MenuItem& item = s.page.items[static_cast<size_t>(entry.slot - 1)];
  showPleaseWait(s);

  const std::string& first = item.commands[0];
  // A "CM" that names no menu (CM alone) is a command line, as the menu
  // editor takes it: a menu without a name has no file to keep its edits.
  if (isSubmenuLine(first) && !submenuName(first).empty()) {
    s.session.previousMenu = s.session.currentMenu;
    s.session.currentMenu = submenuName(first);
    s.session.currentItem = 1;
    return RunOutcome::menuChanged;
  }

  std::string project;
  if (beginsWithKeyword(first, "MENUPROJECT"))
    screen::promptBox(s.ui, projectPrompt, project, projectNameLength, false, 32, 90);
  const std::string logPath = s.settings.dataPath(sessionLogName);
  std::optional<std::string> previousLog = s.dos().readFile(logPath);
  // Without its log the item's usage cannot be recorded when it ends.
  if (!writeSessionLog(s, entry.description, project) && s.settings.usageTracking) noteUsageNotRecorded(s);

  platform::TextWriter batch;  // a DOS text file: CR LF
  batch.putLine("ECHO OFF");
  batch.putLine("CLS");
  bool wayBack = true;
  for (std::string& line : item.commands) {
    if (line.empty()) continue;
    for (;;) {
      if (beginsWithKeyword(line, "DOS")) {
        wayBack = false;
        break;
      }
      if (beginsWithKeyword(line, "LOG OFF") || beginsWithKeyword(line, "LOGOFF")) {
        if (s.session.loggedIn) audit(s, platform::AuditFacility::authpriv, "logoff", {{"cause", "item"}});
        s.session.loggedIn = false;
        deleteSessionLog(s);
        break;
      }
      if (beginsWithKeyword(line, "MENUPROJECT")) break;
      if (line.find('[') != std::string::npos) {
        // The prepared line replaces the item's in memory; no menu file is written.
        line = askBracketParameter(s, line);
        continue;
      }
      line = withOperatorNumber(line, s.session.operatorNumber);
      batch.putLine(line);
      break;
    }
  }
  if (wayBack) batch.putLine(wayBackLine(s));
  if (!writeMtmp(s, batch.bytes()) || !handOverMtmp(s, !wayBack)) {
    // Ending now would run nothing, or an older MTMP.BAT: the operator stays
    // at the menu and is told, and the log says what it said before.
    if (previousLog)
      (void)s.dos().replaceFile(logPath, *previousLog);
    else
      deleteSessionLog(s);
    screen::showMessageBox(s.ui, mtmpFailedText);
    return RunOutcome::menuChanged;
  }
  // The project was typed for the usage figures; a bracket answer is never told.
  audit(s, platform::AuditFacility::user, "item started",
        {{"menu", s.session.currentMenu},
         {"letter", platform::cp437ToUtf8(std::string(1, item.letter))},
         {"description", platform::cp437ToUtf8(entry.description)},
         {"project", platform::cp437ToUtf8(project)}});
  return RunOutcome::ended;
}

bool exitToDos(Shell& s) {
  screen::clearScreen(s.ui, s.ui.colours.screenBackground);
  showPleaseWait(s);
  platform::TextWriter batch;  // a DOS text file: CR LF
  batch.putLine("ECHO OFF");
  batch.putLine("CLS");
  batch.putLine(welcomeLine);
  if (!writeMtmp(s, batch.bytes()) || !handOverMtmp(s, true)) {
    screen::showMessageBox(s.ui, mtmpFailedText);
    return false;
  }
  return true;
}

void handOverToInstaller(Shell& s) {
  deleteSessionLog(s);
  showPleaseWait(s);
  platform::TextWriter batch;  // a DOS text file: CR LF
  batch.putLine("ECHO OFF");
  batch.putLine("CLS");
  batch.putLine(wayBackLine(s));
  // Without it INSTALL's end finds no MTMP.BAT, and the booted command
  // processor starts the menu again all the same.
  if (writeMtmp(s, batch.bytes())) (void)handOverMtmp(s, false);

  platform::Dos& dos = s.dos();
  char drive = s.settings.dataDrive;
  // the data drive and folder were there when the session started; a disk error was asked about
  (void)dos.setCurrentDrive(drive);
  std::string directory = s.settings.dataDirectory;
  if (directory.size() > 1 && directory.back() == '\\') directory.pop_back();
  (void)dos.changeDirectory(std::string(1, drive) + ":" + directory);

  restoreScreen(s);
  // The host layer starts a program with its own file as argument zero; the
  // installer gets no other argument.
  s.machine().processes.replace("INSTALL.EXE", {});
}

void runLoginBatch(Shell& s, int operatorNumber) {
  const std::string name = screen::formatted("MENU%02d.BAT", operatorNumber);
  std::string path = s.settings.dataPath(name);
  if (!s.dos().exists(path)) return;
  // Through the command processor, as a batch file is no program of its own.
  s.machine().processes.run(platform::commandProcessorPath(), {"/C", path});
}

}  // namespace shell
