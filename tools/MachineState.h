#pragma once
// What a simulated machine holds, read through the same interfaces the
// program uses: every path on drive C:, and every registry key and value,
// so that a preview can compare the machine before the installation with
// the machine after the uninstallation.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/sim/Machine.h"

namespace tools {

// Every folder (ending in "\") and file below the folder, by full path.
[[nodiscard]] std::set<std::string> ListTree(platform::FileSystem& files, const std::string& folder);

// Registry keys ("HKLM\\SOFTWARE\\...") with the names of their values
// ("(Default)" for the default value), in the order the registry keeps them.
using RegistryKeys = std::map<std::string, std::vector<std::string>>;
[[nodiscard]] RegistryKeys ListRegistry(const sim::SimRegistry& registry);

// Each key and each "key|value" name, for comparing two states.
[[nodiscard]] std::set<std::string> RegistryItems(const RegistryKeys& keys);

}  // namespace tools
