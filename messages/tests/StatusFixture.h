#pragma once
// The message status screen as operator 03 (ANN) sees it, with BOSS, CARL of
// group EAST and DORA beside him.
#include <cstdio>
#include <string>

#include "messages/MessageStatus.h"
#include "messages/tests/MessagingFixture.h"

namespace msgtest {

class StatusScreenTest : public MessagingTest {
 public:
  messages::RecipientGroups groups;

  StatusScreenTest() {
    setOperators({{0, "BOSS"}, {3, "ANN"}, {5, "CARL@EAST"}, {7, "DORA"}});
    logIn(3);
  }
  // The name of a copy: MESSrr.sss.
  static std::string name(int recipient, int sequence) {
    char n[16];
    std::snprintf(n, sizeof n, "MESS%02d.%03d", recipient, sequence);
    return n;
  }
  bool status() {
    return run([&] { messages::messageStatus(s, groups); });
  }
  // The row an entry shows, from column 3.
  std::string entryRow(int number, const std::string& to, const std::string& first) {
    return messages::statusLine(number, to, header, first);
  }
};

}  // namespace msgtest
