#pragma once
#include <string>

#include "shell/Shell.h"

namespace shell {

enum class PasswordVariant { login, oldPassword };

// The prompt box's geometry on the log-in screen.
inline constexpr int firstPromptRow = 10, lastPromptRow = 19;
inline constexpr int firstEntryColumn = 22, entryColumnLimit = 60;  // 38 characters
inline constexpr const char* loginTitle = " \xB0\xB1\xB2 VANDRELLOCK \xB2\xB1\xB0 ";
inline constexpr const char* loginBanner = " VANDRELLOCK Menu System  -  Version 1.03 ";
inline constexpr const char* unreadableOperatorsText =
    "MENU.DAT CANNOT BE READ - NOBODY CAN LOG IN UNTIL IT IS REPAIRED";
inline constexpr const char* readOnlyOperatorsText =
    "MENU.DAT IS READ-ONLY - CHANGED PASSWORDS CANNOT BE SAVED";

// Log-in variant: the log-in screen with its wandering prompt box until a key
// comes, then the masked entry. Old-password variant: only the prompt box,
// over what the screen shows. The typed text, in capitals, becomes the
// entered password.
void readPassword(Shell& s, PasswordVariant variant);

}  // namespace shell
