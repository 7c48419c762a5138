// Generic Windows code only: each operation is one Win32 call with its
// result passed on; no decisions of the setup belong here.
#include "platform/win32/Win32Kernel.h"

#include "platform/win32/WinApi.h"

#include <vector>

namespace platform::win32 {

namespace {

// Handles travel as integers; these casts keep the bits, so a null handle becomes 0 and back.
HANDLE Native(std::uintptr_t value) { return reinterpret_cast<HANDLE>(value); }
std::uintptr_t Value(HANDLE handle) { return reinterpret_cast<std::uintptr_t>(handle); }
HWND Native(platform::WindowHandle window) { return reinterpret_cast<HWND>(window.Value()); }

// WAIT_FAILED and any unlisted code become Failed. Abandoned means the mutex's owner thread ended
// without releasing it, and the waiter now owns it.
platform::WaitResult Wait(HANDLE handle, std::uint32_t milliseconds) {
    switch (WaitForSingleObject(handle, milliseconds)) {
        case WAIT_OBJECT_0: return platform::WaitResult::Signaled;
        case WAIT_ABANDONED: return platform::WaitResult::Abandoned;
        case WAIT_TIMEOUT: return platform::WaitResult::Timeout;
        default: return platform::WaitResult::Failed;
    }
}

// The result of a CreateXxxA call on a named object, read with the
// GetLastError() that belongs to it.
template <class Handle>
platform::NamedObject<Handle> Named(HANDLE handle) {
    // CreateMutexA and CreateFileMappingA return a valid handle with ERROR_ALREADY_EXISTS when the
    // name is in use, so a second CreateMutex on one name yields a handle marked Existing.
    const long error = static_cast<long>(GetLastError());
    // On failure the handle is a zero Handle and the error is passed on.
    if (handle == nullptr) return {Handle{}, platform::Named::Failed, error};
    return {Handle{Value(handle)}, error == ERROR_ALREADY_EXISTS ? platform::Named::Existing : platform::Named::Created,
            error};
}

// CreateProcessA with a writable copy of the command line; the thread
// handle is never needed.
bool Create(const std::string& commandLine, const std::string& currentFolder, PROCESS_INFORMATION& info) {
    // CreateProcessA may write into the command line, so it gets a writable, NUL-terminated copy.
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    // With no application name, the line's first token names the program. No handles are
    // inherited. An empty currentFolder lets the child inherit this process's current folder.
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        currentFolder.empty() ? nullptr : currentFolder.c_str(), &startup, &info))
        return false;
    ::CloseHandle(info.hThread);
    return true;
}

// EnumWindows hands back the visitor's address as LPARAM; returning FALSE stops the enumeration,
// so a visit returning false ends the walk early.
BOOL CALLBACK VisitWindow(HWND window, LPARAM visitor) {
    const auto& visit = *reinterpret_cast<const std::function<bool(platform::WindowHandle)>*>(visitor);
    return visit(platform::WindowHandle{reinterpret_cast<std::uintptr_t>(window)}) ? TRUE : FALSE;
}

}  // namespace

platform::ProcessId Win32Processes::GetCurrentProcessId() { return ::GetCurrentProcessId(); }

std::optional<platform::StartedProcess> Win32Processes::CreateProcess(const std::string& commandLine,
                                                                      const std::string& currentFolder) {
    PROCESS_INFORMATION info = {};
    if (!Create(commandLine, currentFolder, info)) return std::nullopt;
    // The caller now owns hProcess and closes it with CloseHandle.
    return platform::StartedProcess{platform::ProcessHandle{Value(info.hProcess)}, info.dwProcessId};
}

bool Win32Processes::StartProgram(const std::string& commandLine, const std::string& currentFolder) {
    PROCESS_INFORMATION info = {};
    if (!Create(commandLine, currentFolder, info)) return false;
    ::CloseHandle(info.hProcess);
    // Only the handles are closed; the child keeps running.
    return true;
}

platform::ProcessHandle Win32Processes::OpenProcess(platform::ProcessAccess access, platform::ProcessId id) {
    // A failed OpenProcess yields a handle of value 0; the access enum is cast straight to the
    // rights mask.
    return platform::ProcessHandle{Value(::OpenProcess(static_cast<DWORD>(access), FALSE, id))};
}

bool Win32Processes::TerminateProcess(platform::ProcessHandle process, std::uint32_t exitCode) {
    return ::TerminateProcess(Native(process.Value()), exitCode) != FALSE;
}

platform::WaitResult Win32Processes::WaitForProcess(platform::ProcessHandle process, std::uint32_t milliseconds) {
    return Wait(Native(process.Value()), milliseconds);
}

std::optional<std::uint32_t> Win32Processes::GetExitCode(platform::ProcessHandle process) {
    DWORD code = 0;
    // Only a failed call gives nullopt; a still-running process yields STILL_ACTIVE (259) as its
    // code.
    if (!GetExitCodeProcess(Native(process.Value()), &code)) return std::nullopt;
    return code;
}

std::optional<std::string> Win32Processes::GetImagePath(platform::ProcessHandle process, std::size_t bufferSize) {
    // Looked up at run time: systems before Vista lack the function.
    using QueryFn = BOOL(WINAPI*)(HANDLE, DWORD, LPSTR, PDWORD);
    auto query = reinterpret_cast<QueryFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32"), "QueryFullProcessImageNameA")));
    // A zero buffer size gives nullopt without calling, as does a system lacking the function.
    if (query == nullptr || bufferSize == 0) return std::nullopt;
    std::vector<char> buffer(bufferSize, '\0');
    // size goes in as the capacity and comes back as the characters written without the
    // terminator, so a 260-byte buffer and a 20-character path give 20 characters.
    DWORD size = static_cast<DWORD>(bufferSize);
    if (!query(Native(process.Value()), 0, buffer.data(), &size)) return std::nullopt;
    return std::string(buffer.data(), size);
}

bool Win32Processes::CloseHandle(platform::ProcessHandle process) { return ::CloseHandle(Native(process.Value())) != FALSE; }

// A negative code wraps when cast, so -1 becomes 4294967295.
void Win32Processes::EndProcessAtOnce(int code) { ::ExitProcess(static_cast<UINT>(code)); }

platform::NamedObject<platform::MutexHandle> Win32KernelObjects::CreateMutex(const std::string& name) {
    // Created unowned (FALSE), so the caller must WaitForMutex before it holds it.
    return Named<platform::MutexHandle>(CreateMutexA(nullptr, FALSE, name.c_str()));
}

platform::WaitResult Win32KernelObjects::WaitForMutex(platform::MutexHandle mutex, std::uint32_t milliseconds) {
    return Wait(Native(mutex.Value()), milliseconds);
}

bool Win32KernelObjects::ReleaseMutex(platform::MutexHandle mutex) { return ::ReleaseMutex(Native(mutex.Value())) != FALSE; }

bool Win32KernelObjects::CloseMutex(platform::MutexHandle mutex) { return ::CloseHandle(Native(mutex.Value())) != FALSE; }

platform::NamedObject<platform::MappingHandle> Win32KernelObjects::CreateFileMapping(const std::string& name,
                                                                                     std::uint32_t size) {
    // Backed by the paging file, committed and writable; size fills only the low 32 bits, with the
    // high part 0.
    return Named<platform::MappingHandle>(
        CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE | SEC_COMMIT, 0, size, name.c_str()));
}

platform::MappedView Win32KernelObjects::MapView(platform::MappingHandle mapping, std::size_t size) {
    // Always from offset zero, readable and writable.
    void* first = MapViewOfFile(Native(mapping.Value()), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, size);
    // An empty view is the failure signal.
    if (first == nullptr) return {};
    return {{static_cast<unsigned char*>(first), size}};
}

// UnmapViewOfFile needs only the view's start address.
bool Win32KernelObjects::UnmapView(platform::MappedView view) { return UnmapViewOfFile(view.bytes.data()) != FALSE; }

bool Win32KernelObjects::CloseMapping(platform::MappingHandle mapping) {
    return ::CloseHandle(Native(mapping.Value())) != FALSE;
}

std::uint32_t Win32KernelObjects::AllocationGranularity() {
    SYSTEM_INFO info = {};
    GetSystemInfo(&info);
    // Commonly 65536 bytes.
    return info.dwAllocationGranularity;
}

// visit must outlive the call, since VisitWindow reads it back through this pointer.
void Win32Windows::EnumWindows(const std::function<bool(platform::WindowHandle)>& visit) {
    ::EnumWindows(&VisitWindow, reinterpret_cast<LPARAM>(&visit));
}

platform::WindowOwnerIds Win32Windows::GetWindowThreadProcessId(platform::WindowHandle window) {
    DWORD process = 0;
    // The thread id is the return value and the process id comes through the out parameter; both
    // are 0 for an invalid window.
    DWORD thread = ::GetWindowThreadProcessId(Native(window), &process);
    return {process, thread};
}

platform::WindowHandle Win32Windows::GetOwner(platform::WindowHandle window) {
    // Yields 0 when the window has no owner.
    return platform::WindowHandle{reinterpret_cast<std::uintptr_t>(GetWindow(Native(window), GW_OWNER))};
}

std::uint32_t Win32Windows::GetExStyle(platform::WindowHandle window) {
    // The extended style bits as an unsigned mask; an invalid window gives 0.
    return static_cast<std::uint32_t>(GetWindowLongA(Native(window), GWL_EXSTYLE));
}

std::string Win32Windows::GetWindowText(platform::WindowHandle window, std::size_t bufferSize) {
    // A zero buffer returns empty without the call.
    if (bufferSize == 0) return {};
    std::vector<char> buffer(bufferSize, '\0');
    // At most bufferSize-1 characters plus the terminator, so a 5-byte buffer and the title "Hello
    // World" give "Hell".
    int length = GetWindowTextA(Native(window), buffer.data(), static_cast<int>(bufferSize));
    // A failure or empty title gives length 0 and an empty string.
    return std::string(buffer.data(), length > 0 ? static_cast<std::size_t>(length) : 0);
}

bool Win32Windows::PostMessage(platform::WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                               std::intptr_t lParam) {
    // Posts without waiting; true only means the message was queued.
    return PostMessageA(Native(window), message, wParam, lParam) != FALSE;
}

}  // namespace platform::win32
