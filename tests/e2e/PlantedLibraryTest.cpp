// A library planted beside setup.exe must not run inside it. A downloaded
// setup is started from the download folder, where any web page can leave a
// file named like a system library. The test puts a library that leaves a
// marker file when it is loaded (tests/fixtures/PlantedLibrary) beside the
// setup under the name of every library that a silent installation loads,
// tells Wine to prefer such files to its own, and checks that no marker
// appears and that the installation is still complete; and does the same
// beside the installed uninstaller, whose confirmation brings the libraries
// of a window on the screen in (themes, common controls).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/e2e/InstallSupport.h"

namespace e2e::install {
namespace {

const std::string kVariant = "6.1.0.0";

// Every library that setup.exe loads during a silent installation or while
// it shows a message box, as WINEDEBUG=+loaddll lists them in a 32-bit and a
// 64-bit prefix (comctl32 comes from the side-by-side folder that the
// application manifest names), except Wine's own display driver.
// kernel32, kernelbase and msvcrt are left out: they are loaded with the
// program, before any of its code runs, and Windows takes them only from the
// system folder as known DLLs, which Wine does not model.
const std::vector<std::string> kPlantedNames = {
    "advapi32", "combase", "comctl32", "gdi32",   "imm32",    "msimg32", "ole32",   "rpcrt4",  "sechost",
    "shcore",   "shell32", "shlwapi",  "ucrtbase", "user32", "uxtheme", "version", "win32u", "zlib1",
};

// The marker that the planted library leaves when loaded as `name`.
std::string MarkerOf(const std::string& name) { return "C:\\planted-" + name + ".dll.txt"; }

// Under Wine the common controls library, once loaded for a window, loads
// these itself (ole32 with what it imports) by a search that still begins in
// the program's folder, whatever the process has restricted; Windows applies
// the restriction to every load in the process, and keeps all but msimg32
// among its known DLLs besides. They are left out of the run with a window.
const std::vector<std::string> kWineCommonControlsLoads = {"combase", "msimg32", "ole32", "rpcrt4"};

std::vector<std::string> PlantedNamesForAWindow() {
    std::vector<std::string> names;
    for (const auto& name : kPlantedNames) {
        if (std::find(kWineCommonControlsLoads.begin(), kWineCommonControlsLoads.end(), name) ==
            kWineCommonControlsLoads.end())
            names.push_back(name);
    }
    return names;
}

// Puts the planted library beside a program under every name and prefers it.
void PlantBeside(WinePrefix& prefix, const std::string& folder, const std::vector<std::string>& names) {
    ASSERT_TRUE(std::filesystem::exists(PlantedLibraryDll())) << "build the win32 preset first";
    for (const auto& name : names) {
        ASSERT_TRUE(prefix.CopyIn(PlantedLibraryDll(), folder + "\\" + name + ".dll")) << name;
    }
    prefix.PreferNativeLibraries(names);
}

// One line for each planted library that was loaded, with where from.
std::string LoadedPlantedLibraries(const WinePrefix& prefix) {
    std::string loaded;
    for (const auto& name : kPlantedNames) {
        if (auto marker = prefix.ReadFile(MarkerOf(name))) loaded += name + " from " + *marker + "\n";
    }
    return loaded;
}

class PlantedLibraryTest : public testing::TestWithParam<Arch> {};

TEST_P(PlantedLibraryTest, NoLibraryBesideTheSetupIsLoadedAndTheInstallationSucceeds) {
    const Arch arch = GetParam();
    ASSERT_TRUE(std::filesystem::exists(SetupExe())) << "build the win32 preset first";
    WinePrefix prefix(arch);
    ASSERT_TRUE(CopySample(prefix, kVariant, kSetupFolder));
    ASSERT_NO_FATAL_FAILURE(PlantBeside(prefix, kSetupFolder, kPlantedNames));

    RunResult run = RunSilentSetup(prefix, {});
    ASSERT_FALSE(run.timedOut) << Describe(run);

    EXPECT_EQ(LoadedPlantedLibraries(prefix), "");
    EXPECT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_EQ(CheckProductFiles(prefix, DefaultInstallDir(arch), kVariant, arch), "");
}

TEST_P(PlantedLibraryTest, NoLibraryBesideTheUninstallerIsLoadedWhileItAsks) {
    const std::string folder = DefaultInstallDir(GetParam());
    const std::string uninstaller = folder + "\\OrvUnInst.exe";
    ASSERT_TRUE(std::filesystem::exists(SetupExe())) << "build the win32 preset first";
    WinePrefix prefix(GetParam(), Screen::Xvfb);
    ASSERT_TRUE(prefix.CopyIn(SetupExe(), uninstaller));
    ASSERT_NO_FATAL_FAILURE(PlantBeside(prefix, folder, PlantedNamesForAWindow()));

    GuiRun run = prefix.RunWithDriver(uninstaller, {}, {"wait", "answer:no"}, 60);

    EXPECT_EQ(LoadedPlantedLibraries(prefix), "");
    EXPECT_EQ(run.driver.exitCode, 0) << run.driver.output << run.program.output;
    EXPECT_EQ(ParseDriverOutput(run.driver.output).size(), 1u) << run.driver.output;
}

INSTANTIATE_TEST_SUITE_P(Install, PlantedLibraryTest, testing::Values(Arch::Win32, Arch::Win64),
                         [](const testing::TestParamInfo<Arch>& param) { return ArchName(param.param); });

}  // namespace
}  // namespace e2e::install
