/*
 * Keeps an in-memory tree of drives, folders and files and answers the file-system calls from it
 * with Win32-style results. Most calls first ask Faults whether to fail, then resolve their path
 * through Split and Resolve and report refusals through Fail, which stores the last error. Paths
 * are split into characters under the code page, so double-byte names stay whole, and are looked
 * up by case-folded keys, with generated 8.3 names matched when short names are on. Open text
 * files, held files, searches and in-use holds keep shared pointers to their nodes and counters on
 * them, which SharingError reads to refuse deletion, renaming or writing. Moves queued for restart
 * run with WININIT.INI's rename section when Reboot is called.
 */
#include "platform/sim/SimFileSystem.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/Errors.h"
#include "platform/Text.h"
#include "platform/Wildcard.h"

namespace sim {

namespace {

namespace err = platform::err;
namespace attr = platform::attr;

// Win32 error codes that only the file system reports.
constexpr long kNotSameDevice = 17;
constexpr long kInvalidName = 123;
constexpr long kNotADirectory = 267;

// The attributes SetFileAttributesA stores; Directory is fixed by the entry's
// kind and Normal means "none of these".
constexpr std::uint32_t kSettable = attr::ReadOnly | attr::Hidden | attr::System | attr::Archive | 0x100u /*temporary*/ |
                                    0x1000u /*offline*/ | 0x2000u /*not content indexed*/;

// Folds only ASCII a to z, independent of locale; every other byte, including the bytes of
// double-byte characters, passes unchanged.
char FoldUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Takes one character as Characters yields it; slashes are already turned into backslashes there,
// so only the backslash needs testing.
bool IsSeparator(const std::string& c) { return c == "\\"; }

// Characters that no file name may hold (wildcards included).
bool IsValidName(const std::vector<std::string>& chars) {
    static const std::string forbidden = "<>:\"|?*";
    for (const auto& c : chars) {
        // A double-byte character is two bytes long and is never counted as forbidden, even when
        // its trail byte has the value of one of these characters.
        if (c.size() != 1) continue;
        auto byte = static_cast<unsigned char>(c[0]);
        if (byte < 0x20 || forbidden.find(c[0]) != std::string::npos) return false;
    }
    return true;
}

// Concatenates characters from index `from` up to but not including `to`, clamped to the vector's
// end, so Join(chars, 0, 3) of a two-character prefix gives both characters.
std::string Join(const std::vector<std::string>& chars, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to && i < chars.size(); ++i) out += chars[i];
    return out;
}

// --- Profile files ---------------------------------------------------------

// A profile file as the profile functions see it: sections of lines, each
// line trimmed ("key=value" with the blanks around both parts removed);
// lines before the first section header belong to a section without a name.
struct IniSection {
    std::string name;
    // False only for the unnamed section of lines before the first header; FindSection never finds
    // it by name, and it is written back without a header line.
    bool headed = false;
    std::vector<std::string> lines;
};

std::string TrimBlanks(const std::string& s) {
    // Only spaces and tabs count as blanks; a line of blanks becomes empty, which ParseIni then
    // skips.
    std::size_t begin = s.find_first_not_of(" \t");
    if (begin == std::string::npos) return {};
    std::size_t end = s.find_last_not_of(" \t");
    return s.substr(begin, end - begin + 1);
}

std::string NormalizeEntry(const std::string& line) {
    // Splits at the first equals sign, so the value may hold more of them: " a = b=c " becomes
    // "a=b=c". A line without one is only trimmed.
    std::size_t equals = line.find('=');
    if (equals == std::string::npos) return TrimBlanks(line);
    return TrimBlanks(line.substr(0, equals)) + "=" + TrimBlanks(line.substr(equals + 1));
}

std::vector<IniSection> ParseIni(const std::string& text) {
    std::vector<IniSection> sections;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // Lines end at LF and a CR before it is dropped here, so CRLF and LF files parse alike; a
        // last line without LF ends at the text's end.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        line = TrimBlanks(line);
        if (line.empty()) continue;
        if (line.front() == '[') {
            std::size_t close = line.find(']');
            // Takes the text between the opening bracket and the first closing one, or to the
            // line's end when there is none: "[ Name ] x" gives "Name".
            std::string name = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
            sections.push_back({TrimBlanks(name), true, {}});
            continue;
        }
        // Entries before any header go into one unnamed section, created once.
        if (sections.empty()) sections.push_back({"", false, {}});
        sections.back().lines.push_back(NormalizeEntry(line));
    }
    return sections;
}

std::string SerializeIni(const std::vector<IniSection>& sections) {
    std::string text;
    for (const auto& section : sections) {
        // Written with CRLF line ends; comment lines and lines without an equals sign are written
        // back as the trimmed lines ParseIni kept.
        if (section.headed) text += "[" + section.name + "]\r\n";
        for (const auto& line : section.lines) text += line + "\r\n";
    }
    return text;
}

IniSection* FindSection(std::vector<IniSection>& sections, const std::string& name) {
    for (auto& section : sections) {
        // Matches headed sections only, without regard to case, and returns the first of several
        // with the same name, so a later duplicate is never read or replaced.
        if (section.headed && platform::text::EqualsNoCase(section.name, name)) return &section;
    }
    return nullptr;
}

// The lines of a zero-separated block, up to the first empty one.
std::vector<std::string> SplitZeroSeparated(const std::string& block) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < block.size()) {
        std::size_t end = block.find('\0', start);
        if (end == std::string::npos) end = block.size();
        // An empty line, that is two zeros in a row, ends the block as the double zero at the end
        // of a section does; anything after it is ignored.
        if (end == start) break;
        lines.push_back(block.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Letters in the fixed order R, H, S, A, N for the bits that are set; DumpNode prints them.
std::string AttributeLetters(std::uint32_t attributes) {
    static const std::pair<std::uint32_t, const char*> letters[] = {
        {attr::ReadOnly, "R"}, {attr::Hidden, "H"}, {attr::System, "S"}, {attr::Archive, "A"}, {attr::Normal, "N"}};
    std::string out;
    for (const auto& [bit, letter] : letters) {
        if (attributes & bit) out += letter;
    }
    return out;
}

}  // namespace

// --- Construction and set-up -------------------------------------------------

SimFileSystem::SimFileSystem(Faults& faults) : faults_(faults) {
    AddDrive('C');
    AddFolder("C:\\windows\\system32");
    AddFolder("C:\\Program Files");
    AddFolder("C:\\users\\user\\Temp");
}

SimFileSystem::~SimFileSystem() = default;

bool SimFileSystem::AddDrive(char letter) {
    // Lower-case letters are folded, so 'd' and 'D' name one drive; a drive that exists already or
    // a character outside A to Z is refused.
    char drive = FoldUpper(letter);
    if (drive < 'A' || drive > 'Z' || drives_.count(drive)) return false;
    auto root = std::make_shared<Node>();
    // The root's name is "C:" and so on, the prefix DumpNode writes before every path on the
    // drive.
    root->name = std::string(1, drive) + ":";
    root->directory = true;
    drives_[drive] = root;
    return true;
}

bool SimFileSystem::AddFolder(const std::string& path) { return MakeFolders(path) != nullptr; }

bool SimFileSystem::AddFolderLink(const std::string& path, const std::string& target) {
    const Lookup link = Resolve(path);
    const std::optional<Path> to = Split(target);
    // The link's own path must not exist yet while its parent folder must, and the target must be
    // a folder now. The target is stored as a full path, so a later change of the current folder
    // does not change where the link leads.
    if (link.node != nullptr || link.folder == nullptr || !to || !IsFolder(target)) return false;
    AddChild(*link.folder, link.leaf, true)->linkTarget = FullPath(*to);
    return true;
}

SimFileSystem::Node* SimFileSystem::Followed(Node* node) const {
    constexpr int kMostLinks = 8;
    // Follows link targets until a node that is no link, giving up with null after eight hops so
    // that a cycle of links ends; a link whose target is gone also yields null.
    for (int hops = 0; node != nullptr && !node->linkTarget.empty(); ++hops) {
        if (hops == kMostLinks) return nullptr;
        node = Resolve(node->linkTarget).node;
    }
    return node;
}

bool SimFileSystem::AddFile(const std::string& path, const std::string& bytes, std::uint32_t attributes) {
    auto split = Split(path);
    // A path that names only a drive root has no leaf to become the file.
    if (!split || split->parts.empty()) return false;
    std::string leaf = split->parts.back();
    split->parts.pop_back();
    // Missing folders on the way are created; an existing file's bytes are replaced, while a
    // folder of the same name makes the call fail.
    Node* folder = MakeFolders(FullPath(*split));
    if (folder == nullptr) return false;
    auto it = folder->children.find(Key(leaf));
    Node* file = nullptr;
    if (it != folder->children.end()) {
        if (it->second->directory) return false;
        file = it->second.get();
    } else {
        file = AddChild(*folder, leaf, false);
    }
    file->bytes = bytes;
    // Only settable bits are kept, so a caller's Directory bit is dropped.
    file->attributes = attributes & kSettable;
    return true;
}

std::optional<std::string> SimFileSystem::FileText(const std::string& path) const {
    Lookup found = Resolve(path);
    // A test's look at the contents, with no fault injection, no sharing check and no last error.
    if (found.node == nullptr || found.node->directory) return std::nullopt;
    return found.node->bytes;
}

bool SimFileSystem::IsFolder(const std::string& path) const {
    Lookup found = Resolve(path);
    return found.node != nullptr && found.node->directory;
}

bool SimFileSystem::SetInUse(const std::string& path, platform::InUse how) {
    Lookup found = Resolve(path);
    // A folder is held open the way another process's current folder is:
    // it cannot be removed or renamed.
    if (found.node == nullptr || (found.node->directory && how != platform::InUse::RefuseDeleteAndRename)) return false;
    AddHold(*found.node, how);
    return true;
}

void SimFileSystem::ClearInUse(const std::string& path) {
    Lookup found = Resolve(path);
    if (found.node == nullptr) return;
    // Drops every hold on this node and zeroes both hold counters; holds on other nodes stay, and
    // readers from OpenText and OpenHeld are no holds and remain.
    for (auto it = holds_.begin(); it != holds_.end();) {
        if (it->second.node.get() == found.node) {
            found.node->imageHolds = 0;
            found.node->exclusiveHolds = 0;
            it = holds_.erase(it);
        } else {
            ++it;
        }
    }
}

void SimFileSystem::SetTempFolder(const std::string& folder) {
    tempFolder_ = folder;
    auto chars = Characters(tempFolder_);
    // Keeps the trailing backslash GetTempPath returns. The last character is tested rather than
    // the last byte, so a double-byte character whose trail byte has a backslash's value is not
    // taken for one.
    if (chars.empty() || !IsSeparator(chars.back())) tempFolder_ += '\\';
}

// --- Paths -------------------------------------------------------------------

std::vector<std::string> SimFileSystem::Characters(const std::string& text) const {
    std::vector<std::string> chars;
    chars.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        // A lead byte takes the next byte with it, but only when a code page is set and a next
        // byte exists; without a code page each byte is a character, and a lone lead byte at the
        // end stands alone.
        bool lead = codePage_ != nullptr && i + 1 < text.size() &&
                    codePage_->IsLeadByte(static_cast<unsigned char>(text[i]));
        std::size_t length = lead ? 2 : 1;
        std::string c = text.substr(i, length);
        // Slashes read as backslashes from here on, so every parser below sees a single separator.
        if (c == "/") c = "\\";
        chars.push_back(std::move(c));
        i += length;
    }
    return chars;
}

// The 8.3 name Windows generates for a long name: up to six characters of
// the base without blanks and dots, "~1", and up to three of the last
// extension, in upper case. A name that is a valid 8.3 name already is its
// own short name.
std::string SimFileSystem::ShortName(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    // With no dot, substr(0, npos) keeps the whole name as the base. "Program Files" holds a blank
    // and becomes "PROGRA~1", "archive.tar.gz" becomes "ARCHIV~1.GZ", and "readme.txt" fits and
    // stays as given, case included.
    const std::string base = name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    if (base.size() <= 8 && extension.size() <= 3 && base.find_first_of(". ") == std::string::npos &&
        extension.find(' ') == std::string::npos)
        return name;
    std::string shortName;
    for (char c : base) {
        if (c != ' ' && c != '.' && shortName.size() < 6) shortName += FoldUpper(c);
    }
    // The number is always 1, so two long names that share their first six characters and their
    // extension get the same short name, and ChildNamed returns whichever it meets first.
    shortName += "~1";
    if (!extension.empty()) shortName += "." + extension.substr(0, 3);
    for (char& c : shortName) c = FoldUpper(c);
    return shortName;
}

// Each single-byte character folded to upper case ("/" read as "\\"), each
// double-byte character as it stands. Every look-up makes a key, so it is
// made in place rather than through Characters.
std::string SimFileSystem::Key(const std::string& name) const {
    std::string key;
    key.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const bool lead = codePage_ != nullptr && i + 1 < name.size() &&
                          codePage_->IsLeadByte(static_cast<unsigned char>(name[i]));
        if (lead) {
            // Both bytes of a double-byte character are copied unfolded, so the trail byte is
            // neither upper-cased nor read as a slash.
            key += name.substr(i, 2);
            ++i;
        } else {
            key += name[i] == '/' ? '\\' : FoldUpper(name[i]);
        }
    }
    return key;
}

std::optional<SimFileSystem::Path> SimFileSystem::Split(const std::string& text) const {
    std::vector<std::string> chars = Characters(text);
    // An empty text has no parts and is no path.
    if (chars.empty()) return std::nullopt;

    // Where the path starts: its drive, and the parts it continues from.
    Path path;
    std::size_t at = 0;
    bool absolute = false;
    auto isLetter = [](const std::string& c) {
        return c.size() == 1 && ((c[0] >= 'A' && c[0] <= 'Z') || (c[0] >= 'a' && c[0] <= 'z'));
    };
    if (chars.size() >= 2 && isLetter(chars[0]) && chars[1] == ":") {
        path.drive = FoldUpper(chars[0][0]);
        at = 2;
        absolute = at < chars.size() && IsSeparator(chars[at]);
        // A drive-relative path such as "D:x" on another drive than the current folder's starts at
        // that drive's root, since no current folder is kept per drive; on the current folder's
        // drive it continues from the current folder.
        if (!absolute && FoldUpper(currentFolder_[0]) != path.drive) absolute = true;
    } else if (IsSeparator(chars[0])) {
        if (chars.size() > 1 && IsSeparator(chars[1])) return std::nullopt;  // UNC
        // A rooted path without a drive takes the current folder's drive.
        path.drive = FoldUpper(currentFolder_[0]);
        absolute = true;
    }
    if (!absolute) {
        // Recurses on the current folder, which SetCurrentDirectory stores as a full path starting
        // with a drive. Its parts come first and the relative parts are appended below.
        auto current = Split(currentFolder_);
        if (!current) return std::nullopt;
        path = *current;
        path.trailingSeparator = false;
    }

    // The parts, with "." and ".." resolved and empty parts dropped.
    std::vector<std::string> raw(1);
    for (std::size_t i = at; i < chars.size(); ++i) {
        if (IsSeparator(chars[i])) {
            raw.emplace_back();
        } else {
            raw.back() += chars[i];
        }
    }
    path.trailingSeparator = IsSeparator(chars.back());
    // Trailing dots and blanks are stripped from the last part only, and not when the path ends in
    // a separator or the part is "." or "..": "C:\x\name. " names "name".
    if (!path.trailingSeparator && raw.back() != "." && raw.back() != "..") {
        std::string& last = raw.back();
        while (!last.empty() && (last.back() == '.' || last.back() == ' ')) last.pop_back();
    }
    for (const auto& part : raw) {
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // ".." at a drive's root stays at the root, so "C:\..\x" is "C:\x".
            if (!path.parts.empty()) path.parts.pop_back();
            continue;
        }
        path.parts.push_back(part);
    }
    return path;
}

// The root gets its backslash and the last part none: drive C with parts a and b gives "C:\a\b",
// with no parts "C:\". The trailing-separator flag is not written.
std::string SimFileSystem::FullPath(const Path& path) const {
    std::string full = std::string(1, path.drive) + ":\\";
    for (std::size_t i = 0; i < path.parts.size(); ++i) full += (i ? "\\" : "") + path.parts[i];
    return full;
}

SimFileSystem::Lookup SimFileSystem::Resolve(const std::string& path) const {
    auto split = Split(path);
    if (!split) return {nullptr, nullptr, {}, err::PathNotFound};
    return Resolve(*split);
}

// Fills a Lookup: node when the path exists, folder and leaf when the parent folder exists (so
// callers can create the leaf there), and error otherwise.
SimFileSystem::Lookup SimFileSystem::Resolve(const Path& path) const {
    Lookup found;
    auto drive = drives_.find(path.drive);
    if (drive == drives_.end()) {
        found.error = err::PathNotFound;
        return found;
    }
    Node* folder = drive->second.get();
    if (path.parts.empty()) {
        found.node = folder;
        return found;
    }
    // Every part but the last must name a folder and is followed through links. The leaf itself is
    // not followed, so callers get a link's own node and follow it when they need to, as
    // IdentityOf, FindFirst and SetCurrentDirectory do.
    for (std::size_t i = 0; i + 1 < path.parts.size(); ++i) {
        Node* child = ChildNamed(*folder, path.parts[i]);
        if (!IsValidName(Characters(path.parts[i]))) {
            // A part with a forbidden character reports an invalid name rather than a missing
            // path.
            found.error = kInvalidName;
            return found;
        }
        child = Followed(child);
        if (child == nullptr || !child->directory) {
            found.error = err::PathNotFound;
            return found;
        }
        folder = child;
    }
    found.leaf = path.parts.back();
    if (!IsValidName(Characters(found.leaf))) {
        found.error = kInvalidName;
        return found;
    }
    Node* child = ChildNamed(*folder, found.leaf);
    if (child == nullptr) {
        // A missing leaf keeps folder and leaf set with FileNotFound, which CreateDirectory,
        // WriteFile and the copy use to create it.
        found.folder = folder;
        found.error = err::FileNotFound;
        return found;
    }
    if (!child->directory && path.trailingSeparator) {
        found.error = err::PathNotFound;  // a file named as if it were a folder
        return found;
    }
    found.folder = folder;
    found.node = child;
    return found;
}

SimFileSystem::Node* SimFileSystem::ChildNamed(const Node& folder, const std::string& name) const {
    // Tries the exact key first. Only with short names on does it then scan every child for one
    // whose generated short name folds to the same key, a walk over the whole folder.
    const std::string key = Key(name);
    if (auto child = folder.children.find(key); child != folder.children.end()) return child->second.get();
    if (!shortNames_) return nullptr;
    for (const auto& [childKey, child] : folder.children) {
        if (Key(ShortName(child->name)) == key) return child.get();
    }
    return nullptr;
}

// Compares node addresses after resolving the current folder's path, so the same folder named by
// another spelling still counts.
bool SimFileSystem::IsCurrentFolder(const Node& node) const { return Resolve(currentFolder_).node == &node; }

std::shared_ptr<SimFileSystem::Node> SimFileSystem::Shared(Node& node) const {
    // Recovers the owning shared pointer from a raw node: a root from the drive table, any other
    // node from its parent's children under Key(name). Open files, searches and holds keep this
    // pointer, so a detached node stays alive while they do.
    if (node.parent == nullptr) {
        for (const auto& [letter, root] : drives_) {
            if (root.get() == &node) return root;
        }
        return nullptr;
    }
    return node.parent->children.at(Key(node.name));
}

SimFileSystem::Node* SimFileSystem::AddChild(Node& folder, const std::string& name, bool directory) {
    auto node = std::make_shared<Node>();
    node->name = name;
    node->directory = directory;
    // New files start with Archive set and new folders with no attributes.
    node->attributes = directory ? 0 : attr::Archive;
    node->parent = &folder;
    Node* raw = node.get();
    // Assignment replaces any child with the same folded key.
    folder.children[Key(name)] = std::move(node);
    return raw;
}

std::shared_ptr<SimFileSystem::Node> SimFileSystem::Detach(Node& node) {
    // The shared pointer is taken before the entry is erased, so the node survives for the caller
    // (MoveFile re-links it) or dies when nothing else holds it. Callers refuse a drive root
    // before calling, as it has no parent.
    std::shared_ptr<Node> kept = Shared(node);
    node.parent->children.erase(Key(node.name));
    node.parent = nullptr;
    return kept;
}

// Creates every missing folder along the path, without fault injection. An existing file in the
// way or a forbidden character returns null, and folders already made stay.
SimFileSystem::Node* SimFileSystem::MakeFolders(const std::string& path) {
    auto split = Split(path);
    if (!split) return nullptr;
    auto drive = drives_.find(split->drive);
    if (drive == drives_.end()) return nullptr;
    Node* folder = drive->second.get();
    for (const auto& part : split->parts) {
        if (!IsValidName(Characters(part))) return nullptr;
        auto child = folder->children.find(Key(part));
        if (child == folder->children.end()) {
            folder = AddChild(*folder, part, true);
        } else if (child->second->directory) {
            folder = child->second.get();
        } else {
            return nullptr;
        }
    }
    return folder;
}

std::uint32_t SimFileSystem::Reported(const Node& node) {
    // Folders report Directory with their stored bits, plus ReparsePoint when they are links; a
    // file with no stored bits reports Normal.
    if (node.directory) return attr::Directory | node.attributes | (node.linkTarget.empty() ? 0u : attr::ReparsePoint);
    return node.attributes != 0 ? node.attributes : attr::Normal;
}

// Which holders refuse which access, with the error the refusal reports.
long SimFileSystem::SharingError(const Node& node, Access access) const {
    // Exclusive holds refuse every access. Image holds, made by RefuseDelete, refuse deletion with
    // AccessDenied and writing with a sharing violation, but allow reading and renaming.
    if (node.exclusiveHolds > 0) return err::SharingViolation;
    if (node.imageHolds > 0) {
        if (access == Access::Delete) return err::AccessDenied;
        if (access == Access::SharedWrite || access == Access::ExclusiveWrite) return err::SharingViolation;
    }
    // Open text readers share reading and appending (SharedWrite), but refuse deletion, renaming
    // and whole-file writes.
    if (node.textReaders > 0) {
        if (access == Access::Delete || access == Access::Rename || access == Access::ExclusiveWrite)
            return err::SharingViolation;
    }
    // A held reader refuses everything but reading.
    if (node.heldReaders > 0 && access != Access::Read) return err::SharingViolation;
    return err::Success;
}

// Stores the error as the last error and returns false, so callers can return Fail(...) as their
// failure.
bool SimFileSystem::Fail(long error) {
    lastError_ = error;
    return false;
}

// When Faults fails the operation, the call sees AccessDenied as its last error and returns its
// failure value without touching the tree.
bool SimFileSystem::Injected(const char* operation) {
    if (!faults_.ShouldFail(operation)) return false;
    lastError_ = err::AccessDenied;
    return true;
}

// --- Attributes and folders --------------------------------------------------

std::optional<std::uint32_t> SimFileSystem::GetFileAttributes(const std::string& path) {
    if (Injected("GetFileAttributes")) return std::nullopt;
    // The leaf is not followed, so a link reports its own Directory and ReparsePoint bits.
    Lookup found = Resolve(path);
    if (found.node == nullptr) {
        Fail(found.error);
        return std::nullopt;
    }
    return Reported(*found.node);
}

bool SimFileSystem::SetFileAttributes(const std::string& path, std::uint32_t attributes) {
    if (Injected("SetFileAttributes")) return false;
    Lookup found = Resolve(path);
    if (found.node == nullptr) return Fail(found.error);
    // Directory and ReparsePoint come from the node's kind and cannot be set; only settable bits
    // are stored, for folders as for files.
    found.node->attributes = attributes & kSettable;
    return true;
}

bool SimFileSystem::CreateDirectory(const std::string& path) {
    if (Injected("CreateDirectory")) return false;
    Lookup found = Resolve(path);
    // An existing file or folder of that name gives AlreadyExists; a missing parent gives the
    // lookup's error, so only the last level is ever made.
    if (found.node != nullptr) return Fail(err::AlreadyExists);
    if (found.folder == nullptr) return Fail(found.error);
    AddChild(*found.folder, found.leaf, true);
    return true;
}

bool SimFileSystem::RemoveDirectory(const std::string& path) {
    if (Injected("RemoveDirectory")) return false;
    Lookup found = Resolve(path);
    if (found.node == nullptr) return Fail(found.error);
    if (!found.node->directory) return Fail(kNotADirectory);
    // A drive root has no parent and cannot be removed.
    if (found.node->parent == nullptr) return Fail(err::AccessDenied);
    if (!found.node->children.empty()) return Fail(err::DirNotEmpty);
    // The process holds its current folder open, which keeps it.
    if (IsCurrentFolder(*found.node)) return Fail(err::SharingViolation);
    if (long error = SharingError(*found.node, Access::Delete)) return Fail(error);
    Detach(*found.node);
    return true;
}

// --- Files ---------------------------------------------------------------------

bool SimFileSystem::DeleteFile(const std::string& path) {
    if (Injected("DeleteFile")) return false;
    Lookup found = Resolve(path);
    if (found.node == nullptr) return Fail(found.error);
    // Folders and read-only files are refused with AccessDenied before anyone holding the file is
    // considered.
    if (found.node->directory) return Fail(err::AccessDenied);
    if (found.node->attributes & attr::ReadOnly) return Fail(err::AccessDenied);
    if (long error = SharingError(*found.node, Access::Delete)) return Fail(error);
    Detach(*found.node);
    return true;
}

bool SimFileSystem::MoveFile(const std::string& from, const std::string& to) {
    if (Injected("MoveFile")) return false;
    Lookup source = Resolve(from);
    if (source.node == nullptr) return Fail(source.error);
    Node* moving = source.node;
    if (moving->parent == nullptr) return Fail(err::AccessDenied);
    if (moving->directory && IsCurrentFolder(*moving)) return Fail(err::SharingViolation);
    if (long error = SharingError(*moving, Access::Rename)) return Fail(error);

    Lookup target = Resolve(to);
    // A rename onto the node itself, such as a change of case only, is allowed: moving "a.txt" to
    // "A.TXT" keeps the node and gives it the new spelling.
    if (target.node != nullptr && target.node != moving) return Fail(err::AlreadyExists);
    if (target.folder == nullptr) return Fail(target.error);
    auto rootOf = [](const Node* node) {
        while (node->parent != nullptr) node = node->parent;
        return node;
    };
    if (moving->directory) {
        for (const Node* folder = target.folder; folder != nullptr; folder = folder->parent) {
            if (folder == moving) return Fail(err::InvalidParameter);  // into itself
        }
        // Folders stay on their own drive, while files may move across drives.
        if (rootOf(target.folder) != rootOf(moving)) return Fail(kNotSameDevice);
    }
    // Detaching and re-adding the same node under the new key keeps open handles and holds on it
    // valid.
    std::shared_ptr<Node> node = Detach(*moving);
    node->name = target.leaf;
    node->parent = target.folder;
    target.folder->children[Key(target.leaf)] = std::move(node);
    return true;
}

bool SimFileSystem::CopyFile(const std::string& from, const std::string& to, platform::IfExists ifExists) {
    if (Injected("CopyFile")) return false;
    Lookup source = Resolve(from);
    if (source.node == nullptr) return Fail(source.error);
    if (source.node->directory) return Fail(err::AccessDenied);
    if (long error = SharingError(*source.node, Access::Read)) return Fail(error);
    const std::string bytes = source.node->bytes;
    const std::uint32_t attributes = source.node->attributes;

    Lookup target = Resolve(to);
    if (target.node != nullptr) {
        Node& existing = *target.node;
        // With IfExists::Fail any existing target, a folder included, gives FileExists. Otherwise
        // folders, the source itself, read-only targets and targets with hidden or system bits the
        // copy would drop are refused before the overwrite.
        if (ifExists == platform::IfExists::Fail) return Fail(err::FileExists);
        if (existing.directory) return Fail(err::AccessDenied);
        if (&existing == source.node) return Fail(err::SharingViolation);
        if (existing.attributes & attr::ReadOnly) return Fail(err::AccessDenied);
        // CreateFile with CREATE_ALWAYS refuses a hidden or system file unless
        // the new attributes keep those flags.
        if ((existing.attributes & (attr::Hidden | attr::System)) & ~attributes) return Fail(err::AccessDenied);
        if (long error = SharingError(existing, Access::SharedWrite)) return Fail(error);
        // The overwritten node keeps its identity and its handles; only bytes and attributes
        // change.
        existing.bytes = bytes;
        existing.attributes = attributes;
        return true;
    }
    if (target.folder == nullptr) return Fail(target.error);
    Node* copy = AddChild(*target.folder, target.leaf, false);
    copy->bytes = bytes;
    copy->attributes = attributes;
    return true;
}

bool SimFileSystem::MoveFileAtRestart(const std::string& from, const std::optional<std::string>& to) {
    if (Injected("MoveFileEx")) return false;
    // Neither path is checked now. Both are stored as full paths, so a later change of the current
    // folder does not change them, and they take effect only at Reboot.
    if (!restartServiceAvailable_) return Fail(err::AccessDenied);
    auto source = Split(from);
    if (!source) return Fail(err::PathNotFound);
    RestartOperation operation{FullPath(*source), std::nullopt};
    if (to) {
        auto target = Split(*to);
        if (!target) return Fail(err::PathNotFound);
        operation.to = FullPath(*target);
    }
    pending_.push_back(std::move(operation));
    return true;
}

bool SimFileSystem::Exists(const std::string& path) {
    if (Injected("Access")) return false;
    Lookup found = Resolve(path);
    // A miss sets the last error, so the caller can tell a missing file from a missing folder or a
    // bad name.
    if (found.node == nullptr) return Fail(found.error);
    return true;
}

// A node's address is its file index; the drive letter stands for the volume.
std::optional<platform::FileIdentity> SimFileSystem::IdentityOf(const std::string& path) {
    if (Injected("GetFileInformationByHandle")) return std::nullopt;
    const std::optional<Path> split = Split(path);
    Lookup found = Resolve(path);
    // Unlike Resolve, this follows a link at the leaf, so a link and its target report the same
    // identity.
    found.node = Followed(found.node);
    if (!split || found.node == nullptr) {
        Fail(found.error);
        return std::nullopt;
    }
    return platform::FileIdentity{static_cast<std::uint32_t>(split->drive),
                                  static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(found.node))};
}

std::optional<std::string> SimFileSystem::ReadFile(const std::string& path) {
    if (Injected("ReadFile")) return std::nullopt;
    Lookup found = Resolve(path);
    if (found.node == nullptr) {
        Fail(found.error);
        return std::nullopt;
    }
    // Reads the whole file at once, under the same read sharing as a text open.
    if (found.node->directory) {
        Fail(err::AccessDenied);
        return std::nullopt;
    }
    if (long error = SharingError(*found.node, Access::Read)) {
        Fail(error);
        return std::nullopt;
    }
    return found.node->bytes;
}

bool SimFileSystem::WriteFile(const std::string& path, const std::string& bytes) {
    if (Injected("WriteFile")) return false;
    Lookup found = Resolve(path);
    Node* file = found.node;
    if (file != nullptr) {
        // A write replaces all the contents: read-only, hidden and system files are refused, and
        // so is a file that anyone holds or reads.
        if (file->directory || (file->attributes & (attr::ReadOnly | attr::Hidden | attr::System)))
            return Fail(err::AccessDenied);
        if (long error = SharingError(*file, Access::ExclusiveWrite)) return Fail(error);
    } else {
        if (found.folder == nullptr) return Fail(found.error);
        file = AddChild(*found.folder, found.leaf, false);
    }
    file->bytes = bytes;
    // After a write the attributes are Archive alone, whether the file existed or not.
    file->attributes = attr::Archive;
    return true;
}

// --- Folder searches -----------------------------------------------------------

platform::FindHandle SimFileSystem::FindFirst(const std::string& pattern, platform::FindData& found) {
    if (Injected("FindFirstFile")) return 0;

    // The folder is everything up to the last separator; the rest is the mask.
    std::vector<std::string> chars = Characters(pattern);
    std::size_t maskStart = 0;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        // maskStart ends just after the last separator. With none, a leading "X:" is the folder,
        // so "C:*.txt" searches whatever "C:" resolves to.
        if (IsSeparator(chars[i])) maskStart = i + 1;
    }
    if (maskStart == 0 && chars.size() >= 2 && chars[1] == ":") maskStart = 2;
    std::string folderText = Join(chars, 0, maskStart);
    std::vector<std::string> mask(chars.begin() + static_cast<std::ptrdiff_t>(maskStart), chars.end());

    // An empty folder part means the current folder; a folder reached through a link is followed
    // to its target.
    Lookup folder = Resolve(folderText.empty() ? currentFolder_ : folderText);
    folder.node = Followed(folder.node);
    if (folder.node == nullptr || !folder.node->directory) {
        // Any failure to reach a folder reports PathNotFound, except a forbidden character, which
        // reports an invalid name.
        Fail(folder.node == nullptr && folder.error == kInvalidName ? kInvalidName : err::PathNotFound);
        return 0;
    }
    // A pattern that ends in a separator has no mask and finds nothing.
    if (mask.empty()) {
        Fail(err::FileNotFound);
        return 0;
    }

    Search search;
    // A name is taken when its long name, or with short names on its generated short name, matches
    // the mask.
    auto consider = [&](const std::string& name, std::uint32_t attributes) {
        if (platform::MatchesWildcard(Characters(name), mask) ||
            (shortNames_ && platform::MatchesWildcard(Characters(ShortName(name)), mask)))
            search.entries.push_back({attributes, name});
    };
    // A mask of plain ASCII without wildcards, dots or blanks at its end
    // matches one name at most, compared without regard to case: the
    // folder's index finds it without comparing every name, so that a
    // folder of many thousand files is searched as fast as a small one.
    const bool plainMask = !shortNames_ && std::all_of(mask.begin(), mask.end(), [](const std::string& c) {
        return c.size() == 1 && static_cast<unsigned char>(c[0]) < 0x80 && c[0] != '*' && c[0] != '?';
    }) && mask.back() != "." && mask.back() != " ";
    if (plainMask) {
        auto child = folder.node->children.find(Key(Join(mask, 0, mask.size())));
        if (child != folder.node->children.end()) consider(child->second->name, Reported(*child->second));
    } else {
        // Every folder but a drive root offers "." and ".." first; a plain mask cannot name them,
        // since it may not end in a dot.
        if (folder.node->parent != nullptr) {
            consider(".", attr::Directory);
            consider("..", attr::Directory);
        }
        for (const auto& [key, child] : folder.node->children) consider(child->name, Reported(*child));
    }
    if (search.entries.empty()) {
        Fail(err::FileNotFound);
        return 0;
    }
    // The first entry is returned now and the rest wait in a copied list, so names added or
    // removed later do not change this search.
    found = search.entries.front();
    search.next = 1;
    // The search belongs to the running process, so CloseHandlesOf with that process drops it.
    search.owner = runningProcess_;
    // Searches, text files, held files and holds draw their handles from one counter, so no two of
    // them share a value.
    platform::FindHandle handle = nextHandle_++;
    searches_[handle] = std::move(search);
    return handle;
}

bool SimFileSystem::FindNext(platform::FindHandle search, platform::FindData& found) {
    if (Injected("FindNextFile")) return false;
    auto it = searches_.find(search);
    // An unknown handle gives InvalidHandle and a finished list gives NoMoreFiles, each as the
    // last error.
    if (it == searches_.end()) return Fail(err::InvalidHandle);
    if (it->second.next >= it->second.entries.size()) return Fail(err::NoMoreFiles);
    found = it->second.entries[it->second.next++];
    return true;
}

// Closing an unknown handle does nothing.
void SimFileSystem::FindClose(platform::FindHandle search) { searches_.erase(search); }

void SimFileSystem::CloseHandlesOf(std::uint32_t process) {
    // Text and held files are closed through CloseFile and CloseHeld so that their reader counts
    // drop; their handles are gathered first because closing erases from the maps being walked.
    std::erase_if(searches_, [&](const auto& entry) { return entry.second.owner == process; });
    std::vector<platform::FileHandle> texts;
    for (const auto& [handle, file] : textFiles_) {
        if (file.owner == process) texts.push_back(handle);
    }
    for (platform::FileHandle handle : texts) CloseFile(handle);
    std::vector<platform::HeldFileHandle> held;
    for (const auto& [handle, file] : heldFiles_) {
        if (file.owner == process) held.push_back(handle);
    }
    for (platform::HeldFileHandle handle : held) CloseHeld(handle);
}

// --- Text files ------------------------------------------------------------------

platform::FileHandle SimFileSystem::OpenText(const std::string& path) {
    if (Injected("fopen")) return 0;
    Lookup found = Resolve(path);
    long error = found.node == nullptr      ? found.error
                 : found.node->directory    ? err::AccessDenied
                                            : SharingError(*found.node, Access::Read);
    if (error != err::Success) {
        Fail(error);
        return 0;
    }
    // The reader count makes SharingError refuse deletion, renaming and whole-file writes until
    // CloseFile.
    ++found.node->textReaders;
    platform::FileHandle handle = nextHandle_++;
    // The handle keeps the node's shared pointer, so the node lives as long as the handle.
    textFiles_[handle] = TextFile{Shared(*found.node), 0, false, runningProcess_};
    return handle;
}

// Text-mode reading as msvcrt does it: CR LF reads as LF, a lone CR stays,
// and a Ctrl-Z (0x1A) ends the file until the next rewind. Zero bytes are
// read like any other.
bool SimFileSystem::ReadLine(platform::FileHandle file, std::size_t bufferSize, std::string& line) {
    if (Injected("fgets")) return false;
    auto it = textFiles_.find(file);
    if (it == textFiles_.end()) return Fail(err::InvalidHandle);
    TextFile& text = it->second;
    const std::string& bytes = text.node->bytes;
    auto next = [&]() -> int {
        if (text.atEnd || text.position >= bytes.size()) return -1;
        char c = bytes[text.position];
        if (c == '\x1A') {
            text.atEnd = true;
            return -1;
        }
        if (c == '\r' && text.position + 1 < bytes.size() && bytes[text.position + 1] == '\n') {
            text.position += 2;
            return '\n';
        }
        ++text.position;
        return static_cast<unsigned char>(c);
    };

    std::string read;
    bool ended = false;
    // Reads at most bufferSize - 1 bytes, leaving room for the zero, and stops after a newline. A
    // longer line comes back in pieces: with a buffer of 4, "abcdef" followed by CR LF gives
    // "abc", then "def", then "\n".
    while (read.size() + 1 < bufferSize) {
        int c = next();
        if (c < 0) {
            ended = true;
            break;
        }
        read.push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    // An empty read at the end of the file, or a buffer with no room for a byte, counts as end of
    // file; a last line without a newline is still returned.
    if (read.empty() && (ended || bufferSize <= 1)) return false;
    line = std::move(read);
    return true;
}

void SimFileSystem::Rewind(platform::FileHandle file) {
    auto it = textFiles_.find(file);
    if (it == textFiles_.end()) return;
    // Also clears the Ctrl-Z stop, so reading starts again from the first byte.
    it->second.position = 0;
    it->second.atEnd = false;
}

void SimFileSystem::CloseFile(platform::FileHandle file) {
    auto it = textFiles_.find(file);
    if (it == textFiles_.end()) return;
    --it->second.node->textReaders;
    textFiles_.erase(it);
}

// --- Held files ------------------------------------------------------------------

// Read access with read sharing only: refused while another handle may
// write the file, which here is a hold without sharing.
platform::HeldFileHandle SimFileSystem::OpenHeld(const std::string& path) {
    if (Injected("CreateFile")) return 0;
    Lookup found = Resolve(path);
    // Only exclusive holds block the open; image holds and text readers allow it. Once open, it
    // refuses others' deletion, renaming and writing.
    long error = found.node == nullptr            ? found.error
                 : found.node->directory          ? err::AccessDenied
                 : found.node->exclusiveHolds > 0 ? err::SharingViolation
                                                  : err::Success;
    if (error != err::Success) {
        Fail(error);
        return 0;
    }
    ++found.node->heldReaders;
    const platform::HeldFileHandle handle = nextHandle_++;
    heldFiles_[handle] = HeldFile{Shared(*found.node), 0, runningProcess_};
    return handle;
}

std::optional<std::string> SimFileSystem::ReadHeld(platform::HeldFileHandle file, std::size_t size) {
    if (Injected("ReadFile")) return std::nullopt;
    auto it = heldFiles_.find(file);
    if (it == heldFiles_.end()) {
        Fail(err::InvalidHandle);
        return std::nullopt;
    }
    HeldFile& held = it->second;
    const std::string& bytes = held.node->bytes;
    // The position is clamped to the file's current size, so reading past the end returns empty
    // rather than failing.
    const std::size_t start = std::min(held.position, bytes.size());
    // Returns up to size bytes and advances by what was read; an empty result means the end.
    std::string read = bytes.substr(start, size);
    held.position = start + read.size();
    return read;
}

void SimFileSystem::CloseHeld(platform::HeldFileHandle file) {
    auto it = heldFiles_.find(file);
    if (it == heldFiles_.end()) return;
    --it->second.node->heldReaders;
    heldFiles_.erase(it);
}

bool SimFileSystem::AppendText(const std::string& path, const std::string& text) {
    if (Injected("AppendText")) return false;
    Lookup found = Resolve(path);
    Node* file = found.node;
    if (file != nullptr) {
        // Appending shares with readers, unlike WriteFile, and does not refuse hidden or system
        // files. A missing file is created with Archive set.
        if (file->directory || (file->attributes & attr::ReadOnly)) return Fail(err::AccessDenied);
        if (long error = SharingError(*file, Access::SharedWrite)) return Fail(error);
    } else {
        if (found.folder == nullptr) return Fail(found.error);
        file = AddChild(*found.folder, found.leaf, false);
    }
    // Each LF is written as CR LF, as text mode does, so "a\nb" appends "a\r\nb".
    for (char c : text) {
        if (c == '\n') file->bytes += '\r';
        file->bytes += c;
    }
    return true;
}

// --- Profile files -----------------------------------------------------------------

std::string SimFileSystem::ProfilePath(const std::string& file) const {
    auto chars = Characters(file);
    bool hasFolder = (chars.size() >= 2 && chars[1] == ":");
    for (const auto& c : chars) hasFolder = hasFolder || IsSeparator(c);
    // A name with neither a drive nor a separator lives in the Windows folder: "app.ini" becomes
    // that folder followed by "\app.ini".
    return hasFolder ? file : windowsFolder_ + "\\" + file;
}

std::uint32_t SimFileSystem::GetProfileSection(const std::string& file, const std::string& section,
                                               std::size_t bufferSize, std::string& lines) {
    lines.clear();
    if (Injected("GetPrivateProfileSection")) return 0;
    Lookup found = Resolve(ProfilePath(file));
    // Any failure to read the file, whatever its cause, reports FileNotFound and returns 0.
    if (found.node == nullptr || found.node->directory || SharingError(*found.node, Access::Read)) {
        Fail(err::FileNotFound);
        return 0;
    }
    auto sections = ParseIni(found.node->bytes);
    IniSection* wanted = FindSection(sections, section);
    // A missing section, or a buffer without room for the two final zeros, returns 0 with lines
    // empty.
    if (wanted == nullptr || bufferSize < 2) return 0;

    std::string block;
    for (const auto& entry : wanted->lines) {
        // Empty lines and comment lines starting with a semicolon are left out, and each entry
        // ends with its own zero.
        if (!entry.empty() && entry.front() != ';') block += entry + '\0';
    }
    // The block and its final zero fit; otherwise the buffer ends with two
    // zeros after as many bytes as fit before them.
    if (block.size() + 1 <= bufferSize) {
        // "a=1" and "b=2" make an 8-byte block that is returned whole when the buffer holds 9.
        // With a buffer of 6 only the first 4 bytes, "a=1" and its zero, come back, and 4 is
        // returned.
        lines = block;
    } else {
        lines = block.substr(0, bufferSize - 2);
    }
    return static_cast<std::uint32_t>(lines.size());
}

bool SimFileSystem::WriteProfileSection(const std::string& file, const std::string& section,
                                        const std::string& lines) {
    if (Injected("WritePrivateProfileSection")) return false;
    Lookup found = Resolve(ProfilePath(file));
    Node* node = found.node;
    if (node != nullptr) {
        // An existing file must be a file without the read-only bit that nobody holds or reads.
        if (node->directory || (node->attributes & attr::ReadOnly)) return Fail(err::AccessDenied);
        if (long error = SharingError(*node, Access::ExclusiveWrite)) return Fail(error);
    } else if (found.folder == nullptr) {
        return Fail(found.error);
    }

    // Lines without "=" are dropped, as Wine's profile writer does.
    std::vector<std::string> entries;
    // Entries are taken up to the first empty line and normalised as the parser does.
    for (const auto& line : SplitZeroSeparated(lines)) {
        if (line.find('=') != std::string::npos) entries.push_back(NormalizeEntry(line));
    }
    auto sections = node != nullptr ? ParseIni(node->bytes) : std::vector<IniSection>{};
    // The section's lines are replaced as a whole, so entries not passed are removed. A new
    // section goes at the end, and the other sections are written back as parsed, with CRLF line
    // ends.
    if (IniSection* existing = FindSection(sections, section)) {
        existing->lines = std::move(entries);
    } else {
        sections.push_back({section, true, std::move(entries)});
    }
    // A missing file is created only now, in the folder the lookup found.
    if (node == nullptr) node = AddChild(*found.folder, found.leaf, false);
    node->bytes = SerializeIni(sections);
    return true;
}

// --- Special folders -----------------------------------------------------------------

std::string SimFileSystem::GetTempPath() {
    if (Injected("GetTempPath")) return {};
    return tempFolder_;
}

std::optional<std::string> SimFileSystem::GetTempFileName(const std::string& folder, const std::string& prefix) {
    if (Injected("GetTempFileName")) return std::nullopt;
    Lookup where = Resolve(folder);
    // The folder must exist; anything else, a missing path included, reports the not-a-directory
    // error.
    if (where.node == nullptr || !where.node->directory) {
        Fail(kNotADirectory);
        return std::nullopt;
    }
    auto folderChars = Characters(folder);
    std::string base = folder;
    if (folderChars.empty() || !IsSeparator(folderChars.back())) base += '\\';
    auto prefixChars = Characters(prefix);
    // At most three characters of the prefix are used, and a double-byte character counts as one.
    base += Join(prefixChars, 0, 3);

    // Numbers are tried upwards from the last one used, skipping names that exist.
    for (unsigned tries = 0; tries < 0x10000; ++tries) {
        // Numbers wrap at 16 bits and 0 is skipped, and the counter carries on across calls. With
        // prefix "abcd" in "C:\t" and the counter at 26, the name is "C:\t\abc1A.tmp".
        unsigned number = nextTempNumber_++ & 0xFFFFu;
        if (number == 0) continue;
        char hex[8];
        std::snprintf(hex, sizeof hex, "%X", number);
        std::string path = base + hex + ".tmp";
        Lookup candidate = Resolve(path);
        if (candidate.node != nullptr) continue;
        // A parent that is missing here stops the search at once. Either way, running out ends the
        // call with FileExists.
        if (candidate.folder == nullptr) break;
        // The name is reserved by creating an empty file there.
        AddChild(*candidate.folder, candidate.leaf, false);
        return path;
    }
    Fail(err::FileExists);
    return std::nullopt;
}

std::string SimFileSystem::ShortPathName(const std::string& path) {
    if (Injected("GetShortPathName")) return {};
    const std::optional<Path> split = Split(path);
    if (!split || Resolve(*split).node == nullptr) {
        // Resolve runs again only to fetch its error for the last error.
        Fail(split ? Resolve(*split).error : err::PathNotFound);
        return {};
    }
    const auto drive = drives_.find(split->drive);
    std::string shortPath = std::string(1, split->drive) + ":";
    const Node* folder = drive->second.get();
    for (const std::string& part : split->parts) {
        // Each part is replaced by its stored name, so the case comes from the tree and not from
        // the argument; with short names on, each is also shortened.
        folder = ChildNamed(*folder, part);
        shortPath += "\\" + (shortNames_ ? ShortName(folder->name) : folder->name);
    }
    // A drive root or a path with a trailing separator keeps its final backslash: "c:\" gives
    // "C:\".
    if (split->parts.empty() || split->trailingSeparator) shortPath += "\\";
    // A result too long for a path buffer comes back empty, without a last error.
    if (!platform::FitsInPathBuffer(shortPath.size())) return {};
    return shortPath;
}

std::string SimFileSystem::GetCurrentDirectory() {
    if (Injected("GetCurrentDirectory")) return {};
    return currentFolder_;
}

bool SimFileSystem::SetCurrentDirectory(const std::string& path) {
    if (Injected("SetCurrentDirectory")) return false;
    auto split = Split(path);
    if (!split) return Fail(err::PathNotFound);
    Lookup found = Resolve(*split);
    // A link to a folder is accepted, but the stored current folder is the link's own path, not
    // its target.
    found.node = Followed(found.node);
    if (found.node == nullptr) return Fail(found.error);
    if (!found.node->directory) return Fail(kNotADirectory);
    currentFolder_ = FullPath(*split);
    return true;
}

std::string SimFileSystem::GetWindowsDirectory() {
    if (Injected("GetWindowsDirectory")) return {};
    return windowsFolder_;
}

// --- Files in use ------------------------------------------------------------------------

std::uintptr_t SimFileSystem::AddHold(Node& node, platform::InUse how) {
    // RefuseDelete counts as an image hold; every other kind counts as an exclusive hold, which
    // refuses all access. The returned id is what Release takes.
    if (how == platform::InUse::RefuseDelete) {
        ++node.imageHolds;
    } else {
        ++node.exclusiveHolds;
    }
    std::uintptr_t id = nextHandle_++;
    holds_[id] = Held{Shared(node), how};
    return id;
}

std::uintptr_t SimFileSystem::Hold(const std::string& path, platform::InUse how) {
    Lookup found = Resolve(path);
    if (found.node == nullptr || found.node->directory) return 0;
    // Only a file that starts with the "MZ" executable signature can be held as a running image.
    if (how == platform::InUse::RefuseDelete && found.node->bytes.compare(0, 2, "MZ") != 0) return 0;
    return AddHold(*found.node, how);
}

void SimFileSystem::Release(std::uintptr_t hold) {
    auto it = holds_.find(hold);
    if (it == holds_.end()) return;
    Node& node = *it->second.node;
    if (it->second.how == platform::InUse::RefuseDelete) {
        // Counters never go below zero.
        if (node.imageHolds > 0) --node.imageHolds;
    } else if (node.exclusiveHolds > 0) {
        --node.exclusiveHolds;
    }
    holds_.erase(it);
}

// --- Restart ---------------------------------------------------------------------------

void SimFileSystem::ForceDelete(const std::string& path) {
    Lookup found = Resolve(path);
    // Deletes without sharing checks. Roots, non-empty folders and read-only files are left in
    // place without any error.
    if (found.node == nullptr || found.node->parent == nullptr) return;
    if (found.node->directory && !found.node->children.empty()) return;
    if (found.node->attributes & attr::ReadOnly) return;  // wineboot deletes with DeleteFile too
    Detach(*found.node);
}

void SimFileSystem::ForceMove(const std::string& from, const std::string& to, bool replace) {
    Lookup source = Resolve(from);
    if (source.node == nullptr || source.node->parent == nullptr) return;
    Lookup target = Resolve(to);
    // An existing target is deleted first only when replace is set and it is a file; otherwise the
    // move is skipped. The target is looked up again because that deletion changed the folder.
    if (target.node != nullptr && target.node != source.node) {
        if (!replace || target.node->directory) return;
        Detach(*target.node);
        target = Resolve(to);
    }
    if (target.folder == nullptr) return;
    std::shared_ptr<Node> node = Detach(*source.node);
    node->name = target.leaf;
    node->parent = target.folder;
    target.folder->children[Key(target.leaf)] = std::move(node);
}

void SimFileSystem::ApplyWininit() {
    const std::string wininit = windowsFolder_ + "\\WININIT.INI";
    Lookup found = Resolve(wininit);
    if (found.node == nullptr || found.node->directory) return;
    auto sections = ParseIni(found.node->bytes);
    if (IniSection* rename = FindSection(sections, "rename")) {
        for (const auto& entry : rename->lines) {
            std::size_t equals = entry.find('=');
            // Each "target=source" line of the [rename] section runs in file order, and a target
            // of NUL deletes the source instead.
            if (entry.empty() || entry.front() == ';' || equals == std::string::npos) continue;
            std::string target = entry.substr(0, equals);
            std::string source = entry.substr(equals + 1);
            if (platform::text::EqualsNoCase(target, "NUL")) {
                ForceDelete(source);
            } else {
                ForceMove(source, target, true);
            }
        }
    }
    // The file is then renamed to WININIT.BAK, replacing any older one, so its renames run only
    // once.
    ForceMove(wininit, windowsFolder_ + "\\WININIT.BAK", true);
}

void SimFileSystem::ApplyPending() {
    // The queue is taken out and emptied before it runs, so each operation runs once, in the order
    // requested. Moves here never replace an existing target.
    std::vector<RestartOperation> operations = std::move(pending_);
    pending_.clear();
    for (const auto& operation : operations) {
        if (operation.to) {
            ForceMove(operation.from, *operation.to, false);
        } else {
            ForceDelete(operation.from);
        }
    }
}

void SimFileSystem::Reboot() {
    // Every hold, open file and search ends at reboot. Counters are zeroed through the nodes
    // first, because the nodes can outlive the handles that are cleared here.
    for (auto& [id, held] : holds_) {
        held.node->imageHolds = 0;
        held.node->exclusiveHolds = 0;
    }
    holds_.clear();
    for (auto& [handle, text] : textFiles_) text.node->textReaders = 0;
    textFiles_.clear();
    for (auto& [handle, held] : heldFiles_) held.node->heldReaders = 0;
    heldFiles_.clear();
    searches_.clear();
    // WININIT.INI's renames run before the operations queued through MoveFileAtRestart.
    ApplyWininit();
    ApplyPending();
}

// --- Dump ------------------------------------------------------------------------------

void SimFileSystem::DumpNode(const Node& node, const std::string& path, std::string& out) {
    // A folder prints with a trailing backslash, its attribute letters and link, then each child
    // in turn. A file prints its size, its reported attributes and who has it open.
    if (node.directory) {
        out += path + "\\";
        if (node.attributes) out += "  [" + AttributeLetters(node.attributes) + "]";
        if (!node.linkTarget.empty()) out += "  link to " + node.linkTarget;
        out += "\n";
        for (const auto& [key, child] : node.children) DumpNode(*child, path + "\\" + child->name, out);
        return;
    }
    out += path + "  " + std::to_string(node.bytes.size()) + " bytes  [" + AttributeLetters(Reported(node)) + "]";
    if (node.imageHolds) out += "  in use (refuses deletion)";
    if (node.exclusiveHolds) out += "  in use (refuses deletion and renaming)";
    if (node.textReaders) out += "  open for reading";
    if (node.heldReaders) out += "  held open (refuses deletion, renaming and writing)";
    out += "\n";
}

std::string SimFileSystem::Dump() const {
    std::string out;
    // Prints every drive's tree, then the current folder, the restart service if it is
    // unavailable, and each queued restart operation on a line of its own.
    for (const auto& [letter, root] : drives_) DumpNode(*root, root->name, out);
    out += "current folder: " + currentFolder_ + "\n";
    if (!restartServiceAvailable_) out += "restart-time service: unavailable\n";
    for (const auto& operation : pending_) {
        out += operation.to ? "at restart: move " + operation.from + " -> " + *operation.to + "\n"
                            : "at restart: delete " + operation.from + "\n";
    }
    return out;
}

}  // namespace sim
