#include "install/FileDeployment.h"

#include <array>
#include <map>
#include <set>

#include "platform/Text.h"
#include "product/InstallLog.h"
#include "product/Paths.h"
#include "product/Place.h"
#include "product/RestartOperations.h"

namespace install {

namespace {

namespace text = platform::text;
using product::LogEntryKind;

// What the deployment does with a manifest line of each kind, in the order
// in which the tags are tested. Lines of any other kind are ignored.
enum class ManifestAction { Copy, CopyOn64BitWindows, CopyUnlessSystemHasLibrary, MakeFolder };

struct ManifestRule {
    LogEntryKind kind;
    ManifestAction action;
};

constexpr std::array<ManifestRule, 4> kManifestRules{{
    {LogEntryKind::FileCopy, ManifestAction::Copy},
    {LogEntryKind::FileCopyX64, ManifestAction::CopyOn64BitWindows},
    {LogEntryKind::FileCopyInd, ManifestAction::CopyUnlessSystemHasLibrary},
    {LogEntryKind::MakeDir, ManifestAction::MakeFolder},
}};

// A folder with the separator before a name in it: a "\" unless the folder
// ends in "\" or "/", so that an empty folder becomes "\".
std::string WithSeparator(platform::CodePage& codePage, const std::string& folder) {
    return product::path::Join(codePage, folder, "");
}

// What one deployment remembers between its copies, so that a question about
// a folder is asked once per folder and not once per file: the place of
// each folder (its canonical path and identity, for product::SamePlace), the
// folders known to exist, and the entries of the folder whose files the
// manifest names one line each (read by one search of the whole folder in
// place of a search per line).
//
// Every answer stays what the file system would give: a copy onto a name
// that did not exist adds a file and changes nothing remembered (no entry
// of a listing, no folder's identity or existence), a new folder neither;
// a change of an existing file (a deletion, a copy over it, its attributes)
// forgets the listing first, and a rename (a target in use moved aside, the
// library probe), which may move a folder, forgets everything. Only
// a name found in a listing is answered from it; any other name is searched
// for as before, so a file added since the listing is still found.
class FolderMemory {
public:
    explicit FolderMemory(platform::System& system)
        : system_(system), current_(system.files.GetCurrentDirectory()) {}

    // Whether two folders are the same place.
    bool SameFolders(const std::string& a, const std::string& b) {
        return product::SamePlace(FolderPlace(a), FolderPlace(b));
    }

    // Whether two files are the same place; asked afresh, since a file's
    // identity changes when it is replaced.
    bool SameFiles(const std::string& a, const std::string& b) {
        return product::SamePlace(product::PlaceOf(system_, a, current_), product::PlaceOf(system_, b, current_));
    }

    // Whether something exists at the path of a folder.
    bool FolderExists(const std::string& folder) {
        if (existing_.contains(folder)) return true;
        if (!system_.files.GetFileAttributes(folder)) return false;
        existing_.insert(folder);
        return true;
    }

    // The entry that a search for a plain name (no wildcards, printable
    // ASCII, not ending in a dot or blank) would find, from the listing of
    // its folder; none when the search has to answer. A folder is listed
    // when a second plain name in a row is searched for in it, so that a
    // single line never reads a whole large folder.
    std::optional<platform::FindData> Listed(const std::string& searchPath) {
        const std::size_t slash = product::path::LastSeparator(system_.codePage, searchPath);
        if (slash == text::npos || !IsPlainName(std::string_view(searchPath).substr(slash + 1))) return std::nullopt;
        const std::string folder = searchPath.substr(0, slash + 1);
        if (!listing_ || listing_->folder != folder) {
            if (lastPlainFolder_ != folder) {
                lastPlainFolder_ = folder;
                return std::nullopt;
            }
            listing_ = ListFolder(folder);
        }
        return listing_->Find(text::ToLower(system_.codePage, std::string_view(searchPath).substr(slash + 1)));
    }

    // The deployment is about to change a file that exists (its attributes,
    // its contents, or delete it): the listing no longer holds.
    void FilesChanged() {
        listing_.reset();
        lastPlainFolder_.clear();
    }

    // The deployment is about to rename something, which may be a folder:
    // nothing remembered holds any longer.
    void Forget() {
        FilesChanged();
        places_.clear();
        existing_.clear();
    }

private:
    struct Listing {
        std::string folder;  // as spelled in the search, with its separator
        // Each entry by its name with ASCII letters in lower case; none
        // where two entries have that name (a case-sensitive file system),
        // which leaves the answer to the search.
        std::map<std::string, std::optional<platform::FindData>> entries;

        // The entry of a plain name, given with its letters in lower case.
        [[nodiscard]] std::optional<platform::FindData> Find(const std::string& lowerName) const {
            const auto entry = entries.find(lowerName);
            return entry == entries.end() ? std::nullopt : entry->second;
        }
    };

    static bool IsPlainName(std::string_view name) {
        if (name.empty() || name.back() == '.' || name.back() == ' ') return false;
        for (const char c : name) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20 || byte >= 0x7F || std::string_view("*?<>\"|:/\\").find(c) != std::string_view::npos)
                return false;
        }
        return true;
    }

    Listing ListFolder(const std::string& folder) {
        auto& files = system_.files;
        Listing listing{folder, {}};
        platform::FindData found;
        platform::ScopedFind search(files, files.FindFirst(folder + "*", found));
        if (!search) return listing;
        do {
            if (found.name == "." || found.name == "..") continue;
            const auto [entry, added] =
                listing.entries.try_emplace(text::ToLower(system_.codePage, found.name), found);
            if (!added) entry->second.reset();
        } while (files.FindNext(search.Get(), found));
        return listing;
    }

    // A folder's place, kept once it exists; a folder not there yet is
    // asked again, since it may be made before the next copy.
    product::Place FolderPlace(const std::string& folder) {
        if (auto known = places_.find(folder); known != places_.end()) return known->second;
        product::Place place = product::PlaceOf(system_, folder, current_);
        if (place.identity) places_.emplace(folder, place);
        return place;
    }

    platform::System& system_;
    const std::string current_;
    std::map<std::string, product::Place> places_;
    std::set<std::string> existing_;
    std::optional<Listing> listing_;
    std::string lastPlainFolder_;
};

// Creates the folder and its missing parents: each level of the normalised
// path from the left, then the folder as the caller spelled it. Levels that
// exist already, or cannot be made, are passed by.
void CreateFolderPath(platform::System& system, const std::string& folder) {
    std::string levels = folder;
    product::NormalizePath(system.codePage, levels);
    for (std::size_t slash = text::FindChar(system.codePage, levels, '\\'); slash != text::npos;
         slash = text::FindChar(system.codePage, levels, '\\', slash + 1)) {
        if (slash > 0) (void)system.files.CreateDirectory(levels.substr(0, slash));
    }
    (void)system.files.CreateDirectory(folder);
}

// Clears the read-only and hidden flags and keeps the others.
void ClearReadOnlyAndHidden(platform::FileSystem& files, const std::string& path) {
    if (auto attributes = files.GetFileAttributes(path))
        (void)files.SetFileAttributes(path, *attributes & ~(platform::attr::ReadOnly | platform::attr::Hidden));
}

// Copies over whatever file is there.
bool Copy(platform::FileSystem& files, const std::string& from, const std::string& to) {
    return files.CopyFile(from, to, platform::IfExists::Overwrite);
}

// The target is in use: move it aside and copy onto the freed name, or,
// when it cannot be moved, leave the new file beside it for the next start.
// The deletion of the target is registered before its replacement, because
// the system carries the operations out in the order registered.
Placed ReplaceFileInUse(platform::System& system, const std::string& source, const std::string& target) {
    auto& files = system.files;
    if (product::MoveAside(system, target)) return Copy(files, source, target) ? Placed::Copied : Placed::Failed;
    // The target's deletion is registered only with a new copy to take its
    // place, so that a failed copy never leaves the next start deleting the
    // installed file with nothing instead.
    const std::string waiting = target + product::kWaitingCopySuffix;
    (void)files.DeleteFile(waiting);
    bool registered = false;
    if (Copy(files, source, waiting)) {
        registered = product::DeleteAtRestart(system, target);
        registered = product::ReplaceAtRestart(system, waiting, target) && registered;
    }
    // The copy onto the target itself fails while it stays in use.
    if (Copy(files, source, target)) return Placed::Copied;
    return registered ? Placed::AtRestart : Placed::Failed;
}

// What copying the matches of a pattern came to.
struct Matches {
    int copied = 0;
    int atRestart = 0;
    bool failed = false;  // a match could not be placed, or the copy stopped before the last match
};

// True when the search has a further match that is not "." or "..".
bool MoreMatches(platform::FileSystem& files, platform::FindHandle search, platform::FindData& found) {
    while (files.FindNext(search, found)) {
        if (found.name != "." && found.name != "..") return true;
    }
    return false;
}

Placed PlaceFileBetween(platform::System& system, FolderMemory& memory, const std::string& fileName,
                        std::optional<std::uint32_t> sourceAttributes, const std::string& sourceFolder,
                        const std::string& destinationFolder, const std::optional<std::string>& targetName);

// Copies the matches of a pattern in the source folder; see CopyMatchingFiles.
Matches CopyMatches(platform::System& system, FolderMemory& memory, const std::string& pattern,
                    const std::string& destinationFolder, const std::string& sourceFolder) {
    auto& files = system.files;
    const std::string searchPath = WithSeparator(system.codePage, sourceFolder) + pattern;
    platform::FindData found;
    // A plain name that the listing of its folder holds needs no search.
    const std::optional<platform::FindData> listed = memory.Listed(searchPath);
    platform::ScopedFind search(files, listed ? platform::FindHandle{} : files.FindFirst(searchPath, found));
    if (listed) {
        found = *listed;
    } else if (!search) {
        return {};
    }

    if (!memory.FolderExists(destinationFolder)) CreateFolderPath(system, destinationFolder);

    // A pattern below a sub-folder copies from that sub-folder of the source
    // into the same sub-folder of the destination, which is not created here.
    // The sub-folder ends at the last "\\" or "/", as it does for the search.
    std::string fromFolder = sourceFolder;
    std::string toFolder = destinationFolder;
    const std::size_t patternSlash = product::path::LastSeparator(system.codePage, pattern);
    if (patternSlash != text::npos) {
        fromFolder = searchPath.substr(0, product::path::LastSeparator(system.codePage, searchPath));
        toFolder = destinationFolder + "\\" + pattern.substr(0, patternSlash);
    }

    Matches matches;
    do {
        if (found.name == "." || found.name == "..") continue;
        // The first file that cannot be copied ends the pattern; a sub-folder
        // among the matches cannot be, and so stops the copy there.
        // The search has just told the match's attributes.
        const Placed placed = PlaceFileBetween(system, memory, found.name, found.attributes, fromFolder, toFolder,
                                               std::nullopt);
        if (placed != Placed::Copied) {
            // A file placed for the next start ends the pattern too; only
            // matches left behind it make the copy incomplete.
            matches.atRestart += placed == Placed::AtRestart ? 1 : 0;
            matches.failed = placed == Placed::Failed || (search && MoreMatches(files, search.Get(), found));
            break;
        }
        ++matches.copied;
    } while (search && files.FindNext(search.Get(), found));
    return matches;
}

// The target exists: replace it, unless it is the source itself.
Placed ReplaceTarget(platform::System& system, FolderMemory& memory, const std::string& source,
                     const std::string& target, bool sameFolder) {
    auto& files = system.files;
    // A target that is the source itself is already in place; deleting it
    // would lose the only copy.
    if (memory.SameFiles(source, target)) return Placed::Copied;
    memory.FilesChanged();
    // A copy under another name in the same folder replaces the target only
    // when it can be deleted.
    if (sameFolder) {
        if (!files.DeleteFile(target)) return Placed::Copied;
        return Copy(files, source, target) ? Placed::Copied : Placed::Failed;
    }
    ClearReadOnlyAndHidden(files, target);
    if (files.DeleteFile(target)) return Copy(files, source, target) ? Placed::Copied : Placed::Failed;
    memory.Forget();
    return ReplaceFileInUse(system, source, target);
}

// PlaceFile with the memory of this deployment and, when a search has just
// found the source, its attributes from that search.
Placed PlaceFileBetween(platform::System& system, FolderMemory& memory, const std::string& fileName,
                        std::optional<std::uint32_t> sourceAttributes, const std::string& sourceFolder,
                        const std::string& destinationFolder, const std::optional<std::string>& targetName) {
    auto& files = system.files;
    std::string source = WithSeparator(system.codePage, sourceFolder);
    std::string target = WithSeparator(system.codePage, destinationFolder);
    const bool sameFolder = memory.SameFolders(source, target);
    if (sameFolder && !targetName) return Placed::Copied;

    source += fileName;
    // Only a file can be copied. A folder fails here, before anything of the
    // same name in the destination (an installed folder) could be moved aside.
    if (!sourceAttributes) sourceAttributes = files.GetFileAttributes(source);
    if (!sourceAttributes || (*sourceAttributes & platform::attr::Directory) != 0) return Placed::Failed;
    target += targetName ? *targetName : fileName;
    // Most targets do not exist yet, and a copy that may not overwrite puts
    // them in place without a look-up of its own (for a name that is not
    // there, the file system may read the whole folder). Such a copy only
    // adds a file; where it fails, the target is looked at as before.
    if (files.CopyFile(source, target, platform::IfExists::Fail)) return Placed::Copied;
    return files.Exists(target) ? ReplaceTarget(system, memory, source, target, sameFolder) : Placed::Failed;
}

// A copy operand may name only files below the setup folder and targets
// below the installation folder: each half stays inside its folder.
bool StaysInsideFolders(platform::CodePage& codePage, const product::CopyOperand& halves) {
    return product::path::StaysInsideFolder(codePage, halves.source) &&
           (!halves.target || product::path::StaysInsideFolder(codePage, *halves.target));
}

bool HasWildcards(const std::string& pattern) { return pattern.find_first_of("*?") != std::string::npos; }

// Step 4 of a manifest line: a "source > target" goes to its target, a name
// or pattern keeps its name and relative folder. True when carried out: the
// file copied, or for a pattern with wildcards every match copied. An
// operand that would reach outside its folders is not carried out.
bool CopyOperand(platform::System& system, FolderMemory& memory, const product::SetupState& state,
                 const std::string& operand) {
    const product::CopyOperand halves = product::SplitInstallOperand(system.codePage, operand);
    if (!StaysInsideFolders(system.codePage, halves)) return false;
    if (halves.target)
        return PlaceFileBetween(system, memory, halves.source, std::nullopt, state.sourceDir, state.installDir,
                                halves.target) != Placed::Failed;
    const Matches matches = CopyMatches(system, memory, operand, state.installDir, state.sourceDir);
    return !matches.failed && (matches.copied + matches.atRestart > 0 || HasWildcards(operand));
}

// A "Make Dir: " folder: one level below the installation folder. An
// existing folder or a missing parent leaves it as it is; carried out when
// the folder exists afterwards.
bool MakeFolder(platform::System& system, const product::SetupState& state, const std::string& operand) {
    if (!product::path::StaysInsideFolder(system.codePage, operand)) return false;
    const std::string folder = product::path::Join(system.codePage, state.installDir, operand);
    (void)system.files.CreateDirectory(folder);
    return system.files.Exists(folder);
}

bool ApplyManifestRule(platform::System& system, FolderMemory& memory, const product::SetupState& state,
                       ManifestAction action, const std::string& operand) {
    switch (action) {
        case ManifestAction::Copy:
        case ManifestAction::CopyOn64BitWindows:
            return CopyOperand(system, memory, state, operand);
        case ManifestAction::CopyUnlessSystemHasLibrary:
            // The probe looks for the source's name on the system; a name
            // that reaches outside the setup folder is not even looked for.
            if (!StaysInsideFolders(system.codePage, product::SplitInstallOperand(system.codePage, operand)))
                return false;
            // The probe renames the setup's copy and back; should it not
            // come back, no listing may still hold it.
            memory.Forget();
            return SystemHasLibrary(system, state, operand) || CopyOperand(system, memory, state, operand);
        case ManifestAction::MakeFolder:
            return MakeFolder(system, state, operand);
    }
    return false;
}

}  // namespace

bool RunningOnWow64(platform::System& system, const product::SetupState& state) {
    if (state.isWow64Process == 0) return false;
    return system.env.CallIsWow64Process(state.isWow64Process).value_or(false);
}

bool DeployManifest(platform::System& system, const product::SetupState& state, const std::string& manifestPath) {
    const bool wow64 = RunningOnWow64(system, state);
    platform::ScopedFile manifest(system.files, system.files.OpenText(manifestPath));
    if (!manifest) return false;
    bool complete = true;
    FolderMemory memory(system);
    std::string line;
    while (product::ReadLogLine(system, manifest.Get(), line)) {
        for (const ManifestRule& rule : kManifestRules) {
            // On a 32-bit system "File Copy x64: " lines are not even tested.
            if (rule.action == ManifestAction::CopyOn64BitWindows && !wow64) continue;
            const std::string_view tag = product::TagOf(rule.kind);
            if (!product::BeginsWithTag(line, tag)) continue;
            complete = ApplyManifestRule(system, memory, state, rule.action, line.substr(tag.size())) && complete;
            break;
        }
    }
    return complete;
}

int CopyMatchingFiles(platform::System& system, const std::string& pattern, const std::string& destinationFolder,
                      const std::string& sourceFolder) {
    FolderMemory memory(system);
    return CopyMatches(system, memory, pattern, destinationFolder, sourceFolder).copied;
}

bool CopyFileReplacing(platform::System& system, const std::string& fileName, const std::string& sourceFolder,
                       const std::string& destinationFolder, const std::optional<std::string>& targetName) {
    return PlaceFile(system, fileName, sourceFolder, destinationFolder, targetName) == Placed::Copied;
}

Placed PlaceFile(platform::System& system, const std::string& fileName, const std::string& sourceFolder,
                 const std::string& destinationFolder, const std::optional<std::string>& targetName) {
    FolderMemory memory(system);
    return PlaceFileBetween(system, memory, fileName, std::nullopt, sourceFolder, destinationFolder, targetName);
}

bool SystemHasLibrary(platform::System& system, const product::SetupState& state, const std::string& operand) {
    auto& files = system.files;
    const std::string name = product::SplitInstallOperand(system.codePage, operand).source;
    const std::string ownCopy = WithSeparator(system.codePage, state.sourceDir) + name;
    const std::string probeName = ownCopy + kProbeSuffix;

    // The setup's folder comes first in the search; its copy steps aside so
    // that only the system's folders answer. Neither rename is checked: a
    // missing copy has nothing to move.
    (void)files.MoveFile(ownCopy, probeName);
    const platform::ModuleHandle library = system.modules.LoadLibraryAsDataFile(name);
    (void)files.MoveFile(probeName, ownCopy);

    if (library == 0) return false;
    system.modules.FreeLibrary(library);
    return true;
}

}  // namespace install
