// The searches a folder of thousands of message files is read with: findFiles
// and countNames answer what findNames answers, and findFirst with every
// attribute (the search that looks at each entry), on a folder of awkward
// names; readFoundFile reads what readFile reads.
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Dos.h"
#include "platform/HostIo.h"
#include "platform/tests/DosSearch.h"
#include "platform/tests/HostAccounts.h"
#include "platform/tests/TempRoot.h"

namespace fs = std::filesystem;
using platform::CriticalError;
using platform::CriticalErrorHook;
using platform::Dos;
using platform::FoundFile;
using platformtest::writeHost;

namespace {

class FolderSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir());
    hook_.install([this](const CriticalError& e) { errors_.push_back(e); });
    dos_ = std::make_unique<Dos>(Dos::Options{root_.string(), {}, "test"}, hook_);
  }
  fs::path dir() const { return root_ / "C" / "MENUDIR"; }
  void put(const std::string& hostName, const std::string& bytes) { writeHost(dir() / hostName, bytes); }

  // What DOS's find first / find next with mask 0x16 gives: it looks at
  // every entry, the way the store's searches must not, and must agree.
  std::vector<std::string> findFirstNext(const std::string& pattern) {
    return platformtest::searchNames(*dos_, pattern, 0x16);
  }
  static std::vector<std::string> namesOf(const std::vector<FoundFile>& files) {
    std::vector<std::string> names;
    for (const FoundFile& f : files) names.push_back(f.name);
    return names;
  }

  // Names of foreign case and form, twins that differ only in case, names
  // that are no 8.3 names, a folder, a link, a temporary of a whole-file
  // write, a shared MENU.LOG and this session's own MTMP.BAT.
  void putAwkwardNames() {
    for (const char* n : {"MESS05.000", "mess05.001", "Mess05.Abc", "MESS05.002", "mess05.002", "MESS05",
                          "MESS05.1", "MESS05.00", "MESS05.0001", "MESS05 long name.txt", "MESS5.000",
                          "MESS65.000", "MESS12.003", "mess12.003", "XMESS05.000", "MESS05~1.000", "MENU.LOG",
                          "other.txt"})
      put(n, std::string("05 6-15-1993  9:30:00 am\r\n") + n + "\r\n");
    put(".zvtmp-0badf00d-1-0123456789abcdef", "05 6-15-1993  9:30:00 am\r\nhalf a copy\r\n");
    fs::create_directory(dir() / "MESS05.DIR");
    fs::create_symlink("MESS05.000", dir() / "MESS05.SYM");
    ASSERT_TRUE(dos_->replaceFile("C:\\MENUDIR\\MTMP.BAT", "this session's\r\n"));
  }

  platformtest::TempRoot root_{"zarvek-search"};
  CriticalErrorHook hook_;
  std::vector<CriticalError> errors_;
  std::unique_ptr<Dos> dos_;
};

TEST_F(FolderSearch, EverySearchFindsWhatLookingAtEachEntryFinds) {
  putAwkwardNames();
  for (const char* pattern : {"C:\\MENUDIR\\MESS05.*", "C:\\MENUDIR\\MESS*.*", "C:\\MENUDIR\\MESS12.*",
                              "C:\\MENUDIR\\mess05.???", "C:\\MENUDIR\\*.*", "C:\\MENUDIR\\MESS05~1.*",
                              "C:\\MENUDIR\\MENU.LOG", "C:\\MENUDIR\\MTMP.*", "C:\\MENUDIR\\MESS99.*", "C:\\MENUDIR\\MESS05"}) {
    SCOPED_TRACE(pattern);
    const std::vector<std::string> expected = findFirstNext(pattern);
    EXPECT_EQ(dos_->findNames(pattern), expected);
    EXPECT_EQ(namesOf(dos_->findFiles(pattern)), expected);
    EXPECT_EQ(dos_->countNames(pattern), expected.size());
  }
  EXPECT_TRUE(errors_.empty());
}

TEST_F(FolderSearch, OneOperatorsCopiesAreCountedByTheirDosNames) {
  putAwkwardNames();
  // Twins show once; a name that is no 8.3 name shows under an alias with a
  // "~", which "MESS05.*" does not match.
  const std::vector<std::string> expected = {"MESS05",     "MESS05.000", "MESS05.001", "MESS05.002", "MESS05.00",
                                             "MESS05.1",   "MESS05.ABC", "MESS05.DIR", "MESS05.SYM"};
  std::vector<std::string> names = dos_->findNames("C:\\MENUDIR\\MESS05.*");
  std::sort(names.begin(), names.end());
  std::vector<std::string> sorted = expected;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(names, sorted);
  EXPECT_EQ(dos_->countNames("C:\\MENUDIR\\MESS05.*"), expected.size());
  EXPECT_EQ(dos_->countNames("C:\\MENUDIR\\MESS12.*"), 1u);
}

TEST_F(FolderSearch, TheWholeListingShowsEachNameOnceUnderItsAlias) {
  putAwkwardNames();
  // In the byte order of the host names; a twin in small letters and a name
  // that is no 8.3 name get the first alias no name holds ("MESS05~1.000" is
  // a host name, so "MESS05.0001" is "MESS05~2.000").
  const std::vector<std::pair<std::string, std::string>> expected = {
      {".", "MENUDIR"},
      {"..", "C"},
      {"SESSIO~1", ".session"},
      {"MESS05", "MESS05"},
      {"MESS05~1.TXT", "MESS05 long name.txt"},
      {"MESS05.00", "MESS05.00"},
      {"MESS05.000", "MESS05.000"},
      {"MESS05~2.000", "MESS05.0001"},
      {"MESS05.002", "MESS05.002"},
      {"MESS05.1", "MESS05.1"},
      {"MESS05.DIR", "MESS05.DIR"},
      {"MESS05.SYM", "MESS05.SYM"},
      {"MESS05~1.000", "MESS05~1.000"},
      {"MESS12.003", "MESS12.003"},
      {"MESS5.000", "MESS5.000"},
      {"MESS65.000", "MESS65.000"},
      {"MESS05.ABC", "Mess05.Abc"},
      {"XMESS05.000", "XMESS05.000"},
      {"MESS05.001", "mess05.001"},
      {"MESS05~1.002", "mess05.002"},
      {"MESS12~1.003", "mess12.003"},
      {"OTHER.TXT", "other.txt"},
      {"MTMP.BAT", "MTMP.BAT"},  // this session's, after the folder's names
  };
  std::vector<std::pair<std::string, std::string>> listed;
  for (const FoundFile& f : dos_->findFiles("C:\\MENUDIR\\*.*"))
    listed.emplace_back(f.name, fs::path(f.hostPath).filename().string());
  EXPECT_EQ(listed, expected);
}

TEST_F(FolderSearch, AFoundFileIsTheFileItsNameOpens) {
  putAwkwardNames();
  for (const FoundFile& f : dos_->findFiles("C:\\MENUDIR\\*.*")) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(f.drive, 'C');
    EXPECT_EQ(dos_->hostPath("C:\\MENUDIR\\" + f.name), f.hostPath);
    EXPECT_EQ(dos_->readFoundFile(f), dos_->readFile("C:\\MENUDIR\\" + f.name));
  }
  // The twin in capitals is the one the DOS name stands for.
  const std::vector<FoundFile> twins = dos_->findFiles("C:\\MENUDIR\\MESS05.002");
  ASSERT_EQ(twins.size(), 1u);
  EXPECT_EQ(fs::path(twins[0].hostPath).filename(), "MESS05.002");
  EXPECT_TRUE(errors_.empty());
}

TEST_F(FolderSearch, AFoundFileReadsAsReadFileReadsIt) {
  struct Case {
    size_t size;
    size_t limit;
  };
  const Case cases[] = {{0, 1 << 20},     {1, 1 << 20},     {137, 1 << 20},  {137, 137},  {137, 136},
                        {137, 0},         {4096, 1 << 20},  {65536, 1 << 20}, {65537, 65536},
                        {300000, 1 << 20}, {300000, 100000}, {2 << 20, 1 << 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes, limit " + std::to_string(c.limit));
    std::string bytes(c.size, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('A' + i % 23);
    put("MESS01.000", bytes);
    const std::vector<FoundFile> found = dos_->findFiles("C:\\MENUDIR\\MESS01.000");
    ASSERT_EQ(found.size(), 1u);
    const std::optional<std::string> read = dos_->readFoundFile(found[0], c.limit);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, bytes.substr(0, c.limit));
    EXPECT_EQ(read, dos_->readFile("C:\\MENUDIR\\MESS01.000", c.limit));
  }
}

TEST_F(FolderSearch, WhatIsNoFileOrIsGoneReadsAsNothing) {
  put("MESS01.000", "05\r\n");
  fs::create_directory(dir() / "MESS01.DIR");
  ASSERT_EQ(mkfifo((dir() / "MESS01.PIP").c_str(), 0600), 0);
  const std::vector<FoundFile> found = dos_->findFiles("C:\\MENUDIR\\MESS01.*");
  ASSERT_EQ(found.size(), 3u);
  fs::remove(dir() / "MESS01.000");  // withdrawn between the search and the read
  for (const FoundFile& f : found) {
    SCOPED_TRACE(f.name);
    EXPECT_FALSE(dos_->readFoundFile(f).has_value());  // a FIFO does not hang the read
  }
  EXPECT_TRUE(errors_.empty());  // a copy gone is no disk error
}

TEST_F(FolderSearch, ManyFilesReadSideBySideReadAsEachAlone) {
  putAwkwardNames();
  ASSERT_EQ(mkfifo((dir() / "MESS01.PIP").c_str(), 0600), 0);
  for (int k = 0; k < 300; ++k) put("MESS02." + std::to_string(100 + k), std::string(static_cast<size_t>(k * 37), 'a' + k % 26));
  const std::vector<FoundFile> found = dos_->findFiles("C:\\MENUDIR\\*.*");
  ASSERT_GT(found.size(), 300u);
  std::vector<std::optional<std::string>> alone;
  for (const FoundFile& f : found) alone.push_back(dos_->readFoundFile(f, 5000));
  EXPECT_EQ(dos_->readFoundFiles(found, 5000), alone);
  fs::remove(dir() / "MESS02.150");  // gone since the search: nothing, and no disk error
  const std::vector<std::optional<std::string>> after = dos_->readFoundFiles(found);
  for (size_t k = 0; k < found.size(); ++k)
    EXPECT_EQ(after[k].has_value(), found[k].name == "MESS02.150" ? false : alone[k].has_value()) << found[k].name;
  EXPECT_TRUE(errors_.empty());
}

// Copies another account may not read: the reads side by side fail as the
// reads one by one fail, each reported once, in the order of the files.
TEST_F(FolderSearch, FilesThatCannotBeReadAreReportedInOrder) {
  REQUIRE_ROOT_FOR_ACCOUNTS();
  for (int k = 0; k < 60; ++k) {
    const fs::path p = dir() / ("MESS03." + std::to_string(100 + k));
    writeHost(p, "03 text " + std::to_string(k) + "\r\n");
    ASSERT_EQ(chmod(p.c_str(), k % 6 == 0 ? 0600 : 0644), 0);
  }
  for (const fs::path& p : {root_.path(), root_ / "C", dir()}) ASSERT_EQ(chmod(p.c_str(), 0755), 0);
  const bool same = platformtest::asAccount(61234, 61234, [&] {
    CriticalErrorHook hook;
    std::vector<std::string> errors;
    hook.install([&](const CriticalError& e) { errors.push_back(e.detail); });
    Dos dos(Dos::Options{root_.string(), {}, "other"}, hook);
    const std::vector<FoundFile> found = dos.findFiles("C:\\MENUDIR\\MESS03.*");
    std::vector<std::optional<std::string>> alone;
    for (const FoundFile& f : found) alone.push_back(dos.readFoundFile(f));
    const std::vector<std::string> errorsAlone = errors;
    errors.clear();
    const std::vector<std::optional<std::string>> together = dos.readFoundFiles(found);
    size_t unread = 0;
    for (const std::optional<std::string>& r : alone) unread += !r.has_value();
    return found.size() == 60 && together == alone && errors == errorsAlone && unread == 10 && errors.size() == 10;
  });
  EXPECT_TRUE(same);
}

TEST(HostFolderNames, EveryNameOfABigFolderComesOnceWithoutTheDots) {
  platformtest::TempRoot root("zarvek-names");
  std::vector<std::string> made;
  // More names than one 64 KiB read holds, some of them long.
  for (int i = 0; i < 3000; ++i) {
    std::string name = "MESS" + std::to_string(i) + (i % 7 == 0 ? std::string(100, 'x') : "");
    made.push_back(name);
    writeHost(root / name, "");
  }
  std::vector<std::string> seen;
  EXPECT_EQ(platform::host::forEachName(platform::host::kernel(), root.string(), [&](std::string_view n) { seen.emplace_back(n); }), 0);
  std::sort(made.begin(), made.end());
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, made);
  EXPECT_NE(platform::host::forEachName(platform::host::kernel(), (root / "missing").string(), [](std::string_view) {}), 0);
}

}  // namespace
