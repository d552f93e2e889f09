#pragma once
#include <string>

#include "screen/Toolkit.h"

namespace screen {

// "NUM CAPS SCROLL" with blanks for the locks that are off: always 15 characters.
std::string keyboardStatusText(Toolkit& t);

}  // namespace screen
