// Generic Windows code only: the library search of this process and the
// loading of system libraries by full path.
#include "platform/win32/SystemLibraries.h"

#include <map>
#include <string>

namespace platform::win32 {

namespace {

using SetDefaultDllDirectoriesFn = BOOL WINAPI(DWORD);
using SetDllDirectoryFn = BOOL WINAPI(LPCSTR);
using SetSearchPathModeFn = BOOL WINAPI(DWORD);

template <typename Function>
Function* Kernel32Function(const char* name) {
    // The detour through void(*)() converts FARPROC to the wanted function type; a function that
    // this kernel32 lacks gives nullptr.
    return reinterpret_cast<Function*>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("kernel32.dll"), name)));
}

// The system folder's libraries loaded so far, by name.
std::map<std::string, HMODULE>& Loaded() {
    // A function-local static, made on first use; its modules are never freed.
    static std::map<std::string, HMODULE> loaded;
    return loaded;
}

HMODULE LoadFromSystemFolder(const char* library) {
    char folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
    // GetSystemDirectoryA returns 0 on failure and the size it needs when the buffer is too small,
    // so both give nullptr.
    if (length == 0 || length >= MAX_PATH) return nullptr;
    const std::string path = std::string(folder, length) + "\\" + library;
    return LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace

void RestrictLibrarySearch() {
    if (auto* setDefault = Kernel32Function<SetDefaultDllDirectoriesFn>("SetDefaultDllDirectories"))
        setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32);
    // The empty string takes the current folder out of the search order.
    if (auto* setDllDirectory = Kernel32Function<SetDllDirectoryFn>("SetDllDirectoryA")) setDllDirectory("");
    if (auto* setMode = Kernel32Function<SetSearchPathModeFn>("SetSearchPathMode"))
        setMode(BASE_SEARCH_PATH_ENABLE_SAFE_SEARCHMODE | BASE_SEARCH_PATH_PERMANENT);
}

FARPROC SystemLibraryFunction(const char* library, const char* name) {
    // operator[] adds a null entry for a new name; a failed load stays null, so the next call
    // tries the load again.
    HMODULE& module = Loaded()[library];
    if (module == nullptr) module = LoadFromSystemFolder(library);
    return module == nullptr ? nullptr : GetProcAddress(module, name);
}

}  // namespace platform::win32
