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
// it runs from the product's executable (LumApp6.exe), or it is this
// program (run under this process's file name, or as the installed
// uninstaller) and shows a main window. A window's title never makes a
// process a copy. Only copies are counted, closed and ended; a listed id of
// a process that has ended, that cannot be looked at, or that another
// program has taken over since, is passed over.
[[nodiscard]] bool IsRunningCopy(platform::System& system, platform::ProcessId id);

// How the closing ended: the run may go on; the user declined (and has
// been told why); or the list of running copies stayed locked by another
// process (kListWaitMs), so copies cannot be found, and nothing was closed
// and nothing asked.
enum class Closing { GoOn, Declined, ListBusy };

// The exit code of a setup or uninstaller that ends because the list of
// running copies stayed locked: nothing was changed.
inline constexpr int kExitListBusy = 6;
// The exit code of a setup or uninstaller whose user declined to close the
// running copies (Closing::Declined): nothing was changed.
inline constexpr int kExitCopiesKeptOpen = 9;

[[nodiscard]] Closing CloseRunningInstances(platform::System& system, COXInstanceManager& list, bool installMode,
                                         const std::vector<std::string>& arguments, const std::string& title);

}  // namespace instances
