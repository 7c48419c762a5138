// A silent installation that touches nothing outside its folders, knows the
// setup folder under any spelling, and tells by its exit code whether it
// is complete: each case runs the install driver on a prepared machine and
// compares the machine before and after.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install/InstallDriver.h"
#include "platform/Text.h"
#include "tests/unit/InstallFixtures.h"
#include "tests/unit/MachineSnapshot.h"

namespace {

constexpr const char* kDefaultFolder = "C:\\Program Files\\Lumetra 6";
const std::string kGroupFolder = std::string(fixtures::kCommonPrograms) + "\\Lumetra 6";
const std::string kDesktopLink = std::string(fixtures::kCommonDesktop) + "\\Lumetra 6.lnk";

bool Below(const std::string& item, const std::string& folder) {
    const std::string path = item.substr(item.find(':') + 1);
    return path == folder || path.rfind(folder + "\\", 0) == 0;
}

struct SilentRun {
    sim::Machine m;
    product::SetupState state;
    fixtures::Snapshot before;
    product::Outcome outcome;

    explicit SilentRun(std::vector<std::string> arguments = {}, const std::string& manifest = fixtures::kSampleManifest) {
        fixtures::AddShellFolders(m);
        arguments.insert(arguments.begin(), "-s");
        fixtures::AddSetupFolder(m, {6, 1, 0, 0}, arguments, manifest);
        state.silent = 1;
    }
    // The process's exit code: what the driver asks to end with, or 0.
    int Run() {
        before = fixtures::TakeSnapshot(m);
        outcome = install::RunInstallDriver(m.System(), state, [] { return std::optional<product::Installation>(); });
        return outcome.ending == product::Ending::None ? 0 : outcome.value;
    }
    // Files and folders that changed, came or went outside the installation
    // folder, the program group and the desktop shortcut; the setup folder
    // counts as outside.
    std::vector<std::string> ChangedOutside(const std::string& installDir = kDefaultFolder) const {
        const fixtures::Snapshot after = fixtures::TakeSnapshot(m);
        std::vector<std::string> changed;
        auto note = [&](const std::string& name) {
            const bool files = name.rfind("dir:", 0) == 0 || name.rfind("file:", 0) == 0;
            const bool inside = Below(name, installDir) || Below(name, kGroupFolder) || Below(name, kDesktopLink);
            if (files && !inside) changed.push_back(name);
        };
        for (const auto& [name, value] : after) {
            const auto was = before.find(name);
            if (was == before.end() || was->second != value) note(name);
        }
        for (const auto& [name, value] : before) {
            if (!after.count(name)) note(name);
        }
        return changed;
    }
};

TEST(SafeInstall, TheSetupFolderUnderAnotherSpellingStaysIntact) {
    for (const char* spelling : {".", "C:/Downloads/L6", "C:\\Downloads\\L6\\.", "C:\\Downloads\\..\\Downloads\\L6",
                                 "c:\\downloads\\l6. "}) {
        SilentRun run({"-instdir", spelling});
        run.m.files.SwitchCurrentFolder(fixtures::kSetupFolder);
        EXPECT_EQ(run.Run(), 0) << spelling;
        // The full form keeps the letter case as spelled.
        EXPECT_TRUE(platform::text::EqualsNoCase(run.m.codePage, run.state.installDir, fixtures::kSetupFolder))
            << spelling << ": " << run.state.installDir;
        for (const char* name : {"LumApp6.exe", "OrvUnInst.exe", "readme.txt", "HomePage.url", "setup.exe"}) {
            const std::string path = std::string(fixtures::kSetupFolder) + "\\" + name;
            EXPECT_EQ(run.m.files.FileText(path), run.before.at("file:" + path).substr(run.before.at("file:" + path).find('\n') + 1))
                << spelling << " " << name;
        }
        // The manifest keeps its lines and gains the installation's.
        const auto log = run.m.files.FileText(std::string(fixtures::kSetupFolder) + "\\OrvUnInst.log");
        ASSERT_TRUE(log) << spelling;
        EXPECT_EQ(log->rfind(std::string(fixtures::kSampleManifest) + "\r\nMade Dir: ", 0), 0u) << spelling << *log;
    }
}

struct HostileCase {
    const char* name;
    const char* line;
};

// Manifest lines that once reached outside the installation: none is
// carried out, the rest of the manifest is, and the run says it is incomplete.
const HostileCase kHostileLines[] = {
    {"copy_source_outside_the_setup_folder", "File Copy: ..\\..\\outside.txt"},
    {"copy_source_absolute", "File Copy: C:\\windows\\win.ini"},
    {"copy_target_in_the_root", "File Copy: readme.txt > ..\\..\\x.txt"},
    {"copy_target_in_the_windows_folder", "File Copy: readme.txt > ..\\..\\windows\\z.dll"},
    {"copy_target_with_a_drive", "File Copy: readme.txt > C:x.txt"},
    {"copy_target_through_dots_and_blanks", "File Copy: readme.txt > Docs\\.. \\..\\..\\y.txt"},
    {"copy_target_rooted_by_a_slash", "File Copy: readme.txt > /windows/z.dll"},
    {"library_probe_outside", "File Copy ind: ..\\..\\windows\\system32\\z.dll"},
    {"folder_outside", "Make Dir: ..\\..\\zdir"},
    {"folder_rooted", "Make Dir: \\zdir"},
};

// Shown by its name in test names and failure messages.
void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

class HostileManifest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileManifest, TouchesNothingOutsideAndIsIncomplete) {
    SilentRun run({}, std::string(fixtures::kSampleManifest) + GetParam().line + "\r\n");
    run.m.files.AddFile("C:\\outside.txt", "the user's");
    run.m.files.SwitchCurrentFolder(fixtures::kSetupFolder);
    EXPECT_EQ(run.Run(), install::kExitIncomplete);
    EXPECT_EQ(run.ChangedOutside(), std::vector<std::string>{}) << run.m.Dump();
    EXPECT_EQ(run.m.files.FileText(std::string(kDefaultFolder) + "\\Docs\\ReadMe First.txt"), "read me\r\n");
}

INSTANTIATE_TEST_SUITE_P(Lines, HostileManifest, ::testing::ValuesIn(kHostileLines),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(SafeInstall, AnEntryHiddenPastTheFirstPieceOfALongLineIsIgnored) {
    const std::string note = "; " + std::string(509, 'n') + "Make Dir: Smuggled";
    SilentRun run({}, std::string(fixtures::kSampleManifest) + note + "\r\n");
    EXPECT_EQ(run.Run(), 0);
    EXPECT_FALSE(run.m.files.Exists(std::string(kDefaultFolder) + "\\Smuggled"));
}

TEST(SafeInstall, AManifestWithAByteOrderMarkInstallsItsFirstEntry) {
    SilentRun run({}, std::string("\xEF\xBB\xBF") + fixtures::kSampleManifest);
    EXPECT_EQ(run.Run(), 0);
    EXPECT_TRUE(run.m.files.Exists(std::string(kDefaultFolder) + "\\LumApp6.exe"));
}

struct ExitCase {
    const char* name;
    std::string manifest;
    const char* failingCall;  // its first call fails, or none
    int exitCode;
};

const ExitCase kExitCases[] = {
    {"complete", fixtures::kSampleManifest, nullptr, 0},
    {"empty_manifest", "", nullptr, install::kExitIncomplete},
    {"garbage_manifest", "\x01\x02garbage\r\nmore garbage\r\n", nullptr, install::kExitIncomplete},
    {"cr_only_line_ends", "File Copy: LumApp6.exe\rFile Copy: readme.txt\r", nullptr, install::kExitIncomplete},
    {"missing_source_file", std::string(fixtures::kSampleManifest) + "File Copy: missing.dll\r\n", nullptr,
     install::kExitIncomplete},
    {"a_product_file_not_copied", fixtures::kSampleManifest, "CopyFile", install::kExitIncomplete},
    {"an_install_log_line_lost", fixtures::kSampleManifest, "AppendText", install::kExitIncomplete},
    {"a_registry_value_not_written", fixtures::kSampleManifest, "RegSetValue", install::kExitIncomplete},
};

// Shown by its name in test names and failure messages.
void PrintTo(const ExitCase& c, std::ostream* out) { *out << c.name; }

class ExitCode : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ExitCode, IsZeroOnlyForACompleteInstallation) {
    SilentRun run({}, GetParam().manifest);
    if (GetParam().failingCall) run.m.faults.FailCall(GetParam().failingCall, 1);
    EXPECT_EQ(run.Run(), GetParam().exitCode) << run.m.Dump();
}

INSTANTIATE_TEST_SUITE_P(Cases, ExitCode, ::testing::ValuesIn(kExitCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(SafeInstall, InstdirAcceptsOnlyAnExistingFolderInItsFullForm) {
    struct Case {
        const char* argument;
        std::string installDir;
        std::string registeredPath;
    };
    const std::vector<Case> cases = {
        {"C:\\Downloads\\L6\\readme.txt", kDefaultFolder, kDefaultFolder},  // a file counts as missing
        {"C:\\", "C:\\", "C:\\"},                                            // a drive root keeps its backslash
        {"C:\\Apps  ", "C:\\Apps", "C:\\Apps"},                              // trailing blanks go
    };
    for (const auto& c : cases) {
        SilentRun run({"-instdir", c.argument});
        run.m.files.AddFolder("C:\\Apps");
        EXPECT_EQ(run.Run(), 0) << c.argument;
        EXPECT_EQ(run.state.installDir, c.installDir) << c.argument;
        EXPECT_EQ(run.m.registry.GetString(platform::kLocalMachine, "SOFTWARE\\Orvane\\Lumetra 6", "Path"),
                  c.registeredPath)
            << c.argument;
    }
}

TEST(SafeInstall, AnInstdirTooLongForTheInstallationStopsBeforeAnythingChanges) {
    // With "\OrvUnInst.log" the install log's path would pass 259 bytes.
    const std::string folder = "C:\\" + std::string(243, 'f');
    ASSERT_EQ(folder.size() + 14, 260u);
    SilentRun run({"-instdir", folder});
    EXPECT_EQ(run.Run(), install::kExitFolderTooLong);
    EXPECT_EQ(fixtures::TakeSnapshot(run.m), run.before);

    // One byte shorter, the folder holds it (here it does not exist, so the
    // default folder is used).
    SilentRun fits({"-instdir", folder.substr(0, folder.size() - 1)});
    EXPECT_EQ(fits.Run(), 0);
}

TEST(SafeInstall, AFileReplacedAtTheNextStartCountsAsPlacedButNotTheMatchesLeftBehindIt) {
    // A file that can be neither deleted nor renamed waits beside itself
    // for the next start: the installation is complete.
    const std::string installed = std::string(kDefaultFolder) + "\\LumApp6.exe";
    SilentRun waits;
    waits.m.files.AddFile(installed, "in use");
    ASSERT_TRUE(waits.m.files.SetInUse(installed, platform::InUse::RefuseDeleteAndRename));
    EXPECT_EQ(waits.Run(), 0);
    EXPECT_TRUE(waits.m.files.Exists(installed + ".new"));

    // A pattern stops at that file: the matches after it are not copied.
    SilentRun stops({}, std::string(fixtures::kSampleManifest) + "File Copy: *.txt\r\n");
    stops.m.files.AddFile(std::string(fixtures::kSetupFolder) + "\\a.txt", "a");
    stops.m.files.AddFile(std::string(fixtures::kSetupFolder) + "\\b.txt", "b");
    stops.m.files.AddFile(std::string(kDefaultFolder) + "\\a.txt", "in use");
    ASSERT_TRUE(stops.m.files.SetInUse(std::string(kDefaultFolder) + "\\a.txt", platform::InUse::RefuseDeleteAndRename));
    EXPECT_EQ(stops.Run(), install::kExitIncomplete);
    EXPECT_FALSE(stops.m.files.Exists(std::string(kDefaultFolder) + "\\b.txt"));
}

}  // namespace
