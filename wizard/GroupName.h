#pragma once
// The program group name that the Options page accepts: the name as the
// installation will use it (normalised first), then the minimum length, the
// names that cannot be a folder below the Programs folder, and the Startup
// folders, which would start every shortcut of the group at each logon.

#include <cstdint>
#include <string>

#include "platform/System.h"

namespace wizard {

enum class GroupVerdict {
    Accepted,
    TooShort,   // fewer than 3 bytes once normalised
    Refused,    // not a usable group: a Startup folder, a name Windows rejects, too long
};

struct GroupCheck {
    GroupVerdict verdict = GroupVerdict::Refused;
    std::string name;  // the normalised name, to be stored when accepted
};

// The shortest group name, in bytes.
inline constexpr std::size_t kMinGroupNameBytes = 3;

// Normalises a typed group name as the installation will make it: white
// space trimmed, "/" turned into "\", separators stripped from both ends
// (NormalizePath), and the trailing dots and blanks that Windows drops from
// each part removed.
[[nodiscard]] std::string NormalizeGroupName(platform::CodePage& codePage, const std::string& typed);

// Checks a typed group name and gives the normalised name to store.
[[nodiscard]] GroupCheck CheckGroupName(platform::System& system, const std::string& typed);

// The string-table message that tells the user why a name was not accepted
// (0 for an accepted name).
[[nodiscard]] std::uint32_t GroupVerdictMessage(GroupVerdict verdict);

}  // namespace wizard
