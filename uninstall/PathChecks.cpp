/*
 * Tests and trims ANSI paths read from an install log, scanning them character by character in the
 * given code page. This way the second byte of a double-byte character is never taken for a
 * separator, a dot or a backslash. IsAbsoluteLocalPath and IsShortcutPath build on HasDotPart,
 * which splits the path with PathParts. SamePath and IsBelowFolder compare without letter case
 * after WithoutTrailingBackslash.
 */
#include "uninstall/PathChecks.h"

#include <vector>

#include "platform/Text.h"

namespace uninstall {

namespace {

namespace text = platform::text;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The parts of a path between its separators.
std::vector<std::string_view> PathParts(platform::CodePage& codePage, std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i < path.size();) {
        // A lead byte that has a byte after it makes a pair, which is skipped whole, so its trail
        // byte never splits the path, even when it equals a backslash.
        const bool pair = i + 1 < path.size() && codePage.IsLeadByte(static_cast<unsigned char>(path[i]));
        if (!pair && IsSeparator(path[i])) {
            parts.push_back(path.substr(start, i - start));
            start = i + 1;
        }
        i += pair ? 2 : 1;
    }
    // Doubled or trailing separators give empty parts; C:\a\..\b gives "C:", "a", ".." and "b".
    parts.push_back(path.substr(start));
    return parts;
}

}  // namespace

std::size_t LastSeparator(platform::CodePage& codePage, std::string_view path) {
    const std::size_t backslash = text::FindLastChar(codePage, path, '\\');
    const std::size_t slash = text::FindLastChar(codePage, path, '/');
    if (backslash == text::npos) return slash;
    if (slash == text::npos) return backslash;
    return backslash > slash ? backslash : slash;
}

bool HasDotPart(platform::CodePage& codePage, std::string_view path) {
    for (std::string_view part : PathParts(codePage, path)) {
        // Empty parts are passed over, so C:\a\\b has no dot part while C:\a\. .\b has one.
        if (!part.empty() && part.find_first_not_of(". ") == std::string_view::npos) return true;
    }
    return false;
}

bool IsAbsoluteLocalPath(platform::CodePage& codePage, std::string_view path) {
    return path.size() >= 3 && IsAsciiLetter(path[0]) && path[1] == ':' && IsSeparator(path[2]) &&
           !HasDotPart(codePage, path);
}

bool IsShortcutPath(platform::CodePage& codePage, std::string_view path) {
    constexpr std::string_view kExtension = ".lnk";
    if (!IsAbsoluteLocalPath(codePage, path)) return false;
    const std::string folded = text::ToLower(codePage, path);
    // The name: the text after the last separator, with more than the extension.
    const std::size_t nameStart = LastSeparator(codePage, folded) + 1;
    const std::size_t at = folded.size() - kExtension.size();
    // For C:\d\a.lnk the size is 10 and nameStart is 5, and 10 > 9 passes; C:\d\.lnk fails this
    // test. CharStart makes sure the dot begins a character rather than ending a double-byte one.
    return folded.size() > nameStart + kExtension.size() && folded.compare(at, kExtension.size(), kExtension) == 0 &&
           text::CharStart(codePage, folded, at) == at;
}

std::string WithoutTrailingBackslash(platform::CodePage& codePage, std::string_view path) {
    std::string trimmed(path);
    if (text::EndsWithChar(codePage, trimmed, '\\')) trimmed.pop_back();
    return trimmed;
}

bool SamePath(platform::CodePage& codePage, std::string_view a, std::string_view b) {
    return text::EqualsNoCase(codePage, WithoutTrailingBackslash(codePage, a), WithoutTrailingBackslash(codePage, b));
}

bool IsBelowFolder(platform::CodePage& codePage, std::string_view path, std::string_view folder) {
    const std::string above = WithoutTrailingBackslash(codePage, folder);
    // The folder's text, compared as characters, then a separator of the path's own.
    return !above.empty() && path.size() > above.size() + 1 &&
           text::CharStart(codePage, path, above.size()) == above.size() && path[above.size()] == '\\' &&
           text::EqualsNoCase(codePage, path.substr(0, above.size()), above);
}

}  // namespace uninstall
