/*
 * Checks the table of 64 operators kept in MENU.DAT: the scrambling of passwords, the 65-byte
 * records, the sorted name list and the password search. `loadOperatorTable` fills `s.operators`
 * with the records, the list and a state telling how the file could be used, and creates the file
 * on first use. `writeOperatorRecord` then stores one record in place. Tests change the records in
 * memory, write them and compare the file's bytes, or place bytes in the file and load them. Some
 * swap in a file system with a hook on its calls, to watch them or end the process at one.
 */
#include "shell/OperatorFile.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "ShellFixture.h"
#include "platform/FileSystem.h"
#include "platform/tests/FaultyFileSystem.h"

namespace shelltest {
namespace {

TEST(Scramble, ShiftsByPositionAndParityAndComesBack) {
  std::string p = "AB";
  shell::scramblePassword(p);
  // The shift is the position plus a constant for even or odd positions. The cast keeps a result
  // above 127 from comparing as a negative number where char is signed.
  EXPECT_EQ(static_cast<unsigned char>(p[0]), 'A' + 0 + shell::scrambleEven);
  EXPECT_EQ(static_cast<unsigned char>(p[1]), 'B' + 1 + shell::scrambleOdd);
  shell::unscramblePassword(p);
  EXPECT_EQ(p, "AB");
  std::string high = "\xF0\xFE\xFF";  // wraps at 256 and back
  shell::scramblePassword(high);
  shell::unscramblePassword(high);
  EXPECT_EQ(high, "\xF0\xFE\xFF");
}

using OperatorFile = ShellTest;

TEST_F(OperatorFile, FirstUseCreatesAZeroFileForTheOwnerOnlyBehindPleaseWait) {
  ASSERT_FALSE(hostExists("MENU.DAT"));  // in the data directory as it stands
  shell::loadOperatorTable(s);
  auto bytes = readHost("MENU.DAT");
  ASSERT_TRUE(bytes);
  // 64 records of 65 bytes each.
  EXPECT_EQ(*bytes, std::string(4160, '\0'));
  struct stat st {};
  ASSERT_EQ(stat(hostFile("MENU.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(text(12, 35, 11), "PLEASE WAIT");
  for (const auto& r : s.operators.records) EXPECT_TRUE(r.password.empty());
  EXPECT_EQ(s.operators.state, shell::OperatorFileState::readWrite);
  // These are default entries, not the "~" entries that parsing a table gives to operators without
  // a name.
  for (const auto& e : s.operators.sorted) EXPECT_EQ(e, shell::OperatorListEntry{});
}

// Killed at any call while it makes MENU.DAT, the first start leaves none or
// the whole table of zeros, never a short or empty file that would stand for
// a table; the next load makes it or reads it.
TEST_F(OperatorFile, AFirstStartKilledWhileMakingTheTableLeavesNoneOrAWholeOne) {
  platformtest::FaultyFileSystem files;
  hm.setFileSystem(files);
  for (int killAt = 1;; ++killAt) {
    SCOPED_TRACE(killAt);
    // Each round has to be a first start again, whatever the round before left behind.
    std::filesystem::remove(hostFile("MENU.DAT"));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The hook is set in the child alone, whose memory is its own copy, so the parent's later
      // load runs unhindered. Calls that change nothing are not counted. `_exit` ends the child
      // without destructors or test clean-up, which would otherwise run in both processes.
      int calls = 0;
      files.hook = [&](const platformtest::CallInfo& c) {
        if (c.changes && ++calls == killAt) _exit(99);
        return platformtest::Verdict::proceed();
      };
      hm.run([&] { shell::loadOperatorTable(s); });
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    const std::optional<std::string> left = readHost("MENU.DAT");
    // The message is built only on failure, and a failure means `left` holds a file, so taking its
    // size is allowed there.
    EXPECT_TRUE(!left || *left == std::string(4160, '\0')) << left->size() << " bytes";
    shell::loadOperatorTable(s);
    EXPECT_EQ(readHost("MENU.DAT"), std::string(4160, '\0'));
    EXPECT_EQ(s.operators.state, shell::OperatorFileState::readWrite);
    // The child got to its end, so `killAt` is past the last changing call and every one of them
    // has had its turn.
    if (WEXITSTATUS(status) == 0) break;
  }
  // `files` is local to this test and `hm` outlives it, so the machine must not go on pointing to
  // it.
  hm.setFileSystem(platform::host::kernel());
}

// A record the operator is told is stored is on the disk before he is told.
TEST_F(OperatorFile, ARecordWriteIsSyncedBeforeItIsCalledWritten) {
  // Loaded before the hook is in place, so that the writes which create the table are not among
  // the recorded calls.
  shell::loadOperatorTable(s);
  platformtest::FaultyFileSystem files;
  std::vector<std::string> calls;
  files.hook = [&](const platformtest::CallInfo& c) {
    if (c.call == platformtest::Call::write || c.call == platformtest::Call::fsync)
      calls.push_back(platformtest::callName(c.call));
    return platformtest::Verdict::proceed();
  };
  hm.setFileSystem(files);
  s.operators.records[5].password = "ANN";
  EXPECT_EQ(shell::writeOperatorRecord(s, 5), shell::SaveOutcome::written);
  hm.setFileSystem(platform::host::kernel());
  // The whole record goes out in a single write, followed by its sync.
  EXPECT_EQ(calls, (std::vector<std::string>{"write", "fsync"}));
}

TEST_F(OperatorFile, FullWidthPasswordAndNameSurviveAWriteAndALoad) {
  writeOperators({});
  shell::loadOperatorTable(s);
  auto& r = s.operators.records[9];
  r.password = "ABCDEFGHIJKLMNOPQRST";           // 20
  r.name = "Twentynine characters long!!!";      // 29
  ASSERT_EQ(r.name.size(), 29u);
  r.ownPassword = 'Y';
  shell::writeOperatorRecord(s, 9);
  shell::loadOperatorTable(s);
  EXPECT_EQ(s.operators.records[9].password, "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(s.operators.records[9].name, "Twentynine characters long!!!");
  EXPECT_EQ(s.operators.records[9].ownPassword, 'Y');
  // The test never set this field: writing the record stamps it with the machine's date, 15 June.
  EXPECT_EQ(s.operators.records[9].lastChange, "06-15");
}

TEST_F(OperatorFile, ARecordWriteChangesOnlyItsSixtyFiveBytes) {
  std::string before(4160, '\0');
  std::mt19937 rng(5);
  // Values run from 30 to 229, so there is no zero byte outside record 5 and stray zero padding
  // would be noticed.
  for (char& c : before) c = static_cast<char>(rng() % 200 + 30);
  writeHost("MENU.DAT", before);
  shell::loadOperatorTable(s);
  s.operators.records[5].password = "SECRET";
  s.operators.records[5].name = "Fifth";
  s.operators.records[5].ownPassword = 'N';
  shell::writeOperatorRecord(s, 5);
  auto after = readHost("MENU.DAT");
  ASSERT_TRUE(after);
  ASSERT_EQ(after->size(), 4160u);
  // Record 5 begins at 5 * 65 = 325 and ends before 390.
  EXPECT_EQ(after->substr(0, 325), before.substr(0, 325));
  EXPECT_EQ(after->substr(390), before.substr(390));
  // Within a record, byte 0 is the own-password letter, the password starts at 1, the name at 21
  // and the date of last change at 50. The rest from 56 on is zero.
  std::string record = after->substr(325, 65);
  EXPECT_EQ(record[0], 'N');
  std::string password = record.substr(1, 6);
  shell::unscramblePassword(password);
  EXPECT_EQ(password, "SECRET");
  // The zero that ends the password is stored as it is, not scrambled.
  EXPECT_EQ(record[7], '\0');
  EXPECT_EQ(record.substr(21, 6), std::string("Fifth\0", 6));
  EXPECT_EQ(record.substr(50, 6), std::string("06-15\0", 6));  // today: 15 June
  EXPECT_EQ(record.substr(56), std::string(9, '\0'));
}

TEST_F(OperatorFile, AHundredByteFileLoadsRecordZeroAndThirtyFiveBytesOfRecordOne) {
  shell::OperatorRecord zero{'Y', "KEY", "Boss", ""}, one{'Y', "ONE", "Fourteen chars and more", ""};
  std::string bytes = shell::encodeOperatorRecord(zero, {1993, 3, 4}) +
                      shell::encodeOperatorRecord(one, {1993, 3, 4});
  // This leaves 35 bytes of record 1: the letter, the 20 password bytes and 14 of the name. Its
  // date at byte 50 is cut off and loads as empty.
  bytes.resize(100);
  writeHost("MENU.DAT", bytes);
  shell::loadOperatorTable(s);
  const auto& r = s.operators.records;
  EXPECT_EQ(r[0].password, "KEY");
  EXPECT_EQ(r[0].name, "Boss");
  EXPECT_EQ(r[0].lastChange, "03-04");
  EXPECT_EQ(r[1].ownPassword, 'Y');
  EXPECT_EQ(r[1].password, "ONE");
  EXPECT_EQ(r[1].name, "Fourteen chars");  // 14 of its bytes are in the file
  EXPECT_EQ(r[1].lastChange, "");
  for (int k = 2; k < 64; ++k) {
    EXPECT_EQ(r[k].password, "") << k;
    EXPECT_EQ(r[k].name, "") << k;
    EXPECT_EQ(r[k].ownPassword, 'N') << k;
  }
  EXPECT_EQ(readHost("MENU.DAT")->size(), 100u);  // reading changes nothing
}

TEST(SortedOperatorList, OrdersByBytesWithTheNumberAndTildesLast) {
  shell::OperatorTable table;
  std::string bytes(4160, '\0');
  auto put = [&](int k, const std::string& name) {
    shell::OperatorRecord r{'N', "P" + std::to_string(k), name, ""};
    bytes.replace(k * 65, 65, shell::encodeOperatorRecord(r, {1993, 1, 1}));
  };
  put(3, "BOB@ACCOUNTS");
  put(7, "ann");
  put(2, "ANN");
  put(9, "ANN");
  put(4, " leading blank");
  put(5, "@hidden");
  put(6, "Twentycharacterslong");
  shell::parseOperatorTable(bytes, table);
  // Keeps all 15 bytes of an entry, zeros included, which is why the expected strings are built
  // with explicit lengths.
  auto text = [](const shell::OperatorListEntry& e) { return std::string(e.begin(), e.end()); };
  // An entry is the name up to any "@", at most 13 characters, then the operator number plus one
  // and zeros to fill. Operator 5 has nothing before its "@", so its entry starts with the byte 6
  // and sorts first.
  EXPECT_EQ(text(table.sorted[0]), std::string("\x06\0", 2) + std::string(13, '\0'));  // "@hidden"
  EXPECT_EQ(text(table.sorted[1]), std::string("ANN\x03", 4) + std::string(11, '\0'));
  EXPECT_EQ(text(table.sorted[2]), std::string("ANN\x0a", 4) + std::string(11, '\0'));
  EXPECT_EQ(text(table.sorted[3]), std::string("BOB\x04", 4) + std::string(11, '\0'));
  EXPECT_EQ(text(table.sorted[4]), "Twentycharact\x07" + std::string(1, '\0'));
  EXPECT_EQ(text(table.sorted[5]), std::string("ann\x08", 4) + std::string(11, '\0'));
  // Everyone else, the blank-led name among them, is "~" in number order.
  EXPECT_EQ(text(table.sorted[6]), std::string("~\x01", 2) + std::string(13, '\0'));
  int tildes = 0;
  for (int i = 6; i < 64; ++i) tildes += table.sorted[i][0] == '~';
  // 64 operators less the six listed by name.
  EXPECT_EQ(tildes, 58);
  EXPECT_EQ(table.records[6].name, "Twentycharacterslong");  // kept whole in the record
  // Strictly rising, since the number byte sets even the two ANNs apart.
  for (int i = 1; i < 64; ++i) EXPECT_LT(table.sorted[i - 1], table.sorted[i]);
}

TEST_F(OperatorFile, RebuildUsesTheNamesInMemory) {
  writeOperators({{0, "KEY", "Zed"}, {1, "ONE", "Amy"}});
  shell::loadOperatorTable(s);
  EXPECT_EQ(s.operators.sorted[0][0], 'A');
  s.operators.records[1].name = "Zoe";
  s.operators.records[0].name = "Bea";
  // The file still says Zed and Amy; a list made from it would again start with A.
  shell::rebuildOperatorList(s);
  EXPECT_EQ(s.operators.sorted[0][0], 'B');
  EXPECT_EQ(s.operators.sorted[1][0], 'Z');
  EXPECT_EQ(s.operators.sorted[1][3], 2);  // Zoe is operator 1
}

TEST_F(OperatorFile, ASharedPasswordFindsTheHighestNumberAndEmptyNeverMatches) {
  writeOperators({{0, "KEY", "Boss"}, {4, "SAME", "Four"}, {12, "SAME", "Twelve"}});
  shell::loadOperatorTable(s);
  // Operators 4 and 12 share the password, and the higher number wins.
  EXPECT_EQ(shell::findOperatorByPassword(s, "SAME"), 12);
  EXPECT_EQ(shell::findOperatorByPassword(s, "KEY"), 0);
  EXPECT_EQ(shell::findOperatorByPassword(s, "key"), -1);  // exact comparison
  // Most records here have an empty password, so a match on empty would let a bare Enter log in.
  EXPECT_EQ(shell::findOperatorByPassword(s, ""), -1);
}

TEST_F(OperatorFile, AFileThatCannotBeOpenedIsNeverCreatedAnewAndLetsNobodyIn) {
  std::filesystem::create_directories(hostFile("MENU.DAT"));  // in the way: no file opens
  // The content inside makes it visible if the load removed or replaced what stands in the way.
  std::filesystem::create_directories(hostFile("MENU.DAT") + "/KEEP");
  shell::loadOperatorTable(s);
  EXPECT_EQ(s.operators.state, shell::OperatorFileState::unreadable);
  EXPECT_TRUE(std::filesystem::is_directory(hostFile("MENU.DAT") + "/KEEP"));
}

TEST_F(OperatorFile, AReadOnlyFileLoadsReadOnly) {
  if (geteuid() == 0) GTEST_SKIP() << "root opens read-only files for writing";
  writeOperators({{0, "KEY", "Boss"}});
  chmod(hostFile("MENU.DAT").c_str(), 0400);
  shell::loadOperatorTable(s);
  EXPECT_EQ(s.operators.state, shell::OperatorFileState::readOnly);
  EXPECT_EQ(s.operators.records[0].password, "KEY");
}

TEST_F(OperatorFile, AnyLengthAndContentLoadsWithinTheFieldsAndStaysAsItWas) {
  std::mt19937 rng(42);
  for (int round = 0; round < 200; ++round) {
    // The first 20 rounds take lengths 0, 13, 26 up to 247. They include an empty file and whole
    // records (65, 130 and 195 bytes) as well as cuts inside a record; later rounds may run past
    // the 4160 bytes of a table.
    size_t length = round < 20 ? static_cast<size_t>(round * 13) : rng() % 6000;
    std::string bytes(length, '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    writeHost("MENU.DAT", bytes);
    shell::loadOperatorTable(s);
    for (const auto& r : s.operators.records) {
      EXPECT_LE(r.password.size(), 20u);
      EXPECT_LE(r.name.size(), 29u);
      EXPECT_LE(r.lastChange.size(), 5u);
      EXPECT_EQ(r.password.find('\0'), std::string::npos);
    }
    EXPECT_EQ(*readHost("MENU.DAT"), bytes) << "round " << round;
  }
}

}  // namespace
}  // namespace shelltest
