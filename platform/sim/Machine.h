#pragma once
// A whole simulated Windows machine, all in memory, with fault injection.
// Shared by its processes: registry, file system (with restart-time
// operations), code page, resources, message boxes, shell, and the kernel
// (process table, named mutexes and file mappings, top-level windows, the
// clock). Each process has its own command line, module path, current
// folder, handles, exit code and System of interfaces; a started program's
// image file is held in use, like a running program's, while it runs.
//
// Starting a program takes argument 0 of the command line as the image: a
// full path, or a name looked for in the starting process's current folder
// only (the system's other search places and the ".exe" it adds are not
// modelled). It fails with ERROR_FILE_NOT_FOUND for a missing file,
// ERROR_BAD_EXE_FORMAT for one that is no image (not starting with "MZ"),
// and ERROR_DIRECTORY for a current folder that is not a folder.
//
// The machine begins with one running process, the first, whose System()
// and environment (env) tests use directly. A program started on the machine
// (by a process through Processes, or by the test through StartProcess) is
// a process that exists but has run none of its code; Run (or RunNext) runs
// its code, one process at a time, and returns its exit code:
// - a normal end returns from the entry function: its locals are destroyed
//   while every handle is still open, then the kernel ends the process;
// - an end at once (Processes::EndProcessAtOnce) ends the process in the
//   kernel there and then (handles closed, held mutexes abandoned, windows
//   destroyed, image released) and nothing more of its code runs: the code
//   runs on a thread of its own, which never resumes;
// - a process killed at a platform call (Faults::KillAtCall) ends like an
//   end at once, with exit code kKilledExitCode, before that call does
//   anything;
// - a process that waits for ever (WaitForEver, as a program that sits in
//   its message loop) stays running and never resumes either: Run returns,
//   and the process can still be seen, posted to, opened and terminated.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/System.h"
#include "platform/sim/Faults.h"
#include "platform/sim/SimCodePage.h"
#include "platform/sim/SimDialogs.h"
#include "platform/sim/SimEnvironment.h"
#include "platform/sim/SimFileSystem.h"
#include "platform/sim/SimKernel.h"
#include "platform/sim/SimModules.h"
#include "platform/sim/SimProcess.h"
#include "platform/sim/SimRegistry.h"
#include "platform/sim/SimResources.h"
#include "platform/sim/SimShell.h"
#include "platform/sim/SimUi.h"

namespace sim {

// A process's code: it gets the process's System and returns its exit code.
using ProcessEntry = std::function<int(platform::System&)>;

class Machine final : private ProcessHost {
public:
    // The exit code of a process killed through Faults::KillAtCall, as
    // TerminateProcess from the task list gives it.
    static constexpr int kKilledExitCode = 1;

    Machine();
    ~Machine() override;
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // The first process's interfaces.
    [[nodiscard]] platform::System& System() { return first_.System(); }

    // Carries out the restart-time operations in the order registered.
    void Reboot() { files.Reboot(); }

    // Everything the machine holds, for a failing test's message.
    [[nodiscard]] std::string Dump() const;

    // Starts a program as the first process would (CreateProcessA, the
    // handles closed): its id, none when it cannot start. An empty current
    // folder is the first process's.
    [[nodiscard]] std::optional<platform::ProcessId> StartProcess(const std::string& commandLine,
                                                                  const std::string& currentFolder = {});
    // Runs the code of a started process that has not run yet; returns its
    // exit code.
    std::uint32_t Run(platform::ProcessId id, const ProcessEntry& entry);
    // Runs the process started last, which must not have run yet.
    std::uint32_t RunNext(const ProcessEntry& entry);
    // The process started last (0 before any).
    [[nodiscard]] platform::ProcessId LastStarted() const { return lastStarted_; }
    // Called by the code of the process that Run runs: it waits from now on
    // without end; Run returns kStillActive.
    [[noreturn]] void WaitForEver();
    // The first process's id and any process's own parts.
    [[nodiscard]] platform::ProcessId FirstProcessId() const { return first_.Id(); }
    [[nodiscard]] SimProcess& Process(platform::ProcessId id) { return *processes_.at(id); }

    Faults faults;
    SimRegistry registry{faults};
    SimFileSystem files{faults};
    SimCodePage codePage;
    SimResources resources;
    SimUi ui{faults};
    SimShell shell{faults, files};
    SimKernel kernel{files};
    SimDialogs dialogs{files};

private:
    struct Baton;

    platform::ProcessId Launch(platform::ProcessId parent, const std::string& commandLine,
                               const std::string& currentFolder, long& error) override;
    [[noreturn]] void EndAtOnce(platform::ProcessId id, int code) override;
    SimProcess& AddProcess(const ProcessInfo& info);
    // Makes another process the one that runs, with its current folder.
    void SwitchTo(platform::ProcessId id);

    std::map<platform::ProcessId, std::unique_ptr<SimProcess>> processes_;
    SimProcess& first_;
    platform::ProcessId running_;
    platform::ProcessId lastStarted_ = 0;
    std::shared_ptr<Baton> baton_;  // of the process that Run runs now

public:
    // The first process's environment and libraries.
    SimEnvironment& env;
    SimModules& modules;
};

}  // namespace sim
