// The folders that no installation may take as its own, and the refusal of
// such a folder given with "-instdir": before anything is asked, closed or
// written, with its own exit code and, unless silent, a message.
#include <gtest/gtest.h>

#include "app/Handovers.h"
#include "app/SetupApp.h"
#include "install/InstallDriver.h"
#include "product/SystemFolders.h"
#include "tests/unit/InstallFixtures.h"
#include "tests/unit/InstanceFixtures.h"

namespace {

constexpr const char* kCurrentVersion = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
constexpr const char* kProfileList = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";

// The folders of a 64-bit Wine prefix as the 32-bit setup sees them: the
// x86 Program Files in the registry, the 64-bit one in the environment and
// the registry's ProgramW6432Dir, and the profiles as the profile list and
// the environment name them (with "%SystemDrive%" still to expand).
void AddSystemFolders(sim::Machine& m) {
    fixtures::AddShellFolders(m);
    for (const char* folder : {"C:\\windows\\system32\\drivers", "C:\\Program Files (x86)\\Other", "C:\\Program Files",
                               "C:\\users\\user\\Documents", "C:\\users\\Public", "C:\\users\\bob", "C:\\ProgramData",
                               "C:\\Tools", "C:\\users\\Administrator\\Documents"})
        m.files.AddFolder(folder);
    m.registry.SetString(platform::kLocalMachine, kCurrentVersion, "ProgramFilesDir", "C:\\Program Files (x86)");
    m.registry.SetString(platform::kLocalMachine, kCurrentVersion, "ProgramW6432Dir", "C:\\Program Files");
    m.env.SetVariable("SystemDrive", "C:");
    m.env.SetVariable("ProgramW6432", "C:\\Program Files");
    m.env.SetVariable("USERPROFILE", "C:\\users\\user");
    m.registry.SetString(platform::kLocalMachine, kProfileList, "ProfilesDirectory", "%SystemDrive%\\users");
    m.registry.SetString(platform::kLocalMachine, kProfileList, "Public", "%SystemDrive%\\users\\Public");
    m.registry.SetString(platform::kLocalMachine, std::string(kProfileList) + "\\S-1-5-21-1-2-3-1001", "ProfileImagePath",
                         "%SystemDrive%\\users\\bob");
    m.registry.SetString(platform::kLocalMachine, std::string(kProfileList) + "\\S-1-5-21-1-2-3-500", "ProfileImagePath",
                         "C:\\users\\Administrator");
}

struct FolderCase {
    const char* folder;
    bool refused;
};

const FolderCase kFolderCases[] = {
    {"C:\\", true},
    {"c:", true},
    {"/", true},                                     // the root of the current drive
    {"C:\\WINDOWS\\.", true},
    {"C:\\windows\\system32", true},
    {"c:\\Windows\\System32\\..\\SYSTEM32\\drivers", true},
    {"C:\\Program Files", true},
    {"C:\\program files (x86)\\", true},
    {"C:\\users", true},                             // the profiles folder
    {"C:\\users\\user", true},                       // the current user's profile
    {"C:\\users\\bob", true},                        // another profile of the list
    {"C:\\users\\Public", true},
    {"\\\\server\\share", true},
    {"C:\\Program Files (x86)\\Other", false},       // a folder below Program Files is a program's
    {"C:\\Program Files\\Lumetra 6", false},
    {"C:\\users\\user\\Documents", false},
    {"C:\\windowsapps", false},                      // a name that only begins like the Windows folder
    {"C:\\Tools", false},
    {"\\\\server\\share\\Apps", false},
};

TEST(SystemFolders, RefusesRootsWindowsProgramFilesAndProfilesUnderAnySpelling) {
    sim::Machine m;
    AddSystemFolders(m);
    for (const FolderCase& c : kFolderCases) {
        EXPECT_EQ(product::IsSystemFolder(m.System(), c.folder), c.refused) << c.folder;
    }
}

// 8.3 names spell the same folders: the identity decides.
TEST(SystemFolders, RefusesShortNames) {
    sim::Machine m;
    AddSystemFolders(m);
    m.files.SetShortNameMatching(true);
    EXPECT_TRUE(product::IsSystemFolder(m.System(), "C:\\PROGRA~1"));
    EXPECT_TRUE(product::IsSystemFolder(m.System(), "C:\\users\\ADMINI~1"));
    EXPECT_TRUE(product::IsSystemFolder(m.System(), "C:\\WINDOWS\\SYSTEM32\\DRIVERS"));
    EXPECT_FALSE(product::IsSystemFolder(m.System(), "C:\\users\\ADMINI~1\\DOCUME~1"));
}

TEST(SystemFolders, ExpandsOnlyTheVariablesThatAreSet) {
    sim::Machine m;
    m.env.SetVariable("SystemDrive", "C:");
    EXPECT_EQ(product::ExpandVariables(m.System(), "%SystemDrive%\\users"), "C:\\users");
    EXPECT_EQ(product::ExpandVariables(m.System(), "%Nope%\\%SystemDrive%"), "%Nope%\\C:");
    EXPECT_EQ(product::ExpandVariables(m.System(), "50%"), "50%");
}

// A system folder given with "-instdir", or in a silent run one too long
// for the installation: the run ends before the running copies are asked
// about, with nothing changed and its exit code; for a system folder a
// message unless silent. A folder below Program Files installs.
struct PlanCase {
    const char* name;
    std::vector<std::string> arguments;
    product::Outcome end;
    std::size_t messages;
};

const PlanCase kPlanCases[] = {
    {"system32_silent", {"-s", "-instdir", "C:\\windows\\system32"}, product::EndNormally(7), 0},
    {"root_with_wizard", {"-instdir", "C:\\"}, product::EndNormally(7), 1},
    {"profile_silent", {"-instdir", "C:\\users\\user", "-s"}, product::EndNormally(7), 0},
    {"later_instdir_wins", {"-s", "-instdir", "C:\\windows", "-instdir", "C:\\Tools"}, product::Returned(0), 0},
    {"program_folder", {"-s", "-instdir", "C:\\Program Files (x86)\\Other"}, product::Returned(0), 0},
    // With "\OrvUnInst.log" the install log's path would pass 259 bytes:
    // a silent run ends before the running copies; the wizard offers the
    // default folder.
    {"too_long_silent", {"-s", "-instdir", "C:\\" + std::string(243, 'f')}, product::EndNormally(3), 0},
    {"too_long_with_wizard", {"-instdir", "C:\\" + std::string(243, 'f')}, product::Returned(0), 0},
};

void PrintTo(const PlanCase& c, std::ostream* out) { *out << c.name; }

class InstallPlan : public ::testing::TestWithParam<PlanCase> {};

TEST_P(InstallPlan, RefusesAFolderItCannotTakeBeforeAnythingElse) {
    const PlanCase& c = GetParam();
    sim::Machine m;
    AddSystemFolders(m);
    fixtures::AddSetupFolder(m, {6, 1, 0, 0});
    m.env.SetProgram(std::string(fixtures::kSetupFolder) + "\\setup.exe", c.arguments);
    const std::string before = m.registry.Dump() + m.files.Dump();
    product::SetupState state;
    state.silent = app::HasSilentFlag(m.env.Arguments()) ? 1 : 0;

    EXPECT_EQ(install::PlanInstallation(m.System(), state), c.end);
    ASSERT_EQ(m.ui.Shown().size(), c.messages);
    if (c.messages != 0) {
        EXPECT_NE(m.ui.Shown()[0].text.find("cannot be installed into this folder"), std::string::npos);
        EXPECT_EQ(m.ui.Shown()[0].flags, platform::mb::Ok | platform::mb::IconError);
    }
    EXPECT_EQ(m.registry.Dump() + m.files.Dump(), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, InstallPlan, ::testing::ValuesIn(kPlanCases),
                         [](const auto& test) { return std::string(test.param.name); });

// The whole start-up with the real hand-overs: the refusal comes before the
// running-copies question, which "setup.exe -s" still asks.
TEST(InstallPlan, StartUpEndsWithTheCodeAndNeverAsksAboutRunningCopies) {
    sim::Machine m;
    AddSystemFolders(m);
    fixtures::AddSetupFolder(m, {6, 1, 0, 0});
    instances_test::Programs programs(m);
    const platform::ProcessId copy = programs.StartCopy();
    m.env.SetProgram(std::string(fixtures::kSetupFolder) + "\\setup.exe", {"-s", "-instdir", "C:\\WINDOWS\\."});
    const std::string before = m.registry.Dump() + m.files.Dump();
    product::SetupState state;
    instances::COXInstanceManager instanceList(m.System());
    app::CSetupApp application(m.System(), state, app::BindHandovers(m.System(), state, instanceList));

    EXPECT_FALSE(application.InitInstance());
    EXPECT_EQ(application.RequestedEnd(), product::EndNormally(install::kExitSystemFolder));
    EXPECT_TRUE(m.ui.Shown().empty());
    EXPECT_TRUE(m.kernel.IsRunning(copy));
    EXPECT_EQ(m.registry.Dump() + m.files.Dump(), before);
}

}  // namespace
