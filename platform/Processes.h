#pragma once
// Processes: this process's id, starting programs, opening other processes
// to end them or to wait for them, and ending this process at once. Every
// operation mirrors one Win32 call (named in its comment).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/ObjectHandle.h"

namespace platform {

using ProcessId = std::uint32_t;

struct ProcessTag;
using ProcessHandle = ObjectHandle<ProcessTag>;

// The access rights that OpenProcess is asked for.
enum class ProcessAccess : std::uint32_t {
    Terminate = 0x0001,                // PROCESS_TERMINATE
    QueryLimitedInformation = 0x1000,  // PROCESS_QUERY_LIMITED_INFORMATION (Vista and later)
    Synchronize = 0x00100000,          // SYNCHRONIZE: waiting for the end
};

// GetExitCodeProcess's code of a process that still runs.
inline constexpr std::uint32_t kStillActive = 259;

// A started program: its process handle (to be closed) and its id.
struct StartedProcess {
    ProcessHandle process;
    ProcessId id = 0;
};

class Processes {
public:
    virtual ~Processes() = default;

    // GetCurrentProcessId.
    [[nodiscard]] virtual ProcessId GetCurrentProcessId() = 0;

    // CreateProcessA(NULL, commandLine, NULL, NULL, FALSE, 0, NULL,
    // currentFolder or NULL when it is empty, zeroed STARTUPINFOA, &info),
    // the thread handle closed at once: the process handle and id, none
    // when the program could not be started.
    [[nodiscard]] virtual std::optional<StartedProcess> CreateProcess(const std::string& commandLine,
                                                                      const std::string& currentFolder) = 0;
    // The same call with both handles closed at once: true when the program
    // started. An empty current folder keeps this process's one. The run-time
    // library's overlay spawn is this call followed, on success, by
    // EndProcessAtOnce(0).
    [[nodiscard]] virtual bool StartProgram(const std::string& commandLine, const std::string& currentFolder) = 0;

    // OpenProcess(access, FALSE, id): none when the process has ended or the
    // access is refused.
    [[nodiscard]] virtual ProcessHandle OpenProcess(ProcessAccess access, ProcessId id) = 0;
    // TerminateProcess(process, exitCode): needs PROCESS_TERMINATE; the
    // process ends without any clean-up of its own. Does not wait.
    [[nodiscard]] virtual bool TerminateProcess(ProcessHandle process, std::uint32_t exitCode) = 0;
    // WaitForSingleObject(process, milliseconds): Signaled once the process
    // has ended; needs SYNCHRONIZE.
    [[nodiscard]] virtual WaitResult WaitForProcess(ProcessHandle process, std::uint32_t milliseconds) = 0;
    // GetExitCodeProcess: kStillActive while the process runs; none when the
    // handle is not usable.
    [[nodiscard]] virtual std::optional<std::uint32_t> GetExitCode(ProcessHandle process) = 0;
    // QueryFullProcessImageNameA(process, 0, buffer, &size), looked up at run
    // time: the full path of the process's executable, none when the call or
    // the function is missing or the path does not fit bufferSize - 1 bytes.
    // Needs PROCESS_QUERY_LIMITED_INFORMATION.
    [[nodiscard]] virtual std::optional<std::string> GetImagePath(ProcessHandle process,
                                                                  std::size_t bufferSize) = 0;
    // CloseHandle.
    virtual bool CloseHandle(ProcessHandle process) = 0;

    // ExitProcess(code): ends this process at once. Nothing of this program
    // runs afterwards: no destructor, no exit handler, no clean-up of the
    // run-time library. The system closes the process's handles (a mutex
    // still held is abandoned). Only the one exit of the process calls it.
    [[noreturn]] virtual void EndProcessAtOnce(int code) = 0;
};

using ScopedProcess = ScopedHandle<ProcessHandle, Processes, &Processes::CloseHandle>;

}  // namespace platform
