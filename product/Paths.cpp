#include "product/Paths.h"

#include <vector>

#include "platform/Text.h"

namespace product::path {

namespace {

namespace text = platform::text;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The parts between separators ("\" or "/"), empty ones included, found
// character by character.
std::vector<std::string_view> SplitParts(platform::CodePage& codePage, std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t begin = 0;
    for (std::size_t at = 0; at < path.size(); at += text::CharLength(codePage, path, at)) {
        if (text::CharLength(codePage, path, at) == 1 && IsSeparator(path[at])) {
            parts.push_back(path.substr(begin, at - begin));
            begin = at + 1;
        }
    }
    parts.push_back(path.substr(begin));
    return parts;
}

// A part made only of dots and blanks, which Windows reads as "." or "..".
bool IsDotsAndBlanks(std::string_view part) {
    return !part.empty() && part.find_first_not_of(". ") == std::string_view::npos;
}

// The part without its trailing blanks and dots, as Windows drops them. A
// trailing byte of a double-byte character is never dropped.
std::string_view WithoutTrailingBlanksAndDots(platform::CodePage& codePage, std::string_view part) {
    while (!part.empty()) {
        const std::size_t last = text::LastCharStart(codePage, part);
        if (last + 1 != part.size() || (part[last] != ' ' && part[last] != '.')) break;
        part.remove_suffix(1);
    }
    return part;
}

bool StartsWithDrive(platform::CodePage& codePage, std::string_view path) {
    const auto letter = static_cast<unsigned char>(path.empty() ? 0 : path[0]);
    const bool isLetter = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
    return isLetter && path.size() >= 2 && path[1] == ':' && text::CharLength(codePage, path, 0) == 1;
}

// An absolute path split into its root ("C:" or "\\server\share") and the
// rest, which begins with a separator or is empty.
struct Rooted {
    std::string root;
    std::string rest;
};

// The root of a UNC path is its first two parts after the leading "\\".
Rooted SplitUncRoot(platform::CodePage& codePage, std::string_view path) {
    std::size_t at = 2;
    for (int separators = 0; at < path.size(); at += text::CharLength(codePage, path, at)) {
        if (text::CharLength(codePage, path, at) == 1 && IsSeparator(path[at]) && ++separators == 2) break;
    }
    Rooted rooted{std::string(path.substr(0, at)), std::string(path.substr(at))};
    // The root's separators become backslashes, so that both spellings of a share compare equal.
    for (std::size_t slash = text::FindChar(codePage, rooted.root, '/'); slash != text::npos;
         slash = text::FindChar(codePage, rooted.root, '/', slash + 1)) {
        rooted.root[slash] = '\\';
    }
    return rooted;
}

// The rest of a path below a folder: the folder's text after its drive, a
// separator and the relative path.
std::string Below(std::string_view folderRest, std::string_view relative) {
    std::string rest(folderRest);
    rest.append(1, '\\').append(relative);
    return rest;
}

bool StartsWithTwoSeparators(std::string_view path) {
    return path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]);
}

// The current folder split into its root (a drive or a share) and the rest.
Rooted RootOf(platform::CodePage& codePage, std::string_view folder) {
    if (StartsWithTwoSeparators(folder)) return SplitUncRoot(codePage, folder);
    const std::size_t rootLength = StartsWithDrive(codePage, folder) ? 2 : 0;
    return {std::string(folder.substr(0, rootLength)), std::string(folder.substr(rootLength))};
}

// The path made absolute against the current folder, not yet resolved.
Rooted Absolute(platform::CodePage& codePage, std::string_view path, std::string_view currentFolder) {
    if (StartsWithTwoSeparators(path)) return SplitUncRoot(codePage, path);
    const Rooted current = RootOf(codePage, currentFolder);
    if (!path.empty() && IsSeparator(path[0])) return {current.root, std::string(path)};
    if (!StartsWithDrive(codePage, path)) return {current.root, Below(current.rest, path)};
    const std::string_view drive = path.substr(0, 2);
    const std::string_view rest = path.substr(2);
    if (!rest.empty() && IsSeparator(rest[0])) return {std::string(drive), std::string(rest)};
    // "X:name" is relative to the current folder of drive X; only the
    // current drive's is known, any other drive's is its root.
    if (text::EqualsNoCase(codePage, drive, current.root)) return {current.root, Below(current.rest, rest)};
    return {std::string(drive), Below("", rest)};
}

}  // namespace

bool EndsWithSeparator(platform::CodePage& codePage, std::string_view path) {
    return text::EndsWithChar(codePage, path, '\\') || text::EndsWithChar(codePage, path, '/');
}

std::string Join(platform::CodePage& codePage, std::string_view folder, std::string_view name) {
    std::string joined(folder);
    if (!EndsWithSeparator(codePage, folder)) joined += '\\';
    joined += name;
    return joined;
}

std::string ParentFolder(platform::CodePage& codePage, std::string_view path) {
    if (text::EndsWithChar(codePage, path, '\\')) path.remove_suffix(1);
    const std::size_t slash = text::FindLastChar(codePage, path, '\\');
    if (slash == text::npos || slash == 0) return {};
    return std::string(path.substr(0, slash));
}

std::string FullPath(platform::CodePage& codePage, std::string_view path, std::string_view currentFolder) {
    if (path.empty()) return {};
    const Rooted absolute = Absolute(codePage, path, currentFolder);
    std::vector<std::string_view> resolved;
    for (std::string_view part : SplitParts(codePage, absolute.rest)) {
        if (IsDotsAndBlanks(part)) {
            // ".." (also with trailing blanks) goes up; "." and other runs of dots stay.
            const std::string_view dots = part.substr(0, part.find_last_not_of(' ') + 1);
            if (dots == ".." && !resolved.empty()) resolved.pop_back();
            continue;
        }
        part = WithoutTrailingBlanksAndDots(codePage, part);
        if (!part.empty()) resolved.push_back(part);
    }
    std::string full = absolute.root;
    for (std::string_view part : resolved) {
        full += '\\';
        full += part;
    }
    if (resolved.empty()) full += '\\';
    return full;
}

std::string CanonicalPath(platform::CodePage& codePage, std::string_view path, std::string_view currentFolder) {
    return text::ToLower(codePage, FullPath(codePage, path, currentFolder));
}

bool SameCanonicalPath(platform::CodePage& codePage, std::string_view a, std::string_view b,
                       std::string_view currentFolder) {
    return CanonicalPath(codePage, a, currentFolder) == CanonicalPath(codePage, b, currentFolder);
}

bool StaysInsideFolder(platform::CodePage& codePage, std::string_view operand) {
    if (operand.empty() || IsSeparator(operand[0])) return false;
    if (text::FindChar(codePage, operand, ':') != text::npos) return false;
    return !HasDotPart(codePage, operand);
}

std::size_t LastSeparator(platform::CodePage& codePage, std::string_view path) {
    const std::size_t backslash = text::FindLastChar(codePage, path, '\\');
    const std::size_t slash = text::FindLastChar(codePage, path, '/');
    if (backslash == text::npos) return slash;
    if (slash == text::npos) return backslash;
    return backslash > slash ? backslash : slash;
}

bool HasDotPart(platform::CodePage& codePage, std::string_view path) {
    for (std::string_view part : SplitParts(codePage, path)) {
        if (IsDotsAndBlanks(part)) return true;
    }
    return false;
}

bool IsAbsoluteLocalPath(platform::CodePage& codePage, std::string_view path) {
    return path.size() >= 3 && StartsWithDrive(codePage, path) && IsSeparator(path[2]) &&
           !HasDotPart(codePage, path);
}

bool IsAbsoluteSharePath(platform::CodePage& codePage, std::string_view path) {
    if (!StartsWithTwoSeparators(path) || HasDotPart(codePage, path.substr(2))) return false;
    const std::vector<std::string_view> parts = SplitParts(codePage, path.substr(2));
    return parts.size() >= 2 && !parts[0].empty() && !parts[1].empty() && parts[0] != "?" &&
           text::FindChar(codePage, parts[0], ':') == text::npos && text::FindChar(codePage, parts[1], ':') == text::npos;
}

bool IsAbsolutePath(platform::CodePage& codePage, std::string_view path) {
    return IsAbsoluteLocalPath(codePage, path) || IsAbsoluteSharePath(codePage, path);
}

bool IsShortcutPath(platform::CodePage& codePage, std::string_view path) {
    constexpr std::string_view kExtension = ".lnk";
    if (!IsAbsolutePath(codePage, path)) return false;
    const std::string folded = text::ToLower(codePage, path);
    // The name: the text after the last separator, with more than the extension.
    const std::size_t nameStart = LastSeparator(codePage, folded) + 1;
    const std::size_t at = folded.size() - kExtension.size();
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
    // Both in their full canonical forms, so that no other spelling of a
    // folder (a doubled separator, a trailing dot, ".." parts) passes for a
    // folder below it.
    const std::string below = CanonicalPath(codePage, path, "");
    std::string above = CanonicalPath(codePage, folder, "");
    if (above.empty()) return false;
    if (!text::EndsWithChar(codePage, above, '\\')) above += '\\';
    return below.size() > above.size() && below.compare(0, above.size(), above) == 0;
}

}  // namespace product::path
