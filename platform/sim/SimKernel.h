#pragma once
// The simulated kernel: what Windows shares between the processes of one
// machine. It keeps
// - the process table: each process with its image path, command line,
//   current folder, handle table, mapped views and exit code;
// - named kernel objects: mutexes with their holder, recursion count and
//   abandonment, and file mappings on the paging file. Names are
//   case-sensitive and shared by both kinds. A name stands while a handle of
//   any process refers to its object; a view keeps a mapping's memory after
//   the last handle, but not its name;
// - the top-level windows in z-order (topmost first), each with its
//   process, thread, owner, extended style, title and posted messages.
// Handle values are unique across the machine, so a handle used in the
// wrong process fails as it would there. One process runs at a time: a wait
// on something only another process could change ends by its limit (the
// clock moves on by it); a wait without limit on it is a deadlock, which
// stops the test program with a message.
//
// Ending a process (normally, at once or terminated) marks it ended with
// its exit code, closes its handles and views (a mutex it holds becomes
// abandoned), destroys its windows and lets go of its image file.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/KernelObjects.h"
#include "platform/Processes.h"
#include "platform/Windows.h"

namespace sim {

class SimFileSystem;

// A message as PostMessageA queued it.
struct PostedMessage {
    std::uint32_t message = 0;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
    friend bool operator==(const PostedMessage&, const PostedMessage&) = default;
};

// What a test may see of a process.
struct ProcessInfo {
    platform::ProcessId id = 0;
    std::string imagePath;
    std::string commandLine;
    std::string currentFolder;
    std::optional<std::uint32_t> exitCode;  // none while it runs
};

class SimKernel {
public:
    explicit SimKernel(SimFileSystem& files);
    ~SimKernel();
    SimKernel(const SimKernel&) = delete;
    SimKernel& operator=(const SimKernel&) = delete;

    // --- the process table ---
    // Adds a running process whose image (when there is one) is held in use
    // like a running program's; 0 when the image cannot be held (not an
    // executable).
    [[nodiscard]] platform::ProcessId AddProcess(const ProcessInfo& info);
    [[nodiscard]] const ProcessInfo* Find(platform::ProcessId id) const;
    [[nodiscard]] bool IsRunning(platform::ProcessId id) const;
    // Every process ever started, in the order of their ids.
    [[nodiscard]] std::vector<ProcessInfo> Processes() const;
    // Ends the process: see the header comment.
    void EndProcess(platform::ProcessId id, std::uint32_t exitCode);
    void SetCurrentFolder(platform::ProcessId id, const std::string& folder);
    // The first process's image, which a test names without a file.
    void SetImagePath(platform::ProcessId id, const std::string& path);
    // The clock, in milliseconds, that Sleep and waits move on.
    std::uint64_t clock = 0;

    // --- handles of one process ---
    [[nodiscard]] platform::ProcessHandle OpenProcess(platform::ProcessId by, platform::ProcessAccess access,
                                                      platform::ProcessId id);
    // The handle with every right that starting a program gives its starter.
    [[nodiscard]] platform::ProcessHandle OpenStarted(platform::ProcessId by, platform::ProcessId id);
    [[nodiscard]] bool TerminateProcess(platform::ProcessId by, platform::ProcessHandle process,
                                        std::uint32_t exitCode);
    [[nodiscard]] platform::WaitResult WaitForProcess(platform::ProcessId by, platform::ProcessHandle process,
                                                      std::uint32_t milliseconds);
    [[nodiscard]] std::optional<std::uint32_t> GetExitCode(platform::ProcessId by, platform::ProcessHandle process);
    [[nodiscard]] std::optional<std::string> GetImagePath(platform::ProcessId by, platform::ProcessHandle process,
                                                          std::size_t bufferSize);
    // The process that a handle of `by` refers to (0 when none).
    [[nodiscard]] platform::ProcessId ProcessOf(platform::ProcessId by, platform::ProcessHandle process) const;

    [[nodiscard]] platform::NamedObject<platform::MutexHandle> CreateMutex(platform::ProcessId by,
                                                                           const std::string& name);
    [[nodiscard]] platform::WaitResult WaitForMutex(platform::ProcessId by, platform::MutexHandle mutex,
                                                    std::uint32_t milliseconds);
    [[nodiscard]] bool ReleaseMutex(platform::ProcessId by, platform::MutexHandle mutex);
    [[nodiscard]] platform::NamedObject<platform::MappingHandle> CreateFileMapping(platform::ProcessId by,
                                                                                   const std::string& name,
                                                                                   std::uint32_t size);
    [[nodiscard]] platform::MappedView MapView(platform::ProcessId by, platform::MappingHandle mapping,
                                               std::size_t size);
    [[nodiscard]] bool UnmapView(platform::ProcessId by, platform::MappedView view);
    // CloseHandle of any kind of handle.
    bool CloseHandle(platform::ProcessId by, std::uintptr_t handle);
    // Handles and views a process holds, for leak checks.
    [[nodiscard]] std::size_t OpenHandles(platform::ProcessId id) const;
    // Whether a named object of that name exists now.
    [[nodiscard]] bool NameExists(const std::string& name) const;

    // --- top-level windows ---
    // Makes a top-level window of the process at the top of the z-order.
    platform::WindowHandle CreateWindow(platform::ProcessId process, const std::string& title,
                                        std::uint32_t exStyle = 0, platform::WindowHandle owner = {});
    void DestroyWindow(platform::WindowHandle window);
    [[nodiscard]] std::vector<platform::WindowHandle> WindowsInZOrder() const;
    [[nodiscard]] platform::WindowOwnerIds WindowIds(platform::WindowHandle window) const;
    [[nodiscard]] platform::WindowHandle Owner(platform::WindowHandle window) const;
    [[nodiscard]] std::uint32_t ExStyle(platform::WindowHandle window) const;
    [[nodiscard]] std::string Title(platform::WindowHandle window) const;
    [[nodiscard]] bool Post(platform::WindowHandle window, const PostedMessage& message);
    // The messages posted to a window (also after it was destroyed).
    [[nodiscard]] std::vector<PostedMessage> Posted(platform::WindowHandle window) const;

    // Processes, named objects and windows, one per line.
    [[nodiscard]] std::string Dump() const;

private:
    struct Object;
    struct Process;
    struct Window {
        platform::WindowHandle handle;
        platform::ProcessId process = 0;
        platform::ThreadId thread = 0;
        platform::WindowHandle owner;
        std::uint32_t exStyle = 0;
        std::string title;
        bool alive = true;
        std::vector<PostedMessage> posted;
    };

    [[nodiscard]] Process* Live(platform::ProcessId id);
    [[nodiscard]] platform::ProcessHandle Open(platform::ProcessId by, platform::ProcessId id, std::uint32_t access);
    [[nodiscard]] std::shared_ptr<Object> Lookup(platform::ProcessId by, std::uintptr_t handle,
                                                 std::uint32_t access) const;
    std::uintptr_t AddHandle(Process& process, std::shared_ptr<Object> object, std::uint32_t access);
    void DropHandle(const std::shared_ptr<Object>& object);
    [[nodiscard]] std::shared_ptr<Object> Named(const std::string& name) const;
    [[nodiscard]] platform::WaitResult WaitBlocked(std::uint32_t milliseconds, const std::string& what);
    [[nodiscard]] Window* FindWindow(platform::WindowHandle window);
    [[nodiscard]] const Window* FindWindow(platform::WindowHandle window) const;

    SimFileSystem& files_;
    std::map<platform::ProcessId, std::unique_ptr<Process>> processes_;
    std::map<std::string, std::weak_ptr<Object>> names_;
    std::vector<Window> windows_;  // topmost first; destroyed ones stay, marked
    platform::ProcessId nextProcessId_ = 0x100;
    std::uintptr_t nextHandle_ = 0x40;
    std::uintptr_t nextWindow_ = 0x10010;
};

}  // namespace sim
