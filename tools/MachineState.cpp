/*
 * Reads a simulated machine's state into plain sets, so that two states can be compared. ListTree
 * walks a folder through the file-system interface and collects every file path, and every folder
 * path with a trailing backslash. ListRegistry parses the simulated registry's text dump into a
 * map from abbreviated key path to value names. RegistryItems flattens that map into one set of
 * key strings and "key|value" strings.
 */
#include "tools/MachineState.h"

#include <array>
#include <utility>

namespace tools {

namespace {

// The registry dump's root names as reg.exe abbreviates them.
constexpr std::array<std::pair<const char*, const char*>, 4> kRoots{{
    {"HKEY_LOCAL_MACHINE", "HKLM"},
    {"HKEY_CURRENT_USER", "HKCU"},
    {"HKEY_USERS", "HKU"},
    {"HKEY_CLASSES_ROOT", "HKCR"},
}};

// Because the result is a std::set, the order of visits does not change it. A folder whose search
// fails adds nothing below itself, but its own path was already added by its parent.
void AddTree(platform::FileSystem& files, const std::string& folder, std::set<std::string>& out) {
    platform::FindData found;
    platform::ScopedFind search(files, files.FindFirst(folder + "\\*", found));
    if (!search) return;
    std::vector<std::string> subFolders;
    do {
        // Skipping "." and ".." keeps the recursion from revisiting the folder itself or its
        // parent.
        if (found.name == "." || found.name == "..") continue;
        const std::string path = folder + "\\" + found.name;
        if (found.attributes & platform::attr::Directory) {
            // The trailing backslash keeps a folder apart from a file of the same name, as
            // "C:\app\" against "C:\app".
            out.insert(path + "\\");
            subFolders.push_back(path);
        } else {
            out.insert(path);
        }
    } while (files.FindNext(search.Get(), found));
    for (const auto& sub : subFolders) AddTree(files, sub, out);
}

}  // namespace

std::set<std::string> ListTree(platform::FileSystem& files, const std::string& folder) {
    std::set<std::string> paths;
    AddTree(files, folder, paths);
    return paths;
}

RegistryKeys ListRegistry(const sim::SimRegistry& registry) {
    // The dump indents each level by two blanks; values are `"name" = TYPE
    // data` or `(Default) = TYPE data`, keys their name and perhaps a remark
    // after two blanks. Only the four roots are read, not unloaded hives.
    RegistryKeys keys;
    // path holds the key names from the root abbreviation down to the current key. inRoot stays
    // false inside any unindented section that is not one of the four roots, so that section's
    // lines are ignored.
    std::vector<std::string> path;
    bool inRoot = false;
    std::string text = registry.Dump();
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        // Lines that are empty or all blanks are skipped.
        const std::size_t indent = line.find_first_not_of(' ');
        if (indent == std::string::npos) continue;
        // An unindented line starts a new section. "HKEY_CURRENT_USER" sets path to {"HKCU"} and
        // gives that root an entry even if it has no values.
        if (indent == 0) {
            inRoot = false;
            for (const auto& [name, abbreviation] : kRoots) {
                if (line.rfind(name, 0) == 0) {
                    path = {abbreviation};
                    inRoot = true;
                }
            }
            if (inRoot) keys[path[0]];
            continue;
        }
        if (!inRoot) continue;
        // depth counts levels below the root. A key at indent 2 has depth 1, so path is cut to
        // {root} and the key becomes the root's child. That key's values at indent 4 have depth 2,
        // so path keeps {root, key} and they are filed under "root\key".
        const std::size_t depth = indent / 2;
        std::string rest = line.substr(indent);
        path.resize(depth);
        std::string key;
        for (const auto& part : path) key += (key.empty() ? "" : "\\") + part;
        if (rest.rfind("(Default) = ", 0) == 0) {
            keys[key].push_back("(Default)");
        } else if (!rest.empty() && rest.front() == '"' && rest.find("\" = ") != std::string::npos) {
            keys[key].push_back(rest.substr(1, rest.find("\" = ") - 1));
        } else {
            // The key name ends before the first double blank, which drops a remark. Indexing the
            // map registers the key even if it has no values.
            path.push_back(rest.substr(0, rest.find("  ")));
            keys[key + "\\" + path.back()];
        }
    }
    return keys;
}

// Example: {"HKCU\X": {"(Default)", "a"}} gives "HKCU\X", "HKCU\X|(Default)" and "HKCU\X|a".
std::set<std::string> RegistryItems(const RegistryKeys& keys) {
    std::set<std::string> items;
    for (const auto& [key, values] : keys) {
        items.insert(key);
        for (const auto& value : values) items.insert(key + "|" + value);
    }
    return items;
}

}  // namespace tools
