// A whole installation on the simulated Windows: files, the install log,
// shortcuts, the registry entries and the configuration files, and a run
// in which any single platform call fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "install/InstallProcedure.h"
#include "res/ResourceTables.h"
#include "tests/unit/InstallFixtures.h"

namespace {

constexpr const char* kInstallDir = "C:\\Program Files\\Lumetra 6";
constexpr const char* kUninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lumetra 6";
constexpr const char* kSettingsKey = "SOFTWARE\\Orvane\\Lumetra 6";
constexpr const char* kAppPathKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\LumApp6.exe";

struct InstallRun {
    sim::Machine m;
    app::SetupState state;

    explicit InstallRun(const app::ProductVersion& version = {6, 1, 3, 0}) {
        fixtures::AddShellFolders(m);
        fixtures::AddSetupFolder(m, version);
        state.installDir = kInstallDir;
        state.sourceDir = fixtures::kSetupFolder;
        state.groupName = "Lumetra 6";
        state.productVersion = version;
        state.freshInstall = 1;
    }
    void Install() { install::InstallProduct(m.System(), state); }
    std::optional<std::string> Value(const char* key, const char* name) {
        return m.registry.GetString(platform::kLocalMachine, key, name);
    }
};

TEST(InstallProduct, FreshInstallationWritesFilesLogShortcutsAndRegistry) {
    InstallRun run;
    run.Install();

    for (const char* file : {"LumApp6.exe", "OrvUnInst.exe", "readme.txt", "HomePage.url", "Docs\\ReadMe First.txt"})
        EXPECT_TRUE(run.m.files.FileText(std::string(kInstallDir) + "\\" + file)) << file << "\n" << run.m.Dump();

    const std::string group = std::string(fixtures::kUserPrograms) + "\\Lumetra 6";
    const std::string expectedLog = std::string(fixtures::kSampleManifest) + "\r\n" + "Made Dir: " + group + "\r\n" +
                                    "Shell Link: " + group + "\\Lumetra 6.lnk\r\n" + "Shell Link: " + group +
                                    "\\Lumetra 6 Help.lnk\r\n" + "Shell Link: " + group +
                                    "\\Read about Lumetra 6.lnk\r\n" + "Shell Link: " + group +
                                    "\\Uninstall Lumetra 6.lnk\r\n" + "Shell Link: " + fixtures::kUserDesktop +
                                    "\\Lumetra 6.lnk\r\n";
    EXPECT_EQ(run.m.files.FileText(std::string(kInstallDir) + "\\OrvUnInst.log"), expectedLog);

    const struct {
        const char* key;
        const char* name;
        std::string data;
    } entries[] = {
        {kSettingsKey, "AllUsers", "A"},
        {kSettingsKey, "Path", kInstallDir},
        {kAppPathKey, "", std::string(kInstallDir) + "\\LumApp6.exe"},
        {kUninstallKey, "Contact", "Support"},
        {kUninstallKey, "DisplayName", "Lumetra 6"},
        {kUninstallKey, "DisplayVersion", "6.01.03"},
        {kUninstallKey, "Publisher", "Orvane Technology LLC"},
        {kUninstallKey, "UninstallString", "\"" + std::string(kInstallDir) + "\\OrvUnInst.exe\""},
        {kUninstallKey, "URLInfoAbout", std::string(res::kMakerWebSite)},
    };
    for (const auto& entry : entries) {
        EXPECT_EQ(run.Value(entry.key, entry.name), entry.data) << entry.name;
        const auto value = run.m.registry.GetValue(platform::kLocalMachine, entry.key, entry.name);
        ASSERT_TRUE(value);
        EXPECT_EQ(value->type, platform::RegType::Sz);
        EXPECT_EQ(value->bytes, entry.data + '\0');
    }
}

TEST(InstallProduct, DisplayVersionShowsThreeParts) {
    InstallRun run({6, 30, 12, 5});
    run.Install();
    EXPECT_EQ(run.Value(kUninstallKey, "DisplayVersion"), "6.30.12");
}

TEST(InstallProduct, AllUsersWithoutCommonProgramsIsRegisteredAsCurrentUser) {
    InstallRun run;
    run.state.allUsers = 1;
    run.m.registry.SetString(platform::kLocalMachine, fixtures::kShellFolders, "Common Programs", "C:");
    run.Install();
    EXPECT_EQ(run.Value(kSettingsKey, "AllUsers"), "A");
    EXPECT_EQ(run.state.allUsers, 0);
}

// A re-installation first clears the shortcuts and group folders of both old
// logs and the files the new manifest calls obsolete; a fresh one touches none.
TEST(InstallProduct, OnlyAReinstallationRemovesOldShortcutsAndObsoleteFiles) {
    for (const std::int32_t fresh : {0, 1}) {
        InstallRun run;
        run.state.freshInstall = fresh;
        const std::string oldGroup = std::string(fixtures::kUserPrograms) + "\\Old Group";
        run.m.files.AddFile(oldGroup + "\\Lumetra 6.lnk", "old link");
        run.m.files.AddFile(std::string(fixtures::kUserDesktop) + "\\Old.lnk", "old link");
        run.m.files.AddFile(std::string(kInstallDir) + "\\install.log",
                            "Shell Link: " + std::string(fixtures::kUserDesktop) + "\\Old.lnk\r\n");
        run.m.files.AddFile(std::string(kInstallDir) + "\\OrvUnInst.log",
                            "Made Dir: " + oldGroup + "\r\nShell Link: " + oldGroup + "\\Lumetra 6.lnk\r\n");
        run.m.files.AddFile(std::string(kInstallDir) + "\\LumOld5.dll", "obsolete", platform::attr::ReadOnly);
        run.m.files.AddFile(std::string(kInstallDir) + "\\user.dat", "the user's");

        run.Install();

        const bool kept = fresh != 0;
        EXPECT_EQ(run.m.files.Exists(oldGroup), kept) << "fresh " << fresh << "\n" << run.m.Dump();
        EXPECT_EQ(run.m.files.Exists(std::string(fixtures::kUserDesktop) + "\\Old.lnk"), kept) << fresh;
        EXPECT_EQ(run.m.files.Exists(std::string(kInstallDir) + "\\LumOld5.dll"), kept) << fresh;
        EXPECT_TRUE(run.m.files.Exists(std::string(kInstallDir) + "\\user.dat"));
        EXPECT_TRUE(run.m.files.Exists(std::string(fixtures::kUserPrograms) + "\\Lumetra 6\\Lumetra 6.lnk"));
    }
}

TEST(InstallProduct, AReinstallationTakesNothingOutsideTheInstallationFromTheEarlierLog) {
    InstallRun run;
    run.state.freshInstall = 0;
    run.m.files.AddFile("C:\\any\\file.txt", "someone's");
    run.m.files.AddFolder("C:\\some\\folder");
    run.m.files.AddFile(std::string(kInstallDir) + "\\OrvUnInst.log",
                        "Shell Link: C:\\any\\file.txt\r\nMade Dir: C:\\some\\folder\r\n");
    run.Install();
    EXPECT_TRUE(run.m.files.Exists("C:\\any\\file.txt"));
    EXPECT_TRUE(run.m.files.Exists("C:\\some\\folder"));
}

TEST(InstallProduct, SetupRunFromTheInstallationFolderAppendsToTheManifest) {
    InstallRun run;
    run.state.installDir = std::string(fixtures::kSetupFolder);
    run.state.sourceDir = "c:\\downloads\\l6";  // the same folder in another case
    run.Install();
    const auto log = run.m.files.FileText(std::string(fixtures::kSetupFolder) + "\\OrvUnInst.log");
    ASSERT_TRUE(log);
    EXPECT_EQ(log->rfind(std::string(fixtures::kSampleManifest) + "\r\nMade Dir: ", 0), 0u) << *log;
}

struct ConfigCase {
    const char* name;
    std::optional<std::string> sfxname;
    bool copied;
};

const ConfigCase kConfigCases[] = {
    {"unset", std::nullopt, false},
    {"bare_file_name", "L6Setup.exe", false},
    {"archive_in_downloads", "C:\\users\\user\\Downloads\\L6Setup.exe", true},
};

class ConfigurationFiles : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(ConfigurationFiles, ComeFromBesideTheArchive) {
    InstallRun run;
    run.m.files.AddFile("C:\\users\\user\\Downloads\\LumApp6.ini", "[ini]\r\n");
    run.m.files.AddFile("C:\\users\\user\\Downloads\\LumApp6.reg", "REGEDIT4\r\n");
    if (GetParam().sfxname) run.m.env.SetVariable("sfxname", *GetParam().sfxname);
    run.Install();
    EXPECT_EQ(run.m.files.Exists(std::string(kInstallDir) + "\\LumApp6.ini"), GetParam().copied);
    EXPECT_EQ(run.m.files.Exists(std::string(kInstallDir) + "\\LumApp6.reg"), GetParam().copied);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigurationFiles, ::testing::ValuesIn(kConfigCases),
                         [](const auto& test) { return std::string(test.param.name); });

// What an installation leaves: every file below the installation folder and
// the shell folders, and every value of the three registered keys.
std::set<std::string> InstalledItems(sim::Machine& m) {
    std::set<std::string> items;
    for (const char* key : {kSettingsKey, kAppPathKey, kUninstallKey}) {
        for (const char* name : {"AllUsers", "Path", "", "Contact", "DisplayName", "DisplayVersion", "Publisher",
                                 "UninstallString", "URLInfoAbout"}) {
            if (m.registry.GetString(platform::kLocalMachine, key, name)) items.insert(std::string(key) + ":" + name);
        }
    }
    std::string dump = m.files.Dump();
    std::size_t at = 0;
    while (at < dump.size()) {
        std::size_t end = dump.find('\n', at);
        if (end == std::string::npos) end = dump.size();
        const std::string line = dump.substr(at, end - at);
        if (line.find(kInstallDir) != std::string::npos || line.find(".lnk") != std::string::npos)
            items.insert(line.substr(0, line.find("  ")));
        at = end + 1;
    }
    return items;
}

TEST(InstallProduct, AnySingleFailingCallLosesOnlyItsOwnItem) {
    InstallRun baseline;
    baseline.Install();
    const std::set<std::string> complete = InstalledItems(baseline.m);
    const std::uint64_t calls = baseline.m.faults.TotalCalls();
    ASSERT_GT(calls, 50u);

    for (std::uint64_t n = 1; n <= calls; ++n) {
        InstallRun run;
        run.m.faults.FailAnyCall(n);
        run.Install();
        const std::string failed = run.m.faults.LastInjected();
        // A key whose closing failed stays open; every other key is closed.
        EXPECT_EQ(run.m.registry.OpenHandleCount(), failed == "RegCloseKey" ? 1u : 0u) << "call " << n << " " << failed;
        EXPECT_EQ(run.m.shell.LiveObjects(), 0u) << "call " << n;
        const std::set<std::string> installed = InstalledItems(run.m);
        std::vector<std::string> missing;
        for (const auto& item : complete) {
            if (!installed.count(item)) missing.push_back(item);
        }
        // An item inside a missing folder goes with its folder.
        std::vector<std::string> lost;
        for (const auto& item : missing) {
            const std::string folder = item.substr(0, item.find_last_of('\\', item.size() - 2) + 1);
            if (std::find(missing.begin(), missing.end(), folder) == missing.end()) lost.push_back(item);
        }
        // One failing call costs one item, except for the program group (its
        // shortcuts go with it) and the reading of the manifest (the files
        // after the failure are not copied).
        const bool manifestRead = failed == "fopen" || failed == "fgets";
        bool onlyShortcuts = true;
        bool onlyProductFiles = true;
        for (const auto& item : lost) {
            onlyShortcuts = onlyShortcuts && item.find(".lnk") != std::string::npos;
            onlyProductFiles = onlyProductFiles && item.rfind(kInstallDir, 0) == 0;
        }
        EXPECT_TRUE(lost.size() <= 1 || (onlyShortcuts && lost.size() <= 4) || (manifestRead && onlyProductFiles))
            << "call " << n << " (" << failed << ") lost " << ::testing::PrintToString(lost);
    }
}

}  // namespace
