#pragma once
// One simulated process: its environment (command line, module path,
// variables), its own System of interfaces, and the fronts through which it
// reaches the machine's kernel as itself: its handles, its process id, its
// windows. The machine-wide parts (registry, files, code page, resources,
// message boxes, shell) are the machine's and shared by every process.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/System.h"
#include "platform/sim/Faults.h"
#include "platform/sim/SimEnvironment.h"
#include "platform/sim/SimKernel.h"
#include "platform/sim/SimModules.h"

namespace sim {

// What a process's fronts ask of the machine that runs it.
class ProcessHost {
public:
    virtual ~ProcessHost() = default;
    // Starts a program for the process `parent`: a new process on the
    // machine, not yet running its code; 0 with the error when it cannot.
    [[nodiscard]] virtual platform::ProcessId Launch(platform::ProcessId parent, const std::string& commandLine,
                                                     const std::string& currentFolder, long& error) = 0;
    // Ends the process at once: nothing more of its code runs.
    [[noreturn]] virtual void EndAtOnce(platform::ProcessId id, int code) = 0;
};

class SimProcesses final : public platform::Processes {
public:
    SimProcesses(ProcessHost& host, SimKernel& kernel, Faults& faults, platform::ProcessId self)
        : host_(host), kernel_(kernel), faults_(faults), self_(self) {}

    // GetLastError() after the last failed CreateProcess or StartProgram.
    [[nodiscard]] long LastError() const { return lastError_; }

    platform::ProcessId GetCurrentProcessId() override { return self_; }
    std::optional<platform::StartedProcess> CreateProcess(const std::string& commandLine,
                                                          const std::string& currentFolder) override;
    bool StartProgram(const std::string& commandLine, const std::string& currentFolder) override;
    platform::ProcessHandle OpenProcess(platform::ProcessAccess access, platform::ProcessId id) override;
    bool TerminateProcess(platform::ProcessHandle process, std::uint32_t exitCode) override;
    platform::WaitResult WaitForProcess(platform::ProcessHandle process, std::uint32_t milliseconds) override;
    std::optional<std::uint32_t> GetExitCode(platform::ProcessHandle process) override;
    std::optional<std::string> GetImagePath(platform::ProcessHandle process, std::size_t bufferSize) override;
    bool CloseHandle(platform::ProcessHandle process) override;
    [[noreturn]] void EndProcessAtOnce(int code) override;

private:
    ProcessHost& host_;
    SimKernel& kernel_;
    Faults& faults_;
    platform::ProcessId self_;
    long lastError_ = 0;
};

class SimKernelObjects final : public platform::KernelObjects {
public:
    SimKernelObjects(SimKernel& kernel, Faults& faults, platform::ProcessId self)
        : kernel_(kernel), faults_(faults), self_(self) {}

    platform::NamedObject<platform::MutexHandle> CreateMutex(const std::string& name) override;
    platform::WaitResult WaitForMutex(platform::MutexHandle mutex, std::uint32_t milliseconds) override;
    bool ReleaseMutex(platform::MutexHandle mutex) override;
    bool CloseMutex(platform::MutexHandle mutex) override { return kernel_.CloseHandle(self_, mutex.Value()); }
    platform::NamedObject<platform::MappingHandle> CreateFileMapping(const std::string& name,
                                                                     std::uint32_t size) override;
    platform::MappedView MapView(platform::MappingHandle mapping, std::size_t size) override;
    bool UnmapView(platform::MappedView view) override { return kernel_.UnmapView(self_, view); }
    bool CloseMapping(platform::MappingHandle mapping) override { return kernel_.CloseHandle(self_, mapping.Value()); }
    std::uint32_t AllocationGranularity() override { return kAllocationGranularity; }

    static constexpr std::uint32_t kAllocationGranularity = 65536;

private:
    SimKernel& kernel_;
    Faults& faults_;
    platform::ProcessId self_;
};

class SimWindows final : public platform::Windows {
public:
    SimWindows(SimKernel& kernel, Faults& faults) : kernel_(kernel), faults_(faults) {}

    void EnumWindows(const std::function<bool(platform::WindowHandle)>& visit) override;
    platform::WindowOwnerIds GetWindowThreadProcessId(platform::WindowHandle window) override {
        return kernel_.WindowIds(window);
    }
    platform::WindowHandle GetOwner(platform::WindowHandle window) override { return kernel_.Owner(window); }
    std::uint32_t GetExStyle(platform::WindowHandle window) override { return kernel_.ExStyle(window); }
    std::string GetWindowText(platform::WindowHandle window, std::size_t bufferSize) override;
    bool PostMessage(platform::WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                     std::intptr_t lParam) override;

private:
    SimKernel& kernel_;
    Faults& faults_;
};

// The machine-wide interfaces a process shares with the others.
struct SharedInterfaces {
    platform::Registry& registry;
    SimFileSystem& files;
    platform::CodePage& codePage;
    platform::Resources& resources;
    platform::Ui& ui;
    platform::Shell& shell;
};

class SimProcess {
public:
    SimProcess(ProcessHost& host, SimKernel& kernel, Faults& faults, const SharedInterfaces& shared,
               platform::ProcessId id);
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    [[nodiscard]] platform::ProcessId Id() const { return id_; }
    [[nodiscard]] platform::System& System() { return system_; }

    SimEnvironment env;
    SimModules modules;
    SimProcesses processes;
    SimKernelObjects kernelObjects;
    SimWindows windows;

private:
    platform::ProcessId id_;
    platform::System system_;
};

}  // namespace sim
