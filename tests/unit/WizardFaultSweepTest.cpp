// The whole wizard walk with each of its platform calls failing in turn, on
// the simulated Windows: a user who goes on however the setup answers
// (Next on every page, Finish at the end, the default button of every
// message box) always finds a way out, the walk ends, and nothing changes
// that the same walk without a fault leaves alone.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/Handovers.h"
#include "instances/InstanceManager.h"
#include "platform/sim/Machine.h"
#include "platform/sim/SimDialogs.h"
#include "platform/sim/SimUi.h"
#include "res/ResourceIds.h"
#include "tests/unit/InstallFixtures.h"
#include "tests/unit/MachineSnapshot.h"

namespace {

// More steps than any walk needs: a user still acting after these is going
// round in circles.
constexpr int kMostSteps = 40;

struct SweepRun {
    sim::Machine m;
    product::SetupState state;
    std::vector<std::string> failures;
    int steps = 0;
    std::string stuck;  // why the user could not go on, if so

    SweepRun() {
        m.resources.UseOwnModule();
        fixtures::AddShellFolders(m);
        fixtures::AddSetupFolder(m, {6, 1, 0, 0});
        m.files.AddFolder(fixtures::kProgramFiles);
        m.files.AddFile(std::string(fixtures::kSetupFolder) + "\\agreement.txt", "LICENCE\r\n");
        (void)m.files.SetCurrentDirectory(fixtures::kSetupFolder);
        m.dialogs.OnFailure([this](const std::string& why) { failures.push_back(why); });
        m.dialogs.UseShell(m.shell);
    }

    // The user's next move, decided when the setup waits for one.
    void Act() {
        sim::SimDialogs& d = m.dialogs;
        if (++steps > kMostSteps) {
            stuck = "still going after " + std::to_string(kMostSteps) + " steps";
            return;
        }
        const platform::Window next = d.FindControl(IDD_SETUP, IDC_NEXT);
        const platform::Window cancel = d.FindControl(IDD_SETUP, IDC_CANCEL);
        if (const sim::SimMessageBox* box = d.WaitingBox()) {
            d.Answer(sim::SimUi::DefaultButton(box->flags));
        } else if (next != 0 && d.IsVisible(next) && d.IsEnabled(next)) {
            d.Click(IDC_NEXT);
        } else if (cancel != 0 && d.IsVisible(cancel) && d.IsEnabled(cancel)) {
            d.Click(IDC_CANCEL);
        } else {
            stuck = "neither a box, Next nor Cancel to press";
            return;
        }
        d.Then([this] { Act(); });
    }

    void Walk() {
        m.dialogs.Then([this] { Act(); });
        instances::COXInstanceManager instanceList(m.System());
        (void)app::BindHandovers(m.System(), state, instanceList).runInstallDriver();
    }
};

// The items whose state differs between two snapshots.
std::set<std::string> Changed(const fixtures::Snapshot& before, const fixtures::Snapshot& after) {
    std::set<std::string> changed;
    for (const auto& [item, value] : before) {
        const auto now = after.find(item);
        if (now == after.end() || now->second != value) changed.insert(item);
    }
    for (const auto& [item, value] : after) {
        if (!before.count(item)) changed.insert(item);
    }
    return changed;
}

TEST(WizardFaultSweep, EveryFailingCallLeavesAWayOutAndTouchesOnlyWhatTheWalkTouches) {
    SweepRun baseline;
    const fixtures::Snapshot before = fixtures::TakeSnapshot(baseline.m);
    const std::uint64_t callsBefore = baseline.m.faults.TotalCalls();
    baseline.Walk();
    const std::uint64_t calls = baseline.m.faults.TotalCalls() - callsBefore;
    ASSERT_TRUE(baseline.failures.empty()) << baseline.failures.front();
    ASSERT_TRUE(baseline.stuck.empty()) << baseline.stuck;
    ASSERT_TRUE(baseline.m.files.Exists("C:\\Program Files\\Lumetra 6\\LumApp6.exe"));
    const std::set<std::string> walkChanges = Changed(before, fixtures::TakeSnapshot(baseline.m));
    ASSERT_GT(calls, 100u);

    for (std::uint64_t n = 1; n <= calls; ++n) {
        SweepRun run;
        run.m.faults.FailAnyCall(n);
        run.Walk();
        const std::string context = "call " + std::to_string(n) + " (" + run.m.faults.LastInjected() + ")";
        ASSERT_EQ(run.m.faults.Injected(), 1u) << context << ": the fault did not fire";
        EXPECT_EQ(run.stuck, "") << context;
        EXPECT_TRUE(run.failures.empty()) << context << ": " << (run.failures.empty() ? "" : run.failures.front());
        EXPECT_EQ(run.m.dialogs.FindDialog(IDD_SETUP), platform::Window{0}) << context << ": the frame stayed";
        std::vector<std::string> outside;
        for (const std::string& item : Changed(before, fixtures::TakeSnapshot(run.m))) {
            if (!walkChanges.count(item)) outside.push_back(item);
        }
        EXPECT_TRUE(outside.empty()) << context << " changed " << ::testing::PrintToString(outside);
    }
}

}  // namespace
