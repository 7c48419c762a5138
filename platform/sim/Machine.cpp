#include "platform/sim/Machine.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/Environment.h"

namespace sim {

namespace {

// Win32 errors of CreateProcessA.
constexpr long kFileNotFound = 2;
constexpr long kBadExeFormat = 193;
constexpr long kDirectory = 267;  // ERROR_DIRECTORY: the current folder is not a folder

bool IsAbsolute(const std::string& path) {
    return (path.size() >= 2 && path[1] == ':') || (!path.empty() && path[0] == '\\');
}

// A thread whose process ended at once waits here for ever: nothing of its
// code runs again, no destructor included.
[[noreturn]] void Park() {
    std::mutex mutex;
    std::condition_variable never;
    std::unique_lock lock(mutex);
    for (;;) never.wait(lock);
}

}  // namespace

// How Run learns that its process has ended, and how.
struct Machine::Baton {
    enum class Stop { Running, Returned, Parked };
    std::mutex mutex;
    std::condition_variable changed;
    Stop stop = Stop::Running;

    void Signal(Stop how) {
        std::lock_guard lock(mutex);
        stop = how;
        changed.notify_all();
    }
};

Machine::Machine()
    : first_(AddProcess({0, {}, {}, files.CurrentFolder(), std::nullopt})),
      running_(first_.Id()),
      env(first_.env),
      modules(first_.modules) {
    // Paths are split as characters of the machine's code page.
    files.UseCodePage(codePage);
    // The first process runs whatever program the test names.
    first_.env.OnModulePathSet([this](const std::string& path) { kernel.SetImagePath(first_.Id(), path); });
    files.SwitchProcess(first_.Id());
    registry.SwitchProcess(first_.Id());
    // A kill ends the process that runs now, as an end at once does.
    faults.OnKill([this] { EndAtOnce(running_, kKilledExitCode); });
}

Machine::~Machine() = default;

SimProcess& Machine::AddProcess(const ProcessInfo& info) {
    const platform::ProcessId id = kernel.AddProcess(info);
    if (id == 0) std::abort();  // only an image that can be held reaches here
    SharedInterfaces shared{registry, files, codePage, resources, ui, shell, dialogs};
    ProcessHost& host = *this;
    auto process = std::make_unique<SimProcess>(host, kernel, faults, shared, id);
    SimProcess& added = *process;
    processes_[id] = std::move(process);
    return added;
}

platform::ProcessId Machine::Launch(platform::ProcessId parent, const std::string& commandLine,
                                    const std::string& currentFolder, long& error) {
    const auto refuse = [&error](long why) {
        error = why;
        return platform::ProcessId{0};
    };
    const std::vector<std::string> arguments = platform::SplitCommandLine(commandLine);
    if (arguments.empty()) return refuse(kFileNotFound);
    const std::string& parentFolder = files.CurrentFolder();
    const std::string separator = parentFolder.ends_with('\\') ? "" : "\\";
    const std::string image = IsAbsolute(arguments[0]) ? arguments[0] : parentFolder + separator + arguments[0];
    const std::optional<std::string> bytes = files.FileText(image);
    if (!bytes) return refuse(kFileNotFound);
    if (bytes->compare(0, 2, "MZ") != 0) return refuse(kBadExeFormat);
    const std::string folder = currentFolder.empty() ? parentFolder : currentFolder;
    if (!files.IsFolder(folder)) return refuse(kDirectory);

    SimProcess& started = AddProcess({0, image, commandLine, folder, std::nullopt});
    started.env.InheritFrom(Process(parent).env);
    started.env.SetCommandLine(commandLine);
    started.env.SetModulePath(image);
    lastStarted_ = started.Id();
    return started.Id();
}

std::optional<platform::ProcessId> Machine::StartProcess(const std::string& commandLine,
                                                         const std::string& currentFolder) {
    std::optional<platform::StartedProcess> started = first_.processes.CreateProcess(commandLine, currentFolder);
    if (!started) return std::nullopt;
    (void)first_.processes.CloseHandle(started->process);
    return started->id;
}

void Machine::SwitchTo(platform::ProcessId id) {
    kernel.SetCurrentFolder(running_, files.CurrentFolder());
    running_ = id;
    files.SwitchProcess(id);
    registry.SwitchProcess(id);
    if (const ProcessInfo* info = kernel.Find(id); info != nullptr && !info->exitCode)
        files.SwitchCurrentFolder(info->currentFolder);
}

std::uint32_t Machine::Run(platform::ProcessId id, const ProcessEntry& entry) {
    if (!kernel.IsRunning(id) || baton_) {
        // A process runs its code once, and one process runs at a time.
        std::fprintf(stderr, "process %u cannot run: it has ended, or another runs now\n", id);
        std::abort();
    }
    SimProcess& process = Process(id);
    const platform::ProcessId caller = running_;
    SwitchTo(id);
    auto baton = std::make_shared<Baton>();
    baton_ = baton;
    std::thread worker([this, &process, entry, baton] {
        const int code = entry(process.System());
        // A normal end: the entry's clean-up has run with every handle still
        // open; the kernel closes what is left.
        kernel.SetCurrentFolder(process.Id(), files.CurrentFolder());
        kernel.EndProcess(process.Id(), static_cast<std::uint32_t>(code));
        baton->Signal(Baton::Stop::Returned);
    });
    {
        std::unique_lock lock(baton->mutex);
        baton->changed.wait(lock, [&] { return baton->stop != Baton::Stop::Running; });
    }
    if (baton->stop == Baton::Stop::Parked) {
        worker.detach();
    } else {
        worker.join();
    }
    baton_.reset();
    SwitchTo(caller);
    return kernel.Find(id)->exitCode.value_or(platform::kStillActive);
}

std::uint32_t Machine::RunNext(const ProcessEntry& entry) { return Run(lastStarted_, entry); }

void Machine::EndAtOnce(platform::ProcessId id, int code) {
    if (!baton_ || running_ != id) {
        std::fprintf(stderr, "process %u ended at once outside Machine::Run: run its code with Run\n", id);
        std::abort();
    }
    // The kernel closes every handle of the process, its files and keys too.
    files.CloseHandlesOf(id);
    registry.CloseHandlesOf(id);
    kernel.EndProcess(id, static_cast<std::uint32_t>(code));
    baton_->Signal(Baton::Stop::Parked);
    Park();
}

void Machine::WaitForEver() {
    if (!baton_) {
        std::fprintf(stderr, "WaitForEver outside Machine::Run: run the process's code with Run\n");
        std::abort();
    }
    baton_->Signal(Baton::Stop::Parked);
    Park();
}

std::string Machine::Dump() const {
    return "--- registry ---\n" + registry.Dump() + "--- files ---\n" + files.Dump() + "--- kernel ---\n" +
           kernel.Dump() + "--- message boxes ---\n" + ui.Dump();
}

}  // namespace sim
