// The release tool's preview against a real silent installation under Wine:
// the shipped sample, and a release of 2,000 files in 20 folders whose
// manifest the tool generated and found clean. The preview must show the
// same installed files (with their sizes), the same install log and the
// same registry values as the 32-bit setup leaves in a fresh 64-bit prefix,
// read back as scripts/run reads them.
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

}  // namespace
}  // namespace e2e::install
