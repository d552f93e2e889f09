#pragma once
#include <string>
#include <string_view>

#include "installer/Installer.h"
#include "platform/Product.h"

namespace installer {

// The main menu. Returns the character of the choice, '4' to '6', or 27 for
// Esc. The selection frame starts on the entry chosen last (in.menuEntry).
int mainMenu(Installer& in);

// The screen row of main menu entry 0, 1 or 2 ("4)", "5)", "6)").
int menuEntryRow(int entry);

inline const std::string menuBanner =
    std::string(platform::product::brand) + " Installation Program   Version " + std::string(platform::product::version);

// The farewell banner: 12 nested frames in colour passes around the text,
// ended early by a key (which is read).
void farewellBanner(Installer& in, std::string_view text, int passes);

}  // namespace installer
