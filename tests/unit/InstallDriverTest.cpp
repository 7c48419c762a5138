// The install driver: options, the version comparison and its questions,
// the damaged-setup stop, the web page and the product start.
#include <gtest/gtest.h>

#include "app/Handovers.h"
#include "app/SetupApp.h"
#include "install/InstallDriver.h"
#include "install/InstallProcedure.h"
#include "res/ResourceTables.h"
#include "tests/unit/InstallFixtures.h"

namespace {

using product::ProductVersion;

// Turns the version a run ended with into the driver's comparison number, so a test can check that
// the offered version was kept.
std::uint32_t VersionNumberOf(const product::SetupState& state) { return install::VersionNumber(state.productVersion); }

TEST(VersionNumber, WeighsEachPartAndWraps) {
    EXPECT_GT(install::VersionNumber({6, 1, 0, 0}), install::VersionNumber({6, 0, 99, 0}));
    EXPECT_EQ(install::VersionNumber({6, 1, 3, 0}), 6010300u);
    EXPECT_EQ(install::VersionNumber({6, 0, 1, 0}), install::VersionNumber({6, 0, 0, 100}));  // equal by number
    EXPECT_EQ(install::VersionNumber({5000, 0, 0, 0}), 5000u * 1000000u);                      // wraps unsigned
}

// One command line: the arguments after the program name, the folder ApplyCommandLineOptions
// should return, and the four flags it should leave in the state.
struct OptionCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string folder;
    std::int32_t runAfter, allUsers, autoStart, desktopIcon;
};

// Only "-instdir" followed by an existing folder yields a folder, with its trailing slash or
// backslash removed. A missing folder, a missing value, or a later "-instdir" that names a missing
// folder leaves the folder empty. A switch right after "-instdir" still counts as a switch.
// "-instdir" must be lower case; the other switches match in any case, but only as whole
// arguments. desktopIcon starts at 1.
const OptionCase kOptionCases[] = {
    {"none", {}, "", 0, 0, 0, 1},
    {"instdir_trailing_backslash", {"-instdir", "D:\\Apps\\"}, "D:\\Apps", 0, 0, 0, 1},
    {"instdir_trailing_slash", {"-instdir", "D:\\Apps/"}, "D:\\Apps", 0, 0, 0, 1},
    {"instdir_missing_folder_dropped", {"-instdir", "D:\\Nowhere"}, "", 0, 0, 0, 1},
    {"instdir_last_does_nothing", {"-instdir"}, "", 0, 0, 0, 1},
    {"instdir_upper_case_ignored", {"-INSTDIR", "D:\\Apps"}, "", 0, 0, 0, 1},
    {"instdir_then_runafter", {"-instdir", "-runafter"}, "", 1, 0, 0, 1},
    {"later_instdir_replaces", {"-instdir", "D:\\Apps", "-instdir", "D:\\Nowhere"}, "", 0, 0, 0, 1},
    {"switches_any_case", {"-RunAfter", "-ALLUSERS", "-autoStart", "-NoDeskIco"}, "", 1, 1, 1, 0},
    {"switch_must_be_whole", {"-allusersx", "x-autostart"}, "", 0, 0, 0, 1},
};

// Shown by its name in test names and failure messages.
void PrintTo(const OptionCase& c, std::ostream* out) { *out << c.name; }

class Options : public ::testing::TestWithParam<OptionCase> {};

TEST_P(Options, SetTheStateAndTheFolder) {
    const OptionCase& c = GetParam();
    sim::Machine m;
    // Drive D and D:\\Apps exist but D:\\Nowhere does not, so the rows can tell an existing folder
    // from a missing one.
    m.files.AddDrive('D');
    m.files.AddFolder("D:\\Apps");
    product::SetupState state;
    // The program name comes first, so options are read from the second entry on.
    std::vector<std::string> arguments{"setup.exe"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());

    EXPECT_EQ(install::ApplyCommandLineOptions(m.System(), arguments, state), c.folder);
    EXPECT_EQ(state.runAfter, c.runAfter);
    EXPECT_EQ(state.allUsers, c.allUsers);
    EXPECT_EQ(state.autoStart, c.autoStart);
    EXPECT_EQ(state.desktopIcon, c.desktopIcon);
}

INSTANTIATE_TEST_SUITE_P(Cases, Options, ::testing::ValuesIn(kOptionCases),
                         [](const auto& test) { return std::string(test.param.name); });

// The text of a HomePage.url, or none for a missing file, and the query ReadHomePageQuery should
// return for it.
struct HomePageCase {
    const char* name;
    std::optional<std::string> file;
    std::string query;
};

// The query runs from the "?" of the first "URL=" line to the end of that line, with a "\n" left
// where the line's "\r\n" was. A first URL line without "?" gives nothing, even if a later line
// has one. Neither a lower-case "url=" nor an https address gives a query.
const HomePageCase kHomePageCases[] = {
    {"query_with_line_break", "[InternetShortcut]\r\nURL=http://www.example.com/?a=1&b=2\r\n", "?a=1&b=2\n"},
    {"no_question_mark", "[InternetShortcut]\r\nURL=http://www.example.com/\r\n", ""},
    {"only_first_url_line_counts", "URL=http://a.example/\r\nURL=http://b.example/?x=1\r\n", ""},
    {"url_must_be_http_exact_case", "url=http://a.example/?x=1\r\nURL=https://b.example/?y=2\r\n", ""},
    {"no_such_line", "[InternetShortcut]\r\n", ""},
    {"no_file", std::nullopt, ""},
};

// Shown by its name in test names and failure messages.
void PrintTo(const HomePageCase& c, std::ostream* out) { *out << c.name; }

class HomePage : public ::testing::TestWithParam<HomePageCase> {};

TEST_P(HomePage, QueryIsTakenFromTheFirstUrlLine) {
    sim::Machine m;
    // Only rows with text create the file, so the last row reads a path that does not exist.
    if (GetParam().file) m.files.AddFile("C:\\L6\\HomePage.url", *GetParam().file);
    EXPECT_EQ(install::ReadHomePageQuery(m.System(), "C:\\L6\\HomePage.url"), GetParam().query);
}

INSTANTIATE_TEST_SUITE_P(Cases, HomePage, ::testing::ValuesIn(kHomePageCases),
                         [](const auto& test) { return std::string(test.param.name); });

// Only a false first argument with a non-empty query opens the install-script page, with the query
// appended as read, line break included. Every other combination opens the installed page.
TEST(WebPage, InstallScriptOnlyAfterAFreshInstallationWithAQuery) {
    const std::string site(res::kMakerWebSite);
    EXPECT_EQ(install::WebPageAfterInstall(false, "?a=1\n"), site + "/lmqx/InstScript.asp?a=1\n");
    EXPECT_EQ(install::WebPageAfterInstall(false, ""), site + "/lmqx/installed.asp");
    EXPECT_EQ(install::WebPageAfterInstall(true, "?a=1\n"), site + "/lmqx/installed.asp");
}

// A driver run on a prepared machine, with a wizard double.
struct DriverRun {
    sim::Machine m;
    product::SetupState state;
    int wizardRuns = 0;
    // When false, the callback returns no value, and the driver ends with the cancel code.
    bool wizardResult = true;
    bool installInWizard = false;  // the wizard's last page runs the installation

    // Filled by Run: how the run ended, including an end that stops the process.
    product::Outcome outcome;

    // The driver's value when it returned; a run that ends the process
    // leaves its end in outcome.
    int Run() {
        // The callback counts each call, so a test can prove the driver skipped the wizard. With
        // installInWizard set it runs the real installation on the same machine and state;
        // otherwise it just reports Complete.
        outcome = install::RunInstallDriver(m.System(), state, [this]() -> std::optional<product::Installation> {
            ++wizardRuns;
            if (!wizardResult) return std::nullopt;
            if (installInWizard) return install::InstallProduct(m.System(), state);
            return product::Installation::Complete;
        });
        return outcome.value;
    }
};

// Fresh machine: the state gets the default folder, group and scope and the version from the setup
// folder. Being fresh with a query, the run opens the install-script page.
TEST(InstallDriver, FreshWizardRunUsesTheDefaultsAndOpensTheInstallScript) {
    DriverRun run;
    fixtures::AddShellFolders(run.m);
    fixtures::AddSetupFolder(run.m, {6, 1, 0, 0});
    run.installInWizard = true;

    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(run.wizardRuns, 1);
    EXPECT_EQ(run.state.installDir, "C:\\Program Files\\Lumetra 6");
    EXPECT_EQ(run.state.sourceDir, fixtures::kSetupFolder);
    EXPECT_EQ(run.state.freshInstall, 1);
    EXPECT_EQ(run.state.groupName, "Lumetra 6");
    EXPECT_EQ(run.state.productVersion.minor, 1u);
    EXPECT_TRUE(run.m.ui.Shown().empty());
    ASSERT_EQ(run.m.shell.OpenedDocuments().size(), 1u);
    EXPECT_EQ(run.m.shell.OpenedDocuments()[0], std::string(res::kMakerWebSite) + "/lmqx/InstScript.asp?a=1&b=2\n");
}

// A cancelled wizard ends through outcome with kExitCancelled, and no web page opens.
TEST(InstallDriver, CancelledWizardEndsWithItsCodeAndOpensNothing) {
    DriverRun run;
    fixtures::AddSetupFolder(run.m, {6, 1, 0, 0});
    run.wizardResult = false;
    run.Run();
    EXPECT_EQ(run.outcome, product::EndNormally(product::kExitCancelled));
    EXPECT_TRUE(run.m.shell.OpenedDocuments().empty());
}

// The version of the earlier installation, the version the setup offers, and the exact question
// expected, if any.
struct VersionQuestionCase {
    const char* name;
    ProductVersion installed;
    ProductVersion offered;
    std::optional<std::string> question;  // none: no question, an upgrade
};

const VersionQuestionCase kVersionQuestionCases[] = {
    {"older_installed_no_question", {6, 0, 1, 0}, {6, 1, 0, 0}, std::nullopt},
    {"missing_version_counts_older", {0, 0, 0, 0}, {6, 1, 0, 0}, std::nullopt},
    {"same_version_asks_17", {6, 1, 0, 0}, {6, 1, 0, 0},
     "Lumetra ver. 6.01.00.00 is already installed on this machine.\n\nWould you like to run this setup again to "
     "select different options or repair the files?"},
    {"newer_installed_asks_16", {6, 2, 3, 4}, {6, 1, 0, 0},
     "Lumetra v. 6.02.03.04 is already installed on this machine. You are trying to install an older version "
     "6.01.00.00 .\n\nDo you still want to continue?"},
};

// Shown by its name in test names and failure messages.
void PrintTo(const VersionQuestionCase& c, std::ostream* out) { *out << c.name; }

class VersionQuestion : public ::testing::TestWithParam<VersionQuestionCase> {};

TEST_P(VersionQuestion, IsAskedOnlyForTheSameOrANewerVersionAndNoLeavesAllAlone) {
    const VersionQuestionCase& c = GetParam();
    DriverRun run;
    fixtures::AddSetupFolder(run.m, c.offered);
    run.m.files.AddFolder("C:\\Apps\\L6");
    // Registered with "B" as its scope value, which the rows without a question expect to read as
    // all users.
    fixtures::AddPreviousInstallation(run.m, "C:\\Apps\\L6", c.installed, "B");
    // For the zero row, the product file exists but has no version in it.
    if (c.installed.major == 0) run.m.files.AddFile("C:\\Apps\\L6\\LumApp6.exe", "no version");
    // A snapshot of the registry and files, compared at the end to prove that answering No changes
    // nothing.
    const std::string before = run.m.registry.Dump() + run.m.files.Dump();
    // No is queued for the first question; rows without a question never use it.
    run.m.ui.Answer(platform::answer::No);

    const int result = run.Run();

    if (!c.question) {
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(run.m.ui.Shown().empty());
        EXPECT_EQ(run.state.upgrade, 1);
        EXPECT_EQ(run.state.allUsers, 1);  // the scope of the installation it replaces
        EXPECT_EQ(run.state.installDir, "C:\\Apps\\L6");
        return;
    }
    EXPECT_EQ(run.outcome, product::EndNormally(product::kExitCancelled));
    ASSERT_EQ(run.m.ui.Shown().size(), 1u);
    EXPECT_EQ(run.m.ui.Shown()[0].text, *c.question);
    EXPECT_EQ(run.m.ui.Shown()[0].flags, platform::mb::YesNo | platform::mb::IconQuestion);
    EXPECT_EQ(run.m.ui.Shown()[0].title, "Lumetra Setup");
    EXPECT_EQ(run.wizardRuns, 0);
    EXPECT_EQ(run.m.registry.Dump() + run.m.files.Dump(), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, VersionQuestion, ::testing::ValuesIn(kVersionQuestionCases),
                         [](const auto& test) { return std::string(test.param.name); });

// Yes to the question goes on with the earlier installation's scope and
// program group, yet counts as no upgrade: no web page follows the wizard.
TEST(InstallDriver, YesToTheVersionQuestionGoesOnWithTheEarlierScopeAndGroupAndOpensNoPage) {
    // Only rows with a question run, each on its own machine, with Yes queued as the answer.
    for (const VersionQuestionCase& c : kVersionQuestionCases) {
        if (!c.question) continue;
        DriverRun run;
        fixtures::AddShellFolders(run.m);
        fixtures::AddSetupFolder(run.m, c.offered);
        run.m.files.AddFolder("C:\\Apps\\L6");
        fixtures::AddPreviousInstallation(run.m, "C:\\Apps\\L6", c.installed, "B");
        // The group lies below the all-users programs folder, so it is found
        // only when the earlier scope is settled before the log is read.
        run.m.files.AddFile("C:\\Apps\\L6\\OrvUnInst.log", std::string("Shell Link: ") + fixtures::kCommonPrograms +
                                                             "\\Orvane\\L6\\Lumetra 6.lnk\r\n");
        run.m.ui.Answer(platform::answer::Yes);

        EXPECT_EQ(run.Run(), 0) << c.name;
        EXPECT_EQ(run.m.ui.Shown().size(), 1u) << c.name;
        EXPECT_EQ(run.wizardRuns, 1) << c.name;
        EXPECT_EQ(run.state.upgrade, 0) << c.name;
        EXPECT_EQ(run.state.freshInstall, 0) << c.name;
        EXPECT_EQ(run.state.allUsers, 1) << c.name;
        // The group is the path between the all-users programs folder and the link name in the
        // log.
        EXPECT_EQ(run.state.groupName, "Orvane\\L6") << c.name;
        // The version kept is the offered one, even in the downgrade row.
        EXPECT_EQ(VersionNumberOf(run.state), install::VersionNumber(c.offered)) << c.name;
        EXPECT_TRUE(run.m.shell.OpenedDocuments().empty()) << c.name;  // a re-installation or a downgrade
    }
}

// A silent run skips the question over an older and an equal version alike. It upgrades, keeps the
// per-user scope stored as "A", and leaves the log in the product folder.
TEST(InstallDriver, SilentRunOverAnOlderOrEqualVersionAsksNothingAndKeepsTheScope) {
    for (const ProductVersion installed : {ProductVersion{6, 0, 1, 0}, ProductVersion{6, 1, 0, 0}}) {
        DriverRun run;
        fixtures::AddShellFolders(run.m);
        fixtures::AddSetupFolder(run.m, {6, 1, 0, 0}, {"-s"});
        run.state.silent = 1;
        run.m.files.AddFolder("C:\\Apps\\L6");
        fixtures::AddPreviousInstallation(run.m, "C:\\Apps\\L6", installed, "A");

        EXPECT_EQ(run.Run(), 0) << installed.minor;
        EXPECT_TRUE(run.m.ui.Shown().empty()) << installed.minor;
        EXPECT_EQ(run.state.upgrade, 1) << installed.minor;
        EXPECT_EQ(run.state.allUsers, 0) << installed.minor;  // all users is forced only on a fresh installation
        EXPECT_TRUE(run.m.files.FileText("C:\\Apps\\L6\\OrvUnInst.log").has_value()) << installed.minor;
    }
}

// "-instdir" over a registered installation: the version compared is the one
// in the given folder, and the run is still no fresh installation.
TEST(InstallDriver, InstdirOverAPreviousInstallationComparesTheVersionInThatFolder) {
    // The registered installation is newer, but D:\\Apps holds no product, so the version found
    // there counts as older and no question comes. freshInstall stays 0 because an installation is
    // registered, so the installed page opens instead of the install script.
    DriverRun run;
    run.m.files.AddDrive('D');
    run.m.files.AddFolder("D:\\Apps");
    fixtures::AddSetupFolder(run.m, {6, 1, 0, 0}, {"-instdir", "D:\\Apps"});
    run.m.files.AddFolder("C:\\Apps\\L6");
    fixtures::AddPreviousInstallation(run.m, "C:\\Apps\\L6", {6, 5, 0, 0});

    EXPECT_EQ(run.Run(), 0);
    EXPECT_TRUE(run.m.ui.Shown().empty());  // no LumApp6.exe in D:\Apps: older than any version
    EXPECT_EQ(run.state.installDir, "D:\\Apps");
    EXPECT_EQ(run.state.freshInstall, 0);
    EXPECT_EQ(run.state.upgrade, 1);
    ASSERT_EQ(run.m.shell.OpenedDocuments().size(), 1u);
    EXPECT_EQ(run.m.shell.OpenedDocuments()[0], std::string(res::kMakerWebSite) + "/lmqx/installed.asp");
}

// Even over a newer version, a silent run asks nothing and runs no wizard. The stored "A" scope
// wins over "-allusers" and stays in the registry.
TEST(InstallDriver, SilentRunOverANewerVersionAsksNothingAndKeepsTheScope) {
    DriverRun run;
    fixtures::AddShellFolders(run.m);
    fixtures::AddSetupFolder(run.m, {6, 1, 0, 0}, {"-s", "-allusers"});
    run.state.silent = 1;
    run.m.files.AddFolder("C:\\Apps\\L6");
    fixtures::AddPreviousInstallation(run.m, "C:\\Apps\\L6", {6, 5, 0, 0}, "A");

    EXPECT_EQ(run.Run(), 0);
    EXPECT_TRUE(run.m.ui.Shown().empty());
    EXPECT_EQ(run.state.upgrade, 1);
    EXPECT_EQ(run.state.allUsers, 0);  // "-allusers" gives way to the earlier scope
    EXPECT_EQ(run.wizardRuns, 0);
    EXPECT_TRUE(run.m.shell.OpenedDocuments().empty());  // silent: no web page
    EXPECT_EQ(run.m.registry.GetString(platform::kLocalMachine, "SOFTWARE\\Orvane\\Lumetra 6", "AllUsers"), "A");
}

// With no earlier installation, a silent run is fresh and so installs for all users. It uses the
// "-instdir" folder and the default group, and leaves that folder as the current directory.
TEST(InstallDriver, SilentFreshInstallIntoInstdirIsForAllUsers) {
    DriverRun run;
    fixtures::AddShellFolders(run.m);
    run.m.files.AddDrive('D');
    run.m.files.AddFolder("D:\\Apps");
    fixtures::AddSetupFolder(run.m, {6, 1, 0, 0}, {"-s", "-instdir", "D:\\Apps"});
    run.state.silent = 1;

    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(run.state.installDir, "D:\\Apps");
    EXPECT_EQ(run.state.allUsers, 1);
    EXPECT_EQ(run.state.groupName, "Lumetra 6");
    EXPECT_TRUE(run.m.files.FileText("D:\\Apps\\LumApp6.exe").has_value()) << run.m.Dump();
    EXPECT_EQ(run.m.files.GetCurrentDirectory(), "D:\\Apps");
    EXPECT_TRUE(run.m.shell.OpenedDocuments().empty());
}

// Which part of the setup folder is spoiled: the OrvUnInst.log manifest is removed, or the product
// file loses its version.
struct DamagedCase {
    const char* name;
    bool manifest;
    bool versioned;
};

const DamagedCase kDamagedCases[] = {
    {"no_manifest", false, true},
    {"no_version", true, false},
};

// Shown by its name in test names and failure messages.
void PrintTo(const DamagedCase& c, std::ostream* out) { *out << c.name; }

class DamagedSetup : public ::testing::TestWithParam<DamagedCase> {};

// Either kind of damage stops the run with end code 1 and an error message, even when silent. The
// run then opens the maker's site and leaves the registry and files as they were.
TEST_P(DamagedSetup, StopsWithMessage18AndExitCode1EvenWhenSilent) {
    DriverRun run;
    fixtures::AddSetupFolder(run.m, {6, 1, 0, 0}, {"-s"});
    run.state.silent = 1;
    if (!GetParam().manifest) (void)run.m.files.DeleteFile(std::string(fixtures::kSetupFolder) + "\\OrvUnInst.log");
    // Replaces the product file with text that carries no version.
    if (!GetParam().versioned) run.m.files.AddFile(std::string(fixtures::kSetupFolder) + "\\LumApp6.exe", "none");
    const std::string before = run.m.registry.Dump() + run.m.files.Dump();

    (void)run.Run();
    EXPECT_EQ(run.outcome, product::EndNormally(1));
    ASSERT_EQ(run.m.ui.Shown().size(), 1u);
    EXPECT_EQ(run.m.ui.Shown()[0].text.rfind("This setup files are damaged, installation aborted.\n\n", 0), 0u);
    EXPECT_EQ(run.m.ui.Shown()[0].flags, platform::mb::IconError);
    ASSERT_EQ(run.m.shell.OpenedDocuments().size(), 1u);
    EXPECT_EQ(run.m.shell.OpenedDocuments()[0], std::string(res::kMakerWebSite));
    EXPECT_EQ(run.m.registry.Dump() + run.m.files.Dump(), before);
}

// The damage check comes after the version question. After Yes, the damage message follows as a
// second message and the wizard never runs.
TEST(InstallDriver, ADamagedSetupIsReportedAfterTheVersionQuestionWasAnsweredYes) {
    DriverRun run;
    fixtures::AddSetupFolder(run.m, {6, 1, 0, 0});
    (void)run.m.files.DeleteFile(std::string(fixtures::kSetupFolder) + "\\OrvUnInst.log");
    run.m.files.AddFolder("C:\\Apps\\L6");
    fixtures::AddPreviousInstallation(run.m, "C:\\Apps\\L6", {6, 1, 0, 0});
    run.m.ui.Answer(platform::answer::Yes);

    (void)run.Run();
    EXPECT_EQ(run.outcome, product::EndNormally(1));
    ASSERT_EQ(run.m.ui.Shown().size(), 2u);
    EXPECT_EQ(run.m.ui.Shown()[0].text.rfind("Lumetra ver. 6.01.00.00 is already installed", 0), 0u);
    EXPECT_EQ(run.m.ui.Shown()[1].text.rfind("This setup files are damaged", 0), 0u);
    EXPECT_EQ(run.wizardRuns, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedSetup, ::testing::ValuesIn(kDamagedCases),
                         [](const auto& test) { return std::string(test.param.name); });

// With "-runafter" the product starts as a second process after the setup itself. Its path is
// quoted on the command line and its current folder is the installation folder.
TEST(InstallDriver, RunAfterStartsTheQuotedProductInItsFolder) {
    DriverRun run;
    fixtures::AddShellFolders(run.m);
    fixtures::AddSetupFolder(run.m, {6, 1, 0, 0}, {"-s", "-runafter"});
    run.state.silent = 1;

    EXPECT_EQ(run.Run(), 0);
    const std::vector<sim::ProcessInfo> processes = run.m.kernel.Processes();
    ASSERT_EQ(processes.size(), 2u) << run.m.Dump();  // the setup and the product
    EXPECT_EQ(processes[1].commandLine, "\"C:\\Program Files\\Lumetra 6\\LumApp6.exe\"");
    EXPECT_EQ(processes[1].imagePath, "C:\\Program Files\\Lumetra 6\\LumApp6.exe");
    EXPECT_EQ(processes[1].currentFolder, "C:\\Program Files\\Lumetra 6");
}

// An upgrade opens the installed page even though HomePage.url holds a query, because only a fresh
// installation uses the install script.
TEST(InstallDriver, UpgradeAfterTheWizardOpensTheInstalledPage) {
    DriverRun run;
    fixtures::AddSetupFolder(run.m, {6, 1, 0, 0});
    run.m.files.AddFolder("C:\\Apps\\L6");
    fixtures::AddPreviousInstallation(run.m, "C:\\Apps\\L6", {6, 0, 1, 0});
    run.m.files.AddFile("C:\\Apps\\L6\\HomePage.url", "URL=http://www.example.com/?a=1\r\n");

    EXPECT_EQ(run.Run(), 0);
    ASSERT_EQ(run.m.shell.OpenedDocuments().size(), 1u);
    EXPECT_EQ(run.m.shell.OpenedDocuments()[0], std::string(res::kMakerWebSite) + "/lmqx/installed.asp");
}

// Start-up hands install mode over to the driver: a silent run started as
// OrvUnInst.exe with "-install" installs, and the driver's 0 ends start-up
// with false.
TEST(InstallDriver, InstallModeOfStartUpRunsTheDriver) {
    // "-nodeskico" reaching state.desktopIcon shows that start-up applied the options to the same
    // state the driver installs from.
    sim::Machine m;
    fixtures::AddShellFolders(m);
    fixtures::AddSetupFolder(m, {6, 1, 0, 0});
    // The program runs as OrvUnInst.exe from the setup folder, and "-install" chooses install
    // mode.
    m.env.SetProgram(std::string(fixtures::kSetupFolder) + "\\OrvUnInst.exe", {"-install", "-s", "-nodeskico"});
    product::SetupState state;
    instances::COXInstanceManager instanceList(m.System());
    // The application, its handovers and the instance list all share one machine and one state, so
    // the driver's effects are checked on m and state afterwards.
    app::CSetupApp application(m.System(), state, app::BindHandovers(m.System(), state, instanceList));

    EXPECT_FALSE(application.InitInstance());
    EXPECT_TRUE(m.ui.Shown().empty());
    EXPECT_EQ(state.desktopIcon, 0);
    EXPECT_TRUE(m.files.FileText("C:\\Program Files\\Lumetra 6\\LumApp6.exe").has_value()) << m.Dump();
    EXPECT_EQ(m.registry.GetString(platform::kLocalMachine, "SOFTWARE\\Orvane\\Lumetra 6", "Path"),
              "C:\\Program Files\\Lumetra 6");
}

}  // namespace
