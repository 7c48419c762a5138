#pragma once
// Restart-time operations: deleting or replacing a file at the next system
// start, with the "rename" section of WININIT.INI where the system refuses
// to register them, and moving a file in use out of the way of its
// replacement. An installation and an uninstallation both use them.

#include <cstddef>
#include <string>

#include "platform/System.h"

namespace product {

// Side names derived from a path: a file in use moved aside, the second
// aside name when the first is itself in use, a new copy that waits for
// the next start.
inline constexpr const char* kAsideSuffix = ".old";
inline constexpr const char* kSecondAsideSuffix = ".old2";
inline constexpr const char* kWaitingCopySuffix = ".new";

// The restart-time fallback: the "rename" section of WININIT.INI in the
// Windows folder, read whole into a buffer of this size.
inline constexpr const char* kWininitFile = "WININIT.INI";
inline constexpr const char* kWininitSection = "rename";
inline constexpr std::size_t kWininitSectionBuffer = 16384;

// Registers the file for deletion at the next system start; where the
// system refuses (no such service, or no rights), adds "NUL=" and the path
// to the "rename" section of WININIT.INI. True when registered.
[[nodiscard]] bool DeleteAtRestart(platform::System& system, const std::string& path);

// Registers that the new file replaces the other at the next system start,
// with the same WININIT.INI fallback (a line of the file to replace, "=" and
// the new file). True when registered.
[[nodiscard]] bool ReplaceAtRestart(platform::System& system, const std::string& newFile,
                                    const std::string& fileToReplace);

// Moves a file in use out of its name: renames it to ".old" (to ".old2"
// when an ".old" is itself in use, whose deletion is then registered for
// the next start) and registers the moved file for deletion at the next
// start. True when the file was moved and its name is free.
[[nodiscard]] bool MoveAside(platform::System& system, const std::string& path);

}  // namespace product
