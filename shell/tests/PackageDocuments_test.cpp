// The package's documents as the installer's pager and printer take them:
// plain ASCII lines that fit its window, few enough lines for its table, and
// chapters that fit a printed page.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Product.h"

namespace {

constexpr size_t pagerColumns = 78;   // the pager's window shows 78 columns
constexpr size_t pagerLines = 491;    // the lines its table holds
constexpr size_t printedPage = 58;    // lines before the page footer

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> sourceLines(const std::string& name) {
  std::stringstream text(fileText(std::string(ZARVEK_SOURCE_DIR) + "/package/" + name));
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(text, line)) lines.push_back(line);
  return lines;
}

TEST(PackageDocuments, PlainAsciiLinesThatFitThePager) {
  for (const char* name : {"ZARVEK.DOC", "ZARVEK.TIP", "ZARVEK.PRO", "PACKING.LST"}) {
    std::vector<std::string> lines = sourceLines(name);
    EXPECT_FALSE(lines.empty()) << name;
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string& l = lines[i];
      SCOPED_TRACE(std::string(name) + " line " + std::to_string(i + 1));
      EXPECT_LE(l.size(), pagerColumns);
      if (l == "\f") continue;  // a page break stands alone on its line
      for (char c : l) {
        EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << "byte " << static_cast<int>(static_cast<unsigned char>(c));
      }
      EXPECT_TRUE(l.empty() || l.back() != ' ') << "trailing blank";
    }
  }
}

TEST(PackageDocuments, ManualFitsThePagerAndPrintsInPages) {
  std::vector<std::string> lines = sourceLines("ZARVEK.DOC");
  EXPECT_LE(lines.size(), pagerLines);
  std::vector<size_t> pages{0};
  for (const std::string& l : lines) {
    if (l == "\f") pages.push_back(0);
    ++pages.back();
  }
  EXPECT_GE(pages.size(), 8u) << "a page break before each chapter";
  for (size_t p = 0; p < pages.size(); ++p) {
    EXPECT_LE(pages[p], printedPage) << "page " << p + 1;
  }
}

// The documents as the package holds them name the version of project(VERSION),
// the one the programs show, each where its source says so.
TEST(PackageDocuments, TheBuiltDocumentsNameTheVersionOfTheBuild) {
  const std::string version(platform::product::version), brand(platform::product::brand);
  const struct {
    std::string path;
    std::string says;
  } built[] = {
      {std::string(ZARVEK_DIST_DIR) + "/ZARVEK.DOC", "Version " + version + "\r\n"},
      {std::string(ZARVEK_DIST_DIR) + "/ZARVEK.PRO", "Version " + version + "\r\n"},
      {std::string(ZARVEK_DIST_DIR) + "/ZARVEK.TIP", brand + " " + version + " - "},
      {std::string(ZARVEK_DIST_DIR) + "/PACKING.LST", brand + " " + version + " - "},
      {std::string(ZARVEK_BINARY_DIR) + "/zarvek.1", "\"zarvek " + version + "\""},
  };
  for (const auto& doc : built) {
    const std::string text = fileText(doc.path);
    EXPECT_NE(text.find(doc.says), std::string::npos) << doc.path;
    EXPECT_EQ(text.find("@PROJECT_VERSION@"), std::string::npos) << doc.path;
  }
}

}  // namespace
