// A whole installation on the simulated Windows: files, the install log,
// shortcuts, the registry entries and the configuration files, and a run
// in which any single platform call fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "install/InstallProcedure.h"
#include "res/ResourceTables.h"
#include "tests/unit/InstallFixtures.h"
#include "tests/unit/MachineSnapshot.h"

namespace {

constexpr const char* kInstallDir = "C:\\Program Files\\Lumetra 6";
constexpr const char* kUninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lumetra 6";
constexpr const char* kSettingsKey = "SOFTWARE\\Orvane\\Lumetra 6";
constexpr const char* kAppPathKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\LumApp6.exe";

struct InstallRun {
    sim::Machine m;
    product::SetupState state;

    explicit InstallRun(const product::ProductVersion& version = {6, 1, 3, 0}) {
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
        const std::string oldLink = sim::SimShell::LinkFileText({std::string(kInstallDir) + "\\LumApp6.exe", "", ""});
        run.m.files.AddFile(oldGroup + "\\Lumetra 6.lnk", oldLink);
        run.m.files.AddFile(std::string(fixtures::kUserDesktop) + "\\Old.lnk", oldLink);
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

// --- Any single failing call -------------------------------------------------------------

// The machine's items with the install log's lines as items of their own
// ("log:" and the line), so that one lost entry shows as one item.
fixtures::Snapshot ItemsWithLogLines(const sim::Machine& m) {
    fixtures::Snapshot items = fixtures::TakeSnapshot(m);
    const auto log = items.find(std::string("file:") + kInstallDir + "\\OrvUnInst.log");
    if (log == items.end()) return items;
    const std::string bytes = log->second.substr(log->second.find('\n') + 1);
    items.erase(log);
    for (const std::string& line : fixtures::Lines(bytes, "\r\n")) {
        if (!line.empty()) items["log:" + line] = "logged";
    }
    return items;
}

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// What goes with an item when the call that makes it fails: a folder takes
// along everything below it and the log lines that name it or anything in
// it; a shortcut takes its log line; a registry key its subkeys and values; the manifest's lines in the log go
// together, as one copy brings them.
bool GoesWith(const std::string& anchor, const std::string& item, const std::set<std::string>& manifestLines) {
    if (item == anchor) return true;
    const auto colon = anchor.find(':');
    const std::string kind = anchor.substr(0, colon);
    const std::string path = anchor.substr(colon + 1);
    if (kind == "dir") {
        for (const char* prefix : {"dir:", "file:", "log:Shell Link: "}) {
            if (StartsWith(item, prefix + path + "\\")) return true;
        }
        return item == "log:Made Dir: " + path;
    }
    if (kind == "file") return item == "log:Shell Link: " + path;
    if (kind == "key") return StartsWith(item, "key:" + path + "\\") || StartsWith(item, "reg:" + path + "\\");
    if (kind == "log") return manifestLines.count(anchor) && manifestLines.count(item);
    return false;
}

// Calls whose failure costs more than their own item, each with the items it
// may cost and why.
struct WiderLoss {
    std::set<std::string> operations;
    const char* why;
    bool (*mayLose)(const std::string& item, const std::string& groupFolder);
};
const WiderLoss kWiderLosses[] = {
    {{"fopen", "fgets"},
     "reading the manifest stops: the files of its later lines are neither copied nor, as obsolete, deleted",
     [](const std::string& item, const std::string&) {
         return StartsWith(item, std::string("file:") + kInstallDir + "\\") ||
                StartsWith(item, std::string("dir:") + kInstallDir + "\\");
     }},
    {{"Access"},
     "the group folder's existence check fails: none of its shortcuts is made",
     [](const std::string& item, const std::string& group) {
         return StartsWith(item, "file:" + group + "\\") || StartsWith(item, "log:Shell Link: " + group + "\\");
     }},
};

// Calls whose failure leaves an item neither as installed nor as before,
// each with the items it may so change and why.
using Value = std::optional<std::string>;
struct ChangedItem {
    const std::string& name;
    const Value& before;
    const Value& after;
};
struct WiderChange {
    std::set<std::string> operations;
    const char* why;
    bool (*mayChange)(const ChangedItem& item);
};
std::string BytesOf(const Value& value) { return value ? value->substr(value->find('\n') + 1) : std::string(); }
const WiderChange kWiderChanges[] = {
    {{"SetPath", "SetDescription", "SetWorkingDirectory"},
     "the shortcut is saved all the same without the field that could not be set, and the user is told",
     [](const ChangedItem& item) { return item.name.find(".lnk") != std::string::npos; }},
    {{"DeleteFile"},
     "a file is made writable before it is deleted; when the deletion fails it stays, writable",
     [](const ChangedItem& item) { return item.before && item.after && BytesOf(item.before) == BytesOf(item.after); }},
    {{"DeleteFile"},
     "a target that cannot be deleted is taken for one in use: it goes aside to \".old\", deleted at the next "
     "start, and the new copy takes its place",
     [](const ChangedItem& item) {
         return StartsWith(item.name, "restart:") || item.name.find(".old") != std::string::npos;
     }},
};

// Checks one faulty run against the run without a fault and the machine
// before either: every item is as the complete installation left it, as it
// was before, or missing, and the items not as installed are the failed
// call's own item (with what goes with it), or one of the explained wider
// losses and changes.
void ExpectOnlyTheFailedItemLost(const fixtures::Snapshot& before, const fixtures::Snapshot& complete,
                                 const fixtures::Snapshot& after, const std::string& failed, const std::string& context) {
    std::set<std::string> names;
    for (const auto* items : {&before, &complete, &after}) {
        for (const auto& [name, value] : *items) names.insert(name);
    }
    auto valueIn = [](const fixtures::Snapshot& items, const std::string& name) -> std::optional<std::string> {
        const auto it = items.find(name);
        return it == items.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    std::set<std::string> manifestLines;
    for (const std::string& line : fixtures::Lines(fixtures::kSampleManifest, "\r\n")) manifestLines.insert("log:" + line);

    std::vector<std::string> lost;
    std::vector<ChangedItem> changed;
    std::vector<std::string> changedNames;
    std::vector<Value> values;
    values.reserve(names.size() * 2);
    for (const std::string& name : names) {
        const Value now = valueIn(after, name);
        if (now == valueIn(complete, name)) continue;
        const Value was = valueIn(before, name);
        // A re-installation removes the earlier shortcuts and may delete a
        // file before it copies its replacement: what it fails to make again
        // is missing.
        if (now == was || !now) {
            lost.push_back(name);
            continue;
        }
        values.push_back(was);
        values.push_back(now);
        changed.push_back({name, values[values.size() - 2], values.back()});
        changedNames.push_back(name);
    }
    bool changeExplained = changed.empty();
    for (const WiderChange& wider : kWiderChanges) {
        changeExplained = changeExplained || (wider.operations.count(failed) &&
                                              std::all_of(changed.begin(), changed.end(), wider.mayChange));
    }
    EXPECT_TRUE(changeExplained) << context << ": items neither as installed nor as before: "
                                 << ::testing::PrintToString(changedNames);
    if (lost.empty()) return;

    const std::string group = std::string(fixtures::kUserPrograms) + "\\Lumetra 6";
    auto allGoWith = [&](const std::string& anchor) {
        return std::all_of(lost.begin(), lost.end(),
                           [&](const std::string& item) { return GoesWith(anchor, item, manifestLines); });
    };
    bool explained = std::any_of(lost.begin(), lost.end(), allGoWith);
    for (const WiderLoss& wider : kWiderLosses) {
        explained = explained || (wider.operations.count(failed) &&
                                  std::all_of(lost.begin(), lost.end(),
                                              [&](const std::string& item) { return wider.mayLose(item, group); }));
    }
    EXPECT_TRUE(explained) << context << " lost " << ::testing::PrintToString(lost);
}

// Runs the installation once per platform call, with that call failing.
template <typename Prepare>
void SweepEveryCall(Prepare prepare) {
    InstallRun baseline;
    prepare(baseline);
    const fixtures::Snapshot before = ItemsWithLogLines(baseline.m);
    const std::uint64_t callsBefore = baseline.m.faults.TotalCalls();
    baseline.Install();
    const fixtures::Snapshot complete = ItemsWithLogLines(baseline.m);
    const std::uint64_t calls = baseline.m.faults.TotalCalls() - callsBefore;
    ASSERT_GT(calls, 50u);

    for (std::uint64_t n = 1; n <= calls; ++n) {
        InstallRun run;
        prepare(run);
        run.m.faults.FailAnyCall(n);
        run.Install();
        const std::string failed = run.m.faults.LastInjected();
        const std::string context = "call " + std::to_string(n) + " (" + failed + ")";
        ASSERT_EQ(run.m.faults.Injected(), 1u) << context << ": the fault did not fire";
        // A key whose closing failed stays open; every other key is closed.
        EXPECT_EQ(run.m.registry.OpenHandleCount(), failed == "RegCloseKey" ? 1u : 0u) << context;
        EXPECT_EQ(run.m.shell.LiveObjects(), 0u) << context;
        ExpectOnlyTheFailedItemLost(before, complete, ItemsWithLogLines(run.m), failed, context);
    }
}

TEST(InstallProduct, AnySingleFailingCallLosesOnlyItsOwnItem) {
    SweepEveryCall([](InstallRun&) {});
}

// A re-installation over an older version: the files differ, an obsolete
// file waits for deletion and the earlier log names the same group.
TEST(InstallProduct, AnySingleFailingCallOfAReinstallationLosesOnlyItsOwnItem) {
    SweepEveryCall([](InstallRun& run) {
        InstallRun older({6, 0, 1, 0});
        run.state.productVersion = {6, 0, 1, 0};
        fixtures::AddSetupFolder(run.m, {6, 0, 1, 0});
        run.m.files.AddFile(std::string(fixtures::kSetupFolder) + "\\readme.txt", "read me, 6.0\r\n");
        run.Install();
        run.m.files.AddFile(std::string(kInstallDir) + "\\LumOld5.dll", "obsolete", platform::attr::ReadOnly);
        fixtures::AddSetupFolder(run.m, {6, 1, 3, 0});
        run.state.productVersion = {6, 1, 3, 0};
        run.state.freshInstall = 0;
        run.m.faults.Clear();
    });
}

}  // namespace
