#pragma once
// The program group folder and the product's shortcuts, each recorded in
// the installed log.

#include <optional>
#include <string>

#include "platform/System.h"
#include "product/SetupState.h"

namespace install {

// Finds the Start-menu folders for all users or the current user, makes the
// program group (logged with "Made Dir: " only when this call made it, not
// when it existed already) and up to six shortcuts: four in
// the group, one on the desktop, one in the start-up folder. May clear
// state.allUsers (no usable all-users programs folder) and normalises
// state.groupName in place. A shell folder that cannot be read gets no
// shortcuts (and the group no "Made Dir: " entry). True when the log gained
// every entry due: the group folder and every shortcut saved.
bool CreateProgramShortcuts(platform::System& system, product::SetupState& state);

// True when every shortcut of a program group of that (normalised) name fits
// the 259-byte link path below the programs folder of either scope, so that
// none of them can be silently missing whichever scope the installation uses.
[[nodiscard]] bool GroupLinksFit(platform::System& system, const std::string& group);

// Saves a shell link to the target (surrounding double quotes dropped) at
// linkPath, with the working folder if one is given, and logs it with
// "Shell Link: " once saved. Returns the save's status (negative: failure).
platform::HResult CreateShortcut(platform::System& system, product::SetupState& state, const std::string& target,
                    const std::string& linkPath, const std::optional<std::string>& workingFolder);

}  // namespace install
