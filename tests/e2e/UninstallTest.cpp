// Uninstallations by the real program under Wine, from an unattended
// installation of the sample product to the restart that removes the
// uninstaller's temporary copy. Everything is checked by reading the
// prefix: files in drive_c, the registry through reg.exe and the prefix's
// registry files.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/e2e/InstallSupport.h"

namespace e2e::install {
namespace {

const std::string kVariant = "6.1.0.0";
const std::string kManifest = kSetupFolder + "\\OrvUnInst.log";
// Both stages take a few seconds; the second waits one second for the first.
constexpr int kUninstallSeconds = 120;

// The sample manifest without its "Make Dir: Samples" before "Make Dir:
// Samples\Images", whose order keeps Samples (and the installation folder)
// at uninstallation: the Images lines go.
std::string ManifestWithoutNestedFolders() {
    std::string manifest = ReadHostFile(SampleFolder(kVariant) + "/OrvUnInst.log");
    for (const std::string line : {"Make Dir: Samples\\Images\r\n", "File Copy: Samples\\Images\\*.bmp\r\n"}) {
        const std::size_t at = manifest.find(line);
        if (at != std::string::npos) manifest.erase(at, line.size());
    }
    return manifest;
}

void PrepareSetupFolder(WinePrefix& prefix) {
    ASSERT_TRUE(std::filesystem::exists(SetupExe())) << "build the win32 preset first";
    ASSERT_TRUE(CopySample(prefix, kVariant, kSetupFolder)) << "no sample folder " << SampleFolder(kVariant);
    ASSERT_TRUE(prefix.WriteFile(kManifest, ManifestWithoutNestedFolders()));
}

// Runs the installed uninstaller silently and waits for both stages.
void RunUninstaller(WinePrefix& prefix, const std::string& installDir) {
    RunResult first = prefix.Run(installDir + "\\OrvUnInst.exe", {"-s"}, kUninstallSeconds);
    ASSERT_FALSE(first.timedOut) << Describe(first);
    EXPECT_EQ(first.exitCode, 0) << Describe(first);
    ASSERT_TRUE(prefix.WaitForProcesses(kUninstallSeconds)) << "the second stage did not end";
}

// The paths of the restart-time operations the prefix holds, read from its
// registry file (ends every process of the prefix): a deletion is a path
// followed by an empty one.
std::vector<std::string> PendingOperations(WinePrefix& prefix) {
    std::string data;
    for (const auto& [name, value] : prefix.Snapshot().registry) {
        if (name.find("|PendingFileRenameOperations") != std::string::npos) data = value;
    }
    // str(7):"\\??\\C:\\...\0\0": a multi-string with its backslashes doubled.
    const std::size_t open = data.find('"');
    std::vector<std::string> paths;
    std::string path;
    for (std::size_t i = open == std::string::npos ? data.size() : open + 1; i + 1 < data.size(); ++i) {
        if (data[i] == '\\' && data[i + 1] == '0') {
            paths.push_back(path);
            path.clear();
            ++i;
        } else if (data[i] == '\\') {
            path += data[++i];
        } else {
            path += data[i];
        }
    }
    return paths;
}

class RoundTripTest : public testing::TestWithParam<Arch> {};

TEST_P(RoundTripTest, AfterTheRestartThePrefixIsAsBeforeTheInstallation) {
    WinePrefix prefix(GetParam());
    ASSERT_NO_FATAL_FAILURE(PrepareSetupFolder(prefix));
    const PrefixSnapshot before = prefix.Snapshot();

    RunResult setup = RunSilentSetup(prefix, {});
    ASSERT_EQ(setup.exitCode, 0) << Describe(setup);
    const std::string installDir = DefaultInstallDir(GetParam());
    ASSERT_TRUE(prefix.Exists(installDir + "\\OrvUnInst.exe"));
    ASSERT_NO_FATAL_FAILURE(RunUninstaller(prefix, installDir));

    // Only the temporary copy waits for the restart, for its deletion.
    EXPECT_FALSE(prefix.Exists(installDir)) << "the installation folder stayed";
    const std::vector<std::string> pending = PendingOperations(prefix);
    ASSERT_EQ(pending.size(), 2u) << testing::PrintToString(pending);
    EXPECT_TRUE(pending[0].starts_with("\\??\\C:\\users\\") && pending[0].find("\\Temp\\uni") != std::string::npos &&
                pending[0].ends_with(".tmp"))
        << pending[0];
    EXPECT_EQ(pending[1], "");

    ASSERT_TRUE(prefix.Restart());
    EXPECT_EQ(Difference(before, prefix.Snapshot()), "");
}

INSTANTIATE_TEST_SUITE_P(Uninstall, RoundTripTest, testing::Values(Arch::Win32, Arch::Win64),
                         [](const testing::TestParamInfo<Arch>& param) { return ArchName(param.param); });

}  // namespace
}  // namespace e2e::install
