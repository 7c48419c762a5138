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

void PrepareSetupFolder(WinePrefix& prefix) {
    ASSERT_TRUE(std::filesystem::exists(SetupExe())) << "build the win32 preset first";
    ASSERT_TRUE(CopySample(prefix, kVariant, kSetupFolder)) << "no sample folder " << SampleFolder(kVariant);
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

// --- What the uninstaller may take, and what the restart may delete --------------------------

class RemovalTest : public testing::TestWithParam<Arch> {};

// The uninstaller that lies in the unpacked download, with nothing
// installed, refuses with its exit code and leaves the folder as it was.
TEST_P(RemovalTest, TheUninstallerInADownloadFolderWithNothingInstalledDeletesNothing) {
    WinePrefix prefix(GetParam());
    ASSERT_NO_FATAL_FAILURE(PrepareSetupFolder(prefix));
    const PrefixSnapshot before = prefix.Snapshot();
    RunResult run = prefix.Run(kSetupFolder + "\\OrvUnInst.exe", {"-s"}, kUninstallSeconds);
    ASSERT_FALSE(run.timedOut) << Describe(run);
    EXPECT_EQ(run.exitCode, 4) << Describe(run);
    ASSERT_TRUE(prefix.WaitForProcesses(kUninstallSeconds));
    EXPECT_EQ(Difference(before, prefix.Snapshot()), "");
}

// The product's executable is in use while it is uninstalled, and the
// product is installed again before Windows restarts: the restart deletes
// only the old file, moved aside, and the new installation stays whole.
TEST_P(RemovalTest, AReinstallationBeforeTheRestartIsCompleteAfterIt) {
    const Arch arch = GetParam();
    WinePrefix prefix(arch);
    ASSERT_NO_FATAL_FAILURE(PrepareSetupFolder(prefix));
    ASSERT_EQ(RunSilentSetup(prefix, {}).exitCode, 0);
    const std::string installDir = DefaultInstallDir(arch);
    const std::string product = installDir + "\\LumApp6.exe";
    ASSERT_TRUE(prefix.CopyIn(FileHolderExe(), "C:\\Tools\\FileHolder.exe"));

    // The holder maps the executable as a running copy does; the uninstaller
    // runs once it holds it, and the script waits for the second stage to
    // delete the log.
    const std::string ready = "C:\\Downloads\\held.txt";
    const std::string log = installDir + "\\OrvUnInst.log";
    ASSERT_TRUE(prefix.WriteFile("C:\\Downloads\\uninstall.cmd",
                                 "@echo off\r\n"
                                 "start \"\" C:\\Tools\\FileHolder.exe image \"" + product + "\" " + ready + "\r\n"
                                 ":wait\r\n"
                                 "if exist " + ready + " goto held\r\n"
                                 "ping -n 2 127.0.0.1 >nul\r\n"
                                 "goto wait\r\n"
                                 ":held\r\n"
                                 "\"" + installDir + "\\OrvUnInst.exe\" -s\r\n"
                                 "set code=%errorlevel%\r\n"
                                 "for /l %%i in (1,1,60) do if exist \"" + log + "\" ping -n 2 127.0.0.1 >nul\r\n"
                                 "ping -n 4 127.0.0.1 >nul\r\n"
                                 "exit /b %code%\r\n"));
    RunResult uninstall = prefix.Run("C:\\windows\\system32\\cmd.exe", {"/c", "C:\\Downloads\\uninstall.cmd"},
                                     kUninstallSeconds + 60);
    ASSERT_FALSE(uninstall.timedOut) << Describe(uninstall);
    ASSERT_EQ(uninstall.exitCode, 0) << Describe(uninstall);
    ASSERT_FALSE(prefix.Exists(log)) << "the second stage did not run";
    ASSERT_FALSE(prefix.Exists(product)) << "the file in use was not moved aside";

    ASSERT_EQ(RunSilentSetup(prefix, {}).exitCode, 0);
    for (const std::string& path : PendingOperations(prefix))
        EXPECT_FALSE(Lower(path).ends_with(Lower(product)) || Lower(path).ends_with(Lower(installDir + "\\OrvUnInst.exe")))
            << "registered under an installed path: " << path;
    ASSERT_TRUE(prefix.Restart());
    EXPECT_EQ(CheckProductFiles(prefix, installDir, kVariant, arch), "");
}

// Restoring an association makes the shell start helpers; the second stage
// runs outside the installation folder, so none of them keeps it.
TEST_P(RemovalTest, AnUninstallationAfterAnAssociationWasRestoredLeavesNoInstallationFolder) {
    const Arch arch = GetParam();
    WinePrefix prefix(arch);
    ASSERT_NO_FATAL_FAILURE(PrepareSetupFolder(prefix));
    ASSERT_EQ(RunSilentSetup(prefix, {}).exitCode, 0);
    const std::string installDir = DefaultInstallDir(arch);
    const std::string png = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.png";
    ASSERT_TRUE(prefix.RegSetString(png, "Application", installDir + "\\LumApp6.exe"));
    ASSERT_TRUE(prefix.RegSetString(png, "LumAppOld", "mspaint.exe"));

    ASSERT_NO_FATAL_FAILURE(RunUninstaller(prefix, installDir));
    EXPECT_EQ(prefix.RegQuery(png, "Application"), std::optional<std::string>("mspaint.exe"));
    EXPECT_FALSE(prefix.Exists(installDir)) << testing::PrintToString(ListFolder(prefix, installDir));
    ASSERT_TRUE(prefix.Restart());
    EXPECT_FALSE(prefix.Exists(installDir));
}

INSTANTIATE_TEST_SUITE_P(Uninstall, RemovalTest, testing::Values(Arch::Win32, Arch::Win64),
                         [](const testing::TestParamInfo<Arch>& param) { return ArchName(param.param); });

// --- What the user sees --------------------------------------------------------------------

// The uninstaller started from the registered installation folder under its
// 8.3 name takes that folder for its own and removes the product.
TEST(ShortNameUninstallTest, TheUninstallerStartedThroughTheFoldersShortNameRemovesTheProduct) {
    WinePrefix prefix(Arch::Win32);
    ASSERT_NO_FATAL_FAILURE(PrepareSetupFolder(prefix));
    RunResult setup = RunSilentSetup(prefix, {});
    ASSERT_EQ(setup.exitCode, 0) << Describe(setup);
    const std::string installDir = DefaultInstallDir(Arch::Win32);

    // The folder's 8.3 name as Wine gives it (GetShortPathName).
    RunResult shortName = prefix.Run("C:\\windows\\system32\\winepath.exe", {"-s", installDir}, 60);
    ASSERT_EQ(shortName.exitCode, 0) << Describe(shortName);
    const std::string shortDir = shortName.output.substr(0, shortName.output.find_first_of("\r\n"));
    ASSERT_TRUE(shortDir.starts_with("C:\\") && shortDir.find(' ') == std::string::npos && shortDir != installDir)
        << shortDir;

    ASSERT_NO_FATAL_FAILURE(RunUninstaller(prefix, shortDir));
    EXPECT_FALSE(prefix.Exists(installDir)) << "the installation folder stayed";
    EXPECT_FALSE(prefix.RegQuery("HKLM\\SOFTWARE\\Orvane\\Lumetra 6", "Path").has_value());
}

TEST(InteractiveUninstallTest, AsksFirstThenTheTemporaryCopySaysItIsDoneAndBothStagesEndWithZero) {
    WinePrefix prefix(Arch::Win32, Screen::Xvfb);
    ASSERT_NO_FATAL_FAILURE(PrepareSetupFolder(prefix));
    ASSERT_EQ(RunSilentSetup(prefix, {}).exitCode, 0);
    const std::string installDir = DefaultInstallDir(Arch::Win32);

    GuiRun run = prefix.RunWithDriver(installDir + "\\OrvUnInst.exe", {},
                                      {"wait", "answer:yes", "wait", "answer:ok"}, 60, std::string());
    ASSERT_EQ(run.driver.exitCode, 0) << run.driver.output << run.program.output;
    EXPECT_EQ(run.program.exitCode, 0) << run.program.output;
    ASSERT_TRUE(prefix.WaitForProcesses(kUninstallSeconds));

    const std::vector<DriverWindow> windows = ParseDriverOutput(run.driver.output);
    ASSERT_EQ(windows.size(), 2u) << run.driver.output;
    const struct {
        const char* text;
        int defaultButton;
    } expected[] = {
        {"This will completely uninstall Lumetra 6.\nDo you want to continue?", 7},
        {"Lumetra 6 has been completely uninstalled from this computer.", 1},
    };
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_NE(windows[i].Find(0xFFFF), nullptr) << run.driver.output;
        EXPECT_EQ(windows[i].Find(0xFFFF)->text, expected[i].text);
        EXPECT_EQ(windows[i].title, "Lumetra Setup");
        EXPECT_EQ(windows[i].icon, "exclamation");
        EXPECT_EQ(windows[i].defaultButton, expected[i].defaultButton);
    }
    EXPECT_EQ(Lower(windows[0].process), "orvuninst.exe");
    // The closing message comes from the temporary copy.
    EXPECT_TRUE(Lower(windows[1].process).starts_with("uni") && Lower(windows[1].process).ends_with(".tmp"))
        << windows[1].process;
    EXPECT_FALSE(prefix.Exists(installDir));
}

// The second stage started by hand with the command line that the first
// stage gives it, so that its exit code can be read; and the same with a
// path that names no installation, as a user might type it.
TEST(SecondStageTest, EndsWithZeroAfterItsMessageAndRefusesAPathWithoutAFolder) {
    WinePrefix prefix(Arch::Win32, Screen::Xvfb);
    ASSERT_NO_FATAL_FAILURE(PrepareSetupFolder(prefix));
    ASSERT_EQ(RunSilentSetup(prefix, {}).exitCode, 0);
    const std::string installDir = DefaultInstallDir(Arch::Win32);

    const PrefixSnapshot installed = prefix.Snapshot();
    RunResult refused = prefix.Run(kSetupExe, {"-delself", "OrvUnInst.exe"}, kUninstallSeconds);
    EXPECT_EQ(refused.exitCode, 4) << Describe(refused);
    EXPECT_EQ(Difference(installed, prefix.Snapshot()), "");

    const std::string copy = "C:\\Downloads\\uni1.tmp";
    ASSERT_TRUE(prefix.CopyIn(SetupExe(), copy));
    GuiRun run = prefix.RunWithDriver(copy, {"-delself", installDir + "\\OrvUnInst.exe"}, {"wait", "answer:ok"}, 60);
    ASSERT_EQ(run.driver.exitCode, 0) << run.driver.output << run.program.output;
    EXPECT_EQ(run.program.exitCode, 0) << run.program.output;
    const std::vector<DriverWindow> windows = ParseDriverOutput(run.driver.output);
    ASSERT_EQ(windows.size(), 1u) << run.driver.output;
    ASSERT_NE(windows[0].Find(0xFFFF), nullptr) << run.driver.output;
    EXPECT_EQ(windows[0].Find(0xFFFF)->text, "Lumetra 6 has been completely uninstalled from this computer.");
    EXPECT_FALSE(prefix.Exists(installDir));
    // Started outside the temporary folder, the copy keeps its file.
    EXPECT_TRUE(PendingOperations(prefix).empty());
    EXPECT_TRUE(prefix.Exists(copy));
}

// --- Seeded registry and a temporary folder with a blank ------------------------------------

TEST(SeededUninstallTest, UsersMakerKeyAssociationsABlankInTempAndThingsOutsideTheLogEndAsTheyShould) {
    WinePrefix prefix(Arch::Win32);
    ASSERT_NO_FATAL_FAILURE(PrepareSetupFolder(prefix));
    const std::string fileExts = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\";
    const struct {
        std::string key;
        const char* value;
        const char* data;
    } seeds[] = {
        // Settings of the current user and of the loaded .Default user; another product of the maker.
        {"HKCU\\Software\\Orvane\\Lumetra 6\\Recent", "1", "C:\\pictures\\a.lum"},
        {"HKU\\.Default\\Software\\Orvane\\Lumetra 6", "Window", "max"},
        {"HKCU\\Software\\Orvane\\Lumetra Viewer", "Path", "C:\\Viewer"},
        // Associations the product took over, and one it did not.
        {fileExts + ".png", "Application", "LumApp6.exe"},
        {fileExts + ".png", "LumAppOld", "mspaint.exe"},
        {fileExts + ".jpg", "Application", "C:\\Program Files\\Lumetra 6\\LumApp6.exe"},
        {fileExts + ".gif", "Application", "viewer.exe"},
        {fileExts + ".gif", "LumAppOld", "LumApp6.exe"},
        // A temporary folder with a blank in its name.
        {"HKCU\\Environment", "TEMP", "C:\\users\\Public\\Temp Folder"},
        {"HKCU\\Environment", "TMP", "C:\\users\\Public\\Temp Folder"},
    };
    for (const auto& seed : seeds) ASSERT_TRUE(prefix.RegSetString(seed.key, seed.value, seed.data)) << seed.key;
    ASSERT_TRUE(prefix.WriteFile("C:\\users\\Public\\Temp Folder\\keep.txt", "keeps the folder"));

    ASSERT_EQ(RunSilentSetup(prefix, {}).exitCode, 0);
    const std::string installDir = DefaultInstallDir(Arch::Win32);
    // A user's file that "File Copy: *.lpl" (a line added to the installed
    // log, since the sample names its files) matches only by its 8.3 name
    // (MYBACK~1.LPL), and lines added to the installed log that name things
    // outside the installation.
    const std::string userFile = installDir + "\\My Backup.lplx";
    const std::vector<std::string> outside = {"C:\\users\\Public\\victim.txt", "C:\\Program Files\\victim.txt",
                                              "C:\\users\\Public\\Empty Folder\\"};
    ASSERT_TRUE(prefix.WriteFile(userFile, "the user's"));
    ASSERT_TRUE(prefix.WriteFile(outside[0], "someone's"));
    ASSERT_TRUE(prefix.WriteFile(outside[1], "someone's"));
    ASSERT_TRUE(std::filesystem::create_directories(prefix.ToLinux(outside[2])));
    const std::optional<std::string> log = prefix.ReadFile(installDir + "\\OrvUnInst.log");
    ASSERT_TRUE(log);
    ASSERT_TRUE(prefix.WriteFile(installDir + "\\OrvUnInst.log",
                                 *log + "File Copy: *.lpl\r\n"
                                        "Shell Link: C:\\users\\Public\\victim.txt\r\nFile Copy: ..\\victim.txt\r\n"
                                        "Made Dir: C:\\users\\Public\\Empty Folder\r\n"));

    ASSERT_NO_FATAL_FAILURE(RunUninstaller(prefix, installDir));

    for (const auto& path : outside) EXPECT_TRUE(prefix.Exists(path)) << path;
    EXPECT_EQ(ListFolder(prefix, installDir), (std::set<std::string>{"My Backup.lplx"}));

    // The copy ran from the temporary folder with the blank: its own path
    // reached it whole, and so did the installation folder's.
    const std::vector<std::string> pending = PendingOperations(prefix);
    ASSERT_EQ(pending.size(), 2u) << testing::PrintToString(pending);
    EXPECT_TRUE(pending[0].starts_with("\\??\\C:\\users\\Public\\Temp Folder\\uni")) << pending[0];

    std::set<std::string> orvaneKeys;
    for (const auto& [name, data] : prefix.Snapshot().registry) {
        if (name.find("\\Orvane") != std::string::npos && name.find('|') == std::string::npos) orvaneKeys.insert(name);
    }
    // The registry files list keys that hold values; the maker key stays with the other product's.
    EXPECT_EQ(orvaneKeys, (std::set<std::string>{"HKCU\\Software\\Orvane\\Lumetra Viewer"}));

    const struct {
        const char* extension;
        std::optional<std::string> application;
        std::optional<std::string> saved;
    } associations[] = {
        {".png", "mspaint.exe", std::nullopt},
        {".jpg", std::nullopt, std::nullopt},
        {".gif", "viewer.exe", "LumApp6.exe"},
    };
    for (const auto& a : associations) {
        EXPECT_EQ(prefix.RegQuery(fileExts + a.extension, "Application"), a.application) << a.extension;
        EXPECT_EQ(prefix.RegQuery(fileExts + a.extension, "LumAppOld"), a.saved) << a.extension;
    }
}

}  // namespace
}  // namespace e2e::install
