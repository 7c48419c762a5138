// The silent installation as an attacker and a careless user would run it,
// under Wine in a 32-bit and a 64-bit prefix, each case read back from the
// prefix: the setup folder under other spellings of "-instdir", a manifest
// that reaches outside the installation, an entry smuggled in past the
// first piece of a long line, a manifest saved with a byte-order mark,
// "-instdir" naming a file, a drive root (refused) or a folder too long, and the exit
// codes of complete and incomplete runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "tests/e2e/InstallSupport.h"

namespace e2e::install {
namespace {

const std::string kVariant = "6.1.0.0";
constexpr int kExitIncomplete = 2;
constexpr int kExitFolderTooLong = 3;

void PrepareSetupFolder(WinePrefix& prefix) {
    ASSERT_TRUE(std::filesystem::exists(SetupExe())) << "build the win32 preset first";
    ASSERT_TRUE(CopySample(prefix, kVariant, kSetupFolder)) << "no sample folder " << SampleFolder(kVariant);
}

// The sample's files that the setup folder must still hold, byte for byte.
std::string CheckSetupFolderIntact(const WinePrefix& prefix) {
    std::string differences;
    for (const char* name : {"LumApp6.exe", "OrvUnInst.exe", "readme.txt", "HomePage.url", "setup.exe"}) {
        const std::string sample = ReadHostFile(SampleFolder(kVariant) + "/" + name);
        if (prefix.ReadFile(kSetupFolder + "\\" + name) != sample) differences += std::string(name) + " changed\n";
    }
    const auto manifest = prefix.ReadFile(kSetupFolder + "\\OrvUnInst.log");
    const std::string original = ReadHostFile(SampleFolder(kVariant) + "/OrvUnInst.log");
    if (!manifest || manifest->rfind(original, 0) != 0) differences += "the manifest lost its lines\n";
    return differences;
}

class SafeInstallTest : public testing::TestWithParam<Arch> {};

TEST_P(SafeInstallTest, TheSetupFolderUnderOtherSpellingsStaysIntact) {
    WinePrefix prefix(GetParam());
    ASSERT_NO_FATAL_FAILURE(PrepareSetupFolder(prefix));
    // The setup runs in its own folder, so "." names it too.
    for (const char* spelling : {".", "C:/Downloads/Lumetra6", "C:\\Downloads\\Lumetra6\\.",
                                 "C:\\Downloads\\..\\Downloads\\Lumetra6", "c:\\downloads\\lumetra6 "}) {
        RunResult run = RunSilentSetup(prefix, {"-instdir", spelling});
        ASSERT_FALSE(run.timedOut) << Describe(run);
        EXPECT_EQ(run.exitCode, 0) << spelling << ": " << Describe(run);
        EXPECT_EQ(CheckSetupFolderIntact(prefix), "") << spelling;
    }
}

// A link makes a second path to the setup folder that no spelling rule can
// see through: only the identity of the folders and files tells them apart.
TEST_P(SafeInstallTest, TheSetupFolderReachedThroughALinkStaysIntact) {
    WinePrefix prefix(GetParam());
    ASSERT_NO_FATAL_FAILURE(PrepareSetupFolder(prefix));
    std::error_code error;
    std::filesystem::create_directory_symlink(prefix.ToLinux(kSetupFolder), prefix.ToLinux("C:\\Linked"), error);
    ASSERT_FALSE(error) << error.message();

    RunResult run = RunSilentSetup(prefix, {"-instdir", "C:\\Linked"});
    ASSERT_FALSE(run.timedOut) << Describe(run);
    EXPECT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_EQ(CheckSetupFolderIntact(prefix), "");
}

TEST_P(SafeInstallTest, AHostileManifestTouchesNothingOutsideAndEndsIncomplete) {
    WinePrefix prefix(GetParam());
    ASSERT_NO_FATAL_FAILURE(PrepareSetupFolder(prefix));
    ASSERT_TRUE(prefix.WriteFile("C:\\outside.txt", "the user's"));
    const std::string manifest = ReadHostFile(SampleFolder(kVariant) + "/OrvUnInst.log") +
                                 "File Copy: ..\\..\\outside.txt\r\n"
                                 "File Copy: readme.txt > ..\\..\\x.txt\r\n"
                                 "File Copy: readme.txt > ..\\..\\windows\\z.dll\r\n"
                                 "Make Dir: ..\\..\\zdir\r\n";
    ASSERT_TRUE(prefix.WriteFile(kSetupFolder + "\\OrvUnInst.log", manifest));

    RunResult run = RunSilentSetup(prefix, {});
    ASSERT_FALSE(run.timedOut) << Describe(run);
    EXPECT_EQ(run.exitCode, kExitIncomplete) << Describe(run);
    EXPECT_EQ(prefix.ReadFile("C:\\outside.txt"), "the user's");
    for (const char* written : {"C:\\x.txt", "C:\\windows\\z.dll", "C:\\zdir"})
        EXPECT_FALSE(prefix.Exists(written)) << written;
    EXPECT_TRUE(prefix.Exists(DefaultInstallDir(GetParam()) + "\\LumApp6.exe"));
}

TEST_P(SafeInstallTest, AByteOrderMarkAndALongLineSmuggleNothingIn) {
    WinePrefix prefix(GetParam());
    ASSERT_NO_FATAL_FAILURE(PrepareSetupFolder(prefix));
    const std::string note = "; " + std::string(509, 'n') + "Make Dir: Smuggled\r\n";
    const std::string manifest = "\xEF\xBB\xBF" "File Copy: LumApp6.exe\r\n" + note +
                                 ReadHostFile(SampleFolder(kVariant) + "/OrvUnInst.log");
    ASSERT_TRUE(prefix.WriteFile(kSetupFolder + "\\OrvUnInst.log", manifest));

    RunResult run = RunSilentSetup(prefix, {});
    ASSERT_FALSE(run.timedOut) << Describe(run);
    EXPECT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_TRUE(prefix.Exists(DefaultInstallDir(GetParam()) + "\\LumApp6.exe"));
    EXPECT_FALSE(prefix.Exists(DefaultInstallDir(GetParam()) + "\\Smuggled"));
}

TEST_P(SafeInstallTest, InstdirNamingAFileInstallsIntoTheDefaultFolderAndADriveRootIsRefused) {
    WinePrefix prefix(GetParam());
    ASSERT_NO_FATAL_FAILURE(PrepareSetupFolder(prefix));
    RunResult run = RunSilentSetup(prefix, {"-instdir", kSetupFolder + "\\readme.txt"});
    ASSERT_FALSE(run.timedOut) << Describe(run);
    EXPECT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_EQ(prefix.RegQuery(kProductKey, "Path"), DefaultInstallDir(GetParam()));

    WinePrefix rooted(GetParam());
    ASSERT_NO_FATAL_FAILURE(PrepareSetupFolder(rooted));
    run = RunSilentSetup(rooted, {"-instdir", "C:\\"});
    ASSERT_FALSE(run.timedOut) << Describe(run);
    EXPECT_EQ(run.exitCode, 7) << Describe(run);
    EXPECT_EQ(rooted.RegQuery(kProductKey, "Path"), std::nullopt);
    EXPECT_FALSE(rooted.Exists("C:\\LumApp6.exe"));
}

TEST_P(SafeInstallTest, AnUnwritableDestinationEndsIncomplete) {
    WinePrefix prefix(GetParam());
    ASSERT_NO_FATAL_FAILURE(PrepareSetupFolder(prefix));
    ASSERT_TRUE(prefix.WriteFile("C:\\Locked\\keep.txt", "kept"));
    const std::string locked = prefix.ToLinux("C:\\Locked");
    if (std::system(("chattr +i '" + locked + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "chattr +i is not available on this file system";
    RunResult run = RunSilentSetup(prefix, {"-instdir", "C:\\Locked"});
    (void)std::system(("chattr -i '" + locked + "'").c_str());
    ASSERT_FALSE(run.timedOut) << Describe(run);
    EXPECT_EQ(run.exitCode, kExitIncomplete) << Describe(run);
}

// Mounts a small tmpfs on a folder for the life of the object; the
// destination of a full disk. Needs root, as the test machines run.
class SmallDisk {
public:
    explicit SmallDisk(const std::string& linuxFolder) : folder_(linuxFolder) {
        std::filesystem::create_directories(folder_);
        mounted_ = std::system(("mount -t tmpfs -o size=64k tmpfs '" + folder_ + "' 2>/dev/null").c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) (void)std::system(("umount '" + folder_ + "'").c_str());
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool Mounted() const { return mounted_; }

private:
    std::string folder_;
    bool mounted_ = false;
};

TEST_P(SafeInstallTest, AFullDiskEndsIncomplete) {
    WinePrefix prefix(GetParam());
    ASSERT_NO_FATAL_FAILURE(PrepareSetupFolder(prefix));
    SmallDisk disk(prefix.DriveC() + "/Full");
    if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs could be mounted";
    RunResult run = RunSilentSetup(prefix, {"-instdir", "C:\\Full"});
    prefix.KillServer();
    ASSERT_FALSE(run.timedOut) << Describe(run);
    EXPECT_EQ(run.exitCode, kExitIncomplete) << Describe(run);
}

TEST_P(SafeInstallTest, AnInstdirTooLongForTheInstallationChangesNothing) {
    WinePrefix prefix(GetParam());
    ASSERT_NO_FATAL_FAILURE(PrepareSetupFolder(prefix));
    const PrefixSnapshot before = prefix.Snapshot();
    // With "\OrvUnInst.log" the install log's path would be 260 bytes.
    RunResult run = RunSilentSetup(prefix, {"-instdir", "C:\\" + std::string(243, 'f')});
    ASSERT_FALSE(run.timedOut) << Describe(run);
    EXPECT_EQ(run.exitCode, kExitFolderTooLong) << Describe(run);
    EXPECT_EQ(Difference(before, prefix.Snapshot()), "");
}

// What lies outside the installation and must outlast a re-installation:
// a file with its bytes, or an empty folder (no content).
struct OutsideItem {
    std::string path;
    std::optional<std::string> content;
};

std::string CheckOutsideItems(const WinePrefix& prefix, const std::vector<OutsideItem>& items) {
    std::string differences;
    for (const auto& item : items) {
        if (!prefix.Exists(item.path)) differences += "gone: " + item.path + "\n";
        else if (item.content && prefix.ReadFile(item.path) != item.content) differences += "changed: " + item.path + "\n";
        else if (!item.content && !ListFolder(prefix, item.path).empty()) differences += "filled: " + item.path + "\n";
    }
    return differences;
}

void PutOutsideItems(WinePrefix& prefix, const std::vector<OutsideItem>& items) {
    for (const auto& item : items) {
        if (item.content) ASSERT_TRUE(prefix.WriteFile(item.path, *item.content)) << item.path;
        else std::filesystem::create_directories(prefix.ToLinux(item.path));
    }
}

// Installs the sample silently, appends `logLines` to the installed log and
// `manifestLines` to the setup folder's manifest, puts the outside items in
// place and installs the same version silently again. Returns the second run.
RunResult ReinstallOverHostileLog(WinePrefix& prefix, const std::string& logLines, const std::string& manifestLines,
                                  const std::vector<OutsideItem>& outside) {
    PrepareSetupFolder(prefix);
    if (testing::Test::HasFatalFailure()) return {};
    RunResult first = RunSilentSetup(prefix, {});
    EXPECT_EQ(first.exitCode, 0) << Describe(first);
    for (const auto& [file, lines] : {std::pair{DefaultInstallDir(prefix.GetArch()) + "\\OrvUnInst.log", logLines},
                                      std::pair{kSetupFolder + "\\OrvUnInst.log", manifestLines}}) {
        const auto content = prefix.ReadFile(file);
        EXPECT_TRUE(content) << file;
        EXPECT_TRUE(prefix.WriteFile(file, content.value_or("") + lines)) << file;
    }
    PutOutsideItems(prefix, outside);
    return RunSilentSetup(prefix, {});
}

// Lines appended to the earlier installation's log: a non-shortcut file
// named as a shortcut, paths that climb out of the installation folder (or
// the setup folder, the current folder of the run), and "Made Dir: " lines
// for folders outside any programs folder, for a shell folder itself and for
// a chain of ".." parts from a programs folder down to the drive root. The
// new manifest, whose "File Del: " lines a re-installation does carry out,
// climbs out of the installation folder too.
TEST_P(SafeInstallTest, AReinstallationTakesNothingOutsideTheInstallationFromTheEarlierLog) {
    const Arch arch = GetParam();
    WinePrefix prefix(arch);
    const ShellFolders common = ReadShellFolders(prefix, Scope::AllUsers);
    const std::string winIni = prefix.ReadFile("C:\\windows\\win.ini").value_or("");
    const std::vector<OutsideItem> outside = {
        {"C:\\windows\\win.ini", winIni},
        {"C:\\outside.txt", "the user's"},
        {"C:\\users\\Public\\Documents\\letter.txt", "a user document"},
        {"C:\\some\\folder", std::nullopt},
        {"C:\\zdir", std::nullopt},
        {"C:\\zchain", std::nullopt},
        {common.startup, std::nullopt},
    };
    const std::string logLines = "Shell Link: C:\\windows\\win.ini\r\n"
                                 "File Copy: ..\\..\\outside.txt\r\n"
                                 "File Copy: readme.txt > ..\\..\\outside.txt\r\n"
                                 "File Del: ..\\..\\outside.txt\r\n"
                                 "File Del: ..\\..\\users\\Public\\Documents\\*.*\r\n"
                                 "Made Dir: C:\\some\\folder\r\n"
                                 "Made Dir: " + common.programs + "\\..\\..\\..\\..\\..\\zchain\r\n"
                                 "Made Dir: " + common.startup + "\r\n"
                                 "Make Dir: ..\\..\\zdir\r\n";
    const std::string manifestLines = "File Del: ..\\..\\outside.txt\r\n"
                                      "File Del: ..\\..\\users\\Public\\Documents\\*.*\r\n";

    RunResult run = ReinstallOverHostileLog(prefix, logLines, manifestLines, outside);
    ASSERT_FALSE(run.timedOut) << Describe(run);
    EXPECT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_EQ(CheckOutsideItems(prefix, outside), "");

    const std::string installDir = DefaultInstallDir(arch);
    EXPECT_EQ(CheckProductFiles(prefix, installDir, kVariant, arch), "");
    const auto links =
        ExpectedShortcuts(installDir, common.programs + "\\" + kGroupName, common, Desktop::Yes, AutoStart::No);
    EXPECT_EQ(CheckShortcuts(prefix, links), "");
    // The new log is the changed manifest and the new shortcuts, without the
    // lines added to the earlier one.
    std::string log = ExpectedInstalledLog(kVariant, common.programs + "\\" + kGroupName, links);
    log.insert(ReadHostFile(SampleFolder(kVariant) + "/OrvUnInst.log").size(), manifestLines);
    EXPECT_EQ(prefix.ReadFile(installDir + "\\OrvUnInst.log"), log);
}

// A "Shell Link: " line added to the earlier log names another program's
// shortcut on the all-users desktop: the re-installation leaves it, since
// it opens nothing inside the installation.
TEST_P(SafeInstallTest, AReinstallationKeepsAnotherProgramsShortcutNamedInTheEarlierLog) {
    WinePrefix prefix(GetParam());
    const ShellFolders common = ReadShellFolders(prefix, Scope::AllUsers);
    const std::vector<OutsideItem> outside = {{common.desktop + "\\Other.lnk", "another program's shortcut"}};
    RunResult run = ReinstallOverHostileLog(prefix, "Shell Link: " + outside[0].path + "\r\n", "", outside);
    ASSERT_FALSE(run.timedOut) << Describe(run);
    EXPECT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_EQ(CheckOutsideItems(prefix, outside), "");
}

INSTANTIATE_TEST_SUITE_P(Install, SafeInstallTest, testing::Values(Arch::Win32, Arch::Win64),
                         [](const testing::TestParamInfo<Arch>& param) { return ArchName(param.param); });

}  // namespace
}  // namespace e2e::install
