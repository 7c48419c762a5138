// What the setup relies on of processes: its own id, starting a program in a
// folder, opening, terminating and waiting for another process, reading its
// executable path and exit code, and the two ways of ending: returning from
// the program (clean-up runs) and ending at once (nothing more runs).
#include "tests/contract/Contract.h"

namespace {

constexpr std::uint32_t kPathBuffer = 260;

std::string Quoted(const std::string& path) {
    std::string quoted(1, '"');
    quoted.append(path).push_back('"');
    return quoted;
}

// Writes what the child sees of itself into "started.txt" and ends with 7.
CONTRACT_CHILD(describe) {
    const std::vector<std::string> arguments = system.env.Arguments();
    const std::string text = arguments.back() + "|" + system.files.GetCurrentDirectory() + "|" +
                             std::to_string(system.processes.GetCurrentProcessId());
    (void)system.files.WriteFile(scratch + "\\started.txt", text);
    return 7;
}

// Waits for ever, so that it can be ended from outside.
CONTRACT_CHILD(idle) { tools.WaitForEver(); }

// A process-wide object whose clean-up leaves a file behind.
class CleanupMark {
public:
    CleanupMark(platform::System& system, std::string path) : system_(system), path_(std::move(path)) {}
    ~CleanupMark() { (void)system_.files.WriteFile(path_, "cleaned up"); }
    CleanupMark(const CleanupMark&) = delete;
    CleanupMark& operator=(const CleanupMark&) = delete;

private:
    platform::System& system_;
    std::string path_;
};

// Ends normally with code 4 after the clean-up.
CONTRACT_CHILD(endNormally) {
    CleanupMark mark(system, scratch + "\\" + argument);
    return 4;
}

// Ends at once with code 3 while the object is alive: its clean-up never runs.
CONTRACT_CHILD(endAtOnce) {
    CleanupMark mark(system, scratch + "\\" + argument);
    system.processes.EndProcessAtOnce(3);
    return 0;  // not reached
}

// Tries to open the process for five seconds, until it cannot be opened;
// true when it still could be at the end.
bool OpenedWithin(platform::System& system, platform::ProcessAccess access, platform::ProcessId id) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        platform::ScopedProcess opened(system.processes, system.processes.OpenProcess(access, id));
        if (!opened) return false;
        opened.Reset();
        system.env.Sleep(100);
    }
    return true;
}

}  // namespace

CONTRACT_TEST(Processes, OwnIdOpensThisProcessWhoseImageIsTheModule) {
    auto& processes = backend.System().processes;
    const platform::ProcessId self = processes.GetCurrentProcessId();
    CHECK(self != 0);
    platform::ScopedProcess own(processes,
                                processes.OpenProcess(platform::ProcessAccess::QueryLimitedInformation, self));
    CHECK(static_cast<bool>(own));
    const std::string module = backend.System().env.ModuleFileName(kPathBuffer);
    CHECK_EQ(processes.GetImagePath(own.Get(), kPathBuffer).value_or("none"), module);
    CHECK_EQ(processes.GetImagePath(own.Get(), module.size() + 1).value_or("none"), module);
    CHECK(!processes.GetImagePath(own.Get(), module.size()).has_value());  // no room for the zero
    CHECK_EQ(processes.GetExitCode(own.Get()).value_or(0), platform::kStillActive);
}

CONTRACT_TEST(Processes, AStartedProgramRunsWithItsCommandLineAndFolder) {
    auto& system = backend.System();
    const std::string folder = backend.Scratch() + "\\run here";
    CHECK(system.files.CreateDirectory(folder));
    auto child = contract::StartChild(backend, "describe", "last argument", folder);
    if (!child) return;
    CHECK(child->Ended());
    CHECK_EQ(system.processes.GetExitCode(child->process.Get()).value_or(0), 7u);
    std::string expected = "last argument|";
    expected.append(folder).append("|").append(std::to_string(child->id));
    CHECK_EQ(system.files.ReadFile(backend.Scratch() + "\\started.txt").value_or("none"), expected);
}

CONTRACT_TEST(Processes, StartingAMissingProgramFails) {
    auto& processes = backend.System().processes;
    const std::string missing = Quoted(backend.Scratch() + "\\missing.exe");
    CHECK(!processes.CreateProcess(missing + " -x", "").has_value());
    CHECK(!processes.StartProgram(missing, ""));
    // A file that is no program does not start either.
    CHECK(backend.System().files.WriteFile(backend.Scratch() + "\\text.exe", "plain text"));
    CHECK(!processes.StartProgram(Quoted(backend.Scratch() + "\\text.exe"), ""));
}

CONTRACT_TEST(Processes, TerminatedProcessEndsWithItsCodeAndItsIdCannotBeOpenedAgain) {
    auto& processes = backend.System().processes;
    auto child = contract::StartChild(backend, "idle", "");
    if (!child) return;
    platform::ScopedProcess& started = child->process;
    CHECK_EQ(processes.GetExitCode(started.Get()).value_or(0), platform::kStillActive);
    CHECK(processes.WaitForProcess(started.Get(), 0) == platform::WaitResult::Timeout);

    // Opened for termination only: it can be ended, not waited for.
    platform::ScopedProcess terminator(processes, processes.OpenProcess(platform::ProcessAccess::Terminate, child->id));
    CHECK(static_cast<bool>(terminator));
    CHECK(processes.WaitForProcess(terminator.Get(), 0) == platform::WaitResult::Failed);
    platform::ScopedProcess image(processes,
                                  processes.OpenProcess(platform::ProcessAccess::QueryLimitedInformation, child->id));
    CHECK_EQ(processes.GetImagePath(image.Get(), kPathBuffer).value_or("none"),
             backend.System().env.ModuleFileName(kPathBuffer));
    CHECK(processes.TerminateProcess(terminator.Get(), 9));

    platform::ScopedProcess waiter(processes, processes.OpenProcess(platform::ProcessAccess::Synchronize, child->id));
    CHECK(child->Ended());
    CHECK_EQ(processes.GetExitCode(started.Get()).value_or(0), 9u);

    // Once the last handle is closed the id names no process (the system
    // may take a moment to let go of it).
    started.Reset();
    terminator.Reset();
    image.Reset();
    waiter.Reset();
    CHECK(!OpenedWithin(backend.System(), platform::ProcessAccess::Synchronize, child->id));
    CHECK(!OpenedWithin(backend.System(), platform::ProcessAccess::Terminate, child->id));
}

CONTRACT_TEST(Processes, ANormalEndRunsTheCleanUpAndAnEndAtOnceDoesNot) {
    auto& system = backend.System();
    struct Case {
        const char* role;
        const char* mark;
        std::uint32_t exitCode;
        bool cleanedUp;
    };
    const Case cases[] = {{"endNormally", "normal.txt", 4, true}, {"endAtOnce", "atonce.txt", 3, false}};
    for (const Case& c : cases) {
        auto child = contract::StartChild(backend, c.role, c.mark);
        if (!child) continue;
        CHECK(child->Ended());
        CHECK_EQ(system.processes.GetExitCode(child->process.Get()).value_or(0), c.exitCode);
        CHECK_EQ(system.files.Exists(backend.Scratch() + "\\" + c.mark), c.cleanedUp);
        CHECK_EQ(backend.ExitHandlersRan(child->id).value_or(c.cleanedUp), c.cleanedUp);
    }
}
