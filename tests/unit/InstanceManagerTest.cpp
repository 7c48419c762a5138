// The shared instance list on the simulated Windows: joining, leaving,
// notifications, the limits of the list and the main-window rules, read
// back raw by name and offset as the product would read them.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "app/SetupApp.h"
#include "instances/InstanceManager.h"
#include "tests/unit/InstanceFixtures.h"

namespace {

using instances::COXInstanceManager;
using instances_test::Programs;
using instances_test::RawList;
using sim::PostedMessage;

class InstanceManagerTest : public testing::Test {
protected:
    sim::Machine machine;
    platform::System& setup = machine.System();
    Programs programs{machine};
    RawList raw{machine.System().kernel};
    const platform::ProcessId self = machine.FirstProcessId();

    // Ids that no simulated process has, for filling the list.
    static constexpr platform::ProcessId kFiller = 0x100000;
    // Fills the list that holds this process alone up to 1000 entries.
    static void FillList(COXInstanceManager& list) {
        for (platform::ProcessId slot = 1; slot < 1000; ++slot) ASSERT_TRUE(list.AddInstance(kFiller + slot));
    }
};

TEST_F(InstanceManagerTest, AloneCreatesResetsAndRegistersThenLeavesNoTrace) {
    {
        COXInstanceManager list(setup);
        EXPECT_EQ(raw.Format(), 1u);
        EXPECT_EQ(raw.Ids(), std::vector<platform::ProcessId>{self});
        EXPECT_EQ(list.CountInstances(), 1);
        std::vector<platform::ProcessId> ids;
        ASSERT_TRUE(list.GetInstanceIds(ids));
        EXPECT_EQ(ids, std::vector<platform::ProcessId>{self});
        // Each region rounded up to the 64 KiB granularity.
        EXPECT_TRUE(raw.Holds(131072));
        EXPECT_FALSE(raw.Holds(131073));
        EXPECT_TRUE(machine.kernel.NameExists(instances_test::kListMutexName));
        EXPECT_TRUE(machine.kernel.NameExists(instances_test::kAdditionalMutexName));
    }
    // Its last holder gone, every object of the list has gone with it.
    EXPECT_FALSE(machine.kernel.NameExists(instances_test::kMappingName));
    EXPECT_FALSE(machine.kernel.NameExists(instances_test::kListMutexName));
    EXPECT_FALSE(machine.kernel.NameExists(instances_test::kAdditionalMutexName));
    EXPECT_EQ(machine.kernel.OpenHandles(self), 0u) << machine.Dump();
}

TEST_F(InstanceManagerTest, JoiningNotifiesTheListedCopiesThenAppends) {
    const auto p = programs.StartCopy();
    const auto q = programs.StartCopy();
    // A window the joining process has already: it is not told of itself.
    const auto own = machine.kernel.CreateWindow(self, "Lumetra Setup");
    COXInstanceManager list(setup);

    EXPECT_TRUE(machine.kernel.Posted(own).empty());
    EXPECT_EQ(raw.Ids(), (std::vector<platform::ProcessId>{p, q, self}));
    EXPECT_EQ(list.CountInstances(), 3);
    // The list was made by P; nobody reset it afterwards.
    EXPECT_EQ(raw.Format(), 1u);
    const PostedMessage qJoined{instances_test::kWmInstanceAdded, 0, static_cast<std::intptr_t>(q)};
    const PostedMessage selfJoined{instances_test::kWmInstanceAdded, 0, static_cast<std::intptr_t>(self)};
    EXPECT_EQ(programs.Posted(p), (std::vector<PostedMessage>{qJoined, selfJoined}));
    EXPECT_EQ(programs.Posted(q), std::vector<PostedMessage>{selfJoined});
}

TEST_F(InstanceManagerTest, RemovingFromTheMiddleMovesTheRestDownAndNotifiesThem) {
    const auto p = programs.StartCopy();
    const auto q = programs.StartCopy();
    const auto r = programs.StartCopy();
    const std::size_t postedToQ = programs.Posted(q).size();

    programs.Leave(q);

    EXPECT_EQ(raw.Count(), 2u);
    EXPECT_EQ(raw.Ids(), (std::vector<platform::ProcessId>{p, r}));
    EXPECT_EQ(raw.Slot(2), 0u);
    const PostedMessage qLeft{instances_test::kWmInstanceRemoved, 0, static_cast<std::intptr_t>(q)};
    EXPECT_EQ(programs.Posted(p).back(), qLeft);
    EXPECT_EQ(programs.Posted(r).back(), qLeft);
    EXPECT_EQ(programs.Posted(q).size(), postedToQ);
}

TEST_F(InstanceManagerTest, RemovingAnIdThatIsNotListedChangesAndPostsNothing) {
    const auto p = programs.StartCopy();
    COXInstanceManager list(setup);
    const std::size_t posted = programs.Posted(p).size();

    EXPECT_FALSE(list.RemoveInstance(0x7777));
    EXPECT_FALSE(list.RemoveInstance(0));  // the value of the free slots

    EXPECT_EQ(raw.Ids(), (std::vector<platform::ProcessId>{p, self}));
    EXPECT_EQ(programs.Posted(p).size(), posted);
}

TEST_F(InstanceManagerTest, AFullListTakesNoMoreAndFreesItsLastSlot) {
    COXInstanceManager list(setup);
    FillList(list);
    ASSERT_EQ(raw.Count(), 1000u);

    EXPECT_FALSE(list.AddInstance(0x9999));
    EXPECT_EQ(raw.Count(), 1000u);
    EXPECT_EQ(raw.Slot(999), kFiller + 999);

    EXPECT_TRUE(list.RemoveInstance(kFiller + 999));
    EXPECT_EQ(raw.Count(), 999u);
    EXPECT_EQ(raw.Slot(999), 0u);
}

TEST_F(InstanceManagerTest, AProcessThatFindsTheListFullRunsUnregistered) {
    COXInstanceManager list(setup);
    FillList(list);
    const auto late = programs.Start();
    programs.Join(late);
    EXPECT_EQ(raw.Count(), 1000u);
    programs.Leave(late);
    EXPECT_EQ(raw.Count(), 1000u);
    EXPECT_EQ(raw.Slot(0), self);
}

// Another process may write anything into the count. Whatever it holds, no
// operation reads or writes outside the 1000 slots: the count is taken as
// 0 when negative and as 1000 when larger.
struct CountCase {
    const char* name;
    std::uint32_t stored;
    std::int32_t counted;
    bool added;
};

void PrintTo(const CountCase& c, std::ostream* out) { *out << c.name; }

class StoredCountTest : public InstanceManagerTest, public testing::WithParamInterface<CountCase> {};

TEST_P(StoredCountTest, StaysWithinTheSlots) {
    const CountCase& c = GetParam();
    COXInstanceManager list(setup);
    raw.SetWord(4, c.stored);

    EXPECT_EQ(list.CountInstances(), c.counted);
    std::vector<platform::ProcessId> ids;
    ASSERT_TRUE(list.GetInstanceIds(ids));
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(c.counted));
    EXPECT_EQ(list.AddInstance(0x4444), c.added);
    (void)list.RemoveInstance(self);

    // The format word stays, and nothing past the last slot was written.
    EXPECT_EQ(raw.Format(), 1u);
    EXPECT_TRUE(raw.Holds(65536));
    for (std::size_t offset = 4008; offset < 65536; offset += 4) {
        ASSERT_EQ(raw.Word(offset), 0u) << "offset " << offset;
    }
}

const CountCase kCountCases[] = {
    {"Negative", 0xFFFFFFFFu, 0, true},
    {"MostNegative", 0x80000000u, 0, true},
    {"JustAboveTheLimit", 1001, 1000, false},
    {"Huge", 0x7FFFFFFFu, 1000, false},
};

INSTANTIATE_TEST_SUITE_P(Count, StoredCountTest, testing::ValuesIn(kCountCases),
                         [](const testing::TestParamInfo<CountCase>& param) { return param.param.name; });

TEST_F(InstanceManagerTest, WithoutTheMappingEveryOperationFailsAndNothingIsLocked) {
    machine.faults.FailCall("CreateFileMapping", 1);
    COXInstanceManager list(setup);
    std::vector<platform::ProcessId> ids{42};
    EXPECT_EQ(list.CountInstances(), 0);
    EXPECT_FALSE(list.GetInstanceIds(ids));
    EXPECT_EQ(ids, std::vector<platform::ProcessId>{42});
    EXPECT_FALSE(list.AddInstance(8));
    EXPECT_FALSE(list.RemoveInstance(self));
}

// A name held by another kind of object leaves the list unavailable rather
// than worked on without its lock; the mapping is then not even made.
TEST_F(InstanceManagerTest, AMutexNameHeldByAnotherKindOfObjectLeavesTheListAlone) {
    for (const std::string& name : {instances_test::kListMutexName, instances_test::kAdditionalMutexName}) {
        SCOPED_TRACE(name);
        sim::Machine local;
        const auto squatter = Programs(local).Start("C:\\Tools\\Squatter.exe");
        auto held = local.Process(squatter).System().kernel.CreateFileMapping(name, 4096);
        ASSERT_EQ(held.how, platform::Named::Created);

        COXInstanceManager list(local.System());
        EXPECT_EQ(list.CountInstances(), 0);
        EXPECT_FALSE(local.kernel.NameExists(instances_test::kMappingName));
    }
}

// A copy that ended while holding the list mutex leaves it abandoned; the
// next process acquires it and goes on with the list as it is.
TEST_F(InstanceManagerTest, AnAbandonedListMutexCountsAsAcquired) {
    const auto p = programs.StartCopy();
    const auto q = programs.StartCopy();  // keeps the list's objects alive
    auto& kernel = machine.Process(p).System().kernel;
    auto mutex = kernel.CreateMutex(instances_test::kListMutexName);
    ASSERT_EQ(kernel.WaitForMutex(mutex.handle, 0), platform::WaitResult::Signaled);
    programs.Crash(p);

    COXInstanceManager list(setup);
    EXPECT_EQ(raw.Ids(), (std::vector<platform::ProcessId>{p, q, self}));
    EXPECT_EQ(list.CountInstances(), 3);
}

// A copy that hung while it holds the list mutex, before this process
// joins the list or after: the first wait ends after kListWaitMs; then the
// list is busy, no operation (leaving the list included) waits again, and
// the list stays as it was.
TEST_F(InstanceManagerTest, AListHeldForEverIsWaitedForOnceAndThenBusy) {
    for (const bool heldBeforeJoining : {true, false}) {
        SCOPED_TRACE(heldBeforeJoining ? "held before joining" : "held after joining");
        sim::Machine local;
        Programs copies(local);
        const auto p = copies.StartCopy();
        if (heldBeforeJoining) copies.HoldList(p);
        const std::uint64_t before = local.kernel.clock;
        std::vector<platform::ProcessId> listed;
        {
            COXInstanceManager list(local.System());
            listed = RawList(local.System().kernel).Ids();
            if (!heldBeforeJoining) copies.HoldList(p);
            EXPECT_EQ(list.CountInstances(), 0);
            EXPECT_EQ(local.kernel.clock - before, instances::kListWaitMs);
            EXPECT_TRUE(list.ListBusy());
            std::vector<platform::ProcessId> ids;
            EXPECT_FALSE(list.GetInstanceIds(ids));
            EXPECT_FALSE(list.AddInstance(0x4242));
        }
        EXPECT_EQ(local.kernel.clock - before, instances::kListWaitMs);
        EXPECT_EQ(RawList(local.System().kernel).Ids(), listed);
    }
}

// Between the creation of the mapping and its reset, another process may
// open the new mapping and register: the list mutex is held over that
// window, so that process waits and its entry is never wiped by the reset.
class WatchCreation final : public platform::KernelObjects {
public:
    WatchCreation(platform::KernelObjects& real, std::function<void()> afterCreation)
        : real_(real), afterCreation_(std::move(afterCreation)) {}

    platform::NamedObject<platform::MutexHandle> CreateMutex(const std::string& name) override {
        return real_.CreateMutex(name);
    }
    platform::WaitResult WaitForMutex(platform::MutexHandle mutex, std::uint32_t milliseconds) override {
        return real_.WaitForMutex(mutex, milliseconds);
    }
    bool ReleaseMutex(platform::MutexHandle mutex) override { return real_.ReleaseMutex(mutex); }
    bool CloseMutex(platform::MutexHandle mutex) override { return real_.CloseMutex(mutex); }
    platform::NamedObject<platform::MappingHandle> CreateFileMapping(const std::string& name,
                                                                     std::uint32_t size) override {
        auto mapping = real_.CreateFileMapping(name, size);
        if (mapping.how == platform::Named::Created) afterCreation_();
        return mapping;
    }
    platform::MappedView MapView(platform::MappingHandle mapping, std::size_t size) override {
        return real_.MapView(mapping, size);
    }
    bool UnmapView(platform::MappedView view) override { return real_.UnmapView(view); }
    bool CloseMapping(platform::MappingHandle mapping) override { return real_.CloseMapping(mapping); }
    std::uint32_t AllocationGranularity() override { return real_.AllocationGranularity(); }

private:
    platform::KernelObjects& real_;
    std::function<void()> afterCreation_;
};

TEST_F(InstanceManagerTest, TheListIsLockedFromItsCreationUntilItsReset) {
    const auto other = programs.Start();
    auto& otherKernel = machine.Process(other).System().kernel;
    std::optional<platform::WaitResult> otherLock;
    WatchCreation watched(setup.kernel, [&] {
        platform::ScopedMutex mutex(otherKernel, otherKernel.CreateMutex(instances_test::kListMutexName).handle);
        otherLock = otherKernel.WaitForMutex(mutex.Get(), 0);
        if (otherLock == platform::WaitResult::Signaled) (void)otherKernel.ReleaseMutex(mutex.Get());
    });
    platform::System system{setup.registry, setup.files,   setup.env,       setup.codePage, setup.resources,
                            setup.ui,       setup.shell,   setup.modules,   setup.processes, watched,
                            setup.windows,  setup.dialogs};

    COXInstanceManager list(system);

    EXPECT_EQ(otherLock, platform::WaitResult::Timeout);
    EXPECT_EQ(raw.Ids(), std::vector<platform::ProcessId>{self});
}

// --- The main window -----------------------------------------------------------

struct WindowCase {
    const char* name;
    const char* title;
    std::uint32_t exStyle;
    bool owned;
    bool isMain;
};

const WindowCase kWindowCases[] = {
    {"TitledWithTheDocument", "Lumetra 6 - Drawing.lum", 0, false, true},
    {"TitleIsTheWordAlone", "Lumetra", 0, false, true},
    {"LowerCaseTitle", "lumetra 6 - Drawing.lum", 0, false, false},
    {"OwnedDialog", "Lumetra 6 Options", 0, true, false},
    {"ToolWindow", "Lumetra 6 Tools", 0x80, false, false},
    {"ToolWindowAmongOtherStyles", "Lumetra 6 Tools", 0x80 | 0x8, false, false},
    {"OtherExtendedStyles", "Lumetra 6", 0x100 | 0x8, false, true},
    {"OleHelper", "OleMainThreadWndName", 0, false, false},
    {"DdeHelper", "DDE Server Window", 0, false, false},
    {"Untitled", "", 0, false, false},
    {"ProductNameLater", "Drawing.lum - Lumetra 6", 0, false, false},
};

void PrintTo(const WindowCase& c, std::ostream* out) { *out << c.name; }

class MainWindowTest : public InstanceManagerTest, public testing::WithParamInterface<WindowCase> {};

TEST_P(MainWindowTest, FollowsTheRules) {
    const WindowCase& c = GetParam();
    const auto p = programs.Start();
    const auto owner = c.owned ? machine.kernel.CreateWindow(p, "Main") : platform::WindowHandle{};
    const auto window = machine.kernel.CreateWindow(p, c.title, c.exStyle, owner);
    const auto found = instances::FindMainWindow(setup.windows, p);
    EXPECT_EQ(found, c.isMain ? window : platform::WindowHandle{});
}

INSTANTIATE_TEST_SUITE_P(Window, MainWindowTest, testing::ValuesIn(kWindowCases),
                         [](const testing::TestParamInfo<WindowCase>& param) { return param.param.name; });

TEST_F(InstanceManagerTest, TheMainWindowIsTheFirstPassingOneOfThatProcessInZOrder) {
    const auto p = programs.Start();
    const auto q = programs.Start();
    const auto behind = machine.kernel.CreateWindow(p, "Lumetra 6 - Behind.lum");
    const auto front = machine.kernel.CreateWindow(p, "Lumetra 6 - Front.lum");
    (void)machine.kernel.CreateWindow(q, "Lumetra 6 - Other.lum");
    (void)machine.kernel.CreateWindow(p, "OleMainThreadWndName");

    EXPECT_EQ(instances::FindMainWindow(setup.windows, p), front);
    machine.kernel.DestroyWindow(front);
    EXPECT_EQ(instances::FindMainWindow(setup.windows, p), behind);
    machine.kernel.DestroyWindow(behind);
    EXPECT_EQ(instances::FindMainWindow(setup.windows, p), platform::WindowHandle{});
}

// A listed copy without a main window is not notified; the others are.
TEST_F(InstanceManagerTest, ACopyWithoutMainWindowIsNotNotified) {
    const auto hidden = programs.StartCopy("OleMainThreadWndName");
    const auto shown = programs.StartCopy();
    COXInstanceManager list(setup);
    EXPECT_TRUE(programs.Posted(hidden).empty());
    EXPECT_EQ(programs.Posted(shown).size(), 1u);
}


// --- The setup process's membership ---------------------------------------------

// Every run is listed from before start-up until the process-wide objects
// are destroyed at its normal end; an end at once leaves its entry behind.
struct EndCase {
    const char* name;
    std::string arguments;
    product::Outcome relaunch;
    bool staysListed;
};

const EndCase kEndCases[] = {
    {"RelaunchFails", "-s", product::Returned(-1), false},
    {"RelaunchEndsAtOnce", "-s", product::EndAtOnce(0), true},
    {"FinishRemovalEndsNormally", "-delself \"C:\\Program Files\\Lumetra 6\\OrvUnInst.exe\"", product::Returned(-1),
     false},
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

class SetupMembershipTest : public InstanceManagerTest, public testing::WithParamInterface<EndCase> {};

TEST_P(SetupMembershipTest, FollowsTheEndOfTheProcess) {
    const EndCase& c = GetParam();
    const auto p = programs.StartCopy();
    ASSERT_TRUE(machine.files.AddFile("C:\\Temp\\OrvUnInst.exe", "MZ setup"));
    const auto started = machine.StartProcess("\"C:\\Temp\\OrvUnInst.exe\" " + c.arguments);
    ASSERT_TRUE(started) << machine.Dump();
    const platform::ProcessId run = *started;

    std::vector<platform::ProcessId> listedDuringStartUp;
    app::Handovers handovers;
    handovers.closeRunningInstances = [&](bool, const std::vector<std::string>&, const std::string&) {
        listedDuringStartUp = RawList(machine.Process(run).System().kernel).Ids();
        return instances::Closing::GoOn;
    };
    handovers.runInstallDriver = [] { return product::Returned(1); };
    handovers.planInstall = [] { return product::Returned(0); };
    handovers.planRemoval = [] { return product::Returned(0); };
    handovers.relaunchFromTemp = [&] { return c.relaunch; };
    handovers.finishRemoval = [&](const std::string&) {
        listedDuringStartUp = RawList(machine.Process(run).System().kernel).Ids();
        return product::EndNormally(0);
    };

    machine.RunNext([&](platform::System& system) { return app::RunSetupProcess(system, handovers); });

    EXPECT_EQ(listedDuringStartUp, (std::vector<platform::ProcessId>{p, run}));
    const auto expected = c.staysListed ? std::vector<platform::ProcessId>{p, run} : std::vector<platform::ProcessId>{p};
    EXPECT_EQ(raw.Ids(), expected);
    const PostedMessage left{instances_test::kWmInstanceRemoved, 0, static_cast<std::intptr_t>(run)};
    EXPECT_EQ(programs.Received(p, left), c.staysListed ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(End, SetupMembershipTest, testing::ValuesIn(kEndCases),
                         [](const testing::TestParamInfo<EndCase>& param) { return param.param.name; });

}  // namespace
