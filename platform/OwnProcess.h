#pragma once
#include <string>
#include <vector>

namespace platform::host {

// This process as the host knows it.

// Its environment, "KEY=VALUE" each, in the host's order.
std::vector<std::string> ownEnvironment();

// A name for this run that no other run on this host carries, now or later:
// the process id and the moment it was asked for ("4711-1767380000.123456789").
std::string runIdentity();

}  // namespace platform::host
