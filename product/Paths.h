#pragma once
// Paths as installation and uninstallation both handle them: joining a
// folder and a name, the parent of a path, the full and canonical forms in
// which Windows itself resolves a path, and the check that an operand of a
// manifest or log line stays inside the folder it is relative to. Paths are
// ANSI byte strings; every separator is found in the code page, so the
// second byte of a double-byte character is never taken for one.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/CodePage.h"

namespace product::path {

// True when the last character is a "\" or a "/".
[[nodiscard]] bool EndsWithSeparator(platform::CodePage& codePage, std::string_view path);

// The folder and the name with one "\" between them: none is added when the
// folder ends in "\" or "/" already. An empty folder gives "\" and the name.
[[nodiscard]] std::string Join(platform::CodePage& codePage, std::string_view folder, std::string_view name);

// The folder part of a path: one trailing backslash dropped, then the text
// before the last backslash when that stands after the first character;
// otherwise empty.
[[nodiscard]] std::string ParentFolder(platform::CodePage& codePage, std::string_view path);

// The path as Windows resolves it before it opens anything: "/" read as
// "\", made absolute against the current folder (a path that begins with
// "\" against the current drive, "X:name" against the current folder when
// that is on drive X and else against X's root), "." parts dropped, ".."
// parts taking away the part before them (never the drive or share),
// doubled separators collapsed, and trailing blanks and dots dropped from
// every part. Letter case is kept. A drive root keeps its backslash
// ("C:\"); no other result ends in one. Empty for an empty path.
[[nodiscard]] std::string FullPath(platform::CodePage& codePage, std::string_view path,
                                   std::string_view currentFolder);

// FullPath with its letters folded to lower case in the code page: two
// spellings of one path give the same text.
[[nodiscard]] std::string CanonicalPath(platform::CodePage& codePage, std::string_view path,
                                        std::string_view currentFolder);

// True when two paths name the same place by the text alone (see
// CanonicalPath), without asking the file system.
[[nodiscard]] bool SameCanonicalPath(platform::CodePage& codePage, std::string_view a, std::string_view b,
                                     std::string_view currentFolder);

// True when a relative operand cannot leave the folder it is joined to: it
// is not empty, has no drive, no leading "\" or "/", no ":" anywhere (a
// stream name included), and no part that Windows would read as "." or
// "..": every part made only of dots and blanks is refused ("/" counts as
// "\"), since Windows drops trailing blanks and dots before it resolves one.
[[nodiscard]] bool StaysInsideFolder(platform::CodePage& codePage, std::string_view operand);

// Checks on paths that come from places others can write: an install log
// lies in the installation folder, which a user or another program can often
// write, and the uninstaller may run elevated.

// The offset of the last "\" or "/"; npos when there is none.
[[nodiscard]] std::size_t LastSeparator(platform::CodePage& codePage, std::string_view path);

// True when some part of the path is made only of dots and blanks ("." and
// ".." among them, and what Windows shortens to them).
[[nodiscard]] bool HasDotPart(platform::CodePage& codePage, std::string_view path);

// A full local path: a drive letter, ":", a separator, and no dot part.
[[nodiscard]] bool IsAbsoluteLocalPath(platform::CodePage& codePage, std::string_view path);

// A full path of a share: "\\server\share" and more, with a server name
// that is no device prefix ("?" or "."), and no dot part.
[[nodiscard]] bool IsAbsoluteSharePath(platform::CodePage& codePage, std::string_view path);

// A full path of a local drive or of a share.
[[nodiscard]] bool IsAbsolutePath(platform::CodePage& codePage, std::string_view path);

// A "Shell Link: " operand: a full path (of a local drive or a share) whose name ends in ".lnk" in
// any letter case.
[[nodiscard]] bool IsShortcutPath(platform::CodePage& codePage, std::string_view path);

// The path without one trailing "\".
[[nodiscard]] std::string WithoutTrailingBackslash(platform::CodePage& codePage, std::string_view path);

// Equal paths apart from letter case and a trailing "\".
[[nodiscard]] bool SamePath(platform::CodePage& codePage, std::string_view a, std::string_view b);

// The path lies strictly below the folder, both in their canonical forms
// (see CanonicalPath): the text alone, without asking the file system.
[[nodiscard]] bool IsBelowFolder(platform::CodePage& codePage, std::string_view path, std::string_view folder);

}  // namespace product::path
