#pragma once
// Where setup.exe takes its libraries from. Generic Windows code only.
//
// A program started from a download folder must not run a library that
// someone put beside it. Windows loads only its known DLLs (kernel32,
// user32, advapi32, shell32, ole32, ...) from the system folder whatever the
// search order says, so setup.exe imports nothing else. Any other library
// (version.dll) is loaded by its full path in the system folder the first
// time one of its functions is called, and its functions are found by name.
// Not so comctl32.dll: the application manifest asks for version 6 of the
// common controls, which Windows gives from its side-by-side store when the
// library is loaded by name (LoadLibraryA("comctl32.dll") or a delay-import
// library); a full path in the system folder would load version 5.

#include "platform/win32/WinApi.h"

namespace platform::win32 {

// Restricts the search for libraries loaded by name to the system folder,
// through SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32), looked up
// in kernel32 at run time so that a system without it still runs the
// program; also takes the current folder out of the search
// (SetDllDirectoryA("")) and makes SearchPathA try it last
// (SetSearchPathMode), where the system offers them. Called first thing in
// WinMain, before anything else can load a library.
void RestrictLibrarySearch();

// GetProcAddress(library, name) for a library of the system folder, loaded
// by its full path (GetSystemDirectoryA + "\\" + library) on first use and
// kept for the life of the process; nullptr when the library or the
// function is missing, with the error of the failed call.
FARPROC SystemLibraryFunction(const char* library, const char* name);

// The function `name` of `library` as a pointer of type Function.
template <typename Function>
Function* SystemFunction(const char* library, const char* name) {
    return reinterpret_cast<Function*>(reinterpret_cast<void (*)()>(SystemLibraryFunction(library, name)));
}

}  // namespace platform::win32
