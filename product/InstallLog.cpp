#include "product/InstallLog.h"

#include <algorithm>
#include <array>

#include "platform/PathLimits.h"
#include "platform/Text.h"
#include "platform/Wildcard.h"
#include "product/Paths.h"
#include "product/Place.h"
#include "product/Product.h"
#include "product/Registration.h"
#include "product/RestartOperations.h"

namespace product {

namespace {

namespace text = platform::text;

// A path is built in a buffer of 260 bytes: at most 259 characters.

// The entries that the uninstaller deletes files for, in the order it tests them.
constexpr std::array kFileTags{LogEntryKind::FileCopy, LogEntryKind::FileCopyX64, LogEntryKind::FileCopyInd,
                               LogEntryKind::FileOverwrite, LogEntryKind::FileDel};

// The blank and the control characters 0x09 to 0x0D, as isspace() in the C locale.
bool IsWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view WithoutTrailingWhiteSpace(std::string_view s) {
    while (!s.empty() && IsWhiteSpace(s.back())) s.remove_suffix(1);
    return s;
}

std::string_view WithoutLeadingWhiteSpace(std::string_view s) {
    while (!s.empty() && IsWhiteSpace(s.front())) s.remove_prefix(1);
    return s;
}

// The text after a ">" loses its leading white space.
std::string TargetAfter(std::string_view operand, std::size_t separator) {
    return std::string(WithoutLeadingWhiteSpace(operand.substr(separator + 1)));
}

// The folder and the separator before a name in it: the folder, then a "\"
// unless the folder is empty or already ends in one ("/" counts too).
std::string FolderPrefix(platform::CodePage& codePage, const std::string& folder) {
    return folder.empty() ? folder : path::Join(codePage, folder, "");
}

// Runs `action` on the operand of every entry of that kind, in file order.
template <typename Action>
void ForEachEntry(platform::System& system, platform::FileHandle log, LogEntryKind kind, Action action) {
    const std::string_view tag = TagOf(kind);
    std::string line;
    while (ReadLogLine(system, log, line)) {
        if (BeginsWithTag(line, tag)) action(line.substr(tag.size()));
    }
}

// The shell folders of both scopes that logged shortcuts and folders are
// checked against: the programs folders below which "Made Dir: " entries
// may remove folders, and every programs, desktop and start-up folder,
// below which alone a shortcut may go and none of which is ever removed.
struct ShellFolders {
    std::vector<std::string> programs;
    std::vector<std::string> all;
};

ShellFolders ReadShellFolders(platform::System& system) {
    ShellFolders folders;
    for (const ShellFolderNames& scope : {kAllUsersFolders, kCurrentUserFolders}) {
        for (const char* name : {scope.programs, scope.desktop, scope.startup}) {
            const std::string path = ReadRegString(system, scope.root, kShellFoldersKey, name);
            if (!path::IsAbsolutePath(system.codePage, path)) continue;
            folders.all.push_back(path);
            if (name == scope.programs) folders.programs.push_back(path);
        }
    }
    return folders;
}

bool InsideAny(platform::System& system, const std::string& path, const std::vector<std::string>& folders) {
    return std::any_of(folders.begin(), folders.end(),
                       [&](const std::string& folder) { return IsInsidePlace(system, path, folder); });
}

bool IsLink(platform::System& system, const std::string& path) {
    const std::optional<std::uint32_t> attributes = system.files.GetFileAttributes(path);
    return attributes && (*attributes & platform::attr::ReparsePoint);
}

// True when a folder part of the relative path (every part but the last)
// is a link: reaching the last part would leave the base folder for the
// link's target.
bool LeadsThroughLink(platform::System& system, const std::string& base, const std::string& relative) {
    for (std::size_t at = path::LastSeparator(system.codePage, relative); at != text::npos && at > 0;
         at = path::LastSeparator(system.codePage, relative.substr(0, at))) {
        if (IsLink(system, base + relative.substr(0, at))) return true;
    }
    return false;
}

// True when a folder between the programs folder that holds the path and
// the path itself is a link. The programs folder and the folders above it
// may be links (the shell folders of a profile often are).
bool MadeFolderThroughLink(platform::System& system, const ShellFolders& folders, const std::string& folder) {
    for (std::string parent = path::ParentFolder(system.codePage, folder); InsideAny(system, parent, folders.programs);
         parent = path::ParentFolder(system.codePage, parent)) {
        if (IsLink(system, parent)) return true;
    }
    return false;
}

// A folder (in its full form) that a "Made Dir: " entry may remove: below a
// programs folder and no shell folder itself.
bool MayRemoveMadeFolder(platform::System& system, const ShellFolders& folders, const std::string& folder) {
    const bool shellFolder = std::any_of(folders.all.begin(), folders.all.end(),
                                         [&](const std::string& shell) { return SamePlace(system, folder, shell); });
    return !shellFolder && InsideAny(system, folder, folders.programs);
}

// Removes the folder, then its parent, and so on while each removal works
// and the folder lies below a programs folder. The walk ends at the first
// folder that is not empty, is in use or does not exist. The logged text is
// taken in its full form first, so that what is checked is what is removed.
void RemoveFolderAndEmptyParents(platform::System& system, const ShellFolders& folders, const std::string& logged) {
    if (!path::IsAbsolutePath(system.codePage, logged)) return;
    std::string folder = path::FullPath(system.codePage, logged, "");
    if (MadeFolderThroughLink(system, folders, folder)) return;
    // A folder that is a link goes as a link: RemoveDirectory never enters it.
    while (MayRemoveMadeFolder(system, folders, folder) && system.files.RemoveDirectory(folder))
        folder = path::ParentFolder(system.codePage, folder);
}

// A logged shortcut that may be deleted: a .lnk file in a shell folder that
// holds shortcuts, whose target lies inside the installation folder. Another
// program's shortcut, named by an earlier log, stays.
bool MayDeleteLoggedLink(platform::System& system, const ShellFolders& folders, const std::string& link,
                         const std::string& installFolder) {
    if (!path::IsShortcutPath(system.codePage, link) || !InsideAny(system, link, folders.all)) return false;
    platform::LinkFields fields;
    return system.shell.ReadLink(link, fields) && !fields.path.empty() &&
           IsInsidePlace(system, fields.path, installFolder);
}

// How deep a relative folder lies: the number of its parts.
std::size_t Depth(platform::CodePage& codePage, const std::string& folder) {
    std::size_t depth = 1;
    for (std::size_t at = text::FindChar(codePage, folder, '\\'); at != text::npos;
         at = text::FindChar(codePage, folder, '\\', at + 1))
        ++depth;
    for (std::size_t at = text::FindChar(codePage, folder, '/'); at != text::npos;
         at = text::FindChar(codePage, folder, '/', at + 1))
        ++depth;
    return depth;
}

// A file in use refuses deletion with a sharing violation, or, when it is a
// running program, with access denied.
bool FailedBecauseInUse(long error) {
    return error == platform::err::SharingViolation || error == platform::err::AccessDenied;
}

// Deletes one matched file, clearing its read-only and hidden flags first.
// A file that stays gets its flags back, unless it is in use and now waits
// under another name for its deletion at the next system start.
bool DeleteMatchedFile(platform::System& system, const std::string& path, DeferredDeletions* deferred) {
    auto& files = system.files;
    const std::optional<std::uint32_t> found = files.GetFileAttributes(path);
    const std::uint32_t attributes = found.value_or(0);
    // The attributes of a link would be set on its target: a link is only deleted.
    const bool setsAttributes = found && !(attributes & platform::attr::ReparsePoint);
    if (setsAttributes)
        (void)files.SetFileAttributes(path, attributes & ~(platform::attr::ReadOnly | platform::attr::Hidden));
    if (files.DeleteFile(path)) return true;
    if (deferred != nullptr && FailedBecauseInUse(files.LastError())) {
        if (std::optional<std::string> aside = DeleteAsideAtRestart(system, path)) {
            deferred->paths.push_back(std::move(*aside));
            return false;
        }
    }
    if (setsAttributes) (void)files.SetFileAttributes(path, attributes);
    return false;
}

// The file the removal leaves to its caller. Only a match of the same name
// is asked about its place, so a large folder costs no more than before.
bool IsKept(platform::System& system, const DeferredDeletions& deferred, const std::string& name,
            const std::string& path) {
    if (deferred.kept.empty()) return false;
    const std::size_t slash = path::LastSeparator(system.codePage, deferred.kept);
    const std::string keptName = slash == text::npos ? deferred.kept : deferred.kept.substr(slash + 1);
    return text::EqualsNoCase(system.codePage, keptName, name) && SamePlace(system, deferred.kept, path);
}

// A piece that filled the line buffer without reaching a line end: the line
// goes on in the next piece.
bool IsCutPiece(const std::string& piece) { return piece.size() == kLogLineBuffer - 1 && piece.back() != '\n'; }

}  // namespace

bool InstallLogFitsIn(platform::CodePage& codePage, const std::string& folder) {
    return platform::FitsInPathBuffer(path::Join(codePage, folder, kInstallLogName).size());
}

bool IsInsidePlace(platform::System& system, const std::string& path, const std::string& folder) {
    if (path.empty() || folder.empty()) return false;
    if (path::IsBelowFolder(system.codePage, path, folder)) return true;
    // Another spelling of the folder (an 8.3 name): one of the path's
    // parents is the folder itself. The walk ends at the root.
    const std::optional<platform::FileIdentity> target = system.files.IdentityOf(folder);
    if (!target) return false;
    for (std::string parent = path::ParentFolder(system.codePage, path::FullPath(system.codePage, path, ""));
         parent.size() > 2; parent = path::ParentFolder(system.codePage, parent)) {
        if (system.files.IdentityOf(parent) == target) return true;
    }
    return false;
}

std::optional<std::string> DeleteAsideAtRestart(platform::System& system, const std::string& path) {
    auto& files = system.files;
    const std::string folder = path::ParentFolder(system.codePage, path);
    if (folder.empty()) return std::nullopt;
    // The system makes the name unique by creating an empty file under it;
    // that file makes way for the one moved aside.
    const std::optional<std::string> aside = files.GetTempFileName(folder, kAsidePrefix);
    if (!aside) return std::nullopt;
    if (!files.DeleteFile(*aside) || !files.MoveFile(path, *aside)) {
        (void)files.DeleteFile(*aside);
        return std::nullopt;
    }
    if (DeleteAtRestart(system, *aside)) return aside;
    // Unregistered, the file goes back to its own name rather than stay
    // under one that nobody knows.
    (void)files.MoveFile(*aside, path);
    return std::nullopt;
}

std::string_view TagOf(LogEntryKind kind) {
    for (const auto& entry : kLogTags) {
        if (entry.kind == kind) return entry.tag;
    }
    return {};
}

bool ReadLogLine(platform::System& system, platform::FileHandle log, std::string& line) {
    if (!system.files.ReadLine(log, kLogLineBuffer, line)) return false;
    // The rest of a line longer than the buffer is read and ignored, so that
    // no text past its first piece is ever taken for an entry of its own. A
    // piece is measured in the bytes read, zero bytes included, so that a
    // zero byte cannot make a cut piece look like a whole line.
    std::string rest = line;
    while (IsCutPiece(rest) && system.files.ReadLine(log, kLogLineBuffer, rest)) {
    }
    // The text ends at the first zero byte, as it does for every reader that
    // takes the line as a C string.
    line.resize(std::min(line.find('\0'), line.size()));
    // A byte-order mark only ever stands at the start of a file, where an
    // editor that saves UTF-8 puts it; it is no part of the first entry.
    if (line.rfind(kUtf8ByteOrderMark, 0) == 0) line.erase(0, kUtf8ByteOrderMark.size());
    while (line.size() > 1 && static_cast<unsigned char>(line.back()) <= 0x20) line.pop_back();
    return true;
}

bool AppendLogLine(platform::System& system, const std::string& logPath, const std::string& text) {
    // Each entry is its own open, write and close; a failure drops the entry.
    return system.files.AppendText(logPath, text + "\n");
}

bool BeginsWithTag(std::string_view line, std::string_view tag) { return line.substr(0, tag.size()) == tag; }

std::optional<LogEntryKind> EntryKindOf(std::string_view line) {
    for (const auto& entry : kLogTags) {
        if (BeginsWithTag(line, entry.tag)) return entry.kind;
    }
    return std::nullopt;
}

std::optional<LogEntry> ParseLogEntry(platform::CodePage& codePage, std::string_view line) {
    for (const auto& entry : kLogTags) {
        if (!BeginsWithTag(line, entry.tag)) continue;
        LogEntry parsed{entry.kind, std::string(line.substr(entry.tag.size())), {}, std::nullopt};
        if (entry.operand == OperandForm::Copy) {
            CopyOperand halves = SplitInstallOperand(codePage, parsed.operand);
            parsed.source = std::move(halves.source);
            parsed.target = std::move(halves.target);
        }
        return parsed;
    }
    return std::nullopt;
}

CopyOperand SplitInstallOperand(platform::CodePage& codePage, std::string_view operand) {
    const std::size_t separator = text::FindChar(codePage, operand, '>');
    if (separator == text::npos) return {std::string(operand), std::nullopt};
    return {std::string(WithoutTrailingWhiteSpace(operand.substr(0, separator))), TargetAfter(operand, separator)};
}

std::string SplitRemovalOperand(platform::CodePage& codePage, std::string_view line, std::string_view tag) {
    // The annotation is found byte by byte, as the tags are.
    line = line.substr(0, line.find(" | "));
    if (line.size() < tag.size()) return {};
    const std::string_view operand = line.substr(tag.size());
    const std::size_t separator = text::FindChar(codePage, operand, '>');
    if (separator == text::npos) return std::string(operand);
    return TargetAfter(operand, separator);
}

void RemoveLoggedLinks(platform::System& system, const std::string& logPath) {
    platform::ScopedFile log(system.files, system.files.OpenText(logPath));
    if (!log) return;
    const ShellFolders shellFolders = ReadShellFolders(system);
    const std::string installFolder = path::ParentFolder(system.codePage, logPath);
    // Reading a shortcut's target needs the component system on this thread.
    (void)system.shell.CoInitialize();
    // Shortcuts first, so that their folders are empty when the second pass
    // comes to them.
    ForEachEntry(system, log.Get(), LogEntryKind::ShellLink, [&](const std::string& link) {
        if (MayDeleteLoggedLink(system, shellFolders, link, installFolder)) (void)system.files.DeleteFile(link);
    });
    system.files.Rewind(log.Get());
    ForEachEntry(system, log.Get(), LogEntryKind::MadeDir,
                 [&](const std::string& folder) { RemoveFolderAndEmptyParents(system, shellFolders, folder); });
}

void RemoveLoggedFiles(platform::System& system, const std::string& logPath, const std::string& folder,
                       std::optional<LogEntryKind> only, DeferredDeletions* deferred) {
    platform::ScopedFile log(system.files, system.files.OpenText(logPath));
    if (!log) return;
    std::string line;
    while (ReadLogLine(system, log.Get(), line)) {
        for (LogEntryKind kind : kFileTags) {
            if (only && *only != kind) continue;
            const std::string_view tag = TagOf(kind);
            if (!BeginsWithTag(line, tag)) continue;
            const std::string operand = SplitRemovalOperand(system.codePage, line, tag);
            if (path::StaysInsideFolder(system.codePage, operand))
                (void)DeleteMatchingFiles(system, operand, folder, deferred);
        }
    }
    // Files before folders: a listed folder can only go once it is empty.
    // Sub-folders go before the folders that hold them, whatever the order
    // of their entries, so that nested folders of the product all go.
    system.files.Rewind(log.Get());
    std::vector<std::string> subFolders;
    ForEachEntry(system, log.Get(), LogEntryKind::MakeDir, [&](const std::string& subFolder) {
        if (path::StaysInsideFolder(system.codePage, subFolder)) subFolders.push_back(subFolder);
    });
    std::stable_sort(subFolders.begin(), subFolders.end(), [&](const std::string& a, const std::string& b) {
        return Depth(system.codePage, a) > Depth(system.codePage, b);
    });
    // A listed folder that is a link goes as a link; one reached through a
    // link is another folder than the product's and stays.
    const std::string base = FolderPrefix(system.codePage, folder);
    for (const std::string& subFolder : subFolders) {
        if (!LeadsThroughLink(system, base, subFolder))
            (void)system.files.RemoveDirectory(path::Join(system.codePage, folder, subFolder));
    }
}

int DeleteMatchingFiles(platform::System& system, const std::string& pattern, const std::string& folder,
                        DeferredDeletions* deferred) {
    auto& files = system.files;
    const std::string base = FolderPrefix(system.codePage, folder);
    // A pattern in a sub-folder that is (or lies below) a link would search
    // the link's target: nothing there is the product's.
    if (LeadsThroughLink(system, base, pattern)) return 0;
    platform::FindData found;
    platform::ScopedFind search(files, files.FindFirst(base + pattern, found));
    if (!search) return 0;

    // Matches lie in the pattern's sub-folder, if it names one; it ends at
    // the last "\\" or "/", as it does for the search.
    const std::size_t lastSlash = product::path::LastSeparator(system.codePage, pattern);
    const std::string matchFolder = base + (lastSlash == text::npos ? std::string() : pattern.substr(0, lastSlash + 1));
    const std::string mask = lastSlash == text::npos ? pattern : pattern.substr(lastSlash + 1);
    int deleted = 0;
    do {
        // Folders, "." and ".." among them, cannot be deleted as files; they
        // are passed by without touching their attributes, which for "." and
        // ".." would be those of the folder itself and of its parent.
        if (found.attributes & platform::attr::Directory) continue;
        // The search also matches generated 8.3 short names ("*.lpl" finds
        // "Backup.lplx" by "BACKUP~1.LPL"); only the long name counts.
        if (!platform::MatchesWildcard(system.codePage, found.name, mask)) continue;
        const std::string path = matchFolder + found.name;
        // A path that the path buffer cannot hold is not deleted.
        if (!platform::FitsInPathBuffer(path.size())) continue;
        if (deferred != nullptr && IsKept(system, *deferred, found.name, path)) continue;
        if (DeleteMatchedFile(system, path, deferred)) ++deleted;
    } while (files.FindNext(search.Get(), found));
    return deleted;
}

}  // namespace product
