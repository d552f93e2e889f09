#pragma once
#include <sys/types.h>

#include <string_view>

struct termios;

namespace platform::terminalSignals {

// Signal dispositions of a program of the system on a terminal. Ctrl-C,
// Ctrl-\ and Ctrl-Z are ignored; a fatal signal hands the terminal back (the
// armed reset bytes and terminal modes) and then ends the program as the
// signal would; a resize, a continue after a stop and a hang-up are noted and
// wake the input wait through wakeFd(). A hang-up is SIGHUP, SIGTERM (as
// systemd, sshd and an administrator end a session) and the end of the
// parent: the program never runs on without the program that started it,
// drawing over whatever has the terminal then. May be called again.
void install();

// Arms the hand-back for fatal signals: `bytes` go to `fd` and `shellMode`
// (when not null) is set on it again. Copied; at most 1 KiB of bytes.
void arm(int fd, std::string_view bytes, const struct termios* shellMode);
void disarm();
// Also, at hand-back, `bytes` (the request that gives a terminal its size
// back) when the terminal is still `rows` by `columns`, the size it was asked
// to take; a window the user has resized since keeps his size. Cleared by
// disarm(). At most 64 bytes.
void armSizeBack(int rows, int columns, std::string_view bytes);
// Writes the armed bytes and restores the modes now (async-signal-safe).
void handBack();

// The read end of the pipe that signal handlers write to; drain() empties it.
int wakeFd();
void drain();

bool takeResized();    // SIGWINCH since the last call
bool takeContinued();  // SIGCONT since the last call
bool hungUp();         // SIGHUP (or SIGTERM, or the parent's end) was received

// While this program waits for a child (0: none): a hang-up is passed on to it
// as SIGHUP at once, so that the child ends first and this program after it.
void forwardHangUpTo(pid_t child);

// Before this process is replaced by another program: the ignored signals
// back to their defaults (handlers are reset by the exec itself). install()
// again when the exec failed.
void releaseForExec();

}  // namespace platform::terminalSignals
