#include "platform/Headless.h"

#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "platform/DosText.h"
#include "platform/FileSystem.h"
#include "platform/ScanCodes.h"

namespace platform {

namespace {

// Civil calendar arithmetic (proleptic Gregorian), independent of the host's
// time zone so that tests read the same date everywhere.
int64_t daysFromCivil(int64_t y, int m, int d) {
  // Years are counted from March, so that the leap day comes last; January and February belong to
  // the year before.
  y -= m <= 2;
  // Division truncates toward zero, so the 399 makes negative years round down: year -1 gives era
  // -1 and year 399 within it.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // The fraction gives the days before a month counted from March: June is month 3, (153 * 3 + 2)
  // / 5 = 92, which is 31 + 30 + 31.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days; 719468 days lie between 1 March of year 0 and 1 January
  // 1970.
  return era * 146097 + doe - 719468;
}

// The inverse of daysFromCivil, with the same eras and March years; both must keep the same
// offsets.
void civilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Leap days are taken out before dividing by 365. The last term keeps the era's final day,
  // 146096, in year 399; without it the result would be 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

int64_t msOf(const DateTime& t) {
  const int64_t days = daysFromCivil(t.year, t.month, t.day);
  return ((days * 24 + t.hour) * 60 + t.minute) * 60000LL + t.second * 1000LL + t.hundredths * 10LL;
}

DateTime dateTimeOf(int64_t ms) {
  int64_t days = ms / 86400000;
  int64_t rest = ms % 86400000;
  // Times before 1970 leave a negative remainder: -1 ms becomes day -1 with 86399999 ms, the last
  // moment of the day before.
  if (rest < 0) {
    rest += 86400000;
    --days;
  }
  DateTime t;
  civilFromDays(days, t.year, t.month, t.day);
  t.hour = static_cast<int>(rest / 3600000);
  t.minute = static_cast<int>(rest / 60000 % 60);
  t.second = static_cast<int>(rest / 1000 % 60);
  t.hundredths = static_cast<int>(rest / 10 % 100);
  // Sunday is 0. Adding 11 is 4 for Thursday plus 7, which keeps the sum positive for days before
  // 1970: day -1 gives 10 % 7 = 3, a Wednesday.
  t.weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1 January 1970 was a Thursday
  return t;
}

std::string makeTemporaryRoot() {
  const char* tmp = getenv("TMPDIR");
  std::string pattern =
      (tmp && *tmp ? std::string(tmp) : std::string("/tmp")) + "/zarvek-test-XXXXXX";
  // mkdtemp writes the name into its argument, so it needs a writable buffer with a closing NUL.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) throw std::runtime_error("headless machine: cannot make " + pattern);
  return std::string(buffer.data());
}

}  // namespace

class HeadlessMachine::HConsole : public Console {
 public:
  explicit HConsole(HeadlessMachine& m) : m_(m) {}

  TextScreen& screen() override { return screen_; }

  bool keyWaiting() override {
    m_.pumpDue();
    if (!m_.keys_.empty()) {
      fruitlessPolls_ = 0;
      return true;
    }
    // As on the terminal: looking takes no time, but a loop that only looks
    // sleeps a poll step a call once it has found nothing many times in a row.
    if (++fruitlessPolls_ > pollsBeforeSleep) {
      // The 33rd fruitless call in a row is the first to sleep. A key that arrives during this
      // step is queued, but only the next call reports it.
      ++m_.wakeUps_;
      m_.advance(pollStepMs);
      m_.checkIdle();
    }
    return false;
  }

  // True means a key is waiting; false means new mouse input or the end of the time. A negative
  // limit waits without end, and zero only looks.
  bool waitInput(int maxMilliseconds) override {
    fruitlessPolls_ = 0;
    m_.pumpDue();
    if (!m_.keys_.empty()) return true;
    // Mouse input the program has left alone so far does not end the wait
    // again (as on the terminal, where only a new report does).
    const bool mouseBefore = m_.inputPending();
    const int64_t deadline =
        maxMilliseconds < 0 ? INT64_MAX : m_.virtualMs_ + maxMilliseconds;
    if (deadline <= m_.virtualMs_) return false;
    ++m_.wakeUps_;
    for (;;) {
      // Nothing can arrive before the next event may run, so jump there (or
      // to the idle limit once the script has run out).
      const int64_t next =
          m_.script_.empty() ? m_.lastActivityMs_ + m_.idleLimitMs_ : m_.nextEventMs();
      // The lower bound keeps the clock from running backwards when the next event time has
      // already passed.
      const int64_t to = std::max(std::min(next, deadline), m_.virtualMs_);
      m_.advance(to - m_.virtualMs_);
      m_.checkIdle();
      if (!m_.keys_.empty()) return true;
      if (!mouseBefore && m_.inputPending()) return false;
      if (m_.virtualMs_ >= deadline) return false;
      // Else an event that is no input ran (a call): wait on.
    }
  }

  KeyPress readKey() override {
    fruitlessPolls_ = 0;
    for (;;) {
      m_.pumpDue();
      if (!m_.keys_.empty()) {
        const KeyPress k = m_.keys_.front();
        m_.keys_.pop_front();
        // Taking a key restarts the idle measure, so events held back for other input get the full
        // limit again.
        m_.noteActivity();
        return k;
      }
      // Nothing can arrive before the next event may run, so jump there.
      const int64_t next =
          m_.script_.empty() ? m_.lastActivityMs_ + m_.idleLimitMs_ : m_.nextEventMs();
      ++m_.wakeUps_;
      // At least one poll step passes, so the loop cannot stand still. A key due in 3 ms is queued
      // at its own time, but the clock is 10 ms on when it is returned.
      m_.advance(std::max<int64_t>(next - m_.virtualMs_, pollStepMs));
      m_.checkIdle();
    }
  }

  uint8_t shiftFlags() override { return m_.shiftFlags_; }

  int mouseReset() override {
    ++m_.mouseCalls_;
    m_.pumpDue();
    if (!m_.mouseInstalled_) return 0;
    // Only motion really taken counts as activity; a program that merely polls an idle mouse can
    // still reach the idle stop.
    if (m_.motionX_ || m_.motionY_) m_.noteActivity();
    m_.motionX_ = m_.motionY_ = 0;
    return 3;
  }

  int mouseButtonState() override {
    ++m_.mouseCalls_;
    m_.pumpDue();
    if (!m_.mouseInstalled_) return 0;
    // The first report of a change releases the button event or call that waits for it; repeated
    // reports of the same state are no activity.
    if (!m_.buttonsSeen_) m_.noteActivity();
    m_.buttonsSeen_ = true;
    return m_.buttonState_;
  }

  // Reading empties the counters, so each call gives the motion since the last read or reset.
  void mouseMotion(int16_t& dx, int16_t& dy) override {
    ++m_.mouseCalls_;
    m_.pumpDue();
    dx = dy = 0;
    if (!m_.mouseInstalled_) return;
    dx = m_.motionX_;
    dy = m_.motionY_;
    if (dx || dy) m_.noteActivity();
    m_.motionX_ = m_.motionY_ = 0;
  }

  void bell() override { ++m_.bells_; }

  void pause(int milliseconds) override {
    fruitlessPolls_ = 0;
    // A pause of zero or less is no wake-up, yet it still runs due events and checks for idleness.
    if (milliseconds > 0) ++m_.wakeUps_;
    m_.advance(std::max(milliseconds, 0));
    m_.checkIdle();
  }

  void present() override {}

 private:
  HeadlessMachine& m_;
  TextScreen screen_;
  int fruitlessPolls_ = 0;
};

class HeadlessMachine::HClock : public Clock {
 public:
  explicit HClock(HeadlessMachine& m) : m_(m) {}
  DateTime now() override { return m_.now(); }
  int dateOrder() override { return m_.dateOrder_; }
  int64_t monotonicMs() override { return m_.virtualMs_; }

 private:
  HeadlessMachine& m_;
};

class HeadlessMachine::HPrinter : public Printer {
 public:
  explicit HPrinter(HeadlessMachine& m) : m_(m) {}
  bool ready() override { return m_.printerReady_; }
  bool write(std::string_view bytes) override {
    if (!m_.printerReady_) {
      m_.hook_->raise(CriticalError{CriticalError::Kind::device, 'C', true, "printer not ready"});
      return false;
    }
    m_.printed_.append(bytes);
    return true;
  }
  bool endJob() override {
    // A job is what was written since the last one ended, while printed_ keeps everything: jobs
    // "ab" and "c" leave "abc" and jobStart_ 3. It is stored before the refusal test, so refused
    // jobs are captured too.
    m_.printJobs_.push_back(m_.printed_.substr(m_.jobStart_));
    m_.jobStart_ = m_.printed_.size();
    if (!m_.printerRefusesJobs_) return true;
    m_.hook_->raise(CriticalError{CriticalError::Kind::device, 'C', true, "printer refused the job"});
    return false;
  }

 private:
  HeadlessMachine& m_;
};

class HeadlessMachine::HProcesses : public Processes {
 public:
  explicit HProcesses(HeadlessMachine& m) : m_(m) {}

  int run(const std::string& dosProgram, const std::vector<std::string>& args) override {
    m_.started_.push_back(Started{dosProgram, args, false});
    // A nested start can make started_ reallocate, which would leave a reference into it dangling.
    const Started copy = m_.started_.back();  // the runner may start more
    return m_.runner_ ? m_.runner_(copy) : 0;
  }

  bool replace(const std::string& dosProgram, const std::vector<std::string>& args) override {
    // Recorded before the throw, since control does not come back here.
    m_.started_.push_back(Started{dosProgram, args, true});
    throw HeadlessStop{HeadlessStop::Why::replace, 0, dosProgram, args};
  }

  [[noreturn]] void exit(int status) override {
    throw HeadlessStop{HeadlessStop::Why::exit, status, {}, {}};
  }

  bool handOverBatch(const std::string& dosPath, bool prompt) override {
    if (m_.handOverRefused_) return false;
    m_.handedOver_ = HandedOver{dosPath, prompt};
    return true;
  }

 private:
  HeadlessMachine& m_;
};

class HeadlessMachine::HAudit : public AuditLog {
 public:
  explicit HAudit(HeadlessMachine& m) : m_(m) {}
  void record(const AuditEvent& event) override { m_.auditEvents_.push_back(event); }

 private:
  HeadlessMachine& m_;
};

// The machine's file system: every call passed on to the one a test chose.
class HeadlessMachine::HFiles : public host::FileSystem {
 public:
  host::FileSystem* to = &host::kernel();
  int open(const std::string& p, int f, mode_t m) override { return to->open(p, f, m); }
  int close(int fd) override { return to->close(fd); }
  ssize_t read(int fd, void* b, size_t n) override { return to->read(fd, b, n); }
  ssize_t pread(int fd, void* b, size_t n, off_t o) override { return to->pread(fd, b, n, o); }
  ssize_t write(int fd, const void* b, size_t n) override { return to->write(fd, b, n); }
  off_t lseek(int fd, off_t o, int w) override { return to->lseek(fd, o, w); }
  int fsync(int fd) override { return to->fsync(fd); }
  int ftruncate(int fd, off_t n) override { return to->ftruncate(fd, n); }
  int fstat(int fd, struct stat& st) override { return to->fstat(fd, st); }
  int stat(const std::string& p, struct stat& st) override { return to->stat(p, st); }
  int lstat(const std::string& p, struct stat& st) override { return to->lstat(p, st); }
  int fchmod(int fd, mode_t m) override { return to->fchmod(fd, m); }
  int chmod(const std::string& p, mode_t m) override { return to->chmod(p, m); }
  int fchown(int fd, uid_t u, gid_t g) override { return to->fchown(fd, u, g); }
  int futimens(int fd, const struct timespec t[2]) override { return to->futimens(fd, t); }
  int rename(const std::string& a, const std::string& b, unsigned f) override { return to->rename(a, b, f); }
  int link(const std::string& a, const std::string& b) override { return to->link(a, b); }
  int unlink(const std::string& p) override { return to->unlink(p); }
  int mkdir(const std::string& p, mode_t m) override { return to->mkdir(p, m); }
  int rmdir(const std::string& p) override { return to->rmdir(p); }
  ssize_t getdents(int fd, void* b, size_t n) override { return to->getdents(fd, b, n); }
  int lock(int fd, int c, struct flock& l) override { return to->lock(fd, c, l); }
};

// The delegated constructor clears ownsRoot_, so it is set afterwards; the destructor then deletes
// the temporary root.
HeadlessMachine::HeadlessMachine() : HeadlessMachine(makeTemporaryRoot(), "test") { ownsRoot_ = true; }

void HeadlessMachine::setFileSystem(host::FileSystem& fs) { files_->to = &fs; }

HeadlessMachine::HeadlessMachine(const std::string& sharedRoot, const std::string& session)
    : root_(sharedRoot), ownsRoot_(false) {
  addDrive('A');
  addDrive('C');
  setTime(DateTime{1993, 6, 15, 9, 30, 0, 0, 2});
  hook_ = std::make_unique<CriticalErrorHook>();
  files_ = std::make_unique<HFiles>();
  dos_ = std::make_unique<Dos>(Dos::Options{root_, {}, session}, *hook_, *files_);
  console_ = std::make_unique<HConsole>(*this);
  clock_ = std::make_unique<HClock>(*this);
  printer_ = std::make_unique<HPrinter>(*this);
  processes_ = std::make_unique<HProcesses>(*this);
  audit_ = std::make_unique<HAudit>(*this);
  machine_.reset(new Machine{*hook_, *dos_, *console_, *clock_, *printer_, *processes_, *audit_});
}

HeadlessMachine::~HeadlessMachine() {
  machine_.reset();
  audit_.reset();
  processes_.reset();
  printer_.reset();
  clock_.reset();
  console_.reset();
  dos_.reset();
  files_.reset();
  std::error_code ignored;
  if (ownsRoot_) std::filesystem::remove_all(root_, ignored);
}

std::vector<std::string> HeadlessMachine::auditLines() const {
  std::vector<std::string> lines;
  for (const AuditEvent& e : auditEvents_) lines.push_back(auditLine(e, root_, dos_->options().session));
  return lines;
}

std::vector<std::string> HeadlessMachine::takeAuditLines() {
  std::vector<std::string> lines;
  for (size_t i = auditTaken_; i < auditEvents_.size(); ++i)
    lines.push_back(auditLine(auditEvents_[i], root_, dos_->options().session));
  auditTaken_ = auditEvents_.size();
  return lines;
}

TextScreen& HeadlessMachine::screen() {
  return console_->screen();
}

std::string HeadlessMachine::hostPathOfDrive(char drive) const {
  return root_ + "/" + dostext::asciiUpper(drive);
}

void HeadlessMachine::addDrive(char drive) {
  std::error_code ignored;
  std::filesystem::create_directories(hostPathOfDrive(drive), ignored);
}

// Deletes the drive's folder with all its files, on a shared root for every machine that uses it.
void HeadlessMachine::removeDrive(char drive) {
  std::error_code ignored;
  std::filesystem::remove_all(hostPathOfDrive(drive), ignored);
}

// --- The script ---

HeadlessMachine::Event& HeadlessMachine::append(Event::Kind kind) {
  // Events added while the program has run on start no earlier than now.
  scriptCursorMs_ = std::max(scriptCursorMs_, virtualMs_);
  Event e;
  e.at = scriptCursorMs_;
  e.kind = kind;
  script_.push_back(std::move(e));
  return script_.back();
}

// Gaps add up: from time 0, after(100), a key, after(50) and a key give events at 100 and 150.
// Events without a gap between them share one time.
HeadlessMachine& HeadlessMachine::after(int milliseconds) {
  scriptCursorMs_ = std::max(scriptCursorMs_, virtualMs_) + std::max(milliseconds, 0);
  return *this;
}

HeadlessMachine& HeadlessMachine::key(KeyPress k) {
  append(Event::Kind::key).k = k;
  return *this;
}

HeadlessMachine& HeadlessMachine::type(std::string_view text) {
  for (char c : text) {
    const uint8_t ch = c == '\n' ? '\r' : static_cast<uint8_t>(c);
    // Characters for which no key is found are skipped.
    if (const auto k = pcKeyOfCharacter(ch)) key(*k);
  }
  return *this;
}

HeadlessMachine& HeadlessMachine::mouseMove(int16_t dxMickeys, int16_t dyMickeys) {
  Event& e = append(Event::Kind::move);
  e.dx = dxMickeys;
  e.dy = dyMickeys;
  return *this;
}

HeadlessMachine& HeadlessMachine::mouseButtons(int state) {
  append(Event::Kind::buttons).buttons = state & 7;
  return *this;
}

HeadlessMachine& HeadlessMachine::call(std::function<void(HeadlessMachine&)> action) {
  append(Event::Kind::call).action = std::move(action);
  return *this;
}

// Other exceptions pass through to the caller. Script, clock and screen stay as they are, so a
// further run carries on from there.
std::optional<HeadlessStop> HeadlessMachine::run(const std::function<void()>& program) {
  try {
    program();
  } catch (const HeadlessStop& stop) {
    return stop;
  }
  return std::nullopt;
}

bool HeadlessMachine::inputPending() const {
  return !keys_.empty() || motionX_ != 0 || motionY_ != 0 || !buttonsSeen_;
}

bool HeadlessMachine::waitsForInput(const Event& e) const {
  switch (e.kind) {
    case Event::Kind::key:
      return false;  // keys queue up as type-ahead
    case Event::Kind::move:
      // Earlier motion does not hold a movement back, so movements due together add up in the
      // counters.
      return !keys_.empty();
    case Event::Kind::buttons:
      return !keys_.empty() || !buttonsSeen_;
    case Event::Kind::call:
      return inputPending();
  }
  return false;
}

// The limit counts from the later of the due time and the last activity. nextEventMs must give
// this same moment: were it earlier, advance() would jump there, find the event still blocked and
// loop for ever.
bool HeadlessMachine::blocked(const Event& e) const {
  return waitsForInput(e) && virtualMs_ - std::max(e.at, lastActivityMs_) < idleLimitMs_;
}

int64_t HeadlessMachine::nextEventMs() const {
  if (script_.empty()) return INT64_MAX;
  const Event& e = script_.front();
  // An event held back by untaken input runs at the latest once the program
  // has left that input alone for the idle limit.
  if (waitsForInput(e)) return std::max(e.at, lastActivityMs_) + idleLimitMs_;
  return e.at;
}

void HeadlessMachine::apply(Event& e) {
  switch (e.kind) {
    case Event::Kind::key:
      keys_.push_back(e.k);
      break;
    case Event::Kind::move:
      if (!mouseInstalled_) break;
      // The driver's counters are 16 bits and saturate rather than wrap here.
      motionX_ = static_cast<int16_t>(std::clamp(motionX_ + e.dx, -32768, 32767));
      motionY_ = static_cast<int16_t>(std::clamp(motionY_ + e.dy, -32768, 32767));
      break;
    case Event::Kind::buttons:
      if (!mouseInstalled_) break;
      // An unchanged state needs no new report, so it holds nothing back.
      if (buttonState_ != e.buttons) buttonsSeen_ = false;
      buttonState_ = e.buttons;
      break;
    case Event::Kind::call:
      if (e.action) e.action(*this);
      break;
  }
}

void HeadlessMachine::pumpDue() {
  while (!script_.empty()) {
    Event& front = script_.front();
    // The first event that cannot run stops the loop, so later ones never overtake it.
    if (front.at > virtualMs_ || blocked(front)) return;
    // Taken out of the queue before it runs, because a call may add events or pump the script
    // itself.
    Event e = std::move(front);
    script_.pop_front();
    noteActivity();
    apply(e);
  }
}

// Time moves from event to event, so each sees the clock at its own moment: from 0, advance(300)
// with events at 100 and 250 stops at both and ends at 300.
void HeadlessMachine::advance(int64_t milliseconds) {
  const int64_t target = virtualMs_ + std::max<int64_t>(milliseconds, 0);
  pumpDue();
  while (!script_.empty()) {
    const int64_t next = nextEventMs();
    if (next > target) break;
    virtualMs_ = std::max(virtualMs_, next);
    pumpDue();
  }
  virtualMs_ = target;
}

// Unread keys do not prevent the stop: a long pause after the script's end reaches it too.
void HeadlessMachine::checkIdle() {
  if (script_.empty() && virtualMs_ - lastActivityMs_ >= idleLimitMs_)
    throw HeadlessStop{HeadlessStop::Why::idle, 0, {}, {}};
}

// --- Machine state ---

void HeadlessMachine::setTime(const DateTime& t) {
  // Only the offset changes, so script times stay put: setting 09:30:00 at virtual 5000 ms gives a
  // base of 09:29:55.
  baseMs_ = msOf(t) - virtualMs_;
}

DateTime HeadlessMachine::now() const {
  return dateTimeOf(baseMs_ + virtualMs_);
}

// --- Screen helpers ---

std::string HeadlessMachine::row(int row1) const {
  return cp437ToUtf8(console_->screen().rowText(row1 - 1));
}

std::string HeadlessMachine::textAt(int row1, int column1, int length) const {
  const TextScreen& s = console_->screen();
  std::string bytes;
  if (row1 < 1 || row1 > TextScreen::rows) return bytes;
  // Cells left of the page still use up length: column -1 with length 4 yields columns 1 and 2.
  for (int c = std::max(column1, 1); c < column1 + length && c <= TextScreen::columns; ++c)
    bytes.push_back(static_cast<char>(s.cell(row1 - 1, c - 1).ch));
  return cp437ToUtf8(bytes);
}

uint8_t HeadlessMachine::attrAt(int row1, int column1) const {
  return console_->screen().cell(row1 - 1, column1 - 1).attr;
}

// The raw code page 437 byte, where row() and textAt() convert to UTF-8.
uint8_t HeadlessMachine::charAt(int row1, int column1) const {
  return console_->screen().cell(row1 - 1, column1 - 1).ch;
}

std::string HeadlessMachine::dump() const {
  std::string out;
  for (int r = 0; r < TextScreen::rows; ++r)
    out += cp437ToUtf8(console_->screen().rowText(r)) + "\n";
  return out;
}

}  // namespace platform
