// Reading the registration on the simulated Windows: registry strings and
// their buffer, the previous installation folder and the Program Files folder.
#include "product/Registration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/Machine.h"
#include "product/Product.h"

namespace {

using platform::kLocalMachine;

// Each test gets one simulated machine; `system` is declared after `machine`, so the reference
// binds to a machine that is already built, and the code under test reads the same registry the
// test writes.
class RegistrationTest : public ::testing::Test {
protected:
    sim::Machine machine;
    platform::System& system = machine.System();
};

// The reads use a 260-byte buffer, so 259 characters plus the terminating zero fit, while 260
// characters leave no room and give an empty string.
TEST_F(RegistrationTest, ARegistryStringIsEmptyOnAnyFailureAndWhenItDoesNotFit260Bytes) {
    const std::string key = "SOFTWARE\\Test";
    machine.registry.SetString(kLocalMachine, key, "", "the default");
    machine.registry.SetString(kLocalMachine, key, "fits", std::string(259, 'x'));
    machine.registry.SetString(kLocalMachine, key, "too long", std::string(260, 'x'));
    // This value carries its own terminating zero (4 bytes), so it reads back as "%x%" with
    // nothing expanded.
    machine.registry.SetValue(kLocalMachine, key, "expand", platform::RegType::ExpandSz, std::string("%x%\0", 4));
    // 260 bytes with no zero: with a terminator this needs 261 bytes, so the read fails and gives
    // an empty string.
    machine.registry.SetValue(kLocalMachine, key, "unterminated", platform::RegType::Sz, std::string(260, 'u'));
    // Three raw bytes without a zero still read back as "abc", because the 260-byte buffer leaves
    // room for the terminator.
    machine.registry.SetValue(kLocalMachine, key, "short raw", platform::RegType::Binary, "abc");
    struct Case {
        const char* key;
        const char* name;
        std::string text;
    };
    // The empty name reads the key's default value; a missing value and a missing key both give an
    // empty string, the same result as a failed read.
    const std::vector<Case> cases = {
        {"SOFTWARE\\Test", "", "the default"},
        {"SOFTWARE\\Test", "fits", std::string(259, 'x')},
        {"SOFTWARE\\Test", "too long", ""},
        {"SOFTWARE\\Test", "expand", "%x%"},  // the type is ignored
        {"SOFTWARE\\Test", "unterminated", ""},
        {"SOFTWARE\\Test", "short raw", "abc"},
        {"SOFTWARE\\Test", "missing", ""},
        {"SOFTWARE\\Missing", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(product::ReadRegString(system, kLocalMachine, c.key, c.name), c.text) << c.name;
    // Every handle opened by the reads must be closed again, including those opened on the failure
    // paths.
    EXPECT_EQ(machine.registry.OpenHandleCount(), 0u);
}

// A non-empty Path value is the answer, with one trailing backslash dropped. Otherwise the
// application path is cut before the first case-sensitive occurrence of the executable's name,
// together with the backslash before it, so "C:\\Apps\\LumApp6.exe" gives "C:\\Apps".
TEST_F(RegistrationTest, APreviousFolderComesFromPathOrTheApplicationPath) {
    struct Case {
        const char* what;
        std::optional<std::string> path;
        std::optional<std::string> appPath;
        std::string folder;
    };
    const std::vector<Case> cases = {
        {"one trailing backslash goes", "C:\\Apps\\Lumetra 6\\", std::nullopt, "C:\\Apps\\Lumetra 6"},
        {"of two, one stays", "C:\\Apps\\Lumetra 6\\\\", std::nullopt, "C:\\Apps\\Lumetra 6\\"},
        {"Path wins", "D:\\Lumetra", "C:\\Apps\\Lumetra 6\\LumApp6.exe", "D:\\Lumetra"},
        {"from the application path", std::nullopt, "C:\\Apps\\Lumetra 6\\LumApp6.exe", "C:\\Apps\\Lumetra 6"},
        {"an empty Path counts as none", "", "C:\\Apps\\LumApp6.exe", "C:\\Apps"},
        {"the name in lower case is not found", std::nullopt, "C:\\Apps\\Lumetra 6\\lumapp6.exe", ""},
        {"the first occurrence", std::nullopt, "C:\\A\\LumApp6.exe\\LumApp6.exe", "C:\\A"},
        {"neither entry", std::nullopt, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        // A fresh machine for each case keeps one case's registry values from leaking into the
        // next.
        sim::Machine fresh;
        if (c.path) fresh.registry.SetString(kLocalMachine, product::kProductKey, "Path", *c.path);
        if (c.appPath) fresh.registry.SetString(kLocalMachine, product::kAppPathsKey, "", *c.appPath);
        EXPECT_EQ(product::FindPreviousInstallFolder(fresh.System()), c.folder) << c.what;
    }
}

// ProgramFilesDir is used with a trailing backslash dropped. When it is missing or empty, "Program
// Files" is appended to the Windows folder cut after its backslash, so "D:\\WINNT" gives
// "D:\\Program Files".
TEST_F(RegistrationTest, ProgramFilesFallsBackToTheDriveOfTheWindowsFolder) {
    struct Case {
        std::optional<std::string> programFilesDir;
        const char* windows;
        std::string folder;
    };
    const std::vector<Case> cases = {
        {"E:\\Programs\\", "C:\\WINDOWS", "E:\\Programs"},
        {"E:\\Programs", "C:\\WINDOWS", "E:\\Programs"},
        {std::nullopt, "D:\\WINNT", "D:\\Program Files"},
        {std::nullopt, "C:\\WINDOWS", "C:\\Program Files"},
        {"", "C:\\", "C:\\Program Files"},
        {std::nullopt, "WINDOWS", "WINDOWSProgram Files"},  // without a backslash nothing is cut
    };
    for (const auto& c : cases) {
        sim::Machine fresh;
        if (c.programFilesDir)
            fresh.registry.SetString(kLocalMachine, product::kCurrentVersionKey, "ProgramFilesDir", *c.programFilesDir);
        fresh.files.SetWindowsFolder(c.windows);
        EXPECT_EQ(product::GetProgramFilesFolder(fresh.System()), c.folder) << c.windows;
    }
}

}  // namespace
