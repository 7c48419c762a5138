#pragma once
// The install log: the line-oriented format of the manifest that comes with
// the product files, of the log that an installation leaves in its folder
// (the manifest plus the program group folder and every shortcut) and of
// the older install.log. Lines are ANSI text; an entry is one line that
// begins, at its first byte, with one of the tags below. This file also
// holds the line reader and writer that every reader and writer of the
// format uses, and the removal operations that undo what a log records.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/System.h"
#include "product/Place.h"

namespace product {

enum class LogEntryKind { FileCopy, FileCopyX64, FileCopyInd, FileOverwrite, FileDel, MakeDir, MadeDir, ShellLink };

// How an entry's operand reads: a copy operand (a name or pattern, or a
// source ">" target), a folder relative to the installation folder, or an
// absolute path.
enum class OperandForm { Copy, RelativeFolder, AbsolutePath };

struct LogTag {
    LogEntryKind kind;
    std::string_view tag;  // exact, case-sensitive, with its colon and one blank
    OperandForm operand;
};

inline constexpr std::array<LogTag, 8> kLogTags{{
    {LogEntryKind::FileCopy, "File Copy: ", OperandForm::Copy},
    {LogEntryKind::FileCopyX64, "File Copy x64: ", OperandForm::Copy},
    {LogEntryKind::FileCopyInd, "File Copy ind: ", OperandForm::Copy},
    {LogEntryKind::FileOverwrite, "File Overwrite: ", OperandForm::Copy},
    {LogEntryKind::FileDel, "File Del: ", OperandForm::Copy},
    {LogEntryKind::MakeDir, "Make Dir: ", OperandForm::RelativeFolder},
    {LogEntryKind::MadeDir, "Made Dir: ", OperandForm::AbsolutePath},
    {LogEntryKind::ShellLink, "Shell Link: ", OperandForm::AbsolutePath},
}};

// The tag of a kind, as the table gives it.
[[nodiscard]] std::string_view TagOf(LogEntryKind kind);

// True when the install log's path in the folder fits in a path buffer: the
// folder, a "\" unless it ends in one, and the log's name, in at most 259
// bytes. A folder that fails cannot hold an installation.
[[nodiscard]] bool InstallLogFitsIn(platform::CodePage& codePage, const std::string& folder);

// The size of the line buffer: a line is read in pieces of at most 511 bytes.
inline constexpr std::size_t kLogLineBuffer = 512;

// A parsed line. For copy operands, the source is the text before the first
// ">" without its trailing white space (or the whole operand), and the
// target the text after it without its leading white space (none without a
// ">"). Other kinds leave both empty.
struct LogEntry {
    LogEntryKind kind;
    std::string operand;
    std::string source;
    std::optional<std::string> target;
};

// The two halves of a copy operand as the installer reads it.
struct CopyOperand {
    std::string source;
    std::optional<std::string> target;
};

// The UTF-8 byte-order mark that some editors write at the start of a file.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// Reads the next line of a log opened with FileSystem::OpenText: at most 511
// bytes, up to and including the first line feed. Of a longer line the
// pieces after the first are read and ignored, whatever they begin with;
// pieces are counted in bytes read, so a zero byte neither cuts a line short
// nor hides its end. The line's text ends at its first zero byte. A
// byte-order mark that begins the line is dropped. Trailing bytes of value
// 0x20 or less are removed, but never the line's first byte. False at the
// end of the file.
[[nodiscard]] bool ReadLogLine(platform::System& system, platform::FileHandle log, std::string& line);

// Appends the text and a line end to the log in text mode, creating the file
// when it is missing. A log that cannot be opened loses the entry; false then.
bool AppendLogLine(platform::System& system, const std::string& logPath, const std::string& text);

// True when the line begins, at its very first byte, with the tag, compared
// byte for byte and case-sensitively.
[[nodiscard]] bool BeginsWithTag(std::string_view line, std::string_view tag);
// The kind whose tag begins the line; none for every other line.
[[nodiscard]] std::optional<LogEntryKind> EntryKindOf(std::string_view line);
// The line as an entry; none when no tag begins it.
[[nodiscard]] std::optional<LogEntry> ParseLogEntry(platform::CodePage& codePage, std::string_view line);

// The installer's reading of a copy operand: split at the first ">" (found
// character by character, so that the second byte of a double-byte
// character is never taken for it); the source loses its trailing and the
// target its leading white space (blank and 0x09 to 0x0D). The installer
// knows no annotation: a " | " stays part of the operand.
[[nodiscard]] CopyOperand SplitInstallOperand(platform::CodePage& codePage, std::string_view operand);

// The uninstaller's reading of a line of that tag: the line is cut at its
// first " | " (an annotation), the tag is dropped, and of a "source >
// target" only the target is kept, without its leading white space. The
// result names the installed file or files.
[[nodiscard]] std::string SplitRemovalOperand(platform::CodePage& codePage, std::string_view line,
                                              std::string_view tag);

// True when the path lies strictly below the folder: canonically, or
// through one of its parent folders that is the folder's same place.
[[nodiscard]] bool IsInsidePlace(platform::System& system, const std::string& path, const std::string& folder);

// The prefix of the unique name that a file in use is moved aside to before
// its deletion at the next system start.
inline constexpr const char* kAsidePrefix = "del";

// Moves a file in use aside to a new unique name in its own folder and has
// that name deleted at the next system start. Only that name is ever
// registered: the file's own path may be written again before the restart
// (by a new installation), and the restart must not take the new file.
// Returns the name the file waits under; none when it could not be moved
// or registered (it then stays where it is, and nothing is registered).
[[nodiscard]] std::optional<std::string> DeleteAsideAtRestart(platform::System& system, const std::string& path);

// Files in use that a removal could not delete. When a removal is given one,
// it moves each such file aside and has it deleted at the next system start
// (see DeleteAsideAtRestart) and records the name it waits under here;
// without one, files in use simply stay.
struct DeferredDeletions {
    std::vector<std::string> paths;
    // A file that the removal leaves to its caller, whatever entry names or
    // matches it: the installed uninstaller, which goes after everything the
    // logs name so that an interrupted removal can be run again.
    std::string kept;
};

// Deletes the shortcut that every "Shell Link: " entry names, then, reading
// the log again from its start, removes the folder of every "Made Dir: "
// entry and its parents for as long as each removal succeeds. A shortcut
// goes only when it is a .lnk file below a programs, desktop or start-up
// folder of the shell (either scope) and its target lies inside the
// installation folder that the log lies in. Folders are only those below
// the programs folder of the Start menu of either scope, taken in their
// full form, and the walk upwards stops below that programs folder and at
// any shell folder, whatever the spelling. A log that cannot be opened is
// skipped.
void RemoveLoggedLinks(platform::System& system, const std::string& logPath);

// Deletes from the folder every file that the log's copy entries name or
// match (only entries of `only` when it is given; otherwise "File Copy: ",
// "File Copy x64: ", "File Copy ind: ", "File Overwrite: " and "File Del: "),
// then, reading the log again, removes the folder of every "Make Dir: "
// entry below the folder when it is empty, the deepest folders first, so
// that a folder listed before its own sub-folder goes too. Operands that
// would reach outside the folder are passed over. Failures are ignored.
void RemoveLoggedFiles(platform::System& system, const std::string& logPath, const std::string& folder,
                       std::optional<LogEntryKind> only = std::nullopt, DeferredDeletions* deferred = nullptr);

// Deletes every file of the folder that the pattern (a name or wildcards,
// optionally below a relative sub-folder) matches by its long name, clearing
// its read-only and hidden attributes first (and putting them back when the
// deletion fails). A match found only through its 8.3 short name stays, and
// so do folders and files in use (see DeferredDeletions). Returns the number
// of files deleted.
[[nodiscard]] int DeleteMatchingFiles(platform::System& system, const std::string& pattern,
                                      const std::string& folder, DeferredDeletions* deferred = nullptr);

}  // namespace product
