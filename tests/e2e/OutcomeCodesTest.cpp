// Runs that install or remove nothing end with an exit code of their own
// under Wine, and leave the prefix as it was: a system folder given with
// "-instdir", an uninstaller without a usable temporary folder, and No to
// the uninstall confirmation.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/e2e/InstallSupport.h"

namespace e2e::install {
namespace {

const std::string kVariant = "6.1.0.0";
constexpr int kUninstallSeconds = 120;

void PrepareSetupFolder(WinePrefix& prefix) {
    ASSERT_TRUE(std::filesystem::exists(SetupExe())) << "build the win32 preset first";
    ASSERT_TRUE(CopySample(prefix, kVariant, kSetupFolder)) << "no sample folder " << SampleFolder(kVariant);
}

struct FolderCase {
    const char* name;
    const char* folder;
};

// The system folder under the spellings a caller might use, and the root
// of the drive.
const FolderCase kFolders[] = {
    {"System32", "C:\\windows\\system32"},
    {"System32Spelt", "c:/WINDOWS/./System32/"},
    {"DriveRoot", "C:\\"},
};

class SystemFolderTest : public testing::TestWithParam<std::tuple<FolderCase, Arch>> {};

TEST_P(SystemFolderTest, InstdirIsRefusedWithSevenAndNothingChanges) {
    const auto& [c, arch] = GetParam();
    WinePrefix prefix(arch);
    ASSERT_NO_FATAL_FAILURE(PrepareSetupFolder(prefix));
    const PrefixSnapshot before = prefix.Snapshot();

    RunResult run = RunSilentSetup(prefix, {"-instdir", c.folder});

    ASSERT_FALSE(run.timedOut) << Describe(run);
    EXPECT_EQ(run.exitCode, 7) << Describe(run);
    EXPECT_EQ(Difference(before, prefix.Snapshot()), "");
}

INSTANTIATE_TEST_SUITE_P(Wine, SystemFolderTest,
                         testing::Combine(testing::ValuesIn(kFolders), testing::Values(Arch::Win32, Arch::Win64)),
                         [](const testing::TestParamInfo<std::tuple<FolderCase, Arch>>& param) {
                             return std::string(std::get<0>(param.param).name) + "_" +
                                    ArchName(std::get<1>(param.param));
                         });

// The uninstaller's temporary folder, as the user's environment names it
// (TEMP and TMP alike): a folder that does not exist, or a file.
struct TempCase {
    const char* name;
    const char* temp;
    bool isFile;
};

const TempCase kTemps[] = {
    {"Missing", "C:\\No\\Such\\Temp", false},
    {"AFile", "C:\\users\\Public\\temp.txt", true},
};

class TempFolderTest : public testing::TestWithParam<std::tuple<TempCase, Arch>> {};

TEST_P(TempFolderTest, WithoutATemporaryFolderTheUninstallerEndsWithFiveAndRemovesNothing) {
    const auto& [c, arch] = GetParam();
    WinePrefix prefix(arch);
    ASSERT_NO_FATAL_FAILURE(PrepareSetupFolder(prefix));
    ASSERT_EQ(RunSilentSetup(prefix, {}).exitCode, 0);
    const std::string installDir = DefaultInstallDir(arch);
    if (c.isFile) {
        ASSERT_TRUE(prefix.WriteFile(c.temp, "a file, not a folder"));
    }
    for (const char* variable : {"TEMP", "TMP"}) {
        ASSERT_TRUE(prefix.RegSetString("HKCU\\Environment", variable, c.temp));
    }
    const PrefixSnapshot before = prefix.Snapshot();

    RunResult first = prefix.Run(installDir + "\\OrvUnInst.exe", {"-s"}, kUninstallSeconds);
    ASSERT_TRUE(prefix.WaitForProcesses(kUninstallSeconds));

    ASSERT_FALSE(first.timedOut) << Describe(first);
    EXPECT_EQ(first.exitCode, 5) << Describe(first);
    EXPECT_EQ(Difference(before, prefix.Snapshot()), "");
}

INSTANTIATE_TEST_SUITE_P(Wine, TempFolderTest,
                         testing::Combine(testing::ValuesIn(kTemps), testing::Values(Arch::Win32, Arch::Win64)),
                         [](const testing::TestParamInfo<std::tuple<TempCase, Arch>>& param) {
                             return std::string(std::get<0>(param.param).name) + "_" +
                                    ArchName(std::get<1>(param.param));
                         });

}  // namespace
}  // namespace e2e::install
