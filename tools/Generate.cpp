/*
 * Turns a release folder listing into an install manifest of CR LF ended lines, and reports in
 * skipped the parts it leaves out. Root files come first, with the product executable ahead of the
 * rest, then the files directly in the x64 folder, copied under their bare names. Then each folder
 * outside x64 gets a Make Dir line, followed either by one copy line per file, when it has
 * subfolders, or by a single wildcard copy. The folders that had subfolders then get Make Dir
 * lines again, in reverse order.
 */
#include "tools/Generate.h"

#include <algorithm>

#include "product/Product.h"
#include "tools/SimulatedWindows.h"

namespace tools {

namespace {

constexpr const char* kLineEnd = "\r\n";

bool SameName(const std::string& a, const char* b) { return FoldCase(a) == FoldCase(b); }

// Only at the root are the setup program and the install log left out; files of the same name in a
// subfolder are copied.
bool LeftOut(const ReleaseEntry& file) {
    return FolderOf(file.path).empty() && (SameName(file.path, kSetupProgramName) || SameName(file.path, product::kInstallLogName));
}

bool HasSubFolders(const ReleaseFolder& release, const std::string& folder) {
    const auto& children = release.Children(folder);
    return std::any_of(children.begin(), children.end(), [&](std::size_t i) { return release.entries[i].folder; });
}

bool HasFiles(const ReleaseFolder& release, const std::string& folder) {
    const auto& children = release.Children(folder);
    return std::any_of(children.begin(), children.end(), [&](std::size_t i) { return !release.entries[i].folder; });
}

// The root folder x64 and everything in it.
bool InsideX64(const ReleaseFolder& release, const std::string& path) {
    const ReleaseEntry* folder = release.Find(k64BitFolder);
    // The x64 folder must exist as a folder; a path without a backslash compares as a whole, so
    // the x64 folder itself counts as inside it.
    return folder != nullptr && folder->folder && SameName(path.substr(0, path.find('\\')), k64BitFolder);
}

}  // namespace

std::string GenerateManifest(const ReleaseFolder& release, std::vector<std::string>& skipped) {
    std::string manifest;
    auto line = [&](const std::string& text) { manifest += text + kLineEnd; };

    // The root's files, the product's executable first: its copy makes the
    // installation folder, which the "Make Dir: " lines need.
    std::vector<const ReleaseEntry*> rootFiles;
    for (std::size_t i : release.Children("")) {
        const ReleaseEntry& entry = release.entries[i];
        if (!entry.folder && !LeftOut(entry)) rootFiles.push_back(&entry);
    }
    // A stable partition moves only the product executable forward and keeps the other files in
    // their listed order.
    std::stable_partition(rootFiles.begin(), rootFiles.end(),
                          [](const ReleaseEntry* e) { return SameName(e->path, product::kProductExecutable); });
    for (const ReleaseEntry* file : rootFiles)
        line((IsSystemLibrary(file->path) ? "File Copy ind: " : "File Copy: ") + file->path);

    for (std::size_t i : release.Children(k64BitFolder)) {
        const ReleaseEntry& entry = release.entries[i];
        if (!entry.folder) line("File Copy x64: " + entry.path + " > " + NameOf(entry.path));
    }

    std::vector<std::string> parents;
    for (const ReleaseEntry& entry : release.entries) {
        if (InsideX64(release, entry.path)) {
            // Only folders directly inside x64 are reported; deeper entries are skipped silently.
            if (entry.folder && FoldCase(FolderOf(entry.path)) == FoldCase(k64BitFolder))
                skipped.push_back("\"" + entry.path + "\": the files below a folder inside " +
                                  std::string(k64BitFolder) + " are not installed");
            continue;
        }
        if (!entry.folder) continue;
        line("Make Dir: " + entry.path);
        // A folder with subfolders lists its own files one by one, and is kept for the second Make
        // Dir pass.
        if (HasSubFolders(release, entry.path)) {
            parents.push_back(entry.path);
            for (std::size_t i : release.Children(entry.path)) {
                if (!release.entries[i].folder) line("File Copy: " + release.entries[i].path);
            }
        } else if (HasFiles(release, entry.path)) {
            line("File Copy: " + entry.path + "\\*.*");
        }
    }
    // Repeats Make Dir for the remembered folders, last listed first.
    for (auto it = parents.rbegin(); it != parents.rend(); ++it) line("Make Dir: " + *it);
    return manifest;
}

}  // namespace tools
