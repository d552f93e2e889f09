#pragma once
#include <string>
#include <string_view>

#include "screen/Toolkit.h"

namespace screen {

// A one-line input field; `buffer` receives the text (it starts empty). Returns
// the character code that ended the input: 13 Enter, 27 Esc.
int inputField(Toolkit& t, std::string& buffer, int row, int column, int maxLength, bool keepCase,
               int lowest, int highest, int fg, int bg);
// The field in a shadowed box in the middle of the screen, with its prompt.
int promptBox(Toolkit& t, std::string_view prompt, std::string& buffer, int maxLength,
              bool keepCase, int lowest, int highest);
// One line in a shadowed box; the key that dismissed it, small letters made capitals.
int showMessageBox(Toolkit& t, std::string_view text);

}  // namespace screen
