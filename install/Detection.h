#pragma once
// What the install driver asks before anything is installed, besides the
// registration that product/Registration.h reads: where the setup runs from,
// which version a product executable carries, and for an existing
// installation its scope and program group.
// Everything here only reads; only the operations that say so write fields
// of the setup state.

#include <cstddef>
#include <string>
#include <string_view>

#include "product/Paths.h"
#include "product/Product.h"
#include "product/SetupState.h"
#include "platform/System.h"

namespace install {

// The module path buffer.
inline constexpr std::size_t kModulePathBuffer = 260;

// The folder of the running setup executable, without the backslash before
// its name; empty when the path has none.
[[nodiscard]] std::string GetSetupFolder(platform::System& system);

// Sets the four parts of the state's product version from the file's
// version resource; all four are 0 when none can be read.
void ReadFileVersion(platform::System& system, product::SetupState& state, const std::string& path);

// True when the existing installation was made for all users: its
// "AllUsers" entry is exactly "B".
[[nodiscard]] bool ReadPreviousScope(platform::System& system);

// Sets the state's group name to the program group under which the
// installation in the state's installation folder placed its shortcuts,
// read from the "Shell Link: " entries of its OrvUnInst.log (or of its
// install.log when that cannot be opened) below the programs folder of the
// state's scope; start-up shortcuts name no group and are passed by. The
// last matching entry decides; without one the group name stays unchanged.
void RecoverGroupName(platform::System& system, product::SetupState& state);

}  // namespace install
