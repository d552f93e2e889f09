#pragma once
// The hand-over from the menu program to the command processor that started
// it: the MTMP.BAT it wrote, as an open descriptor, and whether it asked for
// the DOS prompt. It goes over a socket the processor gives each child, with
// the sender's account attached by the kernel, so the processor runs an
// MTMP.BAT only when the program that has just ended wrote it, and on a shared
// machine it can read one it could not open itself.
#include <sys/types.h>

#include <optional>
#include <string>

namespace platform::host {

// The variable that names the child's end of the channel.
inline constexpr const char* handOverVariable = "ZARVEK_HANDOVER_FD";

// What a child handed over.
struct HandedBatch {
  std::string dosPath;  // the batch file's full DOS path, as the sender wrote it
  int fd = -1;          // open for reading; the receiver owns it
  bool prompt = false;  // the DOS prompt was asked for when the chain ends
};

// The processor's side: one channel for one child.
class HandOverChannel {
 public:
  HandOverChannel();  // no channel when the socket cannot be made
  ~HandOverChannel();
  HandOverChannel(const HandOverChannel&) = delete;
  HandOverChannel& operator=(const HandOverChannel&) = delete;

  // The child's end (-1 without a channel), and its "NAME=VALUE" entry.
  int childEnd() const { return child_; }
  std::string environmentEntry() const;
  // Once the child has started: this process's copy of its end is closed.
  void childStarted();
  // Once the child has ended: the last batch handed over by a sender of the
  // account `trusted` (the machine's own account), if any. Anything else
  // (another account's, a descriptor that is no regular file) is dropped.
  std::optional<HandedBatch> take(uid_t trusted);

 private:
  int own_ = -1, child_ = -1;
};

// The child's side. A channel from the parent processor is there.
bool haveHandOverChannel();
// The batch file opened for reading by its host path, to be sent later
// (never a link, a FIFO or a device); -1 with errno set when it cannot be.
int openForHandOver(const std::string& hostPath);
// Sends the batch file (`fd`, which stays the caller's) with this process's
// effective account. False with errno set when there is no channel or it
// could not be sent.
[[nodiscard]] bool handOver(const std::string& dosPath, int fd, bool prompt);

}  // namespace platform::host
