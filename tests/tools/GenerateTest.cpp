// The generated manifest: its layout on a small release, and that it is
// clean and complete: check finds nothing, and the real installation on the
// simulated Windows installs every file and the uninstallation leaves
// nothing behind.
#include "tools/Generate.h"

#include <gtest/gtest.h>

#include "tests/tools/ReleaseFixtures.h"
#include "tools/ManifestCheck.h"
#include "tools/Preview.h"

namespace {

using toolfixtures::FileSpec;

// The product's files with the 64-bit library in the x64 folder, a folder of
// documents and a folder with a sub-folder.
std::vector<FileSpec> LaidOutFiles() {
    std::vector<FileSpec> files;
    for (auto& file : toolfixtures::ProductFiles()) {
        if (file.path == "Shell64.dll") file.path = "x64\\Shell64.dll";
        files.push_back(file);
    }
    files.push_back({"Docs\\Guide.txt", "guide"});
    files.push_back({"Docs\\Index.txt", "index"});
    return files;
}

tools::ReleaseFolder WithGeneratedManifest(std::vector<FileSpec> files) {
    std::vector<std::string> skipped;
    const std::string manifest = tools::GenerateManifest(toolfixtures::MakeRelease(files), skipped);
    EXPECT_EQ(skipped, std::vector<std::string>{});
    files.push_back({"OrvUnInst.log", manifest});
    return toolfixtures::MakeRelease(files);
}

std::set<std::string> InstalledFiles(const tools::PreviewReport& report) {
    std::set<std::string> files;
    for (const auto& item : report.files) {
        if (!item.folder) files.insert(item.path);
    }
    return files;
}

TEST(GenerateManifest, FollowsTheLayout) {
    std::vector<std::string> skipped;
    EXPECT_EQ(tools::GenerateManifest(toolfixtures::MakeRelease(LaidOutFiles()), skipped),
              "File Copy: LumApp6.exe\r\n"
              "File Copy ind: msvcp60.dll\r\n"
              "File Copy: OrvUnInst.exe\r\n"
              "File Copy: readme.txt\r\n"
              "File Copy x64: x64\\Shell64.dll > Shell64.dll\r\n"
              "Make Dir: Docs\r\n"
              "File Copy: Docs\\*.*\r\n"
              "Make Dir: Samples\r\n"
              "File Copy: Samples\\Intro.lsm\r\n"
              "Make Dir: Samples\\Images\r\n"
              "File Copy: Samples\\Images\\*.*\r\n"
              "Make Dir: Samples\r\n");
    EXPECT_TRUE(skipped.empty());
}

TEST(GenerateManifest, IsCleanAndInstallsEveryFileOnBothWindowsAndLeavesNothing) {
    const tools::ReleaseFolder release = WithGeneratedManifest(LaidOutFiles());
    EXPECT_TRUE(tools::CheckRelease(release).empty());
    const std::set<std::string> everyFile = {
        "LumApp6.exe",       "OrvUnInst.exe", "OrvUnInst.log", "readme.txt",
        "Shell64.dll",       "Docs\\Guide.txt", "Docs\\Index.txt", "Samples\\Intro.lsm", "Samples\\Images\\Sunrise.bmp",
        "Samples\\Images\\Sunset.bmp"};
    for (const auto bitness : {tools::Bitness::Windows64, tools::Bitness::Windows32}) {
        const tools::PreviewReport report = tools::RunPreview(release, {bitness, {}});
        std::set<std::string> expected = everyFile;
        // The 64-bit file only on 64-bit Windows; the system's own run-time library never.
        if (bitness == tools::Bitness::Windows32) expected.erase("Shell64.dll");
        EXPECT_EQ(report.setupExit, 0u);
        EXPECT_EQ(InstalledFiles(report), expected);
        EXPECT_TRUE(report.uninstalled);
        EXPECT_TRUE(report.leftovers.empty()) << report.leftovers.front().item;
    }
}

TEST(GenerateManifest, LeavesOutTheFilesBelowAFolderInsideX64) {
    std::vector<FileSpec> files = LaidOutFiles();
    files.push_back({"x64\\plugins\\p.dll", toolfixtures::ImageBytes(true, true)});
    std::vector<std::string> skipped;
    const std::string manifest = tools::GenerateManifest(toolfixtures::MakeRelease(files), skipped);
    EXPECT_EQ(manifest.find("plugins"), std::string::npos);
    EXPECT_EQ(skipped, std::vector<std::string>{"\"x64\\plugins\": the files below a folder inside x64 are not "
                                                "installed"});
}

}  // namespace
