#pragma once
// Checks on paths that come from places others can write: an install log
// lies in the installation folder, which a user or another program can often
// write, and the uninstaller may run elevated. Paths are ANSI text; their
// separators ("\" and "/") are found character by character in the code page.

#include <string>
#include <string_view>

#include "platform/CodePage.h"

namespace uninstall {

// The offset of the last "\" or "/"; npos when there is none.
[[nodiscard]] std::size_t LastSeparator(platform::CodePage& codePage, std::string_view path);

// True when some part of the path is made only of dots and blanks ("." and
// ".." among them, and what Windows shortens to them).
[[nodiscard]] bool HasDotPart(platform::CodePage& codePage, std::string_view path);

// A full local path: a drive letter, ":", a separator, and no dot part.
[[nodiscard]] bool IsAbsoluteLocalPath(platform::CodePage& codePage, std::string_view path);

// A "Shell Link: " operand: a full local path whose name ends in ".lnk" in
// any letter case.
[[nodiscard]] bool IsShortcutPath(platform::CodePage& codePage, std::string_view path);

// The path without one trailing "\".
[[nodiscard]] std::string WithoutTrailingBackslash(platform::CodePage& codePage, std::string_view path);

// Equal paths apart from letter case and a trailing "\".
[[nodiscard]] bool SamePath(platform::CodePage& codePage, std::string_view a, std::string_view b);

// The path lies strictly below the folder.
[[nodiscard]] bool IsBelowFolder(platform::CodePage& codePage, std::string_view path, std::string_view folder);

}  // namespace uninstall
