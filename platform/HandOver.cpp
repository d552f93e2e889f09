#include "platform/HandOver.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace platform::host {

namespace {

constexpr size_t messageLimit = 4096;

int channelFromEnvironment() {
  const char* v = std::getenv(handOverVariable);
  if (!v || !*v) return -1;
  char* end = nullptr;
  long fd = std::strtol(v, &end, 10);
  if (*end != 0 || fd < 3 || fd > INT_MAX) return -1;
  struct stat st;
  if (fstat(static_cast<int>(fd), &st) != 0 || !S_ISSOCK(st.st_mode)) return -1;
  return static_cast<int>(fd);
}

}  // namespace

HandOverChannel::HandOverChannel() {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return;
  int on = 1;
  if (setsockopt(pair[0], SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0) {
    close(pair[0]);
    close(pair[1]);
    return;
  }
  own_ = pair[0];
  child_ = pair[1];
}

HandOverChannel::~HandOverChannel() {
  if (own_ >= 0) close(own_);
  if (child_ >= 0) close(child_);
}

std::string HandOverChannel::environmentEntry() const {
  return std::string(handOverVariable) + "=" + std::to_string(child_);
}

void HandOverChannel::childStarted() {
  if (child_ >= 0) close(child_);
  child_ = -1;
}

std::optional<HandedBatch> HandOverChannel::take(uid_t trusted) {
  std::optional<HandedBatch> last;
  if (own_ < 0) return last;
  for (;;) {
    char text[messageLimit];
    iovec iov{text, sizeof text};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int)) + CMSG_SPACE(sizeof(ucred))];
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    ssize_t n = recvmsg(own_, &msg, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    int fd = -1;
    bool fromTrusted = false;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
      if (c->cmsg_level != SOL_SOCKET) continue;
      if (c->cmsg_type == SCM_RIGHTS) {
        size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (size_t i = 0; i < count; ++i) {
          int got;
          std::memcpy(&got, CMSG_DATA(c) + i * sizeof(int), sizeof got);
          if (fd < 0)
            fd = got;
          else
            close(got);
        }
      } else if (c->cmsg_type == SCM_CREDENTIALS) {
        ucred who;
        std::memcpy(&who, CMSG_DATA(c), sizeof who);
        fromTrusted = who.uid == trusted;
      }
    }
    struct stat st;
    bool usable = fromTrusted && !(msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) && fd >= 0 &&
                  fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    std::string_view body(text, static_cast<size_t>(n));
    // "PROMPT=0|1\nBATCH=C:\...\n"
    HandedBatch batch;
    size_t i = 0;
    while (usable && i < body.size()) {
      size_t j = body.find('\n', i);
      if (j == std::string_view::npos) j = body.size();
      std::string_view line = body.substr(i, j - i);
      i = j + 1;
      if (line == "PROMPT=1") batch.prompt = true;
      if (line.substr(0, 6) == "BATCH=") batch.dosPath = line.substr(6);
    }
    if (!usable || batch.dosPath.empty()) {
      if (fd >= 0) close(fd);
      continue;
    }
    if (last && last->fd >= 0) close(last->fd);
    batch.fd = fd;
    last = std::move(batch);
  }
  return last;
}

bool haveHandOverChannel() { return channelFromEnvironment() >= 0; }

int openForHandOver(const std::string& hostPath) {
  const int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    errno = EINVAL;
    return -1;
  }
  return fd;
}

bool handOver(const std::string& dosPath, int fd, bool prompt) {
  int channel = channelFromEnvironment();
  if (channel < 0) {
    errno = EBADF;
    return false;
  }
  std::string body = std::string("PROMPT=") + (prompt ? "1" : "0") + "\nBATCH=" + dosPath + "\n";
  iovec iov{body.data(), body.size()};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int)) + CMSG_SPACE(sizeof(ucred))] = {};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  cmsghdr* c = CMSG_FIRSTHDR(&msg);
  c->cmsg_level = SOL_SOCKET;
  c->cmsg_type = SCM_RIGHTS;
  c->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
  c = CMSG_NXTHDR(&msg, c);
  // The effective account, which the kernel lets a process claim: on a shared
  // machine the machine's, which no operator's program can claim.
  ucred me{getpid(), geteuid(), getegid()};
  c->cmsg_level = SOL_SOCKET;
  c->cmsg_type = SCM_CREDENTIALS;
  c->cmsg_len = CMSG_LEN(sizeof(ucred));
  std::memcpy(CMSG_DATA(c), &me, sizeof me);
  ssize_t n;
  do {
    n = sendmsg(channel, &msg, MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  if (n >= 0 && n != static_cast<ssize_t>(body.size())) errno = EMSGSIZE;
  return n == static_cast<ssize_t>(body.size());
}

}  // namespace platform::host
