// The process of this program on a simulated machine: how each kind of end
// treats the process-wide objects, and the two uninstaller processes run one
// after the other, the first starting the second and ending at once.
#include <gtest/gtest.h>

#include <memory>

#include "app/SetupApp.h"
#include "platform/sim/Machine.h"

namespace {

constexpr const char* kUninstaller = "C:\\Program Files\\Lumetra 6\\OrvUnInst.exe";
constexpr const char* kInstallFolder = "C:\\Program Files\\Lumetra 6";
constexpr const char* kCopy = "C:\\Temp\\uni1A.tmp";

// Stands for a process-wide object with a clean-up of its own (as the shared
// instance list has): held by the application object's hand-overs, it
// leaves a file named after the process when it is destroyed.
class CleanupProbe {
public:
    explicit CleanupProbe(platform::System& system) : system_(system) {}
    ~CleanupProbe() {
        (void)system_.files.WriteFile(Mark(system_.processes.GetCurrentProcessId()), "cleaned up");
    }
    CleanupProbe(const CleanupProbe&) = delete;
    CleanupProbe& operator=(const CleanupProbe&) = delete;

    static std::string Mark(platform::ProcessId id) { return "C:\\Temp\\cleanup-" + std::to_string(id); }

private:
    platform::System& system_;
};

// Hand-overs that do nothing but end as told; each holds the probe.
app::Handovers EndingHandovers(platform::System& system, product::Outcome end) {
    auto probe = std::make_shared<CleanupProbe>(system);
    app::Handovers handovers;
    handovers.closeRunningInstances = [probe](bool, const std::vector<std::string>&, const std::string&) {
        return instances::Closing::GoOn;
    };
    handovers.runInstallDriver = [probe, end] { return end; };
    handovers.planInstall = [probe] { return product::Returned(0); };
    handovers.planRemoval = [probe] { return product::Returned(0); };
    handovers.relaunchFromTemp = [probe, end] { return end; };
    handovers.finishRemoval = [probe, end](const std::string&) { return end; };
    return handovers;
}

sim::Machine& MachineWithPrograms(sim::Machine& machine) {
    machine.files.AddFolder(kInstallFolder);
    machine.files.AddFolder("C:\\Temp");
    machine.files.AddFile(kUninstaller, "MZ uninstaller");
    machine.files.AddFile(kCopy, "MZ uninstaller");
    machine.files.AddFile("C:\\Temp\\setup.exe", "MZ setup");
    return machine;
}

struct EndCase {
    const char* name;
    const char* commandLine;  // selects the hand-over
    product::Outcome end;         // what the hand-over returns
    std::uint32_t exitCode;
    bool cleanedUp;
};

const EndCase kEndCases[] = {
    // The install driver's result returns from start-up: the framework's 0.
    {"install_returned", "C:\\Temp\\setup.exe -s", product::Returned(1), 0, true},
    {"damaged_setup", "C:\\Temp\\setup.exe -s", product::EndNormally(1), 1, true},
    {"relaunch_failed", "\"C:\\Program Files\\Lumetra 6\\OrvUnInst.exe\" -s", product::Returned(-1), 0, true},
    {"relaunch_overlay", "\"C:\\Program Files\\Lumetra 6\\OrvUnInst.exe\" -s", product::EndAtOnce(0), 0, false},
    {"finish_removal", "C:\\Temp\\uni1A.tmp -delself C:\\L6\\OrvUnInst.exe", product::EndNormally(0), 0, true},
};

// Shown by its name in test names and failure messages.
void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

class SetupProcessEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(SetupProcessEnd, NormalEndsCleanUpAndAnEndAtOnceDoesNot) {
    const EndCase& c = GetParam();
    sim::Machine machine;
    MachineWithPrograms(machine);
    const auto id = machine.StartProcess(c.commandLine);
    ASSERT_TRUE(id.has_value()) << machine.Dump();

    const std::uint32_t exitCode = machine.Run(*id, [&c](platform::System& system) {
        return app::RunSetupProcess(system, EndingHandovers(system, c.end));
    });

    EXPECT_EQ(exitCode, c.exitCode);
    EXPECT_EQ(machine.files.FileText(CleanupProbe::Mark(*id)).has_value(), c.cleanedUp) << machine.Dump();
    EXPECT_FALSE(machine.kernel.IsRunning(*id));
    EXPECT_EQ(machine.kernel.OpenHandles(*id), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, SetupProcessEnd, ::testing::ValuesIn(kEndCases),
                         [](const auto& test) { return std::string(test.param.name); });

// What the second stage saw of itself and of the machine while it ran.
struct SecondStageView {
    std::vector<std::string> arguments;
    std::string modulePath;
    std::string currentFolder;
    bool ownImageDeleted = true;
    bool firstImageDeleted = false;
    platform::WaitResult listLock = platform::WaitResult::Failed;
};

TEST(SetupProcesses, TheFirstStageStartsTheSecondAndEndsAtOnceTheSecondEndsNormally) {
    sim::Machine machine;
    MachineWithPrograms(machine);
    // Another process keeps the lock in existence throughout.
    const std::string lockName = "list lock";
    platform::ScopedMutex keeper(machine.System().kernel, machine.System().kernel.CreateMutex(lockName).handle);
    const auto first = machine.StartProcess(std::string("\"") + kUninstaller + "\" -s", kInstallFolder);
    ASSERT_TRUE(first.has_value()) << machine.Dump();

    // The first stage holds a lock, is refused the deletion of its own file,
    // starts the copy in the temporary folder and ends at once.
    bool firstImageDeletable = true;
    const std::uint32_t firstCode = machine.Run(*first, [&](platform::System& system) {
        app::Handovers handovers = EndingHandovers(system, product::EndAtOnce(0));
        handovers.relaunchFromTemp = [&system, &firstImageDeletable, lockName, kept = handovers.relaunchFromTemp] {
            auto lock = system.kernel.CreateMutex(lockName);
            (void)system.kernel.WaitForMutex(lock.handle, 0);
            firstImageDeletable = system.files.DeleteFile(kUninstaller);
            const std::string copy = std::string(kCopy) + " -delself \"" + kUninstaller + "\" -s";
            if (!system.processes.StartProgram(copy, "C:\\Temp")) return product::Returned(-1);
            return kept();
        };
        return app::RunSetupProcess(system, std::move(handovers));
    });
    EXPECT_EQ(firstCode, 0u);
    EXPECT_FALSE(firstImageDeletable);
    EXPECT_FALSE(machine.files.FileText(CleanupProbe::Mark(*first)).has_value());

    // The second stage: its own command line, file and folder; its file is
    // in use, the first stage's is not any more; the lock the first stage
    // held when it ended is abandoned.
    SecondStageView seen;
    platform::ProcessId second = 0;
    const std::uint32_t secondCode = machine.RunNext([&](platform::System& system) {
        second = system.processes.GetCurrentProcessId();
        app::Handovers handovers = EndingHandovers(system, product::EndNormally(0));
        handovers.finishRemoval = [&system, &seen, lockName, kept = handovers.finishRemoval](const std::string& path) {
            seen.arguments = system.env.Arguments();
            seen.modulePath = system.env.ModuleFileName(260);
            seen.currentFolder = system.files.GetCurrentDirectory();
            seen.ownImageDeleted = system.files.DeleteFile(kCopy);
            seen.firstImageDeleted = system.files.DeleteFile(path);
            auto lock = system.kernel.CreateMutex(lockName);
            seen.listLock = system.kernel.WaitForMutex(lock.handle, 0);
            return kept(path);
        };
        return app::RunSetupProcess(system, std::move(handovers));
    });

    EXPECT_NE(second, *first);
    EXPECT_EQ(secondCode, 0u);
    EXPECT_EQ(seen.arguments, (std::vector<std::string>{kCopy, "-delself", kUninstaller, "-s"}));
    EXPECT_EQ(seen.modulePath, kCopy);
    EXPECT_EQ(seen.currentFolder, "C:\\Temp");
    EXPECT_FALSE(seen.ownImageDeleted);
    EXPECT_TRUE(seen.firstImageDeleted);
    EXPECT_EQ(seen.listLock, platform::WaitResult::Abandoned);
    EXPECT_TRUE(machine.files.FileText(CleanupProbe::Mark(second)).has_value()) << machine.Dump();
    // Ended, the copy's file can go; the machine's first process kept its folder.
    EXPECT_TRUE(machine.files.DeleteFile(kCopy));
    EXPECT_EQ(machine.files.GetCurrentDirectory(), "C:\\");
}

}  // namespace
