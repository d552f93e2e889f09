#include "platform/BackgroundRead.h"

#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/HostIo.h"

namespace platform {

struct BackgroundRead::State {
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  std::optional<std::string> bytes;
};

BackgroundRead::BackgroundRead(host::FileSystem& fs, std::string hostPath, size_t limit)
    : state_(std::make_shared<State>()) {
  auto work = [state = state_, &fs, path = std::move(hostPath), limit] {
    std::optional<std::string> bytes;
    try {
      host::WholeRead read = host::readRegularFile(fs, path, limit);
      if (read.outcome == host::WholeRead::Outcome::read) bytes = std::move(read.bytes);
    } catch (...) {
      // No memory for the bytes: the read gave nothing.
    }
    std::lock_guard<std::mutex> hold(state->mutex);
    state->bytes = std::move(bytes);
    state->done = true;
    state->ended.notify_all();
  };
  // The thread starts with every signal blocked: the program's handlers run
  // on the thread that waits for keys, as they always do.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &old);
  try {
    std::thread(work).detach();
  } catch (const std::system_error&) {
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    work();  // no thread to be had: read here
    return;
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

BackgroundRead::~BackgroundRead() = default;

bool BackgroundRead::waitFor(int milliseconds) {
  std::unique_lock<std::mutex> hold(state_->mutex);
  return state_->ended.wait_for(hold, std::chrono::milliseconds(milliseconds), [this] { return state_->done; });
}

std::optional<std::string> BackgroundRead::result() const {
  std::lock_guard<std::mutex> hold(state_->mutex);
  return state_->done ? state_->bytes : std::nullopt;
}

}  // namespace platform
