/*
 * Declares final implementations of the platform's process, kernel-object and window interfaces.
 * Each method forwards to one Win32 call in Win32Kernel.cpp. Handles cross the interface as
 * wrapped integers that the implementations cast back to HANDLE or HWND. The classes have no
 * fields and keep nothing between calls, so callers own every handle they receive: they close
 * process handles with CloseHandle, and mutexes and mappings with CloseMutex and CloseMapping.
 */
#pragma once
// Bindings of processes, named kernel objects and other programs' windows.
// Generic Windows code only: one Win32 call per operation, no decisions.

#include "platform/KernelObjects.h"
#include "platform/Processes.h"
#include "platform/Windows.h"

namespace platform::win32 {

class Win32Processes final : public platform::Processes {
public:
    platform::ProcessId GetCurrentProcessId() override;
    // Returns the new process's handle and id, and the caller must close that handle; the thread
    // handle is already closed.
    std::optional<platform::StartedProcess> CreateProcess(const std::string& commandLine,
                                                          const std::string& currentFolder) override;
    // Keeps no handle: both are closed before returning, so the result only tells whether the
    // program started.
    bool StartProgram(const std::string& commandLine, const std::string& currentFolder) override;
    platform::ProcessHandle OpenProcess(platform::ProcessAccess access, platform::ProcessId id) override;
    bool TerminateProcess(platform::ProcessHandle process, std::uint32_t exitCode) override;
    platform::WaitResult WaitForProcess(platform::ProcessHandle process, std::uint32_t milliseconds) override;
    std::optional<std::uint32_t> GetExitCode(platform::ProcessHandle process) override;
    std::optional<std::string> GetImagePath(platform::ProcessHandle process, std::size_t bufferSize) override;
    bool CloseHandle(platform::ProcessHandle process) override;
    // Ends the whole process through ExitProcess and never returns to the caller.
    [[noreturn]] void EndProcessAtOnce(int code) override;
};

class Win32KernelObjects final : public platform::KernelObjects {
public:
    platform::NamedObject<platform::MutexHandle> CreateMutex(const std::string& name) override;
    platform::WaitResult WaitForMutex(platform::MutexHandle mutex, std::uint32_t milliseconds) override;
    bool ReleaseMutex(platform::MutexHandle mutex) override;
    bool CloseMutex(platform::MutexHandle mutex) override;
    platform::NamedObject<platform::MappingHandle> CreateFileMapping(const std::string& name,
                                                                     std::uint32_t size) override;
    platform::MappedView MapView(platform::MappingHandle mapping, std::size_t size) override;
    bool UnmapView(platform::MappedView view) override;
    bool CloseMapping(platform::MappingHandle mapping) override;
    // The alignment a view offset needs; MapView itself always maps from offset zero.
    std::uint32_t AllocationGranularity() override;
};

class Win32Windows final : public platform::Windows {
public:
    void EnumWindows(const std::function<bool(platform::WindowHandle)>& visit) override;
    platform::WindowOwnerIds GetWindowThreadProcessId(platform::WindowHandle window) override;
    platform::WindowHandle GetOwner(platform::WindowHandle window) override;
    std::uint32_t GetExStyle(platform::WindowHandle window) override;
    std::string GetWindowText(platform::WindowHandle window, std::size_t bufferSize) override;
    bool PostMessage(platform::WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                     std::intptr_t lParam) override;
};

}  // namespace platform::win32
