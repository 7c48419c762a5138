// The Destination page's decisions: the folder a browser choice gives, the
// hint, the folder count and the folder line's display text.
#include <gtest/gtest.h>

#include "res/ResourceIds.h"
#include "tests/unit/InstallFixtures.h"
#include "wizard/Destination.h"

namespace {

using wizard::FolderChoice;

struct BrowseCase {
    const char* name;
    std::vector<std::string> files;    // made before the choice
    std::vector<std::string> folders;  // made before the choice
    std::string chosen;
    FolderChoice choice;
    std::string destination;
};

// Worked: 3 bytes for "E:\", plus 240, plus 10 for "\Lumetra 6", plus 14 for "\OrvUnInst.log"
// gives 267 bytes. Taken as is, the folder gives 3 + 240 + 14 = 257 bytes, which is why
// same_length_taken_when_empty is accepted while too_long_with_product_folder is refused.
const std::string kLong(240, 'd');  // with "\Lumetra 6\OrvUnInst.log" past 259 bytes
// "E:\" and these, then "\OrvUnInst.log": exactly 259 bytes.
const std::string kLongest(242, 'e');

// A folder with any entry, whether a file or a subfolder, gets "\Lumetra 6" appended. An empty
// folder, or one holding LumApp6.exe, is taken as it stands. LumApp5.exe or LumApp.exe refuse the
// folder even beside LumApp6.exe. A drive root gets exactly one backslash before the product
// folder, with or without a trailing backslash. Every refused choice leaves the destination empty.
const BrowseCase kBrowseCases[] = {
    {"other_content_gets_product_folder", {"E:\\Apps\\tool.exe"}, {}, "E:\\Apps", FolderChoice::Take,
     "E:\\Apps\\Lumetra 6"},
    {"subfolder_counts_as_content", {}, {"E:\\Apps\\Sub"}, "E:\\Apps", FolderChoice::Take, "E:\\Apps\\Lumetra 6"},
    {"empty_folder_taken", {}, {"E:\\Apps"}, "E:\\Apps", FolderChoice::Take, "E:\\Apps"},
    {"this_version_taken", {"E:\\Apps\\LumApp6.exe", "E:\\Apps\\x.dll"}, {}, "E:\\Apps", FolderChoice::Take,
     "E:\\Apps"},
    {"version_5_refused", {"E:\\Apps\\LumApp5.exe"}, {}, "E:\\Apps", FolderChoice::OldVersion, ""},
    {"version_4_refused_beside_6", {"E:\\Apps\\LumApp.exe", "E:\\Apps\\LumApp6.exe"}, {}, "E:\\Apps",
     FolderChoice::OldVersion, ""},
    {"empty_root_gets_product_folder", {}, {}, "E:\\", FolderChoice::Take, "E:\\Lumetra 6"},
    {"root_with_content_one_backslash", {"E:\\a.txt"}, {}, "E:\\", FolderChoice::Take, "E:\\Lumetra 6"},
    {"root_without_backslash", {}, {}, "E:", FolderChoice::Take, "E:\\Lumetra 6"},
    {"missing_folder_invalid", {}, {}, "E:\\Nowhere", FolderChoice::Invalid, ""},
    {"a_file_is_no_folder", {"E:\\archive.zip"}, {}, "E:\\archive.zip", FolderChoice::Invalid, ""},
    {"name_outside_code_page", {}, {"E:\\Apps"}, "E:\\?pps", FolderChoice::Invalid, ""},
    {"too_long_with_product_folder", {"E:\\" + kLong + "\\x"}, {}, "E:\\" + kLong, FolderChoice::Invalid, ""},
    {"install_log_path_of_259_bytes", {}, {"E:\\" + kLongest}, "E:\\" + kLongest, FolderChoice::Take,
     "E:\\" + kLongest},
    {"install_log_path_of_260_bytes", {}, {"E:\\" + kLongest + "e"}, "E:\\" + kLongest + "e", FolderChoice::Invalid,
     ""},
    {"same_length_taken_when_empty", {}, {"E:\\" + kLong}, "E:\\" + kLong, FolderChoice::Take, "E:\\" + kLong},
};

class BrowsedFolders : public ::testing::TestWithParam<BrowseCase> {};

TEST_P(BrowsedFolders, GiveTheDestination) {
    const BrowseCase& c = GetParam();
    sim::Machine m;
    m.files.AddDrive('E');
    // Folders and files are made before the decision, so it sees the content the case describes.
    for (const auto& folder : c.folders) m.files.AddFolder(folder);
    for (const auto& file : c.files) m.files.AddFile(file, "x");

    const wizard::BrowsedFolder result = wizard::DecideBrowsedFolder(m.System(), c.chosen);
    EXPECT_EQ(result.choice, c.choice);
    EXPECT_EQ(result.folder, c.destination);
}

INSTANTIATE_TEST_SUITE_P(Cases, BrowsedFolders, ::testing::ValuesIn(kBrowseCases),
                         [](const auto& test) { return std::string(test.param.name); });

// Each refusal maps to its own string id; Take has no message and is not checked here.
TEST(FolderChoiceMessage, NamesStrings13And14) {
    EXPECT_EQ(wizard::FolderChoiceMessage(FolderChoice::Invalid), static_cast<std::uint32_t>(IDS_INVALID_FOLDER));
    EXPECT_EQ(wizard::FolderChoiceMessage(FolderChoice::OldVersion),
              static_cast<std::uint32_t>(IDS_OLD_VERSION_FOLDER));
}

// "C:\F" gives 2, for a.txt and Sub. A missing folder gives 0, the same as an empty one, so the
// count alone cannot tell them apart.
TEST(CountFolderEntries, CountsFilesAndFoldersButNotDots) {
    sim::Machine m;
    m.files.AddFile("C:\\F\\a.txt", "a");
    m.files.AddFolder("C:\\F\\Sub");
    m.files.AddFolder("C:\\Empty");
    EXPECT_EQ(wizard::CountFolderEntries(m.System(), "C:\\F"), 2u);
    EXPECT_EQ(wizard::CountFolderEntries(m.System(), "C:\\Empty"), 0u);
    EXPECT_EQ(wizard::CountFolderEntries(m.System(), "C:\\Missing"), 0u);
}

// The warning needs LumApp6.exe in state.installDir and freshInstall equal to 0. Setting
// freshInstall to 1 silences it even though the file is there. A folder without the file gives
// false.
TEST(DestinationHint, WarnsOfAPreviousCopyOnlyWhenNotFresh) {
    sim::Machine m;
    m.files.AddFile("C:\\Old\\LumApp6.exe", "x");
    product::SetupState state;
    state.installDir = "C:\\Old";
    EXPECT_TRUE(wizard::DestinationHoldsPreviousCopy(m.System(), state));
    state.freshInstall = 1;
    EXPECT_FALSE(wizard::DestinationHoldsPreviousCopy(m.System(), state));
    state.freshInstall = 0;
    state.installDir = "C:\\Other";
    EXPECT_FALSE(wizard::DestinationHoldsPreviousCopy(m.System(), state));
}

// Each '&' is doubled separately, so "&&" becomes "&&&&"; text without '&' comes back unchanged.
TEST(ForDisplay, DoublesAmpersandsOnly) {
    sim::Machine m;
    EXPECT_EQ(wizard::ForDisplay(m.codePage, "C:\\R&D\\A&&B"), "C:\\R&&D\\A&&&&B");
    EXPECT_EQ(wizard::ForDisplay(m.codePage, "C:\\Plain"), "C:\\Plain");
}

// Only folders that appear under a selected parent after its first selection count. Old existed at
// that first look, Unwatched lies under a parent never selected, and files are ignored. Selecting
// the same parent again, in another case and with a trailing backslash, keeps the first baseline.
TEST(NewFolderWatch, FindsTheFoldersMadeSinceTheirParentWasSelected) {
    sim::Machine m;
    m.files.AddDrive('E');
    m.files.AddFolder("E:\\Apps\\Old");
    m.files.AddFile("E:\\Apps\\file.txt", "x");
    wizard::NewFolderWatch watch;
    watch.Selected(m.System(), "E:\\Apps");
    watch.Selected(m.System(), "E:\\APPS\\");  // the first look counts
    m.files.AddFolder("E:\\Apps\\New Folder");
    watch.Selected(m.System(), "E:\\Apps\\New Folder");
    m.files.AddFolder("E:\\Apps\\New Folder\\Inner");
    m.files.AddFolder("E:\\Apps\\Old\\Unwatched");  // its parent was never selected
    m.files.AddFile("E:\\Apps\\later.txt", "x");

    // The order matters: the nested folder comes before the folder that holds it.
    EXPECT_EQ(watch.FoldersMadeWhileOpen(m.System()),
              (std::vector<std::string>{"E:\\Apps\\New Folder\\Inner", "E:\\Apps\\New Folder"}));
}

// A folder renamed after it was made is reported only under its new name, and a drive root works
// as a watched parent.
TEST(NewFolderWatch, FindsARenamedFolderByItsNewNameAndWorksBelowADriveRoot) {
    sim::Machine m;
    m.files.AddDrive('E');
    wizard::NewFolderWatch watch;
    watch.Selected(m.System(), "E:\\");
    m.files.AddFolder("E:\\New Folder");
    watch.Selected(m.System(), "E:\\New Folder");
    ASSERT_TRUE(m.files.MoveFile("E:\\New Folder", "E:\\Made"));
    EXPECT_EQ(watch.FoldersMadeWhileOpen(m.System()), std::vector<std::string>{"E:\\Made"});
}

}  // namespace
