// The program group and the shortcuts, and their entries in the installed log.
#include <gtest/gtest.h>

#include "install/Shortcuts.h"
#include "product/InstallLog.h"
#include "tests/unit/InstallFixtures.h"

namespace {

constexpr const char* kInstallDir = "C:\\Program Files\\Lumetra 6";
constexpr const char* kLog = "C:\\Program Files\\Lumetra 6\\OrvUnInst.log";

// Each test or loop case builds its own machine and state, so files, log text and shell objects
// never carry over from one case to the next.
struct ShortcutRun {
    sim::Machine m;
    product::SetupState state;

    ShortcutRun() {
        fixtures::AddShellFolders(m);
        m.files.AddFolder(kInstallDir);
        state.installDir = kInstallDir;
        state.groupName = "Lumetra 6";
    }
    // A missing log reads as "", so an expected "" covers both no file and an empty one.
    std::string Log() { return m.files.FileText(kLog).value_or(""); }
    platform::LinkFields Link(const std::string& path) {
        platform::LinkFields fields;
        // A link that cannot be read records a failure with the machine dump and hands back
        // default fields, so the caller's checks still run.
        EXPECT_TRUE(m.shell.ReadLink(path, fields)) << path << "\n" << m.Dump();
        return fields;
    }
};

TEST(Shortcuts, CurrentUserSetIsMadeAndLoggedInOrder) {
    ShortcutRun run;
    // The start-up option adds the sixth link; the desktop link comes with the default state, as
    // the nested-group test shows by turning it off and counting four.
    run.state.autoStart = 1;
    install::CreateProgramShortcuts(run.m.System(), run.state);

    const std::string group = std::string(fixtures::kUserPrograms) + "\\Lumetra 6";
    // One "Made Dir" entry first, then every link in the order it was made, each line ended by CR
    // LF.
    const std::string expected = "Made Dir: " + group + "\r\n" +
                                 "Shell Link: " + group + "\\Lumetra 6.lnk\r\n" +
                                 "Shell Link: " + group + "\\Lumetra 6 Help.lnk\r\n" +
                                 "Shell Link: " + group + "\\Read about Lumetra 6.lnk\r\n" +
                                 "Shell Link: " + group + "\\Uninstall Lumetra 6.lnk\r\n" +
                                 "Shell Link: " + fixtures::kUserDesktop + "\\Lumetra 6.lnk\r\n" +
                                 "Shell Link: " + fixtures::kUserStartup + "\\Lumetra 6.lnk\r\n";
    EXPECT_EQ(run.Log(), expected);

    // Only the five links made from the install folder are read back: both links to the program
    // start in %APPDATA% and the others have no working folder.
    const struct {
        std::string link;
        std::string target;
        std::string workingFolder;
    } links[] = {
        {group + "\\Lumetra 6.lnk", std::string(kInstallDir) + "\\LumApp6.exe", "%APPDATA%"},
        {group + "\\Lumetra 6 Help.lnk", std::string(kInstallDir) + "\\LumApp6Man.chm", ""},
        {group + "\\Read about Lumetra 6.lnk", std::string(kInstallDir) + "\\readme.txt", ""},
        {group + "\\Uninstall Lumetra 6.lnk", std::string(kInstallDir) + "\\OrvUnInst.exe", ""},
        {std::string(fixtures::kUserDesktop) + "\\Lumetra 6.lnk", std::string(kInstallDir) + "\\LumApp6.exe",
         "%APPDATA%"},
    };
    for (const auto& link : links) {
        const auto fields = run.Link(link.link);
        EXPECT_EQ(fields.path, link.target);
        EXPECT_EQ(fields.workingDirectory, link.workingFolder);
        EXPECT_EQ(fields.description, "");
    }
    // Every shell object made for the links has been released once the call returns.
    EXPECT_EQ(run.m.shell.LiveObjects(), 0u);
}

// "C:\\" has three characters and is refused like a missing or empty value, which sets allUsers
// back to 0 and uses the current user's folders; "C:\\P" has four and is kept.
TEST(Shortcuts, AllUsersNeedACommonProgramsValueOfAtLeastFourCharacters) {
    const struct {
        std::optional<std::string> common;  // none: the value is missing
        bool staysAllUsers;
    } cases[] = {
        {std::nullopt, false},
        {"", false},
        {"C:\\", false},
        {"C:\\P", true},
    };
    for (const auto& c : cases) {
        ShortcutRun run;
        run.state.allUsers = 1;
        if (c.common) {
            run.m.registry.SetString(platform::kLocalMachine, fixtures::kShellFolders, "Common Programs", *c.common);
            // The folder is made too, so that the four-character case has a real programs folder
            // to build the group in.
            run.m.files.AddFolder(*c.common);
        } else {
            // For the missing case the value is deleted from the fixture's key, which must open
            // for this to mean anything.
            platform::RegKey key = 0;
            ASSERT_EQ(run.m.registry.OpenKey(platform::kLocalMachine, fixtures::kShellFolders,
                                             platform::RegAccess::AllAccess, key),
                      0);
            (void)run.m.registry.DeleteValue(key, "Common Programs");
            run.m.registry.CloseKey(key);
        }
        install::CreateProgramShortcuts(run.m.System(), run.state);
        const std::string label = c.common.value_or("(missing)");
        EXPECT_EQ(run.state.allUsers, c.staysAllUsers ? 1 : 0) << label;
        // Both expected locations follow from whether the all-users choice survived.
        const std::string programs = c.staysAllUsers ? *c.common : std::string(fixtures::kUserPrograms);
        const std::string desktop = c.staysAllUsers ? fixtures::kCommonDesktop : fixtures::kUserDesktop;
        EXPECT_TRUE(run.m.files.Exists(programs + "\\Lumetra 6\\Lumetra 6.lnk")) << label;
        EXPECT_TRUE(run.m.files.Exists(desktop + "\\Lumetra 6.lnk")) << label;
    }
}

TEST(Shortcuts, AllUsersUseTheCommonFolders) {
    ShortcutRun run;
    run.state.allUsers = 1;
    install::CreateProgramShortcuts(run.m.System(), run.state);
    EXPECT_EQ(run.state.allUsers, 1);
    EXPECT_TRUE(run.m.files.Exists(std::string(fixtures::kCommonPrograms) + "\\Lumetra 6\\Uninstall Lumetra 6.lnk"));
    EXPECT_TRUE(run.m.files.Exists(std::string(fixtures::kCommonDesktop) + "\\Lumetra 6.lnk"));
}

TEST(Shortcuts, NestedGroupIsNormalisedAndOnlyTheInnerFolderIsLogged) {
    ShortcutRun run;
    run.state.groupName = " /Orvane/Lumetra 6\\ ";
    run.state.desktopIcon = 0;
    install::CreateProgramShortcuts(run.m.System(), run.state);

    // The cleaned group name is written back into the state, not only used for the folder.
    EXPECT_EQ(run.state.groupName, "Orvane\\Lumetra 6");
    const std::string group = std::string(fixtures::kUserPrograms) + "\\Orvane\\Lumetra 6";
    EXPECT_TRUE(run.m.files.Exists(group + "\\Lumetra 6.lnk"));
    const std::string log = run.Log();
    // rfind at 0 tests that the log starts with the nested path's entry; searching from 1 then
    // proves it is the only "Made Dir" line.
    EXPECT_EQ(log.rfind("Made Dir: " + group + "\r\n", 0), 0u) << log;
    EXPECT_EQ(log.find("Made Dir: ", 1), std::string::npos);
    // Exactly four shortcuts without the desktop and start-up options.
    std::size_t links = 0;
    // Each search starts one past the last hit, so every "Shell Link: " line is counted once.
    for (std::size_t at = log.find("Shell Link: "); at != std::string::npos; at = log.find("Shell Link: ", at + 1))
        ++links;
    EXPECT_EQ(links, 4u);
}

// "Made Dir: " only for a group folder that this installation made: one
// that was there already (an empty folder of that name, another program's
// group) is not logged, so that removing the installation's links by its log
// leaves it. A file in the way gives no folder, no entry and only the
// desktop link.
TEST(Shortcuts, OnlyAGroupFolderThisInstallationMadeIsLoggedAndRemovedAgain) {
    const std::string programs = fixtures::kUserPrograms;
    const struct {
        const char* name;
        const char* group;
        std::optional<std::string> folderBefore;  // a folder made before, or with a file in it
        std::optional<std::string> fileBefore;
        bool madeDir;
        bool groupLinks;
    } cases[] = {
        {"new_group", "Lumetra 6", std::nullopt, std::nullopt, true, true},
        {"empty_folder_of_that_name", "Administrative Tools", programs + "\\Administrative Tools", std::nullopt, false, true},
        {"another_programs_group", "Orvane", std::nullopt, programs + "\\Orvane\\Other Tool.lnk", false, true},
        {"file_in_the_way", "Lumetra 6", std::nullopt, programs + "\\Lumetra 6", false, false},
    };
    for (const auto& c : cases) {
        ShortcutRun run;
        run.state.groupName = c.group;
        if (c.folderBefore) run.m.files.AddFolder(*c.folderBefore);
        if (c.fileBefore) run.m.files.AddFile(*c.fileBefore, "someone else's");
        ASSERT_TRUE(install::CreateProgramShortcuts(run.m.System(), run.state)) << c.name;

        // For file_in_the_way this path is the blocking file, so its later existence check passes
        // because the file remains.
        const std::string group = programs + "\\" + c.group;
        const std::string log = run.Log();
        // Each entry appears exactly when madeDir is set; the second check also rules out an entry
        // for any other folder.
        EXPECT_EQ(log.find("Made Dir: " + group + "\r\n") != std::string::npos, c.madeDir) << c.name << "\n" << log;
        EXPECT_EQ(log.find("Made Dir: ") != std::string::npos, c.madeDir) << c.name;
        EXPECT_EQ(log.find("Shell Link: " + group + "\\Lumetra 6.lnk") != std::string::npos, c.groupLinks) << c.name;
        // The desktop link is made and logged in every case, even when no group folder can be had.
        EXPECT_NE(log.find("Shell Link: " + std::string(fixtures::kUserDesktop) + "\\Lumetra 6.lnk"), std::string::npos);

        // Removing by the log takes the group folder away only if its entry is there; a folder
        // that was there before stays, as does the other program's link or the blocking file.
        product::RemoveLoggedLinks(run.m.System(), kLog);
        EXPECT_EQ(run.m.files.Exists(group), !c.madeDir) << c.name << "\n" << run.m.Dump();
        if (c.fileBefore) {
            EXPECT_TRUE(run.m.files.Exists(*c.fileBefore)) << c.name;
        }
    }
}

TEST(Shortcuts, QuotedTargetIsSavedWithoutQuotesAndComIsInitialisedOnce) {
    ShortcutRun run;
    const std::string first = std::string(fixtures::kUserDesktop) + "\\a.lnk";
    const std::string second = std::string(fixtures::kUserDesktop) + "\\b.lnk";
    // The quoted target is accepted and, further down, read back without its quotes.
    EXPECT_EQ(install::CreateShortcut(run.m.System(), run.state, "\"C:\\x y\\p.exe\"", first, std::nullopt), 0);
    EXPECT_EQ(install::CreateShortcut(run.m.System(), run.state, "C:\\p.exe", second, std::nullopt), 0);
    EXPECT_EQ(run.Link(first).path, "C:\\x y\\p.exe");
    // Two shortcuts in a row still initialise COM just once.
    EXPECT_EQ(run.m.shell.CoInitializeCalls(), 1);
    // SetPath answers S_FALSE for targets that do not exist yet: no failure.
    EXPECT_TRUE(run.m.ui.Shown().empty());
}

// The save's own error code is returned, here path-not-found for a missing folder and
// access-denied for a read-only file.
TEST(Shortcuts, FailedSaveGivesTheFileSystemsErrorAndLeavesNoEntry) {
    const std::string readOnly = std::string(fixtures::kUserDesktop) + "\\old.lnk";
    const struct {
        std::string link;
        platform::HResult result;
    } cases[] = {
        {"C:\\missing\\a.lnk", platform::hr::PathNotFound},
        {readOnly, platform::hr::AccessDenied},
    };
    for (const auto& c : cases) {
        ShortcutRun run;
        // The read-only file is added in both cases, so the missing-folder case also checks it is
        // left as it was.
        run.m.files.AddFile(readOnly, "old", platform::attr::ReadOnly);
        EXPECT_EQ(install::CreateShortcut(run.m.System(), run.state, "C:\\p.exe", c.link, std::nullopt), c.result)
            << c.link;
        // A failed save leaves the old link's contents, writes no log entry, shows no message and
        // releases its shell objects.
        EXPECT_EQ(run.m.files.FileText(readOnly), "old");
        EXPECT_EQ(run.Log(), "");
        EXPECT_TRUE(run.m.ui.Shown().empty());
        EXPECT_EQ(run.m.shell.LiveObjects(), 0u);
    }
}

TEST(Shortcuts, FailedSetPathOrSetDescriptionIsReportedAndTheLinkStillSaved) {
    const struct {
        const char* call;
        const char* message;
    } cases[] = {
        {"SetPath", "SetPath failed!"},
        {"SetDescription", "SetDescription failed!"},
    };
    for (const auto& c : cases) {
        ShortcutRun run;
        // Silent mode does not hide the message box that reports the failed call.
        run.state.silent = 1;  // reported in a silent installation too
        // The named call is made to fail, so the link is still saved, 0 is returned and one log
        // entry is written.
        run.m.faults.FailCall(c.call, 1);
        const std::string link = std::string(fixtures::kUserDesktop) + "\\c.lnk";
        EXPECT_EQ(install::CreateShortcut(run.m.System(), run.state, "C:\\p.exe", link, std::nullopt), 0) << c.call;
        ASSERT_EQ(run.m.ui.Shown().size(), 1u) << c.call;
        EXPECT_EQ(run.m.ui.Shown()[0].text, c.message);
        EXPECT_EQ(run.m.ui.Shown()[0].title, "Lumetra Setup");
        EXPECT_EQ(run.Log(), "Shell Link: " + link + "\r\n") << c.call;
    }
}

TEST(Shortcuts, LinkPathPastItsBufferIsNotSaved) {
    ShortcutRun run;
    // 240 letters plus the desktop path and ".lnk" are too long to be kept: the call returns a
    // negative result, and neither a file nor a log entry appears.
    const std::string longName = std::string(fixtures::kUserDesktop) + "\\" + std::string(240, 'n') + ".lnk";
    EXPECT_LT(install::CreateShortcut(run.m.System(), run.state, "C:\\p.exe", longName, std::nullopt), 0);
    EXPECT_FALSE(run.m.files.Exists(longName));
    EXPECT_EQ(run.Log(), "");
}

}  // namespace
