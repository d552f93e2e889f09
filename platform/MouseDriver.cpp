#include "platform/MouseDriver.h"

#include <algorithm>

namespace platform {

void MouseDriver::take(const MouseReport& report, int row) {
  ++reports_;
  using Kind = MouseReport::Kind;
  const int before = held_;
  if (report.kind == Kind::press) {
    held_ |= report.button;
    unreported_ |= report.button;
    ++buttonChanges_;  // a press of a button already held still counts: it was let go unseen
  }
  if (report.kind == Kind::release) held_ &= ~report.button;
  if (report.kind == Kind::motion) {
    // A motion report names the button held, if any; none held means all are up.
    if (report.buttons == 0)
      held_ = 0;
    else
      held_ |= report.buttons;
  }
  if (report.kind != Kind::press && held_ != before) ++buttonChanges_;
  if (havePosition_) {
    constexpr int limit = 32767;
    motionX_ = std::clamp(motionX_ + (report.column - lastColumn_) * 8, -limit, limit);
    motionY_ = std::clamp(motionY_ + (row - lastRow_) * 16, -limit, limit);
  }
  havePosition_ = true;
  lastColumn_ = report.column;
  lastRow_ = row;
}

int MouseDriver::buttonState() {
  const int state = held_ | unreported_;
  unreported_ = 0;
  return state;
}

void MouseDriver::motion(int16_t& dx, int16_t& dy) {
  dx = static_cast<int16_t>(motionX_);
  dy = static_cast<int16_t>(motionY_);
  clearMotion();
}

}  // namespace platform
