#pragma once
#include <string>

#include "platform/TerminfoDescription.h"

namespace platform::terminfo {

// The terminal description of the running terminal, read from the host's
// terminfo database (the only user of it; kept apart because its header
// defines a macro for every capability name).

// Loads the description of `name` for the terminal on `fd`; false when the
// host has none.
bool load(const std::string& name, int fd);
// Frees what load() read; nothing when nothing is loaded.
void unload();

// A string capability without its padding ("$<5>"), empty when absent.
std::string text(const char* name);
// A numeric capability, -1 when absent.
int number(const char* name);
// A boolean capability.
bool flag(const char* name);
// A parametrised capability with its parameters filled in; empty when the
// capability is absent.
std::string format(const char* name, int first, int second = 0);

// The loaded description whole, as a plain value (empty when none is loaded).
TerminfoDescription description();
// A parametrised capability's text (as a description holds it) with its
// parameters filled in; empty when the text is empty or cannot be filled.
std::string fill(const std::string& capability, int first, int second = 0);

}  // namespace platform::terminfo
