// The uninstaller's two stages on the simulated Windows: the relaunch
// command line, the first stage's failures, the second stage's order,
// message and refusals, and both stages run as two processes from the
// installed uninstaller to the restart.
#include "uninstall/SelfRemoval.h"

#include <gtest/gtest.h>

#include "product/Paths.h"
#include "app/SetupApp.h"
#include "res/ResourceIds.h"
#include "product/InstallLog.h"
#include "tests/unit/UninstallFixtures.h"

namespace {

using fixtures::InstalledMachine;
using fixtures::kInstallDir;

const std::string kUninstaller = std::string(kInstallDir) + "\\OrvUnInst.exe";
constexpr const char* kTempFolder = "C:\\users\\user\\Temp\\";
const std::string kTempCopy = std::string(kTempFolder) + "uni1F.tmp";
// The whole program, as a process runs it.
const sim::ProcessEntry kSetupProcess = [](platform::System& system) { return app::RunSetupProcess(system); };

// --- The relaunch command line -------------------------------------------------------------

struct CommandLineCase {
    const char* tempFile;
    const char* ownPath;
    bool silent;
    const char* expected;
};

TEST(RelaunchCommandLine, PathsWithABlankOrATabAreQuotedAndSurviveTheSplit) {
    const CommandLineCase cases[] = {
        {"C:\\users\\user\\Temp\\uni1.tmp", "C:\\Program Files\\Lumetra 6\\OrvUnInst.exe", false,
         "C:\\users\\user\\Temp\\uni1.tmp -delself \"C:\\Program Files\\Lumetra 6\\OrvUnInst.exe\""},
        {"C:\\Documents and Settings\\me\\Temp\\uni2.tmp", "C:\\Lumetra\\OrvUnInst.exe", true,
         "\"C:\\Documents and Settings\\me\\Temp\\uni2.tmp\" -delself C:\\Lumetra\\OrvUnInst.exe -s"},
        {"C:\\Temp\\uni3.tmp", "C:\\Lum\tetra\\OrvUnInst.exe", true,
         "C:\\Temp\\uni3.tmp -delself \"C:\\Lum\tetra\\OrvUnInst.exe\" -s"},
    };
    for (const auto& c : cases) {
        const std::string line = uninstall::RelaunchCommandLine(c.tempFile, c.ownPath, c.silent);
        EXPECT_EQ(line, c.expected);
        std::vector<std::string> expected{c.tempFile, "-delself", c.ownPath};
        if (c.silent) expected.emplace_back("-s");
        EXPECT_EQ(platform::SplitCommandLine(line), expected) << line;
    }
}

// --- The first stage -------------------------------------------------------------------------

// A machine whose running program is the installed uninstaller.
struct FirstStage {
    sim::Machine m;
    platform::System& system = m.System();
    product::SetupState state;

    FirstStage() {
        m.files.AddFile(kUninstaller, "MZ the uninstaller");
        m.env.SetProgram(kUninstaller);
    }
    // The files of the temporary folder.
    [[nodiscard]] std::vector<std::string> TempFiles() {
        std::vector<std::string> names;
        platform::FindData found;
        const platform::FindHandle search = system.files.FindFirst(std::string(kTempFolder) + "*", found);
        if (search == 0) return names;
        do {
            if (!(found.attributes & platform::attr::Directory)) names.push_back(found.name);
        } while (system.files.FindNext(search, found));
        system.files.FindClose(search);
        return names;
    }
};

TEST(RelaunchFromTemp, TheCopyInTheTemporaryFolderStartsWithTheArgumentsAndTheFirstStageEndsAtOnce) {
    for (const bool silent : {false, true}) {
        FirstStage run;
        run.state.silent = silent;
        EXPECT_EQ(uninstall::RelaunchFromTemp(run.system, run.state), product::EndAtOnce(0));
        const std::vector<std::string> temp = run.TempFiles();
        ASSERT_EQ(temp.size(), 1u);
        EXPECT_EQ(temp[0].substr(0, 3), "uni");
        EXPECT_EQ(temp[0].substr(temp[0].size() - 4), ".tmp");
        EXPECT_EQ(run.m.files.FileText(kTempFolder + temp[0]), "MZ the uninstaller");
        std::vector<std::string> started;
        std::string current;
        run.m.RunNext([&](platform::System& copy) {
            started = copy.env.Arguments();
            current = copy.files.GetCurrentDirectory();
            return 0;
        });
        // The copy holds no folder of the installation open.
        EXPECT_TRUE(product::path::SameCanonicalPath(run.m.codePage, current, kTempFolder, "")) << current;
        std::vector<std::string> expected{kTempFolder + temp[0], "-delself", kUninstaller};
        if (silent) expected.emplace_back("-s");
        EXPECT_EQ(started, expected);
    }
}

TEST(RelaunchFromTemp, AFailedStepEndsWithItsExitCodeAndLeavesNoTemporaryFile) {
    const char* failingCalls[] = {"GetTempPath", "GetTempFileName", "GetModuleFileName", "CopyFile",
                                  "CreateFile",  "ReadFile",        "CreateProcess"};
    for (const char* call : failingCalls) {
        FirstStage run;
        run.m.faults.FailCall(call, 1);
        EXPECT_EQ(uninstall::RelaunchFromTemp(run.system, run.state), product::EndNormally(uninstall::kRelaunchFailed))
            << call;
        EXPECT_TRUE(run.TempFiles().empty()) << call << "\n" << run.m.files.Dump();
    }
    // A program path that a 260-byte buffer cannot hold is not cut and copied from.
    FirstStage run;
    const std::string longPath = "C:\\" + std::string(250, 'p') + "\\OrvUnInst.exe";
    run.m.files.AddFile(longPath, "MZ the uninstaller");
    run.m.env.SetProgram(longPath);
    EXPECT_EQ(uninstall::RelaunchFromTemp(run.system, run.state), product::EndNormally(uninstall::kRelaunchFailed));
    EXPECT_TRUE(run.TempFiles().empty());
}

// Another process of the same user swaps the temporary copy for a program
// of its own, just after the copy or just before the start. Whatever runs
// must be the uninstaller: the first swap is found and nothing starts; the
// second is refused, because the copy is held from the check to the start.
struct SwapCase {
    const char* name;
    const char* before;  // the call of the first stage that the swap comes just before
    bool started;
};

TEST(RelaunchFromTemp, ACopySwappedBeforeTheStartIsNeverStarted) {
    using Swap = bool (*)(platform::FileSystem&, const std::string&);
    const std::pair<const char*, Swap> swaps[] = {
        {"written over", [](platform::FileSystem& files, const std::string& copy) {
             return files.WriteFile(copy, "MZ another program");
         }},
        {"deleted and made again", [](platform::FileSystem& files, const std::string& copy) {
             return files.DeleteFile(copy) && files.WriteFile(copy, "MZ another program");
         }},
        {"renamed and made again", [](platform::FileSystem& files, const std::string& copy) {
             return files.MoveFile(copy, copy + ".mine") && files.WriteFile(copy, "MZ another program");
         }},
    };
    const SwapCase moments[] = {
        {"after the copy", "CreateFile", false},
        {"before the start", "CreateProcess", true},
    };
    for (const auto& [how, swap] : swaps) {
        for (const SwapCase& moment : moments) {
            SCOPED_TRACE(std::string(how) + " " + moment.name);
            FirstStage run;
            bool tried = false;
            bool swapped = false;
            run.m.faults.Interleave(moment.before, 1, [&] {
                tried = true;
                swapped = swap(run.m.files, kTempFolder + run.TempFiles().at(0));
            });

            const product::Outcome outcome = uninstall::RelaunchFromTemp(run.system, run.state);

            EXPECT_TRUE(tried);
            EXPECT_EQ(swapped, !moment.started);
            EXPECT_EQ(outcome, moment.started ? product::EndAtOnce(0) : product::EndNormally(uninstall::kRelaunchFailed));
            const std::vector<sim::ProcessInfo> processes = run.m.kernel.Processes();
            EXPECT_EQ(processes.size(), moment.started ? 2u : 1u);
            for (std::size_t i = 1; i < processes.size(); ++i) {
                EXPECT_EQ(run.m.files.FileText(processes[i].imagePath), "MZ the uninstaller");
            }
        }
    }
}

// --- The second stage ------------------------------------------------------------------------

// The installed sample product, with the temporary copy as the running program.
struct SecondStage : InstalledMachine {
    explicit SecondStage(const std::string& copy = kTempCopy) {
        m.files.AddFile(copy, "MZ the uninstaller");
        m.env.SetProgram(copy, {"-delself", kUninstaller});
    }
    product::Outcome Finish(const std::string& firstStage = kUninstaller) {
        return uninstall::FinishRemoval(system, state, firstStage);
    }
};

TEST(FinishRemoval, RemovesTheInstallationAndSaysSoUnlessSilent) {
    for (const bool silent : {false, true}) {
        SecondStage run;
        run.state.silent = silent;
        const std::uint64_t clock = run.m.kernel.clock;
        EXPECT_EQ(run.Finish(), product::EndNormally(0));
        EXPECT_GE(run.m.kernel.clock - clock, 1000u);
        EXPECT_FALSE(run.m.files.Exists(kInstallDir)) << run.m.files.Dump();
        // The copy's own file goes at the next start, and it is the only thing that waits for it.
        ASSERT_EQ(run.m.files.PendingRestartOperations().size(), 1u);
        EXPECT_EQ(run.m.files.PendingRestartOperations()[0].from, kTempCopy);
        const auto& shown = run.m.ui.Shown();
        ASSERT_EQ(shown.size(), silent ? 0u : 1u);
        if (silent) continue;
        EXPECT_EQ(shown[0].text, "Lumetra 6 has been completely uninstalled from this computer.");
        EXPECT_EQ(shown[0].title, "Lumetra Setup");
        EXPECT_EQ(shown[0].flags, platform::mb::Ok | platform::mb::IconExclamation);
    }
}

TEST(FinishRemoval, AFirstStageThatEndsLateIsDeletedByRetryingAndOneThatStaysAtTheNextStart) {
    SecondStage late;
    late.m.faults.FailCall("DeleteFile", 1);
    EXPECT_EQ(late.Finish(), product::EndNormally(0));
    EXPECT_FALSE(late.m.files.Exists(kInstallDir));

    // A first stage still running: its image can be renamed but not deleted.
    SecondStage stuck;
    ASSERT_TRUE(stuck.m.files.SetInUse(kUninstaller, platform::InUse::RefuseDelete));
    const std::uint64_t clock = stuck.m.kernel.clock;
    EXPECT_EQ(stuck.Finish(), product::EndNormally(0));
    EXPECT_GE(stuck.m.kernel.clock - clock, 1000u + uninstall::kFirstStageDeleteTimeoutMs);
    EXPECT_LE(stuck.m.kernel.clock - clock, 1000u + uninstall::kFirstStageDeleteTimeoutMs + 1000u);
    for (const auto& op : stuck.m.files.PendingRestartOperations())
        EXPECT_NE(op.from, kUninstaller) << "registered under a path that an installation writes";
    stuck.m.Reboot();
    EXPECT_FALSE(stuck.m.files.Exists(kInstallDir)) << stuck.m.files.Dump();
}

// The uninstaller installed again before the restart is still there after it.
TEST(FinishRemoval, AReinstallationBeforeTheRestartKeepsItsUninstaller) {
    SecondStage run;
    ASSERT_TRUE(run.m.files.SetInUse(kUninstaller, platform::InUse::RefuseDelete));
    EXPECT_EQ(run.Finish(), product::EndNormally(0));
    (void)install::InstallProduct(run.system, run.state);
    run.m.Reboot();
    EXPECT_TRUE(run.m.files.Exists(kUninstaller)) << run.m.files.Dump();
    EXPECT_TRUE(run.m.files.Exists(std::string(kInstallDir) + "\\LumApp6.exe"));
}

// Started in the installation folder, the copy leaves it before it works,
// so that the helper the shell may start when an association changes does
// not inherit it and keep it.
TEST(FinishRemoval, TheCopyLeavesTheInstallationFolderBeforeAnyWork) {
    SecondStage run;
    run.TakeOverAssociation(".png", "mspaint.exe");
    ASSERT_TRUE(run.system.files.SetCurrentDirectory(kInstallDir));
    EXPECT_EQ(run.Finish(), product::EndNormally(0));
    ASSERT_EQ(run.m.shell.NotifiedFromFolders().size(), 1u);
    EXPECT_FALSE(product::path::IsBelowFolder(run.m.codePage, run.m.shell.NotifiedFromFolders()[0] + "\\x", kInstallDir))
        << run.m.shell.NotifiedFromFolders()[0];
    EXPECT_FALSE(run.m.files.Exists(kInstallDir));
}

TEST(FinishRemoval, APathOutsideTheRegisteredInstallationIsRefusedAndChangesNothing) {
    const std::string refused[] = {
        "OrvUnInst.exe",                       // no folder: the logs would resolve in the current folder
        "X",
        "Lumetra 6\\OrvUnInst.exe",
        "C:\\Program Files\\Lumetra 6\\..\\Lumetra 6\\OrvUnInst.exe",
        "C:\\Program Files\\Lumetra 6\\",      // no file name
        std::string(fixtures::kSetupFolder) + "\\OrvUnInst.exe",  // the unpacked setup's own uninstaller
    };
    for (const auto& path : refused) {
        SecondStage run;
        EXPECT_EQ(run.Finish(path), product::EndNormally(uninstall::kRemovalRefused)) << path;
        // Only the copy's own file waits for the restart.
        ASSERT_EQ(run.m.files.PendingRestartOperations().size(), 1u) << path;
        EXPECT_EQ(run.m.files.PendingRestartOperations()[0].from, kTempCopy);
        run.m.Reboot();
        EXPECT_TRUE(run.m.files.Exists(kUninstaller)) << path;
        EXPECT_TRUE(run.m.registry.KeyExists(platform::kLocalMachine, "SOFTWARE\\Orvane\\Lumetra 6")) << path;
        EXPECT_TRUE(run.m.files.Exists(std::string(fixtures::kSetupFolder) + "\\OrvUnInst.log")) << path;
        EXPECT_TRUE(run.m.ui.Shown().empty()) << path;
    }
}

TEST(FinishRemoval, ACopyStartedOutsideTheTemporaryFolderKeepsItsFile) {
    SecondStage run("C:\\Tools\\setup.exe");
    EXPECT_EQ(run.Finish(), product::EndNormally(0));
    EXPECT_TRUE(run.m.files.PendingRestartOperations().empty());
    run.m.Reboot();
    EXPECT_TRUE(run.m.files.Exists("C:\\Tools\\setup.exe"));
}

// --- The first stage's decision ---------------------------------------------------------------

TEST(PlanRemoval, TheInstalledUninstallerGoesOnAndOneElsewhereIsRefusedWithAMessageUnlessSilent) {
    struct Case {
        std::string program;
        bool silent;
        product::Outcome expected;
        std::size_t boxes;
    } cases[] = {
        {kUninstaller, false, product::Returned(0), 0},
        {"c:\\program files\\LUMETRA 6.\\OrvUnInst.exe", false, product::Returned(0), 0},
        {std::string(fixtures::kSetupFolder) + "\\OrvUnInst.exe", false, product::EndNormally(uninstall::kRemovalRefused), 1},
        {std::string(fixtures::kSetupFolder) + "\\OrvUnInst.exe", true, product::EndNormally(uninstall::kRemovalRefused), 0},
    };
    for (const auto& c : cases) {
        InstalledMachine run;
        run.m.env.SetProgram(c.program);
        run.state.silent = c.silent;
        const std::string before = run.Snapshot();
        EXPECT_EQ(uninstall::PlanRemoval(run.system, run.state), c.expected) << c.program;
        EXPECT_EQ(run.Snapshot(), before);
        ASSERT_EQ(run.m.ui.Shown().size(), c.boxes) << c.program;
        if (c.boxes == 0) continue;
        EXPECT_EQ(run.m.ui.Shown()[0].text, "Lumetra 6 is not installed in this folder. Nothing has been uninstalled.");
        EXPECT_EQ(run.m.ui.Shown()[0].title, "Lumetra Setup");
        EXPECT_EQ(run.m.ui.Shown()[0].flags, platform::mb::Ok | platform::mb::IconError);
    }
}

// The uninstaller in a download folder, with nothing installed: the whole
// program refuses before it asks, closes or copies anything.
TEST(Uninstallation, FromADownloadFolderWithNothingInstalledDeletesNothing) {
    for (const bool silent : {false, true}) {
        sim::Machine m;
        fixtures::AddShellFolders(m);
        fixtures::AddSetupFolder(m, {6, 1, 3, 0});
        const std::string uninstaller = std::string(fixtures::kSetupFolder) + "\\OrvUnInst.exe";
        m.files.AddFile(uninstaller, "MZ the uninstaller");
        const std::string before = m.registry.Dump() + m.files.Dump();
        const auto first = m.StartProcess("\"" + uninstaller + "\"" + (silent ? " -s" : ""));
        ASSERT_TRUE(first);
        EXPECT_EQ(m.Run(*first, kSetupProcess), static_cast<std::uint32_t>(uninstall::kRemovalRefused));
        EXPECT_EQ(m.ui.Shown().size(), silent ? 0u : 1u);
        EXPECT_EQ(m.registry.Dump() + m.files.Dump(), before);
    }
}

// --- Both stages ------------------------------------------------------------------------------

TEST(Uninstallation, BothStagesRunAsTwoProcessesFromTheInstalledUninstallerToTheRestart) {
    for (const bool silent : {true, false}) {
        InstalledMachine run;
        const auto first = run.m.StartProcess("\"" + kUninstaller + "\"" + (silent ? " -s" : ""));
        ASSERT_TRUE(first);
        if (!silent) run.m.ui.Answer(platform::answer::Yes);

        EXPECT_EQ(run.m.Run(*first, kSetupProcess), 0u);
        // The first stage's file is still there; the copy has not run yet.
        EXPECT_TRUE(run.m.files.Exists(kUninstaller));
        EXPECT_EQ(run.m.RunNext(kSetupProcess), 0u) << run.m.Dump();

        EXPECT_EQ(run.m.ui.Shown().size(), silent ? 0u : 2u);
        ASSERT_EQ(run.m.files.PendingRestartOperations().size(), 1u);
        EXPECT_EQ(run.m.files.PendingRestartOperations()[0].from.rfind(kTempFolder, 0), 0u);
        run.m.Reboot();
        EXPECT_EQ(run.Snapshot(), run.before);
    }
}

// Both stages with every platform call failed in turn: whatever fails,
// nothing that was there before the installation goes, and nothing waits
// for the restart outside the installation and the temporary folder, nor
// under a path that an installation writes.
TEST(Uninstallation, AnySingleFailingCallOfEitherStageTouchesNothingOutsideTheInstallation) {
    const auto uninstall = [](InstalledMachine& run) {
        const auto first = run.m.StartProcess("\"" + kUninstaller + "\" -s");
        if (!first) return;
        (void)run.m.Run(*first, kSetupProcess);
        if (run.m.LastStarted() != *first) (void)run.m.RunNext(kSetupProcess);
    };
    InstalledMachine baseline;
    const std::uint64_t start = baseline.m.faults.TotalCalls();
    uninstall(baseline);
    const std::uint64_t calls = baseline.m.faults.TotalCalls() - start;
    baseline.m.Reboot();
    ASSERT_EQ(baseline.Snapshot(), baseline.before);
    ASSERT_GT(calls, 100u);

    for (std::uint64_t n = 1; n <= calls; ++n) {
        InstalledMachine run;
        run.m.faults.FailAnyCall(n);
        uninstall(run);
        const std::string failed = run.m.faults.LastInjected();
        for (const auto& op : run.m.files.PendingRestartOperations()) {
            const std::string folder = product::path::ParentFolder(run.m.codePage, op.from);
            const bool inTemp = product::path::SameCanonicalPath(run.m.codePage, folder, kTempFolder, "");
            const bool asideInInstallation =
                (folder == kInstallDir || product::path::IsBelowFolder(run.m.codePage, folder, kInstallDir)) &&
                op.from.substr(folder.size() + 1, 3) == product::kAsidePrefix;
            EXPECT_TRUE(inTemp || asideInInstallation || op.from == kInstallDir)
                << "call " << n << " (" << failed << ") registered " << op.from;
        }
        run.m.Reboot();
        EXPECT_EQ(run.GoneSinceBefore(), std::vector<std::string>{}) << "call " << n << " (" << failed << ")";
    }
}

// The machine as a snapshot compares it, without the temporary folder,
// where each second stage leaves its own copy for the restart.
std::string OutsideTemp(const std::string& snapshot) {
    std::string kept;
    for (std::size_t at = 0, end; at < snapshot.size(); at = end + 1) {
        end = snapshot.find('\n', at);
        const std::string line = snapshot.substr(at, end == std::string::npos ? end : end - at + 1);
        if (line.rfind(kTempFolder, 0) != 0) kept += line;
        if (end == std::string::npos) break;
    }
    return kept;
}

// Runs the installed uninstaller silently, both stages, if it is there.
void RunUninstaller(InstalledMachine& run) {
    if (!run.m.files.Exists(kUninstaller)) return;
    const auto first = run.m.StartProcess("\"" + kUninstaller + "\" -s");
    ASSERT_TRUE(first);
    (void)run.m.Run(*first, kSetupProcess);
    if (run.m.LastStarted() != *first) (void)run.m.RunNext(kSetupProcess);
}

// The second stage killed at each of its platform calls in turn: the
// installed uninstaller, run again, always finds something to finish, and
// after the restart the machine is as it was before the installation, the
// temporary copies aside. Killed after its last step but one, the deletion
// of the uninstaller, the second stage leaves the installation folder
// empty, with nothing to run: that empty folder is the one thing allowed
// to stay.
TEST(Uninstallation, ASecondStageKilledAtAnyCallIsFinishedByRunningTheUninstallerAgain) {
    const auto firstStage = [](InstalledMachine& run) {
        const auto first = run.m.StartProcess("\"" + kUninstaller + "\" -s");
        return first && run.m.Run(*first, kSetupProcess) == 0u && run.m.LastStarted() != *first;
    };
    InstalledMachine baseline;
    ASSERT_TRUE(firstStage(baseline));
    const std::uint64_t start = baseline.m.faults.TotalCalls();
    ASSERT_EQ(baseline.m.RunNext(kSetupProcess), 0u);
    const std::uint64_t calls = baseline.m.faults.TotalCalls() - start;
    ASSERT_GT(calls, 100u);

    for (std::uint64_t n = 1; n <= calls; ++n) {
        InstalledMachine run;
        ASSERT_TRUE(firstStage(run));
        run.m.faults.KillAtCall(n);
        EXPECT_EQ(run.m.RunNext(kSetupProcess), static_cast<std::uint32_t>(sim::Machine::kKilledExitCode)) << n;
        const std::string killed = run.m.faults.LastKilled();
        const bool uninstallerLeft = run.m.files.Exists(kUninstaller);
        RunUninstaller(run);
        run.m.Reboot();
        std::string after = OutsideTemp(run.Snapshot());
        const std::string emptyFolder = std::string(kInstallDir) + "\\\n";
        if (!uninstallerLeft && after.find(emptyFolder + std::string(kInstallDir)) == std::string::npos &&
            after.find(emptyFolder) != std::string::npos)
            after.erase(after.find(emptyFolder), emptyFolder.size());
        EXPECT_EQ(after, OutsideTemp(run.before)) << "killed at call " << n << " (" << killed << ")";
    }
}

}  // namespace
