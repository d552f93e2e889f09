#pragma once
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "shell/Shell.h"

namespace shell {

inline constexpr const char* menuHintText = "Press F10 key for Help-Menu    [Esc] = LOG OFF";

struct ItemPlace {
  int row = 0, column = 0;
};
// Where position p (1..n) of a view of n items stands: one centred column
// for up to 9 items, two columns of 8 from 10 items on.
ItemPlace itemPlace(const MenuView& view, int position);

// Rebuilds s.view from s.page for the current operator.
void buildMenuView(Shell& s);

// Clears and draws the whole menu screen, loading the current menu on the
// way; returns the visible count.
int drawMenuScreen(Shell& s);
// Draws item p in the bar's colours (on) or its own (off); nothing when p is
// outside 1..n.
void highlightItem(Shell& s, int position, bool on);

// Whether the operator logged in, not the key operator, may change his own
// password (F1).
bool mayChangeOwnPassword(const Shell& s);

// One line of the help box with the operators it is shown to.
struct HelpLine {
  const char* text;
  enum class For { keyOperator, ownPasswordOperator, everyone } shownTo;
  bool needsWaitingMessages;
  bool needsUsageTracking;
};
// The lines the current operator's help box shows, in order.
std::vector<std::string> helpBoxLines(const Shell& s);
// The help box's top and bottom rows for the current operator.
void helpBoxRows(const Shell& s, int& top, int& bottom);
// Shows the help box until a key is waiting (the key stays unread) and puts
// the screen under it back.
void showHelpBox(Shell& s);
// The same for the waiting menu: it closes as well when the clock reaches
// the log-off minute, so that the inactivity timer logs off an operator
// who leaves the help box open.
void showHelpBoxUntilMinute(Shell& s, int logoffMinute);

// The date and the time with seconds in the boxes of the menu screen.
void drawMenuClock(Shell& s);

// Tells a waiting loop when the clock's second has moved on, so that it
// formats the date and time once a second rather than at every poll; what it
// shows is the same. Start a new one whenever the screen is drawn afresh.
class ClockTick {
 public:
  bool due(const platform::DateTime& now) {
    long key = ((static_cast<long>(now.year) * 13 + now.month) * 32 + now.day) * 86400L +
               now.hour * 3600L + now.minute * 60L + now.second;
    if (key == last_) return false;
    last_ = key;
    return true;
  }
  // How long a wait may sleep before the clock's second moves on after `now`.
  static int msToNextSecond(const platform::DateTime& now) {
    return 1000 - now.hundredths * 10;
  }

 private:
  long last_ = -1;
};

}  // namespace shell
