#include "shell/OperatorFile.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "platform/FileLock.h"
#include "screen/TextHelpers.h"
#include "shell/Startup.h"

namespace shell {

namespace {

constexpr int passwordWidth = 20, nameWidth = 29, dateWidth = 6, reservedWidth = 9;
constexpr int openAttempts = 10;
static_assert(1 + passwordWidth + nameWidth + dateWidth + reservedWidth == operatorRecordSize,
              "the fields fill a record");

// Reads `width` bytes of a fixed field from `bytes` at `pos`, as far as the
// bytes reach; the text ends at its first zero byte.
std::string fieldAt(std::string_view bytes, size_t pos, size_t width) {
  if (pos >= bytes.size()) return {};
  std::string_view field = bytes.substr(pos, width);
  return std::string(field.substr(0, field.find('\0')));
}


void clearTable(OperatorTable& table) {
  for (auto& r : table.records) r = OperatorRecord{};
  for (auto& e : table.sorted) e.fill(0);
  table.state = OperatorFileState::readWrite;
  table.recordsKnown = false;
  for (auto& b : table.recordBytes) b.clear();
}

// Each record's bytes of a file, as far as the file reaches.
void rememberRecords(OperatorTable& table, std::string_view bytes) {
  for (int k = 0; k < operatorCount; ++k) {
    const size_t base = static_cast<size_t>(k) * operatorRecordSize;
    table.recordBytes[k] = base < bytes.size() ? std::string(bytes.substr(base, operatorRecordSize)) : "";
  }
  table.recordsKnown = true;
}

// Record k of MENU.DAT, as far as the file reaches; nothing when it cannot be read.
std::optional<std::string> readRecord(platform::File& f, int k) {
  if (!f.seek(static_cast<int64_t>(k) * operatorRecordSize)) return std::nullopt;
  std::string bytes;
  char buffer[operatorRecordSize];
  while (bytes.size() < static_cast<size_t>(operatorRecordSize)) {
    long n = f.read(buffer, operatorRecordSize - bytes.size());
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  return bytes;
}

// The record that the bytes of one MENU.DAT record give, as far as they reach.
OperatorRecord recordOf(std::string_view bytes) {
  OperatorRecord r;
  if (!bytes.empty()) r.ownPassword = bytes[0];
  r.password = fieldAt(bytes, 1, passwordWidth);
  unscramblePassword(r.password);
  r.name = fieldAt(bytes, 1 + passwordWidth, nameWidth);
  r.lastChange = fieldAt(bytes, 1 + passwordWidth + nameWidth, dateWidth - 1);
  return r;
}

void sortList(OperatorTable& table) { std::sort(table.sorted.begin(), table.sorted.end()); }

std::string readAll(platform::File& f) {
  std::string bytes;
  char buffer[operatorFileSize];
  while (bytes.size() < static_cast<size_t>(operatorFileSize)) {
    long n = f.read(buffer, operatorFileSize - bytes.size());
    if (n <= 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  return bytes;
}

enum class Made { made, takenMeanwhile, failed };

// MENU.DAT made anew behind "PLEASE WAIT": 4160 zero bytes, for its owner
// only, in the data directory as it stands (the directory is never made).
// Menus, groups, messages, usage files or the notice: the operators' table
// was there once.
bool dataDirectoryInUse(const DataFiles& files) {
  for (const char* pattern : {"*.MNU", "*.GRP", "MESS*.*", "USEM*.Y*", "MENU.GLO"})
    if (files.dos.countNames(files.settings.dataPath(pattern)) > 0) return true;
  return false;
}

Made makeOperatorFile(const DataFiles& files, const std::string& path,
                      const std::function<void()>& beforeMaking) {
  if (beforeMaking) beforeMaking();
  // Made whole and never over another terminal's: a full disk or a kill
  // leaves no short file standing for a table, and the next load tries anew.
  switch (files.dos.createNew(path, std::string(operatorFileSize, '\0'), platform::Dos::Permissions::ownerOnly)) {
    case platform::Dos::Created::made: return Made::made;
    case platform::Dos::Created::exists: return Made::takenMeanwhile;
    case platform::Dos::Created::failed: break;
  }
  return Made::failed;
}

}  // namespace

void scramblePassword(std::string& password) {
  for (size_t i = 0; i < password.size(); ++i) {
    int shift = static_cast<int>(i) + (i % 2 == 0 ? scrambleEven : scrambleOdd);
    password[i] = static_cast<char>((static_cast<unsigned char>(password[i]) + shift) & 0xFF);
  }
}

void unscramblePassword(std::string& password) {
  for (size_t i = 0; i < password.size(); ++i) {
    int shift = static_cast<int>(i) + (i % 2 == 0 ? scrambleEven : scrambleOdd);
    password[i] = static_cast<char>((static_cast<unsigned char>(password[i]) - shift) & 0xFF);
  }
  password.resize(std::min(password.size(), password.find('\0')));
}

OperatorListEntry operatorListEntry(std::string_view name, int operatorNumber) {
  OperatorListEntry entry{};
  std::string text;
  if (name.empty() || name.front() == ' ')
    text = "~";
  else
    text = screen::nameBeforeAt(name).substr(0, 13);
  size_t i = 0;
  for (; i < text.size() && i < 13; ++i) entry[i] = static_cast<uint8_t>(text[i]);
  entry[i] = static_cast<uint8_t>(operatorNumber + 1);
  return entry;
}

void parseOperatorTable(std::string_view bytes, OperatorTable& table) {
  for (int k = 0; k < operatorCount; ++k) {
    const size_t base = static_cast<size_t>(k) * operatorRecordSize;
    OperatorRecord& r = table.records[k];
    r = base < bytes.size() ? recordOf(bytes.substr(base, operatorRecordSize)) : OperatorRecord{};
    table.sorted[k] = operatorListEntry(r.name, k);
  }
  sortList(table);
}

std::string encodeOperatorRecord(const OperatorRecord& record, const platform::DateTime& today) {
  std::string out(operatorRecordSize, '\0');
  out[0] = record.ownPassword;
  std::string password = record.password.substr(0, passwordWidth);
  scramblePassword(password);
  out.replace(1, password.size(), password);
  std::string_view name = std::string_view(record.name).substr(0, nameWidth);
  out.replace(1 + passwordWidth, name.size(), name);
  char date[dateWidth + 4];
  std::snprintf(date, sizeof date, "%02d-%02d", today.month % 100, today.day % 100);
  out.replace(1 + passwordWidth + nameWidth, 5, date, 5);
  return out;
}

void loadOperatorTable(Shell& s) {
  loadOperatorTable(s.files(), s.operators, [&s] { showPleaseWait(s); });
}

void loadOperatorTable(const DataFiles& files, OperatorTable& table,
                       const std::function<void()>& beforeMaking) {
  clearTable(table);
  auto& dos = files.dos;
  const std::string path = files.settings.dataPath("MENU.DAT");
  // A data directory that is not there is a share that went away or a drive
  // that is gone, never a first use: nothing is made in its place.
  if (!dos.hostPath(path)) {
    table.state = OperatorFileState::noDataDirectory;
    return;
  }

  platform::File file;
  for (int pass = 0; pass < 2 && !file.isOpen(); ++pass) {
    bool missing = false;
    for (int attempt = 0; attempt < openAttempts; ++attempt) {
      file = dos.open(path, platform::Dos::Access::readWrite);
      if (file.isOpen()) break;
      if (!dos.exists(path)) {
        missing = true;
        break;
      }
    }
    if (!missing) break;
    // A folder without the installation where the data directory should be
    // (the empty mount point of a share that is not mounted) is not there
    // either: MENU.DAT is made only beside INSTALL.EXE, which INSTALL puts in
    // every data directory and start-up asks for.
    if (!dos.exists(files.settings.dataPath("INSTALL.EXE"))) {
      table.state = OperatorFileState::noDataDirectory;
      return;
    }
    // A table that is gone from a data directory in use is no first use: made
    // anew it would let the key operator in without his password. A shared
    // machine's table is made with its key password, never here.
    if (dataDirectoryInUse(files) || dos.options().machineRights) {
      table.state = OperatorFileState::missing;
      return;
    }
    switch (makeOperatorFile(files, path, beforeMaking)) {
      case Made::made:
        rememberRecords(table, std::string(operatorFileSize, '\0'));
        return;
      case Made::failed: table.state = OperatorFileState::notCreated; return;
      case Made::takenMeanwhile: break;  // another terminal made it: read that one
    }
  }

  if (!file.isOpen()) {
    file = dos.open(path, platform::Dos::Access::read);
    if (!file.isOpen()) {
      table.state = OperatorFileState::unreadable;
      return;
    }
    table.state = OperatorFileState::readOnly;
  }
  std::string bytes;
  {
    // No record write falls into the middle of this read.
    platform::FileLock lock = platform::FileLock::range(dos, path, platform::FileLock::Kind::shared, 0, 0);
    bytes = readAll(file);
  }
  file.close();
  if (bytes.empty() && (dataDirectoryInUse(files) || dos.options().machineRights)) {
    table.state = OperatorFileState::missing;
    return;
  }
  parseOperatorTable(bytes, table);
  rememberRecords(table, bytes);
  if (dos.options().machineRights && table.keyPassword().empty()) {
    clearTable(table);
    table.state = OperatorFileState::noKeyPassword;
  }
}

void reloadOperatorTable(Shell& s) {
  const OperatorTable before = s.operators;
  loadOperatorTable(s);
  if (s.operators.state == OperatorFileState::readWrite || s.operators.state == OperatorFileState::readOnly)
    return;
  s.operators = before;
}

void rebuildOperatorList(Shell& s) {
  OperatorTable& table = s.operators;
  for (int k = 0; k < operatorCount; ++k) table.sorted[k] = operatorListEntry(table.records[k].name, k);
  sortList(table);
}

std::optional<OperatorRecord> mergeOperatorRecords(const OperatorRecord& base,
                                                   const OperatorRecord& mine,
                                                   const OperatorRecord& theirs) {
  OperatorRecord out = mine;
  auto field = [](const auto& b, const auto& m, const auto& t, auto& o) {
    if (m == b || m == t) {
      o = t;
      return true;
    }
    if (t == b) {
      o = m;
      return true;
    }
    return false;
  };
  if (!field(base.ownPassword, mine.ownPassword, theirs.ownPassword, out.ownPassword) ||
      !field(base.password, mine.password, theirs.password, out.password) ||
      !field(base.name, mine.name, theirs.name, out.name))
    return std::nullopt;
  return out;
}

SaveOutcome writeOperatorRecord(Shell& s, int operatorNumber) {
  return writeOperatorRecord(s.files(), s.operators, operatorNumber);
}

SaveOutcome writeOperatorRecord(const DataFiles& files, OperatorTable& table, int operatorNumber) {
  if (operatorNumber < 0 || operatorNumber >= operatorCount) return SaveOutcome::failed;
  const int k = operatorNumber;
  const std::string path = files.settings.dataPath("MENU.DAT");
  // Not written: memory shows the record as the file holds it, read again
  // where it can be, else as it was last read or written.
  auto notWritten = [&](platform::File& f) {
    std::optional<std::string> now = f.isOpen() ? readRecord(f, k) : std::nullopt;
    if (now && now->size() == static_cast<size_t>(operatorRecordSize)) table.recordBytes[k] = *now;
    if (table.recordsKnown) table.records[k] = recordOf(table.recordBytes[k]);
    return SaveOutcome::failed;
  };
  platform::File file = files.dos.open(path, platform::Dos::Access::readWrite);
  if (!file.isOpen()) return notWritten(file);
  // The record is read, compared and written under its lock: no other
  // terminal's write of it falls between, and no reader sees half of it.
  platform::FileLock lock = platform::FileLock::range(
      files.dos, path, platform::FileLock::Kind::exclusive,
      static_cast<int64_t>(k) * operatorRecordSize, operatorRecordSize);

  SaveOutcome outcome = SaveOutcome::written;
  if (table.recordsKnown) {
    std::optional<std::string> now = readRecord(file, k);
    if (!now) return notWritten(file);
    if (*now != table.recordBytes[k]) {
      // Another terminal wrote this operator since we read him.
      const OperatorRecord theirs = recordOf(*now);
      auto merged = mergeOperatorRecords(recordOf(table.recordBytes[k]), table.records[k], theirs);
      if (!merged) {
        table.records[k] = theirs;
        table.recordBytes[k] = *now;
        return SaveOutcome::refused;
      }
      table.records[k] = *merged;
      outcome = SaveOutcome::merged;
    }
  }
  std::string record = encodeOperatorRecord(table.records[k], files.clock.now());
  // Synced: a record the operator was told is stored survives a power cut.
  if (!file.seek(static_cast<int64_t>(k) * operatorRecordSize) || !file.write(record) || !file.sync())
    return notWritten(file);
  table.recordBytes[k] = record;
  return outcome;
}

int findOperatorByPassword(const Shell& s, std::string_view password) {
  int found = -1;
  for (int k = 0; k < operatorCount; ++k) {
    const std::string& p = s.operators.records[k].password;
    if (!p.empty() && p == password) found = k;
  }
  return found;
}

}  // namespace shell
