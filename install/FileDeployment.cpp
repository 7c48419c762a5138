#include "install/FileDeployment.h"

#include <array>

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

// Whether two paths name the same place: by their full, canonical paths, as
// the file system resolves them, and where both exist by their identity too
// (a short name, a link). Asking for an identity opens the path, so a copy
// asks as little as it can: the current folder is read once, the answer for
// a pair of folders is kept for the next copy between the same two folders
// (their identities do not change while files are copied into them, and a
// folder made meanwhile is a new one, never the other), and two files are
// compared by identity only when the target exists.
class SamePlaces {
public:
    explicit SamePlaces(platform::System& system)
        : system_(system), current_(system.files.GetCurrentDirectory()) {}

    bool SameFolders(const std::string& a, const std::string& b) {
        std::string canonicalA = product::path::CanonicalPath(system_.codePage, a, current_);
        std::string canonicalB = product::path::CanonicalPath(system_.codePage, b, current_);
        if (canonicalA == canonicalB) return true;
        if (!known_ || known_->a != canonicalA || known_->b != canonicalB)
            known_ = KnownPair{std::move(canonicalA), std::move(canonicalB), SameIdentity(a, b)};
        return known_->same;
    }

    // The target's existence is the caller's answer: a target that does not
    // exist cannot be the source.
    bool SameFiles(const std::string& source, const std::string& target, bool targetExists) {
        if (product::path::SameCanonicalPath(system_.codePage, source, target, current_)) return true;
        return targetExists && SameIdentity(target, source);
    }

private:
    bool SameIdentity(const std::string& a, const std::string& b) {
        const std::optional<platform::FileIdentity> identity = system_.files.IdentityOf(a);
        return identity && identity == system_.files.IdentityOf(b);
    }

    struct KnownPair {
        std::string a;
        std::string b;
        bool same;
    };
    platform::System& system_;
    const std::string current_;
    std::optional<KnownPair> known_;  // the last pair of folders asked about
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

Placed PlaceFileBetween(platform::System& system, SamePlaces& places, const std::string& fileName,
                        std::optional<std::uint32_t> sourceAttributes, const std::string& sourceFolder,
                        const std::string& destinationFolder, const std::optional<std::string>& targetName);

// Copies the matches of a pattern in the source folder; see CopyMatchingFiles.
Matches CopyMatches(platform::System& system, SamePlaces& places, const std::string& pattern,
                    const std::string& destinationFolder, const std::string& sourceFolder) {
    auto& files = system.files;
    const std::string searchPath = WithSeparator(system.codePage, sourceFolder) + pattern;
    platform::FindData found;
    platform::ScopedFind search(files, files.FindFirst(searchPath, found));
    if (!search) return {};

    if (!files.GetFileAttributes(destinationFolder)) CreateFolderPath(system, destinationFolder);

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
        const Placed placed = PlaceFileBetween(system, places, found.name, found.attributes, fromFolder, toFolder,
                                               std::nullopt);
        if (placed != Placed::Copied) {
            // A file placed for the next start ends the pattern too; only
            // matches left behind it make the copy incomplete.
            matches.atRestart += placed == Placed::AtRestart ? 1 : 0;
            matches.failed = placed == Placed::Failed || MoreMatches(files, search.Get(), found);
            break;
        }
        ++matches.copied;
    } while (files.FindNext(search.Get(), found));
    return matches;
}

// PlaceFile with the places' answers kept between copies and, when a search
// has just found the source, its attributes from that search.
Placed PlaceFileBetween(platform::System& system, SamePlaces& places, const std::string& fileName,
                        std::optional<std::uint32_t> sourceAttributes, const std::string& sourceFolder,
                        const std::string& destinationFolder, const std::optional<std::string>& targetName) {
    auto& files = system.files;
    std::string source = WithSeparator(system.codePage, sourceFolder);
    std::string target = WithSeparator(system.codePage, destinationFolder);
    const bool sameFolder = places.SameFolders(source, target);
    if (sameFolder && !targetName) return Placed::Copied;

    source += fileName;
    // Only a file can be copied. A folder fails here, before anything of the
    // same name in the destination (an installed folder) could be moved aside.
    if (!sourceAttributes) sourceAttributes = files.GetFileAttributes(source);
    if (!sourceAttributes || (*sourceAttributes & platform::attr::Directory) != 0) return Placed::Failed;
    target += targetName ? *targetName : fileName;
    const bool targetExists = files.Exists(target);
    // A target that is the source itself is already in place; deleting it
    // would lose the only copy.
    if (places.SameFiles(source, target, targetExists)) return Placed::Copied;
    if (!targetExists) return Copy(files, source, target) ? Placed::Copied : Placed::Failed;

    // A copy under another name in the same folder replaces the target only
    // when it can be deleted.
    if (sameFolder) {
        if (!files.DeleteFile(target)) return Placed::Copied;
        return Copy(files, source, target) ? Placed::Copied : Placed::Failed;
    }
    ClearReadOnlyAndHidden(files, target);
    if (files.DeleteFile(target)) return Copy(files, source, target) ? Placed::Copied : Placed::Failed;
    return ReplaceFileInUse(system, source, target);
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
bool CopyOperand(platform::System& system, SamePlaces& places, const product::SetupState& state,
                 const std::string& operand) {
    const product::CopyOperand halves = product::SplitInstallOperand(system.codePage, operand);
    if (!StaysInsideFolders(system.codePage, halves)) return false;
    if (halves.target)
        return PlaceFileBetween(system, places, halves.source, std::nullopt, state.sourceDir, state.installDir,
                                halves.target) != Placed::Failed;
    const Matches matches = CopyMatches(system, places, operand, state.installDir, state.sourceDir);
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

bool ApplyManifestRule(platform::System& system, SamePlaces& places, const product::SetupState& state,
                       ManifestAction action, const std::string& operand) {
    switch (action) {
        case ManifestAction::Copy:
        case ManifestAction::CopyOn64BitWindows:
            return CopyOperand(system, places, state, operand);
        case ManifestAction::CopyUnlessSystemHasLibrary:
            // The probe looks for the source's name on the system; a name
            // that reaches outside the setup folder is not even looked for.
            if (!StaysInsideFolders(system.codePage, product::SplitInstallOperand(system.codePage, operand)))
                return false;
            return SystemHasLibrary(system, state, operand) || CopyOperand(system, places, state, operand);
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
    SamePlaces places(system);
    std::string line;
    while (product::ReadLogLine(system, manifest.Get(), line)) {
        for (const ManifestRule& rule : kManifestRules) {
            // On a 32-bit system "File Copy x64: " lines are not even tested.
            if (rule.action == ManifestAction::CopyOn64BitWindows && !wow64) continue;
            const std::string_view tag = product::TagOf(rule.kind);
            if (!product::BeginsWithTag(line, tag)) continue;
            complete = ApplyManifestRule(system, places, state, rule.action, line.substr(tag.size())) && complete;
            break;
        }
    }
    return complete;
}

int CopyMatchingFiles(platform::System& system, const std::string& pattern, const std::string& destinationFolder,
                      const std::string& sourceFolder) {
    SamePlaces places(system);
    return CopyMatches(system, places, pattern, destinationFolder, sourceFolder).copied;
}

bool CopyFileReplacing(platform::System& system, const std::string& fileName, const std::string& sourceFolder,
                       const std::string& destinationFolder, const std::optional<std::string>& targetName) {
    return PlaceFile(system, fileName, sourceFolder, destinationFolder, targetName) == Placed::Copied;
}

Placed PlaceFile(platform::System& system, const std::string& fileName, const std::string& sourceFolder,
                 const std::string& destinationFolder, const std::optional<std::string>& targetName) {
    SamePlaces places(system);
    return PlaceFileBetween(system, places, fileName, std::nullopt, sourceFolder, destinationFolder, targetName);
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
