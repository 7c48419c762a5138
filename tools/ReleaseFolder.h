#pragma once
// A release folder as the maker has it on the build machine: every file and
// folder below it, by its path relative to the folder with "\" between the
// parts, as the setup will see it once the folder is unpacked on Windows.
// The bytes of each file are read when the folder is loaded, so that every
// later step works on one consistent picture of the folder.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tools {

// The setup program of a release, which no manifest installs, and the
// licence that the setup shows from its own folder.
inline constexpr const char* kSetupProgramName = "setup.exe";
inline constexpr const char* kAgreementName = "agreement.txt";

struct ReleaseEntry {
    std::string path;  // relative, "\" between parts, no trailing "\"
    bool folder = false;
    std::string bytes;  // a file's contents; empty for a folder
};

struct ReleaseFolder {
    std::string hostPath;              // where it lies on this machine
    std::vector<ReleaseEntry> entries; // parents before children, names in case-blind order

    // The entry at that relative path, compared without regard to ASCII case.
    [[nodiscard]] const ReleaseEntry* Find(const std::string& path) const;
    // The entries directly inside a folder ("" for the root), in order.
    [[nodiscard]] const std::vector<std::size_t>& Children(const std::string& folder) const;
    [[nodiscard]] std::size_t FileCount() const;

    // Built by LoadReleaseFolder (and IndexEntries): case-blind path to entry,
    // and case-blind folder to its entries.
    void IndexEntries();
    std::unordered_map<std::string, std::size_t> byPath;
    std::map<std::string, std::vector<std::size_t>> byFolder;
};

// The folder and everything below it. On failure, none, and `why` says what
// went wrong in a sentence that names the path.
[[nodiscard]] std::optional<ReleaseFolder> LoadReleaseFolder(const std::string& hostPath, std::string& why);

// The last part of a relative path, and the text before its last "\" (empty
// in the folder's root).
[[nodiscard]] std::string NameOf(const std::string& path);
[[nodiscard]] std::string FolderOf(const std::string& path);

// ASCII letters folded to lower case, as Windows compares file names of
// plain ASCII.
[[nodiscard]] std::string FoldCase(std::string text);

}  // namespace tools
