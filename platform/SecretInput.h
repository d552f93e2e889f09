#pragma once
// Reading a password for a command: on a terminal without echo, else one
// line of standard input, so that scripts can hand one over a pipe.
#include <optional>
#include <string>
#include <string_view>

namespace platform::host {

// Whether standard input is a terminal (a password is then asked there).
bool inputIsTerminal();

// On a terminal: writes the prompt to standard error, reads one line with
// echo off, and puts the terminal's modes back, also when a signal (Ctrl-C,
// a hang-up) ends the read, which then ends the program as that signal
// would. Otherwise: one line of standard input, read a byte at a time so
// that what follows it stays for the next reader. The line end (LF, or CR LF)
// is not part of the text. Nothing at the end of the input, or when the
// input cannot be read.
std::optional<std::string> readSecretLine(std::string_view prompt);

// All of standard input, at most `limit` bytes; nothing when it cannot be read.
std::optional<std::string> readStandardInput(size_t limit);

}  // namespace platform::host
