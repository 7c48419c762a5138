#pragma once
// The closing of the running copies of the product before files are
// touched: counts them through the shared instance list, asks in install
// mode, asks each copy's main window to close and ends the process.

#include <cstdint>
#include <string>
#include <vector>

#include "instances/InstanceManager.h"
#include "platform/System.h"

namespace instances {

// The close request a copy's main window receives: WM_CLOSE, wParam 1001.
inline constexpr std::uintptr_t kCloseRequestWParam = 1001;

// Whether the process with this id runs now and is a copy of the product:
// its executable is LumApp6.exe, or it has a main window. Only such
// processes are counted, closed and ended; a listed id of a process that
// has ended, or that another program has taken over since, is passed over.
[[nodiscard]] bool IsRunningCopy(platform::System& system, platform::ProcessId id);

// True to go on; false when the user declined, after telling why.
[[nodiscard]] bool CloseRunningInstances(platform::System& system, COXInstanceManager& list, bool installMode,
                                         const std::vector<std::string>& arguments, const std::string& title);

}  // namespace instances
