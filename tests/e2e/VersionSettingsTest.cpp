// The installation and uninstallation under the Windows versions that Wine
// can pretend to be: Windows XP (in a 32-bit prefix), 7 and 10. Each prefix
// is set to its version before anything runs, and the setting is checked by
// what `ver` reports there. Then the unattended installation, the
// uninstallation's round trip up to the restart, and the wizard walked with
// every default.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/e2e/InstallSupport.h"

namespace e2e::install {
namespace {

const std::string kVariant = "6.1.0.0";
constexpr int kUninstallSeconds = 120;

struct VersionCase {
    const char* name;     // Wine's name of the version
    Arch arch;
    const char* reports;  // what `ver` shows of the version number
};

void PrintTo(const VersionCase& c, std::ostream* out) { *out << c.name << "_" << ArchName(c.arch); }

const VersionCase kVersions[] = {
    {"winxp", Arch::Win32, "5.1."},
    {"win7", Arch::Win64, "6.1."},
    {"win10", Arch::Win32, "10.0."},
};

// The sample manifest without its nested "Make Dir: Samples\Images", which
// comes after "Make Dir: Samples" and so keeps Samples at uninstallation.
std::string ManifestWithoutNestedFolders() {
    std::string manifest = ReadHostFile(SampleFolder(kVariant) + "/OrvUnInst.log");
    for (const std::string line : {"Make Dir: Samples\\Images\r\n", "File Copy: Samples\\Images\\*.bmp\r\n"}) {
        const std::size_t at = manifest.find(line);
        if (at != std::string::npos) manifest.erase(at, line.size());
    }
    return manifest;
}

class VersionSettingTest : public testing::TestWithParam<VersionCase> {
protected:
    // The prefix set to the version, with the sample product's setup folder.
    void Prepare(WinePrefix& prefix) {
        const VersionCase& version = GetParam();
        ASSERT_TRUE(std::filesystem::exists(SetupExe())) << "build the win32 preset first";
        ASSERT_TRUE(prefix.RegSetString("HKCU\\Software\\Wine", "Version", version.name));
        const RunResult ver = prefix.Run("C:\\windows\\system32\\cmd.exe", {"/c", "ver"}, 60);  // "Microsoft Windows 5.1.2600"
        ASSERT_NE(ver.output.find("Windows " + std::string(version.reports)), std::string::npos) << ver.output;
        ASSERT_TRUE(CopySample(prefix, kVariant, kSetupFolder)) << "no sample folder " << SampleFolder(kVariant);
    }
};

TEST_P(VersionSettingTest, SilentInstallationThenUninstallationLeaveThePrefixAsItWas) {
    const Arch arch = GetParam().arch;
    WinePrefix prefix(arch);
    ASSERT_NO_FATAL_FAILURE(Prepare(prefix));
    ASSERT_TRUE(prefix.WriteFile(kSetupFolder + "\\OrvUnInst.log", ManifestWithoutNestedFolders()));
    const PrefixSnapshot before = prefix.Snapshot();

    const RunResult setup = RunSilentSetup(prefix, {});
    ASSERT_EQ(setup.exitCode, 0) << Describe(setup);
    const std::string installDir = DefaultInstallDir(arch);
    EXPECT_TRUE(prefix.Exists(installDir + "\\LumApp6.exe"));
    EXPECT_TRUE(prefix.Exists(installDir + "\\OrvUnInst.exe"));
    const ShellFolders folders = ReadShellFolders(prefix, Scope::AllUsers);
    EXPECT_EQ(CheckShortcuts(prefix, ExpectedShortcuts(installDir, folders.programs + "\\" + kGroupName, folders,
                                                       Desktop::Yes, AutoStart::No)),
              "");

    const RunResult first = prefix.Run(installDir + "\\OrvUnInst.exe", {"-s"}, kUninstallSeconds);
    ASSERT_FALSE(first.timedOut) << Describe(first);
    EXPECT_EQ(first.exitCode, 0) << Describe(first);
    ASSERT_TRUE(prefix.WaitForProcesses(kUninstallSeconds)) << "the second stage did not end";
    ASSERT_TRUE(prefix.Restart());
    EXPECT_EQ(Difference(before, prefix.Snapshot()), "");
}

TEST_P(VersionSettingTest, TheWizardWithEveryDefaultInstallsTheProduct) {
    const Arch arch = GetParam().arch;
    WinePrefix prefix(arch, Screen::Xvfb);
    ASSERT_NO_FATAL_FAILURE(Prepare(prefix));
    const std::string installDir = DefaultInstallDir(arch);
    const std::vector<std::string> steps = {
        "wait:Lumetra Setup",  "press:1",  // Welcome
        "waittext:1:Yes",      "press:1",  // Agreement
        "waittext:1013:" + installDir, "press:1",  // Destination
        "waittext:1000:" + kGroupName, "press:1",  // Options
        "waittext:1010:You are now ready to install Lumetra.", "press:1",  // Ready
        "waittext:1010:Lumetra 6 has been successfully installed.", "press:1",  // Finished
    };
    const GuiRun run = prefix.RunWithDriver(kSetupExe, {}, steps, 60);
    ASSERT_EQ(run.driver.exitCode, 0) << run.driver.output;
    EXPECT_EQ(run.program.exitCode, 0) << Describe(run.program);
    EXPECT_EQ(CheckProductFiles(prefix, installDir, kVariant, arch), "");
}

INSTANTIATE_TEST_SUITE_P(Wine, VersionSettingTest, testing::ValuesIn(kVersions),
                         [](const testing::TestParamInfo<VersionCase>& param) {
                             return std::string(param.param.name) + "_" + ArchName(param.param.arch);
                         });

}  // namespace
}  // namespace e2e::install
