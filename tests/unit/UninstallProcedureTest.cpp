// The uninstall procedure on the simulated Windows, after a real
// installation of the sample product: the round trip, the image
// associations, missing logs, users' files, files in use, a folder that is
// not the installation, and a run in which any single platform call fails.
#include "uninstall/UninstallProcedure.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "product/Paths.h"
#include "uninstall/RegistryCleanup.h"

#include "tests/unit/UninstallFixtures.h"

namespace {

using fixtures::InstalledMachine;
using fixtures::kFileExts;
using fixtures::kInstallDir;
using platform::kCurrentUser;
using platform::kLocalMachine;
using platform::kUsers;

std::string At(const std::string& name) { return std::string(kInstallDir) + "\\" + name; }

TEST(UninstallFolder, AfterARestartTheMachineIsAsBeforeTheInstallation) {
    InstalledMachine run;
    ASSERT_NE(run.Snapshot(), run.before);
    uninstall::UninstallFolder(run.system, InstalledMachine::Folder());
    run.m.Reboot();
    EXPECT_EQ(run.Snapshot(), run.before);
    EXPECT_EQ(run.m.shell.AssociationNotifications(), 0);
}

// --- Image associations ------------------------------------------------------------------

struct AssociationCase {
    const char* extension;
    std::string application;  // the bytes of "Application" as stored
    std::optional<std::string> saved;
    std::optional<std::string> applicationAfter;
    std::optional<std::string> savedAfter;
};

TEST(RestoreImageAssociations, EachExtensionEndsAsItsValuesSay) {
    const std::string longSaved(600, 'p');
    const std::string longApplication = std::string(600, 'p') + "LumApp6.exe";
    const AssociationCase cases[] = {
        // The saved association comes back and the saved value goes.
        {".png", "C:\\Lumetra\\LumApp6.exe \"%1\"", "mspaint.exe", "mspaint.exe", std::nullopt},
        // Without a saved association the product's goes.
        {".jpg", "LumApp6.exe", std::nullopt, std::nullopt, std::nullopt},
        // Another program's association stays, and so does a saved value beside it.
        {".gif", "viewer.exe", "LumApp6.exe", "viewer.exe", "LumApp6.exe"},
        // The product's name is compared case-sensitively.
        {".bmp", "lumapp6.exe", "mspaint.exe", "lumapp6.exe", "mspaint.exe"},
        // A value without its terminating zero is read as its bytes.
        {".tif", std::string("LumApp6.exe"), "mspaint.exe", "mspaint.exe", std::nullopt},
        // A value that does not fit in 512 bytes cannot be read and stays.
        {".tiff", longApplication, std::nullopt, longApplication, std::nullopt},
        // A saved association too long to read is kept, with the product's, rather than lost.
        {".tga", "LumApp6.exe", longSaved, "LumApp6.exe", longSaved},
        // Only the eleven image extensions are looked at.
        {".xyz", "LumApp6.exe", "mspaint.exe", "LumApp6.exe", "mspaint.exe"},
    };
    sim::Machine m;
    for (const auto& c : cases) {
        const std::string key = std::string(kFileExts) + "\\" + c.extension;
        const bool terminated = std::string(c.extension) != ".tif";
        m.registry.SetValue(kCurrentUser, key, "Application", platform::RegType::Sz,
                            terminated ? platform::StringValueBytes(c.application) : c.application);
        if (c.saved) m.registry.SetString(kCurrentUser, key, "LumAppOld", *c.saved);
    }

    uninstall::RestoreImageAssociations(m.System());

    for (const auto& c : cases) {
        const std::string key = std::string(kFileExts) + "\\" + c.extension;
        EXPECT_EQ(m.registry.GetString(kCurrentUser, key, "Application"), c.applicationAfter) << c.extension;
        EXPECT_EQ(m.registry.GetString(kCurrentUser, key, "LumAppOld"), c.savedAfter) << c.extension;
    }
    EXPECT_EQ(m.registry.GetValue(kCurrentUser, std::string(kFileExts) + "\\.png", "Application")->bytes,
              platform::StringValueBytes("mspaint.exe"));
    EXPECT_EQ(m.shell.AssociationNotifications(), 1);
    EXPECT_EQ(m.registry.OpenHandleCount(), 0u);
}

TEST(RestoreImageAssociations, TheShellHearsNothingWhenNothingChanged) {
    sim::Machine m;
    m.registry.SetString(kCurrentUser, std::string(kFileExts) + "\\.png", "Application", "viewer.exe");
    uninstall::RestoreImageAssociations(m.System());
    EXPECT_EQ(m.shell.AssociationNotifications(), 0);
}

TEST(RestoreImageAssociations, WithoutTheUsersFileExtsKeyTheClassesRootDefaultValuesAreRestored) {
    sim::Machine m;
    m.registry.SetString(platform::kClassesRoot, ".png", "", "LumApp6.exe");
    m.registry.SetString(platform::kClassesRoot, ".png", "LumAppOld", "pngfile");
    m.registry.SetString(platform::kClassesRoot, ".jpg", "", "LM6.Document");
    uninstall::RestoreImageAssociations(m.System());
    EXPECT_EQ(m.registry.GetString(platform::kClassesRoot, ".png", ""), "pngfile");
    EXPECT_FALSE(m.registry.GetString(platform::kClassesRoot, ".png", "LumAppOld"));
    EXPECT_EQ(m.registry.GetString(platform::kClassesRoot, ".jpg", ""), "LM6.Document");
    EXPECT_EQ(m.shell.AssociationNotifications(), 1);
}

// --- Logs, users and shortcuts -----------------------------------------------------------

TEST(UninstallFolder, WithBothLogsMissingTheRegistryAssociationsAndStandardShortcutsOfEveryLoadedUserGo) {
    InstalledMachine run;
    run.AddLoadedUser(fixtures::kOtherUser, "C:\\users\\other");
    run.TakeOverAssociation(".png", "mspaint.exe");
    run.m.files.AddFile(std::string(fixtures::kCommonPrograms) + "\\Lumetra 6\\Lumetra 6.lnk", "link");
    run.m.files.AddFile(std::string(fixtures::kCommonDesktop) + "\\Lumetra 6.lnk", "link");
    run.m.files.AddFile(std::string(fixtures::kCommonStartup) + "\\Lumetra 6.lnk", "link");
    run.m.files.AddFile(std::string(fixtures::kUserStartup) + "\\Lumetra 6.lnk", "link");
    ASSERT_TRUE(run.system.files.DeleteFile(At("OrvUnInst.log")));

    uninstall::UninstallFolder(run.system, InstalledMachine::Folder());

    EXPECT_FALSE(run.m.registry.KeyExists(kLocalMachine, "SOFTWARE\\Orvane"));
    EXPECT_FALSE(run.m.registry.KeyExists(kUsers, std::string(fixtures::kOtherUser) + "\\SOFTWARE\\Orvane"));
    EXPECT_EQ(run.m.registry.GetString(kCurrentUser, std::string(kFileExts) + "\\.png", "Application"), "mspaint.exe");
    for (const std::string& link : {
             std::string(fixtures::kCommonDesktop) + "\\Lumetra 6.lnk",
             std::string(fixtures::kCommonStartup) + "\\Lumetra 6.lnk",
             std::string(fixtures::kUserDesktop) + "\\Lumetra 6.lnk",
             std::string(fixtures::kUserStartup) + "\\Lumetra 6.lnk",
             std::string("C:\\users\\other\\Desktop\\Lumetra 6.lnk"),
             std::string("C:\\users\\other\\Start Menu\\Programs\\StartUp\\Lumetra 6.lnk"),
         })
        EXPECT_FALSE(run.m.files.Exists(link)) << link;
    for (const std::string& group : {std::string(fixtures::kCommonPrograms), std::string(fixtures::kUserPrograms),
                                    std::string("C:\\users\\other\\Start Menu\\Programs")}) {
        EXPECT_FALSE(run.m.files.Exists(group + "\\Lumetra 6")) << group << "\n" << run.m.files.Dump();
        EXPECT_TRUE(run.m.files.Exists(group));
    }
    // The product files stay with nothing to name them, and so does the folder.
    EXPECT_TRUE(run.m.files.Exists(At("LumApp6.exe")));
    EXPECT_EQ(run.m.registry.OpenHandleCount(), 0u);
}

TEST(UninstallFolder, AUsersFileKeepsTheFolderAndTheShortcutSweepStillRuns) {
    InstalledMachine run;
    run.m.files.AddFile(At("my picture.lum"), "the user's");
    uninstall::UninstallFolder(run.system, InstalledMachine::Folder());
    EXPECT_TRUE(run.m.files.Exists(At("my picture.lum")));
    EXPECT_FALSE(run.m.files.Exists(At("LumApp6.exe")));
    EXPECT_FALSE(run.m.files.Exists(std::string(fixtures::kUserPrograms) + "\\Lumetra 6"));
    EXPECT_TRUE(run.m.files.PendingRestartOperations().empty());
}

// The restart deletes a file in use only under the name it was moved aside
// to, so an installation made again before the restart stays whole.
TEST(UninstallFolder, AFileInUseWaitsUnderAnotherNameAndAReinstallationBeforeTheRestartStaysWhole) {
    InstalledMachine run;
    ASSERT_TRUE(run.m.files.SetInUse(At("LumApp6.exe"), platform::InUse::RefuseDelete));
    uninstall::UninstallFolder(run.system, InstalledMachine::Folder());
    const auto& pending = run.m.files.PendingRestartOperations();
    ASSERT_EQ(pending.size(), 2u) << run.m.files.Dump();
    EXPECT_EQ(product::path::ParentFolder(run.m.codePage, pending[0].from), kInstallDir);
    EXPECT_NE(pending[0].from, At("LumApp6.exe"));
    EXPECT_EQ(pending[1].from, kInstallDir);  // the folder goes after the file that alone keeps it

    // Installed again before the restart.
    const std::string installed = run.Snapshot();
    (void)install::InstallProduct(run.system, run.state);
    run.m.Reboot();
    for (const char* name : {"LumApp6.exe", "OrvUnInst.exe", "readme.txt", "OrvUnInst.log"})
        EXPECT_TRUE(run.m.files.Exists(At(name))) << name << "\n" << run.m.files.Dump();
}

TEST(UninstallFolder, AFileInUseBesideAUsersFileLeavesTheFolderToStay) {
    InstalledMachine run;
    run.m.files.AddFile(At("my picture.lum"), "the user's");
    ASSERT_TRUE(run.m.files.SetInUse(At("readme.txt"), platform::InUse::RefuseDelete));
    uninstall::UninstallFolder(run.system, InstalledMachine::Folder());
    ASSERT_EQ(run.m.files.PendingRestartOperations().size(), 1u);
    EXPECT_EQ(product::path::ParentFolder(run.m.codePage, run.m.files.PendingRestartOperations()[0].from), kInstallDir);
    run.m.Reboot();
    EXPECT_TRUE(run.m.files.Exists(At("my picture.lum")));
    EXPECT_FALSE(run.m.files.Exists(At("readme.txt")));
}

// A process that holds the emptied folder open (a helper that the shell
// started in it) keeps it only until the next start.
TEST(UninstallFolder, AFolderKeptOnlyByAProcessThatHoldsItGoesAtTheNextStart) {
    InstalledMachine run;
    ASSERT_TRUE(run.m.files.SetInUse(kInstallDir, platform::InUse::RefuseDeleteAndRename));
    uninstall::UninstallFolder(run.system, InstalledMachine::Folder());
    ASSERT_EQ(run.m.files.PendingRestartOperations().size(), 1u) << run.m.files.Dump();
    EXPECT_EQ(run.m.files.PendingRestartOperations()[0].from, kInstallDir);
    run.m.Reboot();
    EXPECT_EQ(run.Snapshot(), run.before);
}

// A folder listed before its own sub-folder goes too, and the installation
// folder with it.
TEST(UninstallFolder, NestedFoldersOfTheManifestGoWhateverTheirOrder) {
    InstalledMachine run(std::string(fixtures::kSampleManifest) +
                         "Make Dir: Samples\r\nMake Dir: Samples\\Images\r\nMake Dir: Samples\\Images\\Large\r\n");
    ASSERT_TRUE(run.m.files.IsFolder(At("Samples\\Images\\Large")));
    uninstall::UninstallFolder(run.system, InstalledMachine::Folder());
    run.m.Reboot();
    EXPECT_EQ(run.Snapshot(), run.before);
}

// --- Links inside the installation ---------------------------------------------------------

// A folder of the installation replaced by a link to the user's documents:
// the copy target, the wildcard, the folder listed below it and the folder
// itself are all reached through the link. Only the link goes; every file
// and folder of its target stays.
TEST(UninstallFolder, AFolderThatIsALinkIsRemovedAsALinkAndItsTargetStays) {
    InstalledMachine run(std::string(fixtures::kSampleManifest) + "Make Dir: Docs\\Inner\r\nFile Del: Docs\\*.*\r\n");
    const std::string documents = "C:\\users\\user\\Documents";
    for (const char* name : {"ReadMe First.txt", "notes.txt"}) run.m.files.AddFile(documents + "\\" + name, "mine");
    run.m.files.AddFolder(documents + "\\Inner");
    ASSERT_TRUE(run.system.files.RemoveDirectory(At("Docs\\Inner")));
    ASSERT_TRUE(run.system.files.DeleteFile(At("Docs\\ReadMe First.txt")));
    ASSERT_TRUE(run.system.files.RemoveDirectory(At("Docs")));
    ASSERT_TRUE(run.m.files.AddFolderLink(At("Docs"), documents));

    uninstall::UninstallFolder(run.system, InstalledMachine::Folder());

    for (const char* name : {"ReadMe First.txt", "notes.txt"})
        EXPECT_EQ(run.m.files.FileText(documents + "\\" + name), "mine") << name;
    EXPECT_TRUE(run.m.files.IsFolder(documents + "\\Inner"));
    EXPECT_FALSE(run.m.files.Exists(kInstallDir)) << run.m.files.Dump();
}

// --- Shell folders that point elsewhere ----------------------------------------------------

// Another loaded user's Shell Folders values point outside that user's
// profile, or at a profile folder that is no shortcut folder: what lies
// there under the product's names stays, unless it is one of the
// installation's shortcuts inside the profile.
TEST(UninstallFolder, TheSweepKeepsToEachProfileAndToTheShortcutNames) {
    struct Case {
        const char* value;
        std::string folder;
        std::vector<std::string> kept;     // files that must stay
        std::vector<std::string> deleted;  // files that must go
    } cases[] = {
        {"Programs", "C:\\users\\other\\Documents",
         {"C:\\users\\other\\Documents\\Lumetra 6\\plan.txt", "C:\\users\\other\\Documents\\Lumetra 6\\Lumetra 6.txt"},
         {"C:\\users\\other\\Documents\\Lumetra 6\\Lumetra 6.lnk"}},
        {"Programs", "C:\\", {"C:\\Lumetra 6\\plan.txt", "C:\\Lumetra 6\\Lumetra 6.lnk"}, {}},
        {"Programs", "C:\\users\\other", {"C:\\users\\other\\Lumetra 6\\Lumetra 6.lnk"}, {}},
        {"Programs", "C:\\Program Files\\Other", {"C:\\Program Files\\Other\\Lumetra 6\\Uninstall Lumetra 6.lnk"}, {}},
        {"Desktop", "C:\\users\\user\\Documents", {"C:\\users\\user\\Documents\\Lumetra 6.lnk"}, {}},
        {"Startup", "C:\\", {"C:\\Lumetra 6.lnk"}, {}},
    };
    for (const Case& c : cases) {
        InstalledMachine run;
        run.AddLoadedUser(fixtures::kOtherUser, "C:\\users\\other");
        run.m.registry.SetString(kUsers, std::string(fixtures::kOtherUser) + "\\" + fixtures::kShellFolders, c.value, c.folder);
        for (const auto& file : c.kept) run.m.files.AddFile(file, "mine");
        for (const auto& file : c.deleted) run.m.files.AddFile(file, "link");

        uninstall::UninstallFolder(run.system, InstalledMachine::Folder());

        for (const auto& file : c.kept) EXPECT_EQ(run.m.files.FileText(file), "mine") << c.value << " " << c.folder;
        for (const auto& file : c.deleted) EXPECT_FALSE(run.m.files.Exists(file)) << c.value << " " << c.folder;
    }
}

// A program group under the standard name that is a link to the user's
// documents: the link goes, the documents stay.
TEST(UninstallFolder, AGroupThatIsALinkIsNeverSearched) {
    InstalledMachine run;
    const std::string group = std::string(fixtures::kUserPrograms) + "\\Lumetra 6";
    for (const char* name : {"Lumetra 6.lnk", "Lumetra 6 Help.lnk", "Read about Lumetra 6.lnk", "Uninstall Lumetra 6.lnk"})
        ASSERT_TRUE(run.system.files.DeleteFile(group + "\\" + name)) << run.m.files.Dump();
    ASSERT_TRUE(run.system.files.RemoveDirectory(group));
    run.m.files.AddFile("C:\\users\\user\\Documents\\Lumetra 6.lnk", "mine");
    ASSERT_TRUE(run.m.files.AddFolderLink(group, "C:\\users\\user\\Documents"));

    uninstall::UninstallFolder(run.system, InstalledMachine::Folder());

    EXPECT_EQ(run.m.files.FileText("C:\\users\\user\\Documents\\Lumetra 6.lnk"), "mine");
    EXPECT_FALSE(run.m.files.Exists(group)) << run.m.files.Dump();
}

// --- A folder that is not the installation ------------------------------------------------

TEST(UninstallFolder, AFolderOtherThanTheRegisteredInstallationChangesNothing) {
    InstalledMachine run;
    const std::string installed = run.Snapshot();
    // The uninstaller lies beside the setup in the unpacked product files too.
    for (const std::string& folder : {std::string(fixtures::kSetupFolder) + "\\", std::string("c:\\downloads\\"),
                                     std::string(""), std::string("Lumetra 6\\")}) {
        uninstall::UninstallFolder(run.system, folder);
        EXPECT_EQ(run.Snapshot(), installed) << "'" << folder << "'";
    }
    // Another spelling of the registered folder is that folder.
    uninstall::UninstallFolder(run.system, "c:/PROGRAM FILES\\lumetra 6.\\");
    EXPECT_FALSE(run.m.files.Exists(kInstallDir));
}

// The registered folder under its 8.3 name is the same place: the
// uninstaller started through it removes the product.
TEST(MayUninstallFolder, TheRegisteredFolderUnderItsShortNameIsTaken) {
    InstalledMachine run;
    run.m.files.SetShortNameMatching(true);
    const std::string shortName = run.m.files.ShortPathName(kInstallDir);
    ASSERT_EQ(shortName, "C:\\PROGRA~1\\LUMETR~1");
    const struct {
        std::string folder;
        bool registered;
    } cases[] = {
        {shortName + "\\", true},
        {"C:/Program Files/Lumetra 6/", true},
        {"c:\\program files\\LUMETRA 6\\", true},
        {std::string(kInstallDir) + ".", true},
        {std::string(fixtures::kSetupFolder) + "\\", false},
        {"C:\\Program Files\\Lumetra 5\\", false},
        {"C:\\PROGRA~1\\", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(uninstall::MayUninstallFolder(run.system, c.folder), c.registered) << c.folder;

    uninstall::UninstallFolder(run.system, shortName + "\\");
    EXPECT_FALSE(run.m.files.Exists(kInstallDir));
}

// Which folders the uninstaller may take: the registered one under any
// spelling, a share among them; with nothing registered, only a folder that
// an installation wrote its log into.
TEST(MayUninstallFolder, TheRegisteredFolderOrWithNoneOnlyAFolderAnInstallationLogged) {
    InstalledMachine run;
    const std::string setup = fixtures::kSetupFolder;
    struct Case {
        const char* name;
        std::optional<std::string> registered;  // none: the registration is gone
        std::string folder;
        bool may;
    } cases[] = {
        {"registered", kInstallDir, InstalledMachine::Folder(), true},
        {"registered, other spelling", kInstallDir, "C:/program files\\LUMETRA 6. \\", true},
        {"registered, a dot part", kInstallDir, "C:\\program files\\.\\LUMETRA 6\\", false},
        {"registered, the setup folder", kInstallDir, setup + "\\", false},
        {"registered on a share", std::string("\\\\server\\apps\\Lumetra 6"), "\\\\SERVER\\apps\\Lumetra 6\\", true},
        {"a share, not the registered one", std::string("\\\\server\\apps\\Lumetra 6"), "\\\\server\\apps\\", false},
        {"device path", kInstallDir, "\\\\?\\C:\\Program Files\\Lumetra 6\\", false},
        {"relative", kInstallDir, "Lumetra 6\\", false},
        {"nothing registered, installed log", std::nullopt, InstalledMachine::Folder(), true},
        {"nothing registered, a manifest alone", std::nullopt, setup + "\\", false},
        {"nothing registered, no log", std::nullopt, "C:\\Program Files\\", false},
    };
    for (const auto& c : cases) {
        if (c.registered)
            run.m.registry.SetString(kLocalMachine, "SOFTWARE\\Orvane\\Lumetra 6", "Path", *c.registered);
        else
            uninstall::CleanRegistry(run.system);
        EXPECT_EQ(uninstall::MayUninstallFolder(run.system, c.folder), c.may) << c.name;
    }
}

// With the registration already gone (an uninstallation that was cut
// short), the installation is still removed; the download folder with its
// manifest is not touched.
TEST(UninstallFolder, WithNothingRegisteredOnlyTheLoggedInstallationGoes) {
    InstalledMachine run;
    uninstall::CleanRegistry(run.system);  // where an uninstallation cut short stopped
    const std::string setupFiles = run.m.files.Dump();
    uninstall::UninstallFolder(run.system, std::string(fixtures::kSetupFolder) + "\\");
    EXPECT_EQ(run.m.files.Dump(), setupFiles);
    uninstall::UninstallFolder(run.system, InstalledMachine::Folder());
    run.m.Reboot();
    EXPECT_EQ(run.Snapshot(), run.before);
}

// --- Any single failing call ---------------------------------------------------------------

// What an uninstallation is to remove, as names: the files below the
// installation folder and the shell folders, and the product's keys.
std::set<std::string> RemainingItems(sim::Machine& m) {
    std::set<std::string> items;
    const std::string dump = m.files.Dump();
    for (std::size_t at = 0, end; at < dump.size(); at = end + 1) {
        end = dump.find('\n', at);
        const std::string line = dump.substr(at, end - at);
        if (line.find("Lumetra 6") != std::string::npos) items.insert(line.substr(0, line.find("  ")));
    }
    const struct {
        platform::RegKey root;
        std::string key;
    } keys[] = {
        {kLocalMachine, "SOFTWARE\\Orvane"},
        {kCurrentUser, "SOFTWARE\\Orvane"},
        {kUsers, std::string(fixtures::kOtherUser) + "\\SOFTWARE\\Orvane"},
        {kLocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lumetra 6"},
        {kLocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\LumApp6.exe"},
        {platform::kClassesRoot, "LM6.Document"},
    };
    for (const auto& k : keys) {
        if (m.registry.KeyExists(k.root, k.key)) items.insert("key " + std::to_string(k.root.value()) + " " + k.key);
    }
    if (m.registry.GetString(kCurrentUser, std::string(kFileExts) + "\\.png", "LumAppOld"))
        items.insert("association .png");
    return items;
}

struct SweepMachine : InstalledMachine {
    SweepMachine() {
        AddLoadedUser(fixtures::kOtherUser, "C:\\users\\other");
        TakeOverAssociation(".png", "mspaint.exe");
        m.registry.SetString(platform::kClassesRoot, "LM6.Document\\shell\\open\\command", "", "LumApp6.exe");
        m.files.AddFile(std::string(fixtures::kCommonPrograms) + "\\Lumetra 6\\Lumetra 6.lnk", "link");
    }
    void Uninstall() {
        uninstall::UninstallFolder(system, Folder());
        m.Reboot();
    }
};

TEST(UninstallFolder, AnySingleFailingCallLeavesOnlyWhatDependsOnIt) {
    SweepMachine baseline;
    const std::uint64_t start = baseline.m.faults.TotalCalls();
    baseline.Uninstall();
    ASSERT_TRUE(RemainingItems(baseline.m).empty()) << ::testing::PrintToString(RemainingItems(baseline.m));
    const std::uint64_t calls = baseline.m.faults.TotalCalls() - start;
    ASSERT_GT(calls, 100u);

    for (std::uint64_t n = 1; n <= calls; ++n) {
        SweepMachine run;
        const std::string installed = run.Snapshot();
        run.m.faults.FailAnyCall(n);
        run.Uninstall();
        const std::string failed = run.m.faults.LastInjected();
        EXPECT_EQ(run.m.registry.OpenHandleCount(), failed == "RegCloseKey" ? 1u : 0u) << "call " << n << " " << failed;
        EXPECT_EQ(run.m.faults.Injected(), 1u) << "call " << n;
        // What stays is what the failed call stood for: one key (a failed
        // enumeration or opening passes a whole tree or user), the
        // installation folder's files (a failed log read or search passes
        // them all), or the shortcuts of one profile (a failed read of its
        // shell folders).
        const std::set<std::string> left = RemainingItems(run.m);
        std::set<std::string> groups;
        for (const auto& item : left) {
            if (item.rfind(kInstallDir, 0) == 0) groups.insert("installation folder");
            else if (item.rfind("key ", 0) == 0 || item.rfind("association ", 0) == 0) groups.insert(item);
            else groups.insert(item.substr(0, item.find('\\', item.find('\\', 3) + 1)));
        }
        EXPECT_LE(groups.size(), 1u) << "call " << n << " (" << failed << ") left " << ::testing::PrintToString(left);
        // Nothing that was there before the installation goes.
        EXPECT_EQ(run.GoneSinceBefore(), std::vector<std::string>{}) << "call " << n << " (" << failed << ")";
    }
}

}  // namespace
