#include "shell/SessionLog.h"

#include <climits>
#include <cstdio>
#include <ctime>
#include <vector>

#include "platform/TextFile.h"
#include "screen/Draw.h"
#include "screen/Keyboard.h"
#include "screen/Prompt.h"
#include "screen/TextHelpers.h"
#include "shell/OperatorFile.h"
#include "shell/RunItem.h"
#include "shell/UsageFile.h"

namespace shell {

namespace {

// The resume needs only the first lines; a huge file is never read whole.
constexpr size_t sessionLogReadLimit = 4096;
constexpr int32_t shortestRecordedRun = 10;  // seconds: runs this short leave no record

// A text field up to its first byte that would end or break a line.
std::string_view fieldText(std::string_view text) {
  size_t end = text.find_first_of(std::string_view("\0\r\n\x1a", 4));
  return end == std::string_view::npos ? text : text.substr(0, end);
}

// The first lines of a DOS text file, as read in text mode, without their line ends.
std::vector<std::string> textLines(std::string_view bytes, size_t wanted) {
  platform::TextReader file(bytes);
  std::vector<std::string> lines;
  std::string line;
  while (lines.size() < wanted && file.getLine(line, std::string::npos)) {
    if (!line.empty() && line.back() == '\n') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// A line as the reader keeps it: at most `width` characters, up to its NUL.
std::string lineText(std::string_view line, size_t width) {
  line = line.substr(0, width);
  size_t nul = line.find('\0');
  return std::string(nul == std::string_view::npos ? line : line.substr(0, nul));
}

// atol: leading blanks, a sign, then digits; saturates instead of overflowing.
std::optional<int64_t> decimalNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    int digit = text[i] - '0';
    if (value > (INT64_MAX - digit) / 10) {
      value = INT64_MAX;
      break;
    }
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

int64_t nowSeconds(Shell& s) { return secondsSinceEpochOfLocal(s.machine().clock.now()); }

// Beside MENU.LOG, per session: the boot of the terminal that wrote it, and
// the time the booted command processor saw that terminal hang up.
constexpr std::string_view bootIdName = "MENU.BID";
constexpr std::string_view hangUpStampName = "MENU.HUP";
constexpr std::string_view promptRequestName = "MENU.DOS";  // written with MTMP.BAT (RunItem.cpp)
constexpr std::string_view unrecordedUsageName = "USAGE.ERR";
constexpr std::string_view unrecordedUsageHereName = "MENU.ERR";  // this terminal's, when the shared one cannot be made

std::string firstLineOf(std::string_view bytes) {
  std::vector<std::string> lines = textLines(bytes, 1);
  return lines.empty() ? std::string() : std::move(lines[0]);
}

void removeIfThere(Shell& s, std::string_view name) {
  std::string path = s.settings.dataPath(name);
  // a disk error was asked about; a stamp left behind is taken as stale
  if (s.dos().exists(path)) (void)s.dos().remove(path);
}

void recordUsageUntil(Shell& s, int64_t now);

// A MENU.LOG left by a terminal that hung up, or by another boot of this
// session name (a pseudo-terminal number given to someone else), is never
// resumed: the session ends as a log-off would, its item's time counted up to
// the hang-up when that is known.
bool endedByHangUp(Shell& s) {
  std::optional<std::string> stamp = s.dos().readFile(s.settings.dataPath(hangUpStampName), 64);
  std::optional<std::string> boot = s.dos().readFile(s.settings.dataPath(bootIdName), 256);
  bool otherBoot = firstLineOf(boot.value_or("")) != s.dos().bootId();
  if (!stamp && !otherBoot) return false;
  if (stamp) {
    if (std::optional<int64_t> at = decimalNumber(firstLineOf(*stamp))) recordUsageUntil(s, *at);
  }
  deleteSessionLog(s);
  return true;
}

std::optional<std::string> readSessionLog(Shell& s) {
  platform::Dos& dos = s.dos();
  std::string path = s.settings.dataPath(sessionLogName);
  platform::File f = dos.open(path, platform::Dos::Access::read);
  if (!f.isOpen()) return std::nullopt;
  std::string bytes(sessionLogReadLimit, '\0');
  size_t got = 0;
  while (got < bytes.size()) {
    long n = f.read(bytes.data() + got, bytes.size() - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

}  // namespace

std::string encodeSessionLog(const SessionLogEntry& e) {
  auto textLine = [](std::string& out, std::string_view text, bool nul) {
    out += fieldText(text);
    if (nul) out += '\0';
    out += platform::TextWriter::line("");
  };
  std::string out;
  textLine(out, e.menuName, true);
  textLine(out, std::to_string(e.currentItem), true);
  textLine(out, e.scrambledPassword, true);
  const std::string number = screen::formatted("%02d-", e.operatorNumber);
  textLine(out, std::string(number) + std::string(fieldText(e.projectName)), false);
  textLine(out, e.operatorName, true);
  textLine(out, e.description, true);
  textLine(out, std::to_string(e.startTime), true);
  return out;
}

SessionLogContents parseSessionLog(std::string_view bytes) {
  std::vector<std::string> lines = textLines(bytes, 7);
  lines.resize(7);
  SessionLogContents c;
  c.menuName = lineText(lines[0], 8);
  c.currentItem = static_cast<int>(decimalNumber(lineText(lines[1], 4)).value_or(0));
  c.scrambledPassword = lineText(lines[2], 30);
  c.operatorLine = std::string(lines[3].substr(0, 19));
  c.operatorName = lineText(lines[4], 39);
  c.description = lineText(lines[5], 39);
  c.startTime = decimalNumber(lineText(lines[6], 19));
  return c;
}

int64_t secondsSinceEpochOfLocal(const platform::DateTime& local) {
  std::tm tm{};
  tm.tm_year = local.year - 1900;
  tm.tm_mon = local.month - 1;
  tm.tm_mday = local.day;
  tm.tm_hour = local.hour;
  tm.tm_min = local.minute;
  tm.tm_sec = local.second;
  tm.tm_isdst = -1;  // the zone's rule decides whether daylight-saving time applies
  return static_cast<int64_t>(std::mktime(&tm));
}

bool writeSessionLog(Shell& s, std::string_view description, std::string_view projectName) {
  SessionLogEntry e;
  e.startTime = nowSeconds(s);
  e.menuName = s.session.currentMenu;
  e.currentItem = s.session.currentItem;
  e.scrambledPassword = s.session.enteredPassword;
  scramblePassword(e.scrambledPassword);
  int op = s.session.operatorNumber;
  e.operatorNumber = op;
  e.projectName = std::string(projectName);
  if (op >= 0 && op < operatorCount)
    e.operatorName = screen::nameBeforeAt(s.operators.records[static_cast<size_t>(op)].name);
  e.description = std::string(description);
  std::string path = s.settings.dataPath(sessionLogName);
  // Written whole: a failed write leaves the previous log as it was. The log
  // holds the password, scrambled only: the DOS layer makes a new one
  // readable by its owner alone.
  if (!s.dos().replaceFile(path, encodeSessionLog(e))) return false;
  std::string boot = platform::TextWriter::line(s.dos().bootId());
  std::string bootPath = s.settings.dataPath(bootIdName);
  if (s.dos().readFile(bootPath, 256) != boot) (void)s.dos().replaceFile(bootPath, boot);
  removeIfThere(s, hangUpStampName);  // a stamp belongs to the log it ended
  return true;
}

bool resumeFromSessionLog(Shell& s) {
  // The menu is up: a request for the prompt left by an earlier run (one
  // that hung up, say) must not give the next end of the chain a prompt.
  removeIfThere(s, promptRequestName);
  std::string path = s.settings.dataPath(sessionLogName);
  if (!s.dos().exists(path)) {
    removeIfThere(s, hangUpStampName);
    return false;
  }
  if (endedByHangUp(s)) return false;
  std::optional<std::string> bytes = readSessionLog(s);
  if (!bytes) return false;
  SessionLogContents c = parseSessionLog(*bytes);
  s.session.currentMenu = c.menuName;
  s.session.currentItem = c.currentItem;
  std::string password = c.scrambledPassword;
  unscramblePassword(password);
  s.session.enteredPassword = password;

  recordUsage(s);

  int op = findOperatorByPassword(s, s.session.enteredPassword);
  s.session.operatorNumber = op < 0 ? 0 : op;
  // not written: the old log stays, and the next resume reads it as before
  (void)writeSessionLog(s, atMenuDescription, "");
  return true;
}

void deleteSessionLog(Shell& s) {
  // a log already gone is deleted; a disk error was asked about
  (void)s.dos().remove(s.settings.dataPath(sessionLogName));
  removeIfThere(s, bootIdName);
  removeIfThere(s, hangUpStampName);
}

void recordUsage(Shell& s) { recordUsageUntil(s, nowSeconds(s)); }

namespace {

void recordUsageUntil(Shell& s, int64_t now) {
  if (!s.settings.usageTracking) return;
  std::optional<std::string> bytes = readSessionLog(s);
  if (!bytes) return;
  SessionLogContents c = parseSessionLog(*bytes);
  // A log without a start time is damaged: a run "since 1970" would only
  // spoil the usage figures.
  if (!c.startTime) return;
  if (c.description == atMenuDescription) return;
  int64_t start = *c.startTime;
  int64_t elapsed = now - start;
  // USAGE.EXE keeps a run's seconds in 32 bits: a span it cannot hold is no run.
  if (elapsed < 0 || elapsed > INT32_MAX || elapsed <= shortestRecordedRun) return;
  // The record is whole or not there; one that is not is told to the key operator.
  if (!s.dos().appendFile(s.settings.dataPath(usageFileNameForStart(start)),
                          encodeUsageRecord(c.operatorLine, c.description, start, elapsed)))
    noteUsageNotRecorded(s);
}

}  // namespace

void noteUsageNotRecorded(Shell& s) {
  // One already there: the key operator has not been told yet. Where not even
  // an empty file can be made in the data directory, this terminal keeps it.
  if (!s.dos().appendFile(s.settings.dataPath(unrecordedUsageName), ""))
    (void)s.dos().appendFile(s.settings.dataPath(unrecordedUsageHereName), "");  // nothing more can be done
}

void tellUnrecordedUsage(Shell& s) {
  bool unrecorded = false;
  for (std::string_view name : {unrecordedUsageName, unrecordedUsageHereName}) {
    const std::string path = s.settings.dataPath(name);
    if (!s.dos().exists(path)) continue;
    unrecorded = true;
    // one that cannot be removed is told again at the next menu
    (void)s.dos().remove(path);
  }
  if (!unrecorded) return;
  screen::beep(s.ui);
  screen::showMessageBox(s.ui, usageNotRecordedText);
}

}  // namespace shell
