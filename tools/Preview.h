#pragma once
// The preview of a release: the real installation of this program, silent
// and into the default folder, on a fresh simulated Windows that holds the
// release folder where a customer unpacks it; then the real uninstallation
// (both stages, and the restart that ends them). The report holds what a
// customer's machine would get and what would stay, each leftover with its
// reason, and prints in the same form as scripts/run reads a Wine prefix.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "tools/ReleaseFolder.h"
#include "tools/SimulatedWindows.h"

namespace tools {

// Where the preview unpacks the release, as scripts/run and the tests under
// Wine do.
inline constexpr const char* kPreviewSetupFolder = "C:\\Downloads\\Lumetra6";

struct PreviewOptions {
    Bitness bitness = Bitness::Windows64;
    // setup.exe's own options after "-s", e.g. "-allusers" or "-instdir" and a folder.
    std::vector<std::string> setupOptions;
};

struct InstalledItem {
    std::string path;  // relative to the installation folder
    bool folder = false;
    std::size_t size = 0;
};

struct RegistryValueLine {
    std::string name;  // "(Default)" for the default value
    std::string type;  // "REG_SZ", ...
    std::string data;
};

struct RegistryKeyReport {
    std::string key;  // "HKLM\\SOFTWARE\\..."
    bool exists = false;
    std::vector<RegistryValueLine> values;
};

struct ShortcutReport {
    std::string path;
    std::string target;
    std::string workingFolder;
};

struct Leftover {
    std::string item;  // a path, or a registry key or "key|value"
    std::string reason;
    bool gone = false;  // there before the installation, missing after the uninstallation
};

struct PreviewReport {
    Bitness bitness = Bitness::Windows64;
    std::string commandLine;
    std::vector<std::string> notes;
    std::uint32_t setupExit = 0;
    std::string installDir;
    bool installDirExists = false;
    std::vector<InstalledItem> files;
    std::optional<std::string> installLog;
    std::vector<RegistryKeyReport> registry;
    std::vector<ShortcutReport> shortcuts;
    bool uninstalled = false;
    std::uint32_t uninstallExit = 0;
    std::vector<Leftover> leftovers;
};

[[nodiscard]] PreviewReport RunPreview(const ReleaseFolder& release, const PreviewOptions& options);

void PrintPreview(const PreviewReport& report, std::ostream& out);

}  // namespace tools
