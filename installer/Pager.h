#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "installer/Installer.h"

namespace installer {

// Entry 4 of the main menu: loads the document from the current directory,
// shows it in the viewer and prints it when asked. A document that cannot be
// opened is reported and the pager returns.
void runPager(Installer& in, std::string_view fileName);

// The viewer over rows 2 to 23, columns 2 to 79. Returns 'P' when the user
// asked to print, 0 for Esc.
int viewDocument(Installer& in, const std::vector<std::string>& lines);

// Prints the lines on PRN with page footers, after the readiness loop, as one
// print job; a printer that does not take the whole job leads back to
// "PRINTER NOT READY". Returns false when the user gave up there.
bool printDocument(Installer& in, const std::vector<std::string>& lines);

inline constexpr const char* pagerKeyLine =
    "Esc-Stop   PgUp-Page Up   PgDn-Page Down   Home-Top   End-Bottom   P-Print";

}  // namespace installer
