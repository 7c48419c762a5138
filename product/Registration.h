#pragma once
// Reading the product's registration and the system's folders from the
// registry: what an installation, an uninstallation and the wizard all ask
// before they act. Everything here only reads.

#include <cstddef>
#include <string>

#include "platform/System.h"

namespace product {

// The registry string buffer: a value of at most 259 characters and its zero.
inline constexpr std::size_t kRegStringBuffer = 260;

// The text of one registry value (an empty name is the key's default
// value), whatever its type; empty when the key cannot be opened, the value
// is missing or it does not fit in 260 bytes with its terminating zero.
[[nodiscard]] std::string ReadRegString(platform::System& system, platform::RegKey root, const std::string& subKey,
                                        const std::string& valueName);

// The folder of an existing installation: its "Path" entry, or else the
// text before "\LumApp6.exe" (exact case) in the application path of the
// product; one trailing backslash removed. Empty when none is registered.
[[nodiscard]] std::string FindPreviousInstallFolder(platform::System& system);

// The Program Files folder: "ProgramFilesDir" of the system, or else
// "Program Files" on the drive of the Windows folder; one trailing
// backslash removed.
[[nodiscard]] std::string GetProgramFilesFolder(platform::System& system);

}  // namespace product
