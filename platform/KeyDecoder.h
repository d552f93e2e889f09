#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/KeyPress.h"

namespace platform {

// A mouse report from the terminal (xterm SGR 1006): the button state after
// the event as far as the report tells, and the cell it happened at (1-based).
// A report names one button only, so the state of several held buttons is
// kept by the receiver from `kind` and `button`.
struct MouseReport {
  enum class Kind { motion, press, release };
  int buttons = 0;  // bits: left 1, right 2, middle 4
  int column = 1, row = 1;
  Kind kind = Kind::motion;
  int button = 0;  // press, release: the button's bit (7 when the report does not say which)
  bool operator==(const MouseReport&) const = default;
};

// Turns terminal input bytes into key presses and mouse reports. Knows the
// sequences of xterm and of the Linux console. Pure: no I/O, tests feed bytes.
class KeyDecoder {
 public:
  enum class Outcome { key, mouse, needMore, rejected };
  struct Result {
    Outcome outcome = Outcome::rejected;
    size_t consumed = 0;  // bytes taken from the front of the input
    KeyPress key;
    MouseReport mouse;
    // needMore: how long after the last byte the caller waits for the rest
    // before it decodes with `final` set.
    int waitMs = 0;
  };

  // A lone ESC (or two) is the Esc key once nothing follows for this long.
  static constexpr int escapeWaitMs = 25;
  // A sequence begun (ESC [, ESC O, a mouse report, a UTF-8 character) may
  // arrive split over a slow link; its end is waited for this long.
  static constexpr int sequenceWaitMs = 1000;

  // Decodes the front of `bytes`. needMore: a prefix of a known sequence (the
  // caller waits waitMs for more, then calls again with `final` set, when a
  // lone ESC becomes the Esc key). rejected: the front `consumed` bytes form
  // no known key and are dropped.
  Result decode(std::string_view bytes, bool final, uint8_t shiftFlags) const;

  // The PC key of a printable character or control code (US layout), e.g. 'a' -> 30/97.
  static std::optional<KeyPress> keyOfCharacter(uint8_t ch);
  // The UTF-8 bytes of one character to the code page 437 byte, if it has one.
  static std::optional<uint8_t> cp437OfUnicode(char32_t u);
};

}  // namespace platform
