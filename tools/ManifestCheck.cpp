/*
 * Checks a release folder's manifest against the way setup.exe and the uninstaller read it, and
 * collects findings with line, column and severity. ManifestChecker::Run first vets the raw bytes,
 * then reads the lines through the product's own log reader on a simulated machine. It classifies
 * each line by tag and checks the entries in file order, so the state built up along the way
 * (folders made, targets seen, sources installed, whether a "File Copy: " came first) reflects
 * only earlier lines. It then reports unshipped release files and folders a simulated install and
 * uninstall leaves behind, and sorts the findings by position.
 */
#include "tools/ManifestCheck.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <optional>
#include <set>

#include "product/Paths.h"
#include "product/Product.h"
#include "platform/Wildcard.h"
#include "platform/sim/Machine.h"
#include "tools/PeImage.h"
#include "tools/Preview.h"
#include "tools/SimulatedWindows.h"
#include "tools/WindowsNames.h"
#include "product/InstallLog.h"

namespace tools {

namespace {

using product::LogEntryKind;

// The most bytes of a line the reader keeps, one less than product::kLogLineBuffer. A longer line
// is reported at the first byte past this limit.
constexpr std::size_t kLongestLine = product::kLogLineBuffer - 1;
// Limit on the full path, checked in CheckTarget and CheckMakeDir against the default 64-bit
// installation folder joined with the relative name.
constexpr std::size_t kLongestPath = 259;
// A tag begins a line within this many bytes of its colon, or it is a note.
constexpr std::size_t kLongestTagHead = 24;
// A head this close to a tag (edits of one character) is a misspelt tag.
constexpr std::size_t kNearMiss = 2;
// CheckBytes treats the first of these bytes as the end of the text: lines after it are neither
// checked nor counted.
constexpr char kCtrlZ = '\x1A';

// Files of the release that setup.exe itself uses from the setup folder;
// no entry needs to install them.
constexpr std::array<const char*, 3> kSetupFolderFiles{kSetupProgramName, product::kInstallLogName, kAgreementName};

// The entries whose operand names files for setup.exe to copy.
bool Installs(LogEntryKind kind) {
    // The three kinds that copy files into the installation.
    return kind == LogEntryKind::FileCopy || kind == LogEntryKind::FileCopyX64 || kind == LogEntryKind::FileCopyInd;
}
// This adds the two kinds that name files but copy nothing. CheckCopyEntry gives those only the
// removal checks.
bool NamesFiles(LogEntryKind kind) { return Installs(kind) || kind == LogEntryKind::FileOverwrite || kind == LogEntryKind::FileDel; }

bool HasWildcards(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

std::string Quote(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string Lower(std::string_view text) { return FoldCase(std::string(text)); }

// Levenshtein distance with one rolling row. row[j] holds the distance between a's first i
// characters and b's first j, and diagonal keeps the previous row's value at j-1 before it is
// overwritten. Example: "make dri:" against "make dir:" gives 2, two substitutions.
std::size_t EditDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// Splits at both separators and keeps empty parts: "a\b" gives {"a","b"}, "\a" gives {"","a"}, and
// "" gives {""}. CheckNames therefore also sees the empty name of a doubled or trailing separator.
std::vector<std::string> PathParts(std::string_view path) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '\\' || c == '/') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

// Converts a zero-based byte offset into the one-based column of a finding.
int Column(std::size_t offset) { return static_cast<int>(offset) + 1; }

// One manifest entry as the checks see it.
struct Entry {
    int line = 0;
    LogEntryKind kind{};
    std::string text;  // the whole line as setup.exe reads it
    // The tag's length, so operand starts at this offset in text; findings about the whole operand
    // use operandAt + 1 as their column.
    std::size_t operandAt = 0;
    std::string operand;
};

// State accumulates during Run (findings, entries, files on the simulated machine), so each
// checker serves one run, as CheckRelease builds it.
class ManifestChecker {
public:
    explicit ManifestChecker(const ReleaseFolder& release) : release_(release) {}

    std::vector<Finding> Run();

private:
    void Add(int line, std::size_t column, Severity severity, std::string message) {
        findings_.push_back({line, static_cast<int>(column), severity, std::move(message)});
    }
    void Error(int line, std::size_t column, std::string message) { Add(line, column, Severity::Error, std::move(message)); }
    void Warning(int line, std::size_t column, std::string message) {
        Add(line, column, Severity::Warning, std::move(message));
    }

    bool CheckBytes(const std::string& bytes);
    std::vector<std::string> ReadLines(const std::string& bytes);
    void DiagnoseUntagged(int line, const std::string& text);
    void CheckEntry(const Entry& entry);
    void CheckCopyEntry(const Entry& entry);
    void CheckMakeDir(const Entry& entry);
    bool CheckStaysInside(const Entry& entry, std::string_view part, const char* folder);
    void CheckNames(const Entry& entry, std::string_view path, bool patternLast);
    void CheckNonAscii(const Entry& entry, std::string_view text);
    std::optional<std::vector<const ReleaseEntry*>> Sources(const Entry& entry, const product::CopyOperand& halves);
    void CheckImages(const Entry& entry, const std::vector<const ReleaseEntry*>& sources);
    void CheckTarget(const Entry& entry, const std::string& target, bool& folderReported);
    void CheckWildcardRemoval(const Entry& entry, const std::string& removal);
    void CheckUnshipped(int afterLastLine);
    void CheckLeftovers();

    const ReleaseFolder& release_;
    sim::Machine machine_;  // its code page and file system read the manifest as setup.exe does
    std::vector<Finding> findings_;
    std::vector<Entry> entries_;
    std::map<std::string, std::pair<std::string, int>> targets_;  // folded target -> spelling, line
    std::set<std::string> madeFolders_;                           // folded "Make Dir: " folders so far
    std::set<std::string> installedSources_;                      // folded release paths
    // Set by the first "File Copy: " entry that matched sources; a "Make Dir: " line before that
    // is an error.
    bool installFolderMade_ = false;
};

// --- The bytes of the file -----------------------------------------------------------------

// Line by line as the reader splits them (at LF; CR LF is one line end).
// False when the manifest is no text at all, and nothing more is checked.
bool ManifestChecker::CheckBytes(const std::string& bytes) {
    std::size_t lineStart = 0;
    int line = 1;
    // When no CTRL-Z is found, npos is the largest size_t, so std::min leaves end at the file's
    // size.
    const std::size_t ctrlZ = bytes.find(kCtrlZ);
    const std::size_t end = std::min(ctrlZ, bytes.size());
    if (bytes.rfind(product::kUtf8ByteOrderMark, 0) == 0)
        Warning(1, 1, "the manifest begins with a UTF-8 byte-order mark: setup.exe skips it, but reads every name "
                      "in the customer's ANSI code page, not as UTF-8");
    while (lineStart <= end) {
        std::size_t lineEnd = bytes.find('\n', lineStart);
        if (lineEnd == std::string::npos || lineEnd > end) lineEnd = end;
        std::string_view text(bytes.data() + lineStart, lineEnd - lineStart);
        // A NUL byte stops all further checks: the later steps read the bytes as text lines.
        if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
            Error(line, Column(nul), "the manifest is not text: it holds a NUL byte, which ends the line for "
                                     "setup.exe; is this the right file?");
            return false;
        }
        // One CR before the LF belongs to the line end; any CR still left is a lone CR inside the
        // line.
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        if (const std::size_t cr = text.find('\r'); cr != std::string_view::npos)
            Error(line, Column(cr), "a line ends in CR alone: setup.exe ends lines only at LF, so it reads the "
                                    "lines after it as part of this one");
        std::string_view kept = text;
        while (kept.size() > 1 && static_cast<unsigned char>(kept.back()) <= 0x20) kept.remove_suffix(1);
        if (kept.size() > kLongestLine)
            Error(line, kLongestLine + 1, "the line is " + std::to_string(kept.size()) +
                                              " bytes long: setup.exe reads only its first " +
                                              std::to_string(kLongestLine) + " and skips the rest");
        // Breaking here, rather than advancing, leaves line at the number of the last line, which
        // is the line of the CTRL-Z when there is one.
        if (lineEnd >= end) break;
        lineStart = lineEnd + 1;
        ++line;
    }
    if (ctrlZ != std::string::npos) {
        const std::size_t lineEnd = bytes.rfind('\n', ctrlZ);
        // The column is counted from the last LF before the CTRL-Z. For "ab\ncd" followed by
        // CTRL-Z, the LF is at 2 and CTRL-Z at 5, so the offset is 2 and the column is 3.
        const std::size_t column = lineEnd == std::string::npos ? ctrlZ : ctrlZ - lineEnd - 1;
        Error(line, Column(column), "a CTRL-Z byte: setup.exe reads the manifest as text and stops here, so "
                                    "nothing after it is read");
    }
    return true;
}

// The lines exactly as setup.exe reads them, with the program's own reader.
std::vector<std::string> ManifestChecker::ReadLines(const std::string& bytes) {
    // The bytes become a file on the simulated drive, so the product's ReadLogLine reads them
    // through the machine's text-open path and code page.
    const std::string path = "C:\\release\\" + std::string(product::kInstallLogName);
    machine_.files.AddFile(path, bytes);
    platform::System& system = machine_.System();
    platform::ScopedFile file(system.files, system.files.OpenText(path));
    std::vector<std::string> lines;
    std::string line;
    while (file && product::ReadLogLine(system, file.Get(), line)) lines.push_back(line);
    return lines;
}

// --- Tags ----------------------------------------------------------------------------------

void ManifestChecker::DiagnoseUntagged(int line, const std::string& text) {
    // Empty lines and lines beginning with ';' or '#' are notes and draw no finding.
    if (text.empty() || text[0] == ';' || text[0] == '#') return;
    const std::size_t firstText = text.find_first_not_of(" \t");
    if (firstText == std::string::npos) return;
    if (firstText > 0) {
        const std::string rest = Lower(text.substr(firstText));
        for (const auto& tag : product::kLogTags) {
            // Each tag is compared without its last character, the blank after the colon, and
            // case-insensitively, so an indented "file copy:x" is still caught here.
            if (rest.rfind(Lower(tag.tag.substr(0, tag.tag.size() - 1)), 0) == 0) {
                Error(line, 1, "the tag " + Quote(tag.tag) + " must begin the line: setup.exe ignores a line that "
                               "begins with a blank");
                return;
            }
        }
    }
    const std::string lower = Lower(text);
    for (const auto& tag : product::kLogTags) {
        const std::string_view bare = tag.tag.substr(0, tag.tag.size() - 1);  // without its blank
        // The three tests run in order for each tag. First the bare tag alone, then the tag
        // followed by something other than a blank ("File Copy:x", reported at the byte after the
        // colon), then the tag in other letter case.
        if (text == bare) {
            Error(line, 1, Quote(tag.tag) + " has nothing after it: name a file or folder");
            return;
        }
        if (text.rfind(bare, 0) == 0) {
            Error(line, bare.size() + 1, "the tag " + Quote(tag.tag) + " needs one blank after its colon: setup.exe "
                                         "ignores this line");
            return;
        }
        if (lower.rfind(Lower(bare), 0) == 0) {
            Error(line, 1, Quote(text.substr(0, bare.size())) + " is not a tag: tags are case-sensitive; write " +
                               Quote(tag.tag));
            return;
        }
    }
    const std::size_t colon = text.find(':');
    // head is the text up to and including the first colon, but only when that colon falls within
    // kLongestTagHead bytes; otherwise it is empty.
    const std::string head = colon != std::string::npos && colon < kLongestTagHead ? text.substr(0, colon + 1) : "";
    // best starts one above kNearMiss, so only distances up to kNearMiss qualify. The strict <
    // keeps the earlier tag on a tie.
    std::size_t best = kNearMiss + 1;
    std::string_view nearest;
    for (const auto& tag : product::kLogTags) {
        const std::string bare = Lower(tag.tag.substr(0, tag.tag.size() - 1));
        // The line's first bytes, as many as the tag's bare length, are compared, and so is the
        // head when there is one; the smaller distance counts.
        std::size_t distance = EditDistance(lower.substr(0, bare.size()), bare);
        if (!head.empty()) distance = std::min(distance, EditDistance(Lower(head), bare));
        if (distance < best) {
            best = distance;
            nearest = tag.tag;
        }
    }
    if (!nearest.empty()) {
        // The message shows the head, or else as many leading bytes as the suggested tag has
        // without its blank.
        const std::string shown = head.empty() ? text.substr(0, nearest.size() - 1) : head;
        Error(line, 1, "unknown tag " + Quote(shown) + ": did you mean " + Quote(nearest) + "? setup.exe ignores "
                       "this line");
        return;
    }
    // With no near tag, only a head that looks like a word tag draws a warning, such as "Version
    // 2:": a letter first, then letters, digits or blanks up to the colon.
    const bool looksLikeTag = !head.empty() && std::isalpha(static_cast<unsigned char>(head[0])) &&
                              std::all_of(head.begin(), head.end() - 1, [](char c) {
                                  return std::isalnum(static_cast<unsigned char>(c)) || c == ' ';
                              });
    if (looksLikeTag)
        Warning(line, 1, Quote(head) + " is not a tag: setup.exe ignores this line (begin a note with \";\")");
}

// --- Entries -------------------------------------------------------------------------------

bool ManifestChecker::CheckStaysInside(const Entry& entry, std::string_view part, const char* folder) {
    if (product::path::StaysInsideFolder(machine_.codePage, part)) return true;
    // Chooses the wording only. A drive colon, an empty part or a leading separator is "not
    // relative"; any other refusal, such as "..\x", "climbs out".
    const bool absolute = part.find(':') != std::string_view::npos || part.empty() || part[0] == '\\' || part[0] == '/';
    const std::size_t at = entry.text.find(part);
    Error(entry.line, at == std::string::npos ? entry.operandAt + 1 : Column(at),
          Quote(part) + (absolute ? " is not relative to " : " climbs out of ") + folder +
              ": setup.exe refuses the entry, and the uninstaller passes over it");
    return false;
}

void ManifestChecker::CheckNames(const Entry& entry, std::string_view path, bool patternLast) {
    const std::vector<std::string> parts = PathParts(path);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto problem = ProblemWithName(parts[i], patternLast && i + 1 == parts.size());
        if (!problem) continue;
        // The search starts at the operand, so a part that also appears in the tag is not located
        // inside the tag. Only the first faulty part is reported, because of the return below.
        std::size_t at = entry.text.find(parts[i], entry.operandAt);
        const std::size_t column = at == std::string::npos ? entry.operandAt + 1 : Column(at);
        if (problem->verdict == NameVerdict::Refused) {
            Error(entry.line, column, "Windows refuses the name " + Quote(parts[i]) + " (" + problem->why + ")");
        } else {
            Warning(entry.line, column, "Windows drops " + problem->why + " from " + Quote(parts[i]) +
                                            ": the name on the customer's machine differs from the manifest");
        }
        return;
    }
}

void ManifestChecker::CheckNonAscii(const Entry& entry, std::string_view text) {
    const std::size_t at = FirstNonAscii(text);
    if (at == std::string_view::npos) return;
    // The column is the part's first occurrence in the line plus the offset of its first non-ASCII
    // byte.
    const std::size_t column = entry.text.find(text) == std::string::npos ? entry.operandAt + 1
                                                                          : Column(entry.text.find(text) + at);
    Warning(entry.line, column, Quote(text) + " is not plain ASCII: setup.exe reads it in the customer's ANSI code "
                                "page, where it may name another file");
}

// The release's files that an install entry copies; none when it copies nothing.
std::optional<std::vector<const ReleaseEntry*>> ManifestChecker::Sources(const Entry& entry,
                                                                         const product::CopyOperand& halves) {
    const std::size_t column = entry.operandAt + 1;
    // With ">" the source must name exactly one release file. Without it, the source splits into a
    // folder and a name mask, which is matched against that folder's direct children.
    if (halves.target) {
        if (HasWildcards(halves.source)) {
            Error(entry.line, column, "with \">\" the source must be one file, not the pattern " + Quote(halves.source));
            return std::nullopt;
        }
        const ReleaseEntry* file = release_.Find(halves.source);
        if (file == nullptr || file->folder) {
            Error(entry.line, column, Quote(halves.source) + (file ? " is a folder" : " is not in the release folder") +
                                          ": nothing is installed");
            return std::nullopt;
        }
        return std::vector<const ReleaseEntry*>{file};
    }
    const std::string folder = FolderOf(halves.source);
    const std::string mask = NameOf(halves.source);
    std::vector<const ReleaseEntry*> files;
    for (std::size_t index : release_.Children(folder)) {
        const ReleaseEntry& candidate = release_.entries[index];
        if (!platform::MatchesWildcard(machine_.codePage, NameOf(candidate.path), mask)) continue;
        // One matched folder rejects the whole entry, even after files have matched. "Docs\*.*"
        // over a Docs holding a sub-folder "img" draws this error.
        if (candidate.folder) {
            Error(entry.line, column, Quote(halves.source) + " also matches the folder " + Quote(candidate.path) +
                                          ": setup.exe stops copying at the first folder it meets, so the files "
                                          "after it are not installed");
            return std::nullopt;
        }
        files.push_back(&candidate);
    }
    if (files.empty()) {
        Error(entry.line, column, Quote(halves.source) + " matches no file of the release folder: nothing is installed");
        return std::nullopt;
    }
    return files;
}

void ManifestChecker::CheckImages(const Entry& entry, const std::vector<const ReleaseEntry*>& sources) {
    for (const ReleaseEntry* source : sources) {
        // Each source is classified separately, so one entry can draw an error for every file its
        // pattern matched.
        const ImageKind kind = ClassifyImage(source->bytes);
        if (entry.kind == LogEntryKind::FileCopyX64 && !Is64Bit(kind)) {
            Error(entry.line, entry.operandAt + 1, Quote(source->path) + " is not a 64-bit program: it is " +
                                                       DescribeImage(kind));
        }
        if (entry.kind == LogEntryKind::FileCopyInd && !IsLibrary(kind)) {
            Error(entry.line, entry.operandAt + 1, Quote(source->path) + " is not a library: it is " +
                                                       DescribeImage(kind) + ", and setup.exe asks Windows to load it");
        }
    }
}

void ManifestChecker::CheckTarget(const Entry& entry, const std::string& target, bool& folderReported) {
    const std::string folder = FolderOf(target);
    // folderReported is shared by all sources of one entry, so a missing folder is reported once
    // per entry, not once per file.
    if (!folder.empty() && !madeFolders_.count(FoldCase(folder)) && !folderReported) {
        Error(entry.line, entry.operandAt + 1, Quote(target) + " goes into " + Quote(folder) +
                                                   ", which no earlier \"Make Dir: \" line makes: the copy fails");
        folderReported = true;
    }
    const std::string full = DefaultInstallFolder(Bitness::Windows64) + "\\" + target;
    if (full.size() > kLongestPath) {
        Error(entry.line, entry.operandAt + 1, Quote(full) + " is " + std::to_string(full.size()) +
                                                   " characters long: Windows paths hold at most " +
                                                   std::to_string(kLongestPath));
    }
    // The first line to install a target is remembered. A later line with the same spelling
    // replaces it; a later line differing only in case is the same file on Windows.
    const auto [it, added] = targets_.emplace(FoldCase(target), std::make_pair(target, entry.line));
    if (added) return;
    const auto& [spelling, line] = it->second;
    if (spelling == target) {
        Warning(entry.line, entry.operandAt + 1, Quote(target) + " is also installed by line " +
                                                     std::to_string(line) + ": the later copy replaces it");
    } else {
        Warning(entry.line, entry.operandAt + 1, Quote(target) + " and " + Quote(spelling) + " (line " +
                                                     std::to_string(line) +
                                                     ") differ only in letter case: on Windows they are one file");
    }
}

// A wildcard takes, at uninstallation, every file of its folder that
// matches it. In the installation folder's root (which may be a folder the
// customer already used, given with "-instdir") and on lines that only
// delete, that is more than the release ships.
void ManifestChecker::CheckWildcardRemoval(const Entry& entry, const std::string& removal) {
    if (!HasWildcards(removal)) return;
    const std::string folder = FolderOf(removal);
    // Wildcard installs inside sub-folders pass, since those folders are the release's own. Root
    // installs and delete-only lines are warned about.
    if (!folder.empty() && Installs(entry.kind)) return;
    std::string shipped;
    // Lists the release's files that the pattern matches, to show how much less the release ships
    // than the pattern deletes.
    for (std::size_t index : release_.Children(folder)) {
        const ReleaseEntry& file = release_.entries[index];
        if (!file.folder && platform::MatchesWildcard(machine_.codePage, NameOf(file.path), NameOf(removal)))
            shipped += (shipped.empty() ? "" : ", ") + file.path;
    }
    const std::string where = folder.empty() ? "the installation folder" : Quote(folder) + " in the installation folder";
    Warning(entry.line, entry.operandAt + 1,
            "at uninstallation " + Quote(removal) + " deletes every file of " + where + " that matches it" +
                (shipped.empty() ? std::string(", none of which the release ships")
                                 : ", not only the release's " + shipped) +
                ": the customer's own files there go too; name the files instead");
}

void ManifestChecker::CheckCopyEntry(const Entry& entry) {
    platform::CodePage& codePage = machine_.codePage;
    const std::string removal = product::SplitRemovalOperand(codePage, entry.text, product::TagOf(entry.kind));
    // The order of checks matters. A name that begins with a blank ends the checks at once, and
    // delete-only kinds get only the three removal checks before returning.
    if (entry.operand.empty() || entry.operand[0] == ' ' || entry.operand[0] == '\t') {
        Error(entry.line, entry.operandAt + 1, "the name begins with a blank: setup.exe takes it as part of the name");
        return;
    }
    CheckNonAscii(entry, entry.operand);
    if (!Installs(entry.kind)) {
        if (!CheckStaysInside(entry, removal, "the installation folder")) return;
        CheckNames(entry, removal, true);
        CheckWildcardRemoval(entry, removal);
        return;
    }
    // " | " passes to setup.exe as part of the name, so it is rejected before the operand is split
    // at ">".
    if (const std::size_t note = entry.operand.find(" | "); note != std::string::npos) {
        Error(entry.line, entry.operandAt + note + 1, "setup.exe reads " + Quote(entry.operand.substr(note)) +
                                                          " as part of the file name: only the uninstaller drops a "
                                                          "note after \" | \"");
        return;
    }
    const product::CopyOperand halves = product::SplitInstallOperand(codePage, entry.operand);
    if (!CheckStaysInside(entry, halves.source, "the release folder")) return;
    if (halves.target && !CheckStaysInside(entry, *halves.target, "the installation folder")) return;
    // With a target, its names are checked as plain names; without one, the source's last part may
    // be a pattern.
    CheckNames(entry, halves.target ? *halves.target : halves.source, !halves.target);
    const auto sources = Sources(entry, halves);
    if (!sources) return;
    CheckImages(entry, *sources);
    bool folderReported = false;
    for (const ReleaseEntry* source : *sources) {
        installedSources_.insert(FoldCase(source->path));
        // Without ">", each matched file's own name is checked too, since the pattern alone does
        // not show it.
        if (!halves.target) CheckNames(entry, NameOf(source->path), false);
        CheckTarget(entry, halves.target ? *halves.target : source->path, folderReported);
    }
    // Only a plain "File Copy: " whose sources were found marks the installation folder as made.
    // An entry that failed earlier returned above.
    if (entry.kind == LogEntryKind::FileCopy) installFolderMade_ = true;
    CheckWildcardRemoval(entry, removal);
}

void ManifestChecker::CheckMakeDir(const Entry& entry) {
    const std::string& folder = entry.operand;
    if (!CheckStaysInside(entry, folder, "the installation folder")) return;
    CheckNames(entry, folder, false);
    CheckNonAscii(entry, folder);
    const std::string parent = FolderOf(folder);
    // The missing-parent error takes precedence. The "before the first File Copy" error is raised
    // only when the parent is fine, including for a top-level folder.
    if (!parent.empty() && !madeFolders_.count(FoldCase(parent))) {
        Error(entry.line, entry.operandAt + 1, "\"Make Dir: " + folder + "\" comes before any \"Make Dir: " + parent +
                                                   "\": setup.exe makes one folder level at a time, so " + folder +
                                                   " is not made");
    } else if (!installFolderMade_) {
        Error(entry.line, entry.operandAt + 1, "\"Make Dir: " + folder + "\" comes before the first \"File Copy: \": "
                                               "on a fresh installation the installation folder does not exist yet, "
                                               "so " + folder + " is not made");
    }
    const std::string full = DefaultInstallFolder(Bitness::Windows64) + "\\" + folder;
    if (full.size() > kLongestPath)
        Error(entry.line, entry.operandAt + 1, Quote(full) + " is " + std::to_string(full.size()) +
                                                   " characters long: Windows paths hold at most " +
                                                   std::to_string(kLongestPath));
    // The folder is recorded even when an error was reported, so its sub-folders are not reported
    // again for it.
    madeFolders_.insert(FoldCase(folder));
}

void ManifestChecker::CheckEntry(const Entry& entry) {
    switch (entry.kind) {
        case LogEntryKind::MakeDir:
            CheckMakeDir(entry);
            return;
        // These kinds are rejected outright. Any other kind that names no files passes without
        // checks.
        case LogEntryKind::MadeDir:
        case LogEntryKind::ShellLink:
            Error(entry.line, 1, Quote(product::TagOf(entry.kind)) + " lines are written by setup.exe into the "
                                 "installed log, not by the maker: the uninstaller would delete what this one names");
            return;
        default:
            if (NamesFiles(entry.kind)) CheckCopyEntry(entry);
    }
}

// --- The folder as a whole -------------------------------------------------------------------

void ManifestChecker::CheckUnshipped(int afterLastLine) {
    for (const auto& file : release_.entries) {
        // Every shipped file, compared case-folded, that no install entry took as a source is a
        // candidate for the warning.
        if (file.folder || installedSources_.count(FoldCase(file.path))) continue;
        // Only files in the release folder's root with one of the setup-folder names are exempt.
        const bool setupFile = FolderOf(file.path).empty() &&
                               std::any_of(kSetupFolderFiles.begin(), kSetupFolderFiles.end(),
                                           [&](const char* name) { return FoldCase(file.path) == FoldCase(name); });
        // The line after the last one sorts these warnings after every per-line finding.
        if (!setupFile) Warning(afterLastLine, 1, "no entry installs " + Quote(file.path));
    }
}

// What a real installation and uninstallation leave of the folders that
// "Make Dir: " lines name.
void ManifestChecker::CheckLeftovers() {
    // Runs a full simulated installation and uninstallation of the release. A setup exit code of 1
    // means the preview stopped at once, reported without a position.
    const PreviewReport preview = RunPreview(release_, PreviewOptions{});
    if (preview.setupExit == 1)
        Error(0, 0, "setup.exe stops at once as a damaged setup: the release folder needs " +
                        std::string(product::kProductExecutable) + " with a version");
    const std::string prefix = FoldCase(preview.installDir + "\\");
    for (const Leftover& leftover : preview.leftovers) {
        // Only items under the installation folder that are not gone count. Each is reported at
        // the first "Make Dir: " whose folder matches it case-folded; other leftovers are passed
        // over.
        if (leftover.gone || FoldCase(leftover.item).rfind(prefix, 0) != 0) continue;
        const std::string relative = leftover.item.substr(prefix.size());
        for (const Entry& entry : entries_) {
            if (entry.kind == LogEntryKind::MakeDir && FoldCase(entry.operand) == FoldCase(relative)) {
                Warning(entry.line, 1, relative + " stays behind at uninstallation: " + leftover.reason);
                break;
            }
        }
    }
}

std::vector<Finding> ManifestChecker::Run() {
    const ReleaseEntry* manifest = release_.Find(product::kInstallLogName);
    // Without a manifest, the only finding is this one.
    if (manifest == nullptr || manifest->folder) {
        Error(0, 0, "the release folder has no manifest " + std::string(product::kInstallLogName));
        return findings_;
    }
    // When CheckBytes fails, the lines, the unshipped files and the preview are all skipped.
    if (CheckBytes(manifest->bytes)) {
        const std::vector<std::string> lines = ReadLines(manifest->bytes);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const int line = static_cast<int>(i) + 1;
            const auto kind = product::EntryKindOf(lines[i]);
            if (!kind) {
                DiagnoseUntagged(line, lines[i]);
                continue;
            }
            const std::size_t tagSize = product::TagOf(*kind).size();
            entries_.push_back({line, *kind, lines[i], tagSize, lines[i].substr(tagSize)});
            CheckEntry(entries_.back());
        }
        CheckUnshipped(static_cast<int>(lines.size()) + 1);
        CheckLeftovers();
    }
    std::stable_sort(findings_.begin(), findings_.end(), [](const Finding& a, const Finding& b) {
        return a.line != b.line ? a.line < b.line : a.column < b.column;
    });
    return findings_;
}

}  // namespace

std::vector<Finding> CheckRelease(const ReleaseFolder& release) { return ManifestChecker(release).Run(); }

std::string FormatFinding(const Finding& finding) {
    std::string out = product::kInstallLogName;
    if (finding.line > 0) out += ":" + std::to_string(finding.line) + ":" + std::to_string(finding.column);
    out += finding.severity == Severity::Error ? ": error: " : ": warning: ";
    return out + finding.message;
}

// Exit code 0 means no findings, 1 means warnings only, and 2 means at least one error.
int ExitCodeFor(const std::vector<Finding>& findings) {
    if (findings.empty()) return 0;
    const bool error = std::any_of(findings.begin(), findings.end(),
                                   [](const Finding& f) { return f.severity == Severity::Error; });
    return error ? 2 : 1;
}

}  // namespace tools
