// Start-up on the simulated Windows: the run mode from the arguments and the
// program's own path, the silent flag, the uninstall confirmation and the
// hand-over to each run mode, with doubles that record their calls.
#include <gtest/gtest.h>

#include <optional>

#include "app/SetupApp.h"
#include "platform/sim/Machine.h"

namespace {

// Counters and captured arguments that the handover doubles write and the tests read after
// InitInstance. A finishPath without a value means finishRemoval never ran, and silentAtFinish
// keeps -1 until it does, so a zero there proves the flag was read as false.
struct Recorded {
    int closeCalls = 0;
    bool closeInstallMode = false;
    std::string closeTitle;
    int installCalls = 0;
    int relaunchCalls = 0;
    int planCalls = 0;
    int planInstallCalls = 0;
    // How many message boxes had been shown when a plan double ran. It is written only when a
    // machine pointer is passed, so otherwise it stays 0.
    std::size_t boxesBeforePlan = 0;
    std::optional<std::string> finishPath;
    std::int32_t silentAtFinish = -1;
};

// Builds Handovers whose lambdas hold r and state by reference, so both must outlive the CSetupApp
// that keeps them. By default closing goes on, and the driver and both plans return Returned(0),
// an outcome that ends nothing.
app::Handovers RecordingHandovers(Recorded& r, product::SetupState& state,
                                  instances::Closing closeResult = instances::Closing::GoOn,
                                  product::Outcome installed = product::Returned(0),
                                  product::Outcome planned = product::Returned(0), sim::Machine* machine = nullptr) {
    app::Handovers h;
    // Both plan doubles return the same planned outcome, so a refusal reaches whichever mode the
    // program path selects.
    h.planInstall = [&r, planned, machine] {
        ++r.planInstallCalls;
        if (machine != nullptr) r.boxesBeforePlan = machine->ui.Shown().size();
        return planned;
    };
    h.planRemoval = [&r, planned, machine] {
        ++r.planCalls;
        if (machine != nullptr) r.boxesBeforePlan = machine->ui.Shown().size();
        return planned;
    };
    h.closeRunningInstances = [&r, closeResult](bool installMode, const std::vector<std::string>&,
                                                const std::string& title) {
        ++r.closeCalls;
        r.closeInstallMode = installMode;
        r.closeTitle = title;
        return closeResult;
    };
    h.runInstallDriver = [&r, installed] {
        ++r.installCalls;
        return installed;
    };
    // Returned(-1) stands for a copy that failed to start. In the UninstallFirstStage case
    // InitInstance then returns false without requesting an end.
    h.relaunchFromTemp = [&r] {
        ++r.relaunchCalls;
        return product::Returned(-1);
    };
    // state.silent is read at the moment of the call, which shows whether the silent flag was
    // parsed before the second stage was handed over.
    h.finishRemoval = [&r, &state](const std::string& path) {
        r.finishPath = path;
        r.silentAtFinish = state.silent;
        return product::EndNormally(0);
    };
    return h;
}

// The four results the parameterised test tells apart. Declined is the uninstall confirmation
// answered No, or dismissed with Enter.
enum class Mode { Install, UninstallFirstStage, FinishRemoval, Declined };

struct StartCase {
    const char* name;
    const char* program;
    std::vector<std::string> arguments;
    int answer;  // the answer to the confirmation, if one is asked
    Mode mode;
    bool confirmationAsked;
    // The expected value of state.silent after InitInstance, 0 or 1.
    std::int32_t silent;
};

const int kEnter = 0;  // no scripted answer: the user presses Enter on the default button

// A few cases show the rules the table expects. In "setup_in_folder_name", "setup" in a folder
// name still selects Install, even though the file is OrvUnInst.exe. "-install" counts only as the
// first argument, and "-delself" only counts when a path follows it. "-S" in any case, anywhere in
// the list, is silent, but "/s" is not.
const StartCase kStartCases[] = {
    {"setup_in_file_name", "C:\\Downloads\\Lumetra6Setup.exe", {}, kEnter, Mode::Install, false, 0},
    {"setup_upper_case", "C:\\Temp\\SETUP.EXE", {}, kEnter, Mode::Install, false, 0},
    {"setup_in_folder_name", "C:\\setup.exe.files\\OrvUnInst.exe", {}, kEnter, Mode::Install, false, 0},
    {"uninstaller_enter_is_no", "C:\\Program Files\\Lumetra 6\\OrvUnInst.exe", {}, kEnter, Mode::Declined, true, 0},
    {"uninstaller_answered_no", "C:\\Program Files\\Lumetra 6\\OrvUnInst.exe", {}, platform::answer::No,
     Mode::Declined, true, 0},
    {"uninstaller_answered_yes", "C:\\Program Files\\Lumetra 6\\OrvUnInst.exe", {}, platform::answer::Yes,
     Mode::UninstallFirstStage, true, 0},
    {"install_flag_any_case", "C:\\L6\\OrvUnInst.exe", {"-INSTALL"}, kEnter, Mode::Install, false, 0},
    {"install_flag_only_first", "C:\\L6\\OrvUnInst.exe", {"x", "-install"}, platform::answer::Yes,
     Mode::UninstallFirstStage, true, 0},
    {"delself_is_case_sensitive", "C:\\L6\\OrvUnInst.exe", {"-DELSELF", "C:\\L6\\OrvUnInst.exe"},
     platform::answer::Yes, Mode::UninstallFirstStage, true, 0},
    {"delself_needs_a_path", "C:\\L6\\OrvUnInst.exe", {"-delself"}, platform::answer::Yes,
     Mode::UninstallFirstStage, true, 0},
    {"delself_finishes_removal", "C:\\Temp\\uni1A.tmp", {"-delself", "C:\\Program Files\\Lumetra 6\\OrvUnInst.exe"},
     kEnter, Mode::FinishRemoval, false, 0},
    {"delself_silent_before_handover", "C:\\Temp\\uni1A.tmp",
     {"-delself", "C:\\Program Files\\Lumetra 6\\OrvUnInst.exe", "-s"}, kEnter, Mode::FinishRemoval, false, 1},
    {"silent_uninstall_asks_nothing", "C:\\L6\\OrvUnInst.exe", {"-S"}, kEnter, Mode::UninstallFirstStage, false, 1},
    {"slash_s_is_not_silent", "C:\\Temp\\setup.exe", {"/s"}, kEnter, Mode::Install, false, 0},
    {"silent_from_any_position", "C:\\Temp\\setup.exe", {"-instdir", "D:\\Apps", "-s"}, kEnter, Mode::Install,
     false, 1},
};

// Shown by its name in test names and failure messages.
void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }

class StartUp : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartUp, ChoosesRunModeAndHandsOver) {
    const StartCase& c = GetParam();
    sim::Machine machine;
    machine.env.SetProgram(c.program, c.arguments);
    // Only real answers are scripted. With kEnter the simulated box returns its default button,
    // and for the confirmation the cases expect that to decline.
    if (c.answer != kEnter) machine.ui.Answer(c.answer);
    product::SetupState state;
    Recorded r;
    app::CSetupApp application(machine.System(), state, RecordingHandovers(r, state));

    const bool result = application.InitInstance();

    EXPECT_EQ(state.silent, c.silent);
    ASSERT_EQ(machine.ui.Shown().size(), c.confirmationAsked ? 1u : 0u) << machine.Dump();
    if (c.confirmationAsked) {
        const auto& box = machine.ui.Shown().front();
        EXPECT_EQ(box.text, "This will completely uninstall Lumetra 6.\nDo you want to continue?");
        EXPECT_EQ(box.title, "Lumetra Setup");
        EXPECT_EQ(box.flags, 0x134u);
    }
    switch (c.mode) {
        case Mode::Install:
            EXPECT_EQ(r.closeCalls, 1);
            EXPECT_TRUE(r.closeInstallMode);
            EXPECT_EQ(r.closeTitle, "Lumetra Setup");
            EXPECT_EQ(r.installCalls, 1);
            EXPECT_EQ(r.relaunchCalls, 0);
            EXPECT_EQ(r.planCalls, 0);
            EXPECT_EQ(r.planInstallCalls, 1);
            EXPECT_FALSE(result);  // the driver's 0 (installed) becomes the hook's result
            // When the driver returns Returned(0), no end is requested, so RequestedEnd stays the
            // empty Outcome.
            EXPECT_EQ(application.RequestedEnd(), product::Outcome{});
            break;
        case Mode::UninstallFirstStage:
            EXPECT_EQ(r.planCalls, 1);
            EXPECT_EQ(r.closeCalls, 1);
            EXPECT_FALSE(r.closeInstallMode);
            EXPECT_EQ(r.relaunchCalls, 1);
            EXPECT_EQ(r.installCalls, 0);
            EXPECT_EQ(r.planInstallCalls, 0);
            EXPECT_FALSE(result);  // the copy failed to start: end without a message
            break;
        case Mode::FinishRemoval:
            ASSERT_TRUE(r.finishPath.has_value());
            EXPECT_EQ(*r.finishPath, "C:\\Program Files\\Lumetra 6\\OrvUnInst.exe");
            EXPECT_EQ(r.silentAtFinish, c.silent);
            EXPECT_FALSE(machine.resources.UsingOwnModule());  // handed over before the resource set-up
            EXPECT_EQ(r.closeCalls, 0);
            EXPECT_EQ(r.planCalls, 0);  // the second stage checks again by itself
            break;
        case Mode::Declined:
            EXPECT_EQ(r.planCalls, 1);
            EXPECT_FALSE(result);
            EXPECT_EQ(r.closeCalls + r.installCalls + r.relaunchCalls, 0);
            EXPECT_EQ(application.RequestedEnd(), product::EndNormally(product::kExitCancelled));
            break;
    }
    // The finish double must stay unused in every mode but FinishRemoval. Otherwise a second stage
    // would run from a first-stage start.
    if (c.mode != Mode::FinishRemoval) {
        EXPECT_FALSE(r.finishPath.has_value());
    }
}

// Each instance is named after its case, so the names in kStartCases must be unique and hold only
// letters, digits and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Cases, StartUp, ::testing::ValuesIn(kStartCases),
                         [](const auto& test) { return std::string(test.param.name); });

// Declining to close the running copies ends either mode with its own exit
// code, before any hand-over.
TEST(StartUp, DeclinedRunningCopiesEndsWithItsCodeAndNoHandOver) {
    // Both runs pass -s, so no confirmation is asked. setup.exe selects Install and the
    // uninstaller selects the first stage, so the declined closing is tested in both modes.
    for (const char* program : {"C:\\Temp\\setup.exe", "C:\\Program Files\\Lumetra 6\\OrvUnInst.exe"}) {
        sim::Machine machine;
        machine.env.SetProgram(program, {"-s"});
        product::SetupState state;
        Recorded r;
        app::CSetupApp application(machine.System(), state, RecordingHandovers(r, state, instances::Closing::Declined));

        // Unlike the other endings here, a declined closing makes InitInstance return true, and
        // the exit code comes only through RequestedEnd.
        EXPECT_TRUE(application.InitInstance());
        EXPECT_EQ(application.RequestedEnd(), product::EndNormally(instances::kExitCopiesKeptOpen)) << program;
        EXPECT_EQ(r.closeCalls, 1);
        EXPECT_EQ(r.installCalls + r.relaunchCalls, 0);
    }
}

TEST(StartUp, InstallDriverEndPassesThrough) {
    // Returned(0) is expected to leave RequestedEnd empty, while both EndNormally outcomes must
    // come back from RequestedEnd unchanged.
    for (const product::Outcome driverEnd :
         {product::Returned(0), product::EndNormally(product::kExitCancelled), product::EndNormally(2)}) {
        sim::Machine machine;
        machine.env.SetProgram("C:\\Temp\\setup.exe");
        product::SetupState state;
        Recorded r;
        app::CSetupApp application(machine.System(), state, RecordingHandovers(r, state, instances::Closing::GoOn, driverEnd));
        (void)application.InitInstance();
        EXPECT_EQ(application.RequestedEnd(), driverEnd.ending == product::Ending::None ? product::Outcome{} : driverEnd)
            << driverEnd.value;
    }
}

// Each mode decides what it may touch before it asks or closes anything; a
// refusal ends the run with the plan's exit code: the uninstaller's folder
// that is no installation, the installation's system folder.
TEST(StartUp, ARefusedPlanAsksNothingAndClosesNothing) {
    struct Case {
        const char* program;
        product::Outcome refusal;
    };
    // The two refusal codes differ, so each run shows that its own plan's code, and not a fixed
    // one, reaches RequestedEnd.
    for (const Case& c : {Case{"C:\\Downloads\\Lumetra6\\OrvUnInst.exe", product::EndNormally(4)},
                          Case{"C:\\Downloads\\Lumetra6\\setup.exe", product::EndNormally(7)}}) {
        for (const bool silent : {false, true}) {
            sim::Machine machine;
            machine.env.SetProgram(c.program, silent ? std::vector<std::string>{"-s"} : std::vector<std::string>{});
            // Yes is scripted, so a confirmation would have been accepted had it appeared. The
            // empty Shown list then proves it never did. Passing &machine lets the plan doubles
            // record boxesBeforePlan.
            machine.ui.Answer(platform::answer::Yes);
            product::SetupState state;
            Recorded r;
            app::CSetupApp application(
                machine.System(), state,
                RecordingHandovers(r, state, instances::Closing::GoOn, product::Returned(0), c.refusal, &machine));
            EXPECT_FALSE(application.InitInstance());
            EXPECT_EQ(application.RequestedEnd(), c.refusal);
            // Exactly one plan runs, the one chosen by the program name.
            EXPECT_EQ(r.planCalls + r.planInstallCalls, 1);
            EXPECT_EQ(r.boxesBeforePlan, 0u);
            EXPECT_TRUE(machine.ui.Shown().empty()) << silent;
            EXPECT_EQ(r.closeCalls + r.relaunchCalls + r.installCalls, 0) << c.program << silent;
        }
    }
}

TEST(StartUp, DeclinedConfirmationTouchesNothing) {
    sim::Machine machine;
    machine.env.SetProgram("C:\\Program Files\\Lumetra 6\\OrvUnInst.exe");
    // The registered Path matches the uninstaller's folder, so the bound planRemoval goes on to
    // the confirmation. With no scripted answer, Enter declines it.
    machine.registry.SetString(platform::kLocalMachine, "SOFTWARE\\Orvane\\Lumetra 6", "Path",
                               "C:\\Program Files\\Lumetra 6");
    const std::string before = machine.registry.Dump() + machine.files.Dump();
    product::SetupState state;
    instances::COXInstanceManager instanceList(machine.System());
    // Unlike the other tests, this one uses the real handovers from BindHandovers with a real
    // instance manager, so the registry and file dumps can catch any change.
    app::CSetupApp application(machine.System(), state, app::BindHandovers(machine.System(), state, instanceList));

    EXPECT_FALSE(application.InitInstance());
    ASSERT_EQ(machine.ui.Shown().size(), 1u);
    EXPECT_EQ(machine.ui.Shown()[0].flags, 0x134u);  // the confirmation, after the decision went through
    EXPECT_EQ(machine.registry.Dump() + machine.files.Dump(), before);
}

TEST(StartUp, ApplicationTitleComesFromTheStringTable) {
    sim::Machine machine;
    product::SetupState state;
    Recorded r;
    app::CSetupApp application(machine.System(), state, RecordingHandovers(r, state));
    EXPECT_EQ(application.Title(), "Lumetra Setup");
    // OnCommand reports ID_HELP as handled and any other id, such as 1, as not handled.
    EXPECT_TRUE(application.OnCommand(framework::ID_HELP));
    EXPECT_FALSE(application.OnCommand(1));
}

TEST(StartUp, FrameworkMessageBoxAddsTheWarningIconToANotice) {
    sim::Machine machine;
    product::SetupState state;
    Recorded r;
    app::CSetupApp application(machine.System(), state, RecordingHandovers(r, state));
    // A box shown without flags gets IconExclamation added, while an explicit icon flag is kept as
    // given.
    application.MessageBox("done");
    application.MessageBox("error", platform::mb::IconError);
    ASSERT_EQ(machine.ui.Shown().size(), 2u);
    EXPECT_EQ(machine.ui.Shown()[0].flags, platform::mb::IconExclamation);
    EXPECT_EQ(machine.ui.Shown()[0].title, "Lumetra Setup");
    EXPECT_EQ(machine.ui.Shown()[1].flags, platform::mb::IconError);
}

TEST(StartUp, IsWow64ProcessIsLookedUpAtLoad) {
    sim::Machine machine;
    product::SetupState state;
    // With the export present, a nonzero value is stored in isWow64Process. The second call, made
    // after SetIsWow64Export(false), overwrites it with 0, so the lookup is redone on each call
    // and not kept from before.
    product::ResolveIsWow64Process(state, machine.env);
    EXPECT_NE(state.isWow64Process, 0u);
    machine.env.SetIsWow64Export(false);
    product::ResolveIsWow64Process(state, machine.env);
    EXPECT_EQ(state.isWow64Process, 0u);
}

}  // namespace
