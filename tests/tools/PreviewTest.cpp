// The preview takes setup.exe's own options: "-instdir" with a folder the
// customer has, and the default folders of both Windows.
#include "tools/Preview.h"

#include <gtest/gtest.h>

#include "tests/tools/ReleaseFixtures.h"

namespace {

// 64-bit Windows defaults to Program Files (x86), 32-bit Windows to Program Files, and "-instdir"
// replaces either. Each case installs and then uninstalls.
TEST(Preview, InstallsIntoTheDefaultFolderOfEachWindowsOrTheInstdirFolder) {
    const tools::ReleaseFolder release = toolfixtures::ReleaseWith(toolfixtures::kCleanManifest);
    const struct {
        tools::Bitness bitness;
        std::vector<std::string> options;
        const char* installDir;
    } cases[] = {
        {tools::Bitness::Windows64, {}, "C:\\Program Files (x86)\\Lumetra 6"},
        {tools::Bitness::Windows32, {}, "C:\\Program Files\\Lumetra 6"},
        {tools::Bitness::Windows64, {"-instdir", "C:\\Apps\\Lum"}, "C:\\Apps\\Lum"},
    };
    for (const auto& c : cases) {
        const tools::PreviewReport report = tools::RunPreview(release, {c.bitness, c.options});
        EXPECT_EQ(report.setupExit, 0u) << c.installDir;
        EXPECT_EQ(report.installDir, c.installDir);
        ASSERT_TRUE(report.installLog) << c.installDir;
        // setup.exe may write more after the manifest in the installed log, so only the leading
        // bytes are compared with kCleanManifest.
        EXPECT_EQ(report.installLog->substr(0, toolfixtures::kCleanManifest.size()), toolfixtures::kCleanManifest);
        ASSERT_EQ(report.registry.size(), 3u);
        // The first of exactly three registry entries must carry a Path value equal to the folder
        // chosen for the case.
        EXPECT_NE(std::find_if(report.registry[0].values.begin(), report.registry[0].values.end(),
                               [&](const tools::RegistryValueLine& v) { return v.name == "Path" && v.data == c.installDir; }),
                  report.registry[0].values.end());
        EXPECT_TRUE(report.uninstalled);
    }
}

}  // namespace
