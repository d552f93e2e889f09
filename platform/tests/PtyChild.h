// A child process with code of a test on the slave side of a pseudo-terminal
// (its controlling terminal, standard input and output): the test types on
// the master side, reads all the child sent, resizes the terminal, and
// exchanges lines with the child over a pipe.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/KeyPress.h"

namespace platform {

// Lines between the test and the child.
class Channel {
 public:
  Channel(int in, int out) : in_(in), out_(out) {}
  void say(const std::string& line) {
    const std::string s = line + "\n";
    [[maybe_unused]] ssize_t n = ::write(out_, s.data(), s.size());
  }
  // The next line, or "timeout" after five seconds.
  std::string next() {
    for (;;) {
      const size_t nl = buffer_.find('\n');
      if (nl != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return line;
      }
      struct pollfd p = {in_, POLLIN, 0};
      const int ready = ::poll(&p, 1, 5000);
      if (ready < 0 && errno == EINTR) continue;  // a resize of the terminal, say
      if (ready <= 0) return "timeout";
      char b[256];
      const ssize_t n = ::read(in_, b, sizeof b);
      if (n <= 0) return "closed";
      buffer_.append(b, static_cast<size_t>(n));
    }
  }

 private:
  int in_, out_;
  std::string buffer_;
};

// A child process with the console on a pseudo-terminal of 80 by 25.
// A key as the child reports it over the channel: "scan/char".
inline std::string keyText(KeyPress k) { return std::to_string(k.scan) + "/" + std::to_string(k.ch); }

class PtyChild {
 public:
  using Body = std::function<void(Channel&)>;

  PtyChild(std::vector<std::pair<std::string, std::string>> environment, Body body, int width = 80,
           int height = 25) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master_, 0);
    grantpt(master_);
    unlockpt(master_);
    const std::string slave = ptsname(master_);
    struct winsize ws {};
    ws.ws_col = static_cast<unsigned short>(width);
    ws.ws_row = static_cast<unsigned short>(height);
    ioctl(master_, TIOCSWINSZ, &ws);
    int toChild[2], fromChild[2];
    EXPECT_EQ(pipe(toChild), 0);
    EXPECT_EQ(pipe(fromChild), 0);
    pid_ = fork();
    if (pid_ == 0) {
      close(master_);
      close(toChild[1]);
      close(fromChild[0]);
      setsid();
      const int fd = ::open(slave.c_str(), O_RDWR);
      ioctl(fd, TIOCSCTTY, 0);
      dup2(fd, 0);
      dup2(fd, 1);
      if (fd > 2) close(fd);
      setenv("TERM", "xterm-256color", 1);
      setenv("LANG", "C.UTF-8", 1);
      unsetenv("NO_COLOR");
      for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
      Channel channel(toChild[0], fromChild[1]);
      body(channel);
      _exit(0);
    }
    close(toChild[0]);
    close(fromChild[1]);
    channel_ = std::make_unique<Channel>(fromChild[0], toChild[1]);
    reader_ = std::thread([this] {
      char b[4096];
      for (;;) {
        const ssize_t n = ::read(master_, b, sizeof b);
        if (n <= 0) break;
        std::lock_guard<std::mutex> lock(mutex_);
        output_.append(b, static_cast<size_t>(n));
      }
    });
  }

  ~PtyChild() {
    if (pid_ > 0 && !waited_) {
      kill(pid_, SIGKILL);
      wait();
    }
    // With the child gone the slave side is closed and the reader's read ends.
    if (reader_.joinable()) reader_.join();
    if (master_ >= 0) close(master_);
  }

  Channel& channel() { return *channel_; }
  // The terminal's new size; the child's process group gets SIGWINCH.
  void resize(int width, int height) {
    struct winsize ws {};
    ws.ws_col = static_cast<unsigned short>(width);
    ws.ws_row = static_cast<unsigned short>(height);
    ioctl(master_, TIOCSWINSZ, &ws);
  }
  void type(std::string_view bytes) {
    [[maybe_unused]] ssize_t n = ::write(master_, bytes.data(), bytes.size());
  }
  std::string output() {
    std::lock_guard<std::mutex> lock(mutex_);
    return output_;
  }
  bool outputHas(std::string_view text,
                 std::chrono::milliseconds within = std::chrono::seconds(3)) {
    const auto end = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < end) {
      if (output().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  // Everything the child sent, once it has ended.
  std::string finalOutput() {
    if (!waited_) wait();
    if (reader_.joinable()) reader_.join();
    return output();
  }
  pid_t pid() const { return pid_; }
  // The child's wait status.
  int wait() {
    int status = 0;
    for (int i = 0; i < 500; ++i) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        waited_ = true;
        return status;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    waited_ = true;
    return status;
  }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  bool waited_ = false;
  std::unique_ptr<Channel> channel_;
  std::thread reader_;
  std::mutex mutex_;
  std::string output_;
};

}  // namespace platform
