#pragma once
// A fresh Windows on the simulation, as a customer's machine (and a new Wine
// prefix) has it before the product is installed: the Program Files folder
// that a 32-bit program is given, the shell folders of both scopes, the keys
// every Windows has, and the system's own libraries in its system folder,
// so that a library probe finds what a real Windows would find.

#include <array>
#include <string>
#include <string_view>

#include "platform/sim/Machine.h"

namespace tools {

enum class Bitness { Windows32, Windows64 };

// The Program Files folder that a 32-bit program sees.
[[nodiscard]] const char* ProgramFilesFolder(Bitness bitness);

// The folder where a silent fresh installation puts the product.
[[nodiscard]] std::string DefaultInstallFolder(Bitness bitness);

// Libraries that Windows ships in its system folder (and a Wine prefix has),
// among them the run-time libraries that products used to carry along. A
// library probe for one of these finds the system's copy.
inline constexpr std::array<std::string_view, 23> kSystemLibraries{
    "advapi32.dll", "comctl32.dll", "comdlg32.dll", "crypt32.dll", "gdi32.dll",   "gdiplus.dll",
    "imm32.dll",    "kernel32.dll", "mfc42.dll",    "msvcirt.dll", "msvcp60.dll", "msvcrt.dll",
    "ole32.dll",    "oleaut32.dll", "rpcrt4.dll",   "shell32.dll", "shlwapi.dll", "urlmon.dll",
    "user32.dll",   "version.dll",  "wininet.dll",  "winmm.dll",   "ws2_32.dll"};

[[nodiscard]] bool IsSystemLibrary(std::string_view name);

// Sets the machine up as a fresh Windows of that bitness.
void MakeFreshWindows(sim::Machine& machine, Bitness bitness);

}  // namespace tools
