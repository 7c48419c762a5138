// File deployment on the simulated Windows: the manifest, copies by
// pattern, replacing files in use (at the next start through WININIT.INI
// where the system refuses), and the library probe.
#include "install/FileDeployment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/Machine.h"
#include "tests/contract/VersionImage.h"
#include "tests/unit/RestartFixtures.h"

namespace {

using platform::InUse;
namespace attr = platform::attr;

constexpr const char* kSourceDir = "C:\\Setup";
constexpr const char* kInstallDir = "C:\\Program Files\\Orvane\\Lumetra 6";
constexpr const char* kManifest = "C:\\Setup\\OrvUnInst.log";
constexpr const char* kWininit = "C:\\windows\\WININIT.INI";

std::string Source(const std::string& name) { return std::string(kSourceDir) + "\\" + name; }
std::string Installed(const std::string& name) { return std::string(kInstallDir) + "\\" + name; }

class FileDeploymentTest : public ::testing::Test {
protected:
    FileDeploymentTest() {
        state.sourceDir = kSourceDir;
        state.installDir = kInstallDir;
        product::ResolveIsWow64Process(state, machine.env);
        machine.env.SetProgram(Source("setup.exe"));
        machine.files.AddFile(Source("setup.exe"), "MZ setup");
    }

    void AddSources(const std::vector<std::string>& names) {
        for (const auto& name : names) machine.files.AddFile(Source(name), "new " + name);
    }
    void Deploy(const std::string& manifest) {
        machine.files.AddFile(kManifest, manifest);
        install::DeployManifest(system, state, kManifest);
    }
    [[nodiscard]] std::optional<std::string> Text(const std::string& path) const { return machine.files.FileText(path); }
    [[nodiscard]] std::vector<std::string> Pending() const { return fixtures::PendingRestartOperations(machine); }
    [[nodiscard]] std::string Wininit() { return fixtures::WininitRenameSection(system); }

    sim::Machine machine;
    platform::System& system = machine.System();
    product::SetupState state;
};

TEST_F(FileDeploymentTest, RunningOnWow64IsTheLookedUpCallsAnswer) {
    struct Case {
        const char* what;
        bool exportPresent;
        bool wow64;
        bool callFails;
        bool answer;
    };
    const std::vector<Case> cases = {
        {"32-bit Windows", true, false, false, false},
        {"64-bit Windows", true, true, false, true},
        {"no IsWow64Process", false, true, false, false},
        {"the call fails", true, true, true, false},
    };
    for (const auto& c : cases) {
        sim::Machine fresh;
        fresh.env.SetIsWow64Export(c.exportPresent);
        fresh.env.SetWow64(c.wow64);
        if (c.callFails) fresh.faults.FailCall("IsWow64Process", 1);
        product::SetupState run;
        product::ResolveIsWow64Process(run, fresh.env);
        EXPECT_EQ(install::RunningOnWow64(fresh.System(), run), c.answer) << c.what;
    }
}

// --- The manifest -------------------------------------------------------------------

TEST_F(FileDeploymentTest, TheManifestCopiesNamesPatternsAndRenamedFilesIntoANewFolderPath) {
    AddSources({"LumApp6.exe", "a.dat", "b.dat", "readme.txt", "Lum.chm", "data\\x.dat", "data\\sub\\y.dat"});
    Deploy("File Copy: LumApp6.exe\r\n"
           "File Copy: *.dat\r\n"
           "Make Dir: data\r\n"
           "Make Dir: data\\sub\r\n"
           "File Copy: data\\x.dat\r\n"
           "File Copy: data\\sub\\*.dat\r\n"
           "File Copy: Lum.chm  >  data\\Help.chm\r\n"
           "File Del: readme.txt\r\n"
           "File Overwrite: readme.txt\r\n"
           "Made Dir: C:\\elsewhere\r\n"
           "Shell Link: C:\\elsewhere\\a.lnk\r\n"
           "File Copy: readme.txt | the installer reads this as one pattern\r\n");

    EXPECT_EQ(Text(Installed("LumApp6.exe")), "new LumApp6.exe") << machine.Dump();
    EXPECT_EQ(Text(Installed("a.dat")), "new a.dat");
    EXPECT_EQ(Text(Installed("b.dat")), "new b.dat");
    EXPECT_EQ(Text(Installed("data\\x.dat")), "new data\\x.dat");
    EXPECT_EQ(Text(Installed("data\\sub\\y.dat")), "new data\\sub\\y.dat");
    EXPECT_EQ(Text(Installed("data\\Help.chm")), "new Lum.chm");
    EXPECT_FALSE(machine.files.Exists(Installed("Lum.chm")));
    EXPECT_FALSE(machine.files.Exists(Installed("readme.txt")));
    EXPECT_FALSE(machine.files.Exists("C:\\elsewhere"));
    EXPECT_TRUE(Text(Source("readme.txt")).has_value());
}

TEST_F(FileDeploymentTest, MakeDirCreatesOneLevelAndNothingBeforeTheInstallationFolderExists) {
    AddSources({"LumApp6.exe"});
    Deploy("Make Dir: early\n"
           "File Copy: nothing*.matches\n"
           "Make Dir: still early\n");
    EXPECT_FALSE(machine.files.Exists(kInstallDir)) << "neither Make Dir nor an empty pattern creates it";

    Deploy("Make Dir: early\n"
           "File Copy: LumApp6.exe\n"
           "Make Dir: deep\\inner\n"
           "Make Dir: deep\n"
           "Make Dir: later\n");
    EXPECT_FALSE(machine.files.Exists(Installed("early")));
    EXPECT_FALSE(machine.files.Exists(Installed("deep\\inner")));
    EXPECT_TRUE(machine.files.Exists(Installed("deep")));
    EXPECT_TRUE(machine.files.Exists(Installed("later")));
}

TEST_F(FileDeploymentTest, X64LinesAreCopiedOnlyOn64BitWindows) {
    for (bool wow64 : {false, true}) {
        sim::Machine fresh;
        fresh.env.SetWow64(wow64);
        product::SetupState run = state;
        product::ResolveIsWow64Process(run, fresh.env);
        fresh.files.AddFile(Source("LumShell64.dll"), "64");
        fresh.files.AddFile(Source("LumApp6.exe"), "exe");
        fresh.files.AddFile(kManifest, "File Copy: LumApp6.exe\nFile Copy x64: LumShell64.dll\n");
        install::DeployManifest(fresh.System(), run, kManifest);
        EXPECT_EQ(fresh.files.FileText(Installed("LumShell64.dll")).has_value(), wow64) << "wow64 " << wow64;
    }
}

TEST_F(FileDeploymentTest, IndependentLibrariesAreCopiedOnlyWhereTheSystemLacksThem) {
    // The setup's own copies lie in its own folder, which the search tries
    // first: only the probe's renaming keeps them from answering.
    machine.files.AddFile(Source("msvcr71.dll"), testimage::LibraryImage(std::nullopt));
    machine.files.AddFile(Source("lumcore.dll"), testimage::LibraryImage(std::nullopt));
    machine.files.AddFile("C:\\windows\\system32\\msvcr71.dll", testimage::LibraryImage(std::nullopt));
    AddSources({"LumApp6.exe"});
    Deploy("File Copy: LumApp6.exe\n"
           "File Copy ind: msvcr71.dll\n"
           "File Copy ind: lumcore.dll > bin\\lumcore.dll\n"
           "Make Dir: bin\n"
           "File Copy ind: lumcore.dll  >  bin\\lumcore.dll\n");

    EXPECT_FALSE(machine.files.Exists(Installed("msvcr71.dll")));
    EXPECT_FALSE(machine.files.Exists(Installed("bin\\lumcore.dll.toinst")));
    EXPECT_TRUE(machine.files.Exists(Installed("bin\\lumcore.dll")));
    // Both copies keep their names, and every library found was freed again.
    EXPECT_TRUE(machine.files.Exists(Source("msvcr71.dll")));
    EXPECT_TRUE(machine.files.Exists(Source("lumcore.dll")));
    EXPECT_FALSE(machine.files.Exists(Source("msvcr71.dll.toinst")));
    EXPECT_EQ(machine.modules.LoadRequests(), (std::vector<std::string>{"msvcr71.dll", "lumcore.dll", "lumcore.dll"}));
    EXPECT_EQ(machine.modules.LoadedCount(), 0u);
}

TEST_F(FileDeploymentTest, AMissingManifestDoesNothing) {
    install::DeployManifest(system, state, Source("missing.log"));
    EXPECT_FALSE(machine.files.Exists(kInstallDir));
}

// --- Copies by pattern --------------------------------------------------------------

TEST_F(FileDeploymentTest, ASubFolderMatchEndsThePatternAndLaterMatchesStayUncopied) {
    const std::string from = "C:\\Media";
    machine.files.AddFile(from + "\\a.txt", "a");
    machine.files.AddFolder(from + "\\b");
    machine.files.AddFile(from + "\\c.txt", "c");
    EXPECT_EQ(install::CopyMatchingFiles(system, "*", kInstallDir, from), 1);
    EXPECT_TRUE(machine.files.Exists(Installed("a.txt")));
    EXPECT_FALSE(machine.files.Exists(Installed("b")));
    EXPECT_FALSE(machine.files.Exists(Installed("c.txt")));
}

// A folder among the matches, or named as the source of a renamed copy,
// fails as a copy does, without touching what the destination holds under
// that name: an installed folder of the same name is not moved aside.
TEST_F(FileDeploymentTest, ASourceFolderIsNoFileAndLeavesAnInstalledFolderInPlace) {
    machine.files.AddFolder(Source("data"));
    machine.files.AddFile(Installed("data\\user.dat"), "the user's");
    EXPECT_EQ(install::CopyMatchingFiles(system, "*", kInstallDir, kSourceDir), 0);
    EXPECT_FALSE(install::CopyFileReplacing(system, "data", kSourceDir, kInstallDir, "data"));
    EXPECT_EQ(Text(Installed("data\\user.dat")), "the user's");
    EXPECT_FALSE(machine.files.Exists(Installed("data.old")));
    EXPECT_TRUE(Pending().empty());
}

TEST_F(FileDeploymentTest, APatternBelowASubFolderNeedsThatFolderInTheDestination) {
    AddSources({"data\\x.dat", "data\\y.dat"});
    EXPECT_EQ(install::CopyMatchingFiles(system, "data\\*.dat", kInstallDir, kSourceDir), 0);
    EXPECT_TRUE(machine.files.Exists(kInstallDir));  // the destination itself is made
    EXPECT_FALSE(machine.files.Exists(Installed("data")));

    machine.files.AddFolder(Installed("data"));
    EXPECT_EQ(install::CopyMatchingFiles(system, "data\\*.dat", kInstallDir, kSourceDir), 2);
}

// A pattern's sub-folder ends at its last "\\" or "/" alike, for every tag
// that copies: the file comes from that sub-folder of the setup folder, never
// from the top, and goes to the same sub-folder of the installation.
TEST_F(FileDeploymentTest, APatternSplitsAtASlashAsAtABackslashForEveryCopyTag) {
    for (const char* tag : {"File Copy: ", "File Copy x64: ", "File Copy ind: "}) {
        for (const char* pattern : {"sub\\a.dll", "sub/a.dll", "sub/*.dll", "sub\\deep/a.dll", "sub/deep\\a.dll"}) {
            SCOPED_TRACE(std::string(tag) + pattern);
            sim::Machine fresh;
            fresh.env.SetWow64(true);
            product::SetupState run = state;
            product::ResolveIsWow64Process(run, fresh.env);
            const bool deep = std::string(pattern).find("deep") != std::string::npos;
            const std::string folder = deep ? "sub\\deep\\" : "sub\\";
            fresh.files.AddFile(Source("a.dll"), "the top's");
            fresh.files.AddFile(Source("sub\\a.dll"), "sub's");
            fresh.files.AddFile(Source("sub\\deep\\a.dll"), "deep's");
            fresh.files.AddFile(kManifest, "File Copy: LumApp6.exe\nMake Dir: sub\nMake Dir: sub\\deep\n" +
                                               std::string(tag) + pattern + "\n");
            fresh.files.AddFile(Source("LumApp6.exe"), "exe");

            EXPECT_TRUE(install::DeployManifest(fresh.System(), run, kManifest)) << fresh.files.Dump();

            EXPECT_EQ(fresh.files.FileText(Installed(folder + "a.dll")), deep ? "deep's" : "sub's");
            EXPECT_FALSE(fresh.files.Exists(Installed("a.dll")));
            EXPECT_EQ(fresh.files.FileText(Installed("sub\\deep\\a.dll")).has_value(), deep);
        }
    }
}

TEST_F(FileDeploymentTest, TheDestinationIsCreatedWithItsParentsAsSpelledByTheCaller) {
    struct Case {
        const char* destination;
        const char* check;
    };
    const std::vector<Case> cases = {
        {"D:\\a\\b\\c", "D:\\a\\b\\c\\one.txt"},
        {"D:/x/y", "D:\\x\\y\\one.txt"},
        {"D:\\p\\q\\", "D:\\p\\q\\one.txt"},
    };
    machine.files.AddDrive('D');
    AddSources({"one.txt"});
    for (const auto& c : cases) {
        EXPECT_EQ(install::CopyMatchingFiles(system, "one.txt", c.destination, kSourceDir), 1) << c.destination;
        EXPECT_TRUE(Text(c.check).has_value()) << c.destination << "\n" << machine.Dump();
    }
}

TEST_F(FileDeploymentTest, ADoubleByteCharacterEndingIn0x5CIsNoSeparatorInPatternsOrFolders) {
    machine.codePage.Use(932);
    machine.files.UseCodePage(machine.codePage);
    machine.files.AddDrive('D');
    // 0x95 0x5C is one character. Read byte by byte, the name would seem to
    // lie in a sub-folder "\x95", the source folder to end in a separator,
    // and the new destination to have a level "D:\\x95" of its own.
    const std::string name = "\x95\x5C.dll";
    const std::string source = "C:\\\x95\x5C";
    const std::string destination = "D:\\\x95\x5C\\bin";
    machine.files.AddFile(source + "\\" + name, "dbcs");
    EXPECT_EQ(install::CopyMatchingFiles(system, name, destination, source), 1);
    EXPECT_EQ(Text(destination + "\\" + name), "dbcs") << machine.Dump();
    EXPECT_FALSE(machine.files.Exists("D:\\\x95"));
}

// --- Copying one file, replacing what is there ----------------------------------------

TEST_F(FileDeploymentTest, AReadOnlyOrHiddenTargetIsReplacedAndTheCopyTakesTheSourcesAttributes) {
    for (std::uint32_t old : {attr::ReadOnly, attr::Hidden, attr::ReadOnly | attr::Hidden | attr::System}) {
        machine.files.AddFile(Source("LumApp6.exe"), "new", attr::Archive);
        machine.files.AddFile(Installed("LumApp6.exe"), "old", old);
        EXPECT_TRUE(install::CopyFileReplacing(system, "LumApp6.exe", kSourceDir, kInstallDir)) << old;
        EXPECT_EQ(Text(Installed("LumApp6.exe")), "new") << old;
        EXPECT_EQ(system.files.GetFileAttributes(Installed("LumApp6.exe")), attr::Archive) << old;
    }
    EXPECT_TRUE(Pending().empty());
}

TEST_F(FileDeploymentTest, ATargetInUseThatCanBeRenamedGoesAsideToOld) {
    AddSources({"LumApp6.exe"});
    machine.files.AddFile(Installed("LumApp6.exe"), "MZ old");
    ASSERT_TRUE(machine.files.SetInUse(Installed("LumApp6.exe"), InUse::RefuseDelete));

    EXPECT_TRUE(install::CopyFileReplacing(system, "LumApp6.exe", kSourceDir, kInstallDir));
    EXPECT_EQ(Text(Installed("LumApp6.exe")), "new LumApp6.exe");
    EXPECT_EQ(Text(Installed("LumApp6.exe.old")), "MZ old");
    EXPECT_EQ(Pending(), std::vector<std::string>{"delete " + Installed("LumApp6.exe.old")});

    machine.Reboot();
    EXPECT_FALSE(machine.files.Exists(Installed("LumApp6.exe.old")));
    EXPECT_EQ(Text(Installed("LumApp6.exe")), "new LumApp6.exe");
}

TEST_F(FileDeploymentTest, AnOldFileThatIsItselfInUseMakesTheAsideNameOld2) {
    AddSources({"LumApp6.exe"});
    machine.files.AddFile(Installed("LumApp6.exe"), "MZ running");
    machine.files.AddFile(Installed("LumApp6.exe.old"), "MZ running before");
    machine.files.AddFile(Installed("LumApp6.exe.old2"), "stale");
    ASSERT_TRUE(machine.files.SetInUse(Installed("LumApp6.exe"), InUse::RefuseDelete));
    ASSERT_TRUE(machine.files.SetInUse(Installed("LumApp6.exe.old"), InUse::RefuseDelete));

    EXPECT_TRUE(install::CopyFileReplacing(system, "LumApp6.exe", kSourceDir, kInstallDir));
    EXPECT_EQ(Text(Installed("LumApp6.exe")), "new LumApp6.exe");
    EXPECT_EQ(Text(Installed("LumApp6.exe.old")), "MZ running before");
    EXPECT_EQ(Text(Installed("LumApp6.exe.old2")), "MZ running");
    EXPECT_EQ(Pending(), (std::vector<std::string>{"delete " + Installed("LumApp6.exe.old"),
                                                   "delete " + Installed("LumApp6.exe.old2")}));
}

TEST_F(FileDeploymentTest, ATargetThatCannotBeMovedIsReplacedAtTheNextStartByItsNewCopy) {
    AddSources({"LumApp6.exe"});
    machine.files.AddFile(Installed("LumApp6.exe"), "locked old");
    machine.files.AddFile(Installed("LumApp6.exe.new"), "stale new");
    ASSERT_TRUE(machine.files.SetInUse(Installed("LumApp6.exe"), InUse::RefuseDeleteAndRename));

    EXPECT_FALSE(install::CopyFileReplacing(system, "LumApp6.exe", kSourceDir, kInstallDir));
    EXPECT_EQ(Text(Installed("LumApp6.exe")), "locked old");
    EXPECT_EQ(Text(Installed("LumApp6.exe.new")), "new LumApp6.exe");
    // The deletion comes first, so that the rename finds the name free.
    EXPECT_EQ(Pending(), (std::vector<std::string>{"delete " + Installed("LumApp6.exe"),
                                                   Installed("LumApp6.exe.new") + " -> " + Installed("LumApp6.exe")}));

    machine.Reboot();
    EXPECT_EQ(Text(Installed("LumApp6.exe")), "new LumApp6.exe");
    EXPECT_FALSE(machine.files.Exists(Installed("LumApp6.exe.new")));
}

// Without a new copy to take its place, the file in use is not deleted at
// the next start either: the installation keeps the old file.
TEST_F(FileDeploymentTest, WhenNoNewCopyCanBeMadeTheOldFileStays) {
    AddSources({"LumApp6.exe"});
    machine.files.AddFile(Installed("LumApp6.exe"), "locked old");
    machine.files.AddFile(Installed("LumApp6.exe.new"), "locked too");
    ASSERT_TRUE(machine.files.SetInUse(Installed("LumApp6.exe"), InUse::RefuseDeleteAndRename));
    ASSERT_TRUE(machine.files.SetInUse(Installed("LumApp6.exe.new"), InUse::RefuseDeleteAndRename));

    EXPECT_FALSE(install::CopyFileReplacing(system, "LumApp6.exe", kSourceDir, kInstallDir));
    EXPECT_TRUE(Pending().empty());
    machine.Reboot();
    EXPECT_EQ(Text(Installed("LumApp6.exe")), "locked old");
}

TEST_F(FileDeploymentTest, CopiesWithinOneFolderAndFromMissingSources) {
    machine.files.AddFile(Installed("a.ini"), "a");
    machine.files.AddFile(Installed("b.ini"), "old b");
    const std::string sameFolder = "c:\\program files\\orvane\\LUMETRA 6\\";
    // Without a target name there is nothing to do.
    EXPECT_TRUE(install::CopyFileReplacing(system, "a.ini", sameFolder, kInstallDir));
    EXPECT_TRUE(install::CopyFileReplacing(system, "missing.ini", sameFolder, kInstallDir));
    EXPECT_EQ(Text(Installed("a.ini")), "a");
    // Under another name the target is replaced when it can be deleted...
    EXPECT_TRUE(install::CopyFileReplacing(system, "a.ini", sameFolder, kInstallDir, "b.ini"));
    EXPECT_EQ(Text(Installed("b.ini")), "a");
    // ...and left as it is, with success, when it cannot.
    machine.files.AddFile(Installed("c.ini"), "in use");
    ASSERT_TRUE(machine.files.SetInUse(Installed("c.ini"), InUse::RefuseDeleteAndRename));
    EXPECT_TRUE(install::CopyFileReplacing(system, "a.ini", sameFolder, kInstallDir, "c.ini"));
    EXPECT_EQ(Text(Installed("c.ini")), "in use");
    EXPECT_TRUE(Pending().empty());

    EXPECT_FALSE(install::CopyFileReplacing(system, "missing.ini", kSourceDir, kInstallDir));
    EXPECT_FALSE(machine.files.Exists(Installed("missing.ini")));

    // A target name that names the source itself, in any case, keeps it.
    EXPECT_TRUE(install::CopyFileReplacing(system, "a.ini", sameFolder, kInstallDir, "A.INI"));
    EXPECT_EQ(Text(Installed("a.ini")), "a");
}

// The same folder under its 8.3 name has another canonical path but the
// same identity: the copies are those within one folder, and the setup's
// files stay whole.
TEST_F(FileDeploymentTest, AFolderSpelledByItsShortNameIsTheSameFolder) {
    machine.files.SetShortNameMatching(true);
    const std::string folder = "C:\\Setup Files";
    const std::string shortName = "C:\\SETUPF~1";
    machine.files.AddFile(folder + "\\a.ini", "a");
    machine.files.AddFile(folder + "\\b.ini", "b in use");
    ASSERT_TRUE(machine.files.SetInUse(folder + "\\b.ini", InUse::RefuseDelete));

    EXPECT_TRUE(install::CopyFileReplacing(system, "a.ini", folder, shortName));
    EXPECT_TRUE(install::CopyFileReplacing(system, "a.ini", folder, shortName, "A.INI"));
    EXPECT_EQ(Text(folder + "\\a.ini"), "a") << machine.Dump();
    // Under another name, a target that cannot be deleted stays as it is.
    EXPECT_TRUE(install::CopyFileReplacing(system, "a.ini", folder, shortName, "b.ini"));
    EXPECT_EQ(Text(folder + "\\b.ini"), "b in use");
    EXPECT_FALSE(machine.files.Exists(folder + "\\b.ini.old"));
    EXPECT_TRUE(Pending().empty());
}

TEST_F(FileDeploymentTest, FoldersThatDifferOnlyInTheSecondByteOfADoubleByteCharacterAreTwoFolders) {
    // In 932 0x83 0x41 and 0x83 0x61 are two different characters: the
    // second bytes are no letters and must not be folded into one folder.
    machine.codePage.Use(932);
    const std::string from = "C:\\\x83\x41";
    const std::string to = "C:\\\x83\x61";
    machine.files.AddFile(from + "\\f.txt", "f");
    machine.files.AddFolder(to);
    EXPECT_TRUE(install::CopyFileReplacing(system, "f.txt", from, to));
    EXPECT_EQ(Text(to + "\\f.txt"), "f");
}

// --- One line per file -------------------------------------------------------------------------------

// A manifest that names each file of a folder on a line of its own is
// answered from one listing of that folder, as a search per line would
// answer it: another letter case finds the file under its own name, a
// missing name is no copy, and a short name, which the listing does not
// hold, is still found by a search of its own.
TEST_F(FileDeploymentTest, NamesOfOneFolderAreFoundAsASearchPerLineWouldFindThem) {
    machine.files.SetShortNameMatching(true);
    machine.files.AddFolder(kInstallDir);
    AddSources({"Data\\one.dat", "Data\\two.dat", "Data\\three.dat", "Data\\Four.dat", "Data\\a long name.dat"});
    const std::uint64_t searchesBefore = machine.faults.Calls("FindFirstFile");
    machine.files.AddFile(kManifest,
                          "Make Dir: Data\n"
                          "File Copy: Data\\one.dat\n"
                          "File Copy: Data\\TWO.DAT\n"
                          "File Copy: Data\\three.dat\n"
                          "File Copy: Data\\four.dat\n"
                          "File Copy: Data\\ALONGN~1.DAT\n");
    EXPECT_TRUE(install::DeployManifest(system, state, kManifest)) << machine.Dump();
    EXPECT_EQ(Text(Installed("Data\\one.dat")), "new Data\\one.dat");
    EXPECT_EQ(Text(Installed("Data\\two.dat")), "new Data\\two.dat");
    EXPECT_EQ(Text(Installed("Data\\three.dat")), "new Data\\three.dat");
    EXPECT_EQ(Text(Installed("Data\\Four.dat")), "new Data\\Four.dat");
    EXPECT_EQ(Text(Installed("Data\\a long name.dat")), "new Data\\a long name.dat");
    // The first line's search, the listing, and the short name's search.
    EXPECT_LE(machine.faults.Calls("FindFirstFile") - searchesBefore, 3u);

    machine.files.AddFile(kManifest,
                          "File Copy: Data\\one.dat\n"
                          "File Copy: Data\\missing.dat\n");
    EXPECT_FALSE(install::DeployManifest(system, state, kManifest)) << "a name that is not there is no copy";
    EXPECT_FALSE(machine.files.Exists(Installed("Data\\missing.dat")));
}

// The listing is what the folder held when it was read: once the
// deployment has taken a file away from there (deleted for a copy that then
// failed, or moved aside by the library probe and not back), a later line
// that names it must not find it, or the installed file of that name would
// be deleted for a copy that cannot be made.
TEST_F(FileDeploymentTest, AFileTheDeploymentTookFromAListedFolderIsNotFoundThere) {
    struct Case {
        const char* what;
        const char* sourceDir;
        const char* manifest;
        const char* failingCall;
        std::uint64_t failingCallNumber;
        const char* installedFile;
    };
    const std::vector<Case> cases = {
        // The first two copies, then the third line's copy that may not
        // overwrite, and its copy after the deletion, which fails.
        {"deleted as a target", "C:\\Inst\\Setup",
         "File Copy: a.dat\nFile Copy: b.dat\nFile Copy: b.dat > Setup\\lib.dll\nFile Copy: lib.dll\n", "CopyFile", 4,
         "C:\\Inst\\lib.dll"},
        // The probe's move back fails.
        {"moved aside by the probe", "C:\\Setup", "File Copy: a.dat\nFile Copy: b.dat\nFile Copy ind: lib.dll\n",
         "MoveFile", 2, "C:\\Inst\\lib.dll"},
    };
    for (const Case& c : cases) {
        sim::Machine fresh;
        fresh.env.SetProgram(std::string(c.sourceDir) + "\\setup.exe");
        product::SetupState run;
        run.sourceDir = c.sourceDir;
        run.installDir = "C:\\Inst";
        for (const char* name : {"a.dat", "b.dat", "lib.dll"})
            fresh.files.AddFile(std::string(c.sourceDir) + "\\" + name, std::string("setup ") + name);
        fresh.files.AddFile(c.installedFile, "installed before");
        fresh.files.AddFile(std::string(c.sourceDir) + "\\m.txt", c.manifest);
        fresh.faults.FailCall(c.failingCall, c.failingCallNumber);
        EXPECT_FALSE(install::DeployManifest(fresh.System(), run, std::string(c.sourceDir) + "\\m.txt")) << c.what;
        ASSERT_FALSE(fresh.files.Exists(std::string(c.sourceDir) + "\\lib.dll")) << c.what << fresh.Dump();
        EXPECT_EQ(fresh.files.FileText(c.installedFile), "installed before") << c.what << fresh.Dump();
    }
}

// --- Files in use replaced at the next start ------------------------------------------------------------

TEST_F(FileDeploymentTest, AFileInUseIsReplacedThroughWininitAtTheNextStart) {
    machine.files.SetRestartServiceAvailable(false);
    AddSources({"LumApp6.exe"});
    machine.files.AddFile(Installed("LumApp6.exe"), "locked old");
    ASSERT_TRUE(machine.files.SetInUse(Installed("LumApp6.exe"), InUse::RefuseDeleteAndRename));
    EXPECT_FALSE(install::CopyFileReplacing(system, "LumApp6.exe", kSourceDir, kInstallDir));
    const std::string target = Installed("LumApp6.exe");
    EXPECT_EQ(Wininit(), "NUL=" + target + '\0' + target + "=" + target + ".new" + '\0');

    machine.Reboot();
    EXPECT_EQ(Text(target), "new LumApp6.exe") << machine.Dump();
    EXPECT_FALSE(machine.files.Exists(target + ".new"));
}

}  // namespace
