/*
 * Parses the release tool's command line and runs one of three commands on a release folder,
 * writing results to out and diagnostics to err. Each command first loads the folder through Load,
 * which prints the loader's reason and turns a failed load into exit code 2. Generate writes the
 * manifest into the folder. Check prints the findings of the manifest check. Preview runs a
 * simulated install and uninstall and prints the report. RunReleaseTool picks the command and
 * answers extra or unknown arguments with the usage text.
 */
#include "tools/ReleaseTool.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>

#include "product/Product.h"
#include "tools/Generate.h"
#include "tools/ManifestCheck.h"
#include "tools/Preview.h"
#include "tools/ReleaseFolder.h"

namespace tools {

namespace {

constexpr const char* kUsage =
    "usage: release generate FOLDER [-force]\n"
    "       release check FOLDER\n"
    "       release preview FOLDER [-win32] [-allusers] [-instdir FOLDER] [other setup.exe options]\n";

std::optional<ReleaseFolder> Load(const std::string& folder, std::ostream& err) {
    std::string why;
    auto release = LoadReleaseFolder(folder, why);
    if (!release) err << "release: error: " << why << "\n";
    return release;
}

int Generate(const std::string& folder, bool force, std::ostream& out, std::ostream& err) {
    const auto release = Load(folder, err);
    if (!release) return kExitErrors;
    const std::filesystem::path path = std::filesystem::path(folder) / product::kInstallLogName;
    // An existing manifest in the loaded folder is kept unless -force was given; the test runs
    // before anything is generated, so a refusal writes nothing.
    if (release->Find(product::kInstallLogName) != nullptr && !force) {
        err << "release: error: " << path.string() << " exists already; -force replaces it\n";
        return kExitErrors;
    }
    std::vector<std::string> skipped;
    const std::string manifest = GenerateManifest(*release, skipped);
    for (const auto& why : skipped) err << "release: warning: " << why << "\n";
    // Truncating replaces a manifest left by an earlier run, and binary mode keeps the generated
    // line endings as they are. The stream state read after close covers both a failed open and a
    // failed write.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << manifest;
    file.close();
    if (!file) {
        err << "release: error: cannot write " << path.string() << "\n";
        return kExitErrors;
    }
    out << "wrote " << path.string() << "\n";
    // Skipped entries still give a written manifest, but the exit code drops to warnings.
    return skipped.empty() ? kExitClean : kExitWarnings;
}

int Check(const std::string& folder, std::ostream& out, std::ostream& err) {
    const auto release = Load(folder, err);
    if (!release) return kExitErrors;
    const std::vector<Finding> findings = CheckRelease(*release);
    for (const auto& finding : findings) out << FormatFinding(finding) << "\n";
    return ExitCodeFor(findings);
}

int Preview(const std::string& folder, const std::vector<std::string>& rest, std::ostream& out, std::ostream& err) {
    PreviewOptions options;
    // Only the bitness switches are taken here; every other argument, such as -allusers or
    // -instdir and its folder, goes on to the simulated setup in its order.
    for (const auto& argument : rest) {
        if (argument == "-win32") {
            options.bitness = Bitness::Windows32;
        } else if (argument == "-win64") {
            options.bitness = Bitness::Windows64;
        } else {
            options.setupOptions.push_back(argument);
        }
    }
    const auto release = Load(folder, err);
    if (!release) return kExitErrors;
    const PreviewReport report = RunPreview(*release, options);
    PrintPreview(report, out);
    // Clean only when setup returned 0 and, if an uninstall ran, that also returned 0.
    return report.setupExit == 0 && (!report.uninstalled || report.uninstallExit == 0) ? kExitClean : kExitErrors;
}

}  // namespace

int RunReleaseTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    if (arguments.size() < 2) {
        err << kUsage;
        return kExitErrors;
    }
    const std::string& command = arguments[0];
    const std::string& folder = arguments[1];
    const std::vector<std::string> rest(arguments.begin() + 2, arguments.end());
    // generate takes at most the single switch -force, check takes none and preview takes any;
    // {"generate", "out", "-x"} falls through to the usage text and exit code 2.
    if (command == "generate" && (rest.empty() || (rest.size() == 1 && rest[0] == "-force")))
        return Generate(folder, !rest.empty(), out, err);
    if (command == "check" && rest.empty()) return Check(folder, out, err);
    if (command == "preview") return Preview(folder, rest, out, err);
    err << kUsage;
    return kExitErrors;
}

}  // namespace tools
