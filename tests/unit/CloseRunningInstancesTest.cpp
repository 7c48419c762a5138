// Closing the running copies of the product before files are touched, on
// the simulated Windows: who is counted, when the user is asked, what each
// copy receives, and which listed ids are left alone.
#include <gtest/gtest.h>

#include <cstdlib>

#include "instances/CloseRunningInstances.h"
#include "res/ResourceIds.h"
#include "res/ResourceTables.h"
#include "app/SetupApp.h"
#include "tests/unit/InstanceFixtures.h"
#include "tests/unit/UninstallFixtures.h"

namespace {

using instances::Closing;
using instances::COXInstanceManager;
using instances_test::Programs;
using instances_test::RawList;
using sim::PostedMessage;

const std::string kTitle = "Lumetra Setup";
// The texts as the string table holds them; string 4 with its %d replaced.
std::string TableText(std::uint32_t id) { return std::string(res::FindString(id)->text); }
const std::string kOneCopy = TableText(IDS_ONE_INSTANCE_OPEN);
const std::string kThreeCopies = [] {
    std::string text = TableText(IDS_INSTANCES_OPEN);
    return text.replace(text.find("%d"), 2, "3");
}();
const std::string kAborted = TableText(IDS_CLOSE_INSTANCES_ABORTED);
const PostedMessage kCloseRequest{0x0010, 1001, 0};
const std::vector<std::string> kInstall = {"C:\\Downloads\\Lumetra6\\setup.exe"};
const std::vector<std::string> kUninstall = {"C:\\Program Files\\Lumetra 6\\OrvUnInst.exe"};

class CloseRunningInstancesTest : public testing::Test {
protected:
    // The setup joins the list, as it does while it loads, and closes the
    // copies it finds.
    instances::Closing Close(bool installMode, const std::vector<std::string>& arguments) {
        if (!list) list = std::make_unique<COXInstanceManager>(setup);
        return instances::CloseRunningInstances(setup, *list, installMode, arguments, kTitle);
    }
    [[nodiscard]] bool Running(platform::ProcessId id) const { return machine.kernel.IsRunning(id); }
    [[nodiscard]] std::optional<std::uint32_t> ExitCode(platform::ProcessId id) const {
        return machine.kernel.Find(id)->exitCode;
    }
    [[nodiscard]] std::vector<std::string> Shown() const {
        std::vector<std::string> texts;
        for (const auto& box : machine.ui.Shown()) texts.push_back(box.text);
        return texts;
    }

    sim::Machine machine;
    platform::System& setup = machine.System();
    Programs programs{machine};
    std::unique_ptr<COXInstanceManager> list;
};

TEST_F(CloseRunningInstancesTest, AloneAsksNothingAndClosesNothing) {
    EXPECT_EQ(Close(true, kInstall), Closing::GoOn);
    EXPECT_TRUE(machine.ui.Shown().empty());
    EXPECT_EQ(machine.kernel.Find(machine.FirstProcessId())->exitCode, std::nullopt);
}

// The question names the number of other copies; Yes is its default.
TEST_F(CloseRunningInstancesTest, AsksAboutOneCopyOrAboutSeveralByNumber) {
    for (int copies : {1, 3}) {
        SCOPED_TRACE(copies);
        sim::Machine local;
        Programs others(local);
        for (int i = 0; i < copies; ++i) (void)others.StartCopy();
        COXInstanceManager setupList(local.System());
        local.ui.Answer(platform::answer::Yes);

        EXPECT_EQ(instances::CloseRunningInstances(local.System(), setupList, true, kInstall, kTitle), Closing::GoOn);
        ASSERT_EQ(local.ui.Shown().size(), 1u);
        const auto& box = local.ui.Shown()[0];
        EXPECT_EQ(box.text, copies == 1 ? kOneCopy : kThreeCopies);
        EXPECT_EQ(box.title, kTitle);
        EXPECT_EQ(box.flags, 0x34u);
    }
}

TEST_F(CloseRunningInstancesTest, NoLeavesEveryCopyRunningAndSaysWhy) {
    const auto p = programs.StartCopy();
    const auto q = programs.StartCopy();
    machine.ui.Answer(platform::answer::No);

    EXPECT_EQ(Close(true, kInstall), Closing::Declined);

    ASSERT_EQ(machine.ui.Shown().size(), 2u);
    EXPECT_EQ(machine.ui.Shown()[1].text, kAborted);
    EXPECT_EQ(machine.ui.Shown()[1].title, kTitle);
    EXPECT_EQ(machine.ui.Shown()[1].flags, 0x40u);
    for (const auto id : {p, q}) {
        EXPECT_TRUE(Running(id));
        EXPECT_EQ(programs.Received(id, kCloseRequest), 0u);
    }
}

// Each copy is asked to close and then ended with exit code 0, in list
// order; the setup's own entry is not visited.
TEST_F(CloseRunningInstancesTest, YesClosesAndEndsEachCopy) {
    const auto p = programs.StartCopy();
    const auto q = programs.StartCopy();
    machine.ui.Answer(platform::answer::Yes);
    const std::uint64_t before = machine.kernel.clock;

    EXPECT_EQ(Close(true, kInstall), Closing::GoOn);

    for (const auto id : {p, q}) {
        EXPECT_EQ(programs.Posted(id).back(), kCloseRequest);
        EXPECT_EQ(ExitCode(id), 0u);
    }
    EXPECT_TRUE(Running(machine.FirstProcessId()));
    // 10 ms after each request, and the ends are seen at once.
    EXPECT_EQ(machine.kernel.clock - before, 20u);
}

struct QuestionCase {
    const char* name;
    bool installMode;
    std::vector<std::string> arguments;
    bool asks;
};

const QuestionCase kQuestionCases[] = {
    {"InstallDashS", true, {"OrvUnInst.exe", "-install", "-s"}, false},
    {"SlashSInPositionTwo", true, {"setup.exe", "-runafter", "/s"}, false},
    {"UpperCaseLater", true, {"setup.exe", "-install", "-allusers", "/S"}, false},
    {"LoneDashS", true, {"setup.exe", "-s"}, true},
    {"LoneSlashS", true, {"setup.exe", "/s"}, true},
    {"PartOfAnArgument", true, {"setup.exe", "-install", "-silent"}, true},
    {"UninstallMode", false, {"OrvUnInst.exe"}, false},
};

void PrintTo(const QuestionCase& c, std::ostream* out) { *out << c.name; }

class QuestionTest : public CloseRunningInstancesTest, public testing::WithParamInterface<QuestionCase> {};

TEST_P(QuestionTest, IsAskedUnlessSuppressed) {
    const QuestionCase& c = GetParam();
    const auto p = programs.StartCopy();
    machine.ui.Answer(platform::answer::Yes);

    EXPECT_EQ(Close(c.installMode, c.arguments), Closing::GoOn);

    EXPECT_EQ(machine.ui.Shown().size(), c.asks ? 1u : 0u);
    EXPECT_EQ(programs.Posted(p).back(), kCloseRequest);
    EXPECT_FALSE(Running(p));
}

INSTANTIATE_TEST_SUITE_P(Arguments, QuestionTest, testing::ValuesIn(kQuestionCases),
                         [](const testing::TestParamInfo<QuestionCase>& param) { return param.param.name; });

// A copy started after the setup stands behind the setup's own entry,
// which counts among the `others` visited: it is not closed.
TEST_F(CloseRunningInstancesTest, ACopyListedAfterTheSetupKeepsRunning) {
    const auto p = programs.StartCopy();
    list = std::make_unique<COXInstanceManager>(setup);
    const auto r = programs.StartCopy();

    EXPECT_EQ(Close(false, kUninstall), Closing::GoOn);

    EXPECT_FALSE(Running(p));
    EXPECT_TRUE(Running(r));
    EXPECT_EQ(programs.Received(r, kCloseRequest), 0u);
}

// A copy without a main window gets no close request but is ended all the
// same; one whose main window has another title or style neither.
TEST_F(CloseRunningInstancesTest, ACopyWithoutMainWindowIsEndedWithoutRequest) {
    for (const char* title : {"", "lumetra 6", "OleMainThreadWndName"}) {
        SCOPED_TRACE(title);
        sim::Machine local;
        Programs others(local);
        const auto p = others.StartCopy(title);
        COXInstanceManager setupList(local.System());

        EXPECT_EQ(instances::CloseRunningInstances(local.System(), setupList, false, kUninstall, kTitle), Closing::GoOn);

        EXPECT_EQ(local.kernel.Find(p)->exitCode, 0u);
        if (*title != '\0') {
            EXPECT_TRUE(others.Posted(p).empty());
        }
    }
}

// A copy that this user may not end still gets the request, and the next
// copy is handled as usual.
TEST_F(CloseRunningInstancesTest, ACopyThatCannotBeOpenedGetsTheRequestOnly) {
    const auto p = programs.StartCopy();
    const auto q = programs.StartCopy();
    list = std::make_unique<COXInstanceManager>(setup);
    // Counting opens P, then Q; the walk opens P again: that one fails.
    machine.faults.FailCall("OpenProcess", 3);

    EXPECT_EQ(Close(false, kUninstall), Closing::GoOn);

    EXPECT_EQ(programs.Posted(p).back(), kCloseRequest);
    EXPECT_TRUE(Running(p));
    EXPECT_EQ(programs.Posted(q).back(), kCloseRequest);
    EXPECT_FALSE(Running(q));
}

// Copies that leave while the question is shown: the walk uses the list as
// it is afterwards and stops at its end.
class LeavingUi final : public platform::Ui {
public:
    explicit LeavingUi(std::function<void()> onAsk) : onAsk_(std::move(onAsk)) {}
    int MessageBox(const std::string&, const std::string&, std::uint32_t) override {
        onAsk_();
        return platform::answer::Yes;
    }

private:
    std::function<void()> onAsk_;
};

TEST_F(CloseRunningInstancesTest, AListShorterThanTheCountEndsTheWalk) {
    const auto p = programs.StartCopy();
    const auto q = programs.StartCopy();
    const auto r = programs.StartCopy();
    list = std::make_unique<COXInstanceManager>(setup);
    LeavingUi ui([&] {
        programs.Leave(q);
        programs.Leave(r);
        machine.kernel.EndProcess(q, 0);
        machine.kernel.EndProcess(r, 0);
    });
    platform::System asking{setup.registry, setup.files,   setup.env,       setup.codePage, setup.resources,
                            ui,             setup.shell,   setup.modules,   setup.processes, setup.kernel,
                            setup.windows,  setup.dialogs};

    EXPECT_EQ(instances::CloseRunningInstances(asking, *list, true, kInstall, kTitle), Closing::GoOn);

    EXPECT_EQ(ExitCode(p), 0u);
    EXPECT_EQ(programs.Posted(p).back(), kCloseRequest);
}

// Listed ids that are no running copy of the product are neither counted
// nor ended: an entry left by a copy that crashed, and an id that another
// program now has.
TEST_F(CloseRunningInstancesTest, StaleEntriesAreNeitherCountedNorEnded) {
    const auto crashed = programs.StartCopy();
    const auto p = programs.StartCopy();
    programs.Crash(crashed);
    const auto editor = programs.Start("C:\\Windows\\notepad.exe");
    list = std::make_unique<COXInstanceManager>(setup);
    ASSERT_TRUE(list->AddInstance(editor));  // as any process could write it
    RawList raw(setup.kernel);
    ASSERT_EQ(raw.Ids(), (std::vector<platform::ProcessId>{crashed, p, machine.FirstProcessId(), editor}));
    machine.ui.Answer(platform::answer::Yes);

    EXPECT_EQ(Close(true, kInstall), Closing::GoOn);

    EXPECT_EQ(Shown(), std::vector<std::string>{kOneCopy});
    EXPECT_EQ(ExitCode(p), 0u);
    EXPECT_TRUE(Running(editor));
    EXPECT_EQ(ExitCode(crashed), 3u);
    // The list is the product's too: it is left as it was.
    EXPECT_EQ(raw.Ids(), (std::vector<platform::ProcessId>{crashed, p, machine.FirstProcessId(), editor}));
}

TEST_F(CloseRunningInstancesTest, OnlyStaleEntriesAskNothing) {
    const auto crashed = programs.StartCopy();
    const auto left = programs.StartCopy();
    list = std::make_unique<COXInstanceManager>(setup);
    programs.Crash(crashed);
    programs.Leave(left);
    ASSERT_EQ(RawList(setup.kernel).Ids(), (std::vector<platform::ProcessId>{crashed, machine.FirstProcessId()}));
    EXPECT_EQ(Close(true, kInstall), Closing::GoOn);
    EXPECT_TRUE(machine.ui.Shown().empty());
}

// What a listed process runs from decides whether it is a copy; a title
// beginning with "Lumetra" never does. Ids of ended copies pass to other
// programs, so an editor showing "Lumetra notes.txt" can stand in the list.
struct ListedProcessCase {
    const char* name;
    const char* image;
    const char* title;  // "" for no window
    bool closed;
};

const ListedProcessCase kListedProcesses[] = {
    {"TheProduct", "C:\\Program Files\\Lumetra 6\\LumApp6.exe", "Lumetra 6 - Drawing.lum", true},
    {"TheProductInOtherCase", "C:\\Apps\\LUMAPP6.EXE", "Lumetra 6", true},
    {"TheProductWithoutWindow", "C:\\Apps\\LumApp6.exe", "", true},
    {"AnEditorShowingALumetraFile", "C:\\Windows\\notepad.exe", "Lumetra notes.txt - Notepad", false},
    {"AnEditorTitledLikeTheProduct", "C:\\Windows\\notepad.exe", "Lumetra 6", false},
    {"ANameEndingLikeTheProducts", "C:\\Apps\\MyLumApp6.exe", "Lumetra 6", false},
    {"AnotherRunOfThisSetup", "C:\\Users\\me\\Downloads\\setup.exe", "Lumetra Setup", true},
    {"AnotherRunOfThisSetupWithoutWindow", "C:\\Temp\\setup.exe", "", false},
    {"TheInstalledUninstaller", "C:\\Program Files\\Lumetra 6\\OrvUnInst.exe", "Lumetra Setup", true},
    {"AnotherVendorsInstaller", "C:\\Temp\\install.exe", "Lumetra Setup", false},
};

void PrintTo(const ListedProcessCase& c, std::ostream* out) { *out << c.name; }

class ListedProcessTest : public CloseRunningInstancesTest, public testing::WithParamInterface<ListedProcessCase> {};

TEST_P(ListedProcessTest, IsClosedOnlyWhenItRunsTheProductOrThisProgram) {
    const ListedProcessCase& c = GetParam();
    machine.env.SetProgram(kInstall[0]);
    const auto listed = programs.StartCopy(c.title, c.image);
    machine.ui.Answer(platform::answer::Yes);

    for (const bool installMode : {false, true}) {
        SCOPED_TRACE(installMode ? "install" : "uninstall");
        EXPECT_EQ(Close(installMode, installMode ? kInstall : kUninstall), Closing::GoOn);
        if (!c.closed) {
            EXPECT_TRUE(Running(listed));
            EXPECT_TRUE(machine.ui.Shown().empty());
            if (*c.title != '\0') {
                EXPECT_EQ(programs.Received(listed, kCloseRequest), 0u);
            }
        }
    }
    if (c.closed) {
        EXPECT_EQ(ExitCode(listed), 0u);
        if (*c.title != '\0') {
            EXPECT_EQ(programs.Received(listed, kCloseRequest), 1u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Images, ListedProcessTest, testing::ValuesIn(kListedProcesses),
                         [](const testing::TestParamInfo<ListedProcessCase>& param) { return param.param.name; });

// Ended copies take a while to go under a real Windows, and one may keep
// its files mapped meanwhile. The setup waits for their ends before files
// are touched, but not for ever. Here the system sees a copy's end only
// after the given number of looks.
class SlowEnds final : public platform::Processes {
public:
    SlowEnds(platform::Processes& real, int looksBeforeEnd) : real_(real), looksBeforeEnd_(looksBeforeEnd) {}

    [[nodiscard]] int Looks() const { return looks_; }

    platform::ProcessId GetCurrentProcessId() override { return real_.GetCurrentProcessId(); }
    std::optional<platform::StartedProcess> CreateProcess(const std::string& commandLine,
                                                          const std::string& folder) override {
        return real_.CreateProcess(commandLine, folder);
    }
    bool StartProgram(const std::string& commandLine, const std::string& folder) override {
        return real_.StartProgram(commandLine, folder);
    }
    platform::ProcessHandle OpenProcess(platform::ProcessAccess access, platform::ProcessId id) override {
        return real_.OpenProcess(access, id);
    }
    bool TerminateProcess(platform::ProcessHandle process, std::uint32_t exitCode) override {
        return real_.TerminateProcess(process, exitCode);
    }
    platform::WaitResult WaitForProcess(platform::ProcessHandle process, std::uint32_t milliseconds) override {
        const platform::WaitResult real = real_.WaitForProcess(process, milliseconds);
        if (real != platform::WaitResult::Signaled) return real;
        return ++looks_ > looksBeforeEnd_ ? real : platform::WaitResult::Timeout;
    }
    std::optional<std::uint32_t> GetExitCode(platform::ProcessHandle process) override {
        return real_.GetExitCode(process);
    }
    std::optional<std::string> GetImagePath(platform::ProcessHandle process, std::size_t bufferSize) override {
        return real_.GetImagePath(process, bufferSize);
    }
    bool CloseHandle(platform::ProcessHandle process) override { return real_.CloseHandle(process); }
    [[noreturn]] void EndProcessAtOnce(int code) override {
        real_.EndProcessAtOnce(code);
        std::abort();  // not reached
    }

private:
    platform::Processes& real_;
    int looksBeforeEnd_;
    int looks_ = 0;
};

TEST_F(CloseRunningInstancesTest, EndedCopiesAreWaitedForUpToFiveSeconds) {
    struct Case {
        int looksBeforeEnd;
        int looks;             // until the end is seen, or the last look
        std::uint64_t waited;  // milliseconds after the close request's 10
    };
    for (const Case& c : {Case{0, 1, 0}, Case{6, 7, 300}, Case{1000000, 101, 5000}}) {
        SCOPED_TRACE(c.looksBeforeEnd);
        sim::Machine local;
        Programs copies(local);
        const auto p = copies.StartCopy();
        platform::System& real = local.System();
        SlowEnds slow(real.processes, c.looksBeforeEnd);
        platform::System system{real.registry, real.files,   real.env, real.codePage, real.resources, real.ui,
                                real.shell,    real.modules, slow,     real.kernel,   real.windows, real.dialogs};
        COXInstanceManager setupList(system);
        const std::uint64_t before = local.kernel.clock;

        EXPECT_EQ(instances::CloseRunningInstances(system, setupList, false, kUninstall, kTitle), Closing::GoOn);

        EXPECT_FALSE(local.kernel.IsRunning(p));
        EXPECT_EQ(slow.Looks(), c.looks);
        EXPECT_EQ(local.kernel.clock - before, 10 + c.waited);
    }
}

TEST_F(CloseRunningInstancesTest, AnUnreadableListClosesNothing) {
    const auto p = programs.StartCopy();
    list = std::make_unique<COXInstanceManager>(setup);
    machine.faults.FailCall("MapViewOfFile", 1);
    EXPECT_EQ(Close(true, kInstall), Closing::GoOn);
    EXPECT_TRUE(machine.ui.Shown().empty());
    EXPECT_TRUE(Running(p));
}

// A copy that hung while it holds the list mutex: the copies cannot be
// found, so neither the setup nor the uninstaller may touch anything. Each
// waits 30 seconds in all, says why it stops unless silent, and ends with
// kExitListBusy; the machine and the hung copy stay as they were.
struct ListBusyCase {
    const char* name;
    std::string program;
    const char* arguments;
    bool silent;
    bool confirms;  // the uninstall confirmation comes first
};

TEST(ListBusy, TheSetupAndTheUninstallerStopAfterTheWaitAndSayWhy) {
    const ListBusyCase cases[] = {
        {"setup", std::string(fixtures::kSetupFolder) + "\\setup.exe", "", false, false},
        {"silent setup", std::string(fixtures::kSetupFolder) + "\\setup.exe", " -s", true, false},
        {"uninstaller", std::string(fixtures::kInstallDir) + "\\OrvUnInst.exe", "", false, true},
        {"silent uninstaller", std::string(fixtures::kInstallDir) + "\\OrvUnInst.exe", " -s", true, false},
    };
    for (const ListBusyCase& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::InstalledMachine run;
        run.m.files.AddFile(std::string(fixtures::kSetupFolder) + "\\setup.exe", "MZ the setup");
        Programs copies(run.m);
        const auto hung = copies.StartCopy();
        copies.HoldList(hung);
        const std::string before = run.Snapshot();
        const auto started = run.m.StartProcess("\"" + c.program + "\"" + c.arguments);
        ASSERT_TRUE(started);
        if (c.confirms) run.m.ui.Answer(platform::answer::Yes);
        const std::uint64_t clock = run.m.kernel.clock;

        EXPECT_EQ(run.m.Run(*started, [](platform::System& system) { return app::RunSetupProcess(system); }),
                  static_cast<std::uint32_t>(instances::kExitListBusy));

        EXPECT_EQ(run.m.kernel.clock - clock, instances::kListWaitMs);
        std::vector<std::string> shown;
        for (const auto& box : run.m.ui.Shown()) shown.push_back(box.text);
        if (!c.silent) {
            ASSERT_FALSE(shown.empty());
            EXPECT_EQ(shown.back(), TableText(IDS_LIST_BUSY));
            EXPECT_EQ(run.m.ui.Shown().back().title, kTitle);
            EXPECT_EQ(run.m.ui.Shown().back().flags, 0x10u);
        } else {
            EXPECT_TRUE(shown.empty());
        }
        EXPECT_EQ(run.Snapshot(), before);
        EXPECT_TRUE(run.m.kernel.IsRunning(hung));
        EXPECT_EQ(run.m.kernel.Processes().size(), 3u);  // nothing else was started
    }
}

}  // namespace
