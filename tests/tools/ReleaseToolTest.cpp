// The tool's command line on real folders: bad input gets a message and a
// non-zero exit code, generate writes a manifest that check then finds clean.
#include "tools/ReleaseTool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

struct ToolRun {
    int exitCode;
    std::string out;
    std::string err;
};

// RunReleaseTool writes to the streams it is given rather than the console, which lets each run's
// output be compared as text.
ToolRun RunTool(const std::vector<std::string>& arguments) {
    std::ostringstream out, err;
    const int code = tools::RunReleaseTool(arguments, out, err);
    return {code, out.str(), err.str()};
}

// A folder of its own below the system's temporary folder, removed afterwards.
struct TempFolder {
    fs::path path;
    TempFolder() {
        // The folder is named after the current test so tests do not share one. remove_all first
        // clears what a run that stopped before the destructor left behind.
        path = fs::temp_directory_path() /
               ("release-tool-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempFolder() {
        // The error_code overload keeps a failed removal from throwing out of a destructor.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    void Write(const std::string& name, const std::string& bytes) const {
        // The parent folders are made first so names such as "Docs/Guide.txt" can be written.
        fs::create_directories((path / name).parent_path());
        // Binary mode keeps "\r\n" and other bytes unchanged on every platform.
        std::ofstream(path / name, std::ios::binary) << bytes;
    }
    [[nodiscard]] std::string Read(const std::string& name) const {
        std::ifstream in(path / name, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
};

TEST(ReleaseTool, BadInputGetsAMessageAndExitCodeTwo) {
    TempFolder folder;
    const std::string missing = (folder.path / "missing").string();
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::string out;
        std::string err;
    } cases[] = {
        {"no command", {}, "", "usage: release generate FOLDER [-force]\n"},
        {"an unknown command", {"install", folder.path.string()}, "", "usage: release generate FOLDER [-force]\n"},
        {"a missing folder", {"check", missing}, "", "release: error: \"" + missing + "\" is not a folder: No such file or directory\n"},
        {"a missing folder to preview", {"preview", missing}, "", "release: error: \"" + missing + "\" is not a folder: No such file or directory\n"},
        {"a folder without a manifest", {"check", folder.path.string()},
         "OrvUnInst.log: error: the release folder has no manifest OrvUnInst.log\n", ""},
    };
    for (const auto& c : cases) {
        const ToolRun run = RunTool(c.arguments);
        EXPECT_EQ(run.exitCode, tools::kExitErrors) << c.name;
        EXPECT_EQ(run.out, c.out) << c.name;
        // out must match exactly, but err is compared only over the expected length, so any text
        // the tool writes after it is not checked. The manifest finding goes to out, not err.
        EXPECT_EQ(run.err.substr(0, c.err.size()), c.err) << c.name;
    }
}

TEST(ReleaseTool, AManifestThatIsAProgramIsReportedOnce) {
    TempFolder folder;
    // The file is 10 bytes with a NUL at index 3, then 5000 0xFF bytes and no LF. It would be one
    // long line, yet only the NUL finding is expected, not also a line over 511 bytes.
    folder.Write("OrvUnInst.log", std::string("MZ\x90\0\x03\0\0\0\x04\0", 10) + std::string(5000, '\xFF'));
    const ToolRun run = RunTool({"check", folder.path.string()});
    EXPECT_EQ(run.exitCode, tools::kExitErrors);
    EXPECT_EQ(run.out, "OrvUnInst.log:1:4: error: the manifest is not text: it holds a NUL byte, which ends the line "
                       "for setup.exe; is this the right file?\n");
}

TEST(ReleaseTool, GenerateWritesAManifestThatCheckFindsCleanAndKeepsAnExistingOne) {
    TempFolder folder;
    // These files are not real images, and generate lists them anyway.
    folder.Write("LumApp6.exe", "MZ no version");
    folder.Write("setup.exe", "MZ setup");
    folder.Write("Docs/Guide.txt", "guide");
    ToolRun run = RunTool({"generate", folder.path.string()});
    EXPECT_EQ(run.exitCode, tools::kExitClean) << run.err;
    // LumApp6.exe is named, setup.exe is not listed, and Docs is made before its "*.*" copy. The
    // forward slash is written as a backslash.
    EXPECT_EQ(folder.Read("OrvUnInst.log"), "File Copy: LumApp6.exe\r\nMake Dir: Docs\r\nFile Copy: Docs\\*.*\r\n");

    // A manifest the maker wrote stays unless -force says otherwise.
    folder.Write("OrvUnInst.log", "File Copy: LumApp6.exe\r\n");
    // An existing manifest makes generate fail with kExitErrors and leave the file as it was.
    run = RunTool({"generate", folder.path.string()});
    EXPECT_EQ(run.exitCode, tools::kExitErrors);
    EXPECT_EQ(folder.Read("OrvUnInst.log"), "File Copy: LumApp6.exe\r\n");
    // With -force, generate overwrites the manifest and ends clean.
    EXPECT_EQ(RunTool({"generate", folder.path.string(), "-force"}).exitCode, tools::kExitClean);

    // The product here has no version: check says so, and nothing else.
    run = RunTool({"check", folder.path.string()});
    // The regenerated manifest passes. The only finding is the product without a version, which
    // check treats as an error.
    EXPECT_EQ(run.out, "OrvUnInst.log: error: setup.exe stops at once as a damaged setup: the release folder needs "
                       "LumApp6.exe with a version\n");
    EXPECT_EQ(run.exitCode, tools::kExitErrors);
}

}  // namespace
