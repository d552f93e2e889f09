// The pager's paging by PgDn and PgUp.
#include "installer/Document.h"
#include "installer/Pager.h"
#include "installer/tests/InstallerFixture.h"

namespace installer {
namespace {

using namespace platform::scan;

class PagerPaging : public InstallerTest {
 protected:
  static std::vector<std::string> numbered(int count) {
    std::vector<std::string> out;
    for (int i = 1; i <= count; ++i) out.push_back("Line " + std::to_string(i));
    return out;
  }
  // After each key: the top row's text, the bottom row's text and the cursor's screen row.
  std::vector<std::string> after(const std::vector<KeyPress>& keys, int lineCount) {
    std::vector<std::string> seen;
    for (const KeyPress& k : keys)
      m.key(k.scan, k.ch).call([&seen](platform::HeadlessMachine& h) {
        seen.push_back(h.textAt(2, 2, 8) + "|" + h.textAt(23, 2, 8) + "|" +
                       std::to_string(h.screen().cursorRow() + 1));
      });
    m.type("\x1b");
    const auto doc = numbered(lineCount);
    EXPECT_FALSE(run([&] { viewDocument(in, doc); }));
    return seen;
  }
};

// PgDn is Down 21 times: first to the bottom row, then 21 lines on per page.
TEST_F(PagerPaging, PgDnMovesTwentyOneLines) {
  EXPECT_EQ(after({{pgDn, 0}, {pgDn, 0}, {pgDn, 0}}, 100),
            (std::vector<std::string>{"Line 1  |Line 22 |23", "Line 22 |Line 43 |23",
                                      "Line 43 |Line 64 |23"}));
}

TEST_F(PagerPaging, PgDnStopsOnTheLastLine) {
  EXPECT_EQ(after({{pgDn, 0}, {pgDn, 0}, {pgDn, 0}}, 30),
            (std::vector<std::string>{"Line 1  |Line 22 |23", "Line 9  |Line 30 |23",
                                      "Line 9  |Line 30 |23"}));
}

}  // namespace
}  // namespace installer
