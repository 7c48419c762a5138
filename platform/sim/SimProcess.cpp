/*
 * Gives one simulated process its own view of the shared machine. Most calls first ask Faults
 * whether to fail under the Windows API's name, then pass to the SimKernel with self_, the
 * process's own id, so handles are looked up in that process's table only. Starting a program goes
 * through the ProcessHost, which makes the new process, after which the kernel opens a handle for
 * the starter. Ending at once hands control to the host and does not come back. SimProcess builds
 * these fronts and joins them with the machine-wide interfaces into its System.
 */
#include "platform/sim/SimProcess.h"

#include <cstdlib>

namespace sim {

// --- processes ---

std::optional<platform::StartedProcess> SimProcesses::CreateProcess(const std::string& commandLine,
                                                                    const std::string& currentFolder) {
    if (faults_.ShouldFail("CreateProcess")) {
        // An injected failure still sets lastError_, so LastError() reports a code as it does
        // after a launch the host refuses.
        lastError_ = 5;
        return std::nullopt;
    }
    // When Launch returns 0 it has already written the reason into lastError_; the new process has
    // run none of its code yet.
    const platform::ProcessId id = host_.Launch(self_, commandLine, currentFolder, lastError_);
    if (id == 0) return std::nullopt;
    // The caller owns this full-rights handle and must close it, or OpenHandles counts it as a
    // leak.
    return platform::StartedProcess{kernel_.OpenStarted(self_, id), id};
}

bool SimProcesses::StartProgram(const std::string& commandLine, const std::string& currentFolder) {
    std::optional<platform::StartedProcess> started = CreateProcess(commandLine, currentFolder);
    if (!started) return false;
    (void)kernel_.CloseHandle(self_, started->process.Value());
    return true;
}

platform::ProcessHandle SimProcesses::OpenProcess(platform::ProcessAccess access, platform::ProcessId id) {
    if (faults_.ShouldFail("OpenProcess")) return {};
    return kernel_.OpenProcess(self_, access, id);
}

bool SimProcesses::TerminateProcess(platform::ProcessHandle process, std::uint32_t exitCode) {
    if (faults_.ShouldFail("TerminateProcess")) return false;
    // A process that terminates itself ends there and then.
    if (kernel_.ProcessOf(self_, process) == self_) EndProcessAtOnce(static_cast<int>(exitCode));
    return kernel_.TerminateProcess(self_, process, exitCode);
}

platform::WaitResult SimProcesses::WaitForProcess(platform::ProcessHandle process, std::uint32_t milliseconds) {
    // WaitForMutex injects its fault under this same name, so one fault entry for it can hit
    // either kind of wait.
    if (faults_.ShouldFail("WaitForSingleObject")) return platform::WaitResult::Failed;
    return kernel_.WaitForProcess(self_, process, milliseconds);
}

std::optional<std::uint32_t> SimProcesses::GetExitCode(platform::ProcessHandle process) {
    return kernel_.GetExitCode(self_, process);
}

std::optional<std::string> SimProcesses::GetImagePath(platform::ProcessHandle process, std::size_t bufferSize) {
    if (faults_.ShouldFail("QueryFullProcessImageName")) return std::nullopt;
    return kernel_.GetImagePath(self_, process, bufferSize);
}

bool SimProcesses::CloseHandle(platform::ProcessHandle process) { return kernel_.CloseHandle(self_, process.Value()); }

void SimProcesses::EndProcessAtOnce(int code) {
    host_.EndAtOnce(self_, code);
    // Keeps the [[noreturn]] promise even if a host implementation ever returned.
    std::abort();  // not reached: the machine never resumes the process
}

// --- kernel objects ---

platform::NamedObject<platform::MutexHandle> SimKernelObjects::CreateMutex(const std::string& name) {
    // An injected failure gives an empty handle marked Failed with error 5, and the kernel is
    // never asked.
    if (faults_.ShouldFail("CreateMutex")) return {{}, platform::Named::Failed, 5};
    return kernel_.CreateMutex(self_, name);
}

platform::WaitResult SimKernelObjects::WaitForMutex(platform::MutexHandle mutex, std::uint32_t milliseconds) {
    if (faults_.ShouldFail("WaitForSingleObject")) return platform::WaitResult::Failed;
    return kernel_.WaitForMutex(self_, mutex, milliseconds);
}

bool SimKernelObjects::ReleaseMutex(platform::MutexHandle mutex) {
    if (faults_.ShouldFail("ReleaseMutex")) return false;
    return kernel_.ReleaseMutex(self_, mutex);
}

platform::NamedObject<platform::MappingHandle> SimKernelObjects::CreateFileMapping(const std::string& name,
                                                                                 std::uint32_t size) {
    if (faults_.ShouldFail("CreateFileMapping")) return {{}, platform::Named::Failed, 5};
    return kernel_.CreateFileMapping(self_, name, size);
}

platform::MappedView SimKernelObjects::MapView(platform::MappingHandle mapping, std::size_t size) {
    if (faults_.ShouldFail("MapViewOfFile")) return {};
    return kernel_.MapView(self_, mapping, size);
}

// --- windows ---

void SimWindows::EnumWindows(const std::function<bool(platform::WindowHandle)>& visit) {
    if (faults_.ShouldFail("EnumWindows")) return;
    // The order is taken before the first call, as the system does.
    for (platform::WindowHandle window : kernel_.WindowsInZOrder()) {
        // A false from visit stops the walk early, as EnumWindows does when the callback returns
        // FALSE.
        if (!visit(window)) return;
    }
}

std::string SimWindows::GetWindowText(platform::WindowHandle window, std::size_t bufferSize) {
    // bufferSize counts the terminating null, so it must be checked for 0 before the subtraction
    // below.
    if (faults_.ShouldFail("GetWindowText") || bufferSize == 0) return {};
    // A buffer of 4 keeps 3 characters: the title "Notepad" becomes "Not".
    return kernel_.Title(window).substr(0, bufferSize - 1);
}

bool SimWindows::PostMessage(platform::WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                             std::intptr_t lParam) {
    if (faults_.ShouldFail("PostMessage")) return false;
    // The braces fill PostedMessage's fields in declaration order: message, wParam, lParam.
    return kernel_.Post(window, {message, wParam, lParam});
}

// --- the process ---

SimProcess::SimProcess(ProcessHost& host, SimKernel& kernel, Faults& faults, const SharedInterfaces& shared,
                       platform::ProcessId id)
    : env(faults, kernel.clock),
      modules(faults, shared.files, env, shared.codePage),
      processes(host, kernel, faults, id),
      kernelObjects(kernel, faults, id),
      windows(kernel, faults),
      id_(id),
      system_{shared.registry, shared.files, env,       shared.codePage, shared.resources, shared.ui,
              shared.shell,    modules,      processes, kernelObjects,   windows} {}

}  // namespace sim
