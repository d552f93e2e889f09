#pragma once
#include <functional>
#include <string>

namespace platform {

// A disk error (a drive's folder missing, unreadable, read-only where writing
// was asked, an I/O error) or a device error (a printer target that fails).
struct CriticalError {
  enum class Kind { disk, device };
  Kind kind = Kind::disk;
  char drive = 'C';    // the failing drive for a disk error
  bool writing = false;
  std::string detail;  // the host's reason, for debugging only
};

// The program's critical-error handler. The call that met the error always
// fails afterwards; the handler only decides what the operator sees (and may
// change the current drive, as the command builder's does).
class CriticalErrorHook {
 public:
  using Handler = std::function<void(const CriticalError&)>;
  void install(Handler handler) { handler_ = std::move(handler); }
  void raise(const CriticalError& error) {
    if (handler_ && !inHandler_) {
      inHandler_ = true;
      ++handled_;
      handler_(error);
      inHandler_ = false;
    }
  }
  // How many errors the installed handlers were given (told to the operator).
  int handled() const { return handled_; }

 private:
  Handler handler_;
  int handled_ = 0;
  bool inHandler_ = false;  // an error inside the handler fails plainly
};

}  // namespace platform
