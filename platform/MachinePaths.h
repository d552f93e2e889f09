#pragma once
// The names and small path steps shared by the files that deploy a machine
// on the host (MachineRoot.cpp, MachineStart.cpp).
#include <string>
#include <string_view>

namespace platform::machine {

// The data directory in drive C, where the machine's programs and stored files lie.
inline constexpr const char* kDataDirectory = "MENUDIR";

// `folder`/`name`, with one slash between.
std::string join(const std::string& folder, std::string_view name);
// The path is a folder (links followed).
bool isDirectory(const std::string& path);
// "`what`: " and errno's text.
std::string failed(const std::string& what);

}  // namespace platform::machine
