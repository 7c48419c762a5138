// Detection of an existing installation on the simulated Windows: the setup
// folder, file versions, the scope and the program group of an earlier
// installation.
#include "install/Detection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/Machine.h"
#include "tests/contract/VersionImage.h"

namespace {

using platform::kCurrentUser;
using platform::kLocalMachine;

// Each test gets a fresh simulated machine, the System view over it and an empty SetupState that
// the functions under test read or fill.
class DetectionTest : public ::testing::Test {
protected:
    void SetProduct(const std::string& name, const std::string& value) {
        machine.registry.SetString(kLocalMachine, product::kProductKey, name, value);
    }

    sim::Machine machine;
    platform::System& system = machine.System();
    product::SetupState state;
};

// The folder is everything before the last backslash. A program at a drive root therefore gives
// "C:" with no backslash, and a bare file name gives an empty folder.
TEST_F(DetectionTest, TheSetupFolderIsTheProgramPathBeforeItsLastBackslash) {
    struct Case {
        int codePage;
        std::string program;
        std::string folder;
    };
    const std::vector<Case> cases = {
        {1252, "C:\\Setup\\setup.exe", "C:\\Setup"},
        {1252, "C:\\setup.exe", "C:"},
        {1252, "setup.exe", ""},
        // 0x95 0x5C is one character: its second byte is no backslash.
        {932, "C:\\\x95\x5Csetup.exe", "C:"},
    };
    for (const auto& c : cases) {
        // The code page is switched per case because the backslash search must step over
        // double-byte characters rather than match single bytes.
        machine.codePage.Use(c.codePage);
        machine.env.SetProgram(c.program);
        EXPECT_EQ(install::GetSetupFolder(system), c.folder) << c.program;
    }
}

TEST_F(DetectionTest, AFileVersionIsReadFromTheVersionResourceOrIsAllZero) {
    const std::string exe = "C:\\Apps\\LumApp6.exe";
    const std::string image = testimage::LibraryImage(testimage::FileVersion{6, 1, 20, 3});
    struct Case {
        const char* what;
        std::optional<std::string> bytes;
        const char* failingCall;
        product::ProductVersion version;
    };
    // A version resource on its own, without a full image, still reads, and its fields reach
    // 65535. In the last three cases the file is a good image, but the named call fails on its
    // first use.
    const std::vector<Case> cases = {
        {"an image", image, nullptr, {6, 1, 20, 3}},
        {"the resource alone", testimage::VersionResource({65535, 0, 1, 65534}), nullptr, {65535, 0, 1, 65534}},
        {"no such file", std::nullopt, nullptr, {}},
        {"an image without a version resource", testimage::LibraryImage(std::nullopt), nullptr, {}},
        {"a text file", std::string("File Copy: LumApp6.exe\n"), nullptr, {}},
        {"the size cannot be read", image, "GetFileVersionInfoSize", {}},
        {"the information cannot be read", image, "GetFileVersionInfo", {}},
        {"the root block has no fixed information", image, "VerQueryValue", {}},
    };
    for (const auto& c : cases) {
        sim::Machine fresh;
        if (c.bytes) fresh.files.AddFile(exe, *c.bytes);
        if (c.failingCall) fresh.faults.FailCall(c.failingCall, 1);
        product::SetupState run;
        run.productVersion = {9, 9, 9, 9};  // a version read before is replaced
        install::ReadFileVersion(fresh.System(), run, exe);
        // The four fields are compared one by one, so a failure shows which of them differs.
        EXPECT_EQ(run.productVersion.major, c.version.major) << c.what;
        EXPECT_EQ(run.productVersion.minor, c.version.minor) << c.what;
        EXPECT_EQ(run.productVersion.third, c.version.third) << c.what;
        EXPECT_EQ(run.productVersion.fourth, c.version.fourth) << c.what;
    }
}

// Only the exact value "B" means all users. "b", "B " with a trailing blank, "A", an empty value
// and a missing value all give false.
TEST_F(DetectionTest, OnlyExactlyBMeansAllUsers) {
    struct Case {
        std::optional<std::string> value;
        bool allUsers;
    };
    const std::vector<Case> cases = {
        {"B", true}, {"A", false}, {"b", false}, {"B ", false}, {"", false}, {std::nullopt, false},
    };
    for (const auto& c : cases) {
        sim::Machine fresh;
        // A missing value is made by not writing the value at all.
        if (c.value) fresh.registry.SetString(kLocalMachine, product::kProductKey, "AllUsers", *c.value);
        EXPECT_EQ(install::ReadPreviousScope(fresh.System()), c.allUsers) << c.value.value_or("(missing)");
    }
}

// --- The program group of an earlier installation -----------------------------------

constexpr const char* kInstallDir = "C:\\Apps\\Lumetra 6";
constexpr const char* kCommonPrograms = "C:\\Documents and Settings\\All Users\\Start Menu\\Programs";
constexpr const char* kUserPrograms = "C:\\Documents and Settings\\user\\Start Menu\\Programs";

// Builds a log line in the form "Shell Link: <folder>\<rest>", the kind of line RecoverGroupName
// looks for.
std::string Link(const std::string& folder, const std::string& rest) { return "Shell Link: " + folder + "\\" + rest; }

// The common Programs folder is stored in another case than the log uses, so matching must ignore
// case. The user's Programs folder ends in a backslash. Both Startup folders lie under Programs,
// so links placed there must not be taken for a group. groupName starts as "unchanged" to show
// whether anything was written.
class RecoverGroupNameTest : public DetectionTest {
protected:
    RecoverGroupNameTest() {
        // The registry spells the all-users folder in another case than the log.
        machine.registry.SetString(kLocalMachine, product::kShellFoldersKey, "Common Programs",
                                   "c:\\documents and settings\\all users\\start menu\\PROGRAMS");
        machine.registry.SetString(kLocalMachine, product::kShellFoldersKey, "Common Startup",
                                   std::string(kCommonPrograms) + "\\Startup");
        machine.registry.SetString(kCurrentUser, product::kShellFoldersKey, "Programs", std::string(kUserPrograms) + "\\");
        machine.registry.SetString(kCurrentUser, product::kShellFoldersKey, "Startup",
                                   std::string(kUserPrograms) + "\\Startup");
        state.installDir = kInstallDir;
        state.groupName = "unchanged";
    }
    void WriteLog(const std::string& name, const std::vector<std::string>& lines) {
        std::string text;
        for (const auto& line : lines) text += line + "\r\n";
        machine.files.AddFile(std::string(kInstallDir) + "\\" + name, text);
    }
};

// Worked: the link "Orvane\Lumetra 6\Uninstall Lumetra 6.lnk" under the common Programs folder
// gives the path between that folder and the last backslash, "Orvane\Lumetra 6". A link placed
// directly in Programs writes an empty group rather than leaving "unchanged".
TEST_F(RecoverGroupNameTest, TheGroupIsTheLinksFolderBelowThePrograms) {
    struct Case {
        const char* what;
        std::int32_t allUsers;
        std::vector<std::string> lines;
        std::string group;
    };
    const std::string desktop = "C:\\Documents and Settings\\All Users\\Desktop";
    // When several lines match, the last matching one wins, and a later Startup line does not undo
    // it. With allUsers 0, only the user's folders count. A line that does not begin with the tag
    // is ignored.
    const std::vector<Case> cases = {
        {"all users", 1, {Link(kCommonPrograms, "Lumetra 6\\Lumetra 6.lnk")}, "Lumetra 6"},
        {"nested group", 1, {Link(kCommonPrograms, "Orvane\\Lumetra 6\\Uninstall Lumetra 6.lnk")}, "Orvane\\Lumetra 6"},
        {"directly in the programs folder", 1, {Link(kCommonPrograms, "Lumetra 6.lnk")}, ""},
        {"the group keeps the log's case", 1, {Link(kCommonPrograms, "LUMETRA Six\\x.lnk")}, "LUMETRA Six"},
        {"start-up and desktop links name no group",
         1,
         {Link(kCommonPrograms, "Startup\\Lumetra 6.lnk"), Link(desktop, "Lumetra 6.lnk")},
         "unchanged"},
        {"the last matching line decides",
         1,
         {Link(kCommonPrograms, "First\\a.lnk"), Link(kCommonPrograms, "Second\\b.lnk"),
          Link(kCommonPrograms, "Startup\\c.lnk")},
         "Second"},
        {"the current user's folders", 0,
         {Link(kCommonPrograms, "Common\\a.lnk"), Link(kUserPrograms, "Mine\\b.lnk")}, "Mine"},
        {"a tag later in the line does not count", 1, {"  " + Link(kCommonPrograms, "Lumetra 6\\a.lnk")},
         "unchanged"},
    };
    for (const auto& c : cases) {
        WriteLog("OrvUnInst.log", c.lines);
        state.allUsers = c.allUsers;
        // Reset for each case, so a case that finds nothing shows "unchanged" rather than an
        // earlier case's result.
        state.groupName = "unchanged";
        install::RecoverGroupName(system, state);
        EXPECT_EQ(state.groupName, c.group) << c.what;
    }
}

// Whether the common Startup value is too long to read (300 bytes) or deleted, no line yields a
// group and groupName stays as it was.
TEST_F(RecoverGroupNameTest, AnUnreadableStartUpFolderOccursEverywhereSoEveryLineIsPassedBy) {
    WriteLog("OrvUnInst.log", {Link(kCommonPrograms, "Lumetra 6\\Lumetra 6.lnk")});
    state.allUsers = 1;
    // Too long for the registry buffer, then missing.
    machine.registry.SetString(kLocalMachine, product::kShellFoldersKey, "Common Startup", std::string(300, 's'));
    install::RecoverGroupName(system, state);
    EXPECT_EQ(state.groupName, "unchanged");

    // The value is deleted through an all-access key, and the key is closed before the second
    // call.
    platform::RegKey key = 0;
    ASSERT_EQ(system.registry.OpenKey(kLocalMachine, product::kShellFoldersKey, platform::RegAccess::AllAccess, key),
              platform::err::Success);
    ASSERT_EQ(system.registry.DeleteValue(key, "Common Startup"), platform::err::Success);
    system.registry.CloseKey(key);
    install::RecoverGroupName(system, state);
    EXPECT_EQ(state.groupName, "unchanged");
}

// install.log is read only when OrvUnInst.log cannot be opened. An OrvUnInst.log that opens but
// names no group ends the search, and with neither log in installDir the group is left alone.
TEST_F(RecoverGroupNameTest, InstallLogIsReadOnlyWhenOrvUnInstLogCannotBeOpened) {
    state.allUsers = 1;
    WriteLog("install.log", {Link(kCommonPrograms, "Old Group\\a.lnk")});
    install::RecoverGroupName(system, state);
    EXPECT_EQ(state.groupName, "Old Group");

    // OrvUnInst.log opens but names no group: install.log is not consulted.
    state.groupName = "unchanged";
    WriteLog("OrvUnInst.log", {"File Copy: LumApp6.exe"});
    install::RecoverGroupName(system, state);
    EXPECT_EQ(state.groupName, "unchanged");

    // Neither log: nothing changes.
    state.installDir = "C:\\Elsewhere";
    install::RecoverGroupName(system, state);
    EXPECT_EQ(state.groupName, "unchanged");
}

}  // namespace
