#pragma once
#include <memory>
#include <optional>
#include <string>

namespace platform {

namespace host {
class FileSystem;
}

// A whole-file read on a thread of its own, so that a screen that wants a
// file from a network share keeps its clock going while the share does not
// answer: the screen waits a moment, and goes on with what it had when the
// read is not done by then. A read that never returns (a hard mount of a
// server that is gone) holds only its own thread; the object can go before
// it ends, and nobody waits for it.
class BackgroundRead {
 public:
  // Starts reading at most `limit` bytes of a host file through `fs`.
  BackgroundRead(host::FileSystem& fs, std::string hostPath, size_t limit);
  ~BackgroundRead();
  BackgroundRead(const BackgroundRead&) = delete;
  BackgroundRead& operator=(const BackgroundRead&) = delete;

  // Waits at most `milliseconds` for the read to end; whether it has.
  bool waitFor(int milliseconds);
  // What the read gave once it has ended: the bytes, or nothing when the file
  // could not be read (a missing file included).
  std::optional<std::string> result() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace platform
