#pragma once
#include <cstdint>

#include "platform/KeyDecoder.h"

namespace platform {

// The mouse driver's state (int 0x33) kept from the terminal's mouse reports:
// the buttons held, the motion in mickeys (8 a column, 16 a row) and the cell
// last reported. Programs poll the button state; a press is reported by at
// least one poll even when its release came before that poll (both reports
// in one read, as a quick click over a fast link gives them), so that no
// click is lost between two polls. Pure: tests feed it reports.
class MouseDriver {
 public:
  // Takes one report; `row` is the page row (1-based) the report's row shows.
  void take(const MouseReport& report, int row);
  // The buttons held, and those pressed and let go since the last call
  // (bits: left 1, right 2, middle 4).
  int buttonState();
  // Whether a button is held now.
  bool held() const { return held_ != 0; }
  // The motion since the last call, then cleared.
  void motion(int16_t& dx, int16_t& dy);
  void clearMotion() { motionX_ = motionY_ = 0; }
  // Counts of the reports taken and of the button changes among them
  // (presses and releases), for a wait that ends at a change.
  uint64_t reports() const { return reports_; }
  uint64_t buttonChanges() const { return buttonChanges_; }

 private:
  int held_ = 0;
  int unreported_ = 0;  // pressed since the last buttonState call
  bool havePosition_ = false;
  int lastColumn_ = 0, lastRow_ = 0;
  int motionX_ = 0, motionY_ = 0;
  uint64_t reports_ = 0, buttonChanges_ = 0;
};

}  // namespace platform
