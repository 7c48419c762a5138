// The path helpers: joining, the parent folder, the full and canonical forms
// in which Windows resolves a path, the check that an operand stays inside
// its folder, and comparison without letter case in the code page.
#include "product/Paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Text.h"
#include "platform/sim/SimCodePage.h"

namespace {

using product::path::CanonicalPath;
using product::path::FullPath;
using product::path::StaysInsideFolder;

constexpr const char* kCurrent = "C:\\Downloads\\Lum";

TEST(Paths, JoinPutsOneBackslashBetweenFolderAndName) {
    struct Case {
        int codePage;
        std::string folder;
        std::string joined;
    };
    const std::vector<Case> cases = {
        {1252, "C:\\Lum", "C:\\Lum\\x"},
        {1252, "C:\\", "C:\\x"},
        {1252, "C:/Lum/", "C:/Lum/x"},
        {1252, "", "\\x"},
        // 0x95 0x5C is one character in 932: its second byte is no separator.
        {932, "C:\\\x95\x5C", "C:\\\x95\x5C\\x"},
        {1252, "C:\\\x95\x5C", "C:\\\x95\x5Cx"},
    };
    sim::SimCodePage codePage;
    for (const auto& c : cases) {
        codePage.Use(c.codePage);
        EXPECT_EQ(product::path::Join(codePage, c.folder, "x"), c.joined) << c.folder;
    }
}

TEST(Paths, TheParentFolderIsTheTextBeforeTheLastBackslashAfterTheFirstCharacter) {
    struct Case {
        int codePage;
        std::string path;
        std::string parent;
    };
    const std::vector<Case> cases = {
        {1252, "C:\\a\\b\\", "C:\\a"},
        {1252, "C:\\a\\b", "C:\\a"},
        {1252, "C:\\a\\b\\\\", "C:\\a\\b"},
        {1252, "C:\\", ""},
        {1252, "\\x", ""},
        {1252, "x", ""},
        {1252, "", ""},
        {1252, "Orvane\\Lumetra 6\\Lumetra 6.lnk", "Orvane\\Lumetra 6"},
        // 0x95 0x5C is one character, so these paths hold no backslash.
        {932, "\x95\x5Cx", ""},
        {932, "C:\\a\\\x95\x5C", "C:\\a"},
    };
    sim::SimCodePage codePage;
    for (const auto& c : cases) {
        codePage.Use(c.codePage);
        EXPECT_EQ(product::path::ParentFolder(codePage, c.path), c.parent) << c.path;
    }
}

TEST(Paths, AFullPathIsResolvedAsWindowsResolvesIt) {
    struct Case {
        int codePage;
        std::string path;
        std::string full;
    };
    const std::vector<Case> cases = {
        // The spellings of the setup folder that once passed for another folder.
        {1252, ".", "C:\\Downloads\\Lum"},
        {1252, "C:/Downloads/Lum", "C:\\Downloads\\Lum"},
        {1252, "C:\\Downloads\\Lum\\.", "C:\\Downloads\\Lum"},
        {1252, "C:\\Downloads\\..\\Downloads\\Lum", "C:\\Downloads\\Lum"},
        {1252, "C:\\Downloads\\Lum\\", "C:\\Downloads\\Lum"},
        {1252, "..\\..\\outside.txt", "C:\\outside.txt"},
        {1252, "C:\\..\\..\\x", "C:\\x"},
        // Drives, roots and shares.
        {1252, "C:\\", "C:\\"},
        {1252, "C:", "C:\\Downloads\\Lum"},
        {1252, "c:sub", "C:\\Downloads\\Lum\\sub"},
        {1252, "D:sub", "D:\\sub"},
        {1252, "\\x\\y", "C:\\x\\y"},
        {1252, "\\\\srv\\share\\..\\x", "\\\\srv\\share\\x"},
        {1252, "//srv/share/../x", "\\\\srv\\share\\x"},
        // Parts: doubled separators, trailing blanks and dots, runs of dots.
        {1252, "C:\\a\\\\b", "C:\\a\\b"},
        {1252, "C:\\a\\b. . \\c", "C:\\a\\b\\c"},
        {1252, "C:\\a\\...\\b", "C:\\a\\b"},
        {1252, "C:\\a\\.. \\b", "C:\\b"},
        {1252, "C:\\a\\ b", "C:\\a\\ b"},
        {1252, "", ""},
        // A double-byte character ending in 0x5C is one part, and its
        // second byte is never dropped or taken for a separator.
        {932, "C:\\\x95\x5C\\..", "C:\\"},
        {932, "C:\\\x95\x5C.", "C:\\\x95\x5C"},
        {932, "C:\\\x95\x5Cx\\.", "C:\\\x95\x5Cx"},
        {1252, "C:\\\x95\x5Cx\\..", "C:\\\x95"},
    };
    sim::SimCodePage codePage;
    for (const auto& c : cases) {
        codePage.Use(c.codePage);
        EXPECT_EQ(FullPath(codePage, c.path, kCurrent), c.full) << "path: " << c.path;
    }
}

TEST(Paths, ARelativePathBelowAShareKeepsTheShareAsItsRoot) {
    sim::SimCodePage codePage;
    EXPECT_EQ(FullPath(codePage, "..\\..\\..\\x", "\\\\srv\\share\\a"), "\\\\srv\\share\\x");
    EXPECT_EQ(FullPath(codePage, "\\x", "\\\\srv\\share\\a"), "\\\\srv\\share\\x");
    EXPECT_EQ(FullPath(codePage, "b", "\\\\srv\\share"), "\\\\srv\\share\\b");
}

TEST(Paths, TheCanonicalPathFoldsLetterCaseButNoSecondByteOfADoubleByteCharacter) {
    sim::SimCodePage codePage;
    EXPECT_EQ(CanonicalPath(codePage, "c:/DOWNLOADS/lum/", kCurrent), "c:\\downloads\\lum");
    EXPECT_TRUE(product::path::SameCanonicalPath(codePage, ".", "C:\\DOWNLOADS\\..\\Downloads\\Lum.", kCurrent));
    codePage.Use(932);
    EXPECT_FALSE(product::path::SameCanonicalPath(codePage, "C:\\\x83\x41", "C:\\\x83\x61", kCurrent));
    EXPECT_TRUE(product::path::SameCanonicalPath(codePage, "C:\\\x83\x41\\A", "c:\\\x83\x41\\a", kCurrent));
}

// A full path names a local drive's folder or a share's; a device path or
// a share without its name is none.
TEST(Paths, AFullPathIsOfADriveOrOfANamedShare) {
    sim::SimCodePage codePage;
    const struct {
        const char* path;
        bool full;
    } cases[] = {
        {"C:\\Program Files\\Lumetra 6", true},
        {"\\\\server\\apps\\Lumetra 6", true},
        {"//server/apps", true},
        {"\\\\server\\apps\\..\\x", false},
        {"\\\\?\\C:\\Program Files", false},
        {"\\\\.\\C:\\Program Files", false},
        {"\\\\server", false},
        {"\\\\server\\", false},
        {"\\\\\\apps", false},
        {"\\Program Files", false},
        {"Lumetra 6", false},
    };
    for (const auto& c : cases) EXPECT_EQ(product::path::IsAbsolutePath(codePage, c.path), c.full) << c.path;
}

TEST(Paths, EqualsNoCaseFoldsOnlySingleByteLetters) {
    struct Case {
        int codePage;
        std::string a;
        std::string b;
        bool equal;
    };
    const std::vector<Case> cases = {
        {1252, "C:\\Lum", "c:\\LUM", true},
        {1252, "C:\\Lum", "C:\\Lu", false},
        // Two different folders in 932: the bytes 0x41 and 0x61 are second
        // bytes there, not letters.
        {932, "C:\\\x83\x41", "C:\\\x83\x61", false},
        {932, "C:\\\x83\x41x", "c:\\\x83\x41X", true},
        // In 1252 0x83 is a character of its own and the letters fold.
        {1252, "C:\\\x83\x41", "C:\\\x83\x61", true},
        // A lead byte against a single-byte character at the same offset.
        {932, "\x83\x41", "aa", false},
    };
    sim::SimCodePage codePage;
    for (const auto& c : cases) {
        codePage.Use(c.codePage);
        EXPECT_EQ(platform::text::EqualsNoCase(codePage, c.a, c.b), c.equal) << c.a << " | " << c.b;
    }
}

TEST(Paths, AnOperandStaysInsideItsFolderOnlyWhenRelativeWithoutDotParts) {
    struct Case {
        int codePage;
        std::string operand;
        bool inside;
    };
    const std::vector<Case> cases = {
        {1252, "readme.txt", true},
        {1252, "Docs\\ReadMe First.txt", true},
        {1252, "Docs/readme.txt", true},
        {1252, "*.*", true},
        {1252, "a..b", true},
        {1252, ".hidden", true},
        {1252, "name.", true},
        {1252, "Docs\\\\x", true},
        {1252, "", false},
        {1252, ".", false},
        {1252, "..", false},
        {1252, "..\\..\\outside.txt", false},
        {1252, "Docs\\..\\..\\x", false},
        {1252, "Docs/../../x", false},
        {1252, "Docs\\.\\x", false},
        // Windows drops trailing blanks and dots, so these are "." or "..".
        {1252, "Docs\\.. \\x", false},
        {1252, "Docs\\...\\x", false},
        {1252, "Docs\\ . \\x", false},
        {1252, "\\windows\\z.dll", false},
        {1252, "/windows/z.dll", false},
        {1252, "C:x.txt", false},
        {1252, "C:\\windows\\win.ini", false},
        {1252, "readme.txt:stream", false},
        // In 932 0x83 0x5C is one character, and "\x83\x5C.." one part that
        // is no dot part; in 1252 the 0x5C is a separator before "..".
        {932, "\x83\x5C..\\x", true},
        {1252, "\x83\x5C..\\x", false},
    };
    sim::SimCodePage codePage;
    for (const auto& c : cases) {
        codePage.Use(c.codePage);
        EXPECT_EQ(StaysInsideFolder(codePage, c.operand), c.inside) << c.operand;
    }
}

}  // namespace
