#pragma once
#include <string>

#include "platform/Product.h"
#include "shell/Shell.h"

namespace shell {

enum class PasswordVariant { login, oldPassword };

// The prompt box's geometry on the log-in screen.
inline constexpr int firstPromptRow = 10, lastPromptRow = 19;
inline constexpr int firstEntryColumn = 22, entryColumnLimit = 60;  // 38 characters
inline const std::string loginTitle = " \xB0\xB1\xB2 " + std::string(platform::product::brand) + " \xB2\xB1\xB0 ";
inline const std::string loginBanner = " " + std::string(platform::product::brand) + " Menu System  -  Version " +
                                       std::string(platform::product::version) + " ";
inline constexpr const char* missingOperatorsText =
    "OPERATOR TABLE MENU.DAT IS MISSING - NOBODY CAN LOG IN UNTIL IT IS RESTORED";
inline constexpr const char* sharedWithoutKeyText =
    "THIS SHARED MACHINE HAS NO KEY PASSWORD - NOBODY CAN LOG IN";
inline constexpr const char* unreadableOperatorsText =
    "MENU.DAT CANNOT BE READ - NOBODY CAN LOG IN UNTIL IT IS REPAIRED";
inline constexpr const char* readOnlyOperatorsText =
    "MENU.DAT IS READ-ONLY - CHANGED PASSWORDS CANNOT BE SAVED";
inline constexpr const char* readOnlyWithoutPasswordsText =
    "MENU.DAT IS READ-ONLY AND HOLDS NO PASSWORD - NOBODY CAN LOG IN";
inline constexpr const char* operatorsNotCreatedText =
    "MENU.DAT IS MISSING AND CANNOT BE CREATED - NOBODY CAN LOG IN";
inline constexpr const char* noKeyPasswordText =
    "MENU.DAT HAS NO KEY PASSWORD - THE KEY OPERATOR CANNOT LOG IN";
// Said with the data directory in it ("DATA DIRECTORY C:\MENUDIR\ CANNOT BE
// FOUND - ..."), or as it stands when the directory is too long for the line.
inline constexpr const char* noDataDirectoryText =
    "THE DATA DIRECTORY CANNOT BE FOUND - NOBODY CAN LOG IN";

// The line the log-in screen shows below its messages about the operator
// table as the last load left it; empty when there is nothing to say.
std::string loginNotice(const Shell& s);

// Log-in variant: the log-in screen with its wandering prompt box until a key
// comes, then the masked entry. Old-password variant: only the prompt box,
// over what the screen shows. The typed text, in capitals, becomes the
// entered password.
void readPassword(Shell& s, PasswordVariant variant);

}  // namespace shell
