// A library planted beside setup.exe must not run inside it. A downloaded
// setup is started from the download folder, where any web page can leave a
// file named like a system library. The test puts a library that leaves a
// marker file when it is loaded (tests/fixtures/PlantedLibrary) beside the
// setup under the name of every library that a silent installation loads,
// tells Wine to prefer such files to its own, and checks that no marker
// appears and that the installation is still complete.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/e2e/InstallSupport.h"

namespace e2e::install {
namespace {

const std::string kVariant = "6.1.0.0";

// Every library that setup.exe loads during a silent installation, as
// WINEDEBUG=+loaddll lists them in a 32-bit and a 64-bit prefix, with
// comctl32, which the application manifest names and the wizard loads.
// kernel32, kernelbase and msvcrt are left out: they are loaded with the
// program, before any of its code runs, and Windows takes them only from the
// system folder as known DLLs, which Wine does not model.
const std::vector<std::string> kPlantedNames = {
    "advapi32", "combase", "comctl32", "gdi32", "imm32",  "ole32",  "rpcrt4",   "sechost",
    "shcore",   "shell32", "shlwapi",  "ucrtbase", "user32", "uxtheme", "version", "win32u", "zlib1",
};

// The marker that the planted library leaves when loaded as `name`.
std::string MarkerOf(const std::string& name) { return "C:\\planted-" + name + ".dll.txt"; }

class PlantedLibraryTest : public testing::TestWithParam<Arch> {};

TEST_P(PlantedLibraryTest, NoLibraryBesideTheSetupIsLoadedAndTheInstallationSucceeds) {
    const Arch arch = GetParam();
    ASSERT_TRUE(std::filesystem::exists(SetupExe())) << "build the win32 preset first";
    ASSERT_TRUE(std::filesystem::exists(PlantedLibraryDll())) << "build the win32 preset first";
    WinePrefix prefix(arch);
    ASSERT_TRUE(CopySample(prefix, kVariant, kSetupFolder));
    for (const auto& name : kPlantedNames) {
        ASSERT_TRUE(prefix.CopyIn(PlantedLibraryDll(), kSetupFolder + "\\" + name + ".dll")) << name;
    }
    prefix.PreferNativeLibraries(kPlantedNames);

    RunResult run = RunSilentSetup(prefix, {});
    ASSERT_FALSE(run.timedOut) << Describe(run);

    std::string loaded;
    for (const auto& name : kPlantedNames) {
        if (auto marker = prefix.ReadFile(MarkerOf(name))) loaded += name + " from " + *marker + "\n";
    }
    EXPECT_EQ(loaded, "") << "planted libraries were loaded";
    EXPECT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_EQ(CheckProductFiles(prefix, DefaultInstallDir(arch), kVariant, arch), "");
}

INSTANTIATE_TEST_SUITE_P(Install, PlantedLibraryTest, testing::Values(Arch::Win32, Arch::Win64),
                         [](const testing::TestParamInfo<Arch>& param) { return ArchName(param.param); });

}  // namespace
}  // namespace e2e::install
