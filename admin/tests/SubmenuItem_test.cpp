// The menu editor follows exactly the items that change the menu when they
// run, to the same menu.
#include "AccessFixture.h"
#include "admin/OperatorAccess.h"
#include "shell/RunItem.h"

namespace accesstest {
namespace {

class SubmenuAgreement : public AccessTest {};

// Each command line is put to both sides: followedSubmenu judges the item, and runSelectedItem
// really runs it. No expected answer is listed, so a change in how either side reads CM fails here
// unless the other changes with it.
TEST_F(SubmenuAgreement, TheEditorFollowsWhatTheMenuChangesTo) {
  const char* lines[] = {"CM",          "cm",        "CM ",      "CM\\",        "CM SALES",
                         "cm c:\\menudir\\sales.mnu", "CMDUTIL", "CM \\SALES.MNU", "C",
                         "",            " CM SALES", "WP CM X",  "CM .MNU"};
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    s.page = pageOf({{'A', "Item", line}});
    // Running an item can change the current menu, so each round starts again from MAIN.
    s.session.currentMenu = "MAIN";
    s.view.count = 1;
    s.view.entries[1] = shell::MenuViewEntry{1, 'A', "Item"};
    std::optional<std::string> followed = admin::followedSubmenu(s.page.items[0]);
    shell::RunOutcome outcome = shell::RunOutcome::ended;
    run([&] { outcome = shell::runSelectedItem(s, 1); });
    EXPECT_EQ(outcome == shell::RunOutcome::menuChanged, followed.has_value());
    if (followed) {
      EXPECT_EQ(s.session.currentMenu, *followed);
    }
  }
}

}  // namespace
}  // namespace accesstest
