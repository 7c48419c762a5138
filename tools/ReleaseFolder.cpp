#include "tools/ReleaseFolder.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace tools {

namespace fs = std::filesystem;

namespace {

// Reads a whole file; none when it cannot be opened or read to its end.
std::optional<std::string> ReadWholeFile(const fs::path& path) {
    // The narrow name: on Windows a path's own characters are wide.
    std::FILE* file = std::fopen(path.string().c_str(), "rb");
    if (file == nullptr) return std::nullopt;
    std::string bytes;
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return std::nullopt;
    return bytes;
}

std::string WindowsRelative(const fs::path& path, const fs::path& root) {
    std::string relative = path.lexically_relative(root).generic_string();
    std::replace(relative.begin(), relative.end(), '/', '\\');
    return relative;
}

// The key that orders entries parents before children: the path folded to
// lower case, with "\" made the lowest byte, since a folder's path is a
// prefix of its children's and "\" must sort before every character that
// may stand in a name.
std::string PathOrderKey(const std::string& path) {
    std::string key = FoldCase(path);
    std::replace(key.begin(), key.end(), '\\', '\x01');
    return key;
}

}  // namespace

std::string FoldCase(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

const ReleaseEntry* ReleaseFolder::Find(const std::string& path) const {
    const auto it = byPath.find(FoldCase(path));
    return it == byPath.end() ? nullptr : &entries[it->second];
}

const std::vector<std::size_t>& ReleaseFolder::Children(const std::string& folder) const {
    static const std::vector<std::size_t> none;
    const auto it = byFolder.find(FoldCase(folder));
    return it == byFolder.end() ? none : it->second;
}

void ReleaseFolder::IndexEntries() {
    // Each key is made once, not once per comparison: a release may hold
    // 100,000 files.
    std::vector<std::pair<std::string, std::size_t>> order;
    order.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) order.emplace_back(PathOrderKey(entries[i].path), i);
    std::sort(order.begin(), order.end());
    std::vector<ReleaseEntry> sorted;
    sorted.reserve(entries.size());
    for (const auto& [key, index] : order) sorted.push_back(std::move(entries[index]));
    entries = std::move(sorted);
    byPath.clear();
    byFolder.clear();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        byPath.emplace(FoldCase(entries[i].path), i);
        byFolder[FoldCase(FolderOf(entries[i].path))].push_back(i);
    }
}

std::size_t ReleaseFolder::FileCount() const {
    return static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(), [](const auto& e) { return !e.folder; }));
}

std::optional<ReleaseFolder> LoadReleaseFolder(const std::string& hostPath, std::string& why) {
    std::error_code error;
    const fs::path root(hostPath);
    if (!fs::is_directory(root, error)) {
        why = "\"" + hostPath + "\" is not a folder" + (error ? ": " + error.message() : std::string());
        return std::nullopt;
    }
    ReleaseFolder release;
    release.hostPath = hostPath;
    fs::recursive_directory_iterator it(root, fs::directory_options::none, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const fs::path& path = it->path();
        ReleaseEntry entry;
        entry.path = WindowsRelative(path, root);
        entry.folder = it->is_directory(error);
        if (error) break;
        if (!entry.folder) {
            if (!it->is_regular_file(error)) continue;  // sockets, devices: nothing a setup could copy
            std::optional<std::string> bytes = ReadWholeFile(path);
            if (!bytes) {
                why = "cannot read \"" + path.string() + "\"";
                return std::nullopt;
            }
            entry.bytes = std::move(*bytes);
        }
        release.entries.push_back(std::move(entry));
    }
    if (error) {
        why = "cannot list \"" + hostPath + "\": " + error.message();
        return std::nullopt;
    }
    release.IndexEntries();
    return release;
}

}  // namespace tools
