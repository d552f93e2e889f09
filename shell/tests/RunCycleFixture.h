#pragma once
// Operator 7 (password SECRET) logged in at menu MAIN, whose one item is
// A "Word Processor", open to every operator: the start of a run cycle.
#include <string>
#include <vector>

#include "ShellFixture.h"
#include "shell/OperatorFile.h"

namespace shelltest {

class ItemAtTheMenuTest : public ShellTest {
 public:
  explicit ItemAtTheMenuTest(const std::vector<OperatorSpec>& operators) {
    writeOperators(operators);
    shell::loadOperatorTable(s);
    s.session.operatorNumber = 7;
    s.session.enteredPassword = "SECRET";
    s.session.currentMenu = "MAIN";
    s.session.currentItem = 1;
    s.page.items[0].letter = 'A';
    s.page.items[0].description = "Word Processor";
    s.page.items[0].allowedMask = std::string(64, 'X');
    s.view.count = 1;
    s.view.entries[1] = shell::MenuViewEntry{1, 'A', "Word Processor"};
  }
};

}  // namespace shelltest
