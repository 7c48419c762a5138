// The release tool's preview against a real silent installation under Wine:
// the shipped sample, and a release of 2,000 files in 20 folders whose
// manifest the tool generated and found clean. The preview must show the
// same installed files (with their sizes), the same install log and the
// same registry values as the 32-bit setup leaves in a fresh 64-bit prefix,
// read back as scripts/run reads them. The tool's Windows program, run
// under Wine, finds what the native one finds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/e2e/InstallSupport.h"
#include "tools/Generate.h"
#include "tools/ManifestCheck.h"
#include "tools/Preview.h"

namespace e2e::install {
namespace {

namespace fs = std::filesystem;

// The installation folder as a list: "name  folder" or "name  size", as
// scripts/run prints it.
std::set<std::string> InstalledInPrefix(const WinePrefix& prefix, const std::string& installDir) {
    std::set<std::string> items;
    const fs::path root = prefix.ToLinux(installDir);
    for (const std::string& name : ListTree(root)) {
        if (name.back() == '\\') {
            items.insert(name + "  folder");
            continue;
        }
        std::string linuxName = name;
        std::replace(linuxName.begin(), linuxName.end(), '\\', '/');
        items.insert(name + "  " + std::to_string(fs::file_size(root / linuxName)));
    }
    return items;
}

std::set<std::string> InstalledInPreview(const tools::PreviewReport& report) {
    std::set<std::string> items;
    for (const auto& item : report.files)
        items.insert(item.folder ? item.path + "\\  folder" : item.path + "  " + std::to_string(item.size));
    return items;
}

// "KEY|name = TYPE data" for each value of the registration keys.
std::set<std::string> RegistryInPrefix(WinePrefix& prefix) {
    std::set<std::string> values;
    for (const std::string& key : {kProductKey, kAppPathKey, kUninstallKey}) {
        for (const auto& [name, value] : QueryKey(prefix, key))
            values.insert(Lower(key) + "|" + name + " = " + value.type + " " + value.data);
    }
    return values;
}

std::set<std::string> RegistryInPreview(const tools::PreviewReport& report) {
    std::set<std::string> values;
    for (const auto& key : report.registry) {
        for (const auto& value : key.values)
            values.insert(Lower(key.key) + "|" + Lower(value.name) + " = " + value.type + " " + value.data);
    }
    return values;
}

// Copies a release folder of this machine into the prefix.
bool CopyRelease(WinePrefix& prefix, const fs::path& root, const std::string& windowsFolder) {
    for (const std::string& name : ListTree(root)) {
        if (name.back() == '\\') continue;
        std::string linuxName = name;
        std::replace(linuxName.begin(), linuxName.end(), '\\', '/');
        if (!prefix.CopyIn((root / linuxName).string(), windowsFolder + "\\" + name)) return false;
    }
    return true;
}

// Installs the release silently in a fresh 64-bit prefix and compares what
// it made with the preview of the same release.
void ExpectPreviewMatchesWine(const fs::path& releaseFolder) {
    std::string why;
    const auto release = tools::LoadReleaseFolder(releaseFolder.string(), why);
    ASSERT_TRUE(release) << why;
    const tools::PreviewReport preview = tools::RunPreview(*release, {});

    WinePrefix prefix(Arch::Win64);
    ASSERT_TRUE(CopyRelease(prefix, releaseFolder, kSetupFolder));
    const RunResult run = RunSilentSetup(prefix, {});
    ASSERT_FALSE(run.timedOut) << Describe(run);

    EXPECT_EQ(preview.setupExit, static_cast<std::uint32_t>(run.exitCode)) << Describe(run);
    EXPECT_EQ(preview.installDir, DefaultInstallDir(Arch::Win64));
    EXPECT_EQ(InstalledInPreview(preview), InstalledInPrefix(prefix, preview.installDir));
    EXPECT_EQ(preview.installLog, prefix.ReadFile(preview.installDir + "\\OrvUnInst.log"));
    EXPECT_EQ(RegistryInPreview(preview), RegistryInPrefix(prefix));
}

std::string FindingsOf(const fs::path& releaseFolder) {
    std::string why;
    const auto release = tools::LoadReleaseFolder(releaseFolder.string(), why);
    if (!release) return why;
    std::string findings;
    for (const auto& finding : tools::CheckRelease(*release)) findings += tools::FormatFinding(finding) + "\n";
    return findings;
}

// The sample is a release a careful maker ships: its manifest as written,
// and one that the tool generates for its files, have no findings.
TEST(ReleaseTool, TheShippedSampleIsCleanAsWrittenAndAsGenerated) {
    EXPECT_EQ(FindingsOf(SampleFolder("6.1.0.0")), "");

    const fs::path folder = fs::temp_directory_path() / "release-tool-sample";
    fs::remove_all(folder);
    fs::copy(SampleFolder("6.1.0.0"), folder, fs::copy_options::recursive);
    std::string why;
    const auto release = tools::LoadReleaseFolder(folder.string(), why);
    ASSERT_TRUE(release) << why;
    std::vector<std::string> skipped;
    std::ofstream(folder / "OrvUnInst.log", std::ios::binary | std::ios::trunc)
        << tools::GenerateManifest(*release, skipped);
    EXPECT_TRUE(skipped.empty());
    EXPECT_EQ(FindingsOf(folder), "");
    fs::remove_all(folder);
}

TEST(ReleaseTool, PreviewOfTheSampleShowsWhatWineInstalls) {
    ExpectPreviewMatchesWine(SampleFolder("6.1.0.0"));
}

TEST(ReleaseTool, AGeneratedReleaseOf2000FilesIsCleanAndInstallsAsUnderWine) {
    // The sample's programs and files with a generated manifest, and 20
    // folders of 100 files each.
    const fs::path folder = fs::temp_directory_path() / "release-tool-2000";
    fs::remove_all(folder);
    fs::copy(SampleFolder("6.1.0.0"), folder, fs::copy_options::recursive);
    fs::remove(folder / "OrvUnInst.log");
    for (int f = 0; f < 20; ++f) {
        fs::create_directories(folder / ("Data" + std::to_string(f)));
        for (int i = 0; i < 100; ++i)
            std::ofstream(folder / ("Data" + std::to_string(f)) / ("file" + std::to_string(i) + ".dat")) << f << i;
    }
    std::string why;
    auto release = tools::LoadReleaseFolder(folder.string(), why);
    ASSERT_TRUE(release) << why;
    std::vector<std::string> skipped;
    std::ofstream(folder / "OrvUnInst.log", std::ios::binary) << tools::GenerateManifest(*release, skipped);
    EXPECT_TRUE(skipped.empty());

    EXPECT_EQ(FindingsOf(folder), "");

    ExpectPreviewMatchesWine(folder);
    fs::remove_all(folder);
}

// The tool's Windows console program, built by the win32-tools preset.
std::string ReleaseExe() { return std::string(SETUP_SOURCE_DIR) + "/build/win32-tools/tools/release.exe"; }

std::string WithoutCarriageReturns(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// release.exe under Wine reads a release folder from a Windows path and
// finds what the native program finds: nothing in the sample; in a copy
// with a root wildcard and a text file for its 64-bit library, the same
// findings, line for line, and exit code 2.
TEST(ReleaseTool, TheWindowsProgramFindsWhatTheNativeOneFinds) {
    ASSERT_TRUE(fs::exists(ReleaseExe())) << "build the win32-tools preset first";
    const fs::path faulty = fs::temp_directory_path() / "release-tool-faulty";
    fs::remove_all(faulty);
    fs::copy(SampleFolder("6.1.0.0"), faulty, fs::copy_options::recursive);
    std::string manifest = ReadHostFile((faulty / "OrvUnInst.log").string());
    const std::string named = "File Copy: Default.lpl\r\nFile Copy: Warm.lpl\r\n";
    ASSERT_NE(manifest.find(named), std::string::npos);
    manifest.replace(manifest.find(named), named.size(), "File Copy: *.lpl\r\n");
    std::ofstream(faulty / "OrvUnInst.log", std::ios::binary | std::ios::trunc) << manifest;
    std::ofstream(faulty / "LumShell64.dll", std::ios::binary | std::ios::trunc) << "a text, not a program";
    const std::string expected = FindingsOf(faulty);
    ASSERT_NE(expected.find("\"*.lpl\" deletes every file"), std::string::npos) << expected;
    ASSERT_NE(expected.find("\"LumShell64.dll\" is not a 64-bit program"), std::string::npos) << expected;

    WinePrefix prefix(Arch::Win64);
    ASSERT_TRUE(CopyRelease(prefix, SampleFolder("6.1.0.0"), "C:\\Releases\\Clean"));
    ASSERT_TRUE(CopyRelease(prefix, faulty, "C:\\Releases\\Faulty"));
    const RunResult clean = prefix.Run(ReleaseExe(), {"check", "C:\\Releases\\Clean"}, 300);
    EXPECT_EQ(clean.exitCode, 0) << Describe(clean);
    EXPECT_EQ(clean.output, "");
    const RunResult found = prefix.Run(ReleaseExe(), {"check", "C:\\Releases\\Faulty"}, 300);
    EXPECT_EQ(found.exitCode, 2) << Describe(found);
    EXPECT_EQ(WithoutCarriageReturns(found.output), expected);
    fs::remove_all(faulty);
}

}  // namespace
}  // namespace e2e::install
