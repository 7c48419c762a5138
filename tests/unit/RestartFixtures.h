#pragma once
// The restart-time operations that a simulated machine holds, as tests
// compare them: those registered with the system and the lines of
// WININIT.INI's "rename" section.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sim/Machine.h"

namespace fixtures {

// Each registered operation as "delete PATH" or "FROM -> TO", in order.
inline std::vector<std::string> PendingRestartOperations(const sim::Machine& machine) {
    std::vector<std::string> ops;
    for (const auto& op : machine.files.PendingRestartOperations())
        ops.push_back(op.to ? op.from + " -> " + *op.to : "delete " + op.from);
    return ops;
}

// The "rename" section of WININIT.INI: its lines, each followed by its zero.
inline std::string WininitRenameSection(platform::System& system) {
    std::string lines;
    const std::uint32_t length = system.files.GetProfileSection("WININIT.INI", "rename", 16384, lines);
    return lines.substr(0, length);
}

}  // namespace fixtures
