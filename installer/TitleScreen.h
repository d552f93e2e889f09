#pragma once
#include <optional>
#include <string>

#include "installer/Installer.h"
#include "platform/Product.h"

namespace installer {

// The logo from column 1 at `firstRow` (1-based) in the console colours of the
// animations, black on black, so that only the sweeps make it visible: the
// brand name (8 rows) and, with `withProduct`, a blank row and the product
// name (4 rows).
void drawLogo(Installer& in, int firstRow, bool withProduct);

// The animated title screen: logo, banner lines, 36 column sweeps and the three
// feature boxes with their row sweeps. Returns the key that ended it (read),
// or nothing when it ran to its end.
std::optional<KeyPress> titleScreen(Installer& in);

// The texts of the title screen's banner rows 20, 21 and 24.
inline constexpr const char* titleBanner20 = "Secure Menu System";
inline constexpr const char* titleBanner21 = "Press any key to continue.";  // 26 characters, blanked later
inline const std::string titleBanner24 = "TOLLIMAR Software  -  " + std::string(platform::product::brand) + " Installation";

}  // namespace installer
