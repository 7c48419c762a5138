#pragma once
// What a simulated machine holds, item by item, so that a test can compare
// its state before and after an operation: every folder with its
// attributes, every file with its attributes, open marks and bytes, every
// registry value with its type and data, and the restart-time operations.

#include <map>
#include <string>
#include <vector>

#include "platform/sim/Machine.h"

namespace fixtures {

// Item name ("dir:", "file:", "key:", "reg:" or "restart:" and a path) to its state.
using Snapshot = std::map<std::string, std::string>;

inline std::vector<std::string> Lines(const std::string& text, const std::string& end = "\n") {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t next = text.find(end, at);
        if (next == std::string::npos) next = text.size();
        lines.push_back(text.substr(at, next - at));
        at = next + end.size();
    }
    return lines;
}

// The file system's dump read back: a line is a path, two blanks and what
// the dump says of it; folders end in a backslash.
inline void AddFileItems(const sim::Machine& m, Snapshot& items) {
    int restart = 0;
    for (const std::string& line : Lines(m.files.Dump())) {
        if (line.rfind("at restart: ", 0) == 0) {
            items["restart:" + std::to_string(restart++)] = line;
            continue;
        }
        if (line.rfind("current folder: ", 0) == 0 || line.rfind("restart-time service", 0) == 0) continue;
        const std::size_t gap = line.find("  ");
        const std::string path = line.substr(0, gap);
        const std::string about = gap == std::string::npos ? std::string() : line.substr(gap + 2);
        if (!path.empty() && path.back() == '\\') {
            items["dir:" + path.substr(0, path.size() - 1)] = about;
        } else {
            items["file:" + path] = about + "\n" + m.files.FileText(path).value_or("");
        }
    }
}

// The registry's dump read back: two blanks of indent per level, values
// as `"name" = TYPE data` or `(Default) = ...`, keys by their name.
inline void AddRegistryItems(const sim::Machine& m, Snapshot& items) {
    std::vector<std::string> keyPath;
    for (const std::string& line : Lines(m.registry.Dump())) {
        const std::size_t indent = line.find_first_not_of(' ');
        if (indent == std::string::npos || line.rfind("open handles: ", 0) == 0) continue;
        const std::size_t depth = indent / 2;
        const std::string text = line.substr(indent);
        std::string path;
        for (std::size_t i = 0; i < depth && i < keyPath.size(); ++i) path += keyPath[i] + "\\";
        const bool value = text.front() == '"' || text.rfind("(Default)", 0) == 0;
        if (value) {
            const std::size_t equals = text.find(" = ");
            items["reg:" + path + text.substr(0, equals)] = text.substr(equals + 3);
            continue;
        }
        keyPath.resize(depth);
        keyPath.push_back(text.substr(0, text.find("  ")));
        items["key:" + path + keyPath.back()] = text;
    }
}

inline Snapshot TakeSnapshot(const sim::Machine& m) {
    Snapshot items;
    AddFileItems(m, items);
    AddRegistryItems(m, items);
    return items;
}

}  // namespace fixtures
