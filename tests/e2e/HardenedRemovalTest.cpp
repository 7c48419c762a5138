// The uninstaller under Wine on a machine that a user or another program
// has changed after the installation: a folder of the installation made a
// link to the user's documents, the product's settings key made a registry
// link to another vendor's key, the user's "Programs" pointing at the
// documents, and a second stage killed while it works.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/e2e/InstallSupport.h"

namespace e2e::install {
namespace {

const std::string kVariant = "6.1.0.0";
constexpr int kUninstallSeconds = 120;
const std::string kShellFolders = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const std::string kUserShellFolders =
    "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

// The user's documents: "Personal", or else "Documents" beside the desktop.
std::string Documents(WinePrefix& prefix) {
    if (std::optional<std::string> personal = prefix.RegQuery(kShellFolders, "Personal")) return *personal;
    const std::string desktop = prefix.RegQuery(kShellFolders, "Desktop").value_or("");
    return desktop.empty() ? desktop : desktop.substr(0, desktop.rfind('\\')) + "\\Documents";
}

class HardenedRemovalTest : public testing::TestWithParam<Arch> {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(SetupExe())) << "build the win32 preset first";
        ASSERT_TRUE(CopySample(prefix, kVariant, kSetupFolder)) << "no sample folder " << SampleFolder(kVariant);
        const RunResult setup = RunSilentSetup(prefix, {});
        ASSERT_EQ(setup.exitCode, 0) << Describe(setup);
        documents = Documents(prefix);
        ASSERT_FALSE(documents.empty());
    }

    void Uninstall() {
        const RunResult first = prefix.Run(installDir + "\\OrvUnInst.exe", {"-s"}, kUninstallSeconds);
        ASSERT_FALSE(first.timedOut) << Describe(first);
        EXPECT_EQ(first.exitCode, 0) << Describe(first);
        ASSERT_TRUE(prefix.WaitForProcesses(kUninstallSeconds)) << "the second stage did not end";
    }

    WinePrefix prefix{GetParam()};
    const std::string installDir = DefaultInstallDir(GetParam());
    std::string documents;
};

// "Samples" of the installation replaced by a host symbolic link to the
// documents (Wine shows it as a reparse point): the wildcards of the log
// that name files below it never reach the documents.
TEST_P(HardenedRemovalTest, AFolderLinkToTheDocumentsKeepsTheirFiles) {
    const std::string samples = prefix.ToLinux(installDir + "\\Samples");
    std::filesystem::remove_all(samples);
    ASSERT_TRUE(prefix.WriteFile(documents + "\\mine.lsm", "mine"));
    ASSERT_TRUE(prefix.WriteFile(documents + "\\Images\\photo.bmp", "mine"));
    std::filesystem::create_directory_symlink(prefix.ToLinux(documents), samples);

    ASSERT_NO_FATAL_FAILURE(Uninstall());

    EXPECT_EQ(prefix.ReadFile(documents + "\\mine.lsm"), "mine");
    EXPECT_EQ(prefix.ReadFile(documents + "\\Images\\photo.bmp"), "mine");
    EXPECT_FALSE(prefix.Exists(installDir + "\\LumApp6.exe"));
}

// The product's settings key replaced by a registry link to another
// vendor's key: the uninstallation removes the link, and the other key
// keeps its values and its subkeys.
TEST_P(HardenedRemovalTest, TheSettingsKeyAsALinkToAnotherVendorsKeyKeepsThatKey) {
    const std::string other = "Software\\Cobalt Tools\\Painter";
    ASSERT_TRUE(prefix.RegSetString("HKCU\\" + other, "Canvas", "mine"));
    ASSERT_TRUE(prefix.RegSetString("HKCU\\" + other + "\\Recent", "File1", "mine"));
    ASSERT_TRUE(prefix.CopyIn(KeyLinkExe(), "C:\\Tools\\KeyLink.exe"));
    const std::string settings = "Software\\Orvane\\Lumetra 6";
    const RunResult link = prefix.Run("C:\\Tools\\KeyLink.exe", {settings, other}, 60);
    ASSERT_EQ(link.exitCode, 0) << Describe(link);
    ASSERT_EQ(prefix.RegQuery("HKCU\\" + settings + "\\Recent", "File1"), "mine") << "the link does not lead to the key";

    ASSERT_NO_FATAL_FAILURE(Uninstall());

    EXPECT_EQ(prefix.RegQuery("HKCU\\" + other, "Canvas"), "mine");
    EXPECT_EQ(prefix.RegQuery("HKCU\\" + other + "\\Recent", "File1"), "mine");
    EXPECT_EQ(prefix.RegQuery("HKCU\\" + settings + "\\Recent", "File1"), std::nullopt);
    EXPECT_FALSE(prefix.Exists(installDir));
}

// The user's "Programs" made the documents after the installation, with a
// "Lumetra 6" folder of the user's own there: it keeps every file that is
// not one of the installation's shortcuts.
TEST_P(HardenedRemovalTest, ProgramsPointingAtTheDocumentsKeepsTheirFiles) {
    ASSERT_TRUE(prefix.RegSetString(kShellFolders, "Programs", documents));
    ASSERT_TRUE(prefix.RegSetString(kUserShellFolders, "Programs", documents));
    ASSERT_TRUE(prefix.WriteFile(documents + "\\Lumetra 6\\plan.txt", "mine"));
    ASSERT_TRUE(prefix.WriteFile(documents + "\\Lumetra 6\\Lumetra 6.txt", "mine"));

    ASSERT_NO_FATAL_FAILURE(Uninstall());

    EXPECT_EQ(prefix.ReadFile(documents + "\\Lumetra 6\\plan.txt"), "mine");
    EXPECT_EQ(prefix.ReadFile(documents + "\\Lumetra 6\\Lumetra 6.txt"), "mine");
    EXPECT_FALSE(prefix.Exists(installDir));
}

// The second stage killed at about one second, while it works: running
// the installed uninstaller again removes the rest, and after the restart
// nothing of the product is left.
TEST_P(HardenedRemovalTest, ASecondStageKilledIsFinishedByRunningTheUninstallerAgain) {
    const RunResult first = prefix.Run(installDir + "\\OrvUnInst.exe", {"-s"}, kUninstallSeconds);
    ASSERT_EQ(first.exitCode, 0) << Describe(first);
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    prefix.KillServer();

    if (prefix.Exists(installDir + "\\OrvUnInst.exe")) {
        ASSERT_NO_FATAL_FAILURE(Uninstall());
    }
    ASSERT_TRUE(prefix.Restart());

    EXPECT_FALSE(prefix.Exists(installDir + "\\LumApp6.exe"));
    EXPECT_FALSE(prefix.Exists(installDir + "\\OrvUnInst.log"));
    EXPECT_FALSE(prefix.Exists(installDir + "\\OrvUnInst.exe"));
    EXPECT_EQ(prefix.RegQuery("HKLM\\SOFTWARE\\Orvane\\Lumetra 6", "Path"), std::nullopt);
    EXPECT_EQ(prefix.RegQuery("HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lumetra 6", "DisplayName"),
              std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Uninstall, HardenedRemovalTest, testing::Values(Arch::Win32, Arch::Win64),
                         [](const testing::TestParamInfo<Arch>& param) { return ArchName(param.param); });

}  // namespace
}  // namespace e2e::install
